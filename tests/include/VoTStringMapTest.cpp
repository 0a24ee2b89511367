#include <VoTStringMap.h>

#include "VoTestSupport.h"

#include <map>
#include <random>
#include <set>
#include <stdint.h>
#include <string>
#include <vector>

namespace
{
typedef VoTStringKeyMap<void*> Map;
typedef VoTAbstractPoolAllocator<unsigned int> Pool;

void* Value(unsigned int ui)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(ui));
}

// Every entry a walk hands out, in walk order.
std::vector<std::pair<std::string, void*>> Walk(const Map& kMap)
{
    std::vector<std::pair<std::string, void*>> kEntries;
    VoMapPosition kPos = kMap.FirstPosition();
    while (kPos)
    {
        const char* pcKey = 0;
        void* pvValue = 0;
        kMap.NextEntry(kPos, pcKey, pvValue);
        kEntries.push_back(std::make_pair(std::string(pcKey), pvValue));
    }
    return kEntries;
}

// The key pointer the map stores for pcKey, found by a walk; null when absent.
const char* StoredKey(const Map& kMap, const char* pcKey)
{
    VoMapPosition kPos = kMap.FirstPosition();
    while (kPos)
    {
        const char* pcStored = 0;
        void* pvValue = 0;
        kMap.NextEntry(kPos, pcStored, pvValue);
        if (strcmp(pcStored, pcKey) == 0)
            return pcStored;
    }
    return 0;
}

// Walk, count and lookups agree with the model after every step.
void ExpectMatchesModel(const Map& kMap, const std::map<std::string, void*>& kModel)
{
    ASSERT_EQ(kMap.GetCount(), kModel.size());
    std::vector<std::pair<std::string, void*>> kWalked = Walk(kMap);
    std::map<std::string, void*> kFromWalk(kWalked.begin(), kWalked.end());
    ASSERT_EQ(kWalked.size(), kFromWalk.size()) << "a walk handed out an entry twice";
    ASSERT_EQ(kFromWalk, kModel);
    for (const auto& kEntry : kModel)
    {
        void* pvValue = 0;
        ASSERT_TRUE(kMap.Lookup(kEntry.first.c_str(), pvValue)) << kEntry.first;
        ASSERT_EQ(pvValue, kEntry.second) << kEntry.first;
    }
}

class VoTStringMapTest : public VoTest
{
protected:
    void SetUp() override
    {
        VoTest::SetUp();
        m_uiAllocatedAtStart = Pool::ms_uiAllocated;
    }
    void TearDown() override
    {
        EXPECT_EQ(Pool::ms_uiAllocated, m_uiAllocatedAtStart) << "items not returned";
        VoTest::TearDown();
    }

    unsigned int m_uiAllocatedAtStart = 0;
};

TEST_F(VoTStringMapTest, BucketIndexReadsBytesAsSignedAndWrapsAt32Bits)
{
    struct Case
    {
        const char* m_pcKey;
        unsigned int m_uiBucket;
    };
    const Case akCases[] = {{"abc", 1}, {"", 0}, {"a", 23}, {"ABC", 29}, {"\xE9", 21}};
    for (const Case& kCase : akCases)
        EXPECT_EQ(VoStringHashFunctor::BucketIndex(kCase.m_pcKey, 37), kCase.m_uiBucket)
            << kCase.m_pcKey;

    // The raw hash shows through a count above it; a long key wraps modulo 2^32.
    EXPECT_EQ(VoStringHashFunctor::BucketIndex("abc", 0xffffffffu), 108966u);
    unsigned int uiExpected = 0;
    std::string kLong(40, 'z');
    kLong += "\x80\xff";
    for (unsigned char uc : kLong)
        uiExpected = uiExpected * 33u +
            static_cast<unsigned int>(static_cast<int>(uc) - (uc >= 0x80 ? 256 : 0));
    EXPECT_EQ(VoStringHashFunctor::BucketIndex(kLong.c_str(), 0xffffffffu),
        uiExpected % 0xffffffffu);
}

