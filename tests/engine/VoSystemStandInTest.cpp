// The stand-in engine system library: tracker, output, assertions, lock, comparison.

#include "VoTempTree.h"
#include "VoTestSupport.h"

#include <VoSystem.h>
#include <VoSystemStandIn.h>

#include <gmock/gmock.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdint.h>
#include <thread>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
class VoSystemStandInTest : public VoTest
{
};

// Its base gives it the tagged new and the sized delete. The payload makes it at least 20 bytes
// large, so the size 3 used further down is certain to be wrong.
struct Tagged : public VoMemObject
{
    int m_aiPayload[5];
};

TEST_F(VoSystemStandInTest, TrackerKnowsEveryLiveBlockWithItsTag)
{
    // Blocks may be live before the test starts, so the counts are compared with their values at
    // this point and not with zero.
    unsigned int uiBefore = VoMemTracker::GetLiveBlockCount();
    size_t stBytesBefore = VoMemTracker::GetLiveByteCount();

    void* pvRaw = VoMalloc(24, VO_TAG("Test::Raw"));
    Tagged* pkObject = new (VO_TAG("Test::Object")) Tagged;
    ASSERT_NE(pvRaw, nullptr);
    ASSERT_NE(pkObject, nullptr);
    EXPECT_EQ(VoMemTracker::GetLiveBlockCount(), uiBefore + 2);
    // Counts the bytes asked for, without what the tracker itself needs for a block.
    EXPECT_EQ(VoMemTracker::GetLiveByteCount(), stBytesBefore + 24 + sizeof(Tagged));

    VoMemBlockInfo kInfo;
    ASSERT_TRUE(VoMemTracker::GetBlockInfo(pvRaw, kInfo));
    EXPECT_STREQ(kInfo.m_pcFunction, "Test::Raw");
    EXPECT_EQ(kInfo.m_stSize, 24u);
    EXPECT_FALSE(kInfo.m_bObject);
    // Looks for the file name only, as __FILE__ may carry a folder in front of it.
    EXPECT_NE(std::string(kInfo.m_pcFile).find("VoSystemStandInTest.cpp"), std::string::npos);
    ASSERT_TRUE(VoMemTracker::GetBlockInfo(pkObject, kInfo));
    EXPECT_STREQ(kInfo.m_pcFunction, "Test::Object");
    EXPECT_TRUE(kInfo.m_bObject);

    VoFree(pvRaw);
    delete pkObject;
    // Releasing null is allowed and leaves the counts alone.
    VoFree(0);
    EXPECT_EQ(VoMemTracker::GetLiveBlockCount(), uiBefore);
    // The released pointer serves only as a key for the lookup; nothing is read through it.
    EXPECT_FALSE(VoMemTracker::GetBlockInfo(pvRaw, kInfo));
    // Counts allocations made under the tag, so it does not go down when the object is deleted.
    EXPECT_EQ(VoMemTracker::GetAllocationCount("Test::Object"), 1u);
}

