#include "VoMaterialToolkit.h"

#include <VoMaterialLibrary.h>
#include <VoRenderer.h>
#include <VoShaderFactory.h>

#include <string.h>

VoMaterialToolkit* VoMaterialToolkit::ms_pkThis = 0;
bool VoMaterialToolkit::ms_bMessageBoxesEnabled = false;

namespace
{
// The error code the factory uses for an error raised while no renderer runs.
const unsigned int NO_RENDERER_ERROR_CODE = 0x100;

// An owned heap copy of pcText: its length plus one byte from VoMalloc, then VoStrcpy.
// Null when the allocation fails.
char* CopyString(const char* pcText, const char* pcFile, int iLine, const char* pcFunction)
{
    size_t stSize = strlen(pcText) + 1;
    char* pcCopy = static_cast<char*>(
        VoMalloc(static_cast<unsigned int>(stSize), pcFile, iLine, pcFunction));
    if (pcCopy)
        VoStrcpy(pcCopy, stSize, pcText);
    return pcCopy;
}
}

// ---- Singleton ----

VoMaterialToolkit* VoMaterialToolkit::CreateToolkit()
{
    if (ms_pkThis)
        return ms_pkThis;
    ms_pkThis = new (VO_TAG("VoMaterialToolkit::CreateToolkit")) VoMaterialToolkit;
    VoShaderFactory::RegisterErrorCallback(&VoMaterialToolkit::ShaderErrorCallback);
    return ms_pkThis;
}

VoMaterialToolkit* VoMaterialToolkit::GetToolkit()
{
    VoAssert(ms_pkThis != 0);
    return ms_pkThis;
}

void VoMaterialToolkit::DestroyToolkit()
{
    delete ms_pkThis;
    ms_pkThis = 0;
}

void VoMaterialToolkit::EnableMessageBoxes(bool bEnable)
{
    ms_bMessageBoxesEnabled = bEnable;
}

// ---- Construction ----

VoMaterialToolkit::VoMaterialToolkit()
    : m_pcMaterialPath(0),
      m_pcMaterialDirectory(0),
      m_bAppendSubdirectory(false),
      m_bMaterialDirectorySet(false)
{
}

VoMaterialToolkit::VoMaterialToolkit(VoMaterialToolkit& kSource)
    : m_pcMaterialPath(0),
      m_pcMaterialDirectory(0),
      m_bAppendSubdirectory(false),
      m_bMaterialDirectorySet(false)
{
    if (kSource.m_pcMaterialPath)
    {
        m_pcMaterialPath = CopyString(kSource.m_pcMaterialPath,
            VO_TAG("VoMaterialToolkit::VoMaterialToolkit"));
    }
}

VoMaterialToolkit::~VoMaterialToolkit()
{
    VoFree(m_pcMaterialPath);
    VoFree(m_pcMaterialDirectory);
    VoShaderFactory* pkFactory = VoShaderFactory::GetInstance();
    if (pkFactory)
        pkFactory->HandleToolkitShutdown();
}

// ---- Material libraries ----

unsigned int VoMaterialToolkit::GetLibraryCount()
{
    return VoMaterialLibrary::GetMaterialLibraryCount();
}

VoMaterialLibrary* VoMaterialToolkit::GetLibraryAt(unsigned int uiIndex)
{
    return VoMaterialLibrary::GetMaterialLibrary(uiIndex);
}

// ---- Shader errors ----

unsigned int VoMaterialToolkit::ShaderErrorCallback(const char* pcError,
    unsigned int uiErrorCode, bool)
{
    // The factory always passes a text; a null one is logged and shown as empty.
    const char* pcText = pcError ? pcError : "";
    if (ms_bMessageBoxesEnabled &&
        (VoRenderer::GetRenderer() != 0 || uiErrorCode != NO_RENDERER_ERROR_CODE))
    {
        VoMessageBox(pcText, "Shader Error", 0);
    }
    VoLogger("ERROR: ");
    VoLogger("%s", pcText);
    return 0;
}
