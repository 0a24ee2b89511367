// The scene walks of VoMaterialHelpers over stand-in scene graphs: results, the failed
// names and their report, the engine calls in order, and a name that cannot be recorded.

#include "VoToolkitTest.h"

#include <VoMainStandIn.h>
#include <VoMaterial.h>
#include <VoMaterialHelpers.h>
#include <VoMaterialToolkit.h>
#include <VoRenderer.h>
#include <VoScene.h>
#include <VoTAbstractPoolAllocator.h>
#include <VoTMapBase.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <deque>
#include <set>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace
{
const char REPORT_HEADER[] = "The following shaders failed to load:\n";
const char REPORT_CLOSING[] =
    "\nPossible Problems:\n"
    "Please verify that these shaders can be found in the directory specified by your "
    "ORV_SHADER_LIBRARY_PATH\n"
    "This shader potentially uses Pixel/Vertex shaders that your video card cannot run.\n"
    "\nFixed function pipeline will be used instead!\n";

// The report on kNames in the order given, uncut.
std::string FullReport(const std::vector<std::string>& kNames)
{
    std::string kReport = REPORT_HEADER;
    for (const std::string& kName : kNames)
        kReport += kName + "\n";
    return kReport + REPORT_CLOSING;
}

// The walk's log entry on the links back into its own path it did not follow, naming the
// first of them.
std::string CycleEntry(unsigned int uiSlot, unsigned int uiFrom, unsigned int uiTo,
    unsigned int uiLinks)
{
    return "VoMaterialHelpers: the scene graph holds a cycle: child slot " +
        std::to_string(uiSlot) + " of the node at depth " + std::to_string(uiFrom) +
        " leads back to the node at depth " + std::to_string(uiTo) +
        " (the walk starts at depth 0); links back into the walk's path not followed: " +
        std::to_string(uiLinks) + "\n";
}

// The walk's log entry on the nodes it could not enter for lack of memory for its path.
std::string RefusalEntry(unsigned int uiNodes, unsigned int uiDepth)
{
    return "VoMaterialHelpers: no memory for the walk's path through the scene graph: nodes "
           "not walked, with all below them: " +
        std::to_string(uiNodes) + ", the first at depth " + std::to_string(uiDepth) +
        " (the walk starts at depth 0)\n";
}

// The call-log lines of the failing slots' materials, in the order given.
std::vector<std::string> MaterialsAsked(const std::vector<std::string>& kNames)
{
    std::vector<std::string> kLines;
    for (const std::string& kName : kNames)
        kLines.push_back("VoMaterialInstance::GetMaterial() -> \"" + kName + "\"");
    return kLines;
}

// Opens the protected walks to the tests.
class HelpersAccess : public VoMaterialHelpers
{
public:
    using VoMaterialHelpers::RecursivelyRegisterMaterialsHelper;
    using VoMaterialHelpers::RecursivelyReleaseMaterialsHelper;
};

// Builds scene graphs from a short text: G(a,b,-) a geometry with one material slot per
// entry, each name a material of its own and '-' a slot without one; N(x,_,y) a node
// with one child slot per entry, '_' an empty slot; O an object that is neither; #k the
// k-th node made so far (from 0, in the order of the text), which makes a node hold one
// of its ancestors (a cycle) or one met before (reached by two paths).
class SceneBuilder
{
public:
    VoAVObject* Build(const std::string& kText)
    {
        size_t st = 0;
        VoAVObject* pkRoot = Parse(kText, st);
        EXPECT_EQ(st, kText.size()) << "scene text " << kText;
        return pkRoot;
    }

    unsigned int SlotCount() const
    {
        unsigned int uiSlots = 0;
        for (unsigned int uiCount : m_kSlots)
            uiSlots += uiCount;
        return uiSlots;
    }

    unsigned int CachedCount() const
    {
        unsigned int uiCached = 0;
        for (size_t st = 0; st < m_kGeometries.size(); ++st)
        {
            for (unsigned int ui = 0; ui < m_kSlots[st]; ++ui)
                uiCached += m_kGeometries[st].HasCachedShader(ui) ? 1 : 0;
        }
        return uiCached;
    }

private:
    // The entries between the parentheses that follow kText[st - 1].
    std::vector<std::string> Entries(const std::string& kText, size_t& st)
    {
        std::vector<std::string> kEntries;
        if (st >= kText.size() || kText[st] != '(')
            return kEntries;
        int iDepth = 0;
        size_t stStart = ++st;
        for (; st < kText.size(); ++st)
        {
            char c = kText[st];
            if (c == '(')
                ++iDepth;
            else if ((c == ',' || c == ')') && iDepth == 0)
            {
                if (st > stStart || c == ',')
                    kEntries.push_back(kText.substr(stStart, st - stStart));
                stStart = st + 1;
                if (c == ')')
                {
                    ++st;
                    break;
                }
            }
            else if (c == ')')
                --iDepth;
        }
        return kEntries;
    }

    VoAVObject* Parse(const std::string& kText, size_t& st)
    {
        char cKind = st < kText.size() ? kText[st++] : '\0';
        if (cKind == '#')
        {
            size_t stIndex = std::stoul(kText.substr(st));
            st = kText.size();
            EXPECT_LT(stIndex, m_kNodes.size()) << "scene text " << kText;
            return stIndex < m_kNodes.size() ? &m_kNodes[stIndex] : 0;
        }
        if (cKind == 'O')
        {
            m_kObjects.emplace_back();
            return &m_kObjects.back();
        }
        std::vector<std::string> kEntries = Entries(kText, st);
        if (cKind == 'G')
        {
            m_kGeometries.emplace_back();
            m_kSlots.push_back(static_cast<unsigned int>(kEntries.size()));
            for (const std::string& kEntry : kEntries)
            {
                m_kGeometries.back().AddMaterialSlot(
                    kEntry == "-" ? 0 : VoMainStandIn::CreateMaterial(kEntry.c_str()));
            }
            return &m_kGeometries.back();
        }
        EXPECT_EQ(cKind, 'N') << "scene text " << kText;
        m_kNodes.emplace_back();
        VoNode* pkNode = &m_kNodes.back();
        for (unsigned int ui = 0; ui < kEntries.size(); ++ui)
        {
            size_t stChild = 0;
            pkNode->SetAt(ui, kEntries[ui] == "_" ? 0 : Parse(kEntries[ui], stChild));
        }
        return pkNode;
    }

    std::deque<VoNode> m_kNodes;
    std::deque<VoGeometry> m_kGeometries;
    std::vector<unsigned int> m_kSlots;  // material slots per geometry
    std::deque<VoAVObject> m_kObjects;
};

class VoMaterialHelpersTest : public VoToolkitTest
{
protected:
    // A toolkit with a material directory, so UpdateMaterialDirectory shows in the calls.
    static void CreateToolkitWithDirectory()
    {
        VoMaterialToolkit* pkToolkit = VoMaterialToolkit::CreateToolkit();
        ASSERT_NE(pkToolkit, nullptr);
        pkToolkit->SetMaterialDirectory("C:\\m", false);
        VoMainStandIn::ClearCalls();
    }

    // A fresh engine and output for one case of a table, and kScene built in kBuilder.
    VoAVObject* BuildAfresh(SceneBuilder& kBuilder, const std::string& kScene)
    {
        VoMainStandIn::Reset();
        ClearOutputs();
        return kBuilder.Build(kScene);
    }

    VoRenderer m_kRenderer;
    SceneBuilder m_kScene;
};

TEST_F(VoMaterialHelpersTest, NullSceneOrRendererDoesNothing)
{
    CreateToolkitWithDirectory();
    VoAVObject* pkScene = m_kScene.Build("G(A)");
    struct Case
    {
        VoAVObject* m_pkScene;
        VoRenderer* m_pkRenderer;
    };
    const Case akCases[] = {{0, &m_kRenderer}, {pkScene, 0}, {0, 0}};
    for (const Case& kCase : akCases)
    {
        EXPECT_FALSE(
            VoMaterialHelpers::RegisterMaterials(kCase.m_pkScene, kCase.m_pkRenderer));
        EXPECT_FALSE(VoMaterialHelpers::UnRegisterMaterials(kCase.m_pkScene,
            kCase.m_pkRenderer, false));
        EXPECT_FALSE(
            VoMaterialHelpers::UnRegisterMaterials(kCase.m_pkScene, kCase.m_pkRenderer, true));
    }

    // The protected walks return at once as well.
    VoTList<const char*> kNames;
    HelpersAccess::RecursivelyRegisterMaterialsHelper(0, pkScene, kNames);
    HelpersAccess::RecursivelyRegisterMaterialsHelper(&m_kRenderer, 0, kNames);
    HelpersAccess::RecursivelyReleaseMaterialsHelper(0, pkScene, true);
    HelpersAccess::RecursivelyReleaseMaterialsHelper(&m_kRenderer, 0, true);
    EXPECT_EQ(kNames.GetSize(), 0u);
    EXPECT_THAT(VoMainStandIn::GetCalls(), IsEmpty());
    EXPECT_THAT(Outputs(), IsEmpty());
}

TEST_F(VoMaterialHelpersTest, ResultsAndFailedNamesOverScenes)
{
    struct Case
    {
        const char* m_pcName;
        const char* m_pcScene;
        std::vector<std::string> m_kOffered;  // descriptions of the loaded material library
        bool m_bResult;
        std::vector<std::string> m_kReported;  // in report order
    };
    const Case akCases[] = {
        {"every shader computes", "N(G(Stone,Water),N(G(Ice)))", {"Stone", "Water", "Ice"},
            true, {}},
        {"no geometry", "N(_,N(_),_)", {}, true, {}},
        {"a geometry as the root", "G(Stone,A)", {"Stone"}, false, {"A"}},
        {"a root that is neither node nor geometry", "O", {}, true, {}},
        {"neither node nor geometry below a node", "N(O,G(A))", {}, false, {"A"}},
        {"empty child slots are skipped", "N(_,G(A),_,_,G(B))", {}, false, {"B", "A"}},
        {"two geometries fail with one name", "N(G(A),G(Stone,A))", {"Stone"}, false, {"A"}},
        {"one geometry fails twice with one name", "G(A,A)", {}, false, {"A"}},
        {"names that differ in case", "N(G(stone),G(Stone))", {}, false, {"Stone", "stone"}},
        {"a failing slot without a material", "N(G(Stone,-),G(-))", {"Stone"}, true, {}},
        {"failures met as A, B, C", "N(G(A),N(_,G(B)),G(C))", {}, false, {"C", "B", "A"}},
        {"an empty geometry and node", "N(G(),N())", {}, true, {}},
    };
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_pcName);
        SceneBuilder kScene;
        VoAVObject* pkRoot = BuildAfresh(kScene, kCase.m_pcScene);
        VoMainStandIn::AddMaterialLibrary("lib.dlm", kCase.m_kOffered);

        EXPECT_EQ(VoMaterialHelpers::RegisterMaterials(pkRoot, &m_kRenderer), kCase.m_bResult);
        if (kCase.m_kReported.empty())
            EXPECT_THAT(Logs(), IsEmpty());
        else
            EXPECT_THAT(Logs(), ElementsAre(FullReport(kCase.m_kReported)));
        EXPECT_THAT(Boxes(), IsEmpty());  // boxes are off

        // Every slot of every geometry was asked to compute its shader, once.
        EXPECT_EQ(CallsStartingWith({"VoGeometry::ComputeCachedShader"}).size(),
            kScene.SlotCount());
    }
}

