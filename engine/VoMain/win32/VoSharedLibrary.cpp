#include "VoSharedLibrary.h"

#include "VoLoaderDiagnosis.h"

#include <windows.h>

#include <algorithm>
#include <set>
#include <vector>

namespace
{
// How deep MissingImports follows libraries that are found into what they import.
const int MAX_IMPORT_DEPTH = 8;

// The system's text for dwError on one line, its inserts filled with pcInsert (the file
// the error is about), followed by the code.
std::string SystemReason(DWORD dwError, const char* pcInsert)
{
    char acText[512];
    DWORD dwLength = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        0, dwError, 0, acText, sizeof(acText), 0);
    std::string kReason = VoFillMessageInserts(std::string(acText, dwLength), pcInsert);
    std::replace(kReason.begin(), kReason.end(), '\r', ' ');
    std::replace(kReason.begin(), kReason.end(), '\n', ' ');
    while (!kReason.empty() && kReason.back() == ' ')
        kReason.pop_back();
    if (kReason.empty())
        kReason = "no text for this error";
    return kReason + " (error " + std::to_string(dwError) + ")";
}

// Paths from the system are read in UTF-16 and converted here, not by the system's own
// ANSI functions: those fit a character that the code page lacks to a look-alike, which
// makes the path of another file, or of none.

// kWide in the process's code page into kText when every character converts exactly
// (no best fit, no default character, and back to kWide again); false otherwise.
bool ToCodePage(const std::wstring& kWide, std::string& kText)
{
    const int iUnits = static_cast<int>(kWide.size());
    if (iUnits == 0 || static_cast<size_t>(iUnits) != kWide.size())
        return false;
    // UTF-8 and GB18030 hold every character and take neither flag nor default character.
    const UINT uiCodePage = GetACP();
    const bool bDefault = uiCodePage != CP_UTF8 && uiCodePage != 54936;
    const DWORD dwFlags = bDefault ? WC_NO_BEST_FIT_CHARS : WC_ERR_INVALID_CHARS;
    BOOL bDefaultUsed = FALSE;
    BOOL* pbDefaultUsed = bDefault ? &bDefaultUsed : 0;
    int iBytes =
        WideCharToMultiByte(CP_ACP, dwFlags, kWide.data(), iUnits, 0, 0, 0, pbDefaultUsed);
    if (iBytes <= 0 || bDefaultUsed)
        return false;
    std::string kBytes(static_cast<size_t>(iBytes), '\0');
    if (WideCharToMultiByte(CP_ACP, dwFlags, kWide.data(), iUnits, &kBytes[0], iBytes, 0,
            pbDefaultUsed) != iBytes ||
        bDefaultUsed)
        return false;
    std::wstring kBack(kWide.size(), L'\0');
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, kBytes.data(), iBytes, &kBack[0],
            iUnits) != iUnits ||
        kBack != kWide)
        return false;
    kText = kBytes;
    return true;
}

// pcText, text in the process's code page, in UTF-16; false when it does not convert.
bool ToWide(const char* pcText, std::wstring& kWide)
{
    int iUnits = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, pcText, -1, 0, 0);
    if (iUnits <= 0)
        return false;
    kWide.assign(static_cast<size_t>(iUnits), L'\0');
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, pcText, -1, &kWide[0], iUnits) !=
        iUnits)
        return false;
    kWide.resize(static_cast<size_t>(iUnits - 1));
    return true;
}

// The full path of pcFile; pcFile itself when the system cannot make one that the code
// page holds.
std::string FullPath(const char* pcFile)
{
    std::wstring kFile;
    WCHAR awPath[MAX_PATH];
    DWORD dwLength =
        ToWide(pcFile, kFile) ? GetFullPathNameW(kFile.c_str(), MAX_PATH, awPath, 0) : 0;
    std::string kPath;
    if (dwLength > 0 && dwLength < MAX_PATH &&
        ToCodePage(std::wstring(awPath, dwLength), kPath))
        return kPath;
    return pcFile;
}

std::string Folder(const std::string& kPath)
{
    size_t stSeparator = kPath.find_last_of("\\/");
    return stSeparator == std::string::npos ? std::string(".") : kPath.substr(0, stSeparator);
}

std::string Lower(std::string kText)
{
    for (char& cChar : kText)
    {
        if (cChar >= 'A' && cChar <= 'Z')
            cChar = static_cast<char>(cChar - 'A' + 'a');
    }
    return kText;
}

// A folder the loader searches, and whether its libraries belong to the system (what
// they import is not followed).
struct SearchFolder
{
    std::string m_kPath;
    bool m_bSystem;
};

