#include "VoWin32FileFinder.h"

#include <VoFileListing.h>

#include <VoTAbstractPoolAllocator.h>

#include <limits.h>
#include <new>
#include <stdint.h>
#include <string.h>

namespace
{
const unsigned int RECORD_CAPACITY = 50;
const unsigned int RECORD_GROWTH = 50;

// The largest capacity the record array reaches, RECORD_GROWTH slots at a time, within
// its 16-bit limit: 65,500.
const unsigned int RECORD_LIMIT = (0xffff / RECORD_GROWTH) * RECORD_GROWTH;

const size_t PATH_SIZE = 260;

// What a finder left out is kept outside the object, whose layout is fixed.
//
// Each finder that leaves something out gets a note from the engine heap with its count.
// Until the note exists (or when it cannot be allocated) the count is kept in one of a
// fixed number of slots in static storage instead: the count never depends on an
// allocation. Only when every slot holds the count of a finder without a note does a new
// one take the place of the one used least recently, whose count is then lost, and the
// log says so.
//
// Slots and notes belong to no thread: a count is found from any thread, and a finder
// destroyed on any thread frees its note and its slot before its address can be reused.
// They are guarded by the engine's shared pool lock, held only while they are read or
// changed, never while logging or allocating.
// What one finder has left out: every entry, of which some are directories that could
// not be searched, and this walk's files past the record cap.
struct LeftOutCounts
{
    unsigned int m_uiCount;
    unsigned int m_uiUnsearched;
    unsigned int m_uiPastCap;
};

struct LeftOutSlot
{
    const VoWin32FileFinder* m_pkFinder;  // whose count this is; null when free
    LeftOutCounts m_kCounts;
    unsigned int m_uiLastUse;   // the use clock when it was last counted in
    bool m_bNoteRefusalLogged;  // this walk logged that no note could be made
};

struct LeftOutNote : public VoMemObject
{
    const VoWin32FileFinder* m_pkFinder;
    LeftOutCounts m_kCounts;
    LeftOutNote* m_pkNext;  // in its bucket
};

// What an entry left out is.
enum LeftOutKind
{
    LEFT_OUT_ENTRY,      // a matching file, or a directory that was searched in part
    LEFT_OUT_DIRECTORY,  // a directory that could not be searched
    LEFT_OUT_PAST_CAP    // a matching file past the record cap: only the first is named
};

void Count(unsigned int& uiCount)
{
    if (uiCount != UINT_MAX)
        ++uiCount;
}

void CountIn(LeftOutCounts& kCounts, LeftOutKind eKind)
{
    Count(kCounts.m_uiCount);
    if (eKind == LEFT_OUT_DIRECTORY)
        Count(kCounts.m_uiUnsearched);
    if (eKind == LEFT_OUT_PAST_CAP)
        Count(kCounts.m_uiPastCap);
}

const unsigned int SLOT_COUNT = 64;

// Notes are found by the finder's address in one of these buckets.
const unsigned int NOTE_BUCKET_BITS = 6;
const unsigned int NOTE_BUCKETS = 1u << NOTE_BUCKET_BITS;

LeftOutSlot g_akSlots[SLOT_COUNT];
unsigned int g_uiUseClock = 0;
LeftOutNote* g_apkNotes[NOTE_BUCKETS];

// Holds the engine's shared pool lock for its lifetime.
class RegistryLock
{
public:
    RegistryLock() { VoTAbstractPoolAllocator<unsigned int>::ms_kCriticalSection.Lock(); }
    ~RegistryLock() { VoTAbstractPoolAllocator<unsigned int>::ms_kCriticalSection.Unlock(); }

    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;
};

// The rest is called with the lock held.

LeftOutNote** NoteLink(const VoWin32FileFinder* pkFinder)
{
    // Knuth's multiplicative hash: its top bits depend on every bit of the address, the
    // low ones that alignment leaves zero included.
    uint64_t uiAddress = reinterpret_cast<uintptr_t>(pkFinder);
    uint32_t uiHash = static_cast<uint32_t>(uiAddress ^ (uiAddress >> 32)) * 2654435761u;
    LeftOutNote** ppkNote = &g_apkNotes[uiHash >> (32 - NOTE_BUCKET_BITS)];
    while (*ppkNote && (*ppkNote)->m_pkFinder != pkFinder)
        ppkNote = &(*ppkNote)->m_pkNext;
    return ppkNote;
}

LeftOutSlot* FindSlot(const VoWin32FileFinder* pkFinder)
{
    for (LeftOutSlot& kSlot : g_akSlots)
    {
        if (kSlot.m_pkFinder == pkFinder)
            return &kSlot;
    }
    return 0;
}

// pkFinder's slot, or a new one for it: a free slot, else the one used least recently,
// whose count is lost (uiDropped answers it; 0 otherwise).
LeftOutSlot& TakeSlot(const VoWin32FileFinder* pkFinder, unsigned int& uiDropped)
{
    uiDropped = 0;
    LeftOutSlot* pkSlot = FindSlot(pkFinder);
    if (!pkSlot)
    {
        pkSlot = FindSlot(0);
        if (!pkSlot)
        {
            pkSlot = &g_akSlots[0];
            for (LeftOutSlot& kSlot : g_akSlots)
            {
                // The oldest use is the one furthest behind the clock, wrapped or not.
                if (g_uiUseClock - kSlot.m_uiLastUse > g_uiUseClock - pkSlot->m_uiLastUse)
                    pkSlot = &kSlot;
            }
            uiDropped = pkSlot->m_kCounts.m_uiCount;
        }
        pkSlot->m_pkFinder = pkFinder;
        pkSlot->m_kCounts = LeftOutCounts{0, 0, 0};
        pkSlot->m_bNoteRefusalLogged = false;
    }
    pkSlot->m_uiLastUse = ++g_uiUseClock;
    return *pkSlot;
}

// The counts of pkFinder, or null when it has none.
LeftOutCounts* FindCounts(const VoWin32FileFinder* pkFinder)
{
    if (LeftOutNote* pkNote = *NoteLink(pkFinder))
        return &pkNote->m_kCounts;
    LeftOutSlot* pkSlot = FindSlot(pkFinder);
    return pkSlot ? &pkSlot->m_kCounts : 0;
}

// Appends pcText to the log line in acLine (stHeld bytes held), each control character
// written as "<U+XXXX>", since the log could not show it; cut with "..." where the line
// is full.
template <size_t SIZE>
void AppendShown(char (&acLine)[SIZE], size_t& stHeld, const char* pcText)
{
    for (const char* pc = pcText; *pc; ++pc)
    {
        const unsigned char ucChar = static_cast<unsigned char>(*pc);
        const bool bControl = ucChar < 0x20 || ucChar == 0x7f;
        if (stHeld + (bControl ? 8 : 1) + 4 > SIZE)
        {
            memcpy(acLine + stHeld, "...", 4);
            stHeld += 3;
            return;
        }
        if (bControl)
        {
            VoSprintf(acLine + stHeld, SIZE - stHeld, "<U+%04X>", ucChar);
            stHeld += 8;
        }
        else
        {
            acLine[stHeld++] = *pc;
        }
    }
    acLine[stHeld] = '\0';
}

// Counts one entry that pkFinder leaves out, pcPrefix followed by pcName, for pcReason,
// and names it in the log; of the files past the record cap only the first of a walk.
void LeaveOut(const VoWin32FileFinder* pkFinder, const char* pcPrefix, const char* pcName,
    const char* pcReason, LeftOutKind eKind = LEFT_OUT_ENTRY)
{
    bool bLog = true;
    bool bNoted = false;
    unsigned int uiDropped = 0;
    {
        RegistryLock kLock;
        LeftOutCounts* pkCounts = 0;
        if (LeftOutNote* pkNote = *NoteLink(pkFinder))
        {
            pkCounts = &pkNote->m_kCounts;
            bNoted = true;
        }
        else
        {
            pkCounts = &TakeSlot(pkFinder, uiDropped).m_kCounts;
        }
        CountIn(*pkCounts, eKind);
        bLog = eKind != LEFT_OUT_PAST_CAP || pkCounts->m_uiPastCap == 1;
    }

    // The note is made before anything is logged, and takes the slot's counts over.
    bool bLogRefusal = false;
    if (!bNoted)
    {
        LeftOutNote* pkNote = new (VO_TAG("VoWin32FileFinder::LeaveOut")) LeftOutNote;
        RegistryLock kLock;
        LeftOutSlot* pkSlot = FindSlot(pkFinder);
        if (pkNote)
        {
            pkNote->m_pkFinder = pkFinder;
            // Without the slot (another finder took it since), this entry is all it has.
            pkNote->m_kCounts = LeftOutCounts{0, 0, 0};
            if (pkSlot)
                pkNote->m_kCounts = pkSlot->m_kCounts;
            else
                CountIn(pkNote->m_kCounts, eKind);
            pkNote->m_pkNext = 0;
            *NoteLink(pkFinder) = pkNote;
            if (pkSlot)
                pkSlot->m_pkFinder = 0;
        }
        else if (pkSlot)
        {
            bLogRefusal = !pkSlot->m_bNoteRefusalLogged;
            pkSlot->m_bNoteRefusalLogged = true;
        }
    }

    if (bLog)
    {
        char acLine[4096];
        size_t stHeld = 0;
        acLine[0] = '\0';
        AppendShown(acLine, stHeld, pcPrefix);
        AppendShown(acLine, stHeld, pcName);
        VoLogger("VoWin32FileFinder: %s is left out: %s\n", acLine, pcReason);
    }
    if (bLogRefusal)
    {
        VoLogger("VoWin32FileFinder: no memory for the note of what this finder leaves out; "
                 "its count is kept in one of %u places that need none\n",
            SLOT_COUNT);
    }
    if (uiDropped != 0)
    {
        VoLogger("VoWin32FileFinder: all %u places that keep a count without memory are "
                 "taken; another finder's count of %u %s left out is dropped for this "
                 "one's\n",
            SLOT_COUNT, uiDropped, uiDropped == 1 ? "entry" : "entries");
    }
}

// The name of the entry that the log shows: its own, or how it is shown where no path can
// hold it.
const char* ShownName(const VoListedEntry& kEntry)
{
    return kEntry.m_acNameFault[0] != '\0' && kEntry.m_acShownName[0] != '\0'
        ? kEntry.m_acShownName
        : kEntry.cFileName;
}

// The reason for an entry whose path would have stLength characters.
void DescribeLength(char (&acReason)[96], size_t stLength)
{
    VoSprintf(acReason, sizeof(acReason), "its path would have %u characters, more than %u",
        static_cast<unsigned int>(stLength), static_cast<unsigned int>(PATH_SIZE - 1));
}

bool IsDotEntry(const char* pcName)
{
    return pcName[0] == '.' && (pcName[1] == '\0' || (pcName[1] == '.' && pcName[2] == '\0'));
}

// Whether pcName, stNameLength characters, ends in pcExtension (stExtensionLength), in
// any case.
bool EndsWithExtension(const char* pcName, size_t stNameLength, const char* pcExtension,
    size_t stExtensionLength)
{
    return stNameLength >= stExtensionLength &&
        VoStricmp(pcName + stNameLength - stExtensionLength, pcExtension) == 0;
}

inline bool IsSeparator(char cChar)
{
    return cChar == '\\' || cChar == '/';
}

// Derives the directory prefix of the entries (stPrefixLength characters) and the
// search pattern from the path of one level, stLength characters (fewer than 260: the
// caller has checked). Both separators split a path, as the listing splits it, so the
// prefix ends where the listed directory does. False, with neither usable, when the
// pattern would not fit in 259 characters: nothing at that level can then be listed
// within the limit. Every length is known here, so the parts are copied as they are.
bool ComposeLevel(const char* strOriginalPath, size_t stLength, char (&strFilePath)[PATH_SIZE],
    char (&strPath)[PATH_SIZE], size_t& stPrefixLength)
{
    if (stLength > 0 && IsSeparator(strOriginalPath[stLength - 1]))
    {
        if (stLength + 1 >= PATH_SIZE)
            return false;
        stPrefixLength = stLength;
        memcpy(strFilePath, strOriginalPath, stLength + 1);
        memcpy(strPath, strOriginalPath, stLength);
        memcpy(strPath + stLength, "*", 2);
        return true;
    }

    const char* pcLastPart = strOriginalPath;
    for (const char* pc = strOriginalPath; *pc; ++pc)
    {
        if (IsSeparator(*pc))
            pcLastPart = pc + 1;
    }
    if (!strchr(pcLastPart, '.'))
    {
        if (stLength + 2 >= PATH_SIZE)
            return false;
        stPrefixLength = stLength + 1;
        memcpy(strFilePath, strOriginalPath, stLength);
        memcpy(strFilePath + stLength, "\\", 2);
        memcpy(strPath, strFilePath, stPrefixLength);
        memcpy(strPath + stPrefixLength, "*", 2);
        return true;
    }

    memcpy(strPath, strOriginalPath, stLength + 1);
    stPrefixLength = static_cast<size_t>(pcLastPart - strOriginalPath);
    memcpy(strFilePath, strOriginalPath, stPrefixLength);
    strFilePath[stPrefixLength] = '\0';
    return true;
}
}

