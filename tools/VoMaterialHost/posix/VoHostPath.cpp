/*
 * Paths here are plain byte strings, so converting them to and from system text changes nothing.
 * Relative paths are first put after the working directory, then either normalized by text alone
 * or resolved through the file system, links included. The directory queries ask the system
 * directly and answer false on failure.
 */
#include "VoHostPath.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

VoHostPath VoSystemTextToPath(const std::string& kText)
{
    return kText;
}

std::string VoPathToSystemText(const VoHostPath& kPath)
{
    return kPath;
}

size_t VoGetHostPathRootLength(const VoHostPath& kPath)
{
    return !kPath.empty() && kPath[0] == '/' ? 1 : 0;
}

namespace
{
// kPath after the working directory when it is relative; empty when there is none.
VoHostPath Anchored(const VoHostPath& kPath)
{
    if (kPath.empty() || kPath[0] == '/')
        return kPath;
    // With a null buffer getcwd allocates the result, which is freed below once the path is built.
    char* pcWorking = getcwd(0, 0);
    if (!pcWorking)
        return VoHostPath();
    const VoHostPath kAnchored = VoAppendHostPath(pcWorking, kPath);
    free(pcWorking);
    return kAnchored;
}
}

VoHostPath VoGetHostAbsolutePath(const VoHostPath& kPath)
{
    const VoHostPath kAnchored = Anchored(kPath);
    // An empty kPath or an unknown working directory gives kPath back unchanged.
    return kAnchored.empty() ? kPath : VoGetHostNormalPath(kAnchored);
}

VoHostPath VoGetHostResolvedPath(const VoHostPath& kPath)
{
    // The longest part of the path that exists is resolved by the system (dots after a
    // link are the link's target's); the rest is added to it by the text.
    const VoHostPath kAnchored = Anchored(kPath);
    VoHostPath kExisting = kAnchored;
    VoHostPath kRest;
    for (;;)
    {
        char acResolved[PATH_MAX];
        if (realpath(kExisting.c_str(), acResolved))
        {
            const VoHostPath kResolved =
                kRest.empty() ? acResolved : VoAppendHostPath(acResolved, kRest);
            return VoGetHostNormalPath(kResolved);
        }
        // If /a/link leads to /b, /a/link/new fails while new is missing, then /a/link resolves
        // and the answer is /b/new.
        const VoHostPath kParent = VoGetHostParentPath(kExisting);
        if (kExisting.empty() || kParent == kExisting)
            return kPath;
        const VoHostPath kName = VoGetHostFileName(kExisting);
        if (!kName.empty())
            kRest = kRest.empty() ? kName : VoAppendHostPath(kName, kRest);
        kExisting = kParent;
    }
}

bool VoIsHostDirectory(const VoHostPath& kPath)
{
    struct stat kStatus;
    // stat follows links, so a link to a directory counts as one.
    return stat(kPath.c_str(), &kStatus) == 0 && S_ISDIR(kStatus.st_mode);
}

bool VoListHostDirectory(const VoHostPath& kPath, std::vector<VoHostPath>& kNames)
{
    DIR* pkDirectory = opendir(kPath.c_str());
    if (!pkDirectory)
        return false;
    while (const dirent* pkEntry = readdir(pkDirectory))
    {
        // Names are added in the system's order, after whatever kNames already holds.
        if (strcmp(pkEntry->d_name, ".") != 0 && strcmp(pkEntry->d_name, "..") != 0)
            kNames.push_back(pkEntry->d_name);
    }
    closedir(pkDirectory);
    return true;
}
