#include "VoHostSystem.h"

#include "VoHostCommandLine.h"
#include "VoHostPath.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <windows.h>

std::string VoGetHostDirectoryFault(const std::string& kPath)
{
    std::wstring kWide;
    if (!VoSystemTextToWide(kPath, kWide))
        return " is not a directory";
    // The C library's stat finds no directory by a name that ends in a separator, as
    // "Materials\" does; the root ("C:\") keeps its own.
    const size_t stRoot = VoGetHostPathRootLength(kWide);
    while (kWide.size() > stRoot && VoIsHostPathSeparator(kWide.back()))
        kWide.pop_back();
    struct _stat64 kStatus;
    if (_wstat64(kWide.c_str(), &kStatus) == 0)
        return (kStatus.st_mode & _S_IFMT) == _S_IFDIR ? std::string() : " is not a directory";
    // A name below a file is as missing as a name that is not there.
    const int iError = errno == ENOTDIR ? ENOENT : errno;
    return std::string(": ") + strerror(iError);
}

FILE* VoOpenHostFile(const std::string& kPath, const char* pcMode)
{
    // A text that names no path is opened as the empty path, which fails.
    std::wstring kWide;
    if (!VoSystemTextToWide(kPath, kWide))
        kWide.clear();
    const std::wstring kMode(pcMode, pcMode + strlen(pcMode));  // ASCII
    return _wfopen(kWide.c_str(), kMode.c_str());
}

double VoHostMonotonicSeconds()
{
    LARGE_INTEGER kFrequency;
    LARGE_INTEGER kNow;
    QueryPerformanceFrequency(&kFrequency);
    QueryPerformanceCounter(&kNow);
    return static_cast<double>(kNow.QuadPart) / static_cast<double>(kFrequency.QuadPart);
}
