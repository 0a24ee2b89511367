/*
 * Answers the walk in ForEachFile through the POSIX file calls. The walk turns its start text into
 * a path, takes each directory's identity before listing it, and visits the regular files listed.
 * Nothing is kept between calls; failure shows as a false or empty result.
 */
#include "../VoSampleFiles.h"

#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

bool VoSample::GetDirectoryIdentity(const Path& kDirectory,
    std::pair<uint64_t, uint64_t>& kIdentity)
{
    struct stat kStatus;
    // Since stat follows links, a directory gives the same pair through a link as directly, which
    // lets the walk list it once.
    if (stat(kDirectory.c_str(), &kStatus) != 0 || !S_ISDIR(kStatus.st_mode))
        return false;
    kIdentity = std::make_pair(static_cast<uint64_t>(kStatus.st_dev),
        static_cast<uint64_t>(kStatus.st_ino));
    return true;
}

VoSample::Path VoSample::SystemPath(const char* pcText)
{
    return pcText ? Path(pcText) : Path();
}

std::vector<VoSample::Entry> VoSample::ListDirectory(const Path& kDirectory)
{
    std::vector<Entry> kEntries;
    DIR* pkDirectory = opendir(kDirectory.c_str());
    if (!pkDirectory)
        return kEntries;
    // A null ends the loop at the last entry and on a read error alike.
    while (const dirent* pkEntry = readdir(pkDirectory))
    {
        if (strcmp(pkEntry->d_name, ".") == 0 || strcmp(pkEntry->d_name, "..") == 0)
            continue;
        Entry kEntry = {Join(kDirectory, pkEntry->d_name), false, false};
        // stat follows links; one that leads nowhere is neither.
        struct stat kStatus;
        if (stat(kEntry.m_kPath.c_str(), &kStatus) == 0)
        {
            kEntry.m_bDirectory = S_ISDIR(kStatus.st_mode);
            kEntry.m_bRegularFile = S_ISREG(kStatus.st_mode);
        }
        kEntries.push_back(kEntry);
    }
    closedir(pkDirectory);
    return kEntries;
}

bool VoSample::ReadText(const Path& kPath, std::string& kText)
{
    return ReadOpenFile(fopen(kPath.c_str(), "r"), kText);
}
