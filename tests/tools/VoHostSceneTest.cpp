// The host program's scene run: the scene it builds from the loaded descriptions, what
// the helpers answered, and how the run is shown.

#include "VoTestSupport.h"

#include <VoHostOptions.h>
#include <VoHostJsonReport.h>
#include <VoHostReport.h>
#include <VoHostScene.h>
#include <VoHostTextReport.h>
#include <VoMainStandIn.h>
#include <VoMaterialToolkit.h>
#include <VoRenderer.h>
#include <VoSamplePaths.h>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace
{
void CollectEvent(VoOutputKind eKind, const char* pcText, const char* pcTitle, void* pvUser)
{
    static_cast<VoHostReport*>(pvUser)->m_kEvents.push_back(
        VoHostEvent{eKind == VO_OUTPUT_MESSAGE_BOX, pcTitle ? pcTitle : "", pcText});
}

class VoHostSceneTest : public VoTest
{
protected:
    // Runs the scene over two libraries, as the host program's report lists them and as
    // the engine holds them, with the events going to the report as in the program.
    void RunOverLibraries()
    {
        m_kReport.m_kOptions.m_kMaterialPath = "C:\\m";
        m_kReport.m_bLoaded = true;
        m_kReport.m_kMaterialLibraries = {{"a.dlm", {"Stone", "Water"}},
            {"b.dlm", {"Stone", "stone"}}};
        for (const VoHostMaterialLibrary& kLibrary : m_kReport.m_kMaterialLibraries)
            VoMainStandIn::AddMaterialLibrary(kLibrary.m_kFile.c_str(),
                kLibrary.m_kDescriptions);
        VoSetOutputListener(&CollectEvent, &m_kReport);
        VoRunHostScene(m_kReport);
        VoSetOutputListener(0, 0);
    }

    VoHostReport m_kReport;
};

TEST_F(VoHostSceneTest, SceneOption)
{
    VoHostDefaults kDefaults;
    kDefaults.m_kMaterialPath = VO_SAMPLE_MATERIAL_PATH;
    kDefaults.m_kMaterialDirectory = VO_SAMPLE_MATERIAL_DIRECTORY;
    VoHostOptions kOptions;
    std::string kError;
    ASSERT_EQ(VoParseHostOptions({"--scene", "--json"}, kDefaults, kOptions, kError),
        VO_HOST_RUN)
        << kError;
    EXPECT_TRUE(kOptions.m_bScene);
    ASSERT_EQ(VoParseHostOptions({}, kDefaults, kOptions, kError), VO_HOST_RUN) << kError;
    EXPECT_FALSE(kOptions.m_bScene);
    EXPECT_THAT(VoGetHostUsage(), HasSubstr("--scene"));
}

TEST_F(VoHostSceneTest, SceneFailsOnTheMissingMaterialOnly)
{
    RunOverLibraries();
    const VoHostScene& kScene = m_kReport.m_kScene;
    EXPECT_TRUE(kScene.m_bRun);
    EXPECT_EQ(kScene.m_uiChildSlots, 3u);
    EXPECT_THAT(kScene.m_kEmptySlots, ElementsAre(1u));
    ASSERT_EQ(kScene.m_kGeometries.size(), 2u);

    // One material per distinct description (letter case counts), all computed.
    const VoHostSceneGeometry& kDescribed = kScene.m_kGeometries[0];
    EXPECT_EQ(kDescribed.m_uiChildSlot, 0u);
    std::vector<std::string> kNames;
    for (const VoHostSceneSlot& kSlot : kDescribed.m_kSlots)
    {
        kNames.push_back(kSlot.m_kMaterial);
        EXPECT_TRUE(kSlot.m_bCachedAfterRegister) << kSlot.m_kMaterial;
        EXPECT_FALSE(kSlot.m_bCachedAfterUnRegister) << kSlot.m_kMaterial;
    }
    EXPECT_THAT(kNames, ElementsAre("Stone", "Water", "stone"));

    const VoHostSceneGeometry& kOther = kScene.m_kGeometries[1];
    EXPECT_EQ(kOther.m_uiChildSlot, 2u);
    ASSERT_EQ(kOther.m_kSlots.size(), 2u);
    EXPECT_EQ(kOther.m_kSlots[0].m_kMaterial, "Chrome");
    EXPECT_FALSE(kOther.m_kSlots[1].m_bHasMaterial);
    for (const VoHostSceneSlot& kSlot : kOther.m_kSlots)
        EXPECT_FALSE(kSlot.m_bCachedAfterRegister);

    EXPECT_FALSE(kScene.m_bRegistered);
    EXPECT_TRUE(kScene.m_bUnRegistered);
    // The report is the one log entry (no box: boxes are off); its bytes are the helpers'.
    EXPECT_TRUE(kScene.m_bReported);
    EXPECT_EQ(kScene.m_kReport.rfind(
                  "The following shaders failed to load:\nChrome\n\nPossible Problems:\n", 0),
        0u);
    ASSERT_EQ(m_kReport.m_kEvents.size(), 1u);
    EXPECT_FALSE(m_kReport.m_kEvents[0].m_bBox);
    EXPECT_EQ(m_kReport.m_kEvents[0].m_kText, kScene.m_kReport);

    // The renderer the run switched on is off again.
    EXPECT_EQ(VoRenderer::GetRenderer(), nullptr);

    // The failed helper makes the exit status 1, though everything loaded.
    EXPECT_EQ(m_kReport.GetExitStatus(), 1);
    m_kReport.m_kScene.m_bRegistered = true;
    EXPECT_EQ(m_kReport.GetExitStatus(), 0);
}

TEST_F(VoHostSceneTest, SceneInTheSummaryAndTheJson)
{
    RunOverLibraries();
    EXPECT_EQ(VoFormatHostScene(m_kReport.m_kScene),
        "  scene: a node with 3 child slots\n"
        "    slot 0: geometry with Stone, Water, stone\n"
        "    slot 1: empty\n"
        "    slot 2: geometry with Chrome, (no material)\n"
        "  RegisterMaterials: failed\n"
        "    shaders computed: Stone, Water, stone\n"
        "    shaders not computed: Chrome, (no material)\n"
        "    report: logged above\n"
        "  UnRegisterMaterials: succeeded\n"
        "    shaders still cached: none\n");
    EXPECT_THAT(VoFormatHostSummary(m_kReport), HasSubstr("  RegisterMaterials: failed\n"));

    std::string kJson = VoFormatHostJson(m_kReport);
    EXPECT_THAT(kJson,
        HasSubstr(
            "\"scene\":{\"childSlots\":3,\"emptySlots\":[1],\"geometries\":["
            "{\"childSlot\":0,\"slots\":[{\"material\":\"Stone\",\"cachedAfterRegister\":true,"
            "\"cachedAfterUnRegister\":false},"));
    EXPECT_THAT(kJson,
        HasSubstr(
            "{\"childSlot\":2,\"slots\":[{\"material\":\"Chrome\",\"cachedAfterRegister\":false,"
            "\"cachedAfterUnRegister\":false},{\"material\":null,\"cachedAfterRegister\":false,"
            "\"cachedAfterUnRegister\":false}]}],"
            "\"registerMaterials\":false,"
            "\"report\":\"The following shaders failed to load:\\nChrome\\n\\nPossible Problems:"));
    EXPECT_THAT(kJson, HasSubstr("\"unRegisterMaterials\":true},\"boxes\":"));

    // Without --scene neither output has a scene part.
    VoHostReport kWithout;
    EXPECT_EQ(VoFormatHostScene(kWithout.m_kScene), "");
    EXPECT_THAT(VoFormatHostJson(kWithout), Not(HasSubstr("\"scene\"")));
}
}
