#ifndef VOMAINWORLD_H
#define VOMAINWORLD_H

// Internal to VoMain: the stand-in engine's state and its call log.

#include "VoMainStandIn.h"
#include "VoShaderFactory.h"

#include <string>
#include <vector>

class VoMaterial;
class VoMaterialLibrary;
class VoRenderer;

struct VoMainWorld
{
    bool m_bFactoryPresent = true;
    std::string m_kSubdirectoryName = "Generic";
    bool m_bRendererPresent = false;
    std::vector<VoShaderErrorCallback> m_kErrorCallbacks;
    std::vector<std::string> m_kShaderProgramDirectories;
    std::vector<std::string> m_kRegisteredShaderLibraries;
    std::string m_kDefaultWorkingDirectory;
    std::vector<VoMaterial*> m_kMaterials;         // owned
    std::vector<VoMaterialLibrary*> m_kLibraries;  // owned
    VoLibraryLoader* m_pkLoader = 0;               // null: the plugin loader
    std::vector<std::string> m_kCalls;
};

VoMainWorld& GetWorld();
VoLibraryLoader& GetLoader();

// Call log lines are built from these pieces.
std::string VoQuote(const char* pcText);  // "text" or null
std::string VoBool(bool bValue);
void VoRecordCall(const std::string& kLine);

#endif