TEST_F(VoMaterialHelpersTest, WalkAsksTheCountsBeforeEverySlotAndNamesOnlyFailures)
{
    VoMainStandIn::AddMaterialLibrary("lib.dlm", {"Stone"});
    VoAVObject* pkRoot = m_kScene.Build("N(_,G(A,-,Stone))");
    EXPECT_FALSE(VoMaterialHelpers::RegisterMaterials(pkRoot, &m_kRenderer));
    EXPECT_THAT(VoMainStandIn::GetCalls(),
        ElementsAre("VoObject::IsKindOf(VoNode, VoNode) -> true",
            "VoNode::GetArrayCount() -> 2", "VoNode::GetAt(0) -> null",
            "VoNode::GetArrayCount() -> 2", "VoNode::GetAt(1) -> VoGeometry",
            "VoObject::IsKindOf(VoNode, VoGeometry) -> false",
            "VoObject::IsKindOf(VoGeometry, VoGeometry) -> true",
            "VoGeometry::GetMaterialCount() -> 3",
            "VoGeometry::ComputeCachedShader(0) -> false",
            "VoGeometry::GetMaterialInstance(0) -> instance",
            "VoMaterialInstance::GetMaterial() -> \"A\"", "VoMaterial::GetName() -> \"A\"",
            "VoGeometry::GetMaterialCount() -> 3",
            "VoGeometry::ComputeCachedShader(1) -> false",
            "VoGeometry::GetMaterialInstance(1) -> instance",
            "VoMaterialInstance::GetMaterial() -> null", "VoGeometry::GetMaterialCount() -> 3",
            "VoGeometry::ComputeCachedShader(2) -> true",
            "VoGeometry::GetMaterialCount() -> 3", "VoNode::GetArrayCount() -> 2"));
}

