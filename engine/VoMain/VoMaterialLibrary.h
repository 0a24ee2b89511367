#ifndef VOMATERIALLIBRARY_H
#define VOMATERIALLIBRARY_H

#include "VoMainLibType.h"

#include <string>
#include <vector>

// A shader description that a material library offers under its name.
class VOMAIN_ENTRY VoShaderDesc
{
public:
    explicit VoShaderDesc(const char* pcName);
    const char* GetName() const;

    // The stand-in's own reading of the name: not recorded in the call log.
    const char* GetNameText() const { return m_kName.c_str(); }

private:
    std::string m_kName;
};

// A loaded material library with its shader descriptions. Libraries are numbered in the
// order they were loaded and live until the engine shuts down.
class VOMAIN_ENTRY VoMaterialLibrary
{
public:
    // Loads the material library file and adds it to the loaded libraries; false when it
    // cannot be loaded.
    static bool LoadMaterialLibraryDLL(const char* pcLibraryFile);
    static unsigned int GetMaterialLibraryCount();
    // The library at uiIndex, or null beyond the last one.
    static VoMaterialLibrary* GetMaterialLibrary(unsigned int uiIndex);

    // The library's own walk over its descriptions: the first one (or null), then each
    // next one, null at the end. The library keeps the walk's cursor.
    VoShaderDesc* GetFirstDescription();
    VoShaderDesc* GetNextDescription();

    explicit VoMaterialLibrary(const char* pcLibraryFile);
    ~VoMaterialLibrary();

    const char* GetLibraryFile() const;
    void AddDescription(const char* pcName);
    unsigned int GetDescriptionCount() const;
    // Whether a description is called exactly pcName (letter case counts); not recorded.
    bool OffersDescription(const char* pcName) const;

private:
    VoMaterialLibrary(const VoMaterialLibrary&) = delete;
    VoMaterialLibrary& operator=(const VoMaterialLibrary&) = delete;

    std::string m_kLibraryFile;
    std::vector<VoShaderDesc*> m_kDescriptions;
    size_t m_stCursor;
};

#endif