TEST_F(VoSystemStandInTest, TrackerKeepsThousandsOfBlocksAlignedAndFindsEach)
{
    // More blocks than the tracker's first table holds, of every small size, released
    // in an order other than their allocation's.
    const unsigned int uiBlocks = 5000;
    unsigned int uiBefore = VoMemTracker::GetLiveBlockCount();
    size_t stBytesBefore = VoMemTracker::GetLiveByteCount();
    std::vector<unsigned char*> kBlocks;
    size_t stBytes = 0;
    for (unsigned int ui = 0; ui < uiBlocks; ++ui)
    {
        // The sizes run from 0 to 66 and start again: block 97 has 30 bytes. A block of zero bytes
        // must still have an address of its own, which can be looked up and released.
        unsigned int uiSize = ui % 67;  // zero-byte blocks included
        kBlocks.push_back(static_cast<unsigned char*>(VoMalloc(uiSize, VO_TAG("Test::Many"))));
        ASSERT_NE(kBlocks.back(), nullptr);
        // As aligned as malloc's blocks are on every platform.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(kBlocks.back()) % (2 * sizeof(void*)), 0u);
        // Writes each block up to its last byte, so a block shorter than asked for would have its
        // surroundings overwritten and the later lookups or releases could go wrong.
        memset(kBlocks.back(), 0xA5, uiSize);
        stBytes += uiSize;
    }
    EXPECT_EQ(VoMemTracker::GetLiveBlockCount(), uiBefore + uiBlocks);
    EXPECT_EQ(VoMemTracker::GetLiveByteCount(), stBytesBefore + stBytes);
    EXPECT_EQ(VoMemTracker::GetAllocationCount("Test::Many"), uiBlocks);
    // A sample of 52 blocks, spread over the whole range.
    for (unsigned int ui = 0; ui < uiBlocks; ui += 97)
    {
        VoMemBlockInfo kInfo;
        ASSERT_TRUE(VoMemTracker::GetBlockInfo(kBlocks[ui], kInfo));
        EXPECT_EQ(kInfo.m_stSize, ui % 67u);
        EXPECT_STREQ(kInfo.m_pcFunction, "Test::Many");
        // Inside a block is not the start of one.
        if (kInfo.m_stSize > 1)
        {
            // Needs at least two bytes: in a block of one byte or none, the next address is no
            // longer inside it.
            EXPECT_FALSE(VoMemTracker::GetBlockInfo(kBlocks[ui] + 1, kInfo));
        }
    }
    // Visits 0, 7, 14 and so on to 4998, then wraps to 5. As the factors share no divisor, each
    // index comes up once; with a shared one, some blocks would be released twice and others not
    // at all.
    for (unsigned int ui = 0; ui < uiBlocks; ++ui)
        VoFree(kBlocks[(ui * 7) % uiBlocks]);  // 7 and 5000 share no factor
    EXPECT_EQ(VoMemTracker::GetLiveBlockCount(), uiBefore);
    EXPECT_EQ(VoMemTracker::GetLiveByteCount(), stBytesBefore);
}

TEST_F(VoSystemStandInTest, TagsAreCountedByTheirTextWhereverItLies)
{
    // The same name at two addresses, as two libraries would hold it, and a null name,
    // which counts as the empty one.
    char acCopy[] = "Test::Twice";
    unsigned int uiBefore = VoMemTracker::GetAllocationCount("Test::Twice");
    unsigned int uiEmptyBefore = VoMemTracker::GetAllocationCount("");
    VoFree(VoMalloc(4, VO_TAG("Test::Twice")));
    VoFree(VoMalloc(4, VO_TAG(acCopy)));
    acCopy[0] = 'X';  // the tracker keeps its own copy of the text
    // Passes the file, line and null name directly instead of through VO_TAG.
    VoFree(VoMalloc(4, __FILE__, __LINE__, 0));
    EXPECT_EQ(VoMemTracker::GetAllocationCount("Test::Twice"), uiBefore + 2);
    EXPECT_EQ(VoMemTracker::GetAllocationCount("Xest::Twice"), 0u);
    EXPECT_EQ(VoMemTracker::GetAllocationCount(""), uiEmptyBefore + 1);
    EXPECT_EQ(VoMemTracker::GetAllocationCount(nullptr), uiEmptyBefore + 1);
}

TEST_F(VoSystemStandInTest, TrackerServesTwoThreadsAtOnce)
{
    unsigned int uiBefore = VoMemTracker::GetLiveBlockCount();
    unsigned int uiCount = VoMemTracker::GetAllocationCount("Test::Threads");
    // The threads only return whether their blocks were found; the expectation is checked out
    // here.
    EXPECT_TRUE(VoRunOnTwoThreads([](unsigned int uiThread) {
        std::vector<void*> kBlocks;
        for (unsigned int ui = 0; ui < 2000; ++ui)
        {
            kBlocks.push_back(VoMalloc(uiThread * 8 + ui % 5, VO_TAG("Test::Threads")));
            // Releases the oldest block after every third allocation, so allocations and releases
            // of the two threads mix. Of 2000 blocks 666 go here, and 1334 are left for the loop
            // below.
            if (ui % 3 == 2)
            {
                VoFree(kBlocks.front());
                kBlocks.erase(kBlocks.begin());
            }
        }
        bool bAllLive = true;
        for (void* pvBlock : kBlocks)
        {
            VoMemBlockInfo kInfo;
            // Once a lookup has failed the later ones are skipped, but the release below still
            // runs for each block.
            bAllLive = bAllLive && VoMemTracker::GetBlockInfo(pvBlock, kInfo);
            VoFree(pvBlock);
        }
        return bAllLive;
    }));
    EXPECT_EQ(VoMemTracker::GetLiveBlockCount(), uiBefore);
    // Two threads with 2000 allocations each; an update lost between them would make the sum
    // smaller.
    EXPECT_EQ(VoMemTracker::GetAllocationCount("Test::Threads"), uiCount + 4000);
}

