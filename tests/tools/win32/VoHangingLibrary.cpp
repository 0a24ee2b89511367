// A library whose loading never ends: its initialisation says so on standard error and
// then waits for ever. The watch's tests stop a pass that hangs in it.

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH)
    {
        static const char s_acText[] = "VoHangingLibrary: loading hangs\r\n";
        DWORD dwWritten = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), s_acText, sizeof(s_acText) - 1, &dwWritten,
            0);
        for (;;)
            Sleep(INFINITE);
    }
    return TRUE;
}
