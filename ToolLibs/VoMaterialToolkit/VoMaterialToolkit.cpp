#include "VoMaterialToolkit.h"

#include "VoWin32FileFinder.h"

#include <VoMaterial.h>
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

// Below the material path, where the parser, shader and material libraries are found.
const char LIBRARY_SUBDIRECTORY[] = "\\Lib\\VC80\\";

const char PARSER_LIBRARY_EXTENSION[] = ".dp9";
const char SHADER_LIBRARY_EXTENSION[] = ".dl9";
const char MATERIAL_LIBRARY_EXTENSION[] = ".dlm";

const char SHADER_FAILURE_TITLE[] = "Failure Loading Shader Libraries";
const char PARSER_FAILURE_TITLE[] = "Failure Parsing Files For Shader Libraries";
const char MATERIAL_FAILURE_TITLE[] = "Failure Loading Material Libraries";

// A fragment material's caches are numbered 0 to 2.
const unsigned int FRAGMENT_CACHE_COUNT = 3;

// The catalogue's fixed table size, and its keys are the map's own copies.
const unsigned int CATALOGUE_BUCKET_COUNT = 37;
const bool CATALOGUE_COPIES_KEYS = true;

typedef char PathBuffer[260];
typedef char ReportBuffer[1024];

// An owned heap copy of pcText: its length plus one byte from VoMalloc, then VoStrcpy.
// Null when the allocation fails or the size does not fit VoMalloc's byte count.
char* CopyString(const char* pcText, const char* pcFile, int iLine, const char* pcFunction)
{
    size_t stSize = strlen(pcText) + 1;
    unsigned int uiSize = static_cast<unsigned int>(stSize);
    if (uiSize != stSize)
        return 0;
    char* pcCopy = static_cast<char*>(VoMalloc(uiSize, pcFile, iLine, pcFunction));
    if (pcCopy)
        VoStrcpy(pcCopy, uiSize, pcText);
    return pcCopy;
}

// Builds "<material path>\Lib\VC80\" in acLibraryPath. A material path too long to
// leave room for the sub-directory is refused with a log entry naming pcCaller: a cut
// or empty directory must never be searched (an empty one lists the drive's root).
bool BuildLibraryPath(const char* pcMaterialPath, PathBuffer& acLibraryPath,
    const char* pcCaller)
{
    const size_t stMaxLength = sizeof(acLibraryPath) - sizeof(LIBRARY_SUBDIRECTORY);
    size_t stLength = strlen(pcMaterialPath);
    if (stLength > stMaxLength)
    {
        VoLogger("%s: the material path has %u characters, more than the %u that leave "
                 "room for \"%s\"; nothing below it is searched\n",
            pcCaller, static_cast<unsigned int>(stLength),
            static_cast<unsigned int>(stMaxLength), LIBRARY_SUBDIRECTORY);
        return false;
    }
    VoStrcpy(acLibraryPath, sizeof(acLibraryPath), pcMaterialPath);
    VoStrcat(acLibraryPath, sizeof(acLibraryPath), LIBRARY_SUBDIRECTORY);
    return true;
}

// A collected failure report: a header line, then one line per failed library, in the
// 1023 characters of a 1024-byte buffer. A full report loses nothing silently: a path
// that no longer fits whole is left out of the text, named in the log and counted, and
// the report ends with a line that says how many more the box would hold; the lines
// that count the search's left-out entries always fit as well. A report that lists no
// library opens with the words for a search that left something out instead.
struct FailureReport
{
    ReportBuffer m_strErrors;
    size_t m_stHeaderLength;
    unsigned int m_uiNotShown;  // failed paths the text does not hold
    const char* m_pcTitle;
};

void StartReport(FailureReport& kReport, const char* pcHeader, const char* pcTitle)
{
    VoStrcpy(kReport.m_strErrors, sizeof(kReport.m_strErrors), pcHeader);
    kReport.m_stHeaderLength = strlen(kReport.m_strErrors);
    kReport.m_uiNotShown = 0;
    kReport.m_pcTitle = pcTitle;
}

