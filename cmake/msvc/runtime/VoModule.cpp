// The part of the run-time that every module (a program or a DLL) links a copy of: the
// bounds of its initializer table, its own atexit table, and the floating-point marker
// that the compiler asks for. As with Microsoft's static run-time, a DLL's atexit
// functions (its statics' destructors) run when it is unloaded, a program's when main
// returns.

#include "VoMsvcRuntime.h"

typedef void(__cdecl* VoInitializer)(void);

// The linker sorts the .CRT$XC sections by their names: the compiler's initializers
// (.CRT$XCU) lie between these two entries.
#pragma section(".CRT$XCA", long, read)
#pragma section(".CRT$XCZ", long, read)
__declspec(allocate(".CRT$XCA")) static const VoInitializer s_apfnInitStart[] = {0};
__declspec(allocate(".CRT$XCZ")) static const VoInitializer s_apfnInitEnd[] = {0};

extern "C" int _fltused = 0x9875;

namespace
{
VoInitializer* s_ppfnExit = 0;
size_t s_stExitCount = 0;
size_t s_stExitCapacity = 0;
}

void VoRunInitializers()
{
    // The table may hold null entries where the linker padded it.
    for (const VoInitializer* ppfn = s_apfnInitStart + 1; ppfn < s_apfnInitEnd; ++ppfn)
    {
        if (*ppfn)
            (*ppfn)();
    }
}

extern "C" int __cdecl atexit(VoInitializer pfnFunction)
{
    if (s_stExitCount == s_stExitCapacity)
    {
        size_t stCapacity = s_stExitCapacity ? 2 * s_stExitCapacity : 32;
        void* pvTable = realloc(s_ppfnExit, stCapacity * sizeof(VoInitializer));
        if (!pvTable)
            return -1;
        s_ppfnExit = static_cast<VoInitializer*>(pvTable);
        s_stExitCapacity = stCapacity;
    }
    s_ppfnExit[s_stExitCount++] = pfnFunction;
    return 0;
}

void VoRunExitFunctions()
{
    // A function may register another one while it runs.
    while (s_stExitCount > 0)
        s_ppfnExit[--s_stExitCount]();
    free(s_ppfnExit);
    s_ppfnExit = 0;
    s_stExitCapacity = 0;
}