TEST_F(VoMaterialHelpersTest, MaterialDirectoryIsHandedOverBeforeTheWalk)
{
    CreateToolkitWithDirectory();
    EXPECT_TRUE(VoMaterialHelpers::RegisterMaterials(m_kScene.Build("O"), &m_kRenderer));
    std::vector<std::string> kCalls = VoMainStandIn::GetCalls();
    ASSERT_FALSE(kCalls.empty());
    EXPECT_EQ(kCalls.front(), "VoShaderFactory::AddShaderProgramFileDirectory(\"C:\\m\")");
    EXPECT_THAT(CallsStartingWith(
                    {"VoMaterial::SetDefaultWorkingDirectory", "VoObject::IsKindOf"}),
        ElementsAre("VoMaterial::SetDefaultWorkingDirectory(\"C:\\m\\Generated\\\")",
            "VoObject::IsKindOf(VoNode, VoAVObject) -> false",
            "VoObject::IsKindOf(VoGeometry, VoAVObject) -> false"));
}

TEST_F(VoMaterialHelpersTest, ReportIsLoggedAndShownInOneBoxWhileBoxesAreOn)
{
    VoAVObject* pkRoot = m_kScene.Build("N(G(Velvet),G(Chrome))");
    const std::string kReport =
        "The following shaders failed to load:\n"
        "Chrome\n"
        "Velvet\n"
        "\n"
        "Possible Problems:\n"
        "Please verify that these shaders can be found in the directory specified by your "
        "ORV_SHADER_LIBRARY_PATH\n"
        "This shader potentially uses Pixel/Vertex shaders that your video card cannot run.\n"
        "\n"
        "Fixed function pipeline will be used instead!\n";

    EXPECT_FALSE(VoMaterialHelpers::RegisterMaterials(pkRoot, &m_kRenderer));
    EXPECT_THAT(Logs(), ElementsAre(kReport));
    EXPECT_THAT(Boxes(), IsEmpty());

    ClearOutputs();
    VoMaterialToolkit::EnableMessageBoxes(true);
    EXPECT_FALSE(VoMaterialHelpers::RegisterMaterials(pkRoot, &m_kRenderer));
    ASSERT_EQ(Outputs().size(), 2u);
    EXPECT_EQ(Outputs()[0].m_eKind, VO_OUTPUT_LOG);
    EXPECT_EQ(Outputs()[0].m_kText, kReport);
    EXPECT_EQ(Outputs()[1].m_eKind, VO_OUTPUT_MESSAGE_BOX);
    EXPECT_EQ(Outputs()[1].m_kTitle, "Failure Loading Shaders");
    EXPECT_EQ(Outputs()[1].m_kText, kReport);
}

