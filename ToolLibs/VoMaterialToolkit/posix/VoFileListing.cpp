#include "VoFileListing.h"

#include <VoSystemLib.h>

#include <algorithm>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// A listing reads its whole directory with a few large getdents64 calls when it is
// opened, keeps the names that match in sorted order, and stats an entry only where its
// directory entry cannot answer (a link, or a file system without entry types) or when
// VoReadEntryDetails asks. The directory stays open until FindClose, so those stats, and
// the opening of its subdirectories, resolve names relative to it. Closed listings keep
// their buffers for the thread's next listing: a walk allocates once per level of depth.
namespace
{
// Room for the directory entries of a typical directory in one call; larger directories
// double it.
const size_t FIRST_BATCH_BYTES = 16384;

// Room kept free before each call: more than the largest entry (a 255-byte name).
const size_t BATCH_ROOM_BYTES = 1024;

// Seconds from 1 January 1601 to 1 January 1970.
const int64_t FILETIME_EPOCH_OFFSET = 11644473600LL;

struct ListedEntry
{
    const char* m_pcName;  // points into the listing's batch
    uint64_t m_uiSortKey;  // the first eight bytes of the name folded, big-endian
    unsigned short m_usLength;
    unsigned char m_ucType;  // d_type of the directory entry
};

// What the entry last delivered is, for VoReadEntryDetails.
enum DeliveredKind
{
    DELIVERED_FILE,  // a regular file, or a link to one: its target's details
    DELIVERED_DIRECTORY,
    DELIVERED_DANGLING_LINK  // a link that leads nowhere: the link's own details
};

struct Listing
{
    int m_iDirectory;
    char* m_pcBatch;
    size_t m_stBatchCapacity;
    ListedEntry* m_pkEntries;
    size_t m_stEntryCapacity;
    size_t m_stCount;
    size_t m_stNext;     // the entry that FindNextFileA looks at first
    size_t m_stCurrent;  // the entry last delivered
    DeliveredKind m_eCurrentKind;
    Listing* m_pkNextFree;  // in the thread's cache of closed listings
};

// Closed listings of this thread, their buffers kept for the next ones; freed when the
// thread ends.
struct ListingCache
{
    ~ListingCache()
    {
        while (m_pkFree)
        {
            Listing* pkListing = m_pkFree;
            m_pkFree = pkListing->m_pkNextFree;
            free(pkListing->m_pkEntries);
            free(pkListing->m_pcBatch);
            free(pkListing);
        }
    }

