// What the run-time pieces of the Microsoft-ABI build share: the C functions of
// ucrtbase.dll that they call, declared here rather than through the C headers, which
// declare atexit as ucrtbase's own.
#ifndef VOMSVCRUNTIME_H
#define VOMSVCRUNTIME_H

#include <stddef.h>

extern "C"
{
    __declspec(dllimport) void* __cdecl malloc(size_t stSize);
    __declspec(dllimport) void* __cdecl realloc(void* pvBlock, size_t stSize);
    __declspec(dllimport) void __cdecl free(void* pvBlock);
    __declspec(dllimport) void* __cdecl _aligned_malloc(size_t stSize, size_t stAlignment);
    __declspec(dllimport) void __cdecl _aligned_free(void* pvBlock);
    __declspec(dllimport) __declspec(noreturn) void __cdecl abort(void);
    __declspec(dllimport) __declspec(noreturn) void __cdecl exit(int iStatus);
}

// Runs this module's C++ initializers (its .CRT$XCU entries), in order.
void VoRunInitializers();

// Runs what this module registered with atexit, last first, and forgets it.
void VoRunExitFunctions();

#endif
