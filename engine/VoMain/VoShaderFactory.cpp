/*
 * Fronts the plugin loader and keeps the factory's state in GetWorld(), so the factory object
 * itself holds none. Loading a shader library goes through GetLoader(), and its name joins the
 * registered list only on success; UnregisterAllLibraries empties that list and has the loader
 * close the libraries. The static methods do not test whether the factory is present; only
 * GetInstance does.
 */
#include "VoShaderFactory.h"

#include "VoMainWorld.h"

#include <algorithm>

namespace
{
// The one factory object; GetInstance hands it out while the factory is present.
VoShaderFactory g_kFactory;

// The directory list as the call log shows it: {"a", "b"}.
std::string Directories(int iDirectoryCount, const char* const* apcDirectories)
{
    std::string kDirectories = "{";
    // A null array gives {} whatever the count, and the separator is added from the second entry
    // on.
    for (int i = 0; apcDirectories && i < iDirectoryCount; ++i)
        kDirectories += (i ? ", " : "") + VoQuote(apcDirectories[i]);
    return kDirectories + "}";
}
}

VoShaderFactory* VoShaderFactory::GetInstance()
{
    VoShaderFactory* pkFactory = GetWorld().m_bFactoryPresent ? &g_kFactory : 0;
    VO_RECORD_CALL(
        std::string("VoShaderFactory::GetInstance() -> ") + (pkFactory ? "factory" : "null"));
    return pkFactory;
}

bool VoShaderFactory::RegisterErrorCallback(VoShaderErrorCallback pfnCallback)
{
    VO_RECORD_CALL("VoShaderFactory::RegisterErrorCallback(callback) -> true");
    std::vector<VoShaderErrorCallback>& kCallbacks = GetWorld().m_kErrorCallbacks;
    // A null callback is ignored, though the answer is still true.
    if (pfnCallback &&
        std::find(kCallbacks.begin(), kCallbacks.end(), pfnCallback) == kCallbacks.end())
    {
        kCallbacks.push_back(pfnCallback);
    }
    return true;
}

bool VoShaderFactory::LoadAndRegisterShaderLibrary(const char* pcLibraryFile,
    int iDirectoryCount, const char* const* apcDirectories, bool bRecurseDirectories)
{
    // A null file name fails here without reaching the loader. Loading the same file twice with
    // success lists its name twice.
    bool bLoaded = pcLibraryFile &&
        GetLoader().LoadShaderLibrary(pcLibraryFile, iDirectoryCount, apcDirectories);
    if (bLoaded)
        GetWorld().m_kRegisteredShaderLibraries.push_back(pcLibraryFile);
    VO_RECORD_CALL("VoShaderFactory::LoadAndRegisterShaderLibrary(" + VoQuote(pcLibraryFile) +
        ", " + std::to_string(iDirectoryCount) + ", " +
        Directories(iDirectoryCount, apcDirectories) + ", " + VoBool(bRecurseDirectories) +
        ") -> " + VoBool(bLoaded));
    return bLoaded;
}

unsigned int VoShaderFactory::LoadAndRunParserLibrary(const char* pcLibraryFile,
    const char* pcDirectory, bool bRecurseDirectories)
{
    // Both pointers are tested first because the loader builds a string from the directory, which
    // must not be null.
    unsigned int uiParsed = pcLibraryFile && pcDirectory
        ? GetLoader().RunParserLibrary(pcLibraryFile, pcDirectory)
        : 0;
    VO_RECORD_CALL("VoShaderFactory::LoadAndRunParserLibrary(" + VoQuote(pcLibraryFile) +
        ", " + VoQuote(pcDirectory) + ", " + VoBool(bRecurseDirectories) + ") -> " +
        std::to_string(uiParsed));
    return uiParsed;
}

void VoShaderFactory::AddShaderProgramFileDirectory(const char* pcDirectory)
{
    VO_RECORD_CALL(
        "VoShaderFactory::AddShaderProgramFileDirectory(" + VoQuote(pcDirectory) + ")");
    if (pcDirectory)
        GetWorld().m_kShaderProgramDirectories.push_back(pcDirectory);
}

void VoShaderFactory::UnregisterAllLibraries()
{
    VO_RECORD_CALL("VoShaderFactory::UnregisterAllLibraries()");
    GetWorld().m_kRegisteredShaderLibraries.clear();
    GetLoader().UnloadShaderLibraries();
}

const char* VoShaderFactory::GetSubdirectoryName() const
{
    // Bound by reference because the returned pointer reaches into the world's string; a local
    // copy would leave it dangling. It holds only until that string is changed.
    const std::string& kName = GetWorld().m_kSubdirectoryName;
    VO_RECORD_CALL("VoShaderFactory::GetSubdirectoryName() -> " + VoQuote(kName.c_str()));
    return kName.c_str();
}

bool VoShaderFactory::HandleToolkitShutdown()
{
    VO_RECORD_CALL("VoShaderFactory::HandleToolkitShutdown() -> true");
    return true;
}
