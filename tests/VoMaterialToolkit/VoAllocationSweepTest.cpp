// The allocation-failure sweep: each scenario runs once to count the engine allocations
// it makes, then once for every k with the k-th of them failing. For every k the run
// must not crash, leak or touch missing memory (the sanitizer build watches the last
// two), must end in a state the toolkit allows, and must never report a success that
// the run without failures does not give, nor succeed with fewer libraries loaded.
// Whatever a failed run leaves out must reach the user: a false result, a box or a log
// entry that the run without failures does not show.

#include "VoTempTree.h"
#include "VoTestSupport.h"

#include <VoMainStandIn.h>
#include <VoMaterial.h>
#include <VoMaterialHelpers.h>
#include <VoMaterialLibrary.h>
#include <VoMaterialToolkit.h>
#include <VoRenderer.h>
#include <VoSamplePaths.h>
#include <VoScene.h>
#include <VoWin32FileFinder.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using ::testing::IsSubsetOf;

namespace
{
const char SHADER_TITLE[] = "Failure Loading Shader Libraries";
const char PARSER_TITLE[] = "Failure Parsing Files For Shader Libraries";
const char MATERIAL_TITLE[] = "Failure Loading Material Libraries";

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
    std::vector<std::string> m_kAnswers;            // lookups, strings, records
    unsigned int m_uiLeftOut = 0;                   // what a finder says it left out
    std::vector<VoOutputEvent> m_kOutputs;
};

