// The main function of the Windows test programs. It runs the tests on a thread of its
// own and returns only once every other thread of the process has ended.
//
// GoogleTest on Windows starts, for each thread that uses its per-thread state (a trace,
// a failure report), a thread that waits until that one ends. A process whose main
// thread exits while such a thread still waits is one that wine 8 at times kills with
// SIGSEGV as it exits: about one test process in two thousand died so, after its tests
// had passed. Here the tests' own thread ends first, its watcher then ends on its own,
// and the process exits with no thread but this one.

#include "VoTestMain.h"

#include <gmock/gmock.h>

#include <windows.h>

#include <tlhelp32.h>

#include <stdio.h>
#include <vector>

namespace
{
DWORD g_uiMainThreadId = 0;

struct Arguments
{
    int m_iArgc;
    char** m_ppcArgv;
    int m_iResult;
};

DWORD WINAPI RunTests(LPVOID pvArguments)
{
    Arguments& kArguments = *static_cast<Arguments*>(pvArguments);
    testing::InitGoogleMock(&kArguments.m_iArgc, kArguments.m_ppcArgv);
    kArguments.m_iResult = RUN_ALL_TESTS();
    return 0;
}

// Waits up to uiMilliseconds in all for every thread of this process but the calling
// one to end; answers how many are still running then (or -1 when they cannot be
// listed).
int WaitForOtherThreads(DWORD uiMilliseconds)
{
    DWORD uiStart = GetTickCount();
    for (;;)
    {
        HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
        if (hSnapshot == INVALID_HANDLE_VALUE)
            return -1;
        std::vector<DWORD> kOthers;
        THREADENTRY32 kEntry;
        kEntry.dwSize = sizeof(kEntry);
        for (BOOL bMore = Thread32First(hSnapshot, &kEntry); bMore;
             bMore = Thread32Next(hSnapshot, &kEntry))
        {
            if (kEntry.th32OwnerProcessID == GetCurrentProcessId() &&
                kEntry.th32ThreadID != GetCurrentThreadId())
                kOthers.push_back(kEntry.th32ThreadID);
        }
        CloseHandle(hSnapshot);
        DWORD uiElapsed = GetTickCount() - uiStart;
        if (kOthers.empty() || uiElapsed >= uiMilliseconds)
            return static_cast<int>(kOthers.size());
        HANDLE hThread = OpenThread(SYNCHRONIZE, FALSE, kOthers[0]);
        if (hThread)
        {
            WaitForSingleObject(hThread, uiMilliseconds - uiElapsed);
            CloseHandle(hThread);
        }
        else
            Sleep(1);
    }
}
}

unsigned long VoGetTestMainThreadId()
{
    return g_uiMainThreadId;
}

int main(int argc, char** argv)
{
    g_uiMainThreadId = GetCurrentThreadId();
    Arguments kArguments{argc, argv, 1};
    // The stack the program's header asks for, as the main thread has.
    HANDLE hTests = CreateThread(0, 0, &RunTests, &kArguments, 0, 0);
    if (!hTests)
    {
        fprintf(stderr, "VoTestMain: the tests' thread cannot be started (error %lu)\n",
            GetLastError());
        return 1;
    }
    WaitForSingleObject(hTests, INFINITE);
    CloseHandle(hTests);
    int iLeft = WaitForOtherThreads(60000);
    if (iLeft != 0)
    {
        fprintf(stderr, "VoTestMain: %d other threads still run at the end of the tests\n",
            iLeft);
        return 1;
    }
    return kArguments.m_iResult;
}