TEST_F(VoTStringMapTest, KeysDifferInCaseAndCopiesAreTheMapsOwn)
{
    Map kMap(37, true);
    char acKey[] = "abc";
    ASSERT_TRUE(kMap.Assign(acKey, Value(1)));
    ASSERT_TRUE(kMap.Assign("ABC", Value(2)));
    EXPECT_EQ(kMap.GetCount(), 2u);

    const char* pcStored = StoredKey(kMap, "abc");
    ASSERT_NE(pcStored, nullptr);
    EXPECT_NE(pcStored, acKey);
    VoMemBlockInfo kInfo;
    ASSERT_TRUE(VoMemTracker::GetBlockInfo(pcStored, kInfo));
    EXPECT_EQ(kInfo.m_stSize, 4u);
    EXPECT_STREQ(kInfo.m_pcFunction, "VoTStringTemplateMap::SetValue");
    EXPECT_NE(strstr(kInfo.m_pcFile, "VoTStringMap"), nullptr);

    // Changing the caller's string changes nothing stored.
    acKey[0] = 'x';
    void* pvValue = 0;
    EXPECT_TRUE(kMap.Lookup("abc", pvValue));
    EXPECT_EQ(pvValue, Value(1));
    EXPECT_FALSE(kMap.Lookup("xbc", pvValue));
    EXPECT_TRUE(kMap.Lookup("ABC", pvValue));
    EXPECT_EQ(pvValue, Value(2));
}

TEST_F(VoTStringMapTest, WithoutCopyingTheCallersPointerIsStored)
{
    static const char s_acKey[] = "stone";
    const char* pcCopyTag = "VoTStringTemplateMap::SetValue";
    unsigned int uiCopies = VoMemTracker::GetAllocationCount(pcCopyTag);
    Map kMap(37, false);
    ASSERT_TRUE(kMap.Assign(s_acKey, Value(7)));
    EXPECT_EQ(StoredKey(kMap, "stone"), s_acKey);
    EXPECT_EQ(VoMemTracker::GetAllocationCount(pcCopyTag), uiCopies);
}

TEST_F(VoTStringMapTest, AssignOverAPresentKeyReplacesOnlyTheValue)
{
    Map kMap(37, true);
    ASSERT_TRUE(kMap.Assign("abc", Value(1)));
    const char* pcFirstCopy = StoredKey(kMap, "abc");
    unsigned int uiAllocations = VoMemTracker::GetAllocationCount();
    unsigned int uiItems = Pool::ms_uiAllocated;

    ASSERT_TRUE(kMap.Assign(std::string("abc").c_str(), Value(2)));
    EXPECT_EQ(kMap.GetCount(), 1u);
    EXPECT_EQ(StoredKey(kMap, "abc"), pcFirstCopy);
    EXPECT_EQ(VoMemTracker::GetAllocationCount(), uiAllocations);
    EXPECT_EQ(Pool::ms_uiAllocated, uiItems);
    void* pvValue = 0;
    EXPECT_TRUE(kMap.Lookup("abc", pvValue));
    EXPECT_EQ(pvValue, Value(2));
}

TEST_F(VoTStringMapTest, LookupOfAnAbsentKeyLeavesTheValueUntouched)
{
    Map kMap(1, true);  // one bucket: every key collides
    ASSERT_TRUE(kMap.Assign("a", Value(1)));
    ASSERT_TRUE(kMap.Assign("b", Value(2)));
    void* pvValue = Value(99);
    EXPECT_FALSE(kMap.Lookup("c", pvValue));
    EXPECT_FALSE(kMap.Lookup("", pvValue));
    EXPECT_EQ(pvValue, Value(99));
}