// What one walk keeps across its levels: the entry record they share, and what keeps it
// from listing a directory twice, whatever links lead there.
//
// Without links the directories below the top level form a tree, each reached once, so an
// ordinary walk asks nothing about them. A directory link is passed over when it leads
// into the top level's own tree (the walk lists that directory, or has listed it, by its
// own path), or to a directory the walk already listed. Otherwise the walk follows it, and
// from there on, below it, takes the identity of every directory it lists: the table of
// those identities, which also holds the top level's, tells what was listed. A top level
// given as a pattern (whose own tree is not walked whole), or whose final path cannot be
// read, makes the walk take every directory's identity instead. The table is open
// addressing over a power of two slots that starts in the walk's own frame and moves to
// the heap when a tree has many directories.
struct VoWin32FileFinder::WalkState
{
    enum
    {
        INLINE_SLOTS = 64
    };

    struct Slot
    {
        VoFileIdentity m_kIdentity;
        bool m_bUsed;
    };

    WalkState()
        : m_pkData(new (std::nothrow) VoListedEntry),
          m_bEveryIdentity(false),
          m_bLinkMet(false),
          m_pkSlots(m_akInline),
          m_uiCapacity(INLINE_SLOTS),
          m_uiCount(0),
          m_akInline()  // every slot unused
    {
        m_acTopLevel[0] = '\0';
        m_acTopLevelFinal[0] = '\0';
        m_acShown[0] = '\0';
    }

