// A library that exports what the sample's importing plugins take from their import, and
// whose initialisation fails: the system's loader refuses it and every library that
// imports it.

#include <VoSampleDependency.h>

#include <windows.h>

const char* VoSampleDependencyDescriptions()
{
    return "";
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, LPVOID)
{
    return dwReason != DLL_PROCESS_ATTACH;
}
