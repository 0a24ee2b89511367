#ifndef VOFUZZSUPPORT_H
#define VOFUZZSUPPORT_H

// What every fuzz target shares: a check that stops the run with the failed condition,
// a count of the assertions the code under test raised, and a check that one input left
// no engine block alive. A finding is a crash, a sanitizer report or a failed check.

#include <VoSystem.h>
#include <VoSystemStandIn.h>

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace VoFuzz
{
// Stops the run: libFuzzer saves the input that got here.
[[noreturn]] inline void Fail(const char* pcCondition, const char* pcFile, int iLine)
{
    fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", pcCondition, pcFile, iLine);
    fflush(stderr);
    abort();
}

// The expression texts of the assertions raised since the last TakeAsserts.
inline std::vector<std::string>& AssertLog()
{
    static std::vector<std::string> s_kLog;
    return s_kLog;
}

inline void RecordAssert(const char* pcExpression, const char*, int)
{
    AssertLog().push_back(pcExpression ? pcExpression : "");
}

inline size_t TakeAsserts()
{
    size_t stCount = AssertLog().size();
    AssertLog().clear();
    return stCount;
}

// Live engine blocks, leaving out those whose function-name tag is pcExcept (null: none
// left out), such as the map item pool's refills, which live as long as the process.
inline unsigned int LiveBlocks(const char* pcExcept = 0)
{
    struct Counter
    {
        const char* m_pcExcept;
        unsigned int m_uiCount;
        static void Visit(const void*, const VoMemBlockInfo& kInfo, void* pvUser)
        {
            Counter& kCounter = *static_cast<Counter*>(pvUser);
            if (!kCounter.m_pcExcept || !kInfo.m_pcFunction ||
                std::string(kInfo.m_pcFunction) != kCounter.m_pcExcept)
                ++kCounter.m_uiCount;
        }
    };
    Counter kCounter = {pcExcept, 0};
    VoMemTracker::ForEachLiveBlock(&Counter::Visit, &kCounter);
    return kCounter.m_uiCount;
}

inline void DropOutput(VoOutputKind, const char*, const char*, void*) {}

// Installs the recording handler (and drops log entries and boxes) once; every input
// starts with no assertion and no pending allocation failure.
inline void StartInput()
{
    static bool s_bInstalled = false;
    if (!s_bInstalled)
    {
        VoSetAssertHandler(&RecordAssert);
        VoSetOutputListener(&DropOutput, 0);
        s_bInstalled = true;
    }
    VoMemTracker::FailAllocation(0);
    AssertLog().clear();
}
}

#define VO_FUZZ_CHECK(condition)                                                              \
  ((condition) ? (void)0 : ::VoFuzz::Fail(#condition, __FILE__, __LINE__))

#endif
