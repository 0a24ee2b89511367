#ifndef VOTESTSUPPORT_H
#define VOTESTSUPPORT_H

#include <VoSystem.h>
#include <VoSystemStandIn.h>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

struct VoOutputEvent
{
    VoOutputKind m_eKind;
    std::string m_kText;
    std::string m_kTitle;  // empty for a log entry
};

struct VoAssertEvent
{
    std::string m_kExpression;
    std::string m_kFile;
    int m_iLine;
};

// Base fixture of every test: a fresh stand-in engine whose library loads follow the
// scripted loader (VoMainStandIn::GetScriptedLoader) and whose call log is on, every box, log entry and failed
// assertion (on any thread) captured in order, and a check that the test left no engine block alive
// (the map item pool's refills aside: they live as long as the process) and raised no
// assertion it did not take with TakeAsserts.
class VoTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    const std::vector<VoOutputEvent>& Outputs() const;
    std::vector<std::string> Logs() const;
    std::vector<VoOutputEvent> Boxes() const;
    void ClearOutputs();

    // The assertions raised since the last call; the test takes responsibility for them.
    std::vector<VoAssertEvent> TakeAsserts();

    // The expression texts of TakeAsserts, for comparing in one line.
    std::vector<std::string> TakeAssertExpressions();

    // The lines of the stand-in engine's call log that start with one of the prefixes,
    // in order.
    static std::vector<std::string> CallsStartingWith(
        std::initializer_list<const char*> kPrefixes);

private:
    unsigned int m_uiLiveBlocksAtStart = 0;
};

// The live engine blocks that a test can leave behind: all but the map item pool's
// refills, which live as long as the process.
unsigned int VoCountTestBlocks();

// Runs kWork(1) and kWork(2) on two threads started one after the other, and answers
// whether both returned true.
bool VoRunOnTwoThreads(const std::function<bool(unsigned int uiThread)>& kWork);

// Takes every free node of the map item pool for as long as it lives, so that what runs
// meanwhile has to refill the pool.
class VoPoolDrain
{
public:
    VoPoolDrain();
    ~VoPoolDrain();

    VoPoolDrain(const VoPoolDrain&) = delete;
    VoPoolDrain& operator=(const VoPoolDrain&) = delete;

private:
    std::vector<void*> m_kNodes;
};

// The assertion records that a broken precondition leaves: kExpressions where debug
// assertions are compiled in, none where NDEBUG compiles them out. A test compares it
// with TakeAssertExpressions and checks the fail-safe outcome itself in both builds.
// Violations reported with VoReportAssert are made in every build and are not for this.
inline std::vector<std::string> VoAsserted(std::vector<std::string> kExpressions)
{
    if (!VO_ASSERTS_ENABLED)
        kExpressions.clear();
    return kExpressions;
}

#endif
