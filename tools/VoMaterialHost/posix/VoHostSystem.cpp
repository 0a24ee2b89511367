#include "VoHostSystem.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

std::string VoGetHostDirectoryFault(const std::string& kPath)
{
    struct stat kStatus;
    if (stat(kPath.c_str(), &kStatus) == 0)
        return S_ISDIR(kStatus.st_mode) ? std::string() : " is not a directory";
    // A name below a file is as missing as a name that is not there.
    const int iError = errno == ENOTDIR ? ENOENT : errno;
    return std::string(": ") + strerror(iError);
}

FILE* VoOpenHostFile(const std::string& kPath, const char* pcMode)
{
    return fopen(kPath.c_str(), pcMode);
}

double VoHostMonotonicSeconds()
{
    timespec kNow;
    clock_gettime(CLOCK_MONOTONIC, &kNow);
    return static_cast<double>(kNow.tv_sec) + static_cast<double>(kNow.tv_nsec) / 1e9;
}
