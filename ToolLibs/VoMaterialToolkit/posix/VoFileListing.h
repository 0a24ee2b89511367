#ifndef VOFILELISTING_H
#define VOFILELISTING_H

// The directory listing of the Win32 file-search API, supplied over the POSIX directory
// calls so that code written against FindFirstFileA, FindNextFileA and FindClose runs
// unchanged. It behaves as the Win32 functions do:
// - both '\' and '/' separate the parts of a pattern; the last part is "*", a wildcard
//   pattern ('*' and '?', matched without regard to ASCII letter case) or a plain name,
//   also matched without regard to case;
// - each listing comes sorted by name without regard to case, "." and ".." first; the
//   root directory has no "." and "..";
// - only regular files, directories and links are delivered: FIFOs, sockets and devices,
//   which a Windows listing never holds, are left out;
// - a link is delivered with FILE_ATTRIBUTE_REPARSE_POINT, plus FILE_ATTRIBUTE_DIRECTORY
//   when it leads to a directory; a dangling or looping link is delivered as a file, and
//   a link to anything but a file or directory is left out;
// - a name that holds a backslash is left out with a log entry: no path joined with
//   backslashes can name it (a walk's listing delivers it, marked: see VoListedEntry);
// - a pattern of MAX_PATH characters or more, a directory that does not exist or cannot
//   be read, and a pattern that matches nothing give INVALID_HANDLE_VALUE.
// The order is that of the names' bytes with the ASCII letters folded to upper case, so
// '_' follows the letters as on Windows. Bytes from 0x80 up (every byte of a non-ASCII
// UTF-8 character) are not folded and follow all of ASCII by value, in code point order:
// "Z" < "_" < "\xC3\x89" (E acute) < "\xC3\xA9" (e acute) < "\xC3\xB6" (o umlaut). NTFS
// folds non-ASCII letters too and lists e acute next to E acute, so such names can come
// in another order than on Windows.
// One difference: the listing does not stat files, so nFileSizeHigh, nFileSizeLow and
// ftLastWriteTime of a file are zero until VoReadEntryDetails reads them for the entry
// last delivered, and that read can fail (a directory that can be read but not searched
// lets no entry's details be read): such an entry must be left out, never recorded with
// size and time zero. (Windows delivers them with every entry, where that call does
// nothing and succeeds.)
//
// Also supplied on both platforms: VoFindFirstFileBelow and VoFindNextFile, which a walk
// lists with and which say of each entry whether a path can name it, and
// VoGetFileIdentity and VoGetListedDirectoryIdentity, to tell whether two paths or
// listings lead to the same file or directory.

#include "VoFileTime.h"

#include <stddef.h>
#include <stdint.h>

typedef int BOOL;
typedef unsigned int DWORD;
typedef void* HANDLE;

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define MAX_PATH 260

#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400

typedef struct _WIN32_FIND_DATAA
{
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;  // the last status change: POSIX keeps no creation time
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[MAX_PATH];
    char cAlternateFileName[14];  // always empty: no short names here
} WIN32_FIND_DATAA;

// Opens the listing of the entries that pcFileName's last part matches and fills pkData
// with the first; INVALID_HANDLE_VALUE when nothing can be listed.
HANDLE FindFirstFileA(const char* pcFileName, WIN32_FIND_DATAA* pkData);

// Fills pkData with the next entry and answers nonzero; zero at the end of the listing.
BOOL FindNextFileA(HANDLE hFindFile, WIN32_FIND_DATAA* pkData);

// The room for an entry's name as the log shows it: each of up to 259 characters
// written as "<U+XXXX>".
#define VO_SHOWN_NAME_SIZE 2080

// One entry of a walk's listing: the Win32 record and, for a name that no path can hold,
// why; and why a directory could not be listed.
struct VoListedEntry : WIN32_FIND_DATAA
{
    // Empty when cFileName is the entry's name. Otherwise why no path can name the entry;
    // cFileName then holds a stand-in for matching an extension, never to be opened. Here
    // that is a name that holds a backslash, which cFileName holds as it is.
    char m_acNameFault[96];

