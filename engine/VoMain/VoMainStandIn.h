#ifndef VOMAINSTANDIN_H
#define VOMAINSTANDIN_H

// Controls of the project's stand-in for the engine core library: what a test or tool
// scripts (which objects exist, what loading a library file gives) and reads back (every
// engine call with its arguments, in order). The real engine does not offer these.

#include "VoMainLibType.h"

#include <map>
#include <string>
#include <vector>

class VoFragmentMaterial;
class VoMaterial;
class VoMaterialLibrary;
struct VoSharedLibrary;

// How the engine turns a library file into a loaded library: the replaceable strategy
// behind VoShaderFactory's and VoMaterialLibrary's loading calls. The engine uses the
// plugin loader unless another one is installed with VoMainStandIn::SetLibraryLoader.
class VOMAIN_ENTRY VoLibraryLoader
{
public:
    virtual ~VoLibraryLoader();

    // Loads a shader library and registers it with the factory: true on success.
    virtual bool LoadShaderLibrary(const char* pcLibraryFile, int iDirectoryCount,
        const char* const* apcDirectories) = 0;

    // Runs a shader-parser library over pcDirectory: the number of shaders parsed.
    virtual unsigned int RunParserLibrary(const char* pcLibraryFile,
        const char* pcDirectory) = 0;

    // Loads a material library and adds its shader descriptions to kLibrary. On false
    // the caller discards kLibrary.
    virtual bool LoadMaterialLibrary(const char* pcLibraryFile,
        VoMaterialLibrary& kLibrary) = 0;

    // Unloads every shader library that LoadShaderLibrary loaded.
    virtual void UnloadShaderLibraries() = 0;
};

// The engine's own loader: loads each library file as a shared library and calls the
// entry point of its kind (VoPluginEntry.h). A file that cannot be loaded, or lacks the
// entry point, fails (false, or 0 shaders parsed) with a log entry that gives the
// system's own reason; so does a shader library that does not register or a material
// library that does not load. Registered shader libraries stay loaded until
// UnloadShaderLibraries; parser and material libraries are unloaded once their entry
// point has returned.
class VOMAIN_ENTRY VoPluginLoader : public VoLibraryLoader
{
public:
    VoPluginLoader();
    // Unloads the shader libraries still loaded.
    ~VoPluginLoader() override;

    bool LoadShaderLibrary(const char* pcLibraryFile, int iDirectoryCount,
        const char* const* apcDirectories) override;
    unsigned int RunParserLibrary(const char* pcLibraryFile, const char* pcDirectory) override;
    bool LoadMaterialLibrary(const char* pcLibraryFile, VoMaterialLibrary& kLibrary) override;
    void UnloadShaderLibraries() override;

    // The files of the shader libraries loaded now, in the order they were loaded.
    std::vector<std::string> GetLoadedShaderLibraries() const;

private:
    VoPluginLoader(const VoPluginLoader&) = delete;
    VoPluginLoader& operator=(const VoPluginLoader&) = delete;

    struct LoadedLibrary
    {
        std::string m_kFile;
        VoSharedLibrary* m_pkLibrary;
    };
    std::vector<LoadedLibrary> m_kShaderLibraries;
};

// A loader that does what it is told per file path, loading no file: what tests use. A
// path without a script fails: false, or 0 shaders parsed.
class VOMAIN_ENTRY VoScriptedLoader : public VoLibraryLoader
{
public:
    void SetShaderLibrary(const char* pcLibraryFile, bool bLoads);
    void SetParserLibrary(const char* pcLibraryFile, unsigned int uiShadersParsed);
    void SetMaterialLibrary(const char* pcLibraryFile, bool bLoads,
        const std::vector<std::string>& kDescriptionNames = std::vector<std::string>());
    void Clear();

    bool LoadShaderLibrary(const char* pcLibraryFile, int iDirectoryCount,
        const char* const* apcDirectories) override;
    unsigned int RunParserLibrary(const char* pcLibraryFile, const char* pcDirectory) override;
    bool LoadMaterialLibrary(const char* pcLibraryFile, VoMaterialLibrary& kLibrary) override;
    void UnloadShaderLibraries() override;

private:
    struct MaterialScript
    {
        bool m_bLoads;
        std::vector<std::string> m_kDescriptionNames;
    };
    std::map<std::string, bool> m_kShaderLibraries;
    std::map<std::string, unsigned int> m_kParserLibraries;
    std::map<std::string, MaterialScript> m_kMaterialLibraries;
};

class VOMAIN_ENTRY VoMainStandIn
{
public:
    // Back to a fresh engine: a shader factory (sub-directory name "Generic"), no
    // renderer, no materials, no material libraries, no registered shader libraries or
    // callbacks, no shader program directories, an empty default working directory,
    // the plugin loader installed (the shader libraries it loaded are unloaded), an
    // empty script in the scripted loader, and an empty call log (its switch as it was).
    static void Reset();

    // ---- Call log ----
    // While switched on, one line per engine call the engine's users made, in order,
    // such as
    //   VoShaderFactory::LoadAndRunParserLibrary("C:\m\a.dp9", "C:\m", true) -> 3
    // Off in a fresh process: then no line is built, so a program that does not read
    // the log does not pay for it. Reset empties the log and leaves the switch alone.
    static void EnableCallLog(bool bEnabled);
    static bool IsCallLogEnabled();
    static std::vector<std::string> GetCalls();
    static void ClearCalls();

    // ---- Scripting ----
    static void SetShaderFactoryPresent(bool bPresent);
    static void SetShaderFactorySubdirectoryName(const char* pcName);
    static void SetRendererPresent(bool bPresent);

    // Installs the loader behind every library load (null: the plugin loader, which a
    // fresh process uses) and returns the one installed before, null for the plugin
    // loader. The caller keeps ownership.
    static VoLibraryLoader* SetLibraryLoader(VoLibraryLoader* pkLoader);
    // The engine's two built-in loaders; each lives as long as the process.
    static VoPluginLoader& GetPluginLoader();
    static VoScriptedLoader& GetScriptedLoader();

    // Materials and libraries that the engine owns from now on, until Reset.
    static VoMaterial* CreateMaterial(const char* pcName);
    static VoFragmentMaterial* CreateFragmentMaterial(const char* pcName, bool bCache0,
        bool bCache1, bool bCache2);
    static VoMaterialLibrary* AddMaterialLibrary(const char* pcLibraryFile,
        const std::vector<std::string>& kDescriptionNames);

    // Reports a shader error to every registered callback, as the factory does; answers
    // the last callback's result (0 without callbacks).
    static unsigned int RaiseShaderError(const char* pcError, unsigned int uiErrorCode,
        bool bRecoverable);

    // ---- Reading back ----
    static unsigned int GetErrorCallbackCount();
    static std::vector<std::string> GetShaderProgramDirectories();
    static std::vector<std::string> GetRegisteredShaderLibraries();
    static unsigned int GetMaterialCount();
};

#endif
