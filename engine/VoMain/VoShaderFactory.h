#ifndef VOSHADERFACTORY_H
#define VOSHADERFACTORY_H

#include "VoMainLibType.h"

// Receives a shader error: its NUL-terminated text, its code and whether the factory
// can go on. The result is handed back to the reporting code.
typedef unsigned int (
    *VoShaderErrorCallback)(const char* pcError, unsigned int uiErrorCode, bool bRecoverable);

// The engine's shader factory. It exists while a shader-capable renderer library is
// loaded; GetInstance answers null otherwise.
class VOMAIN_ENTRY VoShaderFactory
{
public:
    static VoShaderFactory* GetInstance();

    // Adds pfnCallback to the callbacks that receive shader errors; registering the same
    // callback again keeps one registration. Answers true.
    static bool RegisterErrorCallback(VoShaderErrorCallback pfnCallback);

    // Loads the shader library file and registers it; it searches its shader program
    // files in the iDirectoryCount directories given. False when it cannot be loaded.
    static bool LoadAndRegisterShaderLibrary(const char* pcLibraryFile, int iDirectoryCount,
        const char* const* apcDirectories, bool bRecurseDirectories);

    // Runs the shader-parser library file over the shader sources below pcDirectory and
    // answers how many shaders it parsed; 0 when it parsed none or could not be run.
    static unsigned int LoadAndRunParserLibrary(const char* pcLibraryFile,
        const char* pcDirectory, bool bRecurseDirectories);

    // Adds a directory where shader program files are searched; the factory keeps its
    // own copy. A directory given twice is held twice.
    static void AddShaderProgramFileDirectory(const char* pcDirectory);

    // Unregisters (and unloads) every registered shader library.
    static void UnregisterAllLibraries();

    // The name of the factory's own sub-directory below a shader program directory.
    const char* GetSubdirectoryName() const;

    // Tells the factory that the material toolkit goes away.
    bool HandleToolkitShutdown();
};

#endif