    // Set by VoFindFirstFileBelow when it answers INVALID_HANDLE_VALUE: why a directory
    // that is there cannot be listed (the system's reason), or empty when there is
    // nothing to list: no such directory, or nothing that matches the pattern.
    char m_acListingFault[96];

    // With m_acNameFault, the name as the log shows it: a backslash written as
    // "<U+005C>", so that the path it is shown in says where the name starts. Empty when
    // cFileName is shown as it is.
    char m_acShownName[VO_SHOWN_NAME_SIZE];

    // With m_acNameFault: a path that held the name would lead to another entry, so the
    // entry must not be searched through its parent's listing either. Never so here: the
    // listing opens a directory below its parent by its own name.
    bool m_bLeadsElsewhere;
};

// FindFirstFileA for a walk: lists the subdirectory pcName of the directory that the open
// listing hParent lists (opened relative to it here, without a path lookup), or with a
// null hParent what pcFileName names. pcFileName is the full pattern either way. With
// pcExtension not null, regular files whose names do not end with it (ASCII letters
// folded) may be left out; directories and links are always delivered. Names that hold
// a backslash are delivered with their fault, and a failure says why in
// m_acListingFault.
HANDLE VoFindFirstFileBelow(HANDLE hParent, const char* pcName, const char* pcFileName,
    const char* pcExtension, VoListedEntry* pkEntry);

// Lists the directory that the open listing hParent delivered last, through that
// listing, never by a path: how a walk searches a directory whose name no path can
// hold. Otherwise as VoFindFirstFileBelow.
HANDLE VoFindFirstFileInEntry(HANDLE hParent, const char* pcExtension, VoListedEntry* pkEntry);

// FindNextFileA for a listing that VoFindFirstFileBelow or VoFindFirstFileInEntry opened.
BOOL VoFindNextFile(HANDLE hFindFile, VoListedEntry* pkEntry);

// Releases the listing; nonzero unless hFindFile is not an open listing.
BOOL FindClose(HANDLE hFindFile);

// FindClose for a walk's listing.
inline BOOL VoFindClose(HANDLE hFindFile)
{
    return FindClose(hFindFile);
}

// Fills the size and last-write time of the entry last delivered into pkData (a link's
// from its target, a dangling link's from the link itself) and answers true. False,
// with pkData unchanged, when they cannot be read, or when the entry is no longer what it
// was when listed (gone, or a file turned into something else).
bool VoReadEntryDetails(HANDLE hFindFile, WIN32_FIND_DATAA* pkData);

// What tells one file or directory from every other on the machine.
struct VoFileIdentity
{
    uint64_t m_uiDevice;
    uint64_t m_uiInode;
};

// Fills kIdentity for the file or directory that pcPath leads to, following links, and
// answers true; false when the path leads nowhere. The empty path is the current
// directory.
bool VoGetFileIdentity(const char* pcPath, VoFileIdentity& kIdentity);

inline bool VoIsSameFile(const VoFileIdentity& kA, const VoFileIdentity& kB)
{
    return kA.m_uiDevice == kB.m_uiDevice && kA.m_uiInode == kB.m_uiInode;
}

// Writes the final path of what pcPath leads to (every link resolved, in the one form
// that two paths to the same directory share) into pcFinal and answers true; false when
// it cannot be read or does not fit in stFinalSize bytes.
bool VoGetFinalPath(const char* pcPath, char* pcFinal, size_t stFinalSize);

// Fills kIdentity for the directory that the open listing hFindFile lists; false when it
// cannot be read. pcDirectory, its path as given to FindFirstFileA without the pattern
// (null for a listing that VoFindFirstFileInEntry opened), is not needed here: the open
// directory itself is asked, which costs no path lookup.
bool VoGetListedDirectoryIdentity(HANDLE hFindFile, const char* pcDirectory,
    VoFileIdentity& kIdentity);

#endif
