#ifndef VOWIN32FILEFINDER_H
#define VOWIN32FILEFINDER_H

#include "VoMaterialToolkitLibType.h"

#include <VoFileTime.h>
#include <VoSystem.h>
#include <VoTArray.h>

class VoWin32FoundFile;

// The finder's record array reports its slot blocks under this name.
template <>
struct VoTMallocTag<VoWin32FoundFile*>
{
    static const char* GetAllocateName()
    {
        return "VoTMallocInterface<class VoWin32FoundFile *>::Allocate";
    }
};

// One file that a finder found. Users read the fields directly.
class VOMATERIALTOOLKIT_ENTRY VoWin32FoundFile : public VoMemObject
{
public:
    // An empty path and size 0; the time is left unset.
    VoWin32FoundFile();

    // Both copy the whole path buffer, the size and the time.
    VoWin32FoundFile& operator=(const VoWin32FoundFile& kSource);
    VoWin32FoundFile& operator=(VoWin32FoundFile&& kSource);

    char m_strPath[260];          // the walk's directory prefix and the file's name
    unsigned int m_uiSize;        // the low 32 bits of the file's size in bytes
    FILETIME m_kLastWriteTime;    // 100-nanosecond intervals since 1 January 1601 UTC
};

// Lists the files below one directory whose names end with an extension, walking the
// tree once, depth first, in the constructor; afterwards it is a fixed list of records
// with a cursor and never touches the file system again. The finder owns the records:
// each stays valid until the finder is destroyed and must not be deleted by the caller.
class VOMATERIALTOOLKIT_ENTRY VoWin32FileFinder
{
public:
    // Walks strOriginalPath (through every subdirectory when bRecurse is set) for the
    // files whose names end with strExtension, compared without regard to case; an empty
    // extension matches every file. The path takes three forms:
    //   "C:\m\Lib\" (ends with a backslash) and "C:\m\Lib" (no dot after the last
    //   backslash) name the directory to list;
    //   "C:\m\Lib\*.dl9" (a dot after the last backslash) is a pattern for the top level
    //   only, whose subdirectories are listed whole.
    // Only the backslash separates parts of the path. A directory that cannot be listed
    // contributes nothing, silently; a missing one gives an empty finder.
    VoWin32FileFinder(const char* strOriginalPath, bool bRecurse, const char* strExtension);

    // Deletes every record.
    ~VoWin32FileFinder();

    // True while GetNextFile has a record left.
    bool HasMoreFiles();

    // The record at the cursor, which then moves on; null once none is left.
    VoWin32FoundFile* GetNextFile();

    // Moves the cursor back to the first record; records come out in the order found.
    void ResetIterator();

protected:
    // Walks one directory level as the constructor describes and appends a record for
    // each match after any records already held; the cursor does not move. Entries whose
    // path would not fit in 259 characters are skipped, never cut. A directory link is
    // followed unless it leads to a directory already on the current path of the walk;
    // a dangling link contributes nothing.
    void Find(const char* strOriginalPath, bool bRecurse, const char* strExtension);

    // Appends a record of the three values (a path beyond 259 characters is cut). Once
    // 65,500 records are held, the most the record array can grow to, nothing more is
    // recorded and the walk stops; the first file refused is logged.
    void AddFile(const char* strFullPath, unsigned int uiSize, FILETIME kTime);

    VoTPrimitiveArray<VoWin32FoundFile*> m_kFoundFiles;  // owned records, in found order
    unsigned int m_uiIndex;                              // the record GetNextFile hands out
    bool m_bRecordLimitReached;                          // a match was refused for room

private:
    VoWin32FileFinder(const VoWin32FileFinder&) = delete;
    VoWin32FileFinder& operator=(const VoWin32FileFinder&) = delete;

    struct WalkLevel;
    void FindLevel(const char* strOriginalPath, bool bRecurse, const char* strExtension,
        WalkLevel* pkParent);
};

#endif
