// A sample shader-parser library. It reads every shader source file whose name ends with
// VO_SAMPLE_SOURCE_EXTENSION below the directory it is given and counts the shaders they
// declare: one per line of the form "shader NAME", NAME a letter followed by letters,
// digits or underscores, with nothing but blanks around. Other lines, comments and
// malformed declarations included, declare nothing.

#include "VoSampleFiles.h"

#include <VoPluginEntry.h>

#include <cctype>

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

unsigned int CountDeclarations(const VoSample::Path& kPath)
{
    std::string kText;
    VoSample::ReadText(kPath, kText);
    unsigned int uiCount = 0;
    for (size_t stStart = 0; stStart < kText.size();)
    {
        size_t stEnd = kText.find('\n', stStart);
        if (stEnd == std::string::npos)
            stEnd = kText.size();
        if (IsDeclaration(kText.substr(stStart, stEnd - stStart)))
            ++uiCount;
        stStart = stEnd + 1;
    }
    return uiCount;
}
}

VO_PLUGIN_EXPORT unsigned int VoRunShaderParser(const char* pcDirectory)
{
    // A lack of memory keeps the count of the files read before it.
    unsigned int uiParsed = 0;
    VoSample::Guarded(false, [pcDirectory, &uiParsed]() {
        return pcDirectory &&
            VoSample::ForEachFile(pcDirectory, [&uiParsed](const VoSample::Path& kPath) {
                if (VoSample::NameEndsWithNoCase(kPath, VO_SAMPLE_SOURCE_EXTENSION))
                    uiParsed += CountDeclarations(kPath);
                return true;
            });
    });
    return uiParsed;
}