void LogNotShown(const FailureReport& kReport, const char* pcLibraryPath, size_t stLength)
{
    VoLogger("VoMaterialToolkit: the \"%s\" box is full; it counts but does not list "
             "%.*s\n",
        kReport.m_pcTitle, static_cast<int>(stLength), pcLibraryPath);
}

void AddToReport(FailureReport& kReport, const char* pcLibraryPath)
{
    size_t stHeld = strlen(kReport.m_strErrors);
    size_t stLength = strlen(pcLibraryPath);
    // Once one path is left out, so are all after it: the box lists a first part.
    if (kReport.m_uiNotShown == 0 && stLength + 1 < sizeof(kReport.m_strErrors) - stHeld)
    {
        VoStrcat(kReport.m_strErrors, sizeof(kReport.m_strErrors), pcLibraryPath);
        VoStrcat(kReport.m_strErrors, sizeof(kReport.m_strErrors), "\n");
        return;
    }
    ++kReport.m_uiNotShown;
    LogNotShown(kReport, pcLibraryPath, stLength);
}

// Ends the report with the line of the paths it does not list and the lines of the
// search's left-out entries (uiLeftOut, of which uiUnsearched are directories that could
// not be searched), giving back listed paths, last first, until they fit. A report on no
// failed library (only the search left something out) gets pcSearchHeader in place of
// its header.
void FinishReport(FailureReport& kReport, unsigned int uiLeftOut, unsigned int uiUnsearched,
    const char* pcSearchHeader)
{
    char acLeftOut[160] = "";
    const unsigned int uiEntries = uiLeftOut - uiUnsearched;
    if (uiEntries != 0)
    {
        VoSprintf(acLeftOut, sizeof(acLeftOut),
            "Entries left out of the search: %u (the log names each one)\n", uiEntries);
    }
    if (uiUnsearched != 0)
    {
        size_t stHeld = strlen(acLeftOut);
        VoSprintf(acLeftOut + stHeld, sizeof(acLeftOut) - stHeld,
            "Directories that could not be searched: %u (the log names each one)\n",
            uiUnsearched);
    }
    char acNotShown[96];
    for (;;)
    {
        acNotShown[0] = '\0';
        if (kReport.m_uiNotShown != 0)
        {
            VoSprintf(acNotShown, sizeof(acNotShown),
                "... and %u more (the log names each one)\n", kReport.m_uiNotShown);
        }
        size_t stHeld = strlen(kReport.m_strErrors);
        if (stHeld + strlen(acNotShown) + strlen(acLeftOut) < sizeof(kReport.m_strErrors) ||
            stHeld <= kReport.m_stHeaderLength)
            break;
        // The last listed path: from after the line feed before it to the end.
        size_t stStart = stHeld - 1;
        while (stStart > kReport.m_stHeaderLength && kReport.m_strErrors[stStart - 1] != '\n')
            --stStart;
        ++kReport.m_uiNotShown;
        LogNotShown(kReport, kReport.m_strErrors + stStart, stHeld - 1 - stStart);
        kReport.m_strErrors[stStart] = '\0';
    }
    // The text holds no path past its header, and none was left out of it: none failed.
    if (kReport.m_strErrors[kReport.m_stHeaderLength] == '\0' && kReport.m_uiNotShown == 0)
        VoStrcpy(kReport.m_strErrors, sizeof(kReport.m_strErrors), pcSearchHeader);
    VoStrcat(kReport.m_strErrors, sizeof(kReport.m_strErrors), acNotShown);
    VoStrcat(kReport.m_strErrors, sizeof(kReport.m_strErrors), acLeftOut);
}