TEST_F(VoMaterialHelpersTest, FullReportListsWholeNamesCountsTheRestAndKeepsItsClosing)
{
    std::vector<std::string> kMany;
    std::string kScene = "N(";
    for (int i = 0; i < 120; ++i)
    {
        kMany.push_back("Material" + std::to_string(i));
        kScene += (i ? ",G(" : "G(") + kMany.back() + ")";
    }
    kScene += ")";
    // 41 names of 93 bytes: ten of them and the header alone fill 1023 characters.
    std::vector<std::string> kWide;
    std::string kWideScene = "N(";
    for (int i = 0; i < 41; ++i)
    {
        std::string kName = "W" + std::to_string(100 + i);
        kName += std::string(93 - kName.size(), 'w');
        kWide.push_back(kName);
        kWideScene += (i ? ",G(" : "G(") + kName + ")";
    }
    kWideScene += ")";
    const std::string kLong(1500, 'x');
    const std::string kNearly(900, 'y');
    struct Case
    {
        const char* m_pcName;
        std::string m_kScene;
        std::vector<std::string> m_kReported;  // in report order
    };
    const Case akCases[] = {
        {"many names", kScene, std::vector<std::string>(kMany.rbegin(), kMany.rend())},
        {"41 names of 93 bytes", kWideScene,
            std::vector<std::string>(kWide.rbegin(), kWide.rend())},
        {"one name longer than the buffer", "G(" + kLong + ")", {kLong}},
        {"one name that fits only without the closing text", "G(" + kNearly + ")", {kNearly}},
    };
    const std::string kMoreEnd = " more (the log names each one)\n";
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_pcName);
        ClearOutputs();
        VoMaterialToolkit::EnableMessageBoxes(true);
        SceneBuilder kBuilder;
        EXPECT_FALSE(
            VoMaterialHelpers::RegisterMaterials(BuildAfresh(kBuilder, kCase.m_kScene),
                &m_kRenderer));
        ASSERT_EQ(Boxes().size(), 1u);
        const std::string kText = Boxes()[0].m_kText;
        EXPECT_LE(kText.size(), 1023u);
        ASSERT_EQ(kText.compare(0, strlen(REPORT_HEADER), REPORT_HEADER), 0) << kText;
        const std::string kClosing = REPORT_CLOSING;
        ASSERT_GE(kText.size(), strlen(REPORT_HEADER) + kClosing.size());
        ASSERT_EQ(kText.substr(kText.size() - kClosing.size()), kClosing) << kText;

        // Whole names, the list's first ones in its order, then the count of the rest.
        std::string kBody = kText.substr(strlen(REPORT_HEADER),
            kText.size() - strlen(REPORT_HEADER) - kClosing.size());
        size_t stShown = 0;
        while (stShown < kCase.m_kReported.size() &&
            kBody.compare(0, kCase.m_kReported[stShown].size() + 1,
                kCase.m_kReported[stShown] + "\n") == 0)
            kBody.erase(0, kCase.m_kReported[stShown++].size() + 1);
        const size_t stMore = kCase.m_kReported.size() - stShown;
        ASSERT_GT(stMore, 0u);
        EXPECT_EQ(kBody, "... and " + std::to_string(stMore) + kMoreEnd);
        // The next name would not have fitted beside the count and the closing text.
        EXPECT_GT(kText.size() + kCase.m_kReported[stShown].size() + 1, 1023u);

        // The log holds the report and names every name it does not list.
        std::vector<std::string> kLogs = Logs();
        ASSERT_EQ(kLogs.size(), 1 + stMore);
        EXPECT_EQ(kLogs[0], kText);
        for (size_t st = 0; st < stMore; ++st)
        {
            EXPECT_EQ(kLogs[1 + st],
                "VoMaterialHelpers: the \"Failure Loading Shaders\" report has no room to "
                "list the failed material " +
                    kCase.m_kReported[stShown + st] + "\n");
        }
        VoMaterialToolkit::EnableMessageBoxes(false);
    }
}

TEST_F(VoMaterialHelpersTest, NameThatCannotBeRecordedStillFailsAndIsLogged)
{
    struct Case
    {
        const char* m_pcName;
        const char* m_pcScene;
        unsigned int m_uiFail;  // the item for A: after the path's block below a node root
        std::vector<std::string> m_kReported;
    };
    // The first item the walk makes is refused: it would hold A.
    const Case akCases[] = {
        {"the only failure", "G(A)", 1, {}},
        {"a later failure is still recorded", "N(G(A),G(B))", 2, {"B"}},
    };
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_pcName);
        SceneBuilder kBuilder;
        VoAVObject* pkRoot = BuildAfresh(kBuilder, kCase.m_pcScene);
        unsigned int uiItems =
            VoMemTracker::GetAllocationCount("DFALL<char const *>::Allocate");
        VoMemTracker::FailAllocation(kCase.m_uiFail);
        EXPECT_FALSE(VoMaterialHelpers::RegisterMaterials(pkRoot, &m_kRenderer));
        EXPECT_EQ(VoMemTracker::GetAllocationCount("DFALL<char const *>::Allocate"),
            uiItems + 1 + kCase.m_kReported.size());
        EXPECT_THAT(Logs(),
            ElementsAre("VoMaterialHelpers: no memory to record the failed material \"A\"\n",
                FullReport(kCase.m_kReported)));
    }
}

