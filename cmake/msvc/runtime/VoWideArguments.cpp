// __wgetmainargs, the older C runtime's call that hands a program its UTF-16 arguments
// as the run-time split them from the command line (the host program reads its
// arguments with it). ucrtbase.dll has no such call: its own argument calls give the
// same split.

extern "C"
{
    __declspec(dllimport) int __cdecl _configure_wide_argv(int iMode);
    __declspec(dllimport) int __cdecl _initialize_wide_environment(void);
    __declspec(dllimport) int* __cdecl __p___argc(void);
    __declspec(dllimport) wchar_t*** __cdecl __p___wargv(void);
    __declspec(dllimport) wchar_t** __cdecl _get_initial_wide_environment(void);

    // ucrtbase's argument modes (_crt_argv_mode).
    const int VO_ARGV_UNEXPANDED = 1;
    const int VO_ARGV_EXPANDED = 2;

    int __cdecl __wgetmainargs(int* piCount, wchar_t*** pppwArguments,
        wchar_t*** pppwEnvironment, int iExpandWildcards, void* pvStartup)
    {
        (void)pvStartup;  // the new-handler mode, which this run-time does not keep
        if (_configure_wide_argv(iExpandWildcards ? VO_ARGV_EXPANDED : VO_ARGV_UNEXPANDED) !=
                0 ||
            _initialize_wide_environment() != 0)
        {
            return -1;
        }
        *piCount = *__p___argc();
        *pppwArguments = *__p___wargv();
        *pppwEnvironment = _get_initial_wide_environment();
        return 0;
    }
}