// Hands the engine the shader program directory: the material directory itself, or
// with bAppendSubdirectory "<directory>\<the factory's sub-directory name>". Nothing is
// handed over when that name cannot be asked for or the result would be cut.
void AddShaderProgramDirectory(const char* pcDirectory, bool bAppendSubdirectory)
{
    if (!bAppendSubdirectory)
    {
        VoShaderFactory::AddShaderProgramFileDirectory(pcDirectory);
        return;
    }
    VoShaderFactory* pkFactory = VoShaderFactory::GetInstance();
    if (!pkFactory)
    {
        VoLogger("VoMaterialToolkit::UpdateMaterialDirectory: no shader factory names the "
                 "sub-directory to append; no shader program directory is handed to the "
                 "engine\n");
        return;
    }
    const char* pcSubdirectory = pkFactory->GetSubdirectoryName();
    char acNewDir[260];
    if (VoSprintf(acNewDir, sizeof(acNewDir), "%s\\%s", pcDirectory,
            pcSubdirectory ? pcSubdirectory : "") < 0)
    {
        VoLogger("VoMaterialToolkit::UpdateMaterialDirectory: the shader program directory "
                 "below \"%s\" does not fit in %u characters; it is not handed to the "
                 "engine\n",
            pcDirectory, static_cast<unsigned int>(sizeof(acNewDir) - 1));
        return;
    }
    VoShaderFactory::AddShaderProgramFileDirectory(acNewDir);
}

// The left-out count of each kind's last search, as GetLeftOutCount answers it.
unsigned int g_auiLeftOut[VoMaterialToolkit::MATERIAL_LIBRARIES + 1];

void ForgetLeftOutCounts()
{
    for (unsigned int& uiLeftOut : g_auiLeftOut)
        uiLeftOut = 0;
}

// The texts of one kind's report: its header over the failed libraries, the header of a
// report that lists none (only what the search left out), and its title.
struct ReportTexts
{
    const char* m_pcHeader;
    const char* m_pcSearchHeader;
    const char* m_pcTitle;
};

const ReportTexts SHADER_REPORT = {"The following Orvanta Shader Libraries failed to load:\n",
    "The search for Orvanta Shader Libraries left some out:\n", SHADER_FAILURE_TITLE};
const ReportTexts PARSER_REPORT =
    {"No shaders were parsed for the following shader libraries:\n",
        "The search for shader-parser libraries left some out:\n", PARSER_FAILURE_TITLE};
const ReportTexts MATERIAL_REPORT =
    {"The following Orvanta Material Libraries failed to load:\n",
        "The search for Orvanta Material Libraries left some out:\n", MATERIAL_FAILURE_TITLE};

// Hands every library file of kind eKind (extension pcExtension) below
// pcLibraryDirectory, searched with its sub-directories in the finder's order, to
// kLoad, which logs its own failure and answers false for it. The failed files and the
// entries the search left out are gathered into one report with kTexts. Answers
// whether anything failed or was left out.
template <class Loader>
bool LoadLibrariesOfKind(VoMaterialToolkit::LibraryKind eKind, const char* pcLibraryDirectory,
    const char* pcExtension, const ReportTexts& kTexts, Loader kLoad)
{
    const char* pcTitle = kTexts.m_pcTitle;
    VoWin32FileFinder kFinder(pcLibraryDirectory, true, pcExtension);
    // The finder has logged each entry it left out; this entry closes the search's own
    // entries and says where its count goes.
    unsigned int uiLeftOut = kFinder.GetLeftOutCount();
    g_auiLeftOut[eKind] = uiLeftOut;
    if (uiLeftOut != 0)
    {
        VoLogger("VoMaterialToolkit: the search for \"*%s\" below %s left out %u %s; "
                 "the \"%s\" box counts %s\n",
            pcExtension, pcLibraryDirectory, uiLeftOut, uiLeftOut == 1 ? "entry" : "entries",
            pcTitle, uiLeftOut == 1 ? "it" : "them");
    }

    FailureReport kReport;
    StartReport(kReport, kTexts.m_pcHeader, pcTitle);
    // Left-out entries are as lost as a library that failed to load.
    bool bFailed = uiLeftOut != 0;
    while (kFinder.HasMoreFiles())
    {
        VoWin32FoundFile* pkFile = kFinder.GetNextFile();
        if (pkFile && !kLoad(pkFile->m_strPath))
        {
            bFailed = true;
            AddToReport(kReport, pkFile->m_strPath);
        }
    }
    FinishReport(kReport, uiLeftOut, kFinder.GetUnsearchedCount(), kTexts.m_pcSearchHeader);
    if (bFailed)
        VoMessageBox(kReport.m_strErrors, pcTitle, 0);
    return bFailed;
}

