#include "VoTestSupport.h"

#include <VoMainStandIn.h>
#include <VoTMapBase.h>

#include <mutex>
#include <sstream>
#include <string.h>
#include <thread>

namespace
{
std::vector<VoOutputEvent> g_kOutputs;
// Assertions may be raised on threads a test starts.
std::mutex g_kAssertsLock;
std::vector<VoAssertEvent> g_kAsserts;

void CaptureOutput(VoOutputKind eKind, const char* pcText, const char* pcTitle, void*)
{
    g_kOutputs.push_back(VoOutputEvent{eKind, pcText ? pcText : "", pcTitle ? pcTitle : ""});
}

void CaptureAssert(const char* pcExpression, const char* pcFile, int iLine)
{
    std::lock_guard<std::mutex> kLock(g_kAssertsLock);
    g_kAsserts.push_back(
        VoAssertEvent{pcExpression ? pcExpression : "", pcFile ? pcFile : "", iLine});
}

// The pool's refills belong to the process, not to the test that happened to need one.
bool IsPoolRefill(const VoMemBlockInfo& kInfo)
{
    // Compares the tag's text, not its address; a block without a function name counts as the
    // test's own.
    return kInfo.m_pcFunction &&
        strcmp(kInfo.m_pcFunction, VoTAbstractPoolAllocator<unsigned int>::ms_pcRefillTag) ==
        0;
}

void CountBlock(const void*, const VoMemBlockInfo& kInfo, void* pvUser)
{
    // pvUser is the counter that VoCountTestBlocks passes in.
    if (!IsPoolRefill(kInfo))
        ++*static_cast<unsigned int*>(pvUser);
}

void DescribeBlock(const void* pvMemory, const VoMemBlockInfo& kInfo, void* pvUser)
{
    if (IsPoolRefill(kInfo))
        return;
    std::ostringstream& kOut = *static_cast<std::ostringstream*>(pvUser);
    kOut << "  " << kInfo.m_stSize << " bytes from "
         << (kInfo.m_pcFunction ? kInfo.m_pcFunction : "?") << " ("
         << (kInfo.m_pcFile ? kInfo.m_pcFile : "?") << ":" << kInfo.m_iLine << ")\n";
}
}

unsigned int VoCountTestBlocks()
{
    unsigned int uiCount = 0;
    VoMemTracker::ForEachLiveBlock(&CountBlock, &uiCount);
    return uiCount;
}

bool VoRunOnTwoThreads(const std::function<bool(unsigned int uiThread)>& kWork)
{
    // Each thread writes a flag of its own, and both are read only after the joins, so no lock is
    // needed.
    bool bFirst = false;
    bool bSecond = false;
    std::thread kFirst([&] { bFirst = kWork(1); });
    std::thread kSecond([&] { bSecond = kWork(2); });
    kFirst.join();
    kSecond.join();
    return bFirst && bSecond;
}

VoPoolDrain::VoPoolDrain()
{
    typedef VoTAbstractPoolAllocator<unsigned int> Pool;
    // Stops as soon as the free list is empty, since one more AllocateNode would need a refill.
    while (Pool::ms_pkFreeMem)
        m_kNodes.push_back(VoTPointerAllocator<unsigned int>::AllocateNode());
}

VoPoolDrain::~VoPoolDrain()
{
    for (void* pvNode : m_kNodes)
        VoTPointerAllocator<unsigned int>::FreeNode(pvNode);
}

void VoTest::SetUp()
{
    // Tests script what loading a library file gives; the plugin tests install the
    // plugin loader themselves.
    VoMainStandIn::Reset();
    VoMainStandIn::SetLibraryLoader(&VoMainStandIn::GetScriptedLoader());
    VoMainStandIn::EnableCallLog(true);  // tests read what the toolkit asked the engine
    g_kOutputs.clear();
    g_kAsserts.clear();
    VoSetOutputListener(&CaptureOutput, 0);
    VoSetAssertHandler(&CaptureAssert);
    VoMemTracker::FailAllocation(0);
    // Counted last, so that whatever the steps above allocate or free is already in the number to
    // compare with.
    m_uiLiveBlocksAtStart = VoCountTestBlocks();
}

void VoTest::TearDown()
{
    VoMemTracker::FailAllocation(0);
    VoSetOutputListener(0, 0);
    // From here on nothing is recorded, so the reset below cannot add assertions to the test's.
    VoSetAssertHandler(0);
    VoMainStandIn::Reset();  // also back to the plugin loader
    VoMainStandIn::EnableCallLog(false);

    // Counted after the reset, so that blocks the reset frees are not held against the test.
    unsigned int uiLive = VoCountTestBlocks();
    // A lower number fails too: with 10 blocks before and 9 after, the test freed one that was not
    // its own.
    if (uiLive != m_uiLiveBlocksAtStart)
    {
        std::ostringstream kOut;
        VoMemTracker::ForEachLiveBlock(&DescribeBlock, &kOut);
        ADD_FAILURE() << "engine blocks alive: " << uiLive << " after the test, "
                      << m_uiLiveBlocksAtStart << " before it\n"
                      << kOut.str();
    }
    for (const VoAssertEvent& kAssert : g_kAsserts)
    {
        ADD_FAILURE() << "unexpected assertion \"" << kAssert.m_kExpression << "\" at "
                      << kAssert.m_kFile << ":" << kAssert.m_iLine;
    }
    g_kAsserts.clear();
}

const std::vector<VoOutputEvent>& VoTest::Outputs() const
{
    // This is the live record, not a copy: later outputs appear in it, and ClearOutputs empties
    // it.
    return g_kOutputs;
}

std::vector<std::string> VoTest::Logs() const
{
    std::vector<std::string> kLogs;
    for (const VoOutputEvent& kEvent : g_kOutputs)
    {
        if (kEvent.m_eKind == VO_OUTPUT_LOG)
            kLogs.push_back(kEvent.m_kText);
    }
    return kLogs;
}

std::vector<VoOutputEvent> VoTest::Boxes() const
{
    std::vector<VoOutputEvent> kBoxes;
    for (const VoOutputEvent& kEvent : g_kOutputs)
    {
        if (kEvent.m_eKind == VO_OUTPUT_MESSAGE_BOX)
            kBoxes.push_back(kEvent);
    }
    return kBoxes;
}

void VoTest::ClearOutputs()
{
    g_kOutputs.clear();
}

std::vector<VoAssertEvent> VoTest::TakeAsserts()
{
    std::lock_guard<std::mutex> kLock(g_kAssertsLock);
    std::vector<VoAssertEvent> kAsserts;
    // Taking and emptying are one step under the lock, so an assertion from another thread lands
    // either in this result or in the next.
    kAsserts.swap(g_kAsserts);
    return kAsserts;
}

std::vector<std::string> VoTest::TakeAssertExpressions()
{
    std::vector<std::string> kExpressions;
    for (const VoAssertEvent& kAssert : TakeAsserts())
        kExpressions.push_back(kAssert.m_kExpression);
    return kExpressions;
}

std::vector<std::string> VoTest::CallsStartingWith(
    std::initializer_list<const char*> kPrefixes)
{
    std::vector<std::string> kSelected;
    for (const std::string& kCall : VoMainStandIn::GetCalls())
    {
        for (const char* pcPrefix : kPrefixes)
        {
            // With position 0, rfind tries only the start of the line.
            if (kCall.rfind(pcPrefix, 0) == 0)
            {
                kSelected.push_back(kCall);
                // A line that matches two prefixes, such as "VoNode::" and "VoNode::GetAt", is
                // listed once.
                break;
            }
        }
    }
    return kSelected;
}
