// The list of values under random AddHead, walks from the head (whole or broken off),
// GetNext on a null position, RemoveAll and refused items, against a std::deque of its
// values. After every call: the size, both ends, the links both ways, the values from
// the head and the asserted failures equal the model's; every item goes back to the
// heap.

#include "VoFuzzSupport.h"

#include <VoTPointerListBase.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <deque>
#include <stdint.h>
#include <string>
#include <vector>

namespace
{
typedef VoTList<const char*> List;

class Probe : public List
{
public:
    void ExpectMatches(const std::deque<const char*>& kModel) const
    {
        VO_FUZZ_CHECK(GetSize() == kModel.size());
        VO_FUZZ_CHECK(m_kAllocator.m_uiCount == kModel.size());
        VO_FUZZ_CHECK((m_pkHead == 0) == kModel.empty());
        VO_FUZZ_CHECK((m_pkTail == 0) == kModel.empty());
        VO_FUZZ_CHECK(GetHeadPos() == m_pkHead);
        if (m_pkHead)
            VO_FUZZ_CHECK(m_pkHead->m_pkPrev == 0 && m_pkTail->m_pkNext == 0);

        // Forward through GetNext, then backward through the links from the tail.
        VoTListIterator kPos = GetHeadPos();
        for (const char* pcValue : kModel)
        {
            VO_FUZZ_CHECK(kPos != 0);
            VO_FUZZ_CHECK(GetNext(kPos) == pcValue);
        }
        VO_FUZZ_CHECK(kPos == 0);
        const Node* pkItem = m_pkTail;
        for (auto kIt = kModel.rbegin(); kIt != kModel.rend(); ++kIt)
        {
            VO_FUZZ_CHECK(pkItem && pkItem->m_element == *kIt);
            VO_FUZZ_CHECK(
                pkItem->m_pkPrev ? pkItem->m_pkPrev->m_pkNext == pkItem : pkItem == m_pkHead);
            pkItem = pkItem->m_pkPrev;
        }
        VO_FUZZ_CHECK(pkItem == 0);
    }
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t stSize)
{
    VoFuzz::StartInput();
    unsigned int uiLiveBefore = VoFuzz::LiveBlocks();
    FuzzedDataProvider kData(pucData, stSize);

    // The values are names the list only points at; null is a value like any other.
    std::vector<std::string> kNames;
    for (int i = 0; i < 16; ++i)
        kNames.push_back("name" + std::to_string(i));
    {
        Probe kList;
        std::deque<const char*> kModel;
        kList.ExpectMatches(kModel);
        for (unsigned int uiStep = 0; uiStep < 4000 && kData.remaining_bytes() > 0; ++uiStep)
        {
            size_t stAsserts = 0;
            switch (kData.ConsumeIntegralInRange<int>(0, 15))
            {
            case 0:
                kList.RemoveAll();
                kModel.clear();
                break;
            case 1:
            {
                // A walk broken off part way leaves the list as it was.
                size_t stSteps = kData.ConsumeIntegralInRange<size_t>(0, kModel.size());
                VoTListIterator kPos = kList.GetHeadPos();
                for (size_t st = 0; st < stSteps; ++st)
                    VO_FUZZ_CHECK(kList.GetNext(kPos) == kModel[st]);
                break;
            }
            case 2:
            {
                // A null position is asserted; it stays null and reads an empty value.
                VoTListIterator kPos = 0;
                VO_FUZZ_CHECK(kList.GetNext(kPos) == 0);
                VO_FUZZ_CHECK(kPos == 0);
                stAsserts = VO_ASSERTS_ENABLED ? 1 : 0;
                break;
            }
            case 3:
            {
                // A refused item: no position, nothing changes.
                VoMemTracker::FailAllocation(1);
                VO_FUZZ_CHECK(kList.AddHead(kNames[0].c_str()) == 0);
                VoMemTracker::FailAllocation(0);
                break;
            }
            default:
            {
                size_t stName = kData.ConsumeIntegralInRange<size_t>(0, kNames.size());
                const char* pcValue = stName < kNames.size() ? kNames[stName].c_str() : 0;
                VoTListIterator kPos = kList.AddHead(pcValue);
                VO_FUZZ_CHECK(kPos != 0 && kPos == kList.GetHeadPos());
                kModel.push_front(pcValue);
                break;
            }
            }
            VO_FUZZ_CHECK(VoFuzz::TakeAsserts() == stAsserts);
            kList.ExpectMatches(kModel);
        }
    }
    VO_FUZZ_CHECK(VoFuzz::LiveBlocks() == uiLiveBefore);
    return 0;
}
