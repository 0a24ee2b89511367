#include "VoHostPath.h"

#include "VoHostCommandLine.h"

std::filesystem::path VoSystemTextToPath(const std::string& kText)
{
    std::wstring kWide;
    return VoSystemTextToWide(kText, kWide) ? std::filesystem::path(kWide)
                                            : std::filesystem::path();
}

std::string VoPathToSystemText(const std::filesystem::path& kPath)
{
    std::string kText;
    return VoWideToCodePage(kPath.wstring(), CP_ACP, kText) ? kText : std::string();
}
