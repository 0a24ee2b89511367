#ifndef VOFILELISTING_H
#define VOFILELISTING_H

// The directory listing on Windows: the Win32 file-search functions themselves
// (FindFirstFileA, FindNextFileA, FindClose with WIN32_FIND_DATAA), and the two small
// additions that the other platforms' listing supplies as well.

#include "VoFileTime.h"

// FindFirstFileA for a walk, as the other platforms' listing supplies it: Windows opens
// pcFileName itself (the parent listing and the name are of no use to it) and leaves
// out nothing for pcExtension.
inline HANDLE VoFindFirstFileBelow(HANDLE, const char*, const char* pcFileName, const char*,
    WIN32_FIND_DATAA* pkData)
{
    return FindFirstFileA(pcFileName, pkData);
}

// Windows delivers the size and times with every entry, so there is nothing to read and
// the answer is always true.
inline bool VoReadEntryDetails(HANDLE, WIN32_FIND_DATAA*)
{
    return true;
}

// What tells one file or directory from every other on the machine.
struct VoFileIdentity
{
    DWORD m_uiVolume;
    DWORD m_uiIndexHigh;
    DWORD m_uiIndexLow;
};

// Fills kIdentity for the file or directory that pcPath leads to, following links, and
// answers true; false when the path leads nowhere. The empty path is the current
// directory.
bool VoGetFileIdentity(const char* pcPath, VoFileIdentity& kIdentity);

// Writes the final path of what pcPath leads to (every link resolved, in the one form
// that two paths to the same directory share) into pcFinal and answers true; false when
// it cannot be read or does not fit in stFinalSize bytes.
bool VoGetFinalPath(const char* pcPath, char* pcFinal, size_t stFinalSize);

// Fills kIdentity for the directory that the open listing hFindFile lists, whose path
// (as given to FindFirstFileA, without the pattern) is pcDirectory; false when it cannot
// be read. A search handle cannot tell, so the directory is opened by its path.
inline bool VoGetListedDirectoryIdentity(HANDLE, const char* pcDirectory,
    VoFileIdentity& kIdentity)
{
    return VoGetFileIdentity(pcDirectory, kIdentity);
}

inline bool VoIsSameFile(const VoFileIdentity& kA, const VoFileIdentity& kB)
{
    return kA.m_uiVolume == kB.m_uiVolume && kA.m_uiIndexHigh == kB.m_uiIndexHigh &&
        kA.m_uiIndexLow == kB.m_uiIndexLow;
}

#endif