// The call-log lines that start with pcPrefix and end with pcSuffix.
std::vector<std::string> Calls(const char* pcPrefix, const std::string& kSuffix)
{
    std::vector<std::string> kCalls;
    for (const std::string& kCall : VoMainStandIn::GetCalls())
    {
        if (kCall.rfind(pcPrefix, 0) == 0 && kCall.size() >= kSuffix.size() &&
            kCall.compare(kCall.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
            kCalls.push_back(kCall);
    }
    return kCalls;
}

// The texts of the boxes titled pcTitle.
std::vector<std::string> BoxTexts(const Outcome& kOutcome, const char* pcTitle)
{
    std::vector<std::string> kTexts;
    for (const VoOutputEvent& kEvent : kOutcome.m_kOutputs)
    {
        if (kEvent.m_eKind == VO_OUTPUT_MESSAGE_BOX && kEvent.m_kTitle == pcTitle)
            kTexts.push_back(kEvent.m_kText);
    }
    return kTexts;
}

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

bool Fewer(const std::vector<std::string>& kSome, const std::vector<std::string>& kAll)
{
    return kSome.size() < kAll.size();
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
            SCOPED_TRACE(::testing::Message()
                << "allocation " << uiFail << " of " << uiAllocations << " fails");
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

    // Loads the material path with a material directory set, then hands the directories
    // over, as a host does.
    static Outcome LoadScenario(const std::string& kMaterialPath,
        const std::string& kMaterialDirectory)
    {
        Outcome kOutcome;
        VoMaterialToolkit* pkToolkit = VoMaterialToolkit::CreateToolkit();
        if (!pkToolkit)
            return kOutcome;
        kOutcome.m_bToolkit = true;
        pkToolkit->SetMaterialDirectory(kMaterialDirectory.c_str(), false);
        kOutcome.m_bResult = pkToolkit->LoadFromDLL(kMaterialPath.c_str());
        VoMaterialToolkit::UpdateMaterialDirectory();
        kOutcome.m_kShaderLibraries = VoMainStandIn::GetRegisteredShaderLibraries();
        kOutcome.m_kParserLibraries = Calls("VoShaderFactory::LoadAndRunParserLibrary(", "");
        kOutcome.m_kMaterialLibraries =
            Calls("VoMaterialLibrary::LoadMaterialLibraryDLL(", " -> true");
        kOutcome.m_kDirectories = VoMainStandIn::GetShaderProgramDirectories();
        return kOutcome;
    }

    // What every run of LoadScenario must keep to.
    static void LoadRules(const Outcome& kBase, const Outcome& kFailed)
    {
        if (!kFailed.m_bToolkit)
        {
            // CreateToolkit answered null, which the host sees: nothing else happened.
            EXPECT_FALSE(kFailed.m_bResult);
            EXPECT_TRUE(kFailed.m_kShaderLibraries.empty() &&
                kFailed.m_kParserLibraries.empty() && kFailed.m_kMaterialLibraries.empty() &&
                kFailed.m_kDirectories.empty());
            return;
        }
        EXPECT_THAT(kFailed.m_kShaderLibraries, IsSubsetOf(kBase.m_kShaderLibraries));
        EXPECT_THAT(kFailed.m_kParserLibraries, IsSubsetOf(kBase.m_kParserLibraries));
        EXPECT_THAT(kFailed.m_kMaterialLibraries, IsSubsetOf(kBase.m_kMaterialLibraries));
        if (kFailed.m_bResult)
        {
            EXPECT_TRUE(kBase.m_bResult) << "a success the run without failures does not give";
            EXPECT_EQ(kFailed.m_kShaderLibraries, kBase.m_kShaderLibraries)
                << "a success with fewer shader libraries";
        }
        // Nothing loaded at all: the path could not be kept, which the log says.
        bool bNothing = kFailed.m_kShaderLibraries.empty() &&
            kFailed.m_kParserLibraries.empty() && kFailed.m_kMaterialLibraries.empty();
        bool bRefusedWhole = bNothing && !kFailed.m_bResult && SaidMore(kFailed, kBase);
        // Each kind that lost a library says so in its own box (a shader library also
        // fails the result), unless the whole load was refused.
        if (Fewer(kFailed.m_kShaderLibraries, kBase.m_kShaderLibraries))
        {
            EXPECT_FALSE(kFailed.m_bResult);
        }
        const struct
        {
            const std::vector<std::string>& m_kFailed;
            const std::vector<std::string>& m_kBase;
            const char* m_pcTitle;
        } akKinds[] = {
            {kFailed.m_kShaderLibraries, kBase.m_kShaderLibraries, SHADER_TITLE},
            {kFailed.m_kParserLibraries, kBase.m_kParserLibraries, PARSER_TITLE},
            {kFailed.m_kMaterialLibraries, kBase.m_kMaterialLibraries, MATERIAL_TITLE},
        };
        for (const auto& kKind : akKinds)
        {
            if (!Fewer(kKind.m_kFailed, kKind.m_kBase) || bRefusedWhole)
                continue;
            EXPECT_NE(BoxTexts(kFailed, kKind.m_pcTitle), BoxTexts(kBase, kKind.m_pcTitle))
                << kKind.m_pcTitle << ": a library left out without a word";
        }
        if (kFailed.m_kDirectories != kBase.m_kDirectories)
        {
            EXPECT_TRUE(SaidMore(kFailed, kBase)) << "directories left out without a word";
        }
    }

    // Makes a fresh tree of nParsers parser libraries (3 shaders each), nShaders shader
    // libraries and nMaterials material libraries, spread over the library directory and
    // one sub-directory, and answers what scripts all of them to load; the engine's reset
    // after each run empties the script, so each run scripts them again.
    std::function<void()> ScriptedTree(unsigned int uiParsers, unsigned int uiShaders,
        unsigned int uiMaterials)
    {
        std::string kLibraryPath = MaterialPath() + "\\Lib\\VC80\\";
        m_kTree.Dir("m/Lib/VC80/sub");
        auto kAdd = [&](unsigned int ui, const char* pcExtension) {
            std::string kName =
                (ui % 2 ? "sub/lib" : "lib") + std::to_string(ui) + pcExtension;
            m_kTree.File("m/Lib/VC80/" + kName);
            std::replace(kName.begin(), kName.end(), '/', '\\');
            return kLibraryPath + kName;
        };
        std::vector<std::string> kParsers, kShaders, kMaterials;
        for (unsigned int ui = 0; ui < uiParsers; ++ui)
            kParsers.push_back(kAdd(ui, ".dp9"));
        for (unsigned int ui = 0; ui < uiShaders; ++ui)
            kShaders.push_back(kAdd(ui, ".dl9"));
        for (unsigned int ui = 0; ui < uiMaterials; ++ui)
            kMaterials.push_back(kAdd(ui, ".dlm"));
        return [=] {
            VoScriptedLoader& kScript = VoMainStandIn::GetScriptedLoader();
            for (const std::string& kPath : kParsers)
                kScript.SetParserLibrary(kPath.c_str(), 3);
            for (const std::string& kPath : kShaders)
                kScript.SetShaderLibrary(kPath.c_str(), true);
            for (size_t st = 0; st < kMaterials.size(); ++st)
            {
                kScript.SetMaterialLibrary(kMaterials[st].c_str(), true,
                    {"Desc" + std::to_string(st)});
            }
        };
    }

    std::string MaterialPath() const { return m_kTree.Path("m"); }

    // A fresh engine that keeps the library loader the test installed.
    static void ResetEngine()
    {
        VoLibraryLoader* pkLoader = VoMainStandIn::SetLibraryLoader(0);
        VoMainStandIn::Reset();
        VoMainStandIn::SetLibraryLoader(pkLoader);
    }

    VoTempTree m_kTree;
};

// ---- Loading and the material directory ----

TEST_F(VoAllocationSweepTest, LoadingTheSampleTree)
{
    // The sample's real plugins, through the engine's own loader.
    VoMainStandIn::SetLibraryLoader(0);
    std::string kMaterialPath = VO_SAMPLE_MATERIAL_PATH;
    std::string kDirectory = VO_SAMPLE_MATERIAL_DIRECTORY;
    Sweep([&] { return LoadScenario(kMaterialPath, kDirectory); }, &LoadRules);
}

TEST_F(VoAllocationSweepTest, LoadingATreeWhoseLibrariesAllLoad)
{
    std::function<void()> kScript = ScriptedTree(2, 3, 3);
    Sweep(
        [&] {
            kScript();
            return LoadScenario(MaterialPath(), m_kTree.Path("dir"));
        },
        [](const Outcome& kBase, const Outcome& kFailed) {
            ASSERT_TRUE(kBase.m_bResult);
            ASSERT_EQ(kBase.m_kMaterialLibraries.size(), 3u);
            LoadRules(kBase, kFailed);
        });
}

TEST_F(VoAllocationSweepTest, LoadingSixtyMaterialLibrariesPastTheFindersFirstGrowth)
{
    std::function<void()> kScript = ScriptedTree(1, 1, 60);
    Sweep(
        [&] {
            kScript();
            return LoadScenario(MaterialPath(), m_kTree.Path("dir"));
        },
        [](const Outcome& kBase, const Outcome& kFailed) {
            ASSERT_EQ(kBase.m_kMaterialLibraries.size(), 60u);
            LoadRules(kBase, kFailed);
        });
}

TEST_F(VoAllocationSweepTest, LoadingATreeWithLibrariesLeftOutOfTheSearch)
{
    // A shader and a material library whose full paths come to 260 characters: each
    // search leaves one out and makes the note of it, whose allocation is swept too.
    std::function<void()> kScript = ScriptedTree(1, 2, 2);
    const size_t stPrefix = (MaterialPath() + "\\Lib\\VC80\\").size();
    ASSERT_LT(stPrefix + 10, 260u) << "the temporary folder's path is too long for this test";
    for (const char* pcExtension : {".dl9", ".dlm"})
        m_kTree.File("m/Lib/VC80/" + std::string(260 - stPrefix - 4, 'n') + pcExtension);
    const unsigned int uiNotesBefore =
        VoMemTracker::GetAllocationCount("VoWin32FileFinder::LeaveOut");
    Sweep(
        [&] {
            kScript();
            return LoadScenario(MaterialPath(), m_kTree.Path("dir"));
        },
        [](const Outcome& kBase, const Outcome& kFailed) {
            ASSERT_FALSE(kBase.m_bResult);
            LoadRules(kBase, kFailed);
            bool bRefusedWhole = !kFailed.m_bToolkit;
            for (const VoOutputEvent& kEvent : kFailed.m_kOutputs)
            {
                if (kEvent.m_kText.find("no memory to copy the material path") !=
                    std::string::npos)
                    bRefusedWhole = true;
            }
            if (bRefusedWhole)
                return;
            // What the searches left out reaches each kind's box, whatever failed (a
            // record refused too makes more than one).
            for (const char* pcTitle : {SHADER_TITLE, MATERIAL_TITLE})
            {
                std::vector<std::string> kTexts = BoxTexts(kFailed, pcTitle);
                EXPECT_TRUE(std::any_of(kTexts.begin(), kTexts.end(),
                    [](const std::string& kText) {
                        return kText.find("Entries left out of the search: ") !=
                            std::string::npos;
                    }))
                    << pcTitle;
            }
        });
    EXPECT_GT(VoMemTracker::GetAllocationCount("VoWin32FileFinder::LeaveOut"), uiNotesBefore)
        << "no note of what a search left out was made, so none was swept";
}

// ---- A finder walk ----

TEST_F(VoAllocationSweepTest, FinderWalkOverSixtyDirectories)
{
    // Sixty directories with more records than the first slot block holds. Where this
    // platform's tests can make links, they lie outside the walked directory and are
    // reached through a link, below which the walk remembers every directory it lists:
    // more than it remembers without the heap.
    std::string kSixty = "top/";
    m_kTree.Dir("top");
    if (m_kTree.Link("top/via", "../outside", true))
        kSixty = "outside/";
    for (unsigned int ui = 0; ui < 60; ++ui)
    {
        std::string kDirectory = kSixty + "d" + std::to_string(ui) + "/";
        m_kTree.File(kDirectory + "f.dl9", ui);
        m_kTree.File(kDirectory + "x.txt");
        if (ui % 10 == 0)
            m_kTree.File(kDirectory + "deeper/g.DL9", 7);
    }
    // And one file whose full path comes to 260 characters: every walk leaves it out,
    // and makes the note of it, whose allocation is swept too.
    std::string kRoot = m_kTree.Path("top") + "\\";
    const std::string kTooLong = std::string(260 - kRoot.size() - 4, 'n') + ".dl9";
    m_kTree.File("top/" + kTooLong);
    const unsigned int uiBaseLeftOut = fs::exists(m_kTree.Native("top/" + kTooLong)) ? 1 : 0;
    if (kSixty == "outside/")
    {
        // The walk's table of directories moves to the heap: that allocation is swept.
        unsigned int uiBefore = VoMemTracker::GetAllocationCount("VoWin32FileFinder::Find");
        VoWin32FileFinder kFinder(kRoot.c_str(), true, ".dl9");
        ASSERT_GT(VoMemTracker::GetAllocationCount("VoWin32FileFinder::Find"), uiBefore);
    }
    auto kScenario = [&] {
        Outcome kOutcome;
        VoWin32FileFinder kFinder(kRoot.c_str(), true, ".dl9");
        while (VoWin32FoundFile* pkFile = kFinder.GetNextFile())
        {
            kOutcome.m_kAnswers.push_back(
                std::string(pkFile->m_strPath) + " " + std::to_string(pkFile->m_uiSize));
        }
        kOutcome.m_uiLeftOut = kFinder.GetLeftOutCount();
        return kOutcome;
    };
    Sweep(kScenario, [&](const Outcome& kBase, const Outcome& kFailed) {
        ASSERT_EQ(kBase.m_kAnswers.size(), 66u);
        ASSERT_EQ(kBase.m_uiLeftOut, uiBaseLeftOut);
        EXPECT_THAT(kFailed.m_kAnswers, IsSubsetOf(kBase.m_kAnswers));
        // The count needs no allocation: whatever failed, nothing is uncounted.
        EXPECT_GE(kFailed.m_uiLeftOut, kBase.m_uiLeftOut);
        size_t stMissing = kBase.m_kAnswers.size() - kFailed.m_kAnswers.size();
        if (stMissing == 0)
            return;
        // What is missing is counted (a file, or a directory with all below it), and
        // logged when it is the walk's first loss.
        EXPECT_GT(kFailed.m_uiLeftOut, kBase.m_uiLeftOut)
            << stMissing << " records missing, none counted";
        if (kBase.m_uiLeftOut == 0)
        {
            EXPECT_TRUE(SaidMore(kFailed, kBase)) << stMissing << " records left out silently";
        }
    });
}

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
            kOutcome.m_kAnswers.push_back(
                std::string(pcName) + " from " + (pkDesc ? kFrom : "nowhere"));
        }
        for (const char* pcName : {"Stone", "Water"})
        {
            bool bSet = pkToolkit->SetAppStringForMaterialDesc(pcName, "shown in the host");
            const char* pcString = pkToolkit->GetAppStringForMaterialDesc(pcName);
            kOutcome.m_kAnswers.push_back(std::string(pcName) + (bSet ? " set" : " not set") +
                " reads " + (pcString ? pcString : "null"));
        }
        VoMaterialToolkit::UnloadShaders();
        kOutcome.m_kAnswers.push_back(std::string("after unloading ") +
            (pkToolkit->GetAppStringForMaterialDesc("Stone") ? "a string" : "no string"));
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

// The depth of the first node that a run's scene walk passed over for lack of memory,
// as its log entry gives it; UINT_MAX when the walk passed none over.
unsigned int RefusedDepth(const Outcome& kOutcome)
{
    const std::string kEntry = "VoMaterialHelpers: no memory for the walk's path";
    const std::string kFirst = ", the first at depth ";
    for (const VoOutputEvent& kEvent : kOutcome.m_kOutputs)
    {
        size_t stFirst = kEvent.m_kText.find(kFirst);
        if (kEvent.m_eKind == VO_OUTPUT_LOG && kEvent.m_kText.rfind(kEntry, 0) == 0 &&
            stFirst != std::string::npos)
            return static_cast<unsigned int>(
                std::stoul(kEvent.m_kText.substr(stFirst + kFirst.size())));
    }
    return UINT_MAX;
}

// Whether pcName reaches the log, in the failure report or on its own.
bool NameLogged(const Outcome& kOutcome, const char* pcName)
{
    for (const VoOutputEvent& kEvent : kOutcome.m_kOutputs)
    {
        if (kEvent.m_eKind == VO_OUTPUT_LOG &&
            (kEvent.m_kText.find(std::string("\"") + pcName + "\"") != std::string::npos ||
                kEvent.m_kText.find(std::string("\n") + pcName + "\n") != std::string::npos))
            return true;
    }
    return false;
}

// How many times pcName stands on a line of its own in the failure reports of the log.
unsigned int TimesReported(const Outcome& kOutcome, const char* pcName)
{
    const std::string kLine = std::string("\n") + pcName + "\n";
    unsigned int uiTimes = 0;
    for (const VoOutputEvent& kEvent : kOutcome.m_kOutputs)
    {
        for (size_t st = kEvent.m_kText.find(kLine);
             kEvent.m_eKind == VO_OUTPUT_LOG && st != std::string::npos;
             st = kEvent.m_kText.find(kLine, st + 1))
            ++uiTimes;
    }
    return uiTimes;
}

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
            kGeometries[st % 2].AddMaterialSlot(VoMainStandIn::CreateMaterial(apcFailing[st]));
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
        // The set of recorded names takes its items from the shared pool: drained, every
        // run refills it at the same allocations.
        VoPoolDrain kDrain;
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
        ASSERT_EQ(RefusedDepth(kBase), UINT_MAX);
        EXPECT_FALSE(kFailed.m_bResult);
        // Without a toolkit there is no material directory to hand over.
        if (kFailed.m_kDirectories != kBase.m_kDirectories && kFailed.m_bToolkit)
        {
            EXPECT_TRUE(SaidMore(kFailed, kBase));
        }
        // A walk refused its path at the root computes nothing and says so; any other
        // run computes every shader, and every failed name reaches the log.
        unsigned int uiRefused = RefusedDepth(kFailed);
        if (uiRefused != UINT_MAX)
        {
            EXPECT_EQ(uiRefused, 0u);
            EXPECT_THAT(kFailed.m_kAnswers, ::testing::Each("not cached"));
            return;
        }
        EXPECT_EQ(kFailed.m_kAnswers, kBase.m_kAnswers);
        for (const char* pcName : apcFailing)
        {
            EXPECT_TRUE(NameLogged(kFailed, pcName)) << pcName;
            EXPECT_LE(TimesReported(kFailed, pcName), 1u) << pcName;
        }
    });
}

