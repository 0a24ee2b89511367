#ifndef VOSYSTEM_H
#define VOSYSTEM_H

// The engine system layer as its users include it: the declarations of the VoSystem
// library and the bounded string helpers, which are inline so that every library
// compiles its own copies.
//
// Bounded copies follow the ISO C Annex K functions (strcpy_s, strncpy_s, strcat_s):
// nothing is written beyond stDestSize bytes; on a violation (the text does not fit, a
// null argument, overlapping buffers) the destination becomes the empty string, the
// violation is reported through VoReportAssert in every build, and pcDest is returned.
// Formatted prints cut silently at the buffer's size and say so only in their result.

#include "VoSystemLib.h"

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

// The largest size a bounded function accepts; a larger one is taken for a negative
// number gone unsigned, and nothing is written through it.
#define VO_RSIZE_MAX (SIZE_MAX >> 1)

namespace VoStringDetail
{
// Length of pcText, but at most stMax: never reads beyond pcText[stMax - 1].
inline size_t BoundedLength(const char* pcText, size_t stMax)
{
    const void* pvEnd = memchr(pcText, 0, stMax);
    return pvEnd ? static_cast<size_t>(static_cast<const char*>(pvEnd) - pcText) : stMax;
}

inline bool Overlap(const char* pcA, size_t stA, const char* pcB, size_t stB)
{
    uintptr_t uiA = reinterpret_cast<uintptr_t>(pcA);
    uintptr_t uiB = reinterpret_cast<uintptr_t>(pcB);
    return uiA < uiB + stB && uiB < uiA + stA;
}

// Checks what every bounded copy needs before it may write at all. On a violation it
// empties the destination where that is safe, reports, and answers false.
inline bool DestinationUsable(char* pcDest, size_t stDestSize, const char* pcSrc,
    const char* pcFile, int iLine)
{
    if (!pcDest || stDestSize == 0 || stDestSize > VO_RSIZE_MAX)
    {
        VoReportAssert("pcDest && stDestSize != 0 && stDestSize <= VO_RSIZE_MAX",
            pcFile, iLine);
        return false;
    }
    if (!pcSrc)
    {
        pcDest[0] = '\0';
        VoReportAssert("pcSrc", pcFile, iLine);
        return false;
    }
    return true;
}

inline char* Violation(char* pcDest, const char* pcExpression, const char* pcFile,
    int iLine)
{
    pcDest[0] = '\0';
    VoReportAssert(pcExpression, pcFile, iLine);
    return pcDest;
}
}

// Copies pcSrc with its NUL when strlen(pcSrc) < stDestSize.
inline char* VoStrcpy(char* pcDest, size_t stDestSize, const char* pcSrc)
{
    using namespace VoStringDetail;
    if (!DestinationUsable(pcDest, stDestSize, pcSrc, __FILE__, __LINE__))
        return pcDest;
    size_t stLength = BoundedLength(pcSrc, stDestSize);
    if (stLength >= stDestSize)
        return Violation(pcDest, "strlen(pcSrc) < stDestSize", __FILE__, __LINE__);
    if (Overlap(pcDest, stDestSize, pcSrc, stLength + 1))
        return Violation(pcDest, "pcSrc does not overlap pcDest", __FILE__, __LINE__);
    memcpy(pcDest, pcSrc, stLength + 1);
    return pcDest;
}

// Copies the first min(stCount, strlen(pcSrc)) characters and a NUL when that number is
// below stDestSize; with stCount below stDestSize it never fails and cuts silently. The
// count ((size_t)-1) means no count: the whole source, as VoStrcpy copies it.
inline char* VoStrncpy(char* pcDest, size_t stDestSize, const char* pcSrc, size_t stCount)
{
    using namespace VoStringDetail;
    if (!DestinationUsable(pcDest, stDestSize, pcSrc, __FILE__, __LINE__))
        return pcDest;
    if (stCount == ((size_t)-1))
        stCount = stDestSize;
    if (stCount > VO_RSIZE_MAX)
        return Violation(pcDest, "stCount <= VO_RSIZE_MAX", __FILE__, __LINE__);
    size_t stLength = BoundedLength(pcSrc, stCount < stDestSize ? stCount : stDestSize);
    if (stLength >= stDestSize)
        return Violation(pcDest, "min(stCount, strlen(pcSrc)) < stDestSize", __FILE__,
            __LINE__);
    if (Overlap(pcDest, stDestSize, pcSrc, stLength))
        return Violation(pcDest, "pcSrc does not overlap pcDest", __FILE__, __LINE__);
    memcpy(pcDest, pcSrc, stLength);
    pcDest[stLength] = '\0';
    return pcDest;
}

