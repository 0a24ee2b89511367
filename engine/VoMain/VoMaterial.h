#ifndef VOMATERIAL_H
#define VOMATERIAL_H

#include "VoObject.h"

#include <string>

class VoFragmentMaterial;
typedef void* VoMaterialIterator;

// A material the engine knows. Every material is listed for the static walks below
// from its creation until the engine releases it.
class VOMAIN_ENTRY VoMaterial : public VoObject
{
public:
    static const VoRTTI ms_RTTI;
    const VoRTTI* GetRTTI() const override;

    explicit VoMaterial(const char* pcName);
    ~VoMaterial() override;

    const VoFixedString& GetName() const;

    // Walk over all materials: null when there are none. GetNextMaterial answers the
    // material at kIter and advances it; kIter is null after the last material.
    static VoMaterialIterator GetFirstMaterialIter();
    static VoMaterial* GetNextMaterial(VoMaterialIterator& kIter);

    // The default working directory that new caches of fragment materials use; the
    // engine keeps its own copy. Empty until set.
    static void SetDefaultWorkingDirectory(const char* pcDirectory);
    static const char* GetDefaultWorkingDirectory();

    // Gives every existing material pcDirectory as its working directory.
    static void SetWorkingDirectoryForAllMaterials(const char* pcDirectory);

    // Unloads the shaders of all materials.
    static void UnloadShadersForAllMaterials();

    // The stand-in's own reading of a material: not recorded in the call log.
    const char* GetNameText() const { return m_kName; }
    const char* GetWorkingDirectory() const;

protected:
    VoFixedString m_kName;
    std::string m_kWorkingDirectory;
};

// One of a fragment material's caches, owned by its material.
class VOMAIN_ENTRY VoMaterialCache
{
public:
    explicit VoMaterialCache(VoFragmentMaterial* pkOwner, unsigned int uiIndex);

    // Loads the cache from the material's working directory; answers true.
    bool LoadCache();

    unsigned int GetLoadCount() const { return m_uiLoadCount; }

private:
    VoFragmentMaterial* m_pkOwner;
    unsigned int m_uiIndex;
    unsigned int m_uiLoadCount;
};

// A material built from shader fragments, with up to three caches.
class VOMAIN_ENTRY VoFragmentMaterial : public VoMaterial
{
public:
    static const VoRTTI ms_RTTI;
    const VoRTTI* GetRTTI() const override;

    enum
    {
        CACHE_COUNT = 3
    };

    explicit VoFragmentMaterial(const char* pcName);
    ~VoFragmentMaterial() override;

    // The cache at uiIndex (0 to 2), or null when the material has none there.
    VoMaterialCache* GetCacheAt(unsigned int uiIndex) const;

    // Takes pcDirectory as the material's working directory; answers true.
    bool ApplyWorkingDirectory(const char* pcDirectory);

    // Gives the material a cache at uiIndex if it has none (what a renderer does).
    VoMaterialCache* CreateCache(unsigned int uiIndex);

private:
    VoMaterialCache* m_apkCaches[CACHE_COUNT];
};

#endif