TEST_F(VoMaterialHelpersTest, RegisterHelperAddsOnlyNamesTheListLacks)
{
    VoAVObject* pkRoot = m_kScene.Build("N(G(A),G(B),G(a))");
    VoTList<const char*> kNames;
    const char* pcKnown = "B";
    kNames.AddHead(pcKnown);
    HelpersAccess::RecursivelyRegisterMaterialsHelper(&m_kRenderer, pkRoot, kNames);
    std::vector<std::string> kHeld;
    for (VoTListIterator kPos = kNames.GetHeadPos(); kPos;)
        kHeld.push_back(kNames.GetNext(kPos));
    EXPECT_THAT(kHeld, ElementsAre("a", "A", "B"));
    EXPECT_THAT(Outputs(), IsEmpty());  // the helper reports nothing itself
}

// Takes nodes of the map item pool into kTaken until uiFree are left free, after a
// refill when fewer are free now.
void LeaveFreePoolNodes(unsigned int uiFree, std::vector<void*>& kTaken)
{
    unsigned int uiNow = 0;
    for (auto* pkNode = VoTAbstractPoolAllocator<unsigned int>::ms_pkFreeMem; pkNode;
         pkNode = pkNode->m_pkNext)
        ++uiNow;
    if (uiNow < uiFree)
    {
        for (; uiNow > 0; --uiNow)
            kTaken.push_back(VoTPointerAllocator<unsigned int>::AllocateNode());
        kTaken.push_back(VoTPointerAllocator<unsigned int>::AllocateNode());  // refills
        for (auto* pkNode = VoTAbstractPoolAllocator<unsigned int>::ms_pkFreeMem; pkNode;
             pkNode = pkNode->m_pkNext)
            ++uiNow;
    }
    for (; uiNow > uiFree; --uiNow)
        kTaken.push_back(VoTPointerAllocator<unsigned int>::AllocateNode());
}

TEST_F(VoMaterialHelpersTest, ManyNamesAreHeldOnceEachWhateverAllocationIsRefused)
{
    // 20 names, each in two slots far apart, below a list that holds one name already:
    // the set of recorded names is made and remade larger on the way. Whichever one
    // allocation is refused, every name ends up in the list exactly once (each failing
    // name is met twice, so a refused list item is made at the second meeting), unless
    // the walk's own path was refused, which the log says. The set's items come from the
    // shared pool, which each run starts with uiFree free nodes, so that its next refill
    // falls at a different insertion of the set: in a remake, or between two, or after
    // the last one, where only the list itself can tell a name the set could not take.
    const unsigned int uiNames = 20;
    std::string kScene = "N(";
    for (unsigned int uiPass = 0; uiPass < 2; ++uiPass)
    {
        for (unsigned int ui = 0; ui < uiNames; ++ui)
        {
            kScene += (ui % 10 == 0 ? (uiPass + ui == 0 ? "G(" : "),G(") : ",");
            kScene += "M" + std::to_string(uiPass ? uiNames - 1 - ui : ui);
        }
    }
    kScene += "))";
    std::set<std::string> kExpected = {"Known"};
    for (unsigned int ui = 0; ui < uiNames; ++ui)
        kExpected.insert("M" + std::to_string(ui));

    VoMainStandIn::EnableCallLog(false);  // not read here; it would only slow each run
    // Taken for the whole test: each run's refills would otherwise pile up as free nodes.
    std::vector<void*> kTaken;
    for (unsigned int uiFree = 0; uiFree < 24; ++uiFree)
    {
        std::vector<std::string> kBase;
        unsigned int uiAllocations = 0;
        for (unsigned int uiFail = 0; uiFail <= uiAllocations; ++uiFail)
        {
            SCOPED_TRACE(::testing::Message()
                << uiFree << " free pool nodes, allocation " << uiFail << " refused");
            SceneBuilder kBuilder;
            VoAVObject* pkRoot = BuildAfresh(kBuilder, kScene);
            std::vector<std::string> kHeld;
            {
                LeaveFreePoolNodes(uiFree, kTaken);
                VoTList<const char*> kNames;
                kNames.AddHead("Known");
                unsigned int uiBefore = VoMemTracker::GetAllocationCount();
                VoMemTracker::FailAllocation(uiFail);
                HelpersAccess::RecursivelyRegisterMaterialsHelper(&m_kRenderer, pkRoot,
                    kNames);
                VoMemTracker::FailAllocation(0);
                if (uiFail == 0)
                    uiAllocations = VoMemTracker::GetAllocationCount() - uiBefore;
                for (VoTListIterator kPos = kNames.GetHeadPos(); kPos;)
                    kHeld.push_back(kNames.GetNext(kPos));
            }
            TakeAsserts();  // the debug report of the refused allocation
            std::vector<std::string> kLogs = Logs();
            if (std::find(kLogs.begin(), kLogs.end(), RefusalEntry(1, 0)) != kLogs.end())
            {
                EXPECT_THAT(kHeld, ElementsAre("Known"));
                continue;
            }
            EXPECT_EQ(std::set<std::string>(kHeld.begin(), kHeld.end()), kExpected);
            EXPECT_EQ(kHeld.size(), kExpected.size());
            if (uiFail == 0)
                kBase = kHeld;
            // A refused set changes nothing of the list; a refused list item is logged.
            if (kLogs.empty())
            {
                EXPECT_EQ(kHeld, kBase);
            }
        }
        EXPECT_GT(uiAllocations, uiNames);
    }
    for (void* pvNode : kTaken)
        VoTPointerAllocator<unsigned int>::FreeNode(pvNode);
}

