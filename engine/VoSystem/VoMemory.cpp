#include "VoSystemLib.h"
#include "VoSystemStandIn.h"

#include <mutex>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unordered_map>

// The allocation tracker: every live block with its size and tag, so tests can see
// leaks, tags and mismatched releases. Its own bookkeeping uses the standard heap.
namespace
{
struct Tracker
{
    std::mutex m_kLock;
    std::unordered_map<const void*, VoMemBlockInfo> m_kLive;
    std::unordered_map<std::string, unsigned int> m_kCountByFunction;
    size_t m_stLiveBytes = 0;
    unsigned int m_uiAllocationCount = 0;
    unsigned int m_uiFailCountdown = 0;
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
    std::lock_guard<std::mutex> kGuard(kTracker.m_kLock);
    ++kTracker.m_uiAllocationCount;
    ++kTracker.m_kCountByFunction[pcFunction ? pcFunction : ""];
    if (kTracker.m_uiFailCountdown != 0 && --kTracker.m_uiFailCountdown == 0)
        return 0;

    // A zero-byte request still gets a distinct block, so it can be tracked and freed.
    void* pvMemory = malloc(stSize != 0 ? stSize : 1);
    if (!pvMemory)
        return 0;
    VoMemBlockInfo kInfo = {stSize, pcFile, iLine, pcFunction, bObject};
    kTracker.m_kLive[pvMemory] = kInfo;
    kTracker.m_stLiveBytes += stSize;
    return pvMemory;
}

void Release(void* pvMemory, bool bObject, size_t stSize)
{
    if (!pvMemory)
        return;
    Tracker& kTracker = GetTracker();
    const char* pcProblem = 0;
    {
        std::lock_guard<std::mutex> kGuard(kTracker.m_kLock);
        auto kIt = kTracker.m_kLive.find(pvMemory);
        if (kIt == kTracker.m_kLive.end())
            pcProblem = "released block is live";
        else if (kIt->second.m_bObject != bObject)
            pcProblem = bObject ? "operator delete releases a VoMemObject block"
                                : "VoFree releases a VoMalloc block";
        else if (bObject && kIt->second.m_stSize != stSize)
            pcProblem = "operator delete size equals the allocated size";
        else
        {
            kTracker.m_stLiveBytes -= kIt->second.m_stSize;
            kTracker.m_kLive.erase(kIt);
        }
    }
    if (pcProblem)
    {
        // The block stays allocated: releasing it could corrupt the heap. Reported
        // outside the lock, since a handler may allocate or log.
        VoReportAssert(pcProblem, __FILE__, __LINE__);
        return;
    }
    free(pvMemory);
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
    std::lock_guard<std::mutex> kGuard(kTracker.m_kLock);
    return static_cast<unsigned int>(kTracker.m_kLive.size());
}

size_t VoMemTracker::GetLiveByteCount()
{
    Tracker& kTracker = GetTracker();
    std::lock_guard<std::mutex> kGuard(kTracker.m_kLock);
    return kTracker.m_stLiveBytes;
}

bool VoMemTracker::GetBlockInfo(const void* pvMemory, VoMemBlockInfo& kInfo)
{
    Tracker& kTracker = GetTracker();
    std::lock_guard<std::mutex> kGuard(kTracker.m_kLock);
    auto kIt = kTracker.m_kLive.find(pvMemory);
    if (kIt == kTracker.m_kLive.end())
        return false;
    kInfo = kIt->second;
    return true;
}

void VoMemTracker::ForEachLiveBlock(Visitor pfnVisit, void* pvUser)
{
    Tracker& kTracker = GetTracker();
    std::unordered_map<const void*, VoMemBlockInfo> kCopy;
    {
        std::lock_guard<std::mutex> kGuard(kTracker.m_kLock);
        kCopy = kTracker.m_kLive;
    }
    for (const auto& kEntry : kCopy)
        pfnVisit(kEntry.first, kEntry.second, pvUser);
}

unsigned int VoMemTracker::GetAllocationCount()
{
    Tracker& kTracker = GetTracker();
    std::lock_guard<std::mutex> kGuard(kTracker.m_kLock);
    return kTracker.m_uiAllocationCount;
}

unsigned int VoMemTracker::GetAllocationCount(const char* pcFunction)
{
    Tracker& kTracker = GetTracker();
    std::lock_guard<std::mutex> kGuard(kTracker.m_kLock);
    auto kIt = kTracker.m_kCountByFunction.find(pcFunction ? pcFunction : "");
    return kIt == kTracker.m_kCountByFunction.end() ? 0 : kIt->second;
}

void VoMemTracker::FailAllocation(unsigned int uiNth)
{
    Tracker& kTracker = GetTracker();
    std::lock_guard<std::mutex> kGuard(kTracker.m_kLock);
    kTracker.m_uiFailCountdown = uiNth;
}
