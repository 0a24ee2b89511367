#ifndef VOSAMPLEFILES_H
#define VOSAMPLEFILES_H

// What the sample plugins share: a walk over the regular files below a directory. It
// reports nothing and throws nothing but for a lack of memory; what cannot be read is
// passed over.

#include <filesystem>
#include <set>
#include <stdint.h>
#include <string>
#include <utility>
#include <vector>

namespace VoSample
{
// True when the name of kPath's last part ends with pcEnding (ASCII), ignoring ASCII
// letter case. Compared in the system's own characters, so no name needs converting.
inline bool NameEndsWithNoCase(const std::filesystem::path& kPath, const char* pcEnding)
{
    const std::filesystem::path::string_type kName = kPath.filename().native();
    const size_t stEnding = std::char_traits<char>::length(pcEnding);
    if (kName.size() < stEnding)
        return false;
    for (size_t st = 0; st < stEnding; ++st)
    {
        auto cA = kName[kName.size() - stEnding + st];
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
inline bool NameIs(const std::filesystem::path& kPath, const char* pcName)
{
    const std::filesystem::path::string_type kName = kPath.filename().native();
    const size_t stName = std::char_traits<char>::length(pcName);
    if (kName.size() != stName)
        return false;
    for (size_t st = 0; st < stName; ++st)
    {
        if (kName[st] != static_cast<unsigned char>(pcName[st]))
            return false;
    }
    return true;
}

// pcText, a path in the system's 8-bit text (on Windows the code page's), as a path; an
// empty path when the text does not convert. posix/ and win32/ implement it.
std::filesystem::path SystemPath(const char* pcText);

// What tells one directory from every other on the machine (device and file number, or
// volume and file index). False when it cannot be read. posix/ and win32/ implement it.
bool GetDirectoryIdentity(const std::filesystem::path& kDirectory,
    std::pair<uint64_t, uint64_t>& kIdentity);

// Calls kVisit(path) for every regular file below pcDirectory, sub-directories included,
// until it answers false. Answers false when a visit stopped the walk. Links to
// directories are followed, but each directory is listed once, whatever links lead to
// it, so a tree of links ends in time linear in its directories; a directory whose
// identity cannot be read is passed over.
template <typename Visit>
bool ForEachFile(const char* pcDirectory, Visit kVisit)
{
    namespace fs = std::filesystem;
    std::set<std::pair<uint64_t, uint64_t>> kListed;
    std::vector<fs::path> kPending;
    std::pair<uint64_t, uint64_t> kIdentity;
    const fs::path kTop = SystemPath(pcDirectory);
    if (!kTop.empty() && GetDirectoryIdentity(kTop, kIdentity) &&
        kListed.insert(kIdentity).second)
        kPending.push_back(kTop);
    while (!kPending.empty())
    {
        fs::path kDirectory = std::move(kPending.back());
        kPending.pop_back();
        std::error_code kError;
        fs::directory_iterator kIt(kDirectory, fs::directory_options::skip_permission_denied,
            kError);
        std::vector<fs::path> kBelow;
        for (; !kError && kIt != fs::directory_iterator(); kIt.increment(kError))
        {
            std::error_code kTypeError;
            if (kIt->is_directory(kTypeError))
            {
                if (GetDirectoryIdentity(kIt->path(), kIdentity) &&
                    kListed.insert(kIdentity).second)
                    kBelow.push_back(kIt->path());
            }
            else if (kIt->is_regular_file(kTypeError) && !kVisit(kIt->path()))
                return false;
        }
        // Depth first, the sub-directories in the order listed.
        kPending.insert(kPending.end(), kBelow.rbegin(), kBelow.rend());
    }
    return true;
}
}

#endif
