/*
 * Finds the running executable's folder through Linux's /proc link, answering an empty string when
 * the link cannot be read or its target has no slash.
 */
#include "VoHostLocation.h"

#include <unistd.h>

#include <vector>

std::string VoGetHostProgramDirectory()
{
    // The kernel's link to the running executable, with every link on its way resolved.
    std::vector<char> kBuffer(256);
    for (;;)
    {
        ssize_t sLength = readlink("/proc/self/exe", kBuffer.data(), kBuffer.size());
        if (sLength < 0)
            return std::string();
        // readlink cuts a long target without an error, so a completely filled buffer may hold a
        // partial path.
        if (static_cast<size_t>(sLength) < kBuffer.size())
        {
            std::string kPath(kBuffer.data(), static_cast<size_t>(sLength));
            size_t stSlash = kPath.rfind('/');
            if (stSlash == std::string::npos)
                return std::string();
            return stSlash == 0 ? std::string("/") : kPath.substr(0, stSlash);
        }
        kBuffer.resize(kBuffer.size() * 2);
    }
}
