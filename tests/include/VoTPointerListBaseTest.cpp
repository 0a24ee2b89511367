// The linked value list against a model of its values, its layout, its items' tags and
// life, and what a refused item leaves.

// First, so the build shows that the header (and VoTDefaultAllocator.h, which it
// includes first) compiles on its own.
#include <VoTPointerListBase.h>

#include "VoTestSupport.h"

#include <gmock/gmock.h>

#include <deque>
#include <future>
#include <string>
#include <thread>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace
{
typedef VoTList<const char*> NameList;
typedef VoTListNode<const char*> Item;

// Distinct values: value n (from 1) points at g_acPool[n - 1]; 0 is null.
const char g_acPool[64] = {};

const char* ValueOf(unsigned int uiId)
{
    return uiId == 0 ? 0 : &g_acPool[uiId - 1];
}

// The value each item held when the allocator freed it, in order.
std::vector<const char*> g_kDeallocated;

// The default allocator, noting what each item still holds when it is freed.
struct RecordingAllocator : public VoTDefaultAllocator<const char*>
{
    void Deallocate(Node* pkItem)
    {
        g_kDeallocated.push_back(pkItem->m_element);
        VoTDefaultAllocator<const char*>::Deallocate(pkItem);
    }
};

// Opens a list's fields and item operations to the checks.
template <class TList>
class ListProbe : public TList
{
public:
    typedef typename TList::Node Node;

    Node* Head() const { return this->m_pkHead; }
    Node* Tail() const { return this->m_pkTail; }
    unsigned int Count() const { return this->m_kAllocator.m_uiCount; }
    const void* AllocatorAddress() const { return &this->m_kAllocator; }
    const void* HeadAddress() const { return &this->m_pkHead; }
    const void* TailAddress() const { return &this->m_pkTail; }

    Node* Create() { return this->CreateItem(); }
    void Destroy(Node* pkItem) { this->DestroyItem(pkItem); }
};

typedef ListProbe<NameList> NameProbe;

class VoTPointerListBaseTest : public VoTest
{
protected:
    void SetUp() override
    {
        VoTest::SetUp();
        g_kDeallocated.clear();
    }

    // The list's invariants, and its values from the head equal to kModel.
    template <class TProbe>
    static void ExpectMatches(const TProbe& kList, const std::deque<const char*>& kModel)
    {
        EXPECT_EQ(kList.GetSize(), kModel.size());
        EXPECT_EQ(kList.Count(), kModel.size());
        EXPECT_EQ(kList.Head() == 0, kModel.empty());
        EXPECT_EQ(kList.Tail() == 0, kModel.empty());
        EXPECT_EQ(kList.GetHeadPos(), static_cast<VoTListIterator>(kList.Head()));

        std::vector<const char*> kForward;
        for (VoTListIterator kPos = kList.GetHeadPos();
             kPos && kForward.size() <= kModel.size();)
            kForward.push_back(kList.GetNext(kPos));
        EXPECT_THAT(kForward, ElementsAreArray(kModel));

        // The back links, from the tail, give the same values reversed.
        std::vector<const char*> kBackward;
        for (typename TProbe::Node* pkItem = kList.Tail();
             pkItem && kBackward.size() <= kModel.size(); pkItem = pkItem->m_pkPrev)
        {
            kBackward.insert(kBackward.begin(), pkItem->m_element);
        }
        EXPECT_THAT(kBackward, ElementsAreArray(kModel));
        if (kList.Head())
        {
            EXPECT_EQ(kList.Head()->m_pkPrev, nullptr);
            EXPECT_EQ(kList.Tail()->m_pkNext, nullptr);
        }
    }
};

TEST_F(VoTPointerListBaseTest, LayoutIsHeadTailAndAnAllocatorOfOneCount)
{
    static_assert(sizeof(VoTDefaultAllocator<const char*>) == sizeof(unsigned int),
        "the allocator adds nothing but the count");
    static_assert(sizeof(unsigned int) == 4, "the count is 32 bits");
    struct Expected
    {
        void* m_pvTable;
        void* m_pvHead;
        void* m_pvTail;
        unsigned int m_uiCount;
    };
    static_assert(sizeof(NameList) == sizeof(Expected), "table pointer, two ends, count");
    struct ExpectedItem
    {
        void* m_pvNext;
        void* m_pvPrev;
        const char* m_pcElement;
    };
    static_assert(sizeof(Item) == sizeof(ExpectedItem), "two links and the value");

    NameProbe kList;
    EXPECT_LT(kList.HeadAddress(), kList.TailAddress());
    EXPECT_LT(kList.TailAddress(), kList.AllocatorAddress());
    Item kItem;
    EXPECT_LT(static_cast<void*>(&kItem.m_pkNext), static_cast<void*>(&kItem.m_pkPrev));
    EXPECT_LT(static_cast<void*>(&kItem.m_pkPrev), static_cast<void*>(&kItem.m_element));
}

TEST_F(VoTPointerListBaseTest, OperationSequencesMatchTheModel)
{
    // An operation: a value id to add at the head, or REMOVE_ALL.
    const int REMOVE_ALL = -1;
    struct Case
    {
        const char* m_pcName;
        std::vector<int> m_kOperations;
    };
    std::vector<int> kFifty;
    for (int i = 1; i <= 50; ++i)
        kFifty.push_back(i);
    const Case akCases[] = {
        {"empty", {}},
        {"one", {1}},
        {"three, newest first", {1, 2, 3}},
        {"a null value and a repeated one are held like others", {0, 4, 4}},
        {"remove all of an empty list", {REMOVE_ALL}},
        {"remove all, then add again", {1, 2, REMOVE_ALL, 3}},
        {"fifty", kFifty},
    };
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_pcName);
        unsigned int uiBlocks = VoMemTracker::GetLiveBlockCount();
        {
            NameProbe kList;
            std::deque<const char*> kModel;
            ExpectMatches(kList, kModel);
            for (int iOperation : kCase.m_kOperations)
            {
                if (iOperation == REMOVE_ALL)
                {
                    kList.RemoveAll();
                    kModel.clear();
                }
                else
                {
                    const char* pcValue = ValueOf(static_cast<unsigned int>(iOperation));
                    VoTListIterator kPos = kList.AddHead(pcValue);
                    EXPECT_EQ(kPos, static_cast<VoTListIterator>(kList.Head()));
                    kModel.push_front(pcValue);
                }
                ExpectMatches(kList, kModel);
                EXPECT_EQ(VoMemTracker::GetLiveBlockCount(), uiBlocks + kModel.size());
            }
        }
        // The destructor freed every item.
        EXPECT_EQ(VoMemTracker::GetLiveBlockCount(), uiBlocks);
    }
}

