#ifndef VOSAMPLEFILES_H
#define VOSAMPLEFILES_H

// What the sample plugins share: a walk over the regular files below a directory, and
// the reading of one file. They report nothing; what cannot be read is passed over.
// posix/ and win32/ list directories and read files in the system's own characters
// (VoSamplePath.h).

#include <VoSamplePath.h>

#include <set>
#include <stdint.h>
#include <stdio.h>
#include <string>
#include <utility>
#include <vector>

namespace VoSample
{
// Where the last part of kPath starts.
inline size_t NameStart(const Path& kPath)
{
    const size_t stSeparator = kPath.find_last_of(SEPARATORS);
    return stSeparator == Path::npos ? 0 : stSeparator + 1;
}

// kName below kDirectory, with one separator between them.
inline Path Join(const Path& kDirectory, const Path& kName)
{
    if (!kDirectory.empty() && Path(SEPARATORS).find(kDirectory.back()) != Path::npos)
        return kDirectory + kName;
    return kDirectory + SEPARATOR + kName;
}

// True when the name of kPath's last part ends with pcEnding (ASCII), ignoring ASCII
// letter case. Compared in the system's own characters, so no name needs converting.
inline bool NameEndsWithNoCase(const Path& kPath, const char* pcEnding)
{
    const size_t stName = NameStart(kPath);
    const size_t stEnding = std::char_traits<char>::length(pcEnding);
    if (kPath.size() - stName < stEnding)
        return false;
    for (size_t st = 0; st < stEnding; ++st)
    {
        auto cA = kPath[kPath.size() - stEnding + st];
        auto cB = static_cast<decltype(cA)>(static_cast<unsigned char>(pcEnding[st]));
        if (cA >= 'A' && cA <= 'Z')
            cA = static_cast<decltype(cA)>(cA - 'A' + 'a');
        if (cB >= 'A' && cB <= 'Z')
            cB = static_cast<decltype(cB)>(cB - 'A' + 'a');
        if (cA != cB)
            return false;
    }
    return true;
}

// True when kPath's last part is pcName (ASCII) exactly.
inline bool NameIs(const Path& kPath, const char* pcName)
{
    const size_t stStart = NameStart(kPath);
    const size_t stName = std::char_traits<char>::length(pcName);
    if (kPath.size() - stStart != stName)
        return false;
    for (size_t st = 0; st < stName; ++st)
    {
        if (kPath[stStart + st] != static_cast<unsigned char>(pcName[st]))
            return false;
    }
    return true;
}

// One entry of a directory: its path (the directory's, a separator, its name) and what
// it is, links followed (a dangling link is neither).
struct Entry
{
    Path m_kPath;
    bool m_bDirectory;
    bool m_bRegularFile;
};

// pcText, a path in the system's 8-bit text (on Windows the code page's), as a path; an
// empty path when the text does not convert.
Path SystemPath(const char* pcText);

// What tells one directory from every other on the machine (device and file number, or
// volume and file index). False when it cannot be read.
bool GetDirectoryIdentity(const Path& kDirectory, std::pair<uint64_t, uint64_t>& kIdentity);

// The entries of kDirectory but "." and "..", in the order the system lists them; those
// listed before an error when the listing fails part way.
std::vector<Entry> ListDirectory(const Path& kDirectory);

// The text of the file at kPath as the C library reads it in text mode; false when it
// cannot be opened.
bool ReadText(const Path& kPath, std::string& kText);

// The rest of the text of pkFile, which it closes; false for a null pkFile.
inline bool ReadOpenFile(FILE* pkFile, std::string& kText)
{
    kText.clear();
    if (!pkFile)
        return false;
    char acBuffer[4096];
    for (size_t stRead; (stRead = fread(acBuffer, 1, sizeof(acBuffer), pkFile)) > 0;)
        kText.append(acBuffer, stRead);
    fclose(pkFile);
    return true;
}

// Calls kVisit(path) for every regular file below pcDirectory, sub-directories included,
// until it answers false. Answers false when a visit stopped the walk. Links to
// directories are followed, but each directory is listed once, whatever links lead to
// it, so a tree of links ends in time linear in its directories; a directory whose
// identity cannot be read is passed over.
template <typename Visit>
bool ForEachFile(const char* pcDirectory, Visit kVisit)
{
    std::set<std::pair<uint64_t, uint64_t>> kListed;
    std::vector<Path> kPending;
    std::pair<uint64_t, uint64_t> kIdentity;
    const Path kTop = SystemPath(pcDirectory);
    if (!kTop.empty() && GetDirectoryIdentity(kTop, kIdentity) &&
        kListed.insert(kIdentity).second)
        kPending.push_back(kTop);
    while (!kPending.empty())
    {
        Path kDirectory = std::move(kPending.back());
        kPending.pop_back();
        std::vector<Path> kBelow;
        for (const Entry& kEntry : ListDirectory(kDirectory))
        {
            if (kEntry.m_bDirectory)
            {
                if (GetDirectoryIdentity(kEntry.m_kPath, kIdentity) &&
                    kListed.insert(kIdentity).second)
                    kBelow.push_back(kEntry.m_kPath);
            }
            else if (kEntry.m_bRegularFile && !kVisit(kEntry.m_kPath))
                return false;
        }
        // Depth first, the sub-directories in the order listed.
        kPending.insert(kPending.end(), kBelow.rbegin(), kBelow.rend());
    }
    return true;
}

// kWork's result, or kFailed where a lack of memory stopped it. A plugin's entry point
// runs its work through this, so that nothing is thrown into the engine; a build
// without exceptions ends the process on a lack of memory instead.
template <typename Result, typename Work>
Result Guarded(Result kFailed, Work kWork)
{
#if defined(__cpp_exceptions)
    try
    {
        return kWork();
    }
    catch (...)
    {
        return kFailed;
    }
#else
    static_cast<void>(kFailed);
    return kWork();
#endif
}
}

#endif