    WalkState(const WalkState&) = delete;
    WalkState& operator=(const WalkState&) = delete;

    ~WalkState()
    {
        delete m_pkData;
        if (m_pkSlots != m_akInline)
            VoFree(m_pkSlots);
    }

    static void ClearSlots(Slot* pkSlots, unsigned int uiCount)
    {
        for (unsigned int ui = 0; ui < uiCount; ++ui)
            pkSlots[ui].m_bUsed = false;
    }

    static unsigned int Hash(const VoFileIdentity& kIdentity)
    {
        // FNV-1a over the identity's bytes; its fields leave no padding.
        const unsigned char* pucByte = reinterpret_cast<const unsigned char*>(&kIdentity);
        unsigned int uiHash = 2166136261u;
        for (size_t st = 0; st < sizeof(kIdentity); ++st)
            uiHash = (uiHash ^ pucByte[st]) * 16777619u;
        return uiHash;
    }

    // The slot that holds kIdentity, or the free slot where it belongs.
    static Slot& Place(Slot* pkSlots, unsigned int uiCapacity, const VoFileIdentity& kIdentity)
    {
        unsigned int uiIndex = Hash(kIdentity) & (uiCapacity - 1);
        while (
            pkSlots[uiIndex].m_bUsed && !VoIsSameFile(pkSlots[uiIndex].m_kIdentity, kIdentity))
            uiIndex = (uiIndex + 1) & (uiCapacity - 1);
        return pkSlots[uiIndex];
    }

