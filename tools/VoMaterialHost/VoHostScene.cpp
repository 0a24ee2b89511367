/*
 * Builds a small scene, runs the two material helpers on it and records which slots hold a cached
 * shader after each. AddGeometry fills the engine's geometry and its description in the report
 * side by side, so that a slot has the same index in both. ReadCachedShaders relies on that when
 * it copies the engine's answers back. The log listener adds to the report's events while the
 * helpers run, and the failure report is picked out of those.
 */
#include "VoHostScene.h"

#include "VoHostReport.h"
#include "VoHostSystem.h"

#include <VoMainStandIn.h>
#include <VoMaterialHelpers.h>
#include <VoRenderer.h>
#include <VoScene.h>

#include <algorithm>

namespace
{
// The first line of the failure report that RegisterMaterials logs.
const char REPORT_HEADER[] = "The following shaders failed to load:\n";

// The distinct description names of the material libraries, in index order.
std::vector<std::string> DescriptionNames(const VoHostReport& kReport)
{
    std::vector<std::string> kNames;
    for (const VoHostMaterialLibrary& kLibrary : kReport.m_kMaterialLibraries)
    {
        for (const std::string& kName : kLibrary.m_kDescriptions)
        {
            // Only a name's first occurrence is kept, so the names stay in the order of the
            // libraries' indexes.
            if (std::find(kNames.begin(), kNames.end(), kName) == kNames.end())
                kNames.push_back(kName);
        }
    }
    return kNames;
}

// One geometry of the scene with a material per name; an empty name: no material.
void AddGeometry(VoNode& kRoot, unsigned int uiChildSlot, VoGeometry& kGeometry,
    const std::vector<std::string>& kMaterials, VoHostScene& kScene)
{
    VoHostSceneGeometry kListed;
    kListed.m_uiChildSlot = uiChildSlot;
    for (const std::string& kName : kMaterials)
    {
        VoHostSceneSlot kSlot;
        kSlot.m_bHasMaterial = !kName.empty();
        kSlot.m_kMaterial = kName;
        // A slot is added for an empty name too; skipping it would shift the indexes that
        // ReadCachedShaders uses.
        kGeometry.AddMaterialSlot(
            kSlot.m_bHasMaterial ? VoMainStandIn::CreateMaterial(kName.c_str()) : 0);
        kListed.m_kSlots.push_back(kSlot);
    }
    kRoot.SetAt(uiChildSlot, &kGeometry);
    kScene.m_kGeometries.push_back(kListed);
}

// Notes in pbCached of every slot whether the geometry (apkGeometries in the order of
// kScene's geometries) holds a cached shader there.
void ReadCachedShaders(VoGeometry* const* apkGeometries, bool VoHostSceneSlot::*pbCached,
    VoHostScene& kScene)
{
    for (size_t st = 0; st < kScene.m_kGeometries.size(); ++st)
    {
        std::vector<VoHostSceneSlot>& kSlots = kScene.m_kGeometries[st].m_kSlots;
        // The member pointer picks the flag to fill, so one loop serves both readings.
        for (unsigned int ui = 0; ui < kSlots.size(); ++ui)
            kSlots[ui].*pbCached = apkGeometries[st]->HasCachedShader(ui);
    }
}

}

void VoRunHostScene(VoHostReport& kReport)
{
    VoHostScene& kScene = kReport.m_kScene;
    // Results of an earlier run must not mix with this one, as AddGeometry appends.
    kScene = VoHostScene();
    kScene.m_bRun = true;

    VoNode kRoot;
    VoGeometry kDescribed;
    VoGeometry kOther;
    AddGeometry(kRoot, 0, kDescribed, DescriptionNames(kReport), kScene);
    kRoot.SetAt(1, 0);
    AddGeometry(kRoot, 2, kOther, {VO_HOST_SCENE_MISSING_MATERIAL, ""}, kScene);
    // These two values repeat by hand what the SetAt calls above set up, and must change with
    // them.
    kScene.m_uiChildSlots = 3;
    kScene.m_kEmptySlots = {1};
    // The order must be that of the AddGeometry calls.
    VoGeometry* apkGeometries[] = {&kDescribed, &kOther};

    // A host runs the helpers while its renderer runs.
    VoMainStandIn::SetRendererPresent(true);
    VoRenderer* pkRenderer = VoRenderer::GetRenderer();

    // Only events added from here on are searched, so a report logged earlier, during the load, is
    // not taken for the scene's.
    size_t stEventsBefore = kReport.m_kEvents.size();
    const double dStart = VoHostMonotonicSeconds();
    kScene.m_bRegistered = VoMaterialHelpers::RegisterMaterials(&kRoot, pkRenderer);
    for (size_t st = stEventsBefore; st < kReport.m_kEvents.size(); ++st)
    {
        const VoHostEvent& kEvent = kReport.m_kEvents[st];
        // The size less one leaves out the header's closing null character, which the logged text
        // does not have at that place.
        if (!kEvent.m_bBox &&
            kEvent.m_kText.compare(0, sizeof(REPORT_HEADER) - 1, REPORT_HEADER) == 0)
        {
            kScene.m_bReported = true;
            kScene.m_kReport = kEvent.m_kText;
        }
    }
    // This reading must come before UnRegisterMaterials, which may change what is cached.
    ReadCachedShaders(apkGeometries, &VoHostSceneSlot::m_bCachedAfterRegister, kScene);

    kScene.m_bUnRegistered = VoMaterialHelpers::UnRegisterMaterials(&kRoot, pkRenderer, false);
    kScene.m_dSeconds = VoHostSecondsSince(dStart);
    ReadCachedShaders(apkGeometries, &VoHostSceneSlot::m_bCachedAfterUnRegister, kScene);
    VoMainStandIn::SetRendererPresent(false);
}
