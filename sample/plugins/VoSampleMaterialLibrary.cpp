// A sample material library. It offers the shader descriptions named, comma-separated,
// by VO_SAMPLE_DESCRIPTIONS, in that order.

#include <VoPluginEntry.h>

#include <string>

VO_PLUGIN_EXPORT int VoOfferShaderDescriptions(VoShaderDescReceiver pfnReceive,
    void* pvReceiver)
{
    if (!pfnReceive)
        return 0;
    try
    {
        const std::string kNames = VO_SAMPLE_DESCRIPTIONS;
        for (size_t stStart = 0; stStart <= kNames.size();)
        {
            size_t stEnd = kNames.find(',', stStart);
            if (stEnd == std::string::npos)
                stEnd = kNames.size();
            if (stEnd > stStart)
                pfnReceive(kNames.substr(stStart, stEnd - stStart).c_str(), pvReceiver);
            stStart = stEnd + 1;
        }
    }
    catch (...)
    {
        return 0;
    }
    return 1;
}