// Where the loader looks for what a library loaded with LOAD_WITH_ALTERED_SEARCH_PATH
// imports, in its order: the library's own folder, the system folder, the 16-bit system
// folder, the Windows folder, the current folder, then PATH. (The application's folder is
// not among them; libraries loaded from there are found as already loaded.)
// A folder that the code page cannot hold is not searched: no 8-bit path names it.
std::vector<SearchFolder> SearchFolders(const std::string& kLibraryFolder)
{
    std::vector<SearchFolder> kFolders;
    kFolders.push_back(SearchFolder{kLibraryFolder, false});
    auto kAdd = [&kFolders](const std::wstring& kWide, bool bSystem) {
        std::string kFolder;
        if (ToCodePage(kWide, kFolder))
            kFolders.push_back(SearchFolder{kFolder, bSystem});
    };
    WCHAR awPath[MAX_PATH];
    UINT uiLength = GetSystemDirectoryW(awPath, MAX_PATH);
    if (uiLength > 0 && uiLength < MAX_PATH)
        kAdd(std::wstring(awPath, uiLength), true);
    uiLength = GetWindowsDirectoryW(awPath, MAX_PATH);
    if (uiLength > 0 && uiLength < MAX_PATH)
    {
        kAdd(std::wstring(awPath, uiLength) + L"\\System", true);
        kAdd(std::wstring(awPath, uiLength), true);
    }
    kFolders.push_back(SearchFolder{".", false});
    DWORD dwSize = GetEnvironmentVariableW(L"PATH", 0, 0);
    std::wstring kPath(dwSize, L'\0');
    DWORD dwLength = dwSize ? GetEnvironmentVariableW(L"PATH", &kPath[0], dwSize) : 0;
    kPath.resize(dwLength < dwSize ? dwLength : 0);
    for (size_t stStart = 0; stStart < kPath.size();)
    {
        size_t stEnd = kPath.find(L';', stStart);
        if (stEnd == std::wstring::npos)
            stEnd = kPath.size();
        std::wstring kFolder = kPath.substr(stStart, stEnd - stStart);
        kFolder.erase(std::remove(kFolder.begin(), kFolder.end(), L'"'), kFolder.end());
        if (!kFolder.empty())
            kAdd(kFolder, false);
        stStart = stEnd + 1;
    }
    return kFolders;
}

