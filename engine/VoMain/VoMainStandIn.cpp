/*
 * Keeps the engine's whole state in one process-wide world and offers the calls that script it and
 * read it back. The material and library classes work on that same world through GetWorld, and a
 * material library load picks its loader through GetLoader. The world owns the materials and
 * libraries created here until Reset deletes them. Apart from the atomic log switch, the state has
 * no locking, so callers must not change it from several threads at once.
 */
#include "VoMainWorld.h"

#include "VoMaterial.h"
#include "VoMaterialLibrary.h"

#include <algorithm>

namespace
{
// The loader is created on first use and nothing here deletes it, so it stays usable while other
// static objects are being destroyed at exit.
VoPluginLoader& PluginLoader()
{
    static VoPluginLoader* s_pkLoader = new VoPluginLoader;
    return *s_pkLoader;
}

VoScriptedLoader& ScriptedLoader()
{
    static VoScriptedLoader* s_pkLoader = new VoScriptedLoader;
    return *s_pkLoader;
}

void ReleaseObjects(VoMainWorld& kWorld)
{
    // Deleting through the base pointer also frees a fragment material's caches, because
    // VoObject's destructor is virtual.
    for (VoMaterial* pkMaterial : kWorld.m_kMaterials)
        delete pkMaterial;
    kWorld.m_kMaterials.clear();
    for (VoMaterialLibrary* pkLibrary : kWorld.m_kLibraries)
        delete pkLibrary;
    kWorld.m_kLibraries.clear();
}
}

std::atomic<bool> g_bVoCallLogEnabled(false);

VoMainWorld& GetWorld()
{
    static VoMainWorld* s_pkWorld = new VoMainWorld;
    return *s_pkWorld;
}

VoLibraryLoader& GetLoader()
{
    // Read afresh on each call, so a newly installed loader serves the very next load.
    VoLibraryLoader* pkLoader = GetWorld().m_pkLoader;
    if (pkLoader)
        return *pkLoader;
    return PluginLoader();
}

std::string VoQuote(const char* pcText)
{
    // A null pointer gives the bare word null, while the text "null" keeps its quotes, so the log
    // tells them apart. Quotes and backslashes inside the text are not escaped.
    return pcText ? std::string("\"") + pcText + "\"" : std::string("null");
}

std::string VoBool(bool bValue)
{
    return bValue ? "true" : "false";
}

void VoRecordCall(const std::string& kLine)
{
    // Appends without testing the switch; VO_RECORD_CALL does that before it builds the line.
    GetWorld().m_kCalls.push_back(kLine);
}

// ---- VoLibraryLoader, VoScriptedLoader ----

VoLibraryLoader::~VoLibraryLoader() {}

void VoScriptedLoader::SetShaderLibrary(const char* pcLibraryFile, bool bLoads)
{
    // The path is the key exactly as spelled and must not be null. Scripting it again replaces the
    // earlier answer.
    m_kShaderLibraries[pcLibraryFile] = bLoads;
}

void VoScriptedLoader::SetParserLibrary(const char* pcLibraryFile,
    unsigned int uiShadersParsed)
{
    m_kParserLibraries[pcLibraryFile] = uiShadersParsed;
}

void VoScriptedLoader::SetMaterialLibrary(const char* pcLibraryFile, bool bLoads,
    const std::vector<std::string>& kDescriptionNames)
{
    m_kMaterialLibraries[pcLibraryFile] = MaterialScript{bLoads, kDescriptionNames};
}

void VoScriptedLoader::Clear()
{
    m_kShaderLibraries.clear();
    m_kParserLibraries.clear();
    m_kMaterialLibraries.clear();
}

bool VoScriptedLoader::LoadShaderLibrary(const char* pcLibraryFile, int, const char* const*)
{
    // Uses find because operator[] would add an entry for a path that was merely asked about.
    auto kIt = m_kShaderLibraries.find(pcLibraryFile);
    return kIt != m_kShaderLibraries.end() && kIt->second;
}

unsigned int VoScriptedLoader::RunParserLibrary(const char* pcLibraryFile, const char*)
{
    auto kIt = m_kParserLibraries.find(pcLibraryFile);
    return kIt == m_kParserLibraries.end() ? 0 : kIt->second;
}

bool VoScriptedLoader::LoadMaterialLibrary(const char* pcLibraryFile,
    VoMaterialLibrary& kLibrary)
{
    auto kIt = m_kMaterialLibraries.find(pcLibraryFile);
    // A script with m_bLoads false fails like a missing one, and its description names are never
    // handed over.
    if (kIt == m_kMaterialLibraries.end() || !kIt->second.m_bLoads)
        return false;
    for (const std::string& kName : kIt->second.m_kDescriptionNames)
        kLibrary.AddDescription(kName.c_str());
    return true;
}

// Nothing was loaded, so nothing is released. The scripts stay in force until Clear.
void VoScriptedLoader::UnloadShaderLibraries() {}

// ---- VoMainStandIn ----

