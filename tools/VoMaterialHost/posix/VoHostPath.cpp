#include "VoHostPath.h"

std::filesystem::path VoSystemTextToPath(const std::string& kText)
{
    return std::filesystem::path(kText);
}

std::string VoPathToSystemText(const std::filesystem::path& kPath)
{
    return kPath.string();
}
