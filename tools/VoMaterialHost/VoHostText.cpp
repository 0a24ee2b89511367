#include "VoHostText.h"

void VoAppendUtf8(std::string& kOut, char32_t cPoint)
{
    if (cPoint < 0x80)
    {
        kOut += static_cast<char>(cPoint);
        return;
    }
    if (cPoint < 0x800)
        kOut += static_cast<char>(0xC0 | (cPoint >> 6));
    else if (cPoint < 0x10000)
    {
        kOut += static_cast<char>(0xE0 | (cPoint >> 12));
        kOut += static_cast<char>(0x80 | ((cPoint >> 6) & 0x3F));
    }
    else
    {
        kOut += static_cast<char>(0xF0 | (cPoint >> 18));
        kOut += static_cast<char>(0x80 | ((cPoint >> 12) & 0x3F));
        kOut += static_cast<char>(0x80 | ((cPoint >> 6) & 0x3F));
    }
    kOut += static_cast<char>(0x80 | (cPoint & 0x3F));
}
