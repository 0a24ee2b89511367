#ifndef VOMATERIALTOOLKIT_H
#define VOMATERIALTOOLKIT_H

#include "VoMaterialToolkitLibType.h"

#include <VoSystem.h>

class VoMaterialLibrary;

// The tool layer's entry to the engine's programmable shaders and materials: one
// instance per process, created by CreateToolkit and ended by DestroyToolkit. It owns
// its two path strings; every engine object it hands out belongs to the engine.
class VOMATERIALTOOLKIT_ENTRY VoMaterialToolkit : public VoMemObject
{
public:
    // Returns the existing toolkit, or creates it and registers ShaderErrorCallback with
    // the shader factory. Null when the allocation fails (the callback is registered
    // all the same, and the next call tries again).
    static VoMaterialToolkit* CreateToolkit();

    // The toolkit; asserts that one exists and answers null otherwise.
    static VoMaterialToolkit* GetToolkit();

    // Deletes the toolkit, if any. The error callback stays registered and stays valid.
    static void DestroyToolkit();

    // Switches shader-error message boxes on or off for the whole process (off at
    // load); may be called before CreateToolkit and keeps its value across toolkits.
    static void EnableMessageBoxes(bool bEnable);

    // The engine's loaded material libraries, passed through unchanged (no bounds check).
    unsigned int GetLibraryCount();
    VoMaterialLibrary* GetLibraryAt(unsigned int uiIndex);

    // Loading and directories.
    bool LoadFromDLL(const char* pcMaterialPath);
    void SetMaterialDirectory(const char* pcDirectory, bool bAppendSubdirectory);
    static void UpdateMaterialDirectory();
    static void ReloadShaders();
    static void UnloadShaders();

protected:
    VoMaterialToolkit();

    // Copies only the source's material path; the directory, flags and catalogue start
    // empty. A source without a material path gives a toolkit without one.
    VoMaterialToolkit(VoMaterialToolkit& kSource);

    ~VoMaterialToolkit();

    // Shows the error in a "Shader Error" box when boxes are enabled (except code 0x100
    // while no renderer exists), logs "ERROR: " and the text as two entries, returns 0.
    static unsigned int ShaderErrorCallback(const char* pcError, unsigned int uiErrorCode,
        bool bRecoverable);

    char* m_pcMaterialPath;        // owned copy of the path given to LoadFromDLL, or null
    char* m_pcMaterialDirectory;   // owned copy of the material directory, or null
    bool m_bAppendSubdirectory;    // append the factory's sub-directory name
    bool m_bMaterialDirectorySet;  // set by every SetMaterialDirectory, never cleared

    // The description catalogue, m_kMaterialDescMap, follows these four members.

    static VoMaterialToolkit* ms_pkThis;
    static bool ms_bMessageBoxesEnabled;

private:
    VoMaterialToolkit& operator=(const VoMaterialToolkit&) = delete;
};

#endif
