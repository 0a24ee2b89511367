#include "VoHostLocation.h"

#include "VoHostCommandLine.h"

#include <windows.h>

std::wstring VoGetOwnProgramPath()
{
    std::wstring kWide(MAX_PATH, L'\0');
    for (;;)
    {
        DWORD dwLength = GetModuleFileNameW(0, &kWide[0], static_cast<DWORD>(kWide.size()));
        if (dwLength == 0)
            return std::wstring();
        if (dwLength < kWide.size())
        {
            kWide.resize(dwLength);
            return kWide;
        }
        kWide.resize(kWide.size() * 2);  // cut short: the buffer was too small
    }
}

std::string VoGetHostProgramDirectory()
{
    std::wstring kWide = VoGetOwnProgramPath();
    size_t stSlash = kWide.find_last_of(L"\\/");
    if (stSlash == std::wstring::npos)
        return std::string();
    kWide.resize(stSlash);
    // The code page's text without best-fit look-alikes: a folder whose name the page
    // cannot hold has no name the toolkit could be given.
    const bool bUtf8 = GetACP() == CP_UTF8;
    const DWORD dwFlags = bUtf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL bDefaultUsed = FALSE;
    const int iWide = static_cast<int>(kWide.size());
    int iLength = WideCharToMultiByte(CP_ACP, dwFlags, kWide.data(), iWide, 0, 0, 0,
        bUtf8 ? 0 : &bDefaultUsed);
    if (iLength <= 0 || bDefaultUsed)
        return std::string();
    std::string kText(static_cast<size_t>(iLength), '\0');
    if (WideCharToMultiByte(CP_ACP, dwFlags, kWide.data(), iWide, &kText[0], iLength, 0,
            bUtf8 ? 0 : &bDefaultUsed) != iLength ||
        bDefaultUsed)
    {
        return std::string();
    }
    return kText;
}
