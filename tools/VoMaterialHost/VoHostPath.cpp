/*
 * Takes paths apart and rebuilds them purely as text, without asking the file system whether
 * anything exists. The functions rely on VoGetHostPathRootLength to tell where the root ends, and
 * none of them cuts into that root. VoGetHostNormalPath and VoGetHostPathBelow work on the list of
 * names that Split yields, while the others scan the characters directly.
 */
#include "VoHostPath.h"

#include <algorithm>

namespace
{
// A path split into its root (separators the system's own) and its names.
struct SplitPath
{
    VoHostPath m_kRoot;
    std::vector<VoHostPath> m_kNames;
    bool m_bTrailing = false;  // it ends in a separator after a name
};

// Runs of separators yield no empty names: "a//b/" gives the names "a" and "b" with m_bTrailing
// set. A root alone has no names and so never counts as trailing.
SplitPath Split(const VoHostPath& kPath)
{
    SplitPath kSplit;
    const size_t stRoot = VoGetHostPathRootLength(kPath);
    kSplit.m_kRoot = kPath.substr(0, stRoot);
    for (VoHostPathChar& cChar : kSplit.m_kRoot)
    {
        if (VoIsHostPathSeparator(cChar))
            cChar = VO_HOST_PATH_SEPARATOR;
    }
    for (size_t stAt = stRoot; stAt < kPath.size();)
    {
        size_t stEnd = stAt;
        while (stEnd < kPath.size() && !VoIsHostPathSeparator(kPath[stEnd]))
            ++stEnd;
        if (stEnd > stAt)
            kSplit.m_kNames.push_back(kPath.substr(stAt, stEnd - stAt));
        stAt = stEnd + 1;
    }
    kSplit.m_bTrailing = !kSplit.m_kNames.empty() && kPath.size() > stRoot &&
        VoIsHostPathSeparator(kPath.back());
    return kSplit;
}

VoHostPath Join(const std::vector<VoHostPath>& kNames, VoHostPathChar cSeparator)
{
    VoHostPath kJoined;
    for (const VoHostPath& kName : kNames)
    {
        if (!kJoined.empty())
            kJoined += cSeparator;
        kJoined += kName;
    }
    return kJoined;
}

// True for a name of exactly stCount dots, so "..." is an ordinary name to the callers here.
bool IsDots(const VoHostPath& kName, size_t stCount)
{
    return kName.size() == stCount && kName.find_first_not_of('.') == VoHostPath::npos;
}
}

bool VoIsHostPathSeparator(VoHostPathChar cChar)
{
    return cChar == '/' || cChar == VO_HOST_PATH_SEPARATOR;
}

VoHostPath VoAppendHostPath(const VoHostPath& kDirectory, const VoHostPath& kName)
{
    // After a separator, and after a drive alone ("C:"), the name follows at once.
    if (kDirectory.empty() || VoIsHostPathSeparator(kDirectory.back()) ||
        VoGetHostPathRootLength(kDirectory) == kDirectory.size())
        return kDirectory + kName;
    return kDirectory + VO_HOST_PATH_SEPARATOR + kName;
}

// A path ending in a separator only loses that ending: "a/b/" gives "a/b", and "a/b" gives "a". A
// path that is all root comes back unchanged, so a loop climbing upwards must stop when the result
// equals its input.
VoHostPath VoGetHostParentPath(const VoHostPath& kPath)
{
    const size_t stRoot = VoGetHostPathRootLength(kPath);
    if (kPath.size() <= stRoot)
        return kPath;
    size_t stEnd = kPath.size();
    if (!VoIsHostPathSeparator(kPath[stEnd - 1]))
    {
        while (stEnd > stRoot && !VoIsHostPathSeparator(kPath[stEnd - 1]))
            --stEnd;
    }
    while (stEnd > stRoot && VoIsHostPathSeparator(kPath[stEnd - 1]))
        --stEnd;
    return kPath.substr(0, stEnd);
}