    bool Contains(const VoFileIdentity& kIdentity) const
    {
        return Place(m_pkSlots, m_uiCapacity, kIdentity).m_bUsed;
    }

    // Adds kIdentity; false when the table is full and cannot grow.
    bool Add(const VoFileIdentity& kIdentity)
    {
        if ((m_uiCount + 1) * 4 > m_uiCapacity * 3 && !Grow())
            return false;
        Slot& kSlot = Place(m_pkSlots, m_uiCapacity, kIdentity);
        if (!kSlot.m_bUsed)
        {
            kSlot.m_kIdentity = kIdentity;
            kSlot.m_bUsed = true;
            ++m_uiCount;
        }
        return true;
    }

    bool Grow()
    {
        unsigned int uiCapacity = m_uiCapacity * 2;
        if (uiCapacity > 0x10000000u)
            return false;
        Slot* pkSlots = static_cast<Slot*>(
            VoMalloc(uiCapacity * sizeof(Slot), VO_TAG("VoWin32FileFinder::Find")));
        if (!pkSlots)
            return false;
        ClearSlots(pkSlots, uiCapacity);
        for (unsigned int ui = 0; ui < m_uiCapacity; ++ui)
        {
            if (m_pkSlots[ui].m_bUsed)
                Place(pkSlots, uiCapacity, m_pkSlots[ui].m_kIdentity) = m_pkSlots[ui];
        }
        if (m_pkSlots != m_akInline)
            VoFree(m_pkSlots);
        m_pkSlots = pkSlots;
        m_uiCapacity = uiCapacity;
        return true;
    }

    // Called for each directory link met: the first one looks up the top level's final
    // path and enters the top level's identity in the table.
    void NoteLinkMet()
    {
        if (m_bLinkMet)
            return;
        m_bLinkMet = true;
        VoFileIdentity kTopLevel;
        if (!VoGetFinalPath(m_acTopLevel, m_acTopLevelFinal, sizeof(m_acTopLevelFinal)) ||
            !VoGetFileIdentity(m_acTopLevel, kTopLevel) || !Add(kTopLevel))
            m_bEveryIdentity = true;
    }

