// Loads the material tree given as its argument through VoMaterialToolkit::LoadFromDLL and
// prints how many material libraries the engine then holds: the toolkit's side of
// VoLoadBenchmark.

#include <VoMaterialToolkit.h>

#include <stdio.h>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s MATERIAL_PATH\n", argv[0]);
        return 2;
    }
    VoMaterialToolkit* pkToolkit = VoMaterialToolkit::CreateToolkit();
    if (!pkToolkit)
        return 2;
    pkToolkit->LoadFromDLL(argv[1]);
    printf("%u\n", pkToolkit->GetLibraryCount());
    VoMaterialToolkit::DestroyToolkit();
    return 0;
}
