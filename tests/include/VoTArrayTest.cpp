// The growable pointer array against a model of its slots, its asserted preconditions,
// and its allocator interface.

// First, so the build shows that the header (and VoTCollection.h, which it includes
// first) compiles on its own.
#include <VoTArray.h>

#include "VoTArrayModel.h"
#include "VoTestSupport.h"

#include <gmock/gmock.h>

#include <string.h>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;

namespace
{
// Drives the array and a model of its slots through the same operations and compares them after
// each step: capacity, used size, fill count, slots and blocks taken. RunSequence turns the rows
// of g_akSequences into single steps, ApplyStep performs each on both sides, and
// ExpectMatchesModel reads the array's fields through ArrayProbe. The sequences run once on
// poisoned blocks and once on the engine's allocator. A second table breaks one precondition or
// fails one allocation per row and checks the asserts and the state left behind. The last tests
// check the allocator interface against the memory tracker.
typedef int* Element;

// What SetAtGrow and AddToFirstEmpty return when they store nothing. It cannot be mistaken for a
// slot, since indices end at 0xffff.
const unsigned int NOT_STORED = ~0u;

// Distinct element addresses: element n (from 1) points at g_aiPool[n - 1]; 0 is null.
int g_aiPool[0x10000];

// Ids run from 0 to 0x10000, the size of the pool. The addresses serve as identities; the integers
// behind them are not read.
Element ElementOf(unsigned int uiId)
{
    return uiId == 0 ? 0 : &g_aiPool[uiId - 1];
}

// An allocator that fills every new block with a non-null pattern, so a slot that the
// array reads before writing shows up as a stray element instead of a lucky null.
struct PoisoningMalloc
{
    // Counts requests, including refused ones, and is not reset between arrays, so users compare
    // two readings.
    static unsigned int ms_uiBlocks;

    static Element* Allocate(unsigned int uiNumElements)
    {
        ++ms_uiBlocks;
        void* pvBlock = VoMalloc(uiNumElements * static_cast<unsigned int>(sizeof(Element)),
            VO_TAG("PoisoningMalloc::Allocate"));
        // A refused block is passed on as null for the array to deal with.
        if (pvBlock)
            memset(pvBlock, 0xA5, uiNumElements * sizeof(Element));
        return static_cast<Element*>(pvBlock);
    }

    static void Deallocate(Element* pkBlock) { VoFree(pkBlock); }
};

unsigned int PoisoningMalloc::ms_uiBlocks = 0;

// Opens the array's fields to the checks.
template <class TArray>
class ArrayProbe : public TArray
{
public:
    ArrayProbe(unsigned int uiMaxSize, unsigned int uiGrowBy) : TArray(uiMaxSize, uiGrowBy) {}