TEST_F(VoMaterialHelpersTest, UnRegisterClearsEverySlotWithEitherFlag)
{
    VoMainStandIn::AddMaterialLibrary("lib.dlm", {"Stone", "Water"});
    VoAVObject* pkRoot = m_kScene.Build("N(G(Stone,-,Water),_,N(G(Water,A)),O)");
    for (bool bFlag : {false, true})
    {
        SCOPED_TRACE(bFlag);
        EXPECT_FALSE(VoMaterialHelpers::RegisterMaterials(pkRoot, &m_kRenderer));
        EXPECT_EQ(m_kScene.CachedCount(), 3u);
        VoMainStandIn::ClearCalls();
        ClearOutputs();

        EXPECT_TRUE(VoMaterialHelpers::UnRegisterMaterials(pkRoot, &m_kRenderer, bFlag));
        EXPECT_EQ(m_kScene.CachedCount(), 0u);
        EXPECT_THAT(CallsStartingWith({"VoGeometry::ClearCachedShader",
                        "VoGeometry::ComputeCachedShader", "VoGeometry::GetMaterialInstance"}),
            ElementsAre("VoGeometry::ClearCachedShader(0)", "VoGeometry::ClearCachedShader(1)",
                "VoGeometry::ClearCachedShader(2)", "VoGeometry::ClearCachedShader(0)",
                "VoGeometry::ClearCachedShader(1)"));
        EXPECT_EQ(CallsStartingWith({"VoGeometry::GetMaterialCount"}).size(),
            3u + 1u + 2u + 1u);
        EXPECT_THAT(Outputs(), IsEmpty());
    }
}

// A chain of nodes far deeper than a walk that recursed once per level could go
// (87,000 levels overflowed the native release build's stack, 44,000 the Windows
// build's), with a geometry at its end and one beside it below the root. The chain is
// made and destroyed without recursion: a node does not own its children.
class DeepChain
{
public:
    explicit DeepChain(unsigned int uiNodes) : m_kNodes(uiNodes)
    {
        m_kDeep.AddMaterialSlot(VoMainStandIn::CreateMaterial("Deep"));
        m_kBeside.AddMaterialSlot(VoMainStandIn::CreateMaterial("Beside"));
        for (unsigned int ui = 0; ui + 1 < uiNodes; ++ui)
            m_kNodes[ui].SetAt(0, &m_kNodes[ui + 1]);
        m_kNodes.back().SetAt(0, &m_kDeep);
        m_kNodes.front().SetAt(1, &m_kBeside);
    }

    VoNode* Root() { return &m_kNodes.front(); }
    unsigned int Depth() const { return static_cast<unsigned int>(m_kNodes.size()); }

    std::deque<VoNode> m_kNodes;
    VoGeometry m_kDeep;    // slot 0 of the last node
    VoGeometry m_kBeside;  // slot 1 of the root
};

// Lines of a call log given as runs: each run's lines, repeated its number of times.
struct CallRun
{
    std::vector<std::string> m_kLines;
    unsigned int m_uiTimes;
};

// Empty when kCalls is exactly the runs' lines in order; otherwise where they part.
std::string DifferenceFromRuns(const std::vector<std::string>& kCalls,
    const std::vector<CallRun>& kRuns)
{
    size_t st = 0;
    for (const CallRun& kRun : kRuns)
    {
        for (unsigned int uiTime = 0; uiTime < kRun.m_uiTimes; ++uiTime)
        {
            for (const std::string& kLine : kRun.m_kLines)
            {
                if (st >= kCalls.size())
                    return "the log ends after " + std::to_string(st) + " lines, before " +
                        kLine;
                if (kCalls[st] != kLine)
                    return "line " + std::to_string(st) + " is " + kCalls[st] + ", not " +
                        kLine;
                ++st;
            }
        }
    }
    if (st != kCalls.size())
        return "the log goes on after " + std::to_string(st) + " lines with " + kCalls[st];
    return "";
}

