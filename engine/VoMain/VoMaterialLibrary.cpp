/*
 * Loads material libraries through the current loader and lets callers walk the shader
 * descriptions they offer. A library enters the world's list only after its loader succeeds, and
 * its index there is its number. Each library owns its descriptions and a single cursor for
 * walking them. The engine-facing calls are logged, while helpers such as AddDescription and
 * OffersDescription are not.
 */
#include "VoMaterialLibrary.h"

#include "VoMainWorld.h"

// ---- VoShaderDesc ----

VoShaderDesc::VoShaderDesc(const char* pcName) : m_kName(pcName ? pcName : "") {}

const char* VoShaderDesc::GetName() const
{
    VO_RECORD_CALL("VoShaderDesc::GetName() -> " + VoQuote(m_kName.c_str()));
    return m_kName.c_str();
}

// ---- VoMaterialLibrary ----

bool VoMaterialLibrary::LoadMaterialLibraryDLL(const char* pcLibraryFile)
{
    bool bLoaded = false;
    // A null file name fails without asking the loader, yet the call is still logged.
    if (pcLibraryFile)
    {
        // Created before the load because the loader fills it. On failure it is deleted along with
        // any descriptions already added, so no partial library is ever listed.
        VoMaterialLibrary* pkLibrary = new VoMaterialLibrary(pcLibraryFile);
        bLoaded = GetLoader().LoadMaterialLibrary(pcLibraryFile, *pkLibrary);
        if (bLoaded)
            GetWorld().m_kLibraries.push_back(pkLibrary);
        else
            delete pkLibrary;
    }
    VO_RECORD_CALL("VoMaterialLibrary::LoadMaterialLibraryDLL(" + VoQuote(pcLibraryFile) +
        ") -> " + VoBool(bLoaded));
    return bLoaded;
}

unsigned int VoMaterialLibrary::GetMaterialLibraryCount()
{
    unsigned int uiCount = static_cast<unsigned int>(GetWorld().m_kLibraries.size());
    VO_RECORD_CALL(
        "VoMaterialLibrary::GetMaterialLibraryCount() -> " + std::to_string(uiCount));
    return uiCount;
}

VoMaterialLibrary* VoMaterialLibrary::GetMaterialLibrary(unsigned int uiIndex)
{
    const std::vector<VoMaterialLibrary*>& kLibraries = GetWorld().m_kLibraries;
    // With two libraries, indices 0 and 1 are valid and 2 answers null.
    VoMaterialLibrary* pkLibrary = uiIndex < kLibraries.size() ? kLibraries[uiIndex] : 0;
    VO_RECORD_CALL("VoMaterialLibrary::GetMaterialLibrary(" + std::to_string(uiIndex) +
        ") -> " + (pkLibrary ? VoQuote(pkLibrary->m_kLibraryFile.c_str()) : "null"));
    return pkLibrary;
}

VoShaderDesc* VoMaterialLibrary::GetFirstDescription()
{
    // The cursor is the index of the next description to hand out. With two descriptions this call
    // leaves it at 1, the next call at 2, and further calls answer null. Since the library has
    // just one cursor, two interleaved walks over it would skip entries for each other.
    m_stCursor = 0;
    VoShaderDesc* pkDesc = m_kDescriptions.empty() ? 0 : m_kDescriptions[m_stCursor++];
    VO_RECORD_CALL("VoMaterialLibrary::GetFirstDescription(" +
        VoQuote(m_kLibraryFile.c_str()) + ") -> " + (pkDesc ? "desc" : "null"));
    return pkDesc;
}

VoShaderDesc* VoMaterialLibrary::GetNextDescription()
{
    VoShaderDesc* pkDesc =
        m_stCursor < m_kDescriptions.size() ? m_kDescriptions[m_stCursor++] : 0;
    VO_RECORD_CALL("VoMaterialLibrary::GetNextDescription(" + VoQuote(m_kLibraryFile.c_str()) +
        ") -> " + (pkDesc ? "desc" : "null"));
    return pkDesc;
}

VoMaterialLibrary::VoMaterialLibrary(const char* pcLibraryFile)
    : m_kLibraryFile(pcLibraryFile ? pcLibraryFile : ""),
      m_stCursor(0)
{
}

VoMaterialLibrary::~VoMaterialLibrary()
{
    for (VoShaderDesc* pkDesc : m_kDescriptions)
        delete pkDesc;
}

const char* VoMaterialLibrary::GetLibraryFile() const
{
    return m_kLibraryFile.c_str();
}

void VoMaterialLibrary::AddDescription(const char* pcName)
{
    // Names are not checked for duplicates, and a null name is stored as empty text.
    m_kDescriptions.push_back(new VoShaderDesc(pcName));
}

unsigned int VoMaterialLibrary::GetDescriptionCount() const
{
    return static_cast<unsigned int>(m_kDescriptions.size());
}

bool VoMaterialLibrary::OffersDescription(const char* pcName) const
{
    for (const VoShaderDesc* pkDesc : m_kDescriptions)
    {
        // Wrapping pcName in std::string compares the text, not the pointers. A null name matches
        // nothing, and the walk's cursor is left alone.
        if (pcName && pkDesc->GetNameText() == std::string(pcName))
            return true;
    }
    return false;
}