TEST_F(VoTStringMapTest, PoolCountersFollowItemsAndFreedItemsAreReusedFirst)
{
    Map kEmpty(37, true);
    unsigned int uiItems = Pool::ms_uiAllocated;
    kEmpty.Clear();
    EXPECT_EQ(kEmpty.GetCount(), 0u);
    EXPECT_EQ(Pool::ms_uiAllocated, uiItems);

    Map kMap(37, true);
    ASSERT_TRUE(kMap.Assign("a", Value(1)));
    EXPECT_EQ(Pool::ms_uiAllocated, uiItems + 1);
    ASSERT_TRUE(kMap.Assign("b", Value(2)));
    EXPECT_EQ(Pool::ms_uiAllocated, uiItems + 2);
    EXPECT_GE(Pool::ms_uiMaxAllocated, uiItems + 2);
    unsigned int uiMax = Pool::ms_uiMaxAllocated;

    kMap.Clear();
    EXPECT_EQ(kMap.GetCount(), 0u);
    EXPECT_EQ(Pool::ms_uiAllocated, uiItems);
    EXPECT_EQ(Pool::ms_uiMaxAllocated, uiMax);

    // The free list is last in, first out: the node returned last comes back first.
    Pool::AllocNode* pkHead = Pool::ms_pkFreeMem;
    ASSERT_TRUE(kMap.Assign("c", Value(3)));
    EXPECT_EQ(kMap.FirstPosition(), static_cast<VoMapPosition>(pkHead));
}

TEST_F(VoTStringMapTest, WalkGoesUpTheBucketsNewestFirstWithinOne)
{
    Map kOneBucket(1, true);
    for (const char* pcKey : {"head", "middle", "tail"})
        ASSERT_TRUE(kOneBucket.Assign(pcKey, Value(1)));
    std::vector<std::string> kOrder;
    for (const auto& kEntry : Walk(kOneBucket))
        kOrder.push_back(kEntry.first);
    EXPECT_EQ(kOrder, (std::vector<std::string>{"tail", "middle", "head"}));

    // "" lands in bucket 0, "abc" in 1, "a" in 23, "ABC" in 29.
    Map kMap(37, true);
    for (const char* pcKey : {"ABC", "a", "abc", ""})
        ASSERT_TRUE(kMap.Assign(pcKey, Value(1)));
    kOrder.clear();
    for (const auto& kEntry : Walk(kMap))
        kOrder.push_back(kEntry.first);
    EXPECT_EQ(kOrder, (std::vector<std::string>{"", "abc", "a", "ABC"}));

    Map kEmpty(37, true);
    EXPECT_EQ(kEmpty.FirstPosition(), nullptr);
}

// Random Assign, Lookup, Clear and walks against std::map, with bucket counts that make
// chains long (1, 2) and short (37), with and without key copies.
TEST_F(VoTStringMapTest, RandomOperationsMatchAStandardMap)
{
    std::mt19937 kRandom(20261218);
    for (unsigned int uiBuckets : {1u, 2u, 37u})
    {
        for (bool bCopy : {true, false})
        {
            // Keys that stay alive while the map stores their pointers.
            std::vector<std::string> kKeys;
            for (unsigned int ui = 0; ui < 60; ++ui)
                kKeys.push_back(
                    ui % 7 == 0 ? std::string(ui, '\xE9') : "key" + std::to_string(ui));
            Map kMap(uiBuckets, bCopy);
            std::map<std::string, void*> kModel;
            for (unsigned int uiStep = 0; uiStep < 3000; ++uiStep)
            {
                unsigned int uiOp = kRandom() % 100;
                const std::string& kKey = kKeys[kRandom() % kKeys.size()];
                if (uiOp < 60)
                {
                    void* pvValue = Value(kRandom() % 1000 + 1);
                    ASSERT_TRUE(kMap.Assign(kKey.c_str(), pvValue));
                    kModel[kKey] = pvValue;
                }
                else if (uiOp < 90)
                {
                    void* pvValue = Value(0);
                    bool bFound = kMap.Lookup(kKey.c_str(), pvValue);
                    auto kIt = kModel.find(kKey);
                    ASSERT_EQ(bFound, kIt != kModel.end()) << kKey;
                    if (bFound)
                    {
                        ASSERT_EQ(pvValue, kIt->second);
                    }
                }
                else if (uiOp < 92)
                {
                    kMap.Clear();
                    kModel.clear();
                }
                else
                {
                    ExpectMatchesModel(kMap, kModel);
                }
            }
            ExpectMatchesModel(kMap, kModel);
        }
    }
}