// The part after the last separator, empty when the path ends in one or is only a root.
VoHostPath VoGetHostFileName(const VoHostPath& kPath)
{
    const size_t stRoot = VoGetHostPathRootLength(kPath);
    size_t stStart = kPath.size();
    while (stStart > stRoot && !VoIsHostPathSeparator(kPath[stStart - 1]))
        --stStart;
    return kPath.substr(stStart);
}

// Resolves dots by text alone: "a/./b/../c" keeps "a" and "c". When nothing remains, as for
// "a/..", the result is the root, or "." if there is none.
VoHostPath VoGetHostNormalPath(const VoHostPath& kPath)
{
    if (kPath.empty())
        return kPath;
    SplitPath kSplit = Split(kPath);
    // A root directory, not a drive alone: ".." does not climb above it.
    const bool bRooted =
        !kSplit.m_kRoot.empty() && VoIsHostPathSeparator(kSplit.m_kRoot.back());
    // Set again for each name below, so the last name decides.
    bool bTrailing = kSplit.m_bTrailing;
    std::vector<VoHostPath> kNames;
    for (const VoHostPath& kName : kSplit.m_kNames)
    {
        // A path ending in a dot or two names a directory: it keeps a separator.
        bTrailing = kSplit.m_bTrailing || IsDots(kName, 1) || IsDots(kName, 2);
        if (IsDots(kName, 1))
            continue;
        // A ".." removes the name before it, unless that is itself a kept "..". With nothing to
        // remove it stays in a relative path, so "../../a" keeps both, and is dropped under a root
        // directory.
        if (IsDots(kName, 2) && !kNames.empty() && !IsDots(kNames.back(), 2))
            kNames.pop_back();
        else if (!IsDots(kName, 2) || !bRooted)
            kNames.push_back(kName);
    }
    if (kNames.empty())
        return kSplit.m_kRoot.empty() ? VoHostPath(1, '.') : kSplit.m_kRoot;
    VoHostPath kNormal = kSplit.m_kRoot + Join(kNames, VO_HOST_PATH_SEPARATOR);
    if (bTrailing && !IsDots(kNames.back(), 2))
        kNormal += VO_HOST_PATH_SEPARATOR;
    return kNormal;
}

// Whole names are compared, so "ab" is not below "a". With base "a", "a/b/c/" gives "b/c/" and "a"
// itself gives ".". Dots are not resolved here, so both paths should be normalized in the same way
// first. kBelow is written only on success.
bool VoGetHostPathBelow(const VoHostPath& kPath, const VoHostPath& kBase, VoHostPath& kBelow)
{
    const SplitPath kSplit = Split(kPath);
    const SplitPath kBaseSplit = Split(kBase);
    if (kSplit.m_kRoot != kBaseSplit.m_kRoot ||
        kSplit.m_kNames.size() < kBaseSplit.m_kNames.size() ||
        !std::equal(kBaseSplit.m_kNames.begin(), kBaseSplit.m_kNames.end(),
            kSplit.m_kNames.begin()))
        return false;
    const std::vector<VoHostPath> kRest(kSplit.m_kNames.begin() + kBaseSplit.m_kNames.size(),
        kSplit.m_kNames.end());
    kBelow = kRest.empty() ? VoHostPath(1, '.') : Join(kRest, '/');
    if (!kRest.empty() && kSplit.m_bTrailing)
        kBelow += '/';
    return true;
}

// Each run of separators becomes a single '/', including one at the start.
VoHostPath VoGetHostGenericPath(const VoHostPath& kPath)
{
    VoHostPath kGeneric;
    for (VoHostPathChar cChar : kPath)
    {
        if (!VoIsHostPathSeparator(cChar))
            kGeneric += cChar;
        else if (kGeneric.empty() || kGeneric.back() != '/')
            kGeneric += '/';
    }
    return kGeneric;
}
