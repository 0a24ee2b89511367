#ifndef VOVSNPRINTFCALL_H
#define VOVSNPRINTFCALL_H

#include <VoSystem.h>

#include <stdarg.h>

// Hands its values on to VoVsnprintf. Callers pass null formats on purpose, so the
// format is not checked here.
#if defined(__GNUC__)
#  pragma GCC diagnostic push
#  pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
inline int VoCallVsnprintf(char* pcDest, size_t stDestSize, size_t stCount,
    const char* pcFormat, ...)
{
    va_list kArgs;
    va_start(kArgs, pcFormat);
    int iResult = VoVsnprintf(pcDest, stDestSize, stCount, pcFormat, kArgs);
    va_end(kArgs);
    return iResult;
}
#if defined(__GNUC__)
#  pragma GCC diagnostic pop
#endif

#endif
