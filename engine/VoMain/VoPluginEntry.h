#ifndef VOPLUGINENTRY_H
#define VOPLUGINENTRY_H

// The C entry points through which the engine drives a library file that it loads as a
// shared library: one per library kind. A plugin includes this header and defines the
// entry point of its kind with VO_PLUGIN_EXPORT; the declarations fix the signatures, and
// the engine looks the entry point up under the name given beside it.
//
// Every path reaches a plugin in the platform's own form (on POSIX with slashes),
// NUL-terminated and valid only during the call. An entry point returns normally: no
// exception leaves it. A plugin needs nothing of the engine but this header.

#if defined(_WIN32)
#  define VO_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#  define VO_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Raises a shader error with the shader factory, which hands it to every registered error
// callback: the error's text, its code, and whether the factory can go on. Answers what
// the last callback answered (0 without callbacks).
typedef unsigned int (
    *VoPluginErrorReporter)(const char* pcError, unsigned int uiErrorCode, bool bRecoverable);

// ---- Shader library (.dl9) ------------------------------------------------------------

// Registers the library with the shader factory, which searches the library's shader
// program files in the iDirectoryCount directories of apcDirectories; pfnReportError
// raises shader errors on the way. Nonzero: registered, and the engine keeps the library
// loaded until the factory unregisters all libraries. Zero: not registered; the engine
// unloads the library at once and counts it as not loaded.
#define VO_SHADER_LIBRARY_ENTRY "VoRegisterShaderLibrary"
VO_PLUGIN_EXPORT int VoRegisterShaderLibrary(int iDirectoryCount,
    const char* const* apcDirectories, VoPluginErrorReporter pfnReportError);

// ---- Shader-parser library (.dp9) -----------------------------------------------------

// Parses the shader sources below pcDirectory, sub-directories included, and answers how
// many shaders it parsed; 0 means it parsed none. The engine unloads the library after
// the call.
#define VO_PARSER_LIBRARY_ENTRY "VoRunShaderParser"
VO_PLUGIN_EXPORT unsigned int VoRunShaderParser(const char* pcDirectory);

// ---- Material library (.dlm) ----------------------------------------------------------

// Receives one shader description name; the engine keeps its own copy of the name.
typedef void (*VoShaderDescReceiver)(const char* pcName, void* pvReceiver);

// Hands the name of every shader description the library offers to pfnReceive (with
// pvReceiver), in the library's order, and answers nonzero when the library loaded. Zero:
// the library failed and what it handed is dropped. The engine unloads the library after
// the call; the descriptions live on in the engine.
#define VO_MATERIAL_LIBRARY_ENTRY "VoOfferShaderDescriptions"
VO_PLUGIN_EXPORT int VoOfferShaderDescriptions(VoShaderDescReceiver pfnReceive,
    void* pvReceiver);

#endif