    // True when pcPath leads into the top level's own tree: to the top level itself or
    // below it, links resolved.
    bool LeadsIntoTopLevel(const char* pcPath) const
    {
        if (m_bEveryIdentity)
            return false;
        char acFinal[FINAL_PATH_SIZE];
        if (!VoGetFinalPath(pcPath, acFinal, sizeof(acFinal)))
            return false;
        size_t stTop = strlen(m_acTopLevelFinal);
        if (strncmp(acFinal, m_acTopLevelFinal, stTop) != 0)
            return false;
        return acFinal[stTop] == '\0' || IsSeparator(acFinal[stTop]) ||
            (stTop > 0 && IsSeparator(m_acTopLevelFinal[stTop - 1]));
    }

    enum
    {
        FINAL_PATH_SIZE = 1024,
        SHOWN_PATH_SIZE = 1024
    };

    // Appends pcText to m_acShown, stShown characters long; false when it does not fit.
    bool AppendShown(size_t& stShown, const char* pcText)
    {
        size_t stLength = strlen(pcText);
        if (stShown + stLength >= SHOWN_PATH_SIZE)
            return false;
        memcpy(m_acShown + stShown, pcText, stLength + 1);
        stShown += stLength;
        return true;
    }

    VoListedEntry* m_pkData;       // the walk's one entry record, from the general heap
    char m_acTopLevel[PATH_SIZE];  // the top level's directory prefix
    bool m_bEveryIdentity;         // take the identity of every directory listed
    bool m_bLinkMet;               // a directory link was met: m_acTopLevelFinal is read
    char m_acTopLevelFinal[FINAL_PATH_SIZE];
    // The path, as the log shows it, of the directory without a name being searched; its
    // length bounds how deep such a search goes.
    char m_acShown[SHOWN_PATH_SIZE];
    Slot* m_pkSlots;
    unsigned int m_uiCapacity;
    unsigned int m_uiCount;
    Slot m_akInline[INLINE_SLOTS];
};

// ---- Found files ----

VoWin32FoundFile::VoWin32FoundFile() : m_uiSize(0)
{
    m_strPath[0] = '\0';
    // No time is promised, but a record copied by assignment must not read an
    // indeterminate one.
    m_kLastWriteTime.dwLowDateTime = 0;
    m_kLastWriteTime.dwHighDateTime = 0;
}

VoWin32FoundFile& VoWin32FoundFile::operator=(const VoWin32FoundFile& kSource)
{
    if (this != &kSource)
    {
        memcpy(m_strPath, kSource.m_strPath, sizeof(m_strPath));
        m_uiSize = kSource.m_uiSize;
        m_kLastWriteTime = kSource.m_kLastWriteTime;
    }
    return *this;
}

VoWin32FoundFile& VoWin32FoundFile::operator=(VoWin32FoundFile&& kSource)
{
    return *this = static_cast<const VoWin32FoundFile&>(kSource);
}

// ---- Finder ----

VoWin32FileFinder::VoWin32FileFinder(const char* strOriginalPath, bool bRecurse,
    const char* strExtension)
    : m_kFoundFiles(RECORD_CAPACITY, RECORD_GROWTH),
      m_uiIndex(0)
{
    // No slot or note refers to this address: the destructor of any finder that lived
    // here cleared them.
    Find(strOriginalPath, bRecurse, strExtension);
    ResetIterator();
}

VoWin32FileFinder::~VoWin32FileFinder()
{
    // Whatever thread this runs on, no slot or note may answer for this address again.
    LeftOutNote* pkNote = 0;
    {
        RegistryLock kLock;
        if (LeftOutSlot* pkSlot = FindSlot(this))
            pkSlot->m_pkFinder = 0;
        LeftOutNote** ppkLink = NoteLink(this);
        pkNote = *ppkLink;
        if (pkNote)
            *ppkLink = pkNote->m_pkNext;
    }
    delete pkNote;

    ResetIterator();
    unsigned int uiCount = m_kFoundFiles.GetFilledCount();
    for (unsigned int ui = 0; ui < uiCount; ++ui)
        delete m_kFoundFiles.RemoveAt(ui);
}

bool VoWin32FileFinder::HasMoreFiles()
{
    return m_uiIndex < m_kFoundFiles.GetFilledCount();
}

