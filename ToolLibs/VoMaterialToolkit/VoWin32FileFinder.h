#ifndef VOWIN32FILEFINDER_H
#define VOWIN32FILEFINDER_H

#include "VoMaterialToolkitLibType.h"

#include <VoFileTime.h>
#include <VoSystem.h>
#include <VoTArray.h>

class VoWin32FoundFile;
struct VoFileIdentity;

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
    // An empty path, size 0 and a zero time (no time is promised).
    VoWin32FoundFile();

    // Both copy the whole path buffer, the size and the time.
    VoWin32FoundFile& operator=(const VoWin32FoundFile& kSource);
    VoWin32FoundFile& operator=(VoWin32FoundFile&& kSource);

    char m_strPath[260];        // the walk's directory prefix and the file's name
    unsigned int m_uiSize;      // the low 32 bits of the file's size in bytes
    FILETIME m_kLastWriteTime;  // 100-nanosecond intervals since 1 January 1601 UTC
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
    //   "C:\m\Lib\" (ends with a separator) and "C:\m\Lib" (no dot after the last
    //   separator) name the directory to list;
    //   "C:\m\Lib\*.dl9" (a dot after the last separator) is a pattern for the top level
    //   only, whose subdirectories are listed whole.
    // Both '\' and '/' separate the parts of the path, as the listing takes them; records
    // start with the path up to its last separator, and the walk joins with '\'. A
    // missing directory (or a pattern that matches nothing) gives an empty finder without
    // a word. What the finder must leave out (below) is counted, and logged with the
    // reason.
    VoWin32FileFinder(const char* strOriginalPath, bool bRecurse, const char* strExtension);

    // Deletes every record.
    ~VoWin32FileFinder();

    // True while GetNextFile has a record left.
    bool HasMoreFiles();

    // The record at the cursor, which then moves on; null once none is left.
    VoWin32FoundFile* GetNextFile();

    // Moves the cursor back to the first record; records come out in the order found.
    void ResetIterator();

    // How many entries the walks of this finder had to leave out: matching files whose
    // path would not fit in 259 characters, whose record could not be allocated or found
    // no room (65,500 records at most), or whose size and time could not be read,
    // matching files whose names no 8-bit path can hold (a name that holds a backslash;
    // on Windows, a name that the code page cannot hold exactly: it would name another
    // file, or none) or that lie in a directory whose name none can hold, and the
    // directories that could not be searched (GetUnsearchedCount). 0 when nothing was
    // left out. Each is named in the log with its reason, escaped where the log cannot
    // show it; of the files past the record cap only the first, then their number.
    // Any thread may ask. The count needs no memory of its own: it is lost only when 64
    // other finders that left something out, and had no memory for their notes of it,
    // are counted in after it while it lives (the log says so).
    unsigned int GetLeftOutCount() const;

    // How many of the entries GetLeftOutCount counts are directories that could not be
    // searched at all: they exist but cannot be listed, their path leaves no room to list
    // them, or (on Windows) their name holds '\' or '/'. A directory whose name no path
    // can hold otherwise is searched through its parent's listing, and only the matching
    // files in it are left out. Any thread may ask.
    unsigned int GetUnsearchedCount() const;

protected:
    // Walks one directory level as the constructor describes and appends a record for
    // each match after any records already held; the cursor does not move. Entries whose
    // path would not fit in 259 characters are left out, never cut. Each call is one
    // walk: it lists each directory at most once, whatever links lead there: a directory
    // of the top level's own tree is recorded under its own path, one outside it under
    // the first link that reached it.
    void Find(const char* strOriginalPath, bool bRecurse, const char* strExtension);

    // Appends a record of the three values (a path beyond 259 characters is cut). Once
    // 65,500 records are held, the most the record array can grow to, or when the record
    // cannot be allocated, the file is left out and counted instead.
    void AddFile(const char* strFullPath, unsigned int uiSize, FILETIME kTime);

    VoTPrimitiveArray<VoWin32FoundFile*> m_kFoundFiles;  // owned records, in found order
    unsigned int m_uiIndex;                              // the record GetNextFile hands out

private:
    VoWin32FileFinder(const VoWin32FileFinder&) = delete;
    VoWin32FileFinder& operator=(const VoWin32FileFinder&) = delete;

    struct WalkState;
    // One level of a walk; hParent is the listing of the level above (null at the top)
    // and pcName the level's name in it; bThroughLink: a link led to it or above it.
    void FindLevel(const char* strOriginalPath, bool bRecurse, const char* strExtension,
        WalkState& kWalk, void* hParent, const char* pcName, bool bThroughLink);
    // Searches the directory that the listing hParent of the level strFilePath delivered
    // last, whose name no path can hold, through that listing: matching files in it are
    // left out, each named in the log; its subdirectories are searched the same way
    // (FindUnnamedLevel, stShown characters of the walk's shown path filled).
    void FindUnnamed(const char* strFilePath, const char* strExtension, WalkState& kWalk,
        void* hParent);
    void FindUnnamedLevel(const char* strExtension, WalkState& kWalk, void* hParent,
        size_t stShown);
    // True when the walk listed the directory of kIdentity before (pcShown) or cannot
    // remember it (then it is left out: listing it could walk a cycle for ever); else
    // remembers it and answers false.
    bool ListedBefore(WalkState& kWalk, const VoFileIdentity& kIdentity, const char* pcShown);
};

#endif
