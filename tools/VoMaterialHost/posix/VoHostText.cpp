#include "VoHostText.h"

namespace
{
// The length of the well-formed UTF-8 sequence at kText[st] and its code point in
// cPoint, or 0 when none starts there (overlong forms, surrogates, code points beyond
// U+10FFFF and cut sequences are not well formed).
size_t DecodeUtf8(const std::string& kText, size_t st, char32_t& cPoint)
{
    unsigned char ucLead = static_cast<unsigned char>(kText[st]);
    size_t stLength;
    unsigned char ucLow = 0x80;  // range of the byte after the lead
    unsigned char ucHigh = 0xBF;
    if (ucLead >= 0xC2 && ucLead <= 0xDF)
    {
        stLength = 2;
        cPoint = ucLead & 0x1F;
    }
    else if (ucLead >= 0xE0 && ucLead <= 0xEF)
    {
        stLength = 3;
        cPoint = ucLead & 0x0F;
        if (ucLead == 0xE0)
            ucLow = 0xA0;  // no overlong form
        else if (ucLead == 0xED)
            ucHigh = 0x9F;  // no surrogate
    }
    else if (ucLead >= 0xF0 && ucLead <= 0xF4)
    {
        stLength = 4;
        cPoint = ucLead & 0x07;
        if (ucLead == 0xF0)
            ucLow = 0x90;
        else if (ucLead == 0xF4)
            ucHigh = 0x8F;  // nothing above U+10FFFF
    }
    else
        return 0;
    if (stLength > kText.size() - st)
        return 0;
    for (size_t stNext = 1; stNext < stLength; ++stNext)
    {
        unsigned char ucByte = static_cast<unsigned char>(kText[st + stNext]);
        if (ucByte < ucLow || ucByte > ucHigh)
            return 0;
        cPoint = (cPoint << 6) | (ucByte & 0x3F);
        ucLow = 0x80;
        ucHigh = 0xBF;
    }
    return stLength;
}
}

std::u32string VoSystemTextToCodePoints(const std::string& kText)
{
    std::u32string kPoints;
    for (size_t st = 0; st < kText.size();)
    {
        unsigned char ucByte = static_cast<unsigned char>(kText[st]);
        char32_t cPoint = ucByte;
        size_t stLength = ucByte < 0x80 ? 1 : DecodeUtf8(kText, st, cPoint);
        if (!stLength)
        {
            cPoint = VoEscapedByte(ucByte);
            stLength = 1;
        }
        kPoints += cPoint;
        st += stLength;
    }
    return kPoints;
}
