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
// True when kName ends with pcEnding, ignoring ASCII letter case.
inline bool EndsWithNoCase(const std::string& kName, const char* pcEnding)
{
    std::string kEnding(pcEnding);
    if (kName.size() < kEnding.size())
        return false;
    for (size_t st = 0; st < kEnding.size(); ++st)
    {
        char cA = kName[kName.size() - kEnding.size() + st];
        char cB = kEnding[st];
        if (cA >= 'A' && cA <= 'Z')
            cA = static_cast<char>(cA - 'A' + 'a');
        if (cB >= 'A' && cB <= 'Z')
            cB = static_cast<char>(cB - 'A' + 'a');
        if (cA != cB)
            return false;
    }
    return true;
}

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
    if (GetDirectoryIdentity(pcDirectory, kIdentity) && kListed.insert(kIdentity).second)
        kPending.push_back(pcDirectory);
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
