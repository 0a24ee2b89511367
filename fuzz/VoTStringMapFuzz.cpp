// The string-keyed pointer map under random Assign, Lookup, Clear and walks, with and
// without key copies, refused key copies and bucket tables, against a standard map
// that also knows each key's bucket (by the hash written out again here) and when the
// key went in. After every call: results, count, pool counters and the asserted
// failures equal the model's, and a whole walk gives every entry once, bucket by
// bucket upward and newest first within a bucket.

#include "VoFuzzSupport.h"

#include <VoTStringMap.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <deque>
#include <map>
#include <stdint.h>
#include <string.h>
#include <string>
#include <vector>

namespace
{
typedef VoTStringKeyMap<void*> Map;
typedef VoTAbstractPoolAllocator<unsigned int> Pool;

struct ModelEntry
{
    void* m_pvValue;
    unsigned int m_uiBucket;
    unsigned long m_ulSerial;   // when the key went in; replacing its value keeps it
    const char* m_pcStoredKey;  // the caller's pointer, for a map that does not copy keys
};

// h = h * 33 + c over the bytes read as signed, modulo 2^32, then modulo the count.
unsigned int ReferenceBucket(const std::string& kKey, unsigned int uiBucketCount)
{
    uint32_t uiHash = 0;
    for (char c : kKey)
        uiHash =
            uiHash * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
    return uiHash % uiBucketCount;
}

void* ValueOf(unsigned int ui)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(ui) * 8 + 8);
}

class Probe : public Map
{
public:
    Probe(unsigned int uiBucketCount, bool bCopyKeys) : Map(uiBucketCount, bCopyKeys) {}
    bool HasTable() const { return m_ppkHashTable != 0; }
};

struct Model
{
    std::map<std::string, ModelEntry> m_kEntries;
    unsigned int m_uiBucketCount;
    bool m_bCopyKeys;
    bool m_bHasTable;
    unsigned long m_ulSerial = 0;
};

