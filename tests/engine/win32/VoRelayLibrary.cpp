// A library that exports what the sample's importing plugins take from their import, and
// takes it in turn from the sample's unshipped library: under the shipped import's name
// it makes a chain of two imports whose second link the tests make faulty. Its export
// is named in VoRelayLibrary.def, since the name it exports is the one it imports.

#include <VoSampleDependency.h>

extern "C" const char* VoRelayDescriptions()
{
    return VoSampleDependencyDescriptions();
}