TEST_F(VoSystemStandInTest, NthAllocationFailsAndTaggedNewYieldsNull)
{
    // Counts from this call on, over VoMalloc and the tagged new alike, and fails just the one
    // allocation: the third succeeds again.
    VoMemTracker::FailAllocation(2);
    void* pvFirst = VoMalloc(8, VO_TAG("Test::First"));
    // The null from the tagged new reaches the caller, and no object is constructed, so there is
    // nothing to delete.
    Tagged* pkSecond = new (VO_TAG("Test::Second")) Tagged;
    void* pvThird = VoMalloc(8, VO_TAG("Test::Third"));
    EXPECT_NE(pvFirst, nullptr);
    EXPECT_EQ(pkSecond, nullptr);
    EXPECT_NE(pvThird, nullptr);
    VoFree(pvFirst);
    VoFree(pvThird);
}

// Each wrong release is reported by an assertion and otherwise ignored. The blocks therefore stay
// live and can be released in the right way at the end.
TEST_F(VoSystemStandInTest, MismatchedReleasesAreReportedAndKeepTheBlock)
{
    // Called through a volatile pointer: the compiler must not assume these release.
    void (*volatile pfnDelete)(void*, size_t) = &VoMemObject::operator delete;
    void* pvRaw = VoMalloc(8, VO_TAG("Test::Raw"));
    pfnDelete(pvRaw, 8);  // a VoMalloc block through delete
    Tagged* pkObject = new (VO_TAG("Test::Object")) Tagged;
    pfnDelete(pkObject, 3);  // the wrong size
    int iLocal = 0;
    VoFree(&iLocal);  // never allocated
    EXPECT_THAT(TakeAssertExpressions(),
        ElementsAre("operator delete releases a VoMemObject block",
            "operator delete size equals the allocated size", "released block is live"));
    VoMemBlockInfo kInfo;
    EXPECT_TRUE(VoMemTracker::GetBlockInfo(pvRaw, kInfo));
    EXPECT_TRUE(VoMemTracker::GetBlockInfo(pkObject, kInfo));
    VoFree(pvRaw);
    delete pkObject;
}

TEST_F(VoSystemStandInTest, ListenerReceivesBoxesAndLogEntriesInOrder)
{
    VoLogger("first %d", 1);
    VoMessageBox("text", "Title", 0);
    // The percent sign comes in as an argument and must arrive unchanged, which shows that the
    // finished text is not formatted a second time.
    VoLogger("%s", "100% literal");
    // Stops the test here if an entry is missing, before the indexing below would go past the end.
    ASSERT_EQ(Outputs().size(), 3u);
    EXPECT_EQ(Outputs()[0].m_eKind, VO_OUTPUT_LOG);
    EXPECT_EQ(Outputs()[0].m_kText, "first 1");
    EXPECT_EQ(Outputs()[1].m_eKind, VO_OUTPUT_MESSAGE_BOX);
    EXPECT_EQ(Outputs()[1].m_kText, "text");
    EXPECT_EQ(Outputs()[1].m_kTitle, "Title");
    EXPECT_EQ(Outputs()[2].m_kText, "100% literal");
}

TEST_F(VoSystemStandInTest, DefaultSinksWriteStandardErrorOrTheLogFile)
{
    // Without a listener the output goes to the default sinks, which this test is about.
    VoSetOutputListener(0, 0);
    ::testing::internal::CaptureStderr();
    VoLogger("to stderr");
    VoMessageBox("box text", "Box Title", 0);
    std::string kErr = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(kErr, "to stderr\n[message box] Box Title: box text\n");

    // A folder of this test's own: other test processes, of this build or another, run
    // this test at the same time.
    VoTempTree kTree;
    std::string kPath = kTree.Native("VoSystemStandInTest.log").string();
    ASSERT_TRUE(VoSetLogFile(kPath.c_str()));
    // This text ends in a newline and gets no second one, whereas "to stderr" above had one added.
    VoLogger("to the file\n");
    // Ends the logging to the file before its contents are read back.
    ASSERT_TRUE(VoSetLogFile(0));
    std::ifstream kFile(kPath);
    std::stringstream kContents;
    kContents << kFile.rdbuf();
    EXPECT_EQ(kContents.str(), "to the file\n");

    // The folders do not exist, so the file cannot be opened and the call reports that.
    EXPECT_FALSE(VoSetLogFile(kTree.Native("missing/dir/x.log").string().c_str()));
}

