#include "VoSharedLibrary.h"

#include <windows.h>

namespace
{
// The system's text for dwError without its line break, followed by the code.
std::string SystemReason(DWORD dwError)
{
    char acText[512];
    DWORD dwLength = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        0, dwError, 0, acText, sizeof(acText), 0);
    std::string kReason(acText, dwLength);
    while (!kReason.empty() &&
        (kReason.back() == '\r' || kReason.back() == '\n' || kReason.back() == ' '))
    {
        kReason.pop_back();
    }
    if (kReason.empty())
        kReason = "no text for this error";
    return kReason + " (error " + std::to_string(dwError) + ")";
}
}

std::string VoNativePath(const char* pcPath)
{
    return pcPath;
}

VoSharedLibrary* VoOpenSharedLibrary(const char* pcFile, std::string& kReason)
{
    // A file that is not a library is an expected failure here: no system dialog about it.
    DWORD dwOldMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &dwOldMode);
    HMODULE hModule = LoadLibraryA(pcFile);
    DWORD dwError = GetLastError();
    SetThreadErrorMode(dwOldMode, 0);
    if (!hModule)
        kReason = SystemReason(dwError);
    return reinterpret_cast<VoSharedLibrary*>(hModule);
}

void* VoFindSharedLibrarySymbol(VoSharedLibrary* pkLibrary, const char* pcName,
    std::string& kReason)
{
    FARPROC pfnSymbol = GetProcAddress(reinterpret_cast<HMODULE>(pkLibrary), pcName);
    if (!pfnSymbol)
        kReason = SystemReason(GetLastError());
    return reinterpret_cast<void*>(pfnSymbol);
}

void VoCloseSharedLibrary(VoSharedLibrary* pkLibrary)
{
    if (pkLibrary)
        FreeLibrary(reinterpret_cast<HMODULE>(pkLibrary));
}