TEST_F(VoAllocationSweepTest, RegisteringMaterialsDownADeepChain)
{
    // A chain of 150 nodes, whose walk takes a first block for its path and three larger
    // ones on the way down, with a geometry hanging from every 25th node: Level100
    // computes, the others fail, each with a name of its own.
    const unsigned int uiDepth = 150;
    auto kScenario = [&] {
        Outcome kOutcome;
        VoMainStandIn::AddMaterialLibrary("C:\\m\\a.dlm", {"Level100"});
        std::deque<VoNode> kChain(uiDepth);
        std::deque<VoGeometry> kGeometries;
        for (unsigned int ui = 0; ui < uiDepth; ++ui)
        {
            if (ui + 1 < uiDepth)
                kChain[ui].SetAt(0, &kChain[ui + 1]);
            if (ui % 25 == 24)
            {
                kGeometries.emplace_back();
                std::string kName = "Level" + std::to_string(ui + 1);
                kGeometries.back().AddMaterialSlot(
                    VoMainStandIn::CreateMaterial(kName.c_str()));
                kChain[ui].SetAt(1, &kGeometries.back());
            }
        }
        VoRenderer kRenderer;
        VoPoolDrain kDrain;  // as above
        kOutcome.m_bResult = VoMaterialHelpers::RegisterMaterials(&kChain[0], &kRenderer);
        for (const VoGeometry& kGeometry : kGeometries)
            kOutcome.m_kAnswers.push_back(
                kGeometry.HasCachedShader(0) ? "cached" : "not cached");
        return kOutcome;
    };
    Sweep(kScenario, [&](const Outcome& kBase, const Outcome& kFailed) {
        ASSERT_FALSE(kBase.m_bResult);
        ASSERT_EQ(RefusedDepth(kBase), UINT_MAX);
        ASSERT_EQ(kBase.m_kAnswers[3], "cached");
        EXPECT_FALSE(kFailed.m_bResult);
        // Above the first node passed over for lack of memory the walk is that of the run
        // without failures, each failed name logged; below it nothing is computed. The
        // geometry of the node at depth d is a child at depth d + 1.
        unsigned int uiRefused = RefusedDepth(kFailed);
        for (size_t st = 0; st < kBase.m_kAnswers.size(); ++st)
        {
            unsigned int uiNodeDepth = static_cast<unsigned int>(25 * (st + 1) - 1);
            std::string kName = "Level" + std::to_string(uiNodeDepth + 1);
            SCOPED_TRACE(kName);
            if (uiNodeDepth >= uiRefused)
                EXPECT_EQ(kFailed.m_kAnswers[st], "not cached");
            else if (st == 3)
                EXPECT_EQ(kFailed.m_kAnswers[st], "cached");
            else
                EXPECT_TRUE(NameLogged(kFailed, kName.c_str()));
        }
    });
}
}
