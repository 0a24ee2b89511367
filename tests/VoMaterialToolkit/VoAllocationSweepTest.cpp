// The allocation-failure sweep: each scenario runs once to count the engine allocations
// it makes, then once for every k with the k-th of them failing. For every k the run
// must not crash, leak or touch missing memory (the sanitizer build watches the last
// two), must end in a state the toolkit allows, and must never report a success that
// the run without failures does not give, nor succeed with fewer libraries loaded.
// Whatever a failed run leaves out must reach the user: a false result, a box or a log
// entry that the run without failures does not show.

#include "VoTestSupport.h"

#include <VoMainStandIn.h>
#include <VoMaterial.h>
#include <VoMaterialHelpers.h>
#include <VoMaterialLibrary.h>
#include <VoMaterialToolkit.h>
#include <VoRenderer.h>
#include <VoScene.h>

#include <gmock/gmock.h>

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{
// What one run of a scenario shows: its result and what the engine holds afterwards,
// each as a list of texts, and every box and log entry it produced.
struct Outcome
{
    bool m_bToolkit = false;  // CreateToolkit gave a toolkit
    bool m_bResult = false;
    std::vector<std::string> m_kShaderLibraries;    // registered
    std::vector<std::string> m_kParserLibraries;    // run, with their counts
    std::vector<std::string> m_kMaterialLibraries;  // loaded
    std::vector<std::string> m_kDirectories;        // shader program directories
    std::vector<std::string> m_kAnswers;            // lookups and application strings
    std::vector<VoOutputEvent> m_kOutputs;
};

// Whether kOutcome said something that kBase did not: a box or log entry of its own.
bool SaidMore(const Outcome& kOutcome, const Outcome& kBase)
{
    std::multiset<std::string> kBaseTexts;
    for (const VoOutputEvent& kEvent : kBase.m_kOutputs)
        kBaseTexts.insert(kEvent.m_kTitle + "\n" + kEvent.m_kText);
    for (const VoOutputEvent& kEvent : kOutcome.m_kOutputs)
    {
        auto kIt = kBaseTexts.find(kEvent.m_kTitle + "\n" + kEvent.m_kText);
        if (kIt == kBaseTexts.end())
            return true;
        kBaseTexts.erase(kIt);
    }
    return false;
}

class VoAllocationSweepTest : public VoTest
{
protected:
    typedef std::function<Outcome()> Scenario;
    typedef std::function<void(const Outcome& kBase, const Outcome& kFailed)> Rules;

    // Runs kScenario without failures, then once for each k with the k-th allocation
    // failing, and holds every run to kRules and to the checks all scenarios share.
    void Sweep(const Scenario& kScenario, const Rules& kRules)
    {
        unsigned int uiLiveBefore = VoCountTestBlocks();
        unsigned int uiCountBefore = VoMemTracker::GetAllocationCount();
        Outcome kBase = RunOnce(kScenario);
        unsigned int uiAllocations = VoMemTracker::GetAllocationCount() - uiCountBefore;
        ASSERT_GT(uiAllocations, 0u);
        ASSERT_EQ(VoCountTestBlocks(), uiLiveBefore) << "the run without failures leaks";
        TakeAsserts();

        for (unsigned int uiFail = 1; uiFail <= uiAllocations; ++uiFail)
        {
            SCOPED_TRACE(::testing::Message() << "allocation " << uiFail << " of "
                                              << uiAllocations << " fails");
            unsigned int uiStart = VoMemTracker::GetAllocationCount();
            VoMemTracker::FailAllocation(uiFail);
            Outcome kFailed = RunOnce(kScenario);
            VoMemTracker::FailAllocation(0);
            // The run reached the allocation meant to fail.
            ASSERT_GE(VoMemTracker::GetAllocationCount() - uiStart, uiFail);
            ASSERT_EQ(VoCountTestBlocks(), uiLiveBefore) << "engine blocks leak";
            // Assertions are the debug report of the refused allocation; not checked here.
            TakeAsserts();
            kRules(kBase, kFailed);
            if (HasFatalFailure())
                return;
        }
    }

    // One run with the output captured and the engine back to its fresh state after it.
    Outcome RunOnce(const Scenario& kScenario)
    {
        ClearOutputs();
        VoMainStandIn::ClearCalls();
        Outcome kOutcome = kScenario();
        kOutcome.m_kOutputs = Outputs();
        VoMaterialToolkit::DestroyToolkit();
        ResetEngine();
        return kOutcome;
    }

    // A fresh engine that keeps the library loader the test installed.
    static void ResetEngine()
    {
        VoLibraryLoader* pkLoader = VoMainStandIn::SetLibraryLoader(0);
        VoMainStandIn::Reset();
        VoMainStandIn::SetLibraryLoader(pkLoader);
    }
};

// ---- Loading and the material directory ----

// ---- The description catalogue and application strings ----

TEST_F(VoAllocationSweepTest, CatalogueLookupsAndApplicationStrings)
{
    const char* const apcNames[] = {"Stone", "Water", "Ice", "Missing", "Stone"};
    auto kScenario = [&] {
        Outcome kOutcome;
        VoMainStandIn::AddMaterialLibrary("C:\\m\\a.dlm", {"Stone", "Water"});
        VoMainStandIn::AddMaterialLibrary("C:\\m\\b.dlm", {"Ice", "Stone"});
        VoPoolDrain kDrain;
        VoMaterialToolkit* pkToolkit = VoMaterialToolkit::CreateToolkit();
        if (!pkToolkit)
            return kOutcome;
        kOutcome.m_bResult = true;
        for (const char* pcName : apcNames)
        {
            VoShaderDesc* pkDesc = pkToolkit->GetMaterialDesc(pcName);
            // The stand-in's own reading of which library's description it is.
            std::string kFrom;
            for (unsigned int ui = 0; pkDesc && ui < 2; ++ui)
            {
                VoMaterialLibrary* pkLibrary = VoMaterialLibrary::GetMaterialLibrary(ui);
                for (VoShaderDesc* pk = pkLibrary->GetFirstDescription(); pk && kFrom.empty();
                     pk = pkLibrary->GetNextDescription())
                {
                    if (pk == pkDesc)
                        kFrom = pkLibrary->GetLibraryFile();
                }
            }
            kOutcome.m_kAnswers.push_back(std::string(pcName) + " from " +
                (pkDesc ? kFrom : "nowhere"));
        }
        for (const char* pcName : {"Stone", "Water"})
        {
            bool bSet = pkToolkit->SetAppStringForMaterialDesc(pcName, "shown in the host");
            const char* pcString = pkToolkit->GetAppStringForMaterialDesc(pcName);
            kOutcome.m_kAnswers.push_back(std::string(pcName) + (bSet ? " set" : " not set") +
                " reads " + (pcString ? pcString : "null"));
        }
        VoMaterialToolkit::UnloadShaders();
        kOutcome.m_kAnswers.push_back(
            std::string("after unloading ") + (pkToolkit->GetAppStringForMaterialDesc("Stone")
                                                     ? "a string"
                                                     : "no string"));
        return kOutcome;
    };
    Sweep(kScenario, [](const Outcome& kBase, const Outcome& kFailed) {
        if (!kFailed.m_bResult)
        {
            // No toolkit could be made: nothing was asked.
            EXPECT_TRUE(kFailed.m_kAnswers.empty());
            return;
        }
        ASSERT_EQ(kFailed.m_kAnswers.size(), kBase.m_kAnswers.size());
        for (size_t st = 0; st < 5; ++st)
        {
            // A description is found whether or not it can be recorded.
            EXPECT_EQ(kFailed.m_kAnswers[st], kBase.m_kAnswers[st]);
        }
        for (size_t st = 5; st < 7; ++st)
        {
            // A string that was not stored is never read back, and the refusal is said.
            const std::string& kAnswer = kFailed.m_kAnswers[st];
            if (kAnswer != kBase.m_kAnswers[st])
            {
                EXPECT_THAT(kAnswer, ::testing::EndsWith("not set reads null"));
                EXPECT_TRUE(SaidMore(kFailed, kBase));
            }
        }
        EXPECT_EQ(kFailed.m_kAnswers[7], "after unloading no string");
    });
}

// ---- Scene registration ----

TEST_F(VoAllocationSweepTest, RegisteringMaterialsWithFailingShaders)
{
    // Five distinct names fail (one of them twice), one computes, one slot has none.
    const char* const apcFailing[] = {"Brick", "Glass", "Moss", "Brick", "Tar", "Zinc"};
    auto kScenario = [&] {
        Outcome kOutcome;
        VoMainStandIn::SetRendererPresent(true);
        VoMainStandIn::AddMaterialLibrary("C:\\m\\a.dlm", {"Stone"});
        VoMainStandIn::CreateFragmentMaterial("Cached", false, false, false);
        std::deque<VoGeometry> kGeometries(3);
        for (size_t st = 0; st < 6; ++st)
        {
            kGeometries[st % 2].AddMaterialSlot(
                VoMainStandIn::CreateMaterial(apcFailing[st]));
        }
        kGeometries[2].AddMaterialSlot(VoMainStandIn::CreateMaterial("Stone"));
        kGeometries[2].AddMaterialSlot(0);
        VoNode kRoot;
        for (unsigned int ui = 0; ui < 3; ++ui)
            kRoot.SetAt(ui * 2, &kGeometries[ui]);

        VoMaterialToolkit* pkToolkit = VoMaterialToolkit::CreateToolkit();
        kOutcome.m_bToolkit = pkToolkit != 0;
        if (pkToolkit)
            pkToolkit->SetMaterialDirectory("C:\\m\\Shaders", false);
        VoRenderer kRenderer;
        kOutcome.m_bResult = VoMaterialHelpers::RegisterMaterials(&kRoot, &kRenderer);
        kOutcome.m_kDirectories = VoMainStandIn::GetShaderProgramDirectories();
        for (unsigned int ui = 0; ui < kGeometries[2].GetMaterialCount(); ++ui)
        {
            kOutcome.m_kAnswers.push_back(
                kGeometries[2].HasCachedShader(ui) ? "cached" : "not cached");
        }
        return kOutcome;
    };
    Sweep(kScenario, [&](const Outcome& kBase, const Outcome& kFailed) {
        ASSERT_FALSE(kBase.m_bResult);
        EXPECT_FALSE(kFailed.m_bResult);
        EXPECT_EQ(kFailed.m_kAnswers, kBase.m_kAnswers);
        // Without a toolkit there is no material directory to hand over.
        if (kFailed.m_kDirectories != kBase.m_kDirectories && kFailed.m_bToolkit)
        {
            EXPECT_TRUE(SaidMore(kFailed, kBase));
        }
        // Every failed name reaches the log, in the report or on its own.
        for (const char* pcName : apcFailing)
        {
            bool bLogged = false;
            for (const VoOutputEvent& kEvent : kFailed.m_kOutputs)
            {
                if (kEvent.m_eKind == VO_OUTPUT_LOG &&
                    kEvent.m_kText.find(std::string("\"") + pcName + "\"") != std::string::npos)
                    bLogged = true;
                if (kEvent.m_eKind == VO_OUTPUT_LOG &&
                    kEvent.m_kText.find(std::string("\n") + pcName + "\n") != std::string::npos)
                    bLogged = true;
            }
            EXPECT_TRUE(bLogged) << pcName;
        }
    });
}
}
