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
    // A folder whose name the code page cannot hold has no name the toolkit could be
    // given.
    std::string kText;
    VoWideToCodePage(kWide, CP_ACP, kText);
    return kText;
}
