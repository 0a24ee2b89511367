#include "VoCountingLoader.h"

namespace
{
void Count(VoHostKindCount& kCount, bool bLoaded)
{
    ++kCount.m_uiFound;
    ++(bLoaded ? kCount.m_uiLoaded : kCount.m_uiFailed);
}
}

VoCountingLoader::VoCountingLoader(VoLibraryLoader& kInner) : m_kInner(kInner) {}

bool VoCountingLoader::LoadShaderLibrary(const char* pcLibraryFile, int iDirectoryCount,
    const char* const* apcDirectories)
{
    bool bLoaded = m_kInner.LoadShaderLibrary(pcLibraryFile, iDirectoryCount, apcDirectories);
    Count(m_kShaders, bLoaded);
    return bLoaded;
}

unsigned int VoCountingLoader::RunParserLibrary(const char* pcLibraryFile,
    const char* pcDirectory)
{
    unsigned int uiParsed = m_kInner.RunParserLibrary(pcLibraryFile, pcDirectory);
    Count(m_kParsers, uiParsed != 0);
    m_kParsers.m_uiShadersParsed += uiParsed;
    return uiParsed;
}

bool VoCountingLoader::LoadMaterialLibrary(const char* pcLibraryFile,
    VoMaterialLibrary& kLibrary)
{
    bool bLoaded = m_kInner.LoadMaterialLibrary(pcLibraryFile, kLibrary);
    Count(m_kMaterials, bLoaded);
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
