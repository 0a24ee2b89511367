/* Loads each material library named on its command line with a bare dlopen, calls its
   entry point with a receiver that counts the names, unloads it again, and prints how
   many loaded: the floor that VoLoadBenchmark measures LoadFromDLL against. No check
   before loading, no search of the tree. */

#include <dlfcn.h>
#include <stdio.h>

static void Receive(const char* pcName, void* pvCount)
{
    (void)pcName;
    ++*(unsigned int*)pvCount;
}

int main(int argc, char** argv)
{
    typedef int (*Offer)(void (*)(const char*, void*), void*);
    unsigned int uiLoaded = 0;
    unsigned int uiNames = 0;
    for (int i = 1; i < argc; ++i)
    {
        void* pvLibrary = dlopen(argv[i], RTLD_NOW | RTLD_LOCAL);
        if (!pvLibrary)
            continue;
        Offer pfnOffer = (Offer)dlsym(pvLibrary, "VoOfferShaderDescriptions");
        if (pfnOffer && pfnOffer(&Receive, &uiNames))
            ++uiLoaded;
        dlclose(pvLibrary);
    }
    printf("%u\n", uiLoaded);
    return 0;
}
