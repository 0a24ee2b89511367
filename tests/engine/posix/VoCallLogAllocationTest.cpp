// The stand-in's call log, switched off, costs an engine call no allocation. The test
// binary counts every allocation of the process through its own global operator new,
// which on POSIX also serves the engine's shared libraries; on Windows each library
// keeps its own, so the count could not see the engine's and the test is POSIX only.

#include "VoPlainEngineCalls.h"
#include "VoTestSupport.h"

#include <VoMainStandIn.h>

#include <gmock/gmock.h>

#include <atomic>
#include <new>
#include <stdlib.h>

namespace
{
std::atomic<unsigned long> g_ulNews(0);
}

void* operator new(size_t stSize)
{
    g_ulNews.fetch_add(1, std::memory_order_relaxed);
    void* pvMemory = malloc(stSize != 0 ? stSize : 1);
    if (!pvMemory)
        throw std::bad_alloc();
    return pvMemory;
}

void operator delete(void* pvMemory) noexcept
{
    free(pvMemory);
}

void operator delete(void* pvMemory, size_t) noexcept
{
    free(pvMemory);
}

namespace
{
class VoCallLogAllocationTest : public VoTest
{
};

TEST_F(VoCallLogAllocationTest, SwitchedOffTheLogAllocatesNothing)
{
    // Under valgrind its own operator new serves the process and nothing is counted.
    unsigned long ulProbe = g_ulNews.load();
    ::operator delete(::operator new(16));
    if (g_ulNews.load() == ulProbe)
        GTEST_SKIP() << "this process's operator new is not the test binary's own";

    VoPlainEngineCalls kPlain;
    auto kNewsOfCalls = [&] {
        unsigned long ulBefore = g_ulNews.load();
        for (unsigned int ui = 0; ui < 10; ++ui)
            kPlain.Run();
        return g_ulNews.load() - ulBefore;
    };

    EXPECT_GT(kNewsOfCalls(), 0u);  // switched on, the lines are allocated and counted
    VoMainStandIn::EnableCallLog(false);
    VoMainStandIn::ClearCalls();
    EXPECT_EQ(kNewsOfCalls(), 0u);
    EXPECT_THAT(VoMainStandIn::GetCalls(), ::testing::IsEmpty());
}
}
