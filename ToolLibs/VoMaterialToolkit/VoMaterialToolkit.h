#ifndef VOMATERIALTOOLKIT_H
#define VOMATERIALTOOLKIT_H

#include "VoMaterialToolkitLibType.h"

#include <VoSystem.h>
#include <VoTStringMap.h>

class VoMaterialLibrary;
class VoShaderDesc;

// The tool layer's entry to the engine's programmable shaders and materials: one
// instance per process, created by CreateToolkit and ended by DestroyToolkit. It owns
// its two path strings and its catalogue of shader descriptions; every engine object it
// hands out belongs to the engine.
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

    // Stores a copy of pcMaterialPath (not null, not empty), then loads everything below
    // its "\Lib\VC80\": parser and shader libraries, then material libraries. Answers
    // whether every shader library loaded and none was left out of the search; failed
    // material libraries do not change it.
    // Nothing loaded earlier is unloaded. A null or empty path changes nothing: false.
    bool LoadFromDLL(const char* pcMaterialPath);

    // The kinds of library below "\Lib\VC80\", in the order a load searches for them.
    enum LibraryKind
    {
        PARSER_LIBRARIES,
        SHADER_LIBRARIES,
        MATERIAL_LIBRARIES
    };

    // How many entries the last search for libraries of eKind had to leave out, each
    // counted in that kind's failure box. Every search that LoadFromDLL or ReloadShaders
    // runs sets its kind's count; it is 0 for a kind not searched since the toolkit was
    // made or the last LoadFromDLL began, and for an unknown kind. Kept outside the
    // toolkit object, whose layout is fixed.
    static unsigned int GetLeftOutCount(LibraryKind eKind);

    // Records the material directory (null or empty: none) and the append flag. Nothing
    // reaches the engine before the next UpdateMaterialDirectory.
    void SetMaterialDirectory(const char* pcDirectory, bool bAppendSubdirectory);

    // Once a material directory was set: hands the engine the shader program directory
    // and the working directory "<directory>\Generated\", then creates and loads the
    // fragment materials' caches. A directory that would not fit its 260-byte buffer is
    // not handed over (a log entry says so); when that is the working directory, no
    // cache is created or loaded either. With no directory (set null or empty) none is
    // handed over and only the cache steps run. Does nothing without a toolkit.
    static void UpdateMaterialDirectory();

    // Unloads the shaders of all materials and runs the shader loading again.
    static void ReloadShaders();

    // Empties the catalogue, unregisters every shader library and unloads the shaders of
    // all materials. The paths and the loaded material libraries stay.
    static void UnloadShaders();

    // The shader description named pcName (case-sensitive): the catalogue's entry, or
    // else the first match of the loaded material libraries (lowest index first, then
    // the library's own walk), which is recorded. Null when no library offers the name,
    // which is not recorded, and for a null name. A description found but not recorded
    // (no memory) is still answered, with a log entry.
    VoShaderDesc* GetMaterialDesc(const char* pcName);

    // Stores a copy of pcAppString for the recorded description pcName, replacing the
    // previous string. False, changing nothing, for a name that GetMaterialDesc has not
    // recorded, a null or empty string, or when the copy cannot be made.
    bool SetAppStringForMaterialDesc(const char* pcName, const char* pcAppString);

    // The string stored for the recorded description pcName, or null. It stays owned by
    // the catalogue and valid until the next successful set for that name or UnIndex.
    const char* GetAppStringForMaterialDesc(const char* pcName);

protected:
    // One catalogue entry. It owns its application string; the description belongs to
    // the material library that offers it.
    class VOMATERIALTOOLKIT_ENTRY VoMaterialDescContainer : public VoMemObject
    {
    public:
        VoMaterialDescContainer();
        ~VoMaterialDescContainer();

        VoShaderDesc* m_pkShaderDesc;
        char* m_pcApplicationString;

    private:
        VoMaterialDescContainer(const VoMaterialDescContainer&) = delete;
        VoMaterialDescContainer& operator=(const VoMaterialDescContainer&) = delete;
    };

    VoMaterialToolkit();

    // Copies only the source's material path; the directory, flags and catalogue start
    // empty. A source without a material path gives a toolkit without one.
    VoMaterialToolkit(VoMaterialToolkit& kSource);

    ~VoMaterialToolkit();

    // Runs the parser libraries, then loads and registers every shader library below the
    // material path; false without a path or factory, when one library failed, or when
    // the search left a file out (it is then shown in the box like a failed library).
    bool LoadShaders();

    // Runs every ".dp9" library below pcLibraryDirectory over pcParseDirectory and shows
    // the ones that parsed nothing, and what the search left out, in one box.
    bool ParseNPShaders(const char* pcLibraryDirectory, const char* pcParseDirectory);

    // Loads every ".dlm" library below the material path; failures, and what the search
    // left out, are shown in one box.
    void LoadMaterials();

    // Has the renderer give caches to each fragment material that lacks cache 0 or 1.
    void CreateFragmentMaterialCaches();

    // Loads every cache (indices 0 to 2) of every fragment material.
    void LoadFragmentMaterialCaches();

    void SetWorkingDirectoryForMaterials(const char* pcDirectory);

    // Deletes every catalogue record and empties the catalogue; the descriptions are not
    // touched.
    void UnIndex();

    // Shows the error in a "Shader Error" box when boxes are enabled (except code 0x100
    // while no renderer exists), logs "ERROR: " and the text as two entries, returns 0.
    static unsigned int ShaderErrorCallback(const char* pcError, unsigned int uiErrorCode,
        bool bRecoverable);

    char* m_pcMaterialPath;        // owned copy of the path given to LoadFromDLL, or null
    char* m_pcMaterialDirectory;   // owned copy of the material directory, or null
    bool m_bAppendSubdirectory;    // append the factory's sub-directory name
    bool m_bMaterialDirectorySet;  // set by every SetMaterialDirectory, never cleared

    // The catalogue: name (the map's own copy) to record, 37 buckets. Records are made
    // by GetMaterialDesc and deleted only by UnIndex.
    VoTStringKeyMap<VoMaterialDescContainer*> m_kMaterialDescMap;

    static VoMaterialToolkit* ms_pkThis;
    static bool ms_bMessageBoxesEnabled;

private:
    // Shows its failure report while shader-error boxes are switched on.
    friend class VoMaterialHelpers;

    VoMaterialToolkit& operator=(const VoMaterialToolkit&) = delete;
};

#endif
