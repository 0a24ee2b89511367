#include "VoShaderFactory.h"

#include "VoMainWorld.h"

#include <algorithm>

namespace
{
// The one factory object; GetInstance hands it out while the factory is present.
VoShaderFactory g_kFactory;
}

VoShaderFactory* VoShaderFactory::GetInstance()
{
    VoShaderFactory* pkFactory = GetWorld().m_bFactoryPresent ? &g_kFactory : 0;
    VoRecordCall(
        std::string("VoShaderFactory::GetInstance() -> ") + (pkFactory ? "factory" : "null"));
    return pkFactory;
}

bool VoShaderFactory::RegisterErrorCallback(VoShaderErrorCallback pfnCallback)
{
    VoRecordCall("VoShaderFactory::RegisterErrorCallback(callback) -> true");
    std::vector<VoShaderErrorCallback>& kCallbacks = GetWorld().m_kErrorCallbacks;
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
    std::string kDirectories = "{";
    for (int i = 0; apcDirectories && i < iDirectoryCount; ++i)
        kDirectories += (i ? ", " : "") + VoQuote(apcDirectories[i]);
    kDirectories += "}";

    bool bLoaded = pcLibraryFile &&
        GetLoader().LoadShaderLibrary(pcLibraryFile, iDirectoryCount, apcDirectories);
    if (bLoaded)
        GetWorld().m_kRegisteredShaderLibraries.push_back(pcLibraryFile);
    VoRecordCall("VoShaderFactory::LoadAndRegisterShaderLibrary(" + VoQuote(pcLibraryFile) +
        ", " + std::to_string(iDirectoryCount) + ", " + kDirectories + ", " +
        VoBool(bRecurseDirectories) + ") -> " + VoBool(bLoaded));
    return bLoaded;
}

unsigned int VoShaderFactory::LoadAndRunParserLibrary(const char* pcLibraryFile,
    const char* pcDirectory, bool bRecurseDirectories)
{
    unsigned int uiParsed = pcLibraryFile && pcDirectory
        ? GetLoader().RunParserLibrary(pcLibraryFile, pcDirectory)
        : 0;
    VoRecordCall("VoShaderFactory::LoadAndRunParserLibrary(" + VoQuote(pcLibraryFile) + ", " +
        VoQuote(pcDirectory) + ", " + VoBool(bRecurseDirectories) + ") -> " +
        std::to_string(uiParsed));
    return uiParsed;
}

void VoShaderFactory::AddShaderProgramFileDirectory(const char* pcDirectory)
{
    VoRecordCall(
        "VoShaderFactory::AddShaderProgramFileDirectory(" + VoQuote(pcDirectory) + ")");
    if (pcDirectory)
        GetWorld().m_kShaderProgramDirectories.push_back(pcDirectory);
}

void VoShaderFactory::UnregisterAllLibraries()
{
    VoRecordCall("VoShaderFactory::UnregisterAllLibraries()");
    GetWorld().m_kRegisteredShaderLibraries.clear();
    GetLoader().UnloadShaderLibraries();
}

const char* VoShaderFactory::GetSubdirectoryName() const
{
    const std::string& kName = GetWorld().m_kSubdirectoryName;
    VoRecordCall("VoShaderFactory::GetSubdirectoryName() -> " + VoQuote(kName.c_str()));
    return kName.c_str();
}

bool VoShaderFactory::HandleToolkitShutdown()
{
    VoRecordCall("VoShaderFactory::HandleToolkitShutdown() -> true");
    return true;
}
