#ifndef VOCOUNTINGLOADER_H
#define VOCOUNTINGLOADER_H

// A library loader that hands every load to another loader, counts per library kind the
// files it was given and how they fared, and records each file with its result and the
// log entries written while the engine handled it: the host program's own observation of
// what the engine loaded.

#include "VoHostReport.h"

#include <VoMainStandIn.h>

class VoCountingLoader : public VoLibraryLoader
{
public:
    // kInner does the loading; kLog is where the output listener collects the log
    // entries and boxes as they happen. Both must outlive this loader.
    VoCountingLoader(VoLibraryLoader& kInner, const std::vector<VoHostEvent>& kLog);

    bool LoadShaderLibrary(const char* pcLibraryFile, int iDirectoryCount,
        const char* const* apcDirectories) override;
    unsigned int RunParserLibrary(const char* pcLibraryFile, const char* pcDirectory) override;
    bool LoadMaterialLibrary(const char* pcLibraryFile, VoMaterialLibrary& kLibrary) override;
    void UnloadShaderLibraries() override;

    const VoHostKindCount& GetParsers() const;
    const VoHostKindCount& GetShaders() const;
    const VoHostKindCount& GetMaterials() const;

    // Every file handed to the loader, in order.
    const std::vector<VoHostFile>& GetFiles() const;

private:
    // Where a load began: the number of events before it, and when.
    struct Start
    {
        size_t m_stFirstEvent;
        double m_dTime;  // VoHostMonotonicSeconds
    };
    Start Begin() const;

    // Counts and records the file that was just loaded, whose load began at kStart.
    void Record(VoHostLibraryKind eKind, const char* pcLibraryFile, VoHostFileResult eResult,
        unsigned int uiShadersParsed, const Start& kStart);

    VoLibraryLoader& m_kInner;
    const std::vector<VoHostEvent>& m_kLog;
    std::vector<VoHostFile> m_kFiles;
    VoHostKindCount m_kParsers;
    VoHostKindCount m_kShaders;
    VoHostKindCount m_kMaterials;
};

#endif