void ExpectMatches(const Probe& kMap, const Model& kModel, unsigned int uiPoolBase)
{
    VO_FUZZ_CHECK(kMap.GetCount() == kModel.m_kEntries.size());
    VO_FUZZ_CHECK(Pool::ms_uiAllocated - uiPoolBase == kModel.m_kEntries.size());
    VO_FUZZ_CHECK(Pool::ms_uiMaxAllocated >= Pool::ms_uiAllocated);

    // The walk order the map must give.
    std::vector<std::pair<const std::string*, const ModelEntry*>> kOrder;
    for (const auto& kEntry : kModel.m_kEntries)
        kOrder.push_back(std::make_pair(&kEntry.first, &kEntry.second));
    std::sort(kOrder.begin(), kOrder.end(), [](const auto& kA, const auto& kB) {
        if (kA.second->m_uiBucket != kB.second->m_uiBucket)
            return kA.second->m_uiBucket < kB.second->m_uiBucket;
        return kA.second->m_ulSerial > kB.second->m_ulSerial;
    });

    VoMapPosition kPos = kMap.FirstPosition();
    for (const auto& kExpected : kOrder)
    {
        VO_FUZZ_CHECK(kPos != 0);
        const char* pcKey = 0;
        void* pvValue = 0;
        kMap.NextEntry(kPos, pcKey, pvValue);
        VO_FUZZ_CHECK(pcKey && *kExpected.first == pcKey);
        VO_FUZZ_CHECK(pvValue == kExpected.second->m_pvValue);
        if (!kModel.m_bCopyKeys)
            VO_FUZZ_CHECK(pcKey == kExpected.second->m_pcStoredKey);
    }
    VO_FUZZ_CHECK(kPos == 0);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t stSize)
{
    VoFuzz::StartInput();
    const char* pcRefill = Pool::ms_pcRefillTag;
    unsigned int uiLiveBefore = VoFuzz::LiveBlocks(pcRefill);
    unsigned int uiPoolBase = Pool::ms_uiAllocated;
    FuzzedDataProvider kData(pucData, stSize);

    // Keys handed to a map that does not copy them live as long as the map.
    std::deque<std::string> kCallerKeys;
    std::vector<std::string> kKnownKeys;
    {
        Model kModel;
        switch (kData.ConsumeIntegralInRange<int>(0, 31))
        {
        case 0: kModel.m_uiBucketCount = 0; break;
        case 1:
            kModel.m_uiBucketCount = 0x40000000u;
            break;  // a table beyond VoMalloc's count
        default: kModel.m_uiBucketCount = kData.ConsumeIntegralInRange<unsigned int>(1, 70);
        }
        kModel.m_bCopyKeys = kData.ConsumeBool();
        bool bRefuseTable = kData.ConsumeIntegralInRange<int>(0, 31) == 0;
        if (bRefuseTable)
            VoMemTracker::FailAllocation(1);
        Probe kMap(kModel.m_uiBucketCount, kModel.m_bCopyKeys);
        VoMemTracker::FailAllocation(0);
        // A bucket count of 0 is taken as 1.
        unsigned int uiBuckets = kModel.m_uiBucketCount != 0 ? kModel.m_uiBucketCount : 1;
        kModel.m_uiBucketCount = uiBuckets;
        kModel.m_bHasTable = !bRefuseTable && uiBuckets <= UINT_MAX / sizeof(void*);
        VO_FUZZ_CHECK(kMap.GetBucketCount() == uiBuckets);
        VO_FUZZ_CHECK(kMap.HasTable() == kModel.m_bHasTable);
        VO_FUZZ_CHECK((VoFuzz::TakeAsserts() != 0) == !kModel.m_bHasTable);
        ExpectMatches(kMap, kModel, uiPoolBase);

        for (unsigned int uiStep = 0; uiStep < 3000 && kData.remaining_bytes() > 0; ++uiStep)
        {
            std::string kKey;
            if (!kKnownKeys.empty() && kData.ConsumeBool())
                kKey =
                    kKnownKeys[kData.ConsumeIntegralInRange<size_t>(0, kKnownKeys.size() - 1)];
            else
                kKey = kData.ConsumeRandomLengthString(24).c_str();
            int iOperation = kData.ConsumeIntegralInRange<int>(0, 15);
            bool bExpectAssert = false;
            if (iOperation < 8)
            {
                void* pvValue = ValueOf(kData.ConsumeIntegralInRange<unsigned int>(0, 1000));
                bool bRefuse =
                    kModel.m_bCopyKeys && kData.ConsumeIntegralInRange<int>(0, 15) == 0;
                auto kIt = kModel.m_kEntries.find(kKey);
                bool bExpected =
                    kModel.m_bHasTable && (kIt != kModel.m_kEntries.end() || !bRefuse);
                bExpectAssert =
                    kModel.m_bHasTable && kIt == kModel.m_kEntries.end() && bRefuse;

                bool bResult;
                if (kModel.m_bCopyKeys)
                {
                    // A short-lived copy: a map that kept the pointer reads freed memory.
                    std::string kTemporary = kKey;
                    if (bRefuse)
                        VoMemTracker::FailAllocation(1);
                    bResult = kMap.Assign(kTemporary.c_str(), pvValue);
                    VoMemTracker::FailAllocation(0);
                    kTemporary.assign(kTemporary.size(), '#');
                }
                else
                {
                    kCallerKeys.push_back(kKey);
                    bResult = kMap.Assign(kCallerKeys.back().c_str(), pvValue);
                }
                VO_FUZZ_CHECK(bResult == bExpected);
                if (bExpected)
                {
                    if (kIt != kModel.m_kEntries.end())
                    {
                        kIt->second.m_pvValue = pvValue;
                    }
                    else
                    {
                        ModelEntry kEntry = {pvValue, ReferenceBucket(kKey, uiBuckets),
                            ++kModel.m_ulSerial,
                            kModel.m_bCopyKeys ? 0 : kCallerKeys.back().c_str()};
                        kModel.m_kEntries[kKey] = kEntry;
                        kKnownKeys.push_back(kKey);
                    }
                }
            }
            else if (iOperation < 13)
            {
                void* pvValue = ValueOf(7777);
                bool bFound = kMap.Lookup(kKey.c_str(), pvValue);
                auto kIt = kModel.m_kEntries.find(kKey);
                VO_FUZZ_CHECK(bFound == (kIt != kModel.m_kEntries.end()));
                VO_FUZZ_CHECK(pvValue == (bFound ? kIt->second.m_pvValue : ValueOf(7777)));
            }
            else if (iOperation < 14)
            {
                kMap.Clear();
                kModel.m_kEntries.clear();
            }
            // Every step ends with a whole walk.
            VO_FUZZ_CHECK((VoFuzz::TakeAsserts() != 0) == bExpectAssert);
            ExpectMatches(kMap, kModel, uiPoolBase);
        }
    }
    VO_FUZZ_CHECK(Pool::ms_uiAllocated == uiPoolBase);
    VO_FUZZ_CHECK(VoFuzz::LiveBlocks(pcRefill) == uiLiveBefore);
    return 0;
}