    // The fields need this-> because the base class depends on the template parameter; a bare name
    // would not be looked up there.
    unsigned int MaxSize() const { return this->m_usMaxSize; }
    unsigned int Size() const { return this->m_usSize; }
    unsigned int FilledCount() const { return this->m_usFilledCount; }
    unsigned int GrowBy() const { return this->m_usGrowBy; }
    const Element* Base() const { return this->m_pBase; }
};

// Both arrays hold the same elements and differ in the source of their blocks, which is why
// BlocksOf has a specialisation for each.
typedef ArrayProbe<VoTArray<Element, PoisoningMalloc>> PoisonedArray;
typedef ArrayProbe<VoTPrimitiveArray<Element>> PrimitiveArray;

typedef VoTArrayModel<Element> ArrayModel;

// The one invariant checker: counts, every slot of the block, and the blocks taken.
template <class TProbe>
void ExpectMatchesModel(const TProbe& kArray, const ArrayModel& kModel,
    unsigned int uiBlocksTaken)
{
    // A failed ASSERT leaves just this function, so the caller has to ask HasFatalFailure before
    // it goes on.
    ASSERT_EQ(kArray.MaxSize(), kModel.m_uiMaxSize);
    ASSERT_EQ(kArray.Size(), kModel.m_kSlots.size());
    ASSERT_EQ(kArray.FilledCount(), kModel.FilledCount());
    ASSERT_EQ(kArray.GetFilledCount(), kModel.FilledCount());
    ASSERT_EQ(kArray.GrowBy(), kModel.m_uiGrowBy);
    // The array has a block exactly when its capacity is not 0.
    ASSERT_EQ(kArray.Base() == 0, kModel.m_uiMaxSize == 0);
    ASSERT_EQ(uiBlocksTaken, kModel.m_uiBlocks);
    // Runs to the capacity and not just to the used size: with 3 slots used of 50, slots 3 to 49
    // must read as null. On a poisoned block this shows whether the array cleared them.
    for (unsigned int ui = 0; ui < kArray.MaxSize(); ++ui)
    {
        Element expected = ui < kModel.m_kSlots.size() ? kModel.m_kSlots[ui] : 0;
        ASSERT_EQ(kArray.GetAt(ui), expected) << "slot " << ui;
    }
}

enum OperationKind
{
    ADD,       // AddToFirstEmpty(element m_uiValue), m_uiCount times with rising ids
    SET,       // SetAt(m_uiIndex, element m_uiValue)
    SET_GROW,  // SetAtGrow(m_uiIndex, element m_uiValue)
    SET_SIZE,  // SetSize(m_uiIndex)
    REMOVE,    // RemoveAt(m_uiIndex)
    CHURN      // m_uiCount pseudo-random operations of every kind, seeded by m_uiValue
};

struct Operation
{
    OperationKind m_eKind;
    unsigned int m_uiIndex;
    unsigned int m_uiValue;
    unsigned int m_uiCount;
};

Operation Add(unsigned int uiFirstId, unsigned int uiCount = 1)
{
    return Operation{ADD, 0, uiFirstId, uiCount};
}
Operation Set(unsigned int uiIndex, unsigned int uiId)
{
    return Operation{SET, uiIndex, uiId, 1};
}
Operation SetGrow(unsigned int uiIndex, unsigned int uiId)
{
    return Operation{SET_GROW, uiIndex, uiId, 1};
}
Operation Resize(unsigned int uiMaxSize)
{
    return Operation{SET_SIZE, uiMaxSize, 0, 1};
}
Operation Remove(unsigned int uiIndex)
{
    return Operation{REMOVE, uiIndex, 0, 1};
}
Operation Churn(unsigned int uiSeed, unsigned int uiSteps)
{
    return Operation{CHURN, 0, uiSeed, uiSteps};
}

struct Sequence
{
    const char* m_pcName;
    unsigned int m_uiMaxSize;
    unsigned int m_uiGrowBy;
    std::vector<Operation> m_kOperations;
};

// Applies one operation to both and compares what each returned.
template <class TProbe>
void ApplyStep(TProbe& kArray, ArrayModel& kModel, const Operation& kStep)
{
    Element element = ElementOf(kStep.m_uiValue);
    switch (kStep.m_eKind)
    {
    case ADD:
        // The returned slot is compared too, so an element stored in the wrong empty slot is
        // caught at the call itself.
        ASSERT_EQ(kArray.AddToFirstEmpty(element), kModel.AddToFirstEmpty(element));
        break;
    case SET:
        kArray.SetAt(kStep.m_uiIndex, element);
        kModel.SetAt(kStep.m_uiIndex, element);
        break;
    case SET_GROW:
        ASSERT_EQ(kArray.SetAtGrow(kStep.m_uiIndex, element),
            kModel.SetAtGrow(kStep.m_uiIndex, element));
        break;
    case SET_SIZE:
        kArray.SetSize(kStep.m_uiIndex);
        kModel.SetSize(kStep.m_uiIndex);
        break;
    case REMOVE:
        ASSERT_EQ(kArray.RemoveAt(kStep.m_uiIndex), kModel.RemoveAt(kStep.m_uiIndex));
        break;
    // Not reached from RunSequence, which replaces a churn by one of the other kinds before it
    // calls this.
    case CHURN: break;
    }
}

// A pseudo-random operation that keeps every index within the preconditions.
Operation ChurnStep(unsigned int& uiState, const ArrayModel& kModel, unsigned int uiId)
{
    // A linear congruential generator whose state belongs to the caller; unsigned wrap-around is
    // part of it, and the same seed gives the same steps. The next line drops the lowest 8 bits,
    // which repeat after short periods in such a generator.
    uiState = uiState * 1103515245u + 12345u;
    unsigned int uiRandom = (uiState >> 8) & 0xffff;
    unsigned int uiUsed = static_cast<unsigned int>(kModel.m_kSlots.size());
    // Of 20 kinds 8 add, 5 remove, 3 set, 3 set with growth and 1 resizes. For example, 33 gives
    // kind 13: with capacity 50 it sets slot 33, to null because bit 4 is clear in 33. With
    // capacity 0 there is no slot to set, and it falls through to SetGrow at index 33 % 8 = 1.
    unsigned int uiKind = uiRandom % 20;
    if (uiKind < 8)
        return Add(uiId);
    // The range goes two past the first unused slot, so removals that must return null occur as
    // well.
    if (uiKind < 13)
        return Remove(uiRandom % (uiUsed + 3));
    if (uiKind < 16 && kModel.m_uiMaxSize > 0)
        return Set(uiRandom % kModel.m_uiMaxSize, (uiRandom & 4) ? uiId : 0);
    // Indices reach 7 beyond the capacity and so force growth now and then.
    if (uiKind < 19)
        return SetGrow(uiRandom % (kModel.m_uiMaxSize + 8), (uiRandom & 8) ? uiId : 0);
    // The new capacity may be 0, may cut off used slots or may lie up to 11 above the used size.
    return Resize(uiRandom % (uiUsed + 12));
}

// Has no general body, so a further array type needs its own specialisation before RunSequence can
// use it.
template <class TProbe>
unsigned int BlocksOf();

template <>
unsigned int BlocksOf<PoisonedArray>()
{
    return PoisoningMalloc::ms_uiBlocks;
}

template <>
unsigned int BlocksOf<PrimitiveArray>()
{
    // The tracker counts by the tag that the allocator gives its blocks, for the whole process;
    // here too the difference of two readings is what matters.
    return VoMemTracker::GetAllocationCount("VoTMallocInterface<T>::Allocate");
}

template <class TProbe>
void RunSequence(const Sequence& kSequence)
{
    SCOPED_TRACE(kSequence.m_pcName);
    // Read before the array is constructed, so that its first block is counted with the rest.
    unsigned int uiBlocksBefore = BlocksOf<TProbe>();
    TProbe kArray(kSequence.m_uiMaxSize, kSequence.m_uiGrowBy);
    ArrayModel kModel(kSequence.m_uiMaxSize, kSequence.m_uiGrowBy);
    ExpectMatchesModel(kArray, kModel, BlocksOf<TProbe>() - uiBlocksBefore);

    unsigned int uiStep = 0;
    // Churned elements get ids from 1001 on, apart from the small ids of the written steps. The
    // 2500 steps of a churn end at 3500 at the latest, below the 5000 that follows one of them.
    unsigned int uiNextId = 1000;
    for (const Operation& kOperation : kSequence.m_kOperations)
    {
        // Seeds the churn once per operation; ChurnStep then advances it from step to step.
        unsigned int uiState = kOperation.m_uiValue;
        for (unsigned int ui = 0; ui < kOperation.m_uiCount; ++ui)
        {
            Operation kStep = kOperation;
            // The step is drawn from the model as it stands now, since its index ranges depend on
            // the current capacity and used size. A repeated Add counts its ids upwards, but id 0
            // stays 0, so that null is offered each time.
            if (kOperation.m_eKind == CHURN)
                kStep = ChurnStep(uiState, kModel, ++uiNextId);
            else if (kOperation.m_eKind == ADD && kOperation.m_uiValue != 0)
                kStep.m_uiValue = kOperation.m_uiValue + ui;
            SCOPED_TRACE(::testing::Message()
                << "step " << uiStep++ << " kind " << kStep.m_eKind << " index "
                << kStep.m_uiIndex << " value " << kStep.m_uiValue);
            ApplyStep(kArray, kModel, kStep);
            ExpectMatchesModel(kArray, kModel, BlocksOf<TProbe>() - uiBlocksBefore);
            // After a mismatch the two sides have parted and further steps would report noise. The
            // flag belongs to the whole test, so each later sequence then ends after its first
            // step.
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

// Each row gives capacity, growth step and operations; the expected outcome comes from the model.
// In the row that sets slot 10 first, the adds 2 to 11 fill slots 0 to 9, and 12 and 13 go behind
// it into slots 11 and 12.
const Sequence g_akSequences[] = {
    {"capacity 0 has no block", 0, 50, {}},
    {"1 element", 50, 50, {Add(1, 1)}},
    {"49 elements", 50, 50, {Add(1, 49)}},
    {"50 elements fill the first block", 50, 50, {Add(1, 50)}},
    {"51st element grows to 100 in order", 50, 50, {Add(1, 51)}},
    {"101st element grows to 150", 50, 50, {Add(1, 101)}},
    {"first add at capacity 0 grows to the step", 0, 7, {Add(1)}},
    {"removing a middle slot, the next add reuses it", 50, 50,
        {Add(1, 5), Remove(2), Add(9), Add(10)}},
    {"removing the last slot lowers the used size by one", 50, 50,
        {Add(1, 5), Remove(2), Remove(4), Remove(3), Add(9)}},
    {"removing at or beyond the used size returns null", 50, 50,
        {Add(1, 3), Remove(3), Remove(49), Remove(1000)}},
    {"a null element is refused", 50, 50, {Add(1, 2), Add(0), Add(0)}},
    {"SetAt beyond the used size leaves null slots that adds fill", 50, 50,
        {Set(10, 1), Add(2, 12)}},
    {"SetAt null and over elements keeps the fill count", 10, 5,
        {Add(1, 4), Set(1, 0), Set(1, 0), Set(2, 9), Set(1, 8), Set(3, 0), Set(7, 0)}},
    {"SetAtGrow far beyond the capacity", 50, 50, {Add(1, 3), SetGrow(120, 9)}},
    {"SetAtGrow below the capacity takes no block", 50, 50, {SetGrow(49, 1), SetGrow(3, 2)}},
    {"SetSize below the used size drops the cut-off slots", 20, 5,
        {Add(1, 12), Remove(2), Resize(4), Add(20, 3)}},
    {"SetSize to the same capacity changes nothing", 50, 50, {Add(1, 3), Resize(50)}},
    {"SetSize to 0 releases the block, growth starts again", 50, 50,
        {Add(1, 3), Resize(0), Add(5)}},
    {"SetSize up keeps every slot", 4, 4, {Add(1, 3), Remove(1), Resize(60), Add(8)}},
    {"churn from capacity 0", 0, 3, {Churn(7, 2500)}},
    {"churn from capacity 50", 50, 50, {Churn(91, 2500), Add(5000, 120)}},
};

class VoTArrayTest : public VoTest
{
};

TEST_F(VoTArrayTest, SequencesMatchTheModelWithPoisonedBlocks)
{
    for (const Sequence& kSequence : g_akSequences)
        RunSequence<PoisonedArray>(kSequence);
}

TEST_F(VoTArrayTest, SequencesMatchTheModelWithEngineBlocks)
{
    for (const Sequence& kSequence : g_akSequences)
        RunSequence<PrimitiveArray>(kSequence);
}

TEST_F(VoTArrayTest, ElementsAreNeitherCopiedNorDeleted)
{
    // The elements are plain addresses the array only holds; ASan would see a delete.
    PrimitiveArray kArray(2, 2);
    int aiValues[3] = {1, 2, 3};
    // The third add exceeds the capacity of 2 and moves the elements into a larger block.
    for (int& iValue : aiValues)
        kArray.AddToFirstEmpty(&iValue);
    EXPECT_EQ(kArray.RemoveAt(1), &aiValues[1]);
    // Cuts off slot 2, which still holds the address of the third value; that value must survive.
    kArray.SetSize(1);
    EXPECT_EQ(kArray.GetAt(0), &aiValues[0]);
    EXPECT_THAT(aiValues, ElementsAre(1, 2, 3));
}

// ---- Broken preconditions: asserted, then nothing changes and nothing strays ----

struct PreconditionCase
{
    const char* m_pcName;
    unsigned int m_uiMaxSize;
    unsigned int m_uiGrowBy;
    unsigned int m_uiPrefill;  // elements added before the faulty call
    unsigned int m_uiFailNth;  // makes the uiNth allocation from the call fail
    enum Call
    {
        // The constructor itself is the faulty call.
        NONE,
        GET_AT,
        SET_AT,
        SET_AT_GROW,
        SET_SIZE,
        ADD
    } m_eCall;
    // An index or, for SET_SIZE, the new capacity.
    unsigned int m_uiArgument;
    unsigned int m_uiExpectedResult;  // of SetAtGrow and AddToFirstEmpty
    // In the order in which they are raised.
    std::vector<std::string> m_kExpectedAsserts;
    unsigned int m_uiExpectedMaxSize;
    unsigned int m_uiExpectedGrowBy;
};

// Where growth fails, two asserts follow each other: the reason for the failure, then the index
// check of the store, because the capacity has not risen. Index 65500 is valid in itself, but with
// the step of 50 the capacity would be 65550, above 0xffff. The constructor limits values that are
// too large to 0xffff, while SetSize refuses them and keeps the old capacity.
const PreconditionCase g_akPreconditionCases[] = {
    {"capacity above 0xffff", 0x10000, 50, 0, 0, PreconditionCase::NONE, 0, 0,
        {"uiMaxSize <= 0xffff"}, 0xffff, 50},
    {"growth step above 0xffff", 0, 0x10000, 0, 0, PreconditionCase::NONE, 0, 0,
        {"uiGrowBy <= 0xffff"}, 0, 0xffff},
    {"block refused at construction", 50, 50, 0, 1, PreconditionCase::NONE, 0, 0, {"m_pBase"},
        0, 50},
    {"GetAt at the capacity", 4, 4, 2, 0, PreconditionCase::GET_AT, 4, 0,
        {"uiIndex < m_usMaxSize"}, 4, 4},
    {"GetAt without a block", 0, 4, 0, 0, PreconditionCase::GET_AT, 0, 0,
        {"uiIndex < m_usMaxSize"}, 0, 4},
    {"SetAt at the capacity", 4, 4, 2, 0, PreconditionCase::SET_AT, 4, 0,
        {"uiIndex < m_usMaxSize"}, 4, 4},
    {"SetAt far beyond the capacity", 4, 4, 2, 0, PreconditionCase::SET_AT, 0x7fffffff, 0,
        {"uiIndex < m_usMaxSize"}, 4, 4},
    {"SetAtGrow above 0xffff", 4, 4, 2, 0, PreconditionCase::SET_AT_GROW, 0x10000, NOT_STORED,
        {"uiIndex <= 0xffff"}, 4, 4},
    {"SetAtGrow past the 16-bit capacity", 50, 50, 2, 0, PreconditionCase::SET_AT_GROW, 65500,
        NOT_STORED, {"uiMaxSize <= 0xffff", "uiIndex < m_usMaxSize"}, 50, 50},
    {"SetSize above 0xffff", 4, 4, 3, 0, PreconditionCase::SET_SIZE, 0x10000, 0,
        {"uiMaxSize <= 0xffff"}, 4, 4},
    {"block refused on growth", 2, 2, 2, 1, PreconditionCase::ADD, 0, NOT_STORED,
        {"m_pBase", "uiIndex < m_usMaxSize"}, 2, 2},
    {"block refused by SetSize", 2, 2, 2, 1, PreconditionCase::SET_SIZE, 1, 0, {"m_pBase"}, 2,
        2},
    {"growth step 0 finds no room", 0, 0, 0, 0, PreconditionCase::ADD, 0, NOT_STORED,
        {"uiIndex < m_usMaxSize"}, 0, 0},
    {"full at 0xffff slots", 0xffff, 1, 0xffff, 0, PreconditionCase::ADD, 0, NOT_STORED,
        {"uiMaxSize <= 0xffff", "uiIndex < m_usMaxSize"}, 0xffff, 1},
};

TEST_F(VoTArrayTest, BrokenPreconditionsAreAssertedAndChangeNothing)
{
    for (const PreconditionCase& kCase : g_akPreconditionCases)
    {
        SCOPED_TRACE(kCase.m_pcName);
        // For these rows the failure must be armed before the array exists. For the others it is
        // armed after the prefill, whose own allocations would otherwise use it up.
        bool bFailAtConstruction = kCase.m_eCall == PreconditionCase::NONE;
        if (bFailAtConstruction && kCase.m_uiFailNth != 0)
            VoMemTracker::FailAllocation(kCase.m_uiFailNth);
        PrimitiveArray kArray(kCase.m_uiMaxSize, kCase.m_uiGrowBy);
        for (unsigned int ui = 1; ui <= kCase.m_uiPrefill; ++ui)
            ASSERT_EQ(kArray.AddToFirstEmpty(ElementOf(ui)), ui - 1);
        if (!bFailAtConstruction && kCase.m_uiFailNth != 0)
            VoMemTracker::FailAllocation(kCase.m_uiFailNth);

        unsigned int uiSizeBefore = kArray.Size();
        const Element* pkBaseBefore = kArray.Base();
        switch (kCase.m_eCall)
        {
        case PreconditionCase::NONE: break;
        case PreconditionCase::GET_AT:
            EXPECT_EQ(kArray.GetAt(kCase.m_uiArgument), Element(0));
            break;
        case PreconditionCase::SET_AT:
            // No row that sets a slot prefills this id, so a stray store would show in the slot
            // comparison below.
            kArray.SetAt(kCase.m_uiArgument, ElementOf(0xfffe));
            break;
        case PreconditionCase::SET_AT_GROW:
            EXPECT_EQ(kArray.SetAtGrow(kCase.m_uiArgument, ElementOf(0xfffe)),
                kCase.m_uiExpectedResult);
            break;
        case PreconditionCase::SET_SIZE: kArray.SetSize(kCase.m_uiArgument); break;
        case PreconditionCase::ADD:
            EXPECT_EQ(kArray.AddToFirstEmpty(ElementOf(0xffff)), kCase.m_uiExpectedResult);
            break;
        }
        // Withdraws a failure that the call did not use, so that it cannot hit the next row.
        VoMemTracker::FailAllocation(0);

        std::vector<VoAssertEvent> kAsserts = TakeAsserts();
        std::vector<std::string> kExpressions;
        for (const VoAssertEvent& kAssert : kAsserts)
        {
            kExpressions.push_back(kAssert.m_kExpression);
            // The conditions are checked in the array's header, also when the call comes from the
            // derived probe.
            EXPECT_THAT(kAssert.m_kFile, EndsWith("VoTArray.h"));
        }
        EXPECT_EQ(kExpressions, VoAsserted(kCase.m_kExpectedAsserts));

        EXPECT_EQ(kArray.MaxSize(), kCase.m_uiExpectedMaxSize);
        EXPECT_EQ(kArray.GrowBy(), kCase.m_uiExpectedGrowBy);
        // Holds after a refused first block too: 50 slots were asked for, and the capacity is 0.
        EXPECT_EQ(kArray.Base() == 0, kArray.MaxSize() == 0);
        if (!bFailAtConstruction)
        {
            EXPECT_EQ(kArray.Size(), uiSizeBefore);
            // The same address shows that a failed growth or resize did not give up the old block
            // before it had a new one.
            EXPECT_EQ(kArray.Base(), pkBaseBefore);
        }
        EXPECT_EQ(kArray.FilledCount(), kCase.m_uiPrefill);
        for (unsigned int ui = 0; ui < kCase.m_uiPrefill && ui < kArray.MaxSize(); ++ui)
            ASSERT_EQ(kArray.GetAt(ui), ElementOf(ui + 1));
        // The checks above stay within the capacity and must not raise asserts themselves.
        EXPECT_THAT(TakeAsserts(), IsEmpty());
    }
}

// ---- The allocator interface ----

TEST_F(VoTArrayTest, MallocInterfaceTagsItsBlocksWithTheHeader)
{
    Element* pkBlock = VoTMallocInterface<Element>::Allocate(3);
    ASSERT_NE(pkBlock, nullptr);
    VoMemBlockInfo kInfo;
    ASSERT_TRUE(VoMemTracker::GetBlockInfo(pkBlock, kInfo));
    EXPECT_EQ(kInfo.m_stSize, 3 * sizeof(Element));
    EXPECT_FALSE(kInfo.m_bObject);
    EXPECT_STREQ(kInfo.m_pcFunction, "VoTMallocInterface<T>::Allocate");
    EXPECT_THAT(kInfo.m_pcFile, EndsWith("VoTCollection.h"));
    VoTMallocInterface<Element>::Deallocate(pkBlock);
    // The released address serves as a key for the tracker here and is not read through.
    EXPECT_FALSE(VoMemTracker::GetBlockInfo(pkBlock, kInfo));
}

TEST_F(VoTArrayTest, MallocInterfaceReleasesNullAndRefusesAnOverflowingCount)
{
    unsigned int uiLive = VoMemTracker::GetLiveBlockCount();
    unsigned int uiAttempts = VoMemTracker::GetAllocationCount();
    VoTMallocInterface<Element>::Deallocate(0);
    // 4294967295 pointers of 4 or 8 bytes need more bytes than 32 bits can count. The unchanged
    // number of attempts below shows that the interface refuses this before it asks the engine for
    // memory.
    EXPECT_EQ(VoTMallocInterface<Element>::Allocate(~0u), nullptr);
    EXPECT_EQ(VoMemTracker::GetLiveBlockCount(), uiLive);
    EXPECT_EQ(VoMemTracker::GetAllocationCount(), uiAttempts);
}

TEST_F(VoTArrayTest, ArrayBlocksComeFromTheMallocInterface)
{
    unsigned int uiBefore =
        VoMemTracker::GetAllocationCount("VoTMallocInterface<T>::Allocate");
    {
        VoTPrimitiveArray<Element> kArray(2, 3);
        kArray.AddToFirstEmpty(ElementOf(1));
        kArray.AddToFirstEmpty(ElementOf(2));
        kArray.AddToFirstEmpty(ElementOf(3));  // grows to 5
    }
    // One block for the initial 2 slots and one for the growth. The count is of allocations and
    // not of live blocks, so it still stands after the array has released both.
    EXPECT_EQ(VoMemTracker::GetAllocationCount("VoTMallocInterface<T>::Allocate") - uiBefore,
        2u);
}
}
