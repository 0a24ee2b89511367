#ifndef VOSAMPLEFILES_H
#define VOSAMPLEFILES_H

// What the sample plugins share: a walk over the regular files below a directory. It
// reports nothing and throws nothing; what cannot be read is passed over.

#include <filesystem>
#include <string>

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

// Calls kVisit(path) for every regular file below pcDirectory, sub-directories included,
// until it answers false. Answers false when a visit stopped the walk.
template <typename Visit>
bool ForEachFile(const char* pcDirectory, Visit kVisit)
{
    namespace fs = std::filesystem;
    std::error_code kError;
    fs::recursive_directory_iterator kIt(pcDirectory,
        fs::directory_options::skip_permission_denied, kError);
    for (; !kError && kIt != fs::recursive_directory_iterator(); kIt.increment(kError))
    {
        std::error_code kTypeError;
        if (kIt->is_regular_file(kTypeError) && !kVisit(kIt->path()))
            return false;
    }
    return true;
}
}

#endif
