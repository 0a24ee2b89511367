// A host program of the material toolkit: creates and destroys the toolkit, calls both
// engine libraries through the one target it links, and checks that the headers are of
// the package's version. Prints one line and exits 0, or says what failed and exits 1.

#if defined(VO_CONSUMER_ALL_HEADERS)
#include "VoConsumerHeaders.h"
#endif

#include <VoMaterial.h>
#include <VoMaterialToolkit.h>
#include <VoMaterialToolkitVersion.h>
#include <VoSystem.h>

#include <stdio.h>
#include <string.h>

static int Fail(const char* pcWhat)
{
    fprintf(stderr, "VoConsumer: %s\n", pcWhat);
    return 1;
}

int main()
{
    if (strcmp(VOMATERIALTOOLKIT_VERSION, VO_CONSUMER_VERSION) != 0)
        return Fail("the headers' version is not the package's");

    VoMaterialToolkit* pkToolkit = VoMaterialToolkit::CreateToolkit();
    if (!pkToolkit || VoMaterialToolkit::GetToolkit() != pkToolkit)
        return Fail("CreateToolkit gave no toolkit");
    unsigned int uiLibraries = pkToolkit->GetLibraryCount();
    VoMaterialToolkit::DestroyToolkit();

    // The engine libraries, reached directly.
    if (VoStricmp("Stone", "STONE") != 0)
        return Fail("VoStricmp compares letter case");
    const char* pcWorkingDirectory = VoMaterial::GetDefaultWorkingDirectory();

    printf("VoConsumer: VoMaterialToolkit %s, %u material libraries, working directory %s\n",
        VOMATERIALTOOLKIT_VERSION, uiLibraries, pcWorkingDirectory ? "set" : "unset");
    return 0;
}
