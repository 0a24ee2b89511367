/*
 * Wraps another library loader and turns each load that passes through it into statistics. The
 * three load methods share one pattern: Begin notes the time and the length of the event log, the
 * inner loader does the work, and Record updates the counts of the library's kind and appends a
 * file entry. The log is shared with whoever fills it, so entries added between Begin and Record
 * are credited to that file. The inner loader's result goes back to the caller unchanged.
 */
#include "VoCountingLoader.h"

#include "VoHostSystem.h"

VoCountingLoader::VoCountingLoader(VoLibraryLoader& kInner,
    const std::vector<VoHostEvent>& kLog)
    : m_kInner(kInner),
      m_kLog(kLog)
{
}

bool VoCountingLoader::LoadShaderLibrary(const char* pcLibraryFile, int iDirectoryCount,
    const char* const* apcDirectories)
{
    // Must come before the inner call, or the load's own log entries and time would be missed.
    const Start kStart = Begin();
    bool bLoaded = m_kInner.LoadShaderLibrary(pcLibraryFile, iDirectoryCount, apcDirectories);
    Record(VO_HOST_SHADER_LIBRARY, pcLibraryFile,
        bLoaded ? VO_HOST_FILE_LOADED : VO_HOST_FILE_FAILED, 0, kStart);
    return bLoaded;
}

unsigned int VoCountingLoader::RunParserLibrary(const char* pcLibraryFile,
    const char* pcDirectory)
{
    const Start kStart = Begin();
    unsigned int uiParsed = m_kInner.RunParserLibrary(pcLibraryFile, pcDirectory);
    // A parser library that parses no shaders gets a result of its own, not the plain failure of
    // the other kinds.
    Record(VO_HOST_PARSER_LIBRARY, pcLibraryFile,
        uiParsed ? VO_HOST_FILE_LOADED : VO_HOST_FILE_PARSED_NONE, uiParsed, kStart);
    return uiParsed;
}

bool VoCountingLoader::LoadMaterialLibrary(const char* pcLibraryFile,
    VoMaterialLibrary& kLibrary)
{
    const Start kStart = Begin();
    bool bLoaded = m_kInner.LoadMaterialLibrary(pcLibraryFile, kLibrary);
    Record(VO_HOST_MATERIAL_LIBRARY, pcLibraryFile,
        bLoaded ? VO_HOST_FILE_LOADED : VO_HOST_FILE_FAILED, 0, kStart);
    return bLoaded;
}

void VoCountingLoader::UnloadShaderLibraries()
{
    m_kInner.UnloadShaderLibraries();
}

const VoHostKindCount& VoCountingLoader::GetParsers() const
{
    return m_kParsers;
}

const VoHostKindCount& VoCountingLoader::GetShaders() const
{
    return m_kShaders;
}

const VoHostKindCount& VoCountingLoader::GetMaterials() const
{
    return m_kMaterials;
}

const std::vector<VoHostFile>& VoCountingLoader::GetFiles() const
{
    return m_kFiles;
}

VoCountingLoader::Start VoCountingLoader::Begin() const
{
    return Start{m_kLog.size(), VoHostMonotonicSeconds()};
}

void VoCountingLoader::Record(VoHostLibraryKind eKind, const char* pcLibraryFile,
    VoHostFileResult eResult, unsigned int uiShadersParsed, const Start& kStart)
{
    // Taken first, so that the bookkeeping below does not count towards the load.
    const double dSeconds = VoHostSecondsSince(kStart.m_dTime);
    VoHostKindCount& kCount = eKind == VO_HOST_PARSER_LIBRARY ? m_kParsers
        : eKind == VO_HOST_SHADER_LIBRARY                     ? m_kShaders
                                                              : m_kMaterials;
    VoAddCapped(kCount.m_ullFound, 1);
    // Whatever is not LOADED counts as failed, PARSED_NONE included.
    VoAddCapped(eResult == VO_HOST_FILE_LOADED ? kCount.m_ullLoaded : kCount.m_ullFailed, 1);
    VoAddCapped(kCount.m_ullShadersParsed, uiShadersParsed);

    VoHostFile kFile;
    kFile.m_eKind = eKind;
    // A std::string must not be built from a null pointer.
    kFile.m_kPath = pcLibraryFile ? pcLibraryFile : "";
    kFile.m_eResult = eResult;
    kFile.m_uiShadersParsed = uiShadersParsed;
    kFile.m_dSeconds = dSeconds;
    // An index stays valid when the log grows during the load, where an iterator might not. With 4
    // events before the load and 7 after it, entries 4 to 6 belong to this file.
    for (size_t st = kStart.m_stFirstEvent; st < m_kLog.size(); ++st)
    {
        if (!m_kLog[st].m_bBox)
            kFile.m_kLogEntries.push_back(m_kLog[st].m_kText);
    }
    m_kFiles.push_back(kFile);
}
