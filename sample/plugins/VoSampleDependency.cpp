// The library that a sample material library imports. It holds the names of the shader
// descriptions that its importer offers, given by VO_SAMPLE_DESCRIPTIONS.

#include "VoSampleDependency.h"

const char* VoSampleDependencyDescriptions()
{
    return VO_SAMPLE_DESCRIPTIONS;
}