VoWin32FoundFile* VoWin32FileFinder::GetNextFile()
{
    if (!HasMoreFiles())
        return 0;
    return m_kFoundFiles.GetAt(m_uiIndex++);
}

void VoWin32FileFinder::ResetIterator()
{
    m_uiIndex = 0;
}

unsigned int VoWin32FileFinder::GetLeftOutCount() const
{
    RegistryLock kLock;
    const LeftOutCounts* pkCounts = FindCounts(this);
    return pkCounts ? pkCounts->m_uiCount : 0;
}

unsigned int VoWin32FileFinder::GetUnsearchedCount() const
{
    RegistryLock kLock;
    const LeftOutCounts* pkCounts = FindCounts(this);
    return pkCounts ? pkCounts->m_uiUnsearched : 0;
}

void VoWin32FileFinder::Find(const char* strOriginalPath, bool bRecurse,
    const char* strExtension)
{
    {
        // A new walk: its first file past the record cap is logged again.
        RegistryLock kLock;
        if (LeftOutCounts* pkCounts = FindCounts(this))
            pkCounts->m_uiPastCap = 0;
        if (LeftOutSlot* pkSlot = FindSlot(this))
            pkSlot->m_bNoteRefusalLogged = false;
    }
    WalkState kWalk;
    if (!kWalk.m_pkData)
    {
        LeaveOut(this, strOriginalPath, "", "no memory to list it", LEFT_OUT_DIRECTORY);
        return;
    }
    FindLevel(strOriginalPath, bRecurse, strExtension, kWalk, 0, 0, false);

    // Files recorded by hand after the walk are named again from the first.
    unsigned int uiPastCap = 0;
    {
        RegistryLock kLock;
        if (LeftOutCounts* pkCounts = FindCounts(this))
        {
            uiPastCap = pkCounts->m_uiPastCap;
            pkCounts->m_uiPastCap = 0;
        }
    }
    if (uiPastCap > 1)
    {
        VoLogger("VoWin32FileFinder: %u more matching %s after it %s left out for the same "
                 "reason, unnamed\n",
            uiPastCap - 1, uiPastCap == 2 ? "file" : "files", uiPastCap == 2 ? "is" : "are");
    }
}

