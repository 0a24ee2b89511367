// The Windows test programs run their tests on a thread of their own, so that the main
// thread ends the process only after the thread that GoogleTest starts to watch the
// tests' thread has ended (VoTestMain.cpp says why that matters under wine).

#include "VoTestMain.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

namespace
{
// The thread of this process that was made first, by its creation time; 0 when the
// threads cannot be listed or their times read.
DWORD FirstThreadOfThisProcess()
{
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (hSnapshot == INVALID_HANDLE_VALUE)
        return 0;
    DWORD uiFirst = 0;
    ULONGLONG ullFirstTime = 0;
    THREADENTRY32 kEntry;
    kEntry.dwSize = sizeof(kEntry);
    for (BOOL bMore = Thread32First(hSnapshot, &kEntry); bMore;
         bMore = Thread32Next(hSnapshot, &kEntry))
    {
        if (kEntry.th32OwnerProcessID != GetCurrentProcessId())
            continue;
        HANDLE hThread =
            OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, kEntry.th32ThreadID);
        FILETIME kCreated, kExited, kKernel, kUser;
        if (hThread && GetThreadTimes(hThread, &kCreated, &kExited, &kKernel, &kUser))
        {
            ULONGLONG ullTime = (static_cast<ULONGLONG>(kCreated.dwHighDateTime) << 32) |
                kCreated.dwLowDateTime;
            if (uiFirst == 0 || ullTime < ullFirstTime)
            {
                uiFirst = kEntry.th32ThreadID;
                ullFirstTime = ullTime;
            }
        }
        if (hThread)
            CloseHandle(hThread);
    }
    CloseHandle(hSnapshot);
    return uiFirst;
}

// A trace and a failure report use the framework's per-thread state, which must belong
// to the tests' thread: the process's first thread, which ends it, runs no test.
TEST(VoTestProcessTest, TracesAndFailureReportsAreTheTestThreadsNotTheMainThreads)
{
    SCOPED_TRACE("a trace");
    EXPECT_NONFATAL_FAILURE(ADD_FAILURE() << "reported", "reported");
    DWORD uiFirst = FirstThreadOfThisProcess();
    ASSERT_NE(uiFirst, 0u);
    EXPECT_EQ(uiFirst, VoGetTestMainThreadId());
    EXPECT_NE(GetCurrentThreadId(), uiFirst);
}
}
