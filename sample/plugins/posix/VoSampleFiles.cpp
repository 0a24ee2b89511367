/*
 * Reads a directory's identity with stat and builds paths from the text's bytes unconverted.
 */
#include "../VoSampleFiles.h"

#include <sys/stat.h>

bool VoSample::GetDirectoryIdentity(const std::filesystem::path& kDirectory,
    std::pair<uint64_t, uint64_t>& kIdentity)
{
    struct stat kStatus;
    // stat follows links, so a link yields the identity of the directory it leads to.
    if (stat(kDirectory.c_str(), &kStatus) != 0 || !S_ISDIR(kStatus.st_mode))
        return false;
    kIdentity = std::make_pair(static_cast<uint64_t>(kStatus.st_dev),
        static_cast<uint64_t>(kStatus.st_ino));
    return true;
}

std::filesystem::path VoSample::SystemPath(const char* pcText)
{
    return pcText ? std::filesystem::path(pcText) : std::filesystem::path();
}
