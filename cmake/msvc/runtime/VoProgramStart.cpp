// A console program's entry point: the command line and environment from ucrtbase.dll,
// the program's initializers, main, its atexit functions, then exit.

#include "VoMsvcRuntime.h"

extern "C"
{
    int main(int argc, char** argv, char** envp);

    __declspec(dllimport) void __cdecl _set_app_type(int iType);
    __declspec(dllimport) int __cdecl _configure_narrow_argv(int iMode);
    __declspec(dllimport) int __cdecl _initialize_narrow_environment(void);
    __declspec(dllimport) int* __cdecl __p___argc(void);
    __declspec(dllimport) char*** __cdecl __p___argv(void);
    __declspec(dllimport) char** __cdecl _get_initial_narrow_environment(void);
}

extern "C" int __cdecl mainCRTStartup(void)
{
    _set_app_type(1);  // a console program
    // The arguments as given, without wildcard expansion.
    if (_configure_narrow_argv(1) != 0 || _initialize_narrow_environment() != 0)
        abort();
    VoRunInitializers();
    int iStatus = main(*__p___argc(), *__p___argv(), _get_initial_narrow_environment());
    VoRunExitFunctions();
    exit(iStatus);
}
