// The Microsoft-ABI build's own tests, a program without GoogleTest (which this build
// cannot compile: it needs the standard library's streams). "layout" checks the exported
// classes' sizes and field offsets and where the library's constructors write; "calls"
// calls the toolkit's static and member functions and reads its static data across the
// DLL boundary, and loads a material library through the engine's virtual loader;
// "sample" loads the sample tree's plugins, built the same way, through the engine's
// plugin loader. Each failed check is printed; the last line counts them.

#include "../VoMaterialToolkit/win32/VoExportedLayout.h"
#include "../VoMaterialToolkit/VoToolkitAccess.h"

#include <VoMainStandIn.h>
#include <VoSamplePaths.h>
#include <VoMaterialLibrary.h>
#include <VoMaterialToolkit.h>
#include <VoSystemStandIn.h>

#include <windows.h>

#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

namespace
{
unsigned int s_uiPassed = 0;
unsigned int s_uiFailed = 0;

void CheckEqual(size_t stActual, size_t stExpected, const std::string& kWhat)
{
    if (stActual == stExpected)
    {
        ++s_uiPassed;
        return;
    }
    ++s_uiFailed;
    printf("FAILED: %s: %u, expected %u\n", kWhat.c_str(), static_cast<unsigned int>(stActual),
        static_cast<unsigned int>(stExpected));
}

void Check(bool bPassed, const std::string& kWhat)
{
    CheckEqual(bPassed, true, kWhat);
}

void CheckText(const char* pcActual, const std::string& kExpected, const std::string& kWhat)
{
    Check(pcActual && kExpected == pcActual,
        kWhat + ": \"" + (pcActual ? pcActual : "(null)") + "\", expected \"" + kExpected +
            "\"");
}

// What the engine showed and logged while a check ran.
struct Output
{
    std::vector<std::string> m_kLogs;
    std::vector<std::string> m_kBoxTitles;
    std::vector<std::string> m_kBoxTexts;
};

void Listen(VoOutputKind eKind, const char* pcText, const char* pcTitle, void* pvUser)
{
    Output& kOutput = *static_cast<Output*>(pvUser);
    if (eKind == VO_OUTPUT_LOG)
        kOutput.m_kLogs.push_back(pcText);
    else
    {
        kOutput.m_kBoxTitles.push_back(pcTitle ? pcTitle : "");
        kOutput.m_kBoxTexts.push_back(pcText);
    }
}

// Whether some entry of kTexts holds pcPart.
bool AnyHolds(const std::vector<std::string>& kTexts, const char* pcPart)
{
    for (const std::string& kText : kTexts)
    {
        if (kText.find(pcPart) != std::string::npos)
            return true;
    }
    return false;
}

void CheckLayout()
{
    CheckEqual(sizeof(void*), 4, "sizeof(void*) (the layout is the 32-bit target's)");
    for (const VoLayout::LayoutEntry& kEntry : VoLayout::ExportedLayout())
        CheckEqual(kEntry.m_stActual, kEntry.m_stExpected, kEntry.m_kName);
}

// A material library file below a fresh folder of the temporary directory; removed again
// by the destructor.
class LibraryTree
{
public:
    LibraryTree()
    {
        char acTemp[MAX_PATH];
        GetTempPathA(sizeof(acTemp), acTemp);
        m_kRoot =
            std::string(acTemp) + "VoMsvcAbiTest" + std::to_string(GetCurrentProcessId());
        m_kLibraryFile = m_kRoot + "\\Lib\\VC80\\Stones.dlm";
        m_bMade = CreateDirectoryA(m_kRoot.c_str(), 0) &&
            CreateDirectoryA((m_kRoot + "\\Lib").c_str(), 0) &&
            CreateDirectoryA((m_kRoot + "\\Lib\\VC80").c_str(), 0);
        HANDLE hFile = CreateFileA(m_kLibraryFile.c_str(), GENERIC_WRITE, 0, 0, CREATE_NEW,
            FILE_ATTRIBUTE_NORMAL, 0);
        m_bMade = m_bMade && hFile != INVALID_HANDLE_VALUE;
        if (hFile != INVALID_HANDLE_VALUE)
            CloseHandle(hFile);
    }