// Appends pcSrc when the string already in pcDest, pcSrc and one NUL fit in stDestSize.
inline char* VoStrcat(char* pcDest, size_t stDestSize, const char* pcSrc)
{
    using namespace VoStringDetail;
    if (!DestinationUsable(pcDest, stDestSize, pcSrc, __FILE__, __LINE__))
        return pcDest;
    size_t stHeld = BoundedLength(pcDest, stDestSize);
    if (stHeld == stDestSize)
        return Violation(pcDest, "pcDest holds a string within stDestSize", __FILE__,
            __LINE__);
    size_t stRoom = stDestSize - stHeld;
    size_t stLength = BoundedLength(pcSrc, stRoom);
    if (stLength >= stRoom)
        return Violation(pcDest, "strlen(pcDest) + strlen(pcSrc) < stDestSize", __FILE__,
            __LINE__);
    if (Overlap(pcDest, stDestSize, pcSrc, stLength + 1))
        return Violation(pcDest, "pcSrc does not overlap pcDest", __FILE__, __LINE__);
    memcpy(pcDest + stHeld, pcSrc, stLength + 1);
    return pcDest;
}

// Formats into pcDest, writing at most stDestSize - 1 characters and a NUL, or with a
// count below stDestSize at most stCount characters and a NUL. The result is the number
// of characters stored when the text fitted; when it was cut (or could not be encoded)
// -1 without a count and stCount with one. The destination is emptied before any value
// is read, so it must not be one of the values. stDestSize 0 writes nothing, returns 0;
// a size above VO_RSIZE_MAX (a negative number gone unsigned) is refused as the bounded
// copies refuse it: reported, nothing written, -1.
inline int VoVsnprintf(char* pcDest, size_t stDestSize, size_t stCount,
    const char* pcFormat, va_list kArgs) VO_PRINTF_FORMAT(4, 0);

inline int VoVsnprintf(char* pcDest, size_t stDestSize, size_t stCount,
    const char* pcFormat, va_list kArgs)
{
    if (stDestSize == 0)
        return 0;
    if (stDestSize > VO_RSIZE_MAX)
    {
        VoReportAssert("stDestSize <= VO_RSIZE_MAX", __FILE__, __LINE__);
        return -1;
    }
    VoAssert(pcDest);
    VoAssert(stCount < stDestSize || stCount == ((size_t)-1));
    VoAssert(pcFormat);
    if (!pcDest)
        return -1;
    bool bCounted = stCount != ((size_t)-1);
    // A count that breaks the precondition is ignored: the buffer's size still holds.
    if (bCounted && stCount >= stDestSize)
        bCounted = false;
    int iCut = bCounted ? static_cast<int>(stCount) : -1;
    pcDest[0] = '\0';
    if (!pcFormat)
        return iCut;

    size_t stLimit = bCounted ? stCount + 1 : stDestSize;
    int iWritten = vsnprintf(pcDest, stLimit, pcFormat, kArgs);
    if (iWritten < 0)
    {
        pcDest[0] = '\0';
        return iCut;
    }
    if (static_cast<size_t>(iWritten) >= stLimit)
        return iCut;
    return iWritten;
}

inline int VoVsprintf(char* pcDest, size_t stDestSize, const char* pcFormat,
    va_list kArgs) VO_PRINTF_FORMAT(3, 0);

inline int VoVsprintf(char* pcDest, size_t stDestSize, const char* pcFormat,
    va_list kArgs)
{
    return VoVsnprintf(pcDest, stDestSize, ((size_t)-1), pcFormat, kArgs);
}

inline int VoSprintf(char* pcDest, size_t stDestSize, const char* pcFormat, ...)
    VO_PRINTF_FORMAT(3, 4);

inline int VoSprintf(char* pcDest, size_t stDestSize, const char* pcFormat, ...)
{
    VoAssert(pcFormat);
    va_list kArgs;
    va_start(kArgs, pcFormat);
    int iResult = VoVsprintf(pcDest, stDestSize, pcFormat, kArgs);
    va_end(kArgs);
    return iResult;
}

#endif
