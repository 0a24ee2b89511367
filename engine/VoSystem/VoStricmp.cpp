#include "VoSystemLib.h"

int VoStricmp(const char* pcA, const char* pcB)
{
    const unsigned char* pucA = reinterpret_cast<const unsigned char*>(pcA);
    const unsigned char* pucB = reinterpret_cast<const unsigned char*>(pcB);
    for (;; ++pucA, ++pucB)
    {
        // ASCII folding only: bytes above 0x7F compare as they are, on every platform.
        int iA = (*pucA >= 'A' && *pucA <= 'Z') ? *pucA + ('a' - 'A') : *pucA;
        int iB = (*pucB >= 'A' && *pucB <= 'Z') ? *pucB + ('a' - 'A') : *pucB;
        if (iA != iB || iA == 0)
            return iA - iB;
    }
}