TEST_F(VoTPointerListBaseTest, ItemsAreTaggedObjectsBornEmpty)
{
    unsigned int uiTagged = VoMemTracker::GetAllocationCount("DFALL<char const *>::Allocate");
    NameProbe kList;
    Item* pkItem = kList.Create();
    ASSERT_NE(pkItem, nullptr);
    EXPECT_EQ(pkItem->m_element, nullptr);
    EXPECT_EQ(pkItem->m_pkNext, nullptr);
    EXPECT_EQ(pkItem->m_pkPrev, nullptr);
    VoMemBlockInfo kInfo;
    ASSERT_TRUE(VoMemTracker::GetBlockInfo(pkItem, kInfo));
    EXPECT_STREQ(kInfo.m_pcFunction, "DFALL<char const *>::Allocate");
    EXPECT_TRUE(kInfo.m_bObject);
    EXPECT_EQ(kInfo.m_stSize, sizeof(Item));
    kList.Destroy(pkItem);
    EXPECT_FALSE(VoMemTracker::GetBlockInfo(pkItem, kInfo));

    kList.AddHead(ValueOf(1));
    ASSERT_TRUE(VoMemTracker::GetBlockInfo(kList.Head(), kInfo));
    EXPECT_STREQ(kInfo.m_pcFunction, "DFALL<char const *>::Allocate");
    EXPECT_EQ(VoMemTracker::GetAllocationCount("DFALL<char const *>::Allocate"), uiTagged + 2);
}

TEST_F(VoTPointerListBaseTest, ItemsAreEmptiedBeforeTheyAreFreed)
{
    {
        ListProbe<VoTPointerListBase<RecordingAllocator, const char*>> kList;
        kList.AddHead(ValueOf(1));
        kList.AddHead(ValueOf(2));
        kList.RemoveAll();
        EXPECT_THAT(g_kDeallocated, ElementsAre(nullptr, nullptr));
        ExpectMatches(kList, {});

        g_kDeallocated.clear();
        kList.AddHead(ValueOf(3));
        kList.AddHead(ValueOf(4));
        kList.AddHead(ValueOf(5));
    }
    // The destructor destroyed each item once, through the allocator.
    EXPECT_THAT(g_kDeallocated, ElementsAre(nullptr, nullptr, nullptr));
}