// Maps on two threads take and return items at once; the pool's lock keeps its free
// list and counters whole.
TEST_F(VoTStringMapTest, MapsOnTwoThreadsShareThePool)
{
    unsigned int uiLocks = Pool::ms_kCriticalSection.GetLockCount();
    auto kWork = [](unsigned int uiSeed) {
        Map kMap(7, true);
        std::vector<std::string> kKeys;
        for (unsigned int ui = 0; ui < 300; ++ui)
            kKeys.push_back(std::to_string(uiSeed) + "-" + std::to_string(ui));
        bool bOk = true;
        for (unsigned int uiRound = 0; uiRound < 40; ++uiRound)
        {
            for (const std::string& kKey : kKeys)
                bOk = kMap.Assign(kKey.c_str(), Value(uiRound + 1)) && bOk;
            bOk = kMap.GetCount() == kKeys.size() && bOk;
            for (const std::string& kKey : kKeys)
            {
                void* pvValue = 0;
                bOk =
                    kMap.Lookup(kKey.c_str(), pvValue) && pvValue == Value(uiRound + 1) && bOk;
            }
            kMap.Clear();
        }
        return bOk;
    };
    EXPECT_TRUE(VoRunOnTwoThreads(kWork));
    // One lock per item taken and per item returned.
    EXPECT_GE(Pool::ms_kCriticalSection.GetLockCount() - uiLocks, 2u * 2u * 40u * 300u);
}

// A null key and a walk past its end are the caller's errors: asserted, and nothing is
// stored, taken from the pool or handed out.
TEST_F(VoTStringMapTest, NullKeyAndNullPositionChangeNothing)
{
    Map kMap(37, true);
    ASSERT_TRUE(kMap.Assign("kept", Value(1)));
    unsigned int uiItems = Pool::ms_uiAllocated;
    EXPECT_FALSE(kMap.Assign(0, Value(2)));
    EXPECT_EQ(TakeAssertExpressions(), VoAsserted({"key"}));
    EXPECT_EQ(Pool::ms_uiAllocated, uiItems);
    void* pvValue = Value(5);
    EXPECT_FALSE(kMap.Lookup(0, pvValue));
    EXPECT_EQ(pvValue, Value(5));

    VoMapPosition kPos = 0;
    const char* pcKey = "untouched";
    kMap.NextEntry(kPos, pcKey, pvValue);
    EXPECT_EQ(TakeAssertExpressions(), VoAsserted({"kPos != 0"}));
    EXPECT_EQ(kPos, nullptr);
    EXPECT_STREQ(pcKey, "untouched");
    EXPECT_EQ(pvValue, Value(5));
    ExpectMatchesModel(kMap, {{"kept", Value(1)}});
}

// A refill that the heap refuses: no item, the map and the pool's counters unchanged.
TEST_F(VoTStringMapTest, RefusedRefillStoresNothing)
{
    Map kMap(37, true);
    ASSERT_TRUE(kMap.Assign("kept", Value(1)));
    {
        VoPoolDrain kDrain;
        unsigned int uiItems = Pool::ms_uiAllocated;
        unsigned int uiMax = Pool::ms_uiMaxAllocated;
        VoMemTracker::FailAllocation(1);
        EXPECT_FALSE(kMap.Assign("new", Value(2)));
        EXPECT_EQ(TakeAssertExpressions(), VoAsserted({"pkItem"}));
        EXPECT_EQ(Pool::ms_uiAllocated, uiItems);
        EXPECT_EQ(Pool::ms_uiMaxAllocated, uiMax);
        EXPECT_EQ(Pool::ms_pkFreeMem, nullptr);
        ASSERT_EQ(Logs().size(), 1u);
        EXPECT_NE(Logs()[0].find("no memory"), std::string::npos);
    }
    ExpectMatchesModel(kMap, {{"kept", Value(1)}});
}

// A key copy that the heap refuses: the item goes back, nothing is linked.
TEST_F(VoTStringMapTest, RefusedKeyCopyStoresNothing)
{
    Map kMap(37, true);
    ASSERT_TRUE(kMap.Assign("kept", Value(1)));
    ASSERT_TRUE(kMap.Assign("spare", Value(2)));
    kMap.Clear();  // the pool now surely holds free nodes: no refill below
    ASSERT_TRUE(kMap.Assign("kept", Value(1)));
    unsigned int uiItems = Pool::ms_uiAllocated;
    VoMemTracker::FailAllocation(1);
    EXPECT_FALSE(kMap.Assign("new", Value(2)));
    EXPECT_EQ(TakeAssertExpressions(), VoAsserted({"pkItem->m_key"}));
    EXPECT_EQ(Pool::ms_uiAllocated, uiItems);
    ExpectMatchesModel(kMap, {{"kept", Value(1)}});
}

