#ifndef VOSOCKETENTRY_H
#define VOSOCKETENTRY_H

// A socket entry in a directory, which only a POSIX system can hold.

#include <filesystem>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Binds a socket at kPath, which leaves a socket entry behind; false when it cannot.
inline bool VoMakeSocketEntry(const std::filesystem::path& kPath)
{
    sockaddr_un kAddress;
    memset(&kAddress, 0, sizeof(kAddress));
    kAddress.sun_family = AF_UNIX;
    if (kPath.string().size() >= sizeof(kAddress.sun_path))
        return false;
    memcpy(kAddress.sun_path, kPath.c_str(), kPath.string().size());
    int iSocket = socket(AF_UNIX, SOCK_STREAM, 0);
    if (iSocket < 0)
        return false;
    bool bBound = bind(iSocket, reinterpret_cast<sockaddr*>(&kAddress), sizeof(kAddress)) == 0;
    close(iSocket);
    return bBound;
}

#endif
