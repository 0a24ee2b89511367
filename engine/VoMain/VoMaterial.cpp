/*
 * Implements the materials, their static walk and the caches of fragment materials. The static
 * calls work on the material list and default directory in GetWorld, while each material keeps its
 * own name and working directory. Materials do not enter that list by themselves: VoMainStandIn's
 * create calls add them. Public engine calls leave a line in the call log, so internal code reads
 * names through m_kName or GetNameText, which add none.
 */
#include "VoMaterial.h"

#include "VoMainWorld.h"

#include <algorithm>

// Each record points to its base's record, forming the chain that VoObject::IsKindOf climbs. The
// constexpr constructor lets the records be set up before any dynamic initialisation, so the order
// of source files does not matter.
const VoRTTI VoMaterial::ms_RTTI("VoMaterial", &VoObject::ms_RTTI);
const VoRTTI VoFragmentMaterial::ms_RTTI("VoFragmentMaterial", &VoMaterial::ms_RTTI);

// ---- VoMaterial ----

VoMaterial::VoMaterial(const char* pcName) : m_kName(pcName) {}

VoMaterial::~VoMaterial() {}

const VoRTTI* VoMaterial::GetRTTI() const
{
    return &ms_RTTI;
}

const VoFixedString& VoMaterial::GetName() const
{
    VO_RECORD_CALL("VoMaterial::GetName() -> " + VoQuote(m_kName));
    return m_kName;
}

// The iterator is one past the index of the material it stands on, so null (0) is the
// end; it stays valid while materials are only added.
VoMaterialIterator VoMaterial::GetFirstMaterialIter()
{
    VoMaterialIterator kIter = GetWorld().m_kMaterials.empty()
        ? 0
        : reinterpret_cast<VoMaterialIterator>(static_cast<uintptr_t>(1));
    VO_RECORD_CALL(
        std::string("VoMaterial::GetFirstMaterialIter() -> ") + (kIter ? "iterator" : "null"));
    return kIter;
}

VoMaterial* VoMaterial::GetNextMaterial(VoMaterialIterator& kIter)
{
    const std::vector<VoMaterial*>& kMaterials = GetWorld().m_kMaterials;
    // With two materials the walk starts at 1. The first call answers index 0 and sets kIter to 2;
    // the second answers index 1, and as 3 exceeds the size, kIter becomes null.
    size_t stPosition = static_cast<size_t>(reinterpret_cast<uintptr_t>(kIter));
    VoMaterial* pkMaterial = 0;
    // A null iterator, or one beyond the list after a Reset, answers null and leaves kIter null,
    // so a loop over kIter ends.
    if (stPosition != 0 && stPosition <= kMaterials.size())
        pkMaterial = kMaterials[stPosition - 1];
    ++stPosition;
    kIter = (pkMaterial && stPosition <= kMaterials.size())
        ? reinterpret_cast<VoMaterialIterator>(static_cast<uintptr_t>(stPosition))
        : 0;
    // Reads m_kName directly, since GetName would add a second log line. The cast gives both
    // branches the type const char*.
    VO_RECORD_CALL("VoMaterial::GetNextMaterial(iterator) -> " +
        VoQuote(pkMaterial ? static_cast<const char*>(pkMaterial->m_kName) : 0));
    return pkMaterial;
}

void VoMaterial::SetDefaultWorkingDirectory(const char* pcDirectory)
{
    VO_RECORD_CALL("VoMaterial::SetDefaultWorkingDirectory(" + VoQuote(pcDirectory) + ")");
    GetWorld().m_kDefaultWorkingDirectory = pcDirectory ? pcDirectory : "";
}

const char* VoMaterial::GetDefaultWorkingDirectory()
{
    const std::string& kDirectory = GetWorld().m_kDefaultWorkingDirectory;
    VO_RECORD_CALL(
        "VoMaterial::GetDefaultWorkingDirectory() -> " + VoQuote(kDirectory.c_str()));
    // Points into the world's own string, so the text must be copied if it is needed after the
    // next SetDefaultWorkingDirectory or Reset.
    return kDirectory.c_str();
}

void VoMaterial::SetWorkingDirectoryForAllMaterials(const char* pcDirectory)
{
    VO_RECORD_CALL(
        "VoMaterial::SetWorkingDirectoryForAllMaterials(" + VoQuote(pcDirectory) + ")");
    // Reaches only materials that exist now; one created later starts with an empty working
    // directory.
    for (VoMaterial* pkMaterial : GetWorld().m_kMaterials)
        pkMaterial->m_kWorkingDirectory = pcDirectory ? pcDirectory : "";
}

void VoMaterial::UnloadShadersForAllMaterials()
{
    VO_RECORD_CALL("VoMaterial::UnloadShadersForAllMaterials()");
}

const char* VoMaterial::GetWorkingDirectory() const
{
    return m_kWorkingDirectory.c_str();
}

// ---- VoMaterialCache ----

VoMaterialCache::VoMaterialCache(VoFragmentMaterial* pkOwner, unsigned int uiIndex)
    : m_pkOwner(pkOwner),
      m_uiIndex(uiIndex),
      m_uiLoadCount(0)
{
}

bool VoMaterialCache::LoadCache()
{
    // Counted outside the log macro, so GetLoadCount is right even while the log is off.
    ++m_uiLoadCount;
    VO_RECORD_CALL("VoMaterialCache::LoadCache(" + VoQuote(m_pkOwner->GetNameText()) + "[" +
        std::to_string(m_uiIndex) + "]) -> true");
    return true;
}

// ---- VoFragmentMaterial ----

VoFragmentMaterial::VoFragmentMaterial(const char* pcName) : VoMaterial(pcName), m_apkCaches()
{
}

VoFragmentMaterial::~VoFragmentMaterial()
{
    // Slots without a cache are null from the constructor, and deleting null does nothing. Cache
    // pointers handed out earlier die here with their material.
    for (VoMaterialCache* pkCache : m_apkCaches)
        delete pkCache;
}

const VoRTTI* VoFragmentMaterial::GetRTTI() const
{
    return &ms_RTTI;
}

VoMaterialCache* VoFragmentMaterial::GetCacheAt(unsigned int uiIndex) const
{
    // The range check comes before the array read: index 3 answers null, just like an empty slot.
    VoMaterialCache* pkCache = uiIndex < CACHE_COUNT ? m_apkCaches[uiIndex] : 0;
    VO_RECORD_CALL("VoFragmentMaterial::GetCacheAt(" + VoQuote(m_kName) + ", " +
        std::to_string(uiIndex) + ") -> " + (pkCache ? "cache" : "null"));
    return pkCache;
}

bool VoFragmentMaterial::ApplyWorkingDirectory(const char* pcDirectory)
{
    VO_RECORD_CALL("VoFragmentMaterial::ApplyWorkingDirectory(" + VoQuote(m_kName) + ", " +
        VoQuote(pcDirectory) + ") -> true");
    // Affects this material alone and does not load its caches again; that takes a separate
    // LoadCache call.
    m_kWorkingDirectory = pcDirectory ? pcDirectory : "";
    return true;
}

VoMaterialCache* VoFragmentMaterial::CreateCache(unsigned int uiIndex)
{
    if (uiIndex >= CACHE_COUNT)
        return 0;
    // A second call for the same index returns the existing cache with its load count intact, so
    // pointers already handed out stay valid.
    if (!m_apkCaches[uiIndex])
        m_apkCaches[uiIndex] = new VoMaterialCache(this, uiIndex);
    return m_apkCaches[uiIndex];
}