TEST_F(VoTPointerListBaseTest, RefusedItemLeavesTheListAsItWas)
{
    NameProbe kList;
    for (unsigned int uiHeld = 0; uiHeld < 3; ++uiHeld)
    {
        SCOPED_TRACE(uiHeld);
        std::deque<const char*> kModel;
        kList.RemoveAll();
        for (unsigned int ui = 1; ui <= uiHeld; ++ui)
        {
            kList.AddHead(ValueOf(ui));
            kModel.push_front(ValueOf(ui));
        }
        unsigned int uiBlocks = VoMemTracker::GetLiveBlockCount();
        VoMemTracker::FailAllocation(1);
        EXPECT_EQ(kList.AddHead(ValueOf(9)), nullptr);
        ExpectMatches(kList, kModel);
        EXPECT_EQ(VoMemTracker::GetLiveBlockCount(), uiBlocks);

        // The next item is made as usual.
        EXPECT_NE(kList.AddHead(ValueOf(9)), nullptr);
        kModel.push_front(ValueOf(9));
        ExpectMatches(kList, kModel);
    }
}

TEST_F(VoTPointerListBaseTest, GetNextOnANullPositionIsAnAssertedCallerError)
{
    NameList kList;
    kList.AddHead(ValueOf(1));
    VoTListIterator kPos = 0;
    const char*& pcValue = kList.GetNext(kPos);
    EXPECT_EQ(TakeAssertExpressions(), VoAsserted({"kPos != 0"}));
    EXPECT_EQ(kPos, nullptr);
    EXPECT_EQ(pcValue, nullptr);

    // A value written through that result does not survive into the next such call.
    pcValue = ValueOf(2);
    EXPECT_EQ(kList.GetNext(kPos), nullptr);
    EXPECT_EQ(TakeAssertExpressions(), VoAsserted({"kPos != 0"}));

    // The list itself is untouched.
    kPos = kList.GetHeadPos();
    EXPECT_EQ(kList.GetNext(kPos), ValueOf(1));
    EXPECT_EQ(kPos, nullptr);
}

// Threads that break the precondition at once each get an empty value of their own. A
// value shared between them would be a data race, which ThreadSanitizer reports in the
// first part; in the second, one thread's value is checked after the other's call, in
// turn, so that a shared value fails the test in any build.
TEST_F(VoTPointerListBaseTest, NullPositionOnTwoThreadsGivesEachAValueOfItsOwn)
{
    NameList kList;
    kList.AddHead(ValueOf(1));
    const unsigned int uiRounds = 1000;
    auto kAtOnce = [&kList](unsigned int uiThread) {
        bool bOk = true;
        for (unsigned int ui = 0; ui < uiRounds; ++ui)
        {
            VoTListIterator kPos = 0;
            const char*& pcValue = kList.GetNext(kPos);
            bOk = bOk && kPos == 0 && pcValue == 0;
            pcValue = ValueOf(uiThread + 1);
            bOk = bOk && pcValue == ValueOf(uiThread + 1);
        }
        return bOk;
    };
    EXPECT_TRUE(VoRunOnTwoThreads(kAtOnce));

    std::promise<void> kFirstWrote;
    std::promise<void> kSecondWrote;
    const char* pcFirstAfter = 0;
    const char* pcSecondGot = ValueOf(9);
    std::thread kThird([&] {
        VoTListIterator kPos = 0;
        const char*& pcValue = kList.GetNext(kPos);
        pcValue = ValueOf(4);
        kFirstWrote.set_value();
        kSecondWrote.get_future().wait();
        pcFirstAfter = pcValue;
    });
    std::thread kFourth([&] {
        kFirstWrote.get_future().wait();
        VoTListIterator kPos = 0;
        const char*& pcValue = kList.GetNext(kPos);
        pcSecondGot = pcValue;
        pcValue = ValueOf(5);
        kSecondWrote.set_value();
    });
    kThird.join();
    kFourth.join();
    EXPECT_EQ(pcSecondGot, nullptr);
    EXPECT_EQ(pcFirstAfter, ValueOf(4));

    EXPECT_EQ(TakeAssertExpressions(),
        VoAsserted(std::vector<std::string>(2 * uiRounds + 2, "kPos != 0")));
    VoTListIterator kPos = kList.GetHeadPos();
    EXPECT_EQ(kList.GetNext(kPos), ValueOf(1));
}
}
