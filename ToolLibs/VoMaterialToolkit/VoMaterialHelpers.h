#ifndef VOMATERIALHELPERS_H
#define VOMATERIALHELPERS_H

#include "VoMaterialToolkitLibType.h"

#include <VoTPointerListBase.h>

class VoAVObject;
class VoRenderer;

// Walks over a scene graph that have every geometry compute or clear the cached shaders
// of its material slots. The walks visit children in slot order, depth first, pass over
// empty child slots and objects that are neither node nor geometry, and take no
// reference on any engine object. The graph must not change while a walk runs.
//
// A walk keeps its path on the engine heap, not on the call stack, so its depth is
// bounded by memory alone. A node reached again by another path is walked again; a
// child that is a node on the walk's current path (a cycle) is not entered, and the
// walk goes on. A node for which the path can get no memory is passed over with all
// below it, and the walk goes on. Each walk logs the cycles it met in one entry and the
// nodes it passed over in another, each naming the first by its depth.
class VOMATERIALTOOLKIT_ENTRY VoMaterialHelpers
{
public:
    // Hands the toolkit's directories to the engine (UpdateMaterialDirectory), then has
    // every geometry below pkScene compute the shader of each material slot. True when
    // every slot with a material computed its shader; a slot without a material is not
    // counted. Otherwise false, with one report of the failed material names, newest
    // first: a log entry, and a "Failure Loading Shaders" box while shader-error boxes
    // are switched on. False as well when a part of the scene could not be walked for
    // lack of memory (logged). A null scene or renderer does nothing and answers false.
    static bool RegisterMaterials(VoAVObject* pkScene, VoRenderer* pkRenderer);

    // Clears the cached shader of every material slot of every geometry below pkScene,
    // with or without a material. bFlag is handed down and decides nothing. False, doing
    // nothing, for a null scene or renderer; true otherwise, even when a part of the
    // scene could not be walked for lack of memory: the log says so.
    static bool UnRegisterMaterials(VoAVObject* pkScene, VoRenderer* pkRenderer, bool bFlag);

    // The class has no state: both return the assigned object and change nothing.
    VoMaterialHelpers& operator=(const VoMaterialHelpers& kSource);
    VoMaterialHelpers& operator=(VoMaterialHelpers&& kSource);

protected:
    // Computes the shaders of every geometry below pkObject and adds the name of each
    // material whose shader failed to kErrorMaterials, at the head, unless a name equal
    // to it (letter case counts) is there already. The names are the materials' own
    // texts, not copies: they stay valid while the materials live. A name that cannot
    // be added (no memory for its item) is logged, as is a part of the scene that cannot
    // be walked. Returns at once for a null renderer or object. Despite the name it does
    // not recurse: it runs the walk from pkObject.
    static void RecursivelyRegisterMaterialsHelper(VoRenderer* pkRenderer,
        VoAVObject* pkObject, VoTList<const char*>& kErrorMaterials);

    // Clears the cached shader of every material slot below pkObject; bFlag is handed
    // down unchanged. Returns at once for a null renderer or object. Runs the walk from
    // pkObject, without recursion, like the helper above.
    static void RecursivelyReleaseMaterialsHelper(VoRenderer* pkRenderer, VoAVObject* pkObject,
        bool bFlag);
};

#endif
