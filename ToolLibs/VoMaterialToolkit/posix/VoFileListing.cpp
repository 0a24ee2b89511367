#include "VoFileListing.h"

#include <VoSystemLib.h>

#include <algorithm>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// A listing reads its whole directory with a few large getdents64 calls when it is
// opened, keeps the names that match in sorted order, and stats an entry only where its
// directory entry cannot answer (a link, or a file system without entry types) or when
// VoReadEntryDetails asks. The directory stays open until FindClose, so those stats
// resolve the name relative to it.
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
    const char* m_pcName;     // points into the listing's batch
    uint64_t m_uiSortKey;     // the first eight bytes of the name folded, big-endian
    unsigned char m_ucType;   // d_type of the directory entry
};

// What the entry last delivered is, for VoReadEntryDetails.
enum DeliveredKind
{
    DELIVERED_FILE,          // a regular file, or a link to one: its target's details
    DELIVERED_DIRECTORY,
    DELIVERED_DANGLING_LINK  // a link that leads nowhere: the link's own details
};

struct Listing
{
    int m_iDirectory;
    char* m_pcBatch;
    ListedEntry* m_pkEntries;
    size_t m_stCount;
    size_t m_stNext;       // the entry that FindNextFileA looks at first
    size_t m_stCurrent;    // the entry last delivered
    DeliveredKind m_eCurrentKind;
};

inline unsigned char FoldCase(unsigned char ucChar)
{
    return (ucChar >= 'a' && ucChar <= 'z') ? static_cast<unsigned char>(ucChar - 'a' + 'A')
                                            : ucChar;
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
        else if (*pcPattern && (*pcPattern == '?' ||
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
    return uiKey << (8 * (8 - st));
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

// Reads every directory entry of iDirectory into one block; null on failure.
char* ReadBatch(int iDirectory, size_t& stUsed)
{
    size_t stCapacity = FIRST_BATCH_BYTES;
    char* pcBatch = static_cast<char*>(malloc(stCapacity));
    stUsed = 0;
    while (pcBatch)
    {
        if (stCapacity - stUsed < BATCH_ROOM_BYTES)
        {
            char* pcLarger = static_cast<char*>(realloc(pcBatch, stCapacity * 2));
            if (!pcLarger)
                break;
            pcBatch = pcLarger;
            stCapacity *= 2;
        }
        ssize_t iRead = getdents64(iDirectory, pcBatch + stUsed, stCapacity - stUsed);
        if (iRead == 0)
            return pcBatch;
        if (iRead < 0 && errno != EINTR)
            break;
        if (iRead > 0)
            stUsed += static_cast<size_t>(iRead);
    }
    free(pcBatch);
    return 0;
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

void Release(Listing* pkListing)
{
    close(pkListing->m_iDirectory);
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
        size_t stLength = strlen(kEntry.m_pcName);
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
                ucType = S_ISLNK(kStatus.st_mode) ? DT_LNK : S_ISDIR(kStatus.st_mode) ? DT_DIR
                    : S_ISREG(kStatus.st_mode) ? DT_REG : DT_UNKNOWN;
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
}

HANDLE FindFirstFileA(const char* pcFileName, WIN32_FIND_DATAA* pkData)
{
    char acPath[MAX_PATH];
    if (!pcFileName || !pkData || !ToPosixPath(pcFileName, acPath))
        return INVALID_HANDLE_VALUE;

    // Split into the directory and the last part, the pattern.
    char* pcSeparator = strrchr(acPath, '/');
    const char* pcPattern = pcSeparator ? pcSeparator + 1 : acPath;
    const char* pcDirectory = ".";
    bool bRoot = false;
    if (pcSeparator)
    {
        bRoot = strspn(acPath, "/") == static_cast<size_t>(pcSeparator - acPath) + 1;
        pcSeparator[0] = '\0';
        pcDirectory = bRoot ? "/" : acPath;
    }
    if (pcPattern[0] == '\0')
        return INVALID_HANDLE_VALUE;
    // As on Windows, "*.*" matches every name, those without a dot included.
    bool bAll = strcmp(pcPattern, "*") == 0 || strcmp(pcPattern, "*.*") == 0;

    int iDirectory = open(pcDirectory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (iDirectory < 0)
        return INVALID_HANDLE_VALUE;
    Listing* pkListing = static_cast<Listing*>(calloc(1, sizeof(Listing)));
    if (!pkListing)
    {
        close(iDirectory);
        return INVALID_HANDLE_VALUE;
    }
    pkListing->m_iDirectory = iDirectory;

    size_t stUsed = 0;
    pkListing->m_pcBatch = ReadBatch(iDirectory, stUsed);
    size_t stEntries = 0;
    for (size_t st = 0; pkListing->m_pcBatch && st < stUsed; ++stEntries)
        st += reinterpret_cast<const struct dirent64*>(pkListing->m_pcBatch + st)->d_reclen;
    pkListing->m_pkEntries =
        static_cast<ListedEntry*>(malloc((stEntries ? stEntries : 1) * sizeof(ListedEntry)));
    if (!pkListing->m_pcBatch || !pkListing->m_pkEntries)
    {
        Release(pkListing);
        return INVALID_HANDLE_VALUE;
    }

    // A drive root has no "." and ".." on Windows; neither does this root.
    for (size_t st = 0; st < stUsed;)
    {
        const struct dirent64* pkEntry =
            reinterpret_cast<const struct dirent64*>(pkListing->m_pcBatch + st);
        st += pkEntry->d_reclen;
        if ((bRoot && IsDotEntry(pkEntry->d_name)) ||
            (!bAll && !MatchesPattern(pcPattern, pkEntry->d_name)))
            continue;
        if (strchr(pkEntry->d_name, '\\'))
        {
            VoLogger("VoFileListing: %s/%s is left out: its name holds a backslash, so no "
                "path joined with backslashes can name it\n", bRoot ? "" : pcDirectory,
                pkEntry->d_name);
            continue;
        }
        ListedEntry& kListed = pkListing->m_pkEntries[pkListing->m_stCount++];
        kListed.m_pcName = pkEntry->d_name;
        kListed.m_uiSortKey = SortKey(pkEntry->d_name);
        kListed.m_ucType = pkEntry->d_type;
    }

    // "." and ".." first, in this order, then the rest sorted.
    ListedEntry* pkEntries = pkListing->m_pkEntries;
    size_t stSorted = 0;
    for (const char* pcDotEntry : {".", ".."})
    {
        for (size_t st = stSorted; st < pkListing->m_stCount; ++st)
        {
            if (strcmp(pkEntries[st].m_pcName, pcDotEntry) == 0)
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
    if (fstatat(pkListing->m_iDirectory, pkListing->m_pkEntries[pkListing->m_stCurrent].m_pcName,
            &kStatus, bDangling ? AT_SYMLINK_NOFOLLOW : 0) != 0)
        return false;
    // What was a file when listed must still be one (or still the dangling link).
    bool bAsListed = pkListing->m_eCurrentKind == DELIVERED_DIRECTORY ? S_ISDIR(kStatus.st_mode)
        : bDangling ? S_ISLNK(kStatus.st_mode) : S_ISREG(kStatus.st_mode);
    if (!bAsListed)
        return false;
    FillDetails(kStatus, pkData);
    return true;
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
