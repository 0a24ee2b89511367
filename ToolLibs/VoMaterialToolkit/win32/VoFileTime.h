#ifndef VOFILETIME_H
#define VOFILETIME_H

// FILETIME is the Win32 API's own on Windows.
#include <windows.h>

#endif
