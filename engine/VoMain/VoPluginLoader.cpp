#include "VoMainStandIn.h"

#include "VoMaterialLibrary.h"
#include "VoPluginEntry.h"
#include "VoSharedLibrary.h"

#include <VoSystemLib.h>

namespace
{
// A library file opened for one entry point, closed again when it goes out of scope
// unless Keep took it over.
class OpenedLibrary
{
public:
    // Opens pcFile and looks up pcEntry; a failure of either is logged with the system's
    // reason, and leaves the entry null and nothing open.
    OpenedLibrary(const char* pcFile, const char* pcKind, const char* pcEntry)
        : m_pkLibrary(0),
          m_pvEntry(0)
    {
        std::string kReason;
        m_pkLibrary = VoOpenSharedLibrary(pcFile, kReason);
        if (!m_pkLibrary)
        {
            VoLogger("Cannot load the %s library \"%s\": %s", pcKind, pcFile, kReason.c_str());
            return;
        }
        m_pvEntry = VoFindSharedLibrarySymbol(m_pkLibrary, pcEntry, kReason);
        if (!m_pvEntry)
        {
            VoLogger("The %s library \"%s\" has no entry point %s: %s", pcKind, pcFile,
                pcEntry, kReason.c_str());
            VoCloseSharedLibrary(m_pkLibrary);
            m_pkLibrary = 0;
        }
    }

    ~OpenedLibrary() { VoCloseSharedLibrary(m_pkLibrary); }

    // The entry point as a function of type Function, or null.
    template <typename Function>
    Function GetEntry() const
    {
        return reinterpret_cast<Function>(m_pvEntry);
    }

    // Hands the open library to the caller, who closes it.
    VoSharedLibrary* Keep()
    {
        VoSharedLibrary* pkLibrary = m_pkLibrary;
        m_pkLibrary = 0;
        return pkLibrary;
    }

private:
    OpenedLibrary(const OpenedLibrary&) = delete;
    OpenedLibrary& operator=(const OpenedLibrary&) = delete;

    VoSharedLibrary* m_pkLibrary;
    void* m_pvEntry;
};

void ReceiveName(const char* pcName, void* pvReceiver)
{
    if (pcName)
        static_cast<std::vector<std::string>*>(pvReceiver)->push_back(pcName);
}
}

VoPluginLoader::VoPluginLoader() {}

VoPluginLoader::~VoPluginLoader()
{
    UnloadShaderLibraries();
}

bool VoPluginLoader::LoadShaderLibrary(const char* pcLibraryFile, int iDirectoryCount,
    const char* const* apcDirectories)
{
    OpenedLibrary kLibrary(pcLibraryFile, "shader", VO_SHADER_LIBRARY_ENTRY);
    auto pfnRegister = kLibrary.GetEntry<decltype(&VoRegisterShaderLibrary)>();
    if (!pfnRegister)
        return false;

    // The library reads the directories with the platform's file functions.
    std::vector<std::string> kDirectories;
    for (int i = 0; apcDirectories && i < iDirectoryCount; ++i)
        kDirectories.push_back(apcDirectories[i] ? VoNativePath(apcDirectories[i]) : "");
    std::vector<const char*> kPointers;
    for (const std::string& kDirectory : kDirectories)
        kPointers.push_back(kDirectory.c_str());

    if (!pfnRegister(static_cast<int>(kPointers.size()), kPointers.data(),
            &VoMainStandIn::RaiseShaderError))
    {
        VoLogger("The shader library \"%s\" did not register", pcLibraryFile);
        return false;
    }
    m_kShaderLibraries.push_back(LoadedLibrary{pcLibraryFile, kLibrary.Keep()});
    return true;
}

unsigned int VoPluginLoader::RunParserLibrary(const char* pcLibraryFile,
    const char* pcDirectory)
{
    OpenedLibrary kLibrary(pcLibraryFile, "shader-parser", VO_PARSER_LIBRARY_ENTRY);
    auto pfnParse = kLibrary.GetEntry<decltype(&VoRunShaderParser)>();
    return pfnParse ? pfnParse(VoNativePath(pcDirectory).c_str()) : 0;
}

bool VoPluginLoader::LoadMaterialLibrary(const char* pcLibraryFile,
    VoMaterialLibrary& kLibrary)
{
    OpenedLibrary kOpened(pcLibraryFile, "material", VO_MATERIAL_LIBRARY_ENTRY);
    auto pfnOffer = kOpened.GetEntry<decltype(&VoOfferShaderDescriptions)>();
    if (!pfnOffer)
        return false;

    // The names are copied before the library is unloaded; a library that fails adds none.
    std::vector<std::string> kNames;
    if (!pfnOffer(&ReceiveName, &kNames))
    {
        VoLogger("The material library \"%s\" did not load", pcLibraryFile);
        return false;
    }
    for (const std::string& kName : kNames)
        kLibrary.AddDescription(kName.c_str());
    return true;
}

void VoPluginLoader::UnloadShaderLibraries()
{
    for (const LoadedLibrary& kLoaded : m_kShaderLibraries)
        VoCloseSharedLibrary(kLoaded.m_pkLibrary);
    m_kShaderLibraries.clear();
}

std::vector<std::string> VoPluginLoader::GetLoadedShaderLibraries() const
{
    std::vector<std::string> kFiles;
    for (const LoadedLibrary& kLoaded : m_kShaderLibraries)
        kFiles.push_back(kLoaded.m_kFile);
    return kFiles;
}
