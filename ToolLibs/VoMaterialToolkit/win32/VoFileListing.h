#ifndef VOFILELISTING_H
#define VOFILELISTING_H

// The directory listing on Windows: the Win32 file-search functions, read in UTF-16
// (FindFirstFileW, FindNextFileW) and handed on in the process's code page, as the other
// platforms' listing hands its entries on, and the small additions that both supply.
//
// Every path here is 8-bit text in the code page of the A functions: the ANSI code page,
// or the OEM code page while AreFileApisANSI() says false. The system's own conversion
// to it (what FindFirstFileA does) maps a character the code page lacks to a look-alike
// (best fit) or to '?': a name of U+03A9 (Greek capital omega) and "mega.dlm" would
// come out as "Omega.dlm", the name of another file, and full-width dots and
// backslashes as "..\".
// So the listing converts each name itself, without best fit, and converts the result
// back: a name that does not come back the same, or that takes more than 259 bytes, is
// delivered with the reason why no path can name it, and must never be opened or
// recorded by the name delivered. Such a directory can still be listed through its
// parent's listing (VoFindFirstFileInEntry), which keeps the UTF-16 names. A name that
// holds '\' or '/' (wine hands a Unix name's backslash on as it is) is refused
// outright: a path that held it would lead to another entry.

#include "VoFileTime.h"

// The room for an entry's name as the log shows it: each of up to 259 characters
// written as "<U+XXXX>".
#define VO_SHOWN_NAME_SIZE 2080

// One entry of a walk's listing: the Win32 record and, for a name that no path can hold,
// why.
struct VoListedEntry : WIN32_FIND_DATAA
{
    // Empty when cFileName is the entry's name. Otherwise why no path can name the entry;
    // cFileName then holds a stand-in for matching an extension: the name with '?' for
    // each character the code page cannot hold exactly, its start cut to "..." where it
    // does not fit.
    char m_acNameFault[96];

    // Set by VoFindFirstFileBelow when it answers INVALID_HANDLE_VALUE: why a directory
    // that is there cannot be listed (the system's error code and message, or a path the
    // code page cannot convert), or empty when there is nothing to list: no such
    // directory or path, or nothing that matches the pattern.
    char m_acListingFault[96];

    // With m_acNameFault, the name as the log shows it: each character that the code page
    // cannot hold exactly, and each '\' and '/', written as "<U+XXXX>".
    char m_acShownName[VO_SHOWN_NAME_SIZE];

    // With m_acNameFault: the name holds '\' or '/', so a path that held it would lead to
    // another entry. Such an entry is left out, never searched.
    bool m_bLeadsElsewhere;
};

// The code page of the A functions' paths, which the listing converts with: CP_ACP, or
// CP_OEMCP while AreFileApisANSI() says false.
UINT VoGetFileApiCodePage();

// FindFirstFileA for a walk, as the other platforms' listing supplies it: Windows opens
// pcFileName itself (the parent listing and the name are of no use to it) and leaves
// out nothing for pcExtension. A pattern that does not convert from the code page cannot
// be listed: m_acListingFault says so.
HANDLE VoFindFirstFileBelow(HANDLE hParent, const char* pcName, const char* pcFileName,
    const char* pcExtension, VoListedEntry* pkEntry);

// Lists the directory that the open listing hParent delivered last by the UTF-16 name
// that the listing read: how a walk searches a directory whose name the code page cannot
// hold. A path beyond 259 UTF-16 units cannot be listed: m_acListingFault says so.
HANDLE VoFindFirstFileInEntry(HANDLE hParent, const char* pcExtension, VoListedEntry* pkEntry);

// FindNextFileA for a listing that VoFindFirstFileBelow or VoFindFirstFileInEntry opened.
BOOL VoFindNextFile(HANDLE hFindFile, VoListedEntry* pkEntry);

// FindClose for such a listing.
BOOL VoFindClose(HANDLE hFindFile);

// Writes pwName, converted to code page uiCodePage, into kEntry.cFileName and answers
// true when the conversion is exact: no character replaced or fitted, the bytes convert
// back to pwName, they fit in 259 bytes, and the name holds neither '\' nor '/'.
// Otherwise answers false with the reason in kEntry.m_acNameFault, the stand-in in
// kEntry.cFileName and the name as the log shows it in kEntry.m_acShownName. The listing
// passes VoGetFileApiCodePage().
bool VoSetEntryName(UINT uiCodePage, const WCHAR* pwName, VoListedEntry& kEntry);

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
// it cannot be read, when the code page cannot hold it exactly, or when it does not fit
// in stFinalSize bytes or has 1,024 UTF-16 units or more.
bool VoGetFinalPath(const char* pcPath, char* pcFinal, size_t stFinalSize);

// Fills kIdentity for the directory that the open listing hFindFile lists; false when it
// cannot be read. A search handle cannot tell, so the directory is opened by the UTF-16
// path the listing keeps; pcDirectory, its 8-bit path, is not needed.
bool VoGetListedDirectoryIdentity(HANDLE hFindFile, const char* pcDirectory,
    VoFileIdentity& kIdentity);

inline bool VoIsSameFile(const VoFileIdentity& kA, const VoFileIdentity& kB)
{
    return kA.m_uiVolume == kB.m_uiVolume && kA.m_uiIndexHigh == kB.m_uiIndexHigh &&
        kA.m_uiIndexLow == kB.m_uiIndexLow;
}

#endif