bool IsFile(const std::string& kPath)
{
    DWORD dwAttributes = GetFileAttributesA(kPath.c_str());
    return dwAttributes != INVALID_FILE_ATTRIBUTES &&
        !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string FileName(const std::string& kPath)
{
    size_t stSeparator = kPath.find_last_of("\\/");
    return stSeparator == std::string::npos ? kPath : kPath.substr(stSeparator + 1);
}

// Why a library does not load, in the order the reason lists them.
enum Fault
{
    MISSING,
    NOT_32_BIT,
    CUT_SHORT,
    NOT_VALID,
    INIT_FAILED,
    FAULT_COUNT
};

const char* const apcFaultTexts[FAULT_COUNT] = {"missing", "not a 32-bit x86 DLL",
    "not a valid DLL (cut short)", "not a valid DLL", "initialisation failed"};

// The libraries named for each fault, "NAME" or "NAME (imported by IMPORTER)".
typedef std::vector<std::string> FaultNames[FAULT_COUNT];

// The fault of a file that the loader would map as a 32-bit DLL; FAULT_COUNT for none.
// An executable is no fault: the loader maps it as an import like a DLL.
Fault ImageFault(const std::string& kFile)
{
    VoImageFile kImage(kFile.c_str());
    switch (VoCheckPeImage(kImage))
    {
    case VO_PE_32_BIT_DLL:
    case VO_PE_32_BIT_EXE: return FAULT_COUNT;
    case VO_PE_NOT_32_BIT: return NOT_32_BIT;
    case VO_PE_CUT_SHORT: return CUT_SHORT;
    case VO_PE_MALFORMED:
    case VO_PE_NOT_PE: break;
    }
    return NOT_VALID;
}

// Whether the library kFile fails its own initialisation (or that of a library it
// imports) when it is loaded alone; it is unloaded again when it loads.
bool FailsToInitialise(const std::string& kFile)
{
    HMODULE hModule =
        LoadLibraryExA(FullPath(kFile.c_str()).c_str(), 0, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (hModule)
    {
        FreeLibrary(hModule);
        return false;
    }
    return GetLastError() == ERROR_DLL_INIT_FAILED;
}

// Names the imports of kFile that the loader cannot load, with their fault, in kFaults
// ("NAME", or "NAME (imported by IMPORTER)" below the first level): an import found
// nowhere, one that is no well-formed 32-bit DLL (the first file of its name where the
// loader searches is the one it takes), and with bInitFailed, one that fails to
// initialise when loaded alone while what it imports gave no fault. A library found
// outside the system's folders is followed into its own imports. API set names and
// libraries the process has loaded already count as loadable. Answers how many it named.
size_t ImportFaults(const std::string& kFile, const std::string& kImporter,
    const std::vector<SearchFolder>& kFolders, bool bInitFailed, int iDepth,
    std::set<std::string>& kSeen, FaultNames& kFaults)
{
    VoImageFile kImage(kFile.c_str());
    std::vector<std::string> kNames;
    VoReadPeImports(kImage, kNames);  // what a broken table still gave is worth checking
    size_t stNamed = 0;
    for (const std::string& kName : kNames)
    {
        std::string kLower = Lower(kName);
        if (!kSeen.insert(kLower).second || kLower.compare(0, 4, "api-") == 0 ||
            kLower.compare(0, 4, "ext-") == 0 || GetModuleHandleA(kName.c_str()))
        {
            continue;
        }
        const SearchFolder* pkFound = 0;
        std::string kFound;
        for (const SearchFolder& kFolder : kFolders)
        {
            kFound = kFolder.m_kPath + "\\" + kName;
            if (IsFile(kFound))
            {
                pkFound = &kFolder;
                break;
            }
        }
        Fault eFault = pkFound ? ImageFault(kFound) : MISSING;
        if (eFault == FAULT_COUNT && !pkFound->m_bSystem)
        {
            size_t stBelow = iDepth < MAX_IMPORT_DEPTH
                ? ImportFaults(kFound, kName, kFolders, bInitFailed, iDepth + 1, kSeen,
                      kFaults)
                : 0;
            stNamed += stBelow;
            if (bInitFailed && stBelow == 0 && FailsToInitialise(kFound))
                eFault = INIT_FAILED;
        }
        if (eFault != FAULT_COUNT)
        {
            kFaults[eFault].push_back(
                kImporter.empty() ? kName : kName + " (imported by " + kImporter + ")");
            ++stNamed;
        }
    }
    return stNamed;
}
}

std::string VoNativePath(const char* pcPath)
{
    return pcPath;
}

VoSharedLibrary* VoOpenSharedLibrary(const char* pcFile, std::string& kReason)
{
    // The library's own folder is searched for what it imports, before the system's.
    std::string kFile = FullPath(pcFile);
    // A file that is not a library is an expected failure here, and so is each import
    // that the diagnosis below loads alone: no system dialog about them.
    DWORD dwOldMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &dwOldMode);
    HMODULE hModule = LoadLibraryExA(kFile.c_str(), 0, LOAD_WITH_ALTERED_SEARCH_PATH);
    DWORD dwError = GetLastError();
    if (hModule)
    {
        SetThreadErrorMode(dwOldMode, 0);
        return reinterpret_cast<VoSharedLibrary*>(hModule);
    }

    kReason = SystemReason(dwError, pcFile);
    // The system names no module that it could not find or load: the import table does.
    // A bad format is the file's own when the file is no 32-bit DLL or cut short (the
    // system's text says only that the format is bad), else it is an import's.
    FaultNames kFaults;
    if ((dwError == ERROR_MOD_NOT_FOUND || dwError == ERROR_BAD_EXE_FORMAT ||
            dwError == ERROR_DLL_INIT_FAILED) &&
        IsFile(kFile))
    {
        Fault eOwnFault = ImageFault(kFile);
        if (dwError == ERROR_BAD_EXE_FORMAT &&
            (eOwnFault == NOT_32_BIT || eOwnFault == CUT_SHORT))
        {
            kFaults[eOwnFault].push_back(FileName(kFile));
        }
        else
        {
            std::set<std::string> kSeen;
            ImportFaults(kFile, "", SearchFolders(Folder(kFile)),
                dwError == ERROR_DLL_INIT_FAILED, 1, kSeen, kFaults);
        }
    }
    SetThreadErrorMode(dwOldMode, 0);
    for (int i = 0; i < FAULT_COUNT; ++i)
    {
        for (size_t st = 0; st < kFaults[i].size(); ++st)
            kReason +=
                (st ? ", " : std::string("; ") + apcFaultTexts[i] + ": ") + kFaults[i][st];
    }
    return 0;
}

void* VoFindSharedLibrarySymbol(VoSharedLibrary* pkLibrary, const char* pcName,
    std::string& kReason)
{
    HMODULE hModule = reinterpret_cast<HMODULE>(pkLibrary);
    FARPROC pfnSymbol = GetProcAddress(hModule, pcName);
    if (!pfnSymbol)
    {
        DWORD dwError = GetLastError();
        WCHAR awFile[MAX_PATH];
        DWORD dwLength = GetModuleFileNameW(hModule, awFile, MAX_PATH);
        std::string kFile;
        if (dwLength == 0 || dwLength >= MAX_PATH ||
            !ToCodePage(std::wstring(awFile, dwLength), kFile))
            kFile = "the library";
        kReason = SystemReason(dwError, kFile.c_str());
    }
    return reinterpret_cast<void*>(pfnSymbol);
}

void VoCloseSharedLibrary(VoSharedLibrary* pkLibrary)
{
    if (pkLibrary)
        FreeLibrary(reinterpret_cast<HMODULE>(pkLibrary));
}
