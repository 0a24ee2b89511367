#ifndef VOMAINWORLD_H
#define VOMAINWORLD_H

// Internal to VoMain: the stand-in engine's state and its call log.

#include "VoMainStandIn.h"
#include "VoShaderFactory.h"

#include <atomic>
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

// The call log's switch (VoMainStandIn::EnableCallLog); off unless a program asks.
extern std::atomic<bool> g_bVoCallLogEnabled;

// Adds the line to the call log while the log is switched on. While it is off the
// line's expression is not evaluated: no text is formatted and nothing is allocated.
#define VO_RECORD_CALL(kLine)                                                                 \
  do                                                                                          \
  {                                                                                           \
    if (g_bVoCallLogEnabled.load(std::memory_order_relaxed))                                  \
      VoRecordCall(kLine);                                                                    \
  } while (0)

#endif
