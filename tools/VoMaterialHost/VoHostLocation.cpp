/*
 * Joins a relative path onto a directory by text alone, without asking the file system, taking
 * ".." parts off as it goes.
 */
#include "VoHostLocation.h"

namespace
{
bool IsSeparator(char cChar)
{
    return cChar == '/' || cChar == '\\';
}
}

std::string VoJoinHostPath(const std::string& kDirectory, const std::string& kRelative,
    char cSeparator)
{
    if (kDirectory.empty())
        return kRelative;
    std::string kResult = kDirectory;
    // Trailing separators go, but the last character stays, so "/" remains the root.
    while (kResult.size() > 1 && IsSeparator(kResult.back()))
        kResult.pop_back();
    size_t st = 0;
    while (st < kRelative.size())
    {
        size_t stEnd = st;
        while (stEnd < kRelative.size() && !IsSeparator(kRelative[stEnd]))
            ++stEnd;
        const std::string kPart = kRelative.substr(st, stEnd - st);
        st = stEnd + (stEnd < kRelative.size() ? 1 : 0);
        if (kPart.empty() || kPart == ".")
            continue;
        size_t stLast = kResult.find_last_of("/\\");
        // ".." climbs while there is a named part to take off (never the root or a drive).
        const std::string kLast =
            stLast == std::string::npos ? kResult : kResult.substr(stLast + 1);
        if (kPart == ".." && stLast != std::string::npos && !kLast.empty() && kLast != ".." &&
            kLast.back() != ':')
        {
            // At the root or after a drive the separator is kept: "/a" climbs to "/" and "C:\a" to
            // "C:\", while "C:\a\b" becomes "C:\a".
            kResult.erase(stLast == 0 || kResult[stLast - 1] == ':' ? stLast + 1 : stLast);
            continue;
        }
        // A root kept above already ends in a separator and gets no second one.
        if (!IsSeparator(kResult.back()))
            kResult += cSeparator;
        kResult += kPart;
    }
    return kResult;
}
