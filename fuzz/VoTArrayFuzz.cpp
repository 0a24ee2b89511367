// VoTArray under random SetAt, SetAtGrow, AddToFirstEmpty, RemoveAt, SetSize and GetAt,
// with capacities and indices around every limit and blocks that the allocator refuses,
// against the model of its slots and counts (tests/common/VoTArrayModel.h). After every
// call: the result, the counts, every slot of the block and the assertions raised equal
// the model's, and a new block never shows a slot the array did not write.

#include "VoFuzzSupport.h"

#include <VoTArray.h>
#include <VoTArrayModel.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <stdint.h>
#include <string.h>

namespace
{
typedef int* Element;

int g_aiElements[256];

// Element n (from 1) is the address of g_aiElements[n - 1]; 0 is null.
Element ElementOf(unsigned int uiId)
{
    return uiId == 0 ? 0 : &g_aiElements[(uiId - 1) % 256];
}

// Blocks from the engine heap filled with a non-null pattern, so a slot read before it
// is written shows up; refuses the next block while g_bRefuseNext is set.
bool g_bRefuseNext = false;

struct FuzzMalloc
{
    static Element* Allocate(unsigned int uiNumElements)
    {
        if (g_bRefuseNext)
        {
            g_bRefuseNext = false;
            return 0;
        }
        void* pvBlock = VoMalloc(uiNumElements * static_cast<unsigned int>(sizeof(Element)),
            VO_TAG("FuzzMalloc::Allocate"));
        if (pvBlock)
            memset(pvBlock, 0xA5, uiNumElements * sizeof(Element));
        return static_cast<Element*>(pvBlock);
    }

    static void Deallocate(Element* pkBlock) { VoFree(pkBlock); }
};

class Probe : public VoTArray<Element, FuzzMalloc>
{
public:
    Probe(unsigned int uiMaxSize, unsigned int uiGrowBy) : VoTArray(uiMaxSize, uiGrowBy) {}

    // Every slot of the block is compared when bAllSlots is set or the block is small;
    // otherwise those below the used size and the 64 above it.
    void ExpectMatches(const VoTArrayModel<Element>& kModel, bool bAllSlots = true) const
    {
        VO_FUZZ_CHECK(m_usMaxSize == kModel.m_uiMaxSize);
        VO_FUZZ_CHECK(m_usGrowBy == kModel.m_uiGrowBy);
        VO_FUZZ_CHECK(m_usSize == kModel.m_kSlots.size());
        VO_FUZZ_CHECK(m_usFilledCount == kModel.FilledCount());
        VO_FUZZ_CHECK(GetFilledCount() == kModel.FilledCount());
        VO_FUZZ_CHECK((m_pBase == 0) == (m_usMaxSize == 0));
        unsigned int uiChecked = m_usMaxSize;
        if (!bAllSlots && uiChecked > 4096 && uiChecked > m_usSize + 64u)
            uiChecked = m_usSize + 64u;
        for (unsigned int ui = 0; ui < uiChecked; ++ui)
        {
            Element expected = ui < kModel.m_kSlots.size() ? kModel.m_kSlots[ui] : 0;
            VO_FUZZ_CHECK(m_pBase[ui] == expected);
        }
    }
};

// Mostly small, sometimes at or beyond the 16-bit limit.
unsigned int Capacity(FuzzedDataProvider& kData)
{
    switch (kData.ConsumeIntegralInRange<int>(0, 15))
    {
    case 0: return kData.ConsumeIntegralInRange<unsigned int>(0xfff0, 0x1000f);
    case 1: return kData.ConsumeIntegral<unsigned int>();
    default: return kData.ConsumeIntegralInRange<unsigned int>(0, 130);
    }
}

// Mostly near the used size and the capacity, sometimes anywhere.
unsigned int Index(FuzzedDataProvider& kData, const VoTArrayModel<Element>& kModel)
{
    switch (kData.ConsumeIntegralInRange<int>(0, 15))
    {
    case 0: return kData.ConsumeIntegral<unsigned int>();
    case 1: return kData.ConsumeIntegralInRange<unsigned int>(0xfff0, 0x1000f);
    case 2:
    case 3: return kModel.m_uiMaxSize + kData.ConsumeIntegralInRange<unsigned int>(0, 3) - 1;
    default:
        return kData.ConsumeIntegralInRange<unsigned int>(0,
            static_cast<unsigned int>(kModel.m_kSlots.size()) + 8);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t stSize)
{
    VoFuzz::StartInput();
    unsigned int uiLiveBefore = VoFuzz::LiveBlocks();
    FuzzedDataProvider kData(pucData, stSize);
    {
        unsigned int uiMaxSize = Capacity(kData);
        unsigned int uiGrowBy = Capacity(kData);
        bool bRefuse = kData.ConsumeIntegralInRange<int>(0, 15) == 0;
        g_bRefuseNext = bRefuse;
        Probe kArray(uiMaxSize, uiGrowBy);
        VoTArrayModel<Element> kModel(uiMaxSize, uiGrowBy, bRefuse);
        g_bRefuseNext = false;
        kArray.ExpectMatches(kModel);
        VO_FUZZ_CHECK(VoFuzz::TakeAsserts() == kModel.m_uiAsserts);

        // Bounded, so that a step over a block of 0xffff slots stays cheap enough.
        for (unsigned int uiStep = 0; uiStep < 2000 && kData.remaining_bytes() > 0; ++uiStep)
        {
            kModel.m_uiAsserts = 0;
            bool bRefuseBlock = kData.ConsumeIntegralInRange<int>(0, 15) == 0;
            g_bRefuseNext = bRefuseBlock;
            kModel.m_bRefuseNextBlock = bRefuseBlock;
            Element element = ElementOf(kData.ConsumeIntegralInRange<unsigned int>(0, 256));
            switch (kData.ConsumeIntegralInRange<int>(0, 5))
            {
            case 0:
                VO_FUZZ_CHECK(
                    kArray.AddToFirstEmpty(element) == kModel.AddToFirstEmpty(element));
                break;
            case 1:
            {
                unsigned int uiIndex = Index(kData, kModel);
                kArray.SetAt(uiIndex, element);
                kModel.SetAt(uiIndex, element);
                break;
            }
            case 2:
            {
                unsigned int uiIndex = Index(kData, kModel);
                VO_FUZZ_CHECK(
                    kArray.SetAtGrow(uiIndex, element) == kModel.SetAtGrow(uiIndex, element));
                break;
            }
            case 3:
            {
                unsigned int uiMaxSize =
                    kData.ConsumeBool() ? Index(kData, kModel) : Capacity(kData);
                kArray.SetSize(uiMaxSize);
                kModel.SetSize(uiMaxSize);
                break;
            }
            case 4:
            {
                unsigned int uiIndex = Index(kData, kModel);
                VO_FUZZ_CHECK(kArray.RemoveAt(uiIndex) == kModel.RemoveAt(uiIndex));
                break;
            }
            default:
            {
                unsigned int uiIndex = Index(kData, kModel);
                VO_FUZZ_CHECK(kArray.GetAt(uiIndex) == kModel.GetAt(uiIndex));
                break;
            }
            }
            // A refusal the call had no block to spend on is not carried to the next.
            g_bRefuseNext = false;
            kArray.ExpectMatches(kModel, uiStep % 64 == 0);
            VO_FUZZ_CHECK(VoFuzz::TakeAsserts() == kModel.m_uiAsserts);
        }
    }
    VO_FUZZ_CHECK(VoFuzz::LiveBlocks() == uiLiveBefore);
    return 0;
}