TEST_F(VoSystemStandInTest, AssertMacroReportsExpressionFileAndLine)
{
    // Counts how often the macro evaluates its expression: once for each assertion when they are
    // enabled.
    int iEvaluated = 0;
    VoAssert(++iEvaluated == 1);
    // Must stay directly above the assertion, whose line it computes.
    int iLine = __LINE__ + 1;
    // The counter is 2 by now, so the condition is false. The report holds the expression as
    // written, quotes included.
    VoAssert(++iEvaluated != 2 && "never");
    std::vector<VoAssertEvent> kAsserts = TakeAsserts();
    if (!VO_ASSERTS_ENABLED)
    {
        // Compiled out: nothing is reported and the expression is not even evaluated, so
        // an assertion costs a release build nothing.
        EXPECT_EQ(iEvaluated, 0);
        EXPECT_THAT(kAsserts, IsEmpty());
        return;
    }
    EXPECT_EQ(iEvaluated, 2);
    ASSERT_EQ(kAsserts.size(), 1u);
    EXPECT_EQ(kAsserts[0].m_kExpression, "++iEvaluated != 2 && \"never\"");
    EXPECT_EQ(kAsserts[0].m_iLine, iLine);
    EXPECT_NE(kAsserts[0].m_kFile.find("VoSystemStandInTest.cpp"), std::string::npos);
}

TEST_F(VoSystemStandInTest, DefaultAssertHandlerReportsAndReturns)
{
    VoSetAssertHandler(0);
    ::testing::internal::CaptureStderr();
    // The handler prints and comes back; if it ended the process, the comparison below would not
    // be reached.
    VoReportAssert("x != 0", "file.cpp", 12);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
        "Assertion failed: x != 0, file file.cpp, line 12\n");
}

TEST_F(VoSystemStandInTest, StricmpIgnoresAsciiCaseOnly)
{
    struct Case
    {
        const char* m_pcA;
        const char* m_pcB;
        bool m_bEqual;
    };
    // "[" and "{" differ by 0x20, as "A" and "a" do, so clearing that bit without first checking
    // for a letter would make them equal. The bytes 0xC9 and 0xE9 have the same distance but lie
    // outside ASCII and must stay different.
    const Case akCases[] = {
        {".dl9", ".DL9", true},
        {"", "", true},
        {"abc", "abd", false},
        {"abc", "ab", false},
        {"ab", "abc", false},
        {"[", "{", false},
        {"\xC9", "\xE9", false},
        {"Lib\\VC80", "lib\\vc80", true},
    };
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(std::string(kCase.m_pcA) + " / " + kCase.m_pcB);
        EXPECT_EQ(VoStricmp(kCase.m_pcA, kCase.m_pcB) == 0, kCase.m_bEqual);
    }
    // The order ignores case as well. By raw bytes 'b' (0x62) would come after 'B' (0x42) and turn
    // this result round.
    EXPECT_LT(VoStricmp("abc", "ABD"), 0);
    EXPECT_GT(VoStricmp("b", "A"), 0);
}

TEST_F(VoSystemStandInTest, CriticalSectionExcludesOtherThreads)
{
    VoCriticalSection kLock;
    // A plain variable on purpose: only the lock keeps the increments apart, and without it some
    // could be lost and the sum fall below 40000.
    long lCounter = 0;
    auto kWork = [&]() {
        for (int i = 0; i < 20000; ++i)
        {
            kLock.Lock();
            ++lCounter;
            kLock.Unlock();
        }
    };
    std::thread kA(kWork);
    std::thread kB(kWork);
    kA.join();
    kB.join();
    EXPECT_EQ(lCounter, 40000);
    // Read after both threads have ended: 20000 locks from each.
    EXPECT_EQ(kLock.GetLockCount(), 40000u);
}
}
