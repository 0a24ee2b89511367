#ifndef VOHOSTSCENE_H
#define VOHOSTSCENE_H

// The host program's scene run (--scene): a small scene graph in the stand-in engine,
// registered and unregistered with VoMaterialHelpers, and what came of it (part of the
// report's model, which the report's writers show).

#include <string>
#include <vector>

struct VoHostReport;

// The name of the scene's material that the sample's libraries do not offer.
const char VO_HOST_SCENE_MISSING_MATERIAL[] = "Chrome";

struct VoHostSceneSlot
{
    bool m_bHasMaterial = false;
    std::string m_kMaterial;  // empty without a material
    bool m_bCachedAfterRegister = false;
    bool m_bCachedAfterUnRegister = false;
};

struct VoHostSceneGeometry
{
    unsigned int m_uiChildSlot = 0;  // its slot in the root node
    std::vector<VoHostSceneSlot> m_kSlots;
};

struct VoHostScene
{
    bool m_bRun = false;
    unsigned int m_uiChildSlots = 0;          // of the root node
    std::vector<unsigned int> m_kEmptySlots;  // the root's empty child slots
    std::vector<VoHostSceneGeometry> m_kGeometries;
    bool m_bRegistered = false;    // what RegisterMaterials answered
    bool m_bUnRegistered = false;  // what UnRegisterMaterials answered
    bool m_bReported = false;      // RegisterMaterials logged a report
    std::string m_kReport;         // the report's log entry
    double m_dSeconds = 0;         // how long the two helpers took
};

// Builds the scene: a root node whose slot 0 holds a geometry with one material per
// distinct description of kReport's material libraries (in index order), slot 1 empty,
// slot 2 a geometry with VO_HOST_SCENE_MISSING_MATERIAL and a slot without a material.
// Runs RegisterMaterials with the engine's renderer, reads every slot, runs
// UnRegisterMaterials, reads every slot again, and fills kReport.m_kScene; the renderer
// is switched off again at the end. The report's log entry is taken from
// kReport.m_kEvents, which the output listener must fill. The materials stay the engine's.
void VoRunHostScene(VoHostReport& kReport);

#endif
