// A sample shader-parser library. It reads every shader source file whose name ends with
// VO_SAMPLE_SOURCE_EXTENSION below the directory it is given and counts the shaders they
// declare: one per line of the form "shader NAME", NAME a letter followed by letters,
// digits or underscores, with nothing but blanks around. Other lines, comments and
// malformed declarations included, declare nothing.

#include "VoSampleFiles.h"

#include <VoPluginEntry.h>

#include <cctype>
#include <fstream>

namespace
{
bool IsDeclaration(const std::string& kLine)
{
    const std::string kKeyword = "shader";
    size_t stStart = kLine.find_first_not_of(" \t");
    size_t stEnd = kLine.find_last_not_of(" \t\r");
    if (stStart == std::string::npos || kLine.compare(stStart, kKeyword.size(), kKeyword) != 0)
        return false;
    size_t stName = kLine.find_first_not_of(" \t", stStart + kKeyword.size());
    if (stName == stStart + kKeyword.size() || stName == std::string::npos ||
        !std::isalpha(static_cast<unsigned char>(kLine[stName])))
    {
        return false;
    }
    for (size_t st = stName; st <= stEnd; ++st)
    {
        unsigned char ucChar = static_cast<unsigned char>(kLine[st]);
        if (!std::isalnum(ucChar) && ucChar != '_')
            return false;
    }
    return true;
}

unsigned int CountDeclarations(const std::filesystem::path& kPath)
{
    std::ifstream kFile(kPath);
    unsigned int uiCount = 0;
    for (std::string kLine; std::getline(kFile, kLine);)
    {
        if (IsDeclaration(kLine))
            ++uiCount;
    }
    return uiCount;
}
}

VO_PLUGIN_EXPORT unsigned int VoRunShaderParser(const char* pcDirectory)
{
    unsigned int uiParsed = 0;
    try
    {
        if (pcDirectory)
        {
            VoSample::ForEachFile(pcDirectory,
                [&uiParsed](const std::filesystem::path& kPath) {
                    if (VoSample::NameEndsWithNoCase(kPath, VO_SAMPLE_SOURCE_EXTENSION))
                    {
                        uiParsed += CountDeclarations(kPath);
                    }
                    return true;
                });
        }
    }
    catch (...)
    {
    }
    return uiParsed;
}