// The calls of a walk over a DeepChain: down the chain, kDeep's calls, back up asking
// each node's count once more, then the root's second slot with kBeside's calls.
std::vector<CallRun> DeepChainCalls(unsigned int uiNodes,
    const std::vector<std::string>& kDeep, const std::vector<std::string>& kBeside)
{
    const std::string kNode = "VoObject::IsKindOf(VoNode, VoNode) -> true";
    const std::string kOneSlot = "VoNode::GetArrayCount() -> 1";
    const std::string kTwoSlots = "VoNode::GetArrayCount() -> 2";
    std::vector<std::string> kGeometry = {"VoObject::IsKindOf(VoNode, VoGeometry) -> false",
        "VoObject::IsKindOf(VoGeometry, VoGeometry) -> true"};
    std::vector<std::string> kDeepGeometry = kGeometry;
    kDeepGeometry.insert(kDeepGeometry.end(), kDeep.begin(), kDeep.end());
    std::vector<std::string> kBesideGeometry = kGeometry;
    kBesideGeometry.insert(kBesideGeometry.end(), kBeside.begin(), kBeside.end());
    return {
        {{kNode, kTwoSlots, "VoNode::GetAt(0) -> VoNode"}, 1},
        {{kNode, kOneSlot, "VoNode::GetAt(0) -> VoNode"}, uiNodes - 2},
        {{kNode, kOneSlot, "VoNode::GetAt(0) -> VoGeometry"}, 1},
        {kDeepGeometry, 1},
        {{kOneSlot}, uiNodes - 1},
        {{kTwoSlots, "VoNode::GetAt(1) -> VoGeometry"}, 1},
        {kBesideGeometry, 1},
        {{kTwoSlots}, 1},
    };
}

TEST_F(VoMaterialHelpersTest, DeepChainIsWalkedInOrderWithoutOverflowingTheStack)
{
    VoMainStandIn::AddMaterialLibrary("lib.dlm", {"Deep"});
    DeepChain kChain(200000);
    EXPECT_FALSE(VoMaterialHelpers::RegisterMaterials(kChain.Root(), &m_kRenderer));
    EXPECT_TRUE(kChain.m_kDeep.HasCachedShader(0));
    EXPECT_THAT(Logs(), ElementsAre(FullReport({"Beside"})));
    EXPECT_EQ(DifferenceFromRuns(VoMainStandIn::GetCalls(),
                  DeepChainCalls(kChain.Depth(),
                      {"VoGeometry::GetMaterialCount() -> 1",
                          "VoGeometry::ComputeCachedShader(0) -> true",
                          "VoGeometry::GetMaterialCount() -> 1"},
                      {"VoGeometry::GetMaterialCount() -> 1",
                          "VoGeometry::ComputeCachedShader(0) -> false",
                          "VoGeometry::GetMaterialInstance(0) -> instance",
                          "VoMaterialInstance::GetMaterial() -> \"Beside\"",
                          "VoMaterial::GetName() -> \"Beside\"",
                          "VoGeometry::GetMaterialCount() -> 1"})),
        "");

    VoMainStandIn::ClearCalls();
    ClearOutputs();
    EXPECT_TRUE(VoMaterialHelpers::UnRegisterMaterials(kChain.Root(), &m_kRenderer, false));
    EXPECT_FALSE(kChain.m_kDeep.HasCachedShader(0));
    const std::vector<std::string> kCleared = {"VoGeometry::GetMaterialCount() -> 1",
        "VoGeometry::ClearCachedShader(0)", "VoGeometry::GetMaterialCount() -> 1"};
    EXPECT_EQ(DifferenceFromRuns(VoMainStandIn::GetCalls(),
                  DeepChainCalls(kChain.Depth(), kCleared, kCleared)),
        "");
    EXPECT_THAT(Outputs(), IsEmpty());
}

TEST_F(VoMaterialHelpersTest, LinkBackIntoThePathIsLoggedOnceAndNotFollowed)
{
    VoMainStandIn::AddMaterialLibrary("lib.dlm", {"Stone"});
    VoAVObject* pkRoot = m_kScene.Build("N(#0,G(Stone))");
    EXPECT_TRUE(VoMaterialHelpers::RegisterMaterials(pkRoot, &m_kRenderer));
    EXPECT_THAT(Logs(), ElementsAre(CycleEntry(0, 0, 0, 1)));
    EXPECT_THAT(VoMainStandIn::GetCalls(),
        ElementsAre("VoObject::IsKindOf(VoNode, VoNode) -> true",
            "VoNode::GetArrayCount() -> 2", "VoNode::GetAt(0) -> VoNode",
            "VoNode::GetArrayCount() -> 2", "VoNode::GetAt(1) -> VoGeometry",
            "VoObject::IsKindOf(VoNode, VoGeometry) -> false",
            "VoObject::IsKindOf(VoGeometry, VoGeometry) -> true",
            "VoGeometry::GetMaterialCount() -> 1",
            "VoGeometry::ComputeCachedShader(0) -> true",
            "VoGeometry::GetMaterialCount() -> 1", "VoNode::GetArrayCount() -> 2"));
}

