#include "VoSystemLib.h"
#include "VoScopedLock.h"
#include "VoSystemStandIn.h"

#include <cstddef>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <utility>
#include <vector>

// The allocation tracker: every live block with its size and tag, so tests can see
// leaks, tags and mismatched releases, at a constant cost per call and no allocation
// per call. Each block carries its record in a header in front of it, and the headers
// of the live blocks are chained in a hash table keyed by the block's address, so a
// release finds its block without reading anything in front of a pointer that the
// tracker did not hand out. The counts per tag are kept by the tag's pointer. Only the
// two tables are the tracker's own, taken from the standard heap as they double, and a
// copy of each tag text the first time its pointer is seen (the text may live in a
// library that is unloaded later).
namespace
{
struct BlockHeader
{
    BlockHeader* m_pkNext;  // the next live block in this one's bucket
    VoMemBlockInfo m_kInfo;
};

// The room the header takes: a multiple of the strictest fundamental alignment, so the
// block behind it is aligned as malloc's own blocks are.
const size_t HEADER_ROOM = (sizeof(BlockHeader) + alignof(std::max_align_t) - 1) /
    alignof(std::max_align_t) * alignof(std::max_align_t);

unsigned char* BlockOf(BlockHeader* pkHeader)
{
    return reinterpret_cast<unsigned char*>(pkHeader) + HEADER_ROOM;
}

struct TagCount
{
    const char* m_pcTag;  // the pointer the allocating code passed; null: a free slot
    char* m_pcText;       // the tracker's copy of its text; null if it could not be made
    unsigned int m_uiCount;
};

// Large enough that a process of tens of thousands of blocks never rehashes: a rehash
// visits every live block's header, each one a cache miss.
const size_t FIRST_BUCKET_COUNT = 16384;
const size_t FIRST_TAG_SLOTS = 256;

// Fibonacci hashing of a tag's address into a power-of-two table.
size_t Slot(const void* pvKey, size_t stTableSize)
{
    unsigned long long ullKey = reinterpret_cast<uintptr_t>(pvKey);
    ullKey = (ullKey ^ (ullKey >> 29)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(ullKey >> 32) & (stTableSize - 1);
}

// The bucket of a block's address in a power-of-two table: the number of its 64-byte
// line, with the line numbers above 2^14 folded into the low bits, so that blocks whole
// spans of 2^14 lines apart do not share buckets. Headers and heap overhead keep blocks
// about that far apart, so neighbours rarely share a bucket. Blocks allocated one after
// the other mostly lie side by side, and so do their buckets: a run of allocations or
// releases reads the table in order, one cache line for several blocks, where a
// scattering hash costs a cache miss for each.
size_t BucketOf(const void* pvBlock, size_t stTableSize)
{
    unsigned long long ullLine = reinterpret_cast<uintptr_t>(pvBlock) >> 6;
    return static_cast<size_t>(ullLine ^ (ullLine >> 14) ^ (ullLine >> 28)) &
        (stTableSize - 1);
}

struct Tracker
{
    VoCriticalSection m_kLock;
    BlockHeader** m_ppkBuckets = 0;
    size_t m_stBucketCount = 0;
    size_t m_stLiveBlocks = 0;
    size_t m_stLiveBytes = 0;
    TagCount* m_pkTags = 0;
    size_t m_stTagSlots = 0;
    size_t m_stTagCount = 0;
    unsigned int m_uiNullTagCount = 0;  // allocations whose function name was null
    unsigned int m_uiAllocationCount = 0;
    unsigned int m_uiFailCountdown = 0;

    // Doubles the bucket table once the live blocks are twice its buckets; without the
    // memory for a larger one the chains just grow longer.
    void GrowBuckets()
    {
        size_t stCount = m_stBucketCount ? 2 * m_stBucketCount : FIRST_BUCKET_COUNT;
        BlockHeader** ppkBuckets =
            static_cast<BlockHeader**>(calloc(stCount, sizeof(BlockHeader*)));
        if (!ppkBuckets)
            return;
        for (size_t st = 0; st < m_stBucketCount; ++st)
        {
            for (BlockHeader* pkHeader = m_ppkBuckets[st]; pkHeader;)
            {
                BlockHeader* pkNext = pkHeader->m_pkNext;
                size_t stSlot = BucketOf(BlockOf(pkHeader), stCount);
                pkHeader->m_pkNext = ppkBuckets[stSlot];
                ppkBuckets[stSlot] = pkHeader;
                pkHeader = pkNext;
            }
        }
        free(m_ppkBuckets);
        m_ppkBuckets = ppkBuckets;
        m_stBucketCount = stCount;
    }

    // False when there is not even a first table to link it in: a block the tracker
    // cannot find again must not be handed out.
    bool Link(BlockHeader* pkHeader)
    {
        if (m_stLiveBlocks >= 2 * m_stBucketCount)
            GrowBuckets();
        if (!m_ppkBuckets)
            return false;
        size_t stSlot = BucketOf(BlockOf(pkHeader), m_stBucketCount);
        pkHeader->m_pkNext = m_ppkBuckets[stSlot];
        m_ppkBuckets[stSlot] = pkHeader;
        ++m_stLiveBlocks;
        m_stLiveBytes += pkHeader->m_kInfo.m_stSize;
        return true;
    }

    // The link that points at pvMemory's header, or null when pvMemory is no live block.
    BlockHeader** FindLink(const void* pvMemory)
    {
        if (!m_ppkBuckets)
            return 0;
        for (BlockHeader** ppkLink = &m_ppkBuckets[BucketOf(pvMemory, m_stBucketCount)];
             *ppkLink; ppkLink = &(*ppkLink)->m_pkNext)
        {
            if (BlockOf(*ppkLink) == pvMemory)
                return ppkLink;
        }
        return 0;
    }

    void Unlink(BlockHeader** ppkLink)
    {
        BlockHeader* pkHeader = *ppkLink;
        *ppkLink = pkHeader->m_pkNext;
        --m_stLiveBlocks;
        m_stLiveBytes -= pkHeader->m_kInfo.m_stSize;
    }

    // Open addressing by the tag's pointer, at most half full.
    TagCount* FindTag(const char* pcTag)
    {
        for (size_t st = Slot(pcTag, m_stTagSlots);; st = (st + 1) & (m_stTagSlots - 1))
        {
            if (!m_pkTags[st].m_pcTag || m_pkTags[st].m_pcTag == pcTag)
                return &m_pkTags[st];
        }
    }

    bool GrowTags()
    {
        size_t stSlots = m_stTagSlots ? 2 * m_stTagSlots : FIRST_TAG_SLOTS;
        TagCount* pkTags = static_cast<TagCount*>(calloc(stSlots, sizeof(TagCount)));
        if (!pkTags)
            return false;
        TagCount* pkOld = m_pkTags;
        size_t stOldSlots = m_stTagSlots;
        m_pkTags = pkTags;
        m_stTagSlots = stSlots;
        for (size_t st = 0; st < stOldSlots; ++st)
        {
            if (pkOld[st].m_pcTag)
                *FindTag(pkOld[st].m_pcTag) = pkOld[st];
        }
        free(pkOld);
        return true;
    }

    void CountTag(const char* pcTag)
    {
        if (!pcTag)
        {
            ++m_uiNullTagCount;
            return;
        }
        // A table that cannot grow is still used until its last free slot is taken.
        if (2 * (m_stTagCount + 1) > m_stTagSlots && !GrowTags() &&
            m_stTagCount + 1 >= m_stTagSlots)
            return;
        TagCount* pkEntry = FindTag(pcTag);
        if (!pkEntry->m_pcTag)
        {
            size_t stLength = strlen(pcTag);
            pkEntry->m_pcTag = pcTag;
            pkEntry->m_pcText = static_cast<char*>(malloc(stLength + 1));
            if (pkEntry->m_pcText)
                memcpy(pkEntry->m_pcText, pcTag, stLength + 1);
            ++m_stTagCount;
        }
        ++pkEntry->m_uiCount;
    }
};

Tracker& GetTracker()
{
    // Never destroyed: blocks may be released by static destructors of other libraries.
    static Tracker* s_pkTracker = new Tracker;
    return *s_pkTracker;
}

void* Allocate(size_t stSize, const char* pcFile, int iLine, const char* pcFunction,
    bool bObject)
{
    Tracker& kTracker = GetTracker();
    VoScopedLock kGuard(kTracker.m_kLock);
    ++kTracker.m_uiAllocationCount;
    kTracker.CountTag(pcFunction);
    if (kTracker.m_uiFailCountdown != 0 && --kTracker.m_uiFailCountdown == 0)
        return 0;

    // A zero-byte request still gets a distinct block, so it can be tracked and freed.
    if (stSize > SIZE_MAX - HEADER_ROOM)
        return 0;
    BlockHeader* pkHeader = static_cast<BlockHeader*>(malloc(HEADER_ROOM + stSize));
    if (!pkHeader)
        return 0;
    pkHeader->m_pkNext = 0;
    pkHeader->m_kInfo = VoMemBlockInfo{stSize, pcFile, iLine, pcFunction, bObject};
    if (!kTracker.Link(pkHeader))
    {
        free(pkHeader);
        return 0;
    }
    return BlockOf(pkHeader);
}

void Release(void* pvMemory, bool bObject, size_t stSize)
{
    if (!pvMemory)
        return;
    Tracker& kTracker = GetTracker();
    const char* pcProblem = 0;
    BlockHeader* pkHeader = 0;
    {
        VoScopedLock kGuard(kTracker.m_kLock);
        BlockHeader** ppkLink = kTracker.FindLink(pvMemory);
        if (!ppkLink)
            pcProblem = "released block is live";
        else if ((*ppkLink)->m_kInfo.m_bObject != bObject)
            pcProblem = bObject ? "operator delete releases a VoMemObject block"
                                : "VoFree releases a VoMalloc block";
        else if (bObject && (*ppkLink)->m_kInfo.m_stSize != stSize)
            pcProblem = "operator delete size equals the allocated size";
        else
        {
            pkHeader = *ppkLink;
            kTracker.Unlink(ppkLink);
        }
    }
    if (pcProblem)
    {
        // The block stays allocated: releasing it could corrupt the heap. Reported
        // outside the lock, since a handler may allocate or log.
        VoReportAssert(pcProblem, __FILE__, __LINE__);
        return;
    }
    free(pkHeader);
}
}

void* VoMalloc(unsigned int uiBytes, const char* pcFile, int iLine, const char* pcFunction)
{
    return Allocate(uiBytes, pcFile, iLine, pcFunction, false);
}

void VoFree(void* pvMemory)
{
    Release(pvMemory, false, 0);
}

void* VoMemObject::operator new(size_t stSize, const char* pcFile, int iLine,
    const char* pcFunction) noexcept
{
    return Allocate(stSize, pcFile, iLine, pcFunction, true);
}

void VoMemObject::operator delete(void* pvMemory, size_t stSize) noexcept
{
    Release(pvMemory, true, stSize);
}

void VoMemObject::operator delete(void* pvMemory, const char*, int, const char*) noexcept
{
    if (!pvMemory)
        return;
    VoMemBlockInfo kInfo;
    if (VoMemTracker::GetBlockInfo(pvMemory, kInfo))
        Release(pvMemory, true, kInfo.m_stSize);
    else
        Release(pvMemory, true, 0);
}

unsigned int VoMemTracker::GetLiveBlockCount()
{
    Tracker& kTracker = GetTracker();
    VoScopedLock kGuard(kTracker.m_kLock);
    return static_cast<unsigned int>(kTracker.m_stLiveBlocks);
}

size_t VoMemTracker::GetLiveByteCount()
{
    Tracker& kTracker = GetTracker();
    VoScopedLock kGuard(kTracker.m_kLock);
    return kTracker.m_stLiveBytes;
}

bool VoMemTracker::GetBlockInfo(const void* pvMemory, VoMemBlockInfo& kInfo)
{
    Tracker& kTracker = GetTracker();
    VoScopedLock kGuard(kTracker.m_kLock);
    BlockHeader** ppkLink = kTracker.FindLink(pvMemory);
    if (!ppkLink)
        return false;
    kInfo = (*ppkLink)->m_kInfo;
    return true;
}

void VoMemTracker::ForEachLiveBlock(Visitor pfnVisit, void* pvUser)
{
    // Visited from a copy, outside the lock: a visitor may allocate or release.
    Tracker& kTracker = GetTracker();
    std::vector<std::pair<const void*, VoMemBlockInfo>> kCopy;
    {
        VoScopedLock kGuard(kTracker.m_kLock);
        kCopy.reserve(kTracker.m_stLiveBlocks);
        for (size_t st = 0; st < kTracker.m_stBucketCount; ++st)
        {
            for (BlockHeader* pkHeader = kTracker.m_ppkBuckets[st]; pkHeader;
                 pkHeader = pkHeader->m_pkNext)
                kCopy.emplace_back(BlockOf(pkHeader), pkHeader->m_kInfo);
        }
    }
    for (const auto& kEntry : kCopy)
        pfnVisit(kEntry.first, kEntry.second, pvUser);
}

unsigned int VoMemTracker::GetAllocationCount()
{
    Tracker& kTracker = GetTracker();
    VoScopedLock kGuard(kTracker.m_kLock);
    return kTracker.m_uiAllocationCount;
}

unsigned int VoMemTracker::GetAllocationCount(const char* pcFunction)
{
    // Tags are counted by pointer; equal texts at different addresses (a name written
    // in two libraries) are added up here. A null name counts as the empty one.
    const char* pcText = pcFunction ? pcFunction : "";
    Tracker& kTracker = GetTracker();
    VoScopedLock kGuard(kTracker.m_kLock);
    unsigned int uiCount = *pcText ? 0 : kTracker.m_uiNullTagCount;
    for (size_t st = 0; st < kTracker.m_stTagSlots; ++st)
    {
        const TagCount& kEntry = kTracker.m_pkTags[st];
        if (kEntry.m_pcTag &&
            (kEntry.m_pcText ? strcmp(kEntry.m_pcText, pcText) == 0
                             : kEntry.m_pcTag == pcText))
            uiCount += kEntry.m_uiCount;
    }
    return uiCount;
}

void VoMemTracker::FailAllocation(unsigned int uiNth)
{
    Tracker& kTracker = GetTracker();
    VoScopedLock kGuard(kTracker.m_kLock);
    kTracker.m_uiFailCountdown = uiNth;
}
