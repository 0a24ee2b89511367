/*
 * Encodes code points as UTF-8 and makes text fit for a terminal. VoVisibleText works line by
 * line: it decodes a line, looks for hidden code points, and either copies the original bytes or
 * rewrites the whole line in UTF-8 with escapes.
 */
#include "VoHostText.h"

#include <stdio.h>

namespace
{
// Whether a terminal would act on the code point rather than show it.
bool IsHidden(char32_t cPoint)
{
    return VoIsEscapedByte(cPoint) || (cPoint < 0x20 && cPoint != '\n') ||
        (cPoint >= 0x7F && cPoint <= 0x9F);
}
}

void VoAppendUtf8(std::string& kOut, char32_t cPoint)
{
    if (cPoint < 0x80)
    {
        kOut += static_cast<char>(cPoint);
        return;
    }
    // Each branch writes the leading bytes and the last line adds the final six bits: 0xE9 becomes
    // 0xC3 0xA9.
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

std::string VoVisibleText(const std::string& kText)
{
    std::string kOut;
    // The bound includes the text's size, so that "a\n" gets a second, empty line and keeps its
    // line feed.
    for (size_t stLine = 0; stLine <= kText.size();)
    {
        size_t stEnd = kText.find('\n', stLine);
        if (stEnd == std::string::npos)
            stEnd = kText.size();
        const std::string kLine = kText.substr(stLine, stEnd - stLine);
        const std::u32string kPoints = VoSystemTextToCodePoints(kLine);
        bool bPlain = true;
        for (char32_t cPoint : kPoints)
            bPlain = bPlain && !IsHidden(cPoint);
        if (stLine != 0)
            kOut += '\n';
        stLine = stEnd + 1;
        // A plain line keeps the system's encoding, which need not be UTF-8.
        if (bPlain)
        {
            kOut += kLine;
            continue;
        }
        char acEscape[8];
        for (size_t st = 0; st < kPoints.size(); ++st)
        {
            const char32_t cPoint = kPoints[st];
            // In a line being escaped, "\x" becomes "\\x", so it cannot be mistaken for an escape;
            // a backslash at the line's end stays single.
            if (cPoint == '\\' && st + 1 < kPoints.size() &&
                VoStartsLikeEscape(kPoints[st + 1], IsHidden(kPoints[st + 1])))
                kOut += "\\\\";
            else if (VoIsEscapedByte(cPoint) || (cPoint < 0x80 && IsHidden(cPoint)))
            {
                // The byte 0x80, held as 0xDC80, gives \x80, and the control character 0x1B gives
                // \x1b.
                snprintf(acEscape, sizeof(acEscape), "\\x%02x",
                    static_cast<unsigned int>(
                        VoIsEscapedByte(cPoint) ? cPoint - VoEscapedByte(0) : cPoint));
                kOut += acEscape;
            }
            else if (IsHidden(cPoint))
            {
                snprintf(acEscape, sizeof(acEscape), "\\u%04x",
                    static_cast<unsigned int>(cPoint));
                kOut += acEscape;
            }
            else
                VoAppendUtf8(kOut, cPoint);
        }
    }
    return kOut;
}