void VoMainStandIn::Reset()
{
    VoMainWorld& kWorld = GetWorld();
    // Must come before the assignment below, which would otherwise drop the owning pointers
    // without deleting their objects.
    ReleaseObjects(kWorld);
    // Assigns in place, so references from GetWorld stay valid. The loader pointer becomes null,
    // which selects the plugin loader again; a caller's own loader is not deleted.
    kWorld = VoMainWorld();
    PluginLoader().UnloadShaderLibraries();
    ScriptedLoader().Clear();
}

std::vector<std::string> VoMainStandIn::GetCalls()
{
    return GetWorld().m_kCalls;
}

void VoMainStandIn::ClearCalls()
{
    GetWorld().m_kCalls.clear();
}

void VoMainStandIn::EnableCallLog(bool bEnabled)
{
    // Relaxed order is enough for a lone flag; it does not synchronise access to the recorded
    // lines.
    g_bVoCallLogEnabled.store(bEnabled, std::memory_order_relaxed);
}

bool VoMainStandIn::IsCallLogEnabled()
{
    return g_bVoCallLogEnabled.load(std::memory_order_relaxed);
}

void VoMainStandIn::SetShaderFactoryPresent(bool bPresent)
{
    GetWorld().m_bFactoryPresent = bPresent;
}

void VoMainStandIn::SetShaderFactorySubdirectoryName(const char* pcName)
{
    GetWorld().m_kSubdirectoryName = pcName ? pcName : "";
}

void VoMainStandIn::SetRendererPresent(bool bPresent)
{
    GetWorld().m_bRendererPresent = bPresent;
}

VoLibraryLoader* VoMainStandIn::SetLibraryLoader(VoLibraryLoader* pkLoader)
{
    VoMainWorld& kWorld = GetWorld();
    // The raw pointer is returned, null included, so passing it back restores the former state.
    // For example, installing a loader in a fresh process answers null, and a later call with null
    // returns to the plugin loader.
    VoLibraryLoader* pkOld = kWorld.m_pkLoader;
    kWorld.m_pkLoader = pkLoader;
    return pkOld;
}

VoPluginLoader& VoMainStandIn::GetPluginLoader()
{
    return PluginLoader();
}

VoScriptedLoader& VoMainStandIn::GetScriptedLoader()
{
    return ScriptedLoader();
}

VoMaterial* VoMainStandIn::CreateMaterial(const char* pcName)
{
    VoMaterial* pkMaterial = new VoMaterial(pcName);
    // New materials go to the end, which keeps the positions held by running iterators correct.
    GetWorld().m_kMaterials.push_back(pkMaterial);
    return pkMaterial;
}

VoFragmentMaterial* VoMainStandIn::CreateFragmentMaterial(const char* pcName, bool bCache0,
    bool bCache1, bool bCache2)
{
    VoFragmentMaterial* pkMaterial = new VoFragmentMaterial(pcName);
    // The position in the array is the cache index: true, false, true creates caches 0 and 2 and
    // leaves GetCacheAt(1) null.
    const bool abCaches[VoFragmentMaterial::CACHE_COUNT] = {bCache0, bCache1, bCache2};
    for (unsigned int ui = 0; ui < VoFragmentMaterial::CACHE_COUNT; ++ui)
    {
        if (abCaches[ui])
            pkMaterial->CreateCache(ui);
    }
    GetWorld().m_kMaterials.push_back(pkMaterial);
    return pkMaterial;
}

VoMaterialLibrary* VoMainStandIn::AddMaterialLibrary(const char* pcLibraryFile,
    const std::vector<std::string>& kDescriptionNames)
{
    // Bypasses the installed loader and the call log. The same file may be added twice and then
    // counts as two libraries.
    VoMaterialLibrary* pkLibrary = new VoMaterialLibrary(pcLibraryFile);
    for (const std::string& kName : kDescriptionNames)
        pkLibrary->AddDescription(kName.c_str());
    GetWorld().m_kLibraries.push_back(pkLibrary);
    return pkLibrary;
}

unsigned int VoMainStandIn::RaiseShaderError(const char* pcError, unsigned int uiErrorCode,
    bool bRecoverable)
{
    // A copy: a callback may register another one.
    std::vector<VoShaderErrorCallback> kCallbacks = GetWorld().m_kErrorCallbacks;
    // Each callback overwrites the result, so answers of 5 and then 7 give 7. A callback
    // registered during the loop is first called for the next error.
    unsigned int uiResult = 0;
    for (VoShaderErrorCallback pfnCallback : kCallbacks)
        uiResult = pfnCallback(pcError, uiErrorCode, bRecoverable);
    return uiResult;
}

unsigned int VoMainStandIn::GetErrorCallbackCount()
{
    return static_cast<unsigned int>(GetWorld().m_kErrorCallbacks.size());
}

std::vector<std::string> VoMainStandIn::GetShaderProgramDirectories()
{
    return GetWorld().m_kShaderProgramDirectories;
}

std::vector<std::string> VoMainStandIn::GetRegisteredShaderLibraries()
{
    return GetWorld().m_kRegisteredShaderLibraries;
}

unsigned int VoMainStandIn::GetMaterialCount()
{
    return static_cast<unsigned int>(GetWorld().m_kMaterials.size());
}