TEST_F(VoMaterialHelpersTest, CyclesAreCutAndNodesReachedTwiceAreWalkedTwice)
{
    struct Case
    {
        const char* m_pcName;
        const char* m_pcScene;
        std::vector<std::string> m_kVisits;    // the failing slots' materials, in order
        std::vector<std::string> m_kReported;  // in report order
        std::vector<std::string> m_kWalkLog;   // what each walk logs of its own
    };
    const Case akCases[] = {
        {"a node holding itself", "N(#0,G(A))", {"A"}, {"A"}, {CycleEntry(0, 0, 0, 1)}},
        {"two nodes holding each other", "N(N(G(A),#0),G(B))", {"A", "B"}, {"B", "A"},
            {CycleEntry(1, 1, 0, 1)}},
        {"several links back, the first named", "N(G(A),N(N(#1,G(B),#0),G(C),#2))",
            {"A", "B", "C", "B"}, {"C", "B", "A"}, {CycleEntry(0, 2, 1, 4)}},
        {"a node reached by two paths", "N(N(G(A)),G(B),#1)", {"A", "B", "A"}, {"B", "A"}, {}},
        {"a node reached again below its sibling", "N(N(G(A)),N(#1,G(B)))", {"A", "A", "B"},
            {"B", "A"}, {}},
    };
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_pcName);
        SceneBuilder kBuilder;
        VoAVObject* pkRoot = BuildAfresh(kBuilder, kCase.m_pcScene);

        EXPECT_FALSE(VoMaterialHelpers::RegisterMaterials(pkRoot, &m_kRenderer));
        std::vector<std::string> kLogs = kCase.m_kWalkLog;
        kLogs.push_back(FullReport(kCase.m_kReported));
        EXPECT_THAT(Logs(), ElementsAreArray(kLogs));
        EXPECT_THAT(CallsStartingWith({"VoMaterialInstance::GetMaterial"}),
            ElementsAreArray(MaterialsAsked(kCase.m_kVisits)));

        // The release walk goes the same way, and the helper run alone says the same.
        VoMainStandIn::ClearCalls();
        ClearOutputs();
        EXPECT_TRUE(VoMaterialHelpers::UnRegisterMaterials(pkRoot, &m_kRenderer, true));
        HelpersAccess::RecursivelyReleaseMaterialsHelper(&m_kRenderer, pkRoot, false);
        EXPECT_EQ(CallsStartingWith({"VoGeometry::ClearCachedShader"}).size(),
            2 * kCase.m_kVisits.size());
        std::vector<std::string> kTwice = kCase.m_kWalkLog;
        kTwice.insert(kTwice.end(), kCase.m_kWalkLog.begin(), kCase.m_kWalkLog.end());
        EXPECT_THAT(Logs(), ElementsAreArray(kTwice));
        EXPECT_THAT(Boxes(), IsEmpty());
    }
}

TEST_F(VoMaterialHelpersTest, RefusedPathIsLoggedAndFailsTheRegistration)
{
    // The walk's path starts with room for 32 nodes: the 33rd level needs it to grow.
    std::string kScene = "N(N(G(Deep)),N(G(B)))";
    for (int i = 0; i < 30; ++i)
        kScene = "N(" + kScene + ")";
    kScene = "N(" + kScene + ",G(Top))";
    struct Case
    {
        const char* m_pcName;
        const char* m_pcScene;  // null: kScene
        unsigned int m_uiFail;  // the allocation refused, counted from the walk's start
        std::vector<std::string> m_kVisits;
        std::vector<std::string> m_kLogs;
    };
    const Case akCases[] = {
        {"the root's path", "N(G(A),G(B))", 1, {}, {RefusalEntry(1, 0)}},
        {"a growth of the path: the node is passed over, its sibling walked", 0, 2,
            {"B", "Top"}, {RefusalEntry(1, 32), FullReport({"Top", "B"})}},
    };
    VoMaterialToolkit::EnableMessageBoxes(true);
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_pcName);
        SceneBuilder kBuilder;
        VoAVObject* pkRoot = BuildAfresh(kBuilder, kCase.m_pcScene ? kCase.m_pcScene : kScene);
        std::vector<std::string> kVisits = MaterialsAsked(kCase.m_kVisits);

        VoMemTracker::FailAllocation(kCase.m_uiFail);
        EXPECT_FALSE(VoMaterialHelpers::RegisterMaterials(pkRoot, &m_kRenderer));
        EXPECT_THAT(Logs(), ElementsAreArray(kCase.m_kLogs));
        // A box shows the failed names when there are any; the refusal is logged.
        if (kVisits.empty())
            EXPECT_THAT(Boxes(), IsEmpty());
        else
            EXPECT_THAT(Boxes(),
                ElementsAre(::testing::Field(&VoOutputEvent::m_kText, kCase.m_kLogs.back())));
        EXPECT_THAT(CallsStartingWith({"VoMaterialInstance::GetMaterial"}),
            ElementsAreArray(kVisits));
        EXPECT_EQ(CallsStartingWith({"VoGeometry::ComputeCachedShader"}).size(),
            kVisits.size());

        // The release walk answers true, as it always does with a scene and a renderer,
        // and logs what it could not clear.
        VoMainStandIn::ClearCalls();
        ClearOutputs();
        VoMemTracker::FailAllocation(kCase.m_uiFail);
        EXPECT_TRUE(VoMaterialHelpers::UnRegisterMaterials(pkRoot, &m_kRenderer, false));
        EXPECT_THAT(Logs(), ElementsAre(kCase.m_kLogs.front()));
        EXPECT_EQ(CallsStartingWith({"VoGeometry::ClearCachedShader"}).size(), kVisits.size());
    }

    // Refused at the root, nothing below it is asked.
    SceneBuilder kBuilder;
    VoAVObject* pkRoot = BuildAfresh(kBuilder, "N(G(A))");
    VoMemTracker::FailAllocation(1);
    EXPECT_FALSE(VoMaterialHelpers::RegisterMaterials(pkRoot, &m_kRenderer));
    EXPECT_THAT(VoMainStandIn::GetCalls(),
        ElementsAre("VoObject::IsKindOf(VoNode, VoNode) -> true"));
}
}
