// The allocation tracker's first bucket table comes from calloc when the process's first
// tracked block is allocated. This test binary supplies calloc itself (on POSIX it
// serves the engine's shared libraries too) and refuses that table, so it runs in a
// process of its own: no tracked block may have been allocated before.

#include <VoSystemLib.h>
#include <VoSystemStandIn.h>

#include <gmock/gmock.h>

#include <stdlib.h>
#include <string.h>

namespace
{
// The tracker's first table: 16,384 bucket pointers.
const size_t TABLE_BUCKETS = 16384;

bool g_bRefuseTable = true;
unsigned int g_uiRefused = 0;

// Called through a pointer the optimiser cannot see through: it would otherwise turn
// malloc and memset back into a call of calloc, this one.
void* (*volatile g_pfnMalloc)(size_t) = malloc;
}

extern "C" void* calloc(size_t stCount, size_t stSize)
{
    if (g_bRefuseTable && stCount == TABLE_BUCKETS && stSize == sizeof(void*))
    {
        ++g_uiRefused;
        return 0;
    }
    if (stSize != 0 && stCount > static_cast<size_t>(-1) / stSize)
        return 0;
    void* pvMemory = g_pfnMalloc(stCount * stSize);
    if (pvMemory)
        memset(pvMemory, 0, stCount * stSize);
    return pvMemory;
}

namespace
{
TEST(VoTrackerFirstTableTest, WithoutItsFirstTableTheAllocationFails)
{
    // A block the tracker cannot link would later be released as "released block is
    // live" and leak: the allocation fails instead.
    void* pvFirst = VoMalloc(16, VO_TAG("VoTrackerFirstTableTest"));
    if (g_uiRefused == 0)
        GTEST_SKIP() << "the tracker's table was made before the test could refuse it";
    EXPECT_EQ(pvFirst, nullptr);
    EXPECT_EQ(VoMemTracker::GetLiveBlockCount(), 0u);

    // Once the table can be made, blocks are tracked and released as ever.
    g_bRefuseTable = false;
    void* pvSecond = VoMalloc(16, VO_TAG("VoTrackerFirstTableTest"));
    ASSERT_NE(pvSecond, nullptr);
    EXPECT_EQ(VoMemTracker::GetLiveBlockCount(), 1u);
    VoFree(pvSecond);
    EXPECT_EQ(VoMemTracker::GetLiveBlockCount(), 0u);
}
}
