#include "VoMaterialHelpers.h"

#include "VoMaterialToolkit.h"

#include <VoMaterial.h>
#include <VoScene.h>

#include <stdarg.h>
#include <string.h>

namespace
{
const char REPORT_TITLE[] = "Failure Loading Shaders";

typedef char ReportBuffer[1024];

// Appends the formatted text to the report in place; what does not fit within the
// buffer's 1023 characters is cut off.
void AppendToReport(ReportBuffer& acString, const char* pcFormat, ...) VO_PRINTF_FORMAT(2, 3);

void AppendToReport(ReportBuffer& acString, const char* pcFormat, ...)
{
    size_t stHeld = strlen(acString);
    va_list kArgs;
    va_start(kArgs, pcFormat);
    VoVsprintf(acString + stHeld, sizeof(acString) - stHeld, pcFormat, kArgs);
    va_end(kArgs);
}

// The report on the failed names, in list order.
void BuildReport(const VoTList<const char*>& kErrorMaterials, ReportBuffer& acString)
{
    VoStrcpy(acString, sizeof(acString), "The following shaders failed to load:\n");
    for (VoTListIterator kIter = kErrorMaterials.GetHeadPos(); kIter;)
        AppendToReport(acString, "%s\n", kErrorMaterials.GetNext(kIter));
    AppendToReport(acString, "%s", "\nPossible Problems:\n"
        "Please verify that these shaders can be found in the directory specified by your "
        "ORV_SHADER_LIBRARY_PATH\n"
        "This shader potentially uses Pixel/Vertex shaders that your video card cannot "
        "run.\n\nFixed function pipeline will be used instead!\n");
}

bool Contains(const VoTList<const char*>& kNames, const char* pcName)
{
    for (VoTListIterator kIter = kNames.GetHeadPos(); kIter;)
    {
        if (strcmp(kNames.GetNext(kIter), pcName) == 0)
            return true;
    }
    return false;
}

// Calls kVisit for every geometry at or below pkObject: the children of a node in slot
// order (the slot count asked again before each slot), depth first. Empty slots, and
// objects that are neither node nor geometry, are passed over.
template <class Visitor>
void ForEachGeometry(VoAVObject* pkObject, Visitor& kVisit)
{
    if (!pkObject)
        return;
    if (VoObject::IsKindOf(&VoNode::ms_RTTI, pkObject))
    {
        VoNode* pkNode = static_cast<VoNode*>(pkObject);
        for (unsigned int ui = 0; ui < pkNode->GetArrayCount(); ++ui)
        {
            VoAVObject* pkChild = pkNode->GetAt(ui);
            if (pkChild)
                ForEachGeometry(pkChild, kVisit);
        }
    }
    else if (VoObject::IsKindOf(&VoGeometry::ms_RTTI, pkObject))
    {
        kVisit(static_cast<VoGeometry*>(pkObject));
    }
}

// Computes the shader of each of pkGeometry's material slots and adds the name of each
// failed material that kErrorMaterials lacks. False when a name could not be added.
bool ComputeShaders(VoGeometry* pkGeometry, VoTList<const char*>& kErrorMaterials)
{
    bool bAllRecorded = true;
    for (unsigned int ui = 0; ui < pkGeometry->GetMaterialCount(); ++ui)
    {
        if (pkGeometry->ComputeCachedShader(ui))
            continue;
        VoMaterial* pkMaterial = pkGeometry->GetMaterialInstance(ui)->GetMaterial();
        if (!pkMaterial)
            continue;
        const char* pcName = pkMaterial->GetName();
        if (Contains(kErrorMaterials, pcName))
            continue;
        if (!kErrorMaterials.AddHead(pcName))
        {
            VoLogger("VoMaterialHelpers: no memory to record the failed material \"%s\"\n",
                pcName);
            bAllRecorded = false;
        }
    }
    return bAllRecorded;
}

// The register walk; false when a failed name could not be recorded.
bool RegisterBelow(VoAVObject* pkObject, VoTList<const char*>& kErrorMaterials)
{
    bool bAllRecorded = true;
    auto kVisit = [&](VoGeometry* pkGeometry) {
        if (!ComputeShaders(pkGeometry, kErrorMaterials))
            bAllRecorded = false;
    };
    ForEachGeometry(pkObject, kVisit);
    return bAllRecorded;
}
}

bool VoMaterialHelpers::RegisterMaterials(VoAVObject* pkScene, VoRenderer* pkRenderer)
{
    if (!pkScene || !pkRenderer)
        return false;
    VoMaterialToolkit::UpdateMaterialDirectory();

    VoTList<const char*> kErrorMaterials;
    // A name that could not be recorded still makes the result false; the log names it.
    bool bAllRecorded = RegisterBelow(pkScene, kErrorMaterials);
    if (kErrorMaterials.GetSize() == 0 && bAllRecorded)
        return true;

    ReportBuffer acString;
    BuildReport(kErrorMaterials, acString);
    VoLogger("%s", acString);
    if (VoMaterialToolkit::ms_bMessageBoxesEnabled)
        VoMessageBox(acString, REPORT_TITLE, 0);
    return false;
}

bool VoMaterialHelpers::UnRegisterMaterials(VoAVObject* pkScene, VoRenderer* pkRenderer,
    bool bFlag)
{
    if (!pkScene || !pkRenderer)
        return false;
    RecursivelyReleaseMaterialsHelper(pkRenderer, pkScene, bFlag);
    return true;
}

void VoMaterialHelpers::RecursivelyRegisterMaterialsHelper(VoRenderer* pkRenderer,
    VoAVObject* pkObject, VoTList<const char*>& kErrorMaterials)
{
    if (!pkRenderer)
        return;
    RegisterBelow(pkObject, kErrorMaterials);
}

void VoMaterialHelpers::RecursivelyReleaseMaterialsHelper(VoRenderer* pkRenderer,
    VoAVObject* pkObject, bool)
{
    if (!pkRenderer)
        return;
    auto kVisit = [](VoGeometry* pkGeometry) {
        for (unsigned int ui = 0; ui < pkGeometry->GetMaterialCount(); ++ui)
            pkGeometry->ClearCachedShader(ui);
    };
    ForEachGeometry(pkObject, kVisit);
}

VoMaterialHelpers& VoMaterialHelpers::operator=(const VoMaterialHelpers&)
{
    return *this;
}

VoMaterialHelpers& VoMaterialHelpers::operator=(VoMaterialHelpers&&)
{
    return *this;
}
