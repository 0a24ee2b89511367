// A DLL's entry point: its initializers before its DllMain sees the process attach, its
// atexit functions after DllMain has seen the detach.

#include "VoMsvcRuntime.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD uiReason, LPVOID pvReserved);

extern "C" BOOL WINAPI _DllMainCRTStartup(HINSTANCE hInstance, DWORD uiReason,
    LPVOID pvReserved)
{
    if (uiReason == DLL_PROCESS_ATTACH)
    {
        VoRunInitializers();
        if (!DllMain(hInstance, uiReason, pvReserved))
        {
            VoRunExitFunctions();
            return FALSE;
        }
        return TRUE;
    }
    BOOL bResult = DllMain(hInstance, uiReason, pvReserved);
    if (uiReason == DLL_PROCESS_DETACH)
        VoRunExitFunctions();
    return bResult;
}
