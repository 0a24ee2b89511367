// A sample shader library. It registers when its shader program file, named by
// VO_SAMPLE_SHADER_PROGRAM, lies below one of the directories it is given; otherwise it
// raises a shader error that names the file, and does not register.

#include "VoSampleFiles.h"

#include <VoPluginEntry.h>

namespace
{
// The code of the shader error raised for a missing shader program file.
const unsigned int PROGRAM_NOT_FOUND = 0x201;

bool HoldsProgram(const char* pcDirectory)
{
    return !VoSample::ForEachFile(pcDirectory, [](const VoSample::Path& kPath) {
        return !VoSample::NameIs(kPath, VO_SAMPLE_SHADER_PROGRAM);
    });
}
}

VO_PLUGIN_EXPORT int VoRegisterShaderLibrary(int iDirectoryCount,
    const char* const* apcDirectories, VoPluginErrorReporter pfnReportError)
{
    return VoSample::Guarded(0, [iDirectoryCount, apcDirectories, pfnReportError]() {
        for (int i = 0; apcDirectories && i < iDirectoryCount; ++i)
        {
            if (apcDirectories[i] && HoldsProgram(apcDirectories[i]))
                return 1;
        }
        if (pfnReportError)
        {
            pfnReportError("Shader program file " VO_SAMPLE_SHADER_PROGRAM
                           " was not found below the shader directories",
                PROGRAM_NOT_FOUND, true);
        }
        return 0;
    });
}
