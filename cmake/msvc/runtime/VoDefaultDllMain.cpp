// The DllMain of a DLL that has none of its own: linked only where nothing else defines it.

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