    ~LibraryTree()
    {
        DeleteFileA(m_kLibraryFile.c_str());
        RemoveDirectoryA((m_kRoot + "\\Lib\\VC80").c_str());
        RemoveDirectoryA((m_kRoot + "\\Lib").c_str());
        RemoveDirectoryA(m_kRoot.c_str());
    }

    bool m_bMade;
    std::string m_kRoot;
    std::string m_kLibraryFile;
};

void CheckCalls()
{
    Output kOutput;
    VoSetOutputListener(Listen, &kOutput);
    VoMainStandIn::Reset();

    // Static functions and static data, before and after a toolkit exists.
    Check(ToolkitAccess::ms_pkThis == 0, "ms_pkThis is null before CreateToolkit");
    VoMaterialToolkit::EnableMessageBoxes(true);
    Check(ToolkitAccess::ms_bMessageBoxesEnabled,
        "EnableMessageBoxes(true) sets ms_bMessageBoxesEnabled");
    VoMaterialToolkit::EnableMessageBoxes(false);
    Check(!ToolkitAccess::ms_bMessageBoxesEnabled, "EnableMessageBoxes(false) clears it");
    VoMaterialToolkit* pkToolkit = VoMaterialToolkit::CreateToolkit();
    Check(pkToolkit != 0, "CreateToolkit gives a toolkit");
    if (!pkToolkit)
        return;
    Check(VoMaterialToolkit::CreateToolkit() == pkToolkit,
        "a second CreateToolkit gives the same one");
    Check(VoMaterialToolkit::GetToolkit() == pkToolkit, "GetToolkit gives it");
    Check(ToolkitAccess::ms_pkThis == pkToolkit, "ms_pkThis holds it");
    CheckEqual(VoMainStandIn::GetErrorCallbackCount(), 1,
        "callbacks registered by CreateToolkit");

    // The error callback, called by the engine through the pointer the toolkit registered.
    kOutput.m_kLogs.clear();
    CheckEqual(VoMainStandIn::RaiseShaderError("bad %d shader", 7, false), 0,
        "ShaderErrorCallback's result");
    CheckEqual(kOutput.m_kLogs.size(), 2, "log entries of one shader error");
    if (kOutput.m_kLogs.size() == 2)
    {
        CheckText(kOutput.m_kLogs[0].c_str(), "ERROR: ", "first log entry");
        CheckText(kOutput.m_kLogs[1].c_str(), "bad %d shader", "second log entry");
    }

    // Member functions (__thiscall) with their arguments and results.
    pkToolkit->SetMaterialDirectory("C:\\Game\\Materials", true);
    CheckText(ToolkitAccess::MaterialDirectory(pkToolkit), "C:\\Game\\Materials",
        "the directory SetMaterialDirectory recorded");
    Check(ToolkitAccess::AppendSubdirectory(pkToolkit), "its append flag");
    CheckEqual(pkToolkit->GetLibraryCount(), 0, "GetLibraryCount before loading");

    // A material library found by the finder, loaded through the engine's scripted
    // loader (a virtual call inside the engine), its descriptions looked up by name.
    LibraryTree kTree;
    Check(kTree.m_bMade, "the library tree is made in " + kTree.m_kRoot);
    VoMainStandIn::GetScriptedLoader().SetShaderLibrary("unused.dl9", true);
    VoMainStandIn::GetScriptedLoader().SetMaterialLibrary(kTree.m_kLibraryFile.c_str(), true,
        std::vector<std::string>{"Granite", "Stone"});
    VoMainStandIn::SetLibraryLoader(&VoMainStandIn::GetScriptedLoader());
    kOutput.m_kBoxTitles.clear();
    Check(pkToolkit->LoadFromDLL(kTree.m_kRoot.c_str()),
        "LoadFromDLL over a tree without shader libraries");
    CheckText(ToolkitAccess::MaterialPath(pkToolkit), kTree.m_kRoot, "the material path");
    CheckEqual(pkToolkit->GetLibraryCount(), 1, "GetLibraryCount after loading");
    CheckEqual(kOutput.m_kBoxTitles.size(), 0, "message boxes of a load without failures");
    VoShaderDesc* pkStone = pkToolkit->GetMaterialDesc("Stone");
    Check(pkStone != 0, "GetMaterialDesc(\"Stone\") finds the description");
    if (pkStone)
        CheckText(pkStone->GetNameText(), "Stone", "its name");
    Check(pkToolkit->GetMaterialDesc("Chrome") == 0, "GetMaterialDesc(\"Chrome\") finds none");
    Check(pkToolkit->SetAppStringForMaterialDesc("Stone", "grey"),
        "SetAppStringForMaterialDesc");
    CheckText(pkToolkit->GetAppStringForMaterialDesc("Stone"), "grey",
        "GetAppStringForMaterialDesc");

    VoMaterialToolkit::DestroyToolkit();
    Check(ToolkitAccess::ms_pkThis == 0, "ms_pkThis is null after DestroyToolkit");
    VoMainStandIn::SetLibraryLoader(0);
    VoMainStandIn::Reset();
    VoSetOutputListener(0, 0);
}

void CheckSample()
{
    Output kOutput;
    VoSetOutputListener(Listen, &kOutput);
    VoMainStandIn::Reset();
    VoMaterialToolkit* pkToolkit = VoMaterialToolkit::CreateToolkit();
    Check(pkToolkit != 0, "CreateToolkit gives a toolkit");
    if (!pkToolkit)
        return;
    pkToolkit->SetMaterialDirectory(VO_SAMPLE_MATERIAL_DIRECTORY, false);

    // The sample holds broken shader libraries on purpose.
    Check(!pkToolkit->LoadFromDLL(VO_SAMPLE_MATERIAL_PATH),
        "LoadFromDLL over the sample tree fails");
    Check(AnyHolds(kOutput.m_kLogs, "Parsed 5 shaders!"),
        "VoShaderParser.dp9 parses 5 shaders");
    Check(AnyHolds(kOutput.m_kLogs, "missing: VoMetalFinish.dll"),
        "the log names the missing import of VoMetalMaterials.dlm");
    const char* const apcTitles[] = {"Failure Parsing Files For Shader Libraries",
        "Failure Loading Shader Libraries", "Failure Loading Material Libraries"};
    const char* const apcFailed[] = {"VoEffectParser.dp9", "VoVelvetShaders.dl9",
        "VoMetalMaterials.dlm"};
    CheckEqual(kOutput.m_kBoxTitles.size(), 3, "message boxes of the sample's load");
    for (size_t st = 0; st < 3 && st < kOutput.m_kBoxTitles.size(); ++st)
    {
        CheckText(kOutput.m_kBoxTitles[st].c_str(), apcTitles[st], "box title");
        Check(kOutput.m_kBoxTexts[st].find(apcFailed[st]) != std::string::npos,
            std::string("the box names ") + apcFailed[st]);
    }
    if (kOutput.m_kBoxTexts.size() > 1)
        Check(kOutput.m_kBoxTexts[1].find("NotALibrary.dl9") != std::string::npos,
            "the shader box names NotALibrary.dl9");

    // The material libraries that load, with their imports beside them.
    CheckEqual(pkToolkit->GetLibraryCount(), 4, "material libraries loaded");
    const char* const apcFound[] = {"Stone", "Marble", "Granite", "Water", "Ice", "Linen",
        "Silk"};
    for (const char* pcName : apcFound)
        Check(pkToolkit->GetMaterialDesc(pcName) != 0,
            std::string("a description named ") + pcName);
    Check(pkToolkit->GetMaterialDesc("Chrome") == 0, "no description named Chrome");

    VoMaterialToolkit::UnloadShaders();
    VoMaterialToolkit::DestroyToolkit();
    VoMainStandIn::Reset();
    VoSetOutputListener(0, 0);
}
}

int main(int argc, char** argv)
{
    const char* pcGroup = argc > 1 ? argv[1] : "";
    if (strcmp(pcGroup, "layout") == 0)
        CheckLayout();
    else if (strcmp(pcGroup, "calls") == 0)
        CheckCalls();
    else if (strcmp(pcGroup, "sample") == 0)
        CheckSample();
    else
    {
        fprintf(stderr, "usage: VoMsvcAbiTests layout|calls|sample\n");
        return 2;
    }
    printf("%u passed, %u failed\n", s_uiPassed, s_uiFailed);
    return s_uiFailed == 0 && s_uiPassed > 0 ? 0 : 1;
}
