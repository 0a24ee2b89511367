// A sample material library. It offers the shader descriptions named, comma-separated,
// by VO_SAMPLE_DESCRIPTIONS, in that order; built with VO_SAMPLE_IMPORTS_DEPENDENCY, it
// takes the names from the library it imports (VoSampleDependency.h) instead.

#include "VoSampleFiles.h"

#include <VoPluginEntry.h>

#if defined(VO_SAMPLE_IMPORTS_DEPENDENCY)
#  include "VoSampleDependency.h"
#endif

#include <string>

namespace
{
const char* Descriptions()
{
#if defined(VO_SAMPLE_IMPORTS_DEPENDENCY)
    return VoSampleDependencyDescriptions();
#else
    return VO_SAMPLE_DESCRIPTIONS;
#endif
}
}

VO_PLUGIN_EXPORT int VoOfferShaderDescriptions(VoShaderDescReceiver pfnReceive,
    void* pvReceiver)
{
    if (!pfnReceive)
        return 0;
    return VoSample::Guarded(0, [pfnReceive, pvReceiver]() {
        const std::string kNames = Descriptions();
        for (size_t stStart = 0; stStart <= kNames.size();)
        {
            size_t stEnd = kNames.find(',', stStart);
            if (stEnd == std::string::npos)
                stEnd = kNames.size();
            if (stEnd > stStart)
                pfnReceive(kNames.substr(stStart, stEnd - stStart).c_str(), pvReceiver);
            stStart = stEnd + 1;
        }
        return 1;
    });
}
