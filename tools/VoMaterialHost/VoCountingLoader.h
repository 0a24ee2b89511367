#ifndef VOCOUNTINGLOADER_H
#define VOCOUNTINGLOADER_H

// A library loader that hands every load to another loader and counts, per library
// kind, the files it was given and how they fared: the host program's own observation
// of what the engine loaded.

#include "VoHostReport.h"

#include <VoMainStandIn.h>

class VoCountingLoader : public VoLibraryLoader
{
public:
    // kInner does the loading; it must outlive this loader.
    explicit VoCountingLoader(VoLibraryLoader& kInner);

    bool LoadShaderLibrary(const char* pcLibraryFile, int iDirectoryCount,
        const char* const* apcDirectories) override;
    unsigned int RunParserLibrary(const char* pcLibraryFile, const char* pcDirectory) override;
    bool LoadMaterialLibrary(const char* pcLibraryFile, VoMaterialLibrary& kLibrary) override;
    void UnloadShaderLibraries() override;

    const VoHostKindCount& GetParsers() const;
    const VoHostKindCount& GetShaders() const;
    const VoHostKindCount& GetMaterials() const;

private:
    VoLibraryLoader& m_kInner;
    VoHostKindCount m_kParsers;
    VoHostKindCount m_kShaders;
    VoHostKindCount m_kMaterials;
};

#endif