// Calls kVisit for each fragment material among all materials the engine knows.
template <class Visitor>
void ForEachFragmentMaterial(Visitor kVisit)
{
    VoMaterialIterator kIter = VoMaterial::GetFirstMaterialIter();
    while (kIter)
    {
        VoMaterial* pkMaterial = VoMaterial::GetNextMaterial(kIter);
        VoFragmentMaterial* pkFragment = static_cast<VoFragmentMaterial*>(
            VoMaterial::DynamicCast(&VoFragmentMaterial::ms_RTTI, pkMaterial));
        if (pkFragment)
            kVisit(pkFragment);
    }
}
}

// ---- Singleton ----

VoMaterialToolkit* VoMaterialToolkit::CreateToolkit()
{
    if (ms_pkThis)
        return ms_pkThis;
    ForgetLeftOutCounts();
    ms_pkThis = new (VO_TAG("VoMaterialToolkit::CreateToolkit")) VoMaterialToolkit;
    VoShaderFactory::RegisterErrorCallback(&VoMaterialToolkit::ShaderErrorCallback);
    return ms_pkThis;
}

unsigned int VoMaterialToolkit::GetLeftOutCount(LibraryKind eKind)
{
    return eKind >= PARSER_LIBRARIES && eKind <= MATERIAL_LIBRARIES ? g_auiLeftOut[eKind] : 0;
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
      m_bMaterialDirectorySet(false),
      m_kMaterialDescMap(CATALOGUE_BUCKET_COUNT, CATALOGUE_COPIES_KEYS)
{
}

VoMaterialToolkit::VoMaterialToolkit(VoMaterialToolkit& kSource)
    : m_pcMaterialPath(0),
      m_pcMaterialDirectory(0),
      m_bAppendSubdirectory(false),
      m_bMaterialDirectorySet(false),
      m_kMaterialDescMap(CATALOGUE_BUCKET_COUNT, CATALOGUE_COPIES_KEYS)
{
    if (kSource.m_pcMaterialPath)
    {
        m_pcMaterialPath = CopyString(kSource.m_pcMaterialPath,
            VO_TAG("VoMaterialToolkit::VoMaterialToolkit"));
    }
}

VoMaterialToolkit::~VoMaterialToolkit()
{
    // The records point at descriptions of the material libraries: emptied first. The
    // map itself is destroyed last, as a member.
    UnIndex();
    VoFree(m_pcMaterialPath);
    VoFree(m_pcMaterialDirectory);
    VoShaderFactory* pkFactory = VoShaderFactory::GetInstance();
    if (pkFactory)
        pkFactory->HandleToolkitShutdown();
}

// ---- Material path and material directory ----

bool VoMaterialToolkit::LoadFromDLL(const char* pcMaterialPath)
{
    VoAssert(pcMaterialPath && strlen(pcMaterialPath) != 0);
    if (!pcMaterialPath || pcMaterialPath[0] == '\0')
        return false;

    // Copied before the old path is freed, so a failed copy keeps what was there.
    char* pcCopy = CopyString(pcMaterialPath, VO_TAG("VoMaterialToolkit::LoadFromDLL"));
    if (!pcCopy)
    {
        VoLogger("VoMaterialToolkit::LoadFromDLL: no memory to copy the material path\n");
        return false;
    }
    VoFree(m_pcMaterialPath);
    m_pcMaterialPath = pcCopy;

    ForgetLeftOutCounts();
    bool bShadersLoaded = LoadShaders();
    LoadMaterials();
    return bShadersLoaded;
}

void VoMaterialToolkit::SetMaterialDirectory(const char* pcDirectory, bool bAppendSubdirectory)
{
    VoFree(m_pcMaterialDirectory);
    m_pcMaterialDirectory = 0;
    if (pcDirectory && pcDirectory[0] != '\0')
    {
        m_pcMaterialDirectory =
            CopyString(pcDirectory, VO_TAG("VoMaterialToolkit::SetMaterialDirectory"));
        if (!m_pcMaterialDirectory)
        {
            VoLogger("VoMaterialToolkit::SetMaterialDirectory: no memory to copy the "
                     "material directory; none is set\n");
        }
    }
    m_bAppendSubdirectory = bAppendSubdirectory;
    m_bMaterialDirectorySet = true;
}

void VoMaterialToolkit::SetWorkingDirectoryForMaterials(const char* pcDirectory)
{
    VoMaterial::SetWorkingDirectoryForAllMaterials(pcDirectory);
}

void VoMaterialToolkit::UpdateMaterialDirectory()
{
    VoMaterialToolkit* pkThis = ms_pkThis;
    if (!pkThis || !pkThis->m_bMaterialDirectorySet)
        return;

    const char* pcDirectory = pkThis->m_pcMaterialDirectory;
    if (!pcDirectory)
    {
        VoLogger("VoMaterialToolkit::UpdateMaterialDirectory: no material directory is "
                 "set; no directory is handed to the engine\n");
    }
    else
    {
        AddShaderProgramDirectory(pcDirectory, pkThis->m_bAppendSubdirectory);

        char acNewDir[260];
        if (VoSprintf(acNewDir, sizeof(acNewDir), "%s\\Generated\\", pcDirectory) < 0)
        {
            // New caches would land in the engine's previous working directory.
            VoLogger("VoMaterialToolkit::UpdateMaterialDirectory: the working directory "
                     "below \"%s\" does not fit in %u characters; it is not handed to the "
                     "engine, and no fragment material caches are created or loaded\n",
                pcDirectory, static_cast<unsigned int>(sizeof(acNewDir) - 1));
            return;
        }
        VoMaterial::SetDefaultWorkingDirectory(acNewDir);
        pkThis->SetWorkingDirectoryForMaterials(acNewDir);
    }

    pkThis->CreateFragmentMaterialCaches();
    pkThis->LoadFragmentMaterialCaches();
}

void VoMaterialToolkit::ReloadShaders()
{
    if (!ms_pkThis)
        return;
    VoMaterial::UnloadShadersForAllMaterials();
    ms_pkThis->LoadShaders();
}

void VoMaterialToolkit::UnloadShaders()
{
    if (!ms_pkThis)
        return;
    // The records point at descriptions that the unloading may release.
    ms_pkThis->UnIndex();
    VoShaderFactory::UnregisterAllLibraries();
    VoMaterial::UnloadShadersForAllMaterials();
}

// ---- Shader and parser libraries ----

bool VoMaterialToolkit::LoadShaders()
{
    if (!m_pcMaterialPath)
    {
        VoMessageBox("No shader-capable renderer libraries have been loaded",
            SHADER_FAILURE_TITLE, 0);
        return false;
    }
    VoAssert(strlen(m_pcMaterialPath) < 260);
    PathBuffer acLibraryPath;
    if (!BuildLibraryPath(m_pcMaterialPath, acLibraryPath, "VoMaterialToolkit::LoadShaders"))
        return false;
    if (!VoShaderFactory::GetInstance())
    {
        VoMessageBox("No shader-capable renderer libraries have been loaded",
            SHADER_FAILURE_TITLE, 0);
        return false;
    }

    ParseNPShaders(acLibraryPath, m_pcMaterialPath);

    const char* apszDirectories[] = {m_pcMaterialPath};
    bool bFailed = LoadLibrariesOfKind(SHADER_LIBRARIES, acLibraryPath,
        SHADER_LIBRARY_EXTENSION, SHADER_REPORT, [&](const char* pcPath) {
            if (VoShaderFactory::LoadAndRegisterShaderLibrary(pcPath, 1, apszDirectories,
                    true))
                return true;
            VoLogger("Failed to load shader library!");
            return false;
        });
    return !bFailed;
}

bool VoMaterialToolkit::ParseNPShaders(const char* pcLibraryDirectory,
    const char* pcParseDirectory)
{
    VoShaderFactory* pkFactory = VoShaderFactory::GetInstance();
    VoAssert(pkFactory);
    if (!pkFactory)
        return false;

    // Parse failures are shown but never change the result.
    LoadLibrariesOfKind(PARSER_LIBRARIES, pcLibraryDirectory, PARSER_LIBRARY_EXTENSION,
        PARSER_REPORT, [&](const char* pcPath) {
            unsigned int uiParsed =
                VoShaderFactory::LoadAndRunParserLibrary(pcPath, pcParseDirectory, true);
            char strTemp[256];
            VoSprintf(strTemp, sizeof(strTemp), "Parsed %u shaders!\n", uiParsed);
            VoLogger("%s", strTemp);
            return uiParsed != 0;
        });
    return true;
}

// ---- Material libraries and fragment material caches ----

void VoMaterialToolkit::LoadMaterials()
{
    if (!m_pcMaterialPath)
    {
        VoMessageBox("No material-capable renderer libraries have been loaded",
            MATERIAL_FAILURE_TITLE, 0);
        return;
    }
    VoAssert(strlen(m_pcMaterialPath) < 260);
    PathBuffer acLibraryPath;
    if (!BuildLibraryPath(m_pcMaterialPath, acLibraryPath, "VoMaterialToolkit::LoadMaterials"))
    {
        return;
    }

    // Failed material libraries are shown but do not change LoadFromDLL's result.
    LoadLibrariesOfKind(MATERIAL_LIBRARIES, acLibraryPath, MATERIAL_LIBRARY_EXTENSION,
        MATERIAL_REPORT, [](const char* pcPath) {
            if (VoMaterialLibrary::LoadMaterialLibraryDLL(pcPath))
                return true;
            VoLogger("Failed to load material library!");
            return false;
        });
}

void VoMaterialToolkit::CreateFragmentMaterialCaches()
{
    ForEachFragmentMaterial([](VoFragmentMaterial* pkMaterial) {
        // Index 1 is asked only when index 0 has a cache; index 2 plays no part.
        if (pkMaterial->GetCacheAt(0) && pkMaterial->GetCacheAt(1))
            return;
        VoRenderer* pkRenderer = VoRenderer::GetRenderer();
        if (!pkRenderer)
            return;
        pkRenderer->CreateCachesForMaterial(pkMaterial);
        pkMaterial->ApplyWorkingDirectory(VoMaterial::GetDefaultWorkingDirectory());
    });
}

void VoMaterialToolkit::LoadFragmentMaterialCaches()
{
    ForEachFragmentMaterial([](VoFragmentMaterial* pkMaterial) {
        for (unsigned int uiIndex = 0; uiIndex < FRAGMENT_CACHE_COUNT; ++uiIndex)
        {
            if (VoMaterialCache* pkCache = pkMaterial->GetCacheAt(uiIndex))
                pkCache->LoadCache();
        }
    });
}

// ---- Description catalogue ----

VoMaterialToolkit::VoMaterialDescContainer::VoMaterialDescContainer()
    : m_pkShaderDesc(0),
      m_pcApplicationString(0)
{
}

VoMaterialToolkit::VoMaterialDescContainer::~VoMaterialDescContainer()
{
    VoFree(m_pcApplicationString);
    m_pcApplicationString = 0;
    m_pkShaderDesc = 0;
}

VoShaderDesc* VoMaterialToolkit::GetMaterialDesc(const char* pcName)
{
    if (!pcName)
        return 0;
    VoMaterialDescContainer* pkRecord = 0;
    if (m_kMaterialDescMap.Lookup(pcName, pkRecord))
        return pkRecord ? pkRecord->m_pkShaderDesc : 0;

    // The library count is asked again before every pass: it is the engine's to change.
    for (unsigned int ui = 0; ui < VoMaterialLibrary::GetMaterialLibraryCount(); ++ui)
    {
        VoMaterialLibrary* pkLibrary = VoMaterialLibrary::GetMaterialLibrary(ui);
        if (!pkLibrary)
            continue;
        for (VoShaderDesc* pkDesc = pkLibrary->GetFirstDescription(); pkDesc;
             pkDesc = pkLibrary->GetNextDescription())
        {
            const char* pcDescName = pkDesc->GetName();
            if (!pcDescName || strcmp(pcDescName, pcName) != 0)
                continue;

            pkRecord =
                new (VO_TAG("VoMaterialToolkit::GetMaterialDesc")) VoMaterialDescContainer;
            if (pkRecord)
            {
                pkRecord->m_pkShaderDesc = pkDesc;
                // The key is the description's own name; the map keeps a copy of it.
                const char* pcKey = pkDesc->GetName();
                if (!pcKey || !m_kMaterialDescMap.Assign(pcKey, pkRecord))
                {
                    delete pkRecord;
                    pkRecord = 0;
                }
            }
            if (!pkRecord)
            {
                VoLogger("VoMaterialToolkit::GetMaterialDesc: \"%s\" is found but cannot "
                         "be recorded; the next lookup searches the libraries again\n",
                    pcName);
            }
            return pkDesc;
        }
    }
    return 0;
}

bool VoMaterialToolkit::SetAppStringForMaterialDesc(const char* pcName,
    const char* pcAppString)
{
    VoMaterialDescContainer* pkRecord = 0;
    if (!pcName || !m_kMaterialDescMap.Lookup(pcName, pkRecord) || !pkRecord)
        return false;
    if (!pcAppString || pcAppString[0] == '\0')
        return false;
    // Copied before the old string is freed, so a failed copy keeps what was there.
    char* pcCopy =
        CopyString(pcAppString, VO_TAG("VoMaterialToolkit::SetAppStringForMaterialDesc"));
    if (!pcCopy)
    {
        VoLogger("VoMaterialToolkit::SetAppStringForMaterialDesc: no memory to copy the "
                 "string for \"%s\"; the previous one stays\n",
            pcName);
        return false;
    }
    VoFree(pkRecord->m_pcApplicationString);
    pkRecord->m_pcApplicationString = pcCopy;
    return true;
}

const char* VoMaterialToolkit::GetAppStringForMaterialDesc(const char* pcName)
{
    VoMaterialDescContainer* pkRecord = 0;
    if (!pcName || !m_kMaterialDescMap.Lookup(pcName, pkRecord) || !pkRecord)
        return 0;
    return pkRecord->m_pcApplicationString;
}

void VoMaterialToolkit::UnIndex()
{
    VoMapPosition kPos = m_kMaterialDescMap.FirstPosition();
    while (kPos)
    {
        const char* pcName = 0;
        VoMaterialDescContainer* pkRecord = 0;
        m_kMaterialDescMap.NextEntry(kPos, pcName, pkRecord);
        delete pkRecord;
    }
    m_kMaterialDescMap.Clear();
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