void VoWin32FileFinder::FindLevel(const char* strOriginalPath, bool bRecurse,
    const char* strExtension, WalkState& kWalk, HANDLE hParent, const char* pcName,
    bool bThroughLink)
{
    size_t stOriginalLength = strlen(strOriginalPath);
    VoAssert(strlen(strOriginalPath) < 260);
    char acReason[96];
    if (stOriginalLength >= PATH_SIZE)
    {
        DescribeLength(acReason, stOriginalLength);
        LeaveOut(this, strOriginalPath, "", acReason, LEFT_OUT_DIRECTORY);
        return;
    }

    // Both are written by ComposeLevel before they are read.
    char strFilePath[PATH_SIZE];
    char strPath[PATH_SIZE];
    size_t stPrefixLength = 0;
    if (!ComposeLevel(strOriginalPath, stOriginalLength, strFilePath, strPath, stPrefixLength))
    {
        // The top level gets here, and so does a subdirectory whose path with its
        // separator fills all 259 characters: the check before descending lets that
        // path through, and its pattern needs one more. A missing directory gives
        // nothing, as a missing one always does.
        VoFileIdentity kExists;
        if (VoGetFileIdentity(strOriginalPath, kExists))
        {
            VoSprintf(acReason, sizeof(acReason),
                "its search pattern would have more "
                "than %u characters",
                static_cast<unsigned int>(PATH_SIZE - 1));
            LeaveOut(this, strOriginalPath, "", acReason, LEFT_OUT_DIRECTORY);
        }
        return;
    }
    size_t stExtensionLength = strlen(strExtension);
    if (!hParent)
    {
        VoStrcpy(kWalk.m_acTopLevel, sizeof(kWalk.m_acTopLevel), strFilePath);
        // A pattern lists only part of the top level's own tree.
        if (strcmp(strPath + stPrefixLength, "*") != 0)
            kWalk.m_bEveryIdentity = true;
    }

    // One entry record serves the whole walk: a level reads it only before it descends,
    // and refills it after. pcName lies in it and is read before it is filled again.
    VoListedEntry* pkData = kWalk.m_pkData;
    HANDLE hFind = VoFindFirstFileBelow(hParent, pcName, strPath, strExtension, pkData);
    if (hFind == INVALID_HANDLE_VALUE)
    {
        // Nothing to list (no such directory, or nothing matches a pattern) is no loss.
        // A directory that is there but cannot be listed may hold matching files: it is
        // left out, the top level as well as any below it.
        if (pkData->m_acListingFault[0] != '\0')
            LeaveOut(this, strOriginalPath, "", pkData->m_acListingFault, LEFT_OUT_DIRECTORY);
        return;
    }

    // Where identities are taken (see WalkState), a directory already listed is not
    // listed again. One whose identity cannot be read is listed all the same.
    VoFileIdentity kIdentity;
    if ((kWalk.m_bEveryIdentity || bThroughLink) &&
        VoGetListedDirectoryIdentity(hFind, strFilePath, kIdentity) &&
        ListedBefore(kWalk, kIdentity, strFilePath))
    {
        VoFindClose(hFind);
        return;
    }

    // The prefix stays in strFull; each entry's name is written after it.
    char strFull[PATH_SIZE];
    memcpy(strFull, strFilePath, stPrefixLength + 1);
    char* pcEntry = strFull + stPrefixLength;
    const size_t stEntryRoom = sizeof(strFull) - stPrefixLength;
    do
    {
        const char* pcFile = pkData->cFileName;

        // A name that no path can hold is never opened or recorded by a path: the
        // listing names it with a stand-in. A file of that name is left out where it
        // would have counted; a directory is searched through this listing instead.
        const bool bNameless = pkData->m_acNameFault[0] != '\0';

        if (pkData->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            if (!bRecurse || IsDotEntry(pcFile))
                continue;
            size_t stNameLength = strlen(pcFile);
            if (bNameless)
            {
                FindUnnamed(strFilePath, strExtension, kWalk, hFind);
                continue;
            }
            // The subdirectory's path and a backslash must fit; a cut path would list
            // some other directory.
            if (stNameLength + 1 >= stEntryRoom)
            {
                DescribeLength(acReason, stPrefixLength + stNameLength + 1);
                LeaveOut(this, strFilePath, pcFile, acReason, LEFT_OUT_DIRECTORY);
                continue;
            }
            memcpy(pcEntry, pcFile, stNameLength);
            memcpy(pcEntry + stNameLength, "\\", 2);
            bool bLink = (pkData->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            if (bLink)
            {
                // Passed over without opening it when it leads to a directory listed
                // before, or into the top level's own tree. A link whose target cannot
                // be told is followed: its listing then tells.
                kWalk.NoteLinkMet();
                VoFileIdentity kTarget;
                if ((VoGetFileIdentity(strFull, kTarget) && kWalk.Contains(kTarget)) ||
                    kWalk.LeadsIntoTopLevel(strFull))
                    continue;
            }
            FindLevel(strFull, bRecurse, strExtension, kWalk, hFind, pcFile,
                bThroughLink || bLink);
            continue;
        }

        size_t stNameLength = strlen(pcFile);
        if (!EndsWithExtension(pcFile, stNameLength, strExtension, stExtensionLength))
            continue;
        if (bNameless)
        {
            LeaveOut(this, strFilePath, ShownName(*pkData), pkData->m_acNameFault);
            continue;
        }
        if (stNameLength >= stEntryRoom)
        {
            DescribeLength(acReason, stPrefixLength + stNameLength);
            LeaveOut(this, strFilePath, pcFile, acReason);
            continue;
        }
        memcpy(pcEntry, pcFile, stNameLength + 1);
        // A dangling link is recorded like any file: loading it fails and is reported.
        if (!VoReadEntryDetails(hFind, pkData))
        {
            LeaveOut(this, strFull, "", "its size and last-write time cannot be read");
            continue;
        }
        AddFile(strFull, pkData->nFileSizeLow, pkData->ftLastWriteTime);
    } while (VoFindNextFile(hFind, pkData));

    VoFindClose(hFind);
}

bool VoWin32FileFinder::ListedBefore(WalkState& kWalk, const VoFileIdentity& kIdentity,
    const char* pcShown)
{
    if (kWalk.Contains(kIdentity))
        return true;
    if (kWalk.Add(kIdentity))
        return false;
    // Listing it unremembered could walk a cycle of links for ever.
    LeaveOut(this, pcShown, "", "no memory to remember that it was searched",
        LEFT_OUT_DIRECTORY);
    return true;
}

void VoWin32FileFinder::FindUnnamed(const char* strFilePath, const char* strExtension,
    WalkState& kWalk, void* hParent)
{
    VoListedEntry* pkData = kWalk.m_pkData;
    if (pkData->m_bLeadsElsewhere)
    {
        // Not even through the listing: the system would take the name for a path.
        LeaveOut(this, strFilePath, ShownName(*pkData), pkData->m_acNameFault,
            LEFT_OUT_DIRECTORY);
        return;
    }
    size_t stShown = 0;
    kWalk.m_acShown[0] = '\0';
    if (!kWalk.AppendShown(stShown, strFilePath) ||
        !kWalk.AppendShown(stShown, ShownName(*pkData)) || !kWalk.AppendShown(stShown, "\\"))
    {
        LeaveOut(this, strFilePath, ShownName(*pkData), "its path is too long to name it",
            LEFT_OUT_DIRECTORY);
        return;
    }
    VoLogger("VoWin32FileFinder searches %s through its parent's listing: no path can name "
             "it (%s); each matching file in it is left out\n",
        kWalk.m_acShown, pkData->m_acNameFault);
    FindUnnamedLevel(strExtension, kWalk, hParent, stShown);
}

void VoWin32FileFinder::FindUnnamedLevel(const char* strExtension, WalkState& kWalk,
    void* hParent, size_t stShown)
{
    VoListedEntry* pkData = kWalk.m_pkData;
    HANDLE hFind = VoFindFirstFileInEntry(hParent, strExtension, pkData);
    if (hFind == INVALID_HANDLE_VALUE)
    {
        // A directory that went since it was listed holds nothing to lose.
        if (pkData->m_acListingFault[0] != '\0')
        {
            LeaveOut(this, kWalk.m_acShown, "", pkData->m_acListingFault, LEFT_OUT_DIRECTORY);
        }
        return;
    }
    // Without a path, links cannot be told from where they lead: every directory listed
    // this way is remembered, so none is listed twice and no cycle is walked.
    kWalk.NoteLinkMet();
    VoFileIdentity kIdentity;
    if (!VoGetListedDirectoryIdentity(hFind, 0, kIdentity))
    {
        LeaveOut(this, kWalk.m_acShown, "",
            "it cannot be told from the directories searched before", LEFT_OUT_DIRECTORY);
        VoFindClose(hFind);
        return;
    }
    if (ListedBefore(kWalk, kIdentity, kWalk.m_acShown))
    {
        VoFindClose(hFind);
        return;
    }

    const size_t stExtensionLength = strlen(strExtension);
    do
    {
        const char* pcFile = pkData->cFileName;
        if (pkData->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            if (IsDotEntry(pcFile))
                continue;
            size_t stInner = stShown;
            if (pkData->m_bLeadsElsewhere || !kWalk.AppendShown(stInner, ShownName(*pkData)) ||
                !kWalk.AppendShown(stInner, "\\"))
            {
                kWalk.m_acShown[stShown] = '\0';
                LeaveOut(this, kWalk.m_acShown, ShownName(*pkData),
                    pkData->m_bLeadsElsewhere ? pkData->m_acNameFault
                                              : "its path is too long to name it",
                    LEFT_OUT_DIRECTORY);
                continue;
            }
            FindUnnamedLevel(strExtension, kWalk, hFind, stInner);
            kWalk.m_acShown[stShown] = '\0';
            continue;
        }
        if (!EndsWithExtension(pcFile, strlen(pcFile), strExtension, stExtensionLength))
            continue;
        LeaveOut(this, kWalk.m_acShown, ShownName(*pkData),
            "no path can name the directory that holds it");
    } while (VoFindNextFile(hFind, pkData));
    VoFindClose(hFind);
}

void VoWin32FileFinder::AddFile(const char* strFullPath, unsigned int uiSize, FILETIME kTime)
{
    if (m_kFoundFiles.GetFilledCount() >= RECORD_LIMIT)
    {
        char acReason[96];
        VoSprintf(acReason, sizeof(acReason), "the finder holds %u records, the most it can",
            RECORD_LIMIT);
        LeaveOut(this, strFullPath, "", acReason, LEFT_OUT_PAST_CAP);
        return;
    }

    VoWin32FoundFile* pkFile = new (VO_TAG("VoWin32FileFinder::AddFile")) VoWin32FoundFile;
    if (!pkFile)
    {
        LeaveOut(this, strFullPath, "", "no memory for its record");
        return;
    }
    VoStrncpy(pkFile->m_strPath, sizeof(pkFile->m_strPath), strFullPath, 259);
    pkFile->m_uiSize = uiSize;
    pkFile->m_kLastWriteTime = kTime;
    // Refused only when the slot block cannot grow; the record must not leak then.
    if (m_kFoundFiles.AddToFirstEmpty(pkFile) == ~0u)
    {
        delete pkFile;
        LeaveOut(this, strFullPath, "", "no memory for its slot in the record list");
    }
}