    Listing* m_pkFree = 0;
    unsigned int m_uiCount = 0;
};

// More closed listings than a deep walk has levels are not worth keeping.
const unsigned int CACHED_LISTINGS = 64;

thread_local ListingCache t_kCache;

inline unsigned char FoldCase(unsigned char ucChar)
{
    return (ucChar >= 'a' && ucChar <= 'z') ? static_cast<unsigned char>(ucChar - 'a' + 'A')
                                            : ucChar;
}

// True when the name's last stExtension bytes equal the extension, whose bytes
// pucFolded holds already folded (as VoStricmp folds ASCII letters). Compared from the
// end: most names that do not match differ in their last byte.
bool EndsWithFolded(const char* pcName, size_t stLength, const unsigned char* pucFolded,
    size_t stExtension)
{
    if (stLength < stExtension)
        return false;
    const char* pcTail = pcName + stLength - stExtension;
    for (size_t st = stExtension; st-- > 0;)
    {
        if (FoldCase(static_cast<unsigned char>(pcTail[st])) != pucFolded[st])
            return false;
    }
    return true;
}

// '*' matches any run of characters, '?' exactly one, anything else itself without
// regard to ASCII letter case.
bool MatchesPattern(const char* pcPattern, const char* pcName)
{
    const char* pcStar = 0;
    const char* pcResume = 0;
    while (*pcName)
    {
        if (*pcPattern == '*')
        {
            pcStar = pcPattern++;
            pcResume = pcName;
        }
        else if (*pcPattern &&
            (*pcPattern == '?' ||
                FoldCase(static_cast<unsigned char>(*pcPattern)) ==
                    FoldCase(static_cast<unsigned char>(*pcName))))
        {
            ++pcPattern;
            ++pcName;
        }
        else if (pcStar)
        {
            pcPattern = pcStar + 1;
            pcName = ++pcResume;
        }
        else
        {
            return false;
        }
    }
    while (*pcPattern == '*')
        ++pcPattern;
    return *pcPattern == '\0';
}

bool IsDotEntry(const char* pcName)
{
    return pcName[0] == '.' && (pcName[1] == '\0' || (pcName[1] == '.' && pcName[2] == '\0'));
}

// By name without regard to case (upper-case folding, so '_' follows the letters), then
// by bytes. "." and ".." never reach it: the listing puts them first itself.
bool ListsBefore(const ListedEntry& kA, const ListedEntry& kB)
{
    if (kA.m_uiSortKey != kB.m_uiSortKey)
        return kA.m_uiSortKey < kB.m_uiSortKey;
    const unsigned char* pucA = reinterpret_cast<const unsigned char*>(kA.m_pcName);
    const unsigned char* pucB = reinterpret_cast<const unsigned char*>(kB.m_pcName);
    while (*pucA && FoldCase(*pucA) == FoldCase(*pucB))
    {
        ++pucA;
        ++pucB;
    }
    if (FoldCase(*pucA) != FoldCase(*pucB))
        return FoldCase(*pucA) < FoldCase(*pucB);
    return strcmp(kA.m_pcName, kB.m_pcName) < 0;
}

// Orders as the folded names do in their first eight bytes: a name that ends sooner
// is padded with zero bytes, which sort first.
uint64_t SortKey(const char* pcName)
{
    uint64_t uiKey = 0;
    size_t st = 0;
    for (; st < 8 && pcName[st]; ++st)
        uiKey = (uiKey << 8) | FoldCase(static_cast<unsigned char>(pcName[st]));
    // An empty name is all padding; shifting by the key's whole width is undefined.
    return st == 0 ? 0 : uiKey << (8 * (8 - st));
}

FILETIME ToFileTime(const struct timespec& kTime)
{
    FILETIME kFileTime = {0, 0};
    int64_t iSeconds = static_cast<int64_t>(kTime.tv_sec) + FILETIME_EPOCH_OFFSET;
    if (iSeconds < 0)
        return kFileTime;
    uint64_t uiTicks = static_cast<uint64_t>(iSeconds) * 10000000u +
        static_cast<uint64_t>(kTime.tv_nsec) / 100u;
    kFileTime.dwLowDateTime = static_cast<unsigned int>(uiTicks & 0xffffffffu);
    kFileTime.dwHighDateTime = static_cast<unsigned int>(uiTicks >> 32);
    return kFileTime;
}

void FillDetails(const struct stat& kStatus, WIN32_FIND_DATAA* pkData)
{
    uint64_t uiSize = static_cast<uint64_t>(kStatus.st_size);
    pkData->nFileSizeLow = static_cast<DWORD>(uiSize & 0xffffffffu);
    pkData->nFileSizeHigh = static_cast<DWORD>(uiSize >> 32);
    pkData->ftLastWriteTime = ToFileTime(kStatus.st_mtim);
    pkData->ftLastAccessTime = ToFileTime(kStatus.st_atim);
    pkData->ftCreationTime = ToFileTime(kStatus.st_ctim);
}

// Copies pcPath with every '\' turned into '/'; false when it does not fit in MAX_PATH.
bool ToPosixPath(const char* pcPath, char (&acPosix)[MAX_PATH])
{
    size_t stLength = strlen(pcPath);
    if (stLength >= sizeof(acPosix))
        return false;
    for (size_t st = 0; st <= stLength; ++st)
        acPosix[st] = pcPath[st] == '\\' ? '/' : pcPath[st];
    return true;
}

// strerror_r comes in two forms: the GNU one answers the text, the POSIX one fills the
// buffer and answers 0.
inline const char* ErrorText(const char* pcText, const char*)
{
    return pcText;
}

inline const char* ErrorText(int iResult, const char* pcBuffer)
{
    return iResult == 0 ? pcBuffer : "an unknown error";
}

// Writes why a directory that is there cannot be listed into pcFault (when not null):
// the system's text for iError.
void DescribeListingFault(int iError, char* pcFault, size_t stFaultSize)
{
    if (!pcFault)
        return;
    char acText[128];
    // A reason longer than the field is cut, which the log can bear.
    static_cast<void>(snprintf(pcFault, stFaultSize, "it cannot be listed: %s",
        ErrorText(strerror_r(iError, acText, sizeof(acText)), acText)));
}

const char BACKSLASH_FAULT[] =
    "its name holds a backslash, so no path joined with backslashes can name it";

// The walk's record of an entry just delivered: a name that holds a backslash gets its
// fault, since no path can name it, and is shown with each backslash as "<U+005C>".
void MarkNameFault(VoListedEntry* pkEntry)
{
    pkEntry->m_bLeadsElsewhere = false;
    if (!strchr(pkEntry->cFileName, '\\'))
    {
        pkEntry->m_acNameFault[0] = '\0';
        pkEntry->m_acShownName[0] = '\0';
        return;
    }
    memcpy(pkEntry->m_acNameFault, BACKSLASH_FAULT, sizeof(BACKSLASH_FAULT));
    // A name has fewer than MAX_PATH bytes; each takes at most eight here.
    char* pcShown = pkEntry->m_acShownName;
    for (const char* pc = pkEntry->cFileName; *pc; ++pc)
    {
        if (*pc == '\\')
        {
            memcpy(pcShown, "<U+005C>", 8);
            pcShown += 8;
        }
        else
        {
            *pcShown++ = *pc;
        }
    }
    *pcShown = '\0';
}

// Reads every directory entry of iDirectory into the listing's batch, growing it as
// needed; false on failure, with errno set.
bool ReadBatch(Listing* pkListing, size_t& stUsed)
{
    stUsed = 0;
    for (;;)
    {
        if (pkListing->m_stBatchCapacity - stUsed < BATCH_ROOM_BYTES)
        {
            size_t stCapacity = pkListing->m_stBatchCapacity ? pkListing->m_stBatchCapacity * 2
                                                             : FIRST_BATCH_BYTES;
            char* pcLarger = static_cast<char*>(realloc(pkListing->m_pcBatch, stCapacity));
            if (!pcLarger)
            {
                errno = ENOMEM;
                return false;
            }
            pkListing->m_pcBatch = pcLarger;
            pkListing->m_stBatchCapacity = stCapacity;
        }
        ssize_t iRead = getdents64(pkListing->m_iDirectory, pkListing->m_pcBatch + stUsed,
            pkListing->m_stBatchCapacity - stUsed);
        if (iRead == 0)
            return true;
        if (iRead < 0 && errno != EINTR)
            return false;
        if (iRead > 0)
            stUsed += static_cast<size_t>(iRead);
    }
}

// Clears every field but the name, which the caller writes.
void ClearEntry(WIN32_FIND_DATAA* pkData)
{
    const FILETIME kNever = {0, 0};
    pkData->dwFileAttributes = 0;
    pkData->ftCreationTime = kNever;
    pkData->ftLastAccessTime = kNever;
    pkData->ftLastWriteTime = kNever;
    pkData->nFileSizeHigh = 0;
    pkData->nFileSizeLow = 0;
    pkData->dwReserved0 = 0;
    pkData->dwReserved1 = 0;
    pkData->cAlternateFileName[0] = '\0';
}

// A listing from the thread's cache, or a new one; its buffers may hold old contents.
Listing* TakeListing()
{
    // One look-up of the thread's cache: each access to a thread-local object of a
    // shared library is a call.
    ListingCache& kCache = t_kCache;
    Listing* pkListing = kCache.m_pkFree;
    if (pkListing)
    {
        kCache.m_pkFree = pkListing->m_pkNextFree;
        --kCache.m_uiCount;
    }
    else
    {
        pkListing = static_cast<Listing*>(calloc(1, sizeof(Listing)));
    }
    return pkListing;
}

void Release(Listing* pkListing)
{
    if (pkListing->m_iDirectory >= 0)
        close(pkListing->m_iDirectory);
    pkListing->m_iDirectory = -1;
    ListingCache& kCache = t_kCache;
    if (kCache.m_uiCount < CACHED_LISTINGS)
    {
        pkListing->m_pkNextFree = kCache.m_pkFree;
        kCache.m_pkFree = pkListing;
        ++kCache.m_uiCount;
        return;
    }
    free(pkListing->m_pkEntries);
    free(pkListing->m_pcBatch);
    free(pkListing);
}

// Fills pkData with the first deliverable entry from m_stNext on; false at the end.
// Only regular files, directories and links are delivered, as a Windows listing holds
// nothing else: a FIFO or a device handed on as a file could block whoever opens it.
bool DeliverNext(Listing* pkListing, WIN32_FIND_DATAA* pkData)
{
    while (pkListing->m_stNext < pkListing->m_stCount)
    {
        size_t stIndex = pkListing->m_stNext++;
        const ListedEntry& kEntry = pkListing->m_pkEntries[stIndex];
        size_t stLength = kEntry.m_usLength;
        if (stLength >= sizeof(pkData->cFileName))
            continue;

        ClearEntry(pkData);
        unsigned char ucType = kEntry.m_ucType;
        struct stat kStatus;
        if (ucType == DT_UNKNOWN)
        {
            // Unreadable details: delivered as a file, so VoReadEntryDetails says so.
            if (fstatat(pkListing->m_iDirectory, kEntry.m_pcName, &kStatus,
                    AT_SYMLINK_NOFOLLOW) != 0)
                ucType = DT_REG;
            else
                ucType = S_ISLNK(kStatus.st_mode) ? DT_LNK
                    : S_ISDIR(kStatus.st_mode)    ? DT_DIR
                    : S_ISREG(kStatus.st_mode)    ? DT_REG
                                                  : DT_UNKNOWN;
        }
        DeliveredKind eKind = DELIVERED_FILE;
        if (ucType == DT_LNK)
        {
            // A link is listed as what it leads to; one that leads nowhere (or round in a
            // loop) as a file, which is how Windows lists it.
            pkData->dwFileAttributes = FILE_ATTRIBUTE_REPARSE_POINT;
            if (fstatat(pkListing->m_iDirectory, kEntry.m_pcName, &kStatus, 0) != 0)
                eKind = DELIVERED_DANGLING_LINK;
            else if (S_ISDIR(kStatus.st_mode))
                eKind = DELIVERED_DIRECTORY;
            else if (!S_ISREG(kStatus.st_mode))
                continue;
        }
        else if (ucType == DT_DIR)
        {
            eKind = DELIVERED_DIRECTORY;
        }
        else if (ucType != DT_REG)
        {
            continue;
        }
        pkData->dwFileAttributes |=
            eKind == DELIVERED_DIRECTORY ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
        memcpy(pkData->cFileName, kEntry.m_pcName, stLength + 1);
        pkListing->m_stCurrent = stIndex;
        pkListing->m_eCurrentKind = eKind;
        return true;
    }
    return false;
}

// FindFirstFileA and VoFindFirstFileBelow: see the header. With bForWalk, names that
// hold a backslash are delivered (the walk's record marks them), and a directory that is
// there but cannot be listed gets its reason in pcFault; without, such names are left
// out with a log entry.
HANDLE OpenListing(HANDLE hParent, const char* pcName, const char* pcFileName,
    const char* pcExtension, WIN32_FIND_DATAA* pkData, bool bForWalk, char* pcFault,
    size_t stFaultSize)
{
    size_t stFileName = pcFileName ? strlen(pcFileName) : 0;
    if (!pcFileName || !pkData || stFileName >= MAX_PATH)
        return INVALID_HANDLE_VALUE;
    bool bBelow = hParent && hParent != INVALID_HANDLE_VALUE && pcName;

    // The last part, after the last separator of either kind, is the pattern.
    const char* pcPattern = pcFileName + stFileName;
    while (pcPattern > pcFileName && pcPattern[-1] != '\\' && pcPattern[-1] != '/')
        --pcPattern;
    if (pcPattern[0] == '\0')
        return INVALID_HANDLE_VALUE;
    // As on Windows, "*.*" matches every name, those without a dot included.
    bool bAll = pcPattern[0] == '*' &&
        (pcPattern[1] == '\0' ||
            (pcPattern[1] == '.' && pcPattern[2] == '*' && pcPattern[3] == '\0'));

    // The directory part in POSIX form: what is opened at the top level, and what the
    // log names. A walk's listing below its parent needs neither, and skips the copy.
    char acDirectory[MAX_PATH];
    size_t stDirectory = static_cast<size_t>(pcPattern - pcFileName);
    bool bRoot = false;
    if (!bBelow || !bForWalk)
    {
        for (size_t st = 0; st < stDirectory; ++st)
            acDirectory[st] = pcFileName[st] == '\\' ? '/' : pcFileName[st];
        acDirectory[stDirectory] = '\0';
        if (stDirectory > 0)
        {
            bRoot = !bBelow && strspn(acDirectory, "/") == stDirectory;
            // The separator before the pattern does not belong to the directory's name.
            acDirectory[bRoot ? 1 : stDirectory - 1] = '\0';
        }
    }
    const char* pcDirectory = stDirectory > 0 ? acDirectory : ".";

    int iDirectory = bBelow ? openat(static_cast<Listing*>(hParent)->m_iDirectory, pcName,
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                            : open(pcDirectory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (iDirectory < 0)
    {
        // No such directory (or no directory by that name) has nothing to list.
        if (errno != ENOENT && errno != ENOTDIR)
            DescribeListingFault(errno, pcFault, stFaultSize);
        return INVALID_HANDLE_VALUE;
    }
    Listing* pkListing = TakeListing();
    if (!pkListing)
    {
        close(iDirectory);
        DescribeListingFault(ENOMEM, pcFault, stFaultSize);
        return INVALID_HANDLE_VALUE;
    }
    pkListing->m_iDirectory = iDirectory;
    pkListing->m_stCount = 0;
    pkListing->m_stNext = 0;
    pkListing->m_stCurrent = 0;

    size_t stUsed = 0;
    if (!ReadBatch(pkListing, stUsed))
    {
        DescribeListingFault(errno, pcFault, stFaultSize);
        Release(pkListing);
        return INVALID_HANDLE_VALUE;
    }
    // Each entry takes at least 20 bytes of the batch.
    size_t stMaxEntries = stUsed / 20 + 1;
    if (!pkListing->m_pkEntries || pkListing->m_stEntryCapacity < stMaxEntries)
    {
        ListedEntry* pkEntries = static_cast<ListedEntry*>(
            realloc(pkListing->m_pkEntries, stMaxEntries * sizeof(ListedEntry)));
        if (!pkEntries)
        {
            DescribeListingFault(ENOMEM, pcFault, stFaultSize);
            Release(pkListing);
            return INVALID_HANDLE_VALUE;
        }
        pkListing->m_pkEntries = pkEntries;
        pkListing->m_stEntryCapacity = stMaxEntries;
    }

    // Files that cannot match the caller's extension are dropped before the sort: it
    // would order them only for the caller to pass them over. The extension is folded
    // once; one of MAX_PATH bytes or more is longer than any name and matches none.
    size_t stExtension = pcExtension ? strlen(pcExtension) : 0;
    unsigned char aucExtension[MAX_PATH];
    for (size_t st = 0; st < stExtension && st < sizeof(aucExtension); ++st)
        aucExtension[st] = FoldCase(static_cast<unsigned char>(pcExtension[st]));
    for (size_t st = 0; st < stUsed;)
    {
        const struct dirent64* pkEntry =
            reinterpret_cast<const struct dirent64*>(pkListing->m_pcBatch + st);
        st += pkEntry->d_reclen;
        const char* pcEntry = pkEntry->d_name;
        size_t stLength = strlen(pcEntry);
        if (pcExtension && pkEntry->d_type == DT_REG &&
            (stExtension >= sizeof(aucExtension) ||
                !EndsWithFolded(pcEntry, stLength, aucExtension, stExtension)))
            continue;
        // A drive root has no "." and ".." on Windows; neither does this root.
        if ((bRoot && IsDotEntry(pcEntry)) || (!bAll && !MatchesPattern(pcPattern, pcEntry)))
            continue;
        if (!bForWalk && strchr(pcEntry, '\\'))
        {
            VoLogger("VoFileListing: %s/%s is left out: its name holds a backslash, so no "
                     "path joined with backslashes can name it\n",
                bRoot ? "" : pcDirectory, pcEntry);
            continue;
        }
        if (stLength >= MAX_PATH)
            continue;
        ListedEntry& kListed = pkListing->m_pkEntries[pkListing->m_stCount++];
        kListed.m_pcName = pcEntry;
        kListed.m_usLength = static_cast<unsigned short>(stLength);
        kListed.m_uiSortKey = SortKey(pcEntry);
        kListed.m_ucType = pkEntry->d_type;
    }

    // "." and ".." first, in this order, then the rest sorted: the names of one and two
    // dots, told by their lengths.
    ListedEntry* pkEntries = pkListing->m_pkEntries;
    size_t stSorted = 0;
    for (unsigned short usDots = 1; usDots <= 2; ++usDots)
    {
        for (size_t st = stSorted; st < pkListing->m_stCount; ++st)
        {
            const ListedEntry& kEntry = pkEntries[st];
            if (kEntry.m_usLength == usDots && kEntry.m_pcName[0] == '.' &&
                kEntry.m_pcName[usDots - 1] == '.')
            {
                std::swap(pkEntries[st], pkEntries[stSorted++]);
                break;
            }
        }
    }
    std::sort(pkEntries + stSorted, pkEntries + pkListing->m_stCount, &ListsBefore);

    if (!DeliverNext(pkListing, pkData))
    {
        Release(pkListing);
        return INVALID_HANDLE_VALUE;
    }
    return pkListing;
}
}

HANDLE FindFirstFileA(const char* pcFileName, WIN32_FIND_DATAA* pkData)
{
    return OpenListing(0, 0, pcFileName, 0, pkData, false, 0, 0);
}

HANDLE VoFindFirstFileBelow(HANDLE hParent, const char* pcName, const char* pcFileName,
    const char* pcExtension, VoListedEntry* pkEntry)
{
    if (!pkEntry)
        return INVALID_HANDLE_VALUE;
    pkEntry->m_acListingFault[0] = '\0';
    HANDLE hFind = OpenListing(hParent, pcName, pcFileName, pcExtension, pkEntry, true,
        pkEntry->m_acListingFault, sizeof(pkEntry->m_acListingFault));
    if (hFind != INVALID_HANDLE_VALUE)
        MarkNameFault(pkEntry);
    return hFind;
}

HANDLE VoFindFirstFileInEntry(HANDLE hParent, const char* pcExtension, VoListedEntry* pkEntry)
{
    if (!pkEntry)
        return INVALID_HANDLE_VALUE;
    pkEntry->m_acListingFault[0] = '\0';
    Listing* pkParent = static_cast<Listing*>(hParent);
    if (!hParent || hParent == INVALID_HANDLE_VALUE || pkParent->m_stNext == 0)
        return INVALID_HANDLE_VALUE;
    // The name lies in the parent's batch, which stays until the parent is closed.
    return VoFindFirstFileBelow(hParent, pkParent->m_pkEntries[pkParent->m_stCurrent].m_pcName,
        "*", pcExtension, pkEntry);
}

BOOL VoFindNextFile(HANDLE hFindFile, VoListedEntry* pkEntry)
{
    if (!FindNextFileA(hFindFile, pkEntry))
        return 0;
    MarkNameFault(pkEntry);
    return 1;
}

BOOL FindNextFileA(HANDLE hFindFile, WIN32_FIND_DATAA* pkData)
{
    if (!hFindFile || hFindFile == INVALID_HANDLE_VALUE || !pkData)
        return 0;
    return DeliverNext(static_cast<Listing*>(hFindFile), pkData) ? 1 : 0;
}

BOOL FindClose(HANDLE hFindFile)
{
    if (!hFindFile || hFindFile == INVALID_HANDLE_VALUE)
        return 0;
    Release(static_cast<Listing*>(hFindFile));
    return 1;
}

bool VoReadEntryDetails(HANDLE hFindFile, WIN32_FIND_DATAA* pkData)
{
    if (!hFindFile || hFindFile == INVALID_HANDLE_VALUE || !pkData)
        return false;
    Listing* pkListing = static_cast<Listing*>(hFindFile);
    if (pkListing->m_stNext == 0)
        return false;
    struct stat kStatus;
    bool bDangling = pkListing->m_eCurrentKind == DELIVERED_DANGLING_LINK;
    if (fstatat(pkListing->m_iDirectory,
            pkListing->m_pkEntries[pkListing->m_stCurrent].m_pcName, &kStatus,
            bDangling ? AT_SYMLINK_NOFOLLOW : 0) != 0)
        return false;
    // What was a file when listed must still be one (or still the dangling link).
    bool bAsListed = pkListing->m_eCurrentKind == DELIVERED_DIRECTORY
        ? S_ISDIR(kStatus.st_mode)
        : bDangling ? S_ISLNK(kStatus.st_mode)
                    : S_ISREG(kStatus.st_mode);
    if (!bAsListed)
        return false;
    FillDetails(kStatus, pkData);
    return true;
}

bool VoGetFinalPath(const char* pcPath, char* pcFinal, size_t stFinalSize)
{
    char acPath[MAX_PATH];
    if (!pcPath || !pcFinal || stFinalSize == 0 || !ToPosixPath(pcPath, acPath))
        return false;
    char* pcResolved = realpath(acPath[0] ? acPath : ".", 0);
    if (!pcResolved)
        return false;
    size_t stLength = strlen(pcResolved);
    bool bFits = stLength < stFinalSize;
    if (bFits)
        memcpy(pcFinal, pcResolved, stLength + 1);
    free(pcResolved);
    return bFits;
}

bool VoGetListedDirectoryIdentity(HANDLE hFindFile, const char*, VoFileIdentity& kIdentity)
{
    if (!hFindFile || hFindFile == INVALID_HANDLE_VALUE)
        return false;
    struct stat kStatus;
    if (fstat(static_cast<Listing*>(hFindFile)->m_iDirectory, &kStatus) != 0)
        return false;
    kIdentity.m_uiDevice = static_cast<uint64_t>(kStatus.st_dev);
    kIdentity.m_uiInode = static_cast<uint64_t>(kStatus.st_ino);
    return true;
}

bool VoGetFileIdentity(const char* pcPath, VoFileIdentity& kIdentity)
{
    char acPath[MAX_PATH];
    if (!pcPath || !ToPosixPath(pcPath, acPath))
        return false;
    struct stat kStatus;
    if (stat(acPath[0] ? acPath : ".", &kStatus) != 0)
        return false;
    kIdentity.m_uiDevice = static_cast<uint64_t>(kStatus.st_dev);
    kIdentity.m_uiInode = static_cast<uint64_t>(kStatus.st_ino);
    return true;
}
