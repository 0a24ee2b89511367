// The Windows test programs run their tests on a thread of their own, so that the main
// thread ends the process only after the thread that GoogleTest starts to watch the
// tests' thread has ended (VoTestMain.cpp says why that matters under wine).

#include "VoTestMain.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <windows.h>

namespace
{
TEST(VoTestProcessTest, TracesAndFailureReportsAreTheTestThreadsNotTheMainThreads)
{
    SCOPED_TRACE("a trace");
    EXPECT_NONFATAL_FAILURE(ADD_FAILURE() << "reported", "reported");
    EXPECT_NE(VoGetTestMainThreadId(), 0u);
    EXPECT_NE(GetCurrentThreadId(), VoGetTestMainThreadId());
}
}