// A bucket table that the heap refuses: the map holds nothing for its whole life.
TEST_F(VoTStringMapTest, RefusedBucketTableLeavesAnEmptyMap)
{
    unsigned int uiItems = Pool::ms_uiAllocated;
    {
        VoMemTracker::FailAllocation(1);
        Map kMap(37, true);
        EXPECT_EQ(TakeAssertExpressions(), VoAsserted({"m_ppkHashTable"}));
        EXPECT_FALSE(kMap.Assign("abc", Value(1)));
        void* pvValue = Value(5);
        EXPECT_FALSE(kMap.Lookup("abc", pvValue));
        EXPECT_EQ(pvValue, Value(5));
        EXPECT_EQ(kMap.FirstPosition(), nullptr);
        kMap.Clear();
        EXPECT_EQ(kMap.GetCount(), 0u);
    }
    EXPECT_EQ(Pool::ms_uiAllocated, uiItems);
}

TEST_F(VoTStringMapTest, BucketTableCarriesItsTag)
{
    unsigned int uiAllocations = VoMemTracker::GetAllocationCount("VoTMapBase::VoTMapBase");
    Map kMap(37, true);
    EXPECT_EQ(VoMemTracker::GetAllocationCount("VoTMapBase::VoTMapBase"), uiAllocations + 1);
    EXPECT_EQ(kMap.GetBucketCount(), 37u);
}

// A log listener may use a map itself: the refusal of a refill is logged once the pool's
// lock is released, so the listener's own map takes its item (from a refill that the
// heap grants) instead of waiting on the lock for ever.
TEST_F(VoTStringMapTest, RefusedRefillIsLoggedOutsideThePoolsLock)
{
    struct Listener
    {
        Map m_kMap{37, true};
        unsigned int m_uiEntries = 0;
        bool m_bStored = false;
        static void Hear(VoOutputKind, const char*, const char*, void* pvUser)
        {
            Listener& kListener = *static_cast<Listener*>(pvUser);
            ++kListener.m_uiEntries;
            kListener.m_bStored = kListener.m_kMap.Assign("heard", Value(7));
        }
    } kListener;
    Map kMap(37, true);
    {
        VoPoolDrain kDrain;
        VoSetOutputListener(&Listener::Hear, &kListener);
        VoMemTracker::FailAllocation(1);
        EXPECT_FALSE(kMap.Assign("new", Value(2)));
        VoSetOutputListener(0, 0);
        EXPECT_EQ(TakeAssertExpressions(), VoAsserted({"pkItem"}));
        EXPECT_EQ(kListener.m_uiEntries, 1u);
        EXPECT_TRUE(kListener.m_bStored);
    }
    ExpectMatchesModel(kMap, {});
    ExpectMatchesModel(kListener.m_kMap, {{"heard", Value(7)}});
}

// A bucket count of 0 is taken as 1, and that one bucket holds every key.
TEST_F(VoTStringMapTest, BucketCountZeroKeepsOneBucket)
{
    Map kMap(0, true);
    EXPECT_EQ(kMap.GetBucketCount(), 1u);
    ASSERT_TRUE(kMap.Assign("a", Value(1)));
    ASSERT_TRUE(kMap.Assign("abc", Value(2)));
    ASSERT_TRUE(kMap.Assign("ABC", Value(3)));
    ExpectMatchesModel(kMap, {{"a", Value(1)}, {"abc", Value(2)}, {"ABC", Value(3)}});
    std::vector<std::pair<std::string, void*>> kNewestFirst = {{"ABC", Value(3)},
        {"abc", Value(2)}, {"a", Value(1)}};
    EXPECT_EQ(Walk(kMap), kNewestFirst) << "one chain, newest first";
}
}
