/*
 * Gives the program its arguments as code page text, and refuses any that the page would alter.
 * VoGetHostArguments takes the runtime's UTF-16 split, drops the program's name and passes the
 * rest to VoArgumentsToCodePage, which converts each one there and back. If the UTF-16 split is
 * not to be had, the arguments of main are used unchecked.
 */
#include "VoHostArguments.h"

#include "VoHostCommandLine.h"

#include <windows.h>

namespace
{
struct StartupInfo
{
    int m_iNewMode;
};
}

// The C runtime's own split of the UTF-16 command line, from which it made argv.
extern "C" int __wgetmainargs(int* piCount, wchar_t*** pppwArguments,
    wchar_t*** pppwEnvironment, int iExpandWildcards, StartupInfo* pkStartup);

bool VoArgumentsToCodePage(const std::vector<std::wstring>& kWide, UINT uiCodePage,
    std::vector<std::string>& kArguments, std::string& kError)
{
    kArguments.clear();
    // CP_ACP is only a placeholder, so the message gets the actual page number, such as 1252.
    const UINT uiPage = uiCodePage == CP_ACP ? GetACP() : uiCodePage;
    for (size_t st = 0; st < kWide.size(); ++st)
    {
        const std::wstring& kArgument = kWide[st];
        std::string kText;
        bool bExact = VoWideToCodePage(kArgument, uiCodePage, kText);
        // An empty argument is exact as it is; MultiByteToWideChar would report a length of zero
        // as a failure.
        if (bExact && !kText.empty())
        {
            // And back: the bytes must stand for the same text.
            const int iUnits = static_cast<int>(kArgument.size());
            std::wstring kBack(static_cast<size_t>(iUnits) + 1, L'\0');
            int iBack = MultiByteToWideChar(uiCodePage, MB_ERR_INVALID_CHARS, kText.data(),
                static_cast<int>(kText.size()), &kBack[0], static_cast<int>(kBack.size()));
            // A failed conversion returns 0, which cannot equal iUnits here, as the argument is
            // not empty.
            bExact = iBack == iUnits &&
                kBack.compare(0, static_cast<size_t>(iBack), kArgument) == 0;
        }
        if (!bExact)
        {
            // kWide starts after the program's name, so index 0 is reported as argument 1, its
            // place in argv.
            kError = "argument " + std::to_string(st + 1) +
                " holds characters that code page " + std::to_string(uiPage) +
                " cannot hold exactly; as a path it would name another file or none";
            kArguments.clear();
            return false;
        }
        kArguments.push_back(kText);
    }
    return true;
}

bool VoGetHostArguments(int argc, char** argv, std::vector<std::string>& kArguments,
    std::string& kError)
{
    int iCount = 0;
    wchar_t** ppwArguments = 0;
    wchar_t** ppwEnvironment = 0;
    StartupInfo kStartup = {0};
    if (__wgetmainargs(&iCount, &ppwArguments, &ppwEnvironment, 0, &kStartup) != 0 ||
        !ppwArguments || iCount != argc)
    {
        // Without the UTF-16 arguments (none is expected) those of main are all there is.
        kArguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
        return true;
    }
    std::vector<std::wstring> kWide(ppwArguments + (iCount > 0 ? 1 : 0),
        ppwArguments + iCount);
    return VoArgumentsToCodePage(kWide, CP_ACP, kArguments, kError);
}
