/*
 * Converts text between the system's code page, UTF-16 and code points, and reports failure where
 * a conversion would lose or alter something. VoSystemTextToCodePoints builds on
 * VoSystemTextToWide and falls back to escaped bytes, so it has a result for every text.
 */
#include "VoHostText.h"

#include "VoHostCommandLine.h"

#include <windows.h>

bool VoSystemTextToWide(const std::string& kText, std::wstring& kWide)
{
    const int iSize = static_cast<int>(kText.size());
    // The Windows calls count in int; a longer text would be cut by the cast.
    if (static_cast<size_t>(iSize) != kText.size())
        return false;
    int iLength = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, kText.data(), iSize, 0, 0);
    // Empty text ends here too, as a length of zero makes the call fail; callers see false for it.
    if (iLength <= 0)
        return false;
    kWide.assign(static_cast<size_t>(iLength), L'\0');
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, kText.data(), iSize, &kWide[0],
            iLength) != iLength)
    {
        return false;
    }
    // Best-fit mappings would turn two texts into one; the UTF-8 code page takes no flag.
    const DWORD dwFlags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL bDefaultUsed = FALSE;
    int iBack = WideCharToMultiByte(CP_ACP, dwFlags, kWide.data(), iLength, 0, 0, 0,
        dwFlags ? &bDefaultUsed : 0);
    // Two byte sequences may decode to the same UTF-16, so a differing length already shows that
    // the text is not one to one.
    if (iBack != iSize || bDefaultUsed)
        return false;
    std::string kBack(static_cast<size_t>(iBack), '\0');
    if (WideCharToMultiByte(CP_ACP, dwFlags, kWide.data(), iLength, &kBack[0], iBack, 0,
            dwFlags ? &bDefaultUsed : 0) != iBack ||
        bDefaultUsed)
    {
        return false;
    }
    return kBack == kText;
}

namespace
{
// The code points of UTF-16 text; false when it holds a lone surrogate.
bool ToCodePoints(const std::wstring& kWide, std::u32string& kPoints)
{
    for (size_t st = 0; st < kWide.size(); ++st)
    {
        char32_t cUnit = static_cast<char16_t>(kWide[st]);
        if (cUnit >= 0xD800 && cUnit <= 0xDBFF && st + 1 < kWide.size())
        {
            char32_t cLow = static_cast<char16_t>(kWide[st + 1]);
            if (cLow >= 0xDC00 && cLow <= 0xDFFF)
            {
                // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                kPoints += 0x10000 + ((cUnit - 0xD800) << 10) + (cLow - 0xDC00);
                ++st;
                continue;
            }
        }
        // Reached by a high surrogate with no low one after it, or by a low one on its own.
        if (cUnit >= 0xD800 && cUnit <= 0xDFFF)
            return false;
        kPoints += cUnit;
    }
    return true;
}
}

std::u32string VoSystemTextToCodePoints(const std::string& kText)
{
    std::wstring kWide;
    std::u32string kPoints;
    // ToCodePoints may have added points before it fails, hence the clearing before the fallback.
    if (VoSystemTextToWide(kText, kWide) && ToCodePoints(kWide, kPoints))
        return kPoints;
    // Not one to one: every byte above 0x7F stands for itself, escaped.
    kPoints.clear();
    // One bad byte puts the whole text on this path: under UTF-8, 41 C3 A9 FF gives 0x41 and three
    // escaped bytes, though C3 A9 alone would be valid.
    for (char cChar : kText)
    {
        unsigned char ucByte = static_cast<unsigned char>(cChar);
        kPoints += ucByte < 0x80 ? static_cast<char32_t>(ucByte) : VoEscapedByte(ucByte);
    }
    return kPoints;
}

bool VoWideToCodePage(const std::wstring& kWide, UINT uiCodePage, std::string& kText)
{
    kText.clear();
    if (kWide.empty())
        return true;
    // UTF-8 takes neither the best-fit flag nor a default character; it refuses an
    // unpaired surrogate instead.
    const bool bUtf8 = (uiCodePage == CP_ACP ? GetACP() : uiCodePage) == CP_UTF8;
    const DWORD dwFlags = bUtf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    // A replaced character does not make the call fail; only this flag tells of it. On page 1252,
    // U+0100 sets it instead of turning into a plain A.
    BOOL bDefaultUsed = FALSE;
    const int iWide = static_cast<int>(kWide.size());
    int iLength = WideCharToMultiByte(uiCodePage, dwFlags, kWide.data(), iWide, 0, 0, 0,
        bUtf8 ? 0 : &bDefaultUsed);
    if (iLength <= 0 || bDefaultUsed)
        return false;
    kText.assign(static_cast<size_t>(iLength), '\0');
    if (WideCharToMultiByte(uiCodePage, dwFlags, kWide.data(), iWide, &kText[0], iLength, 0,
            bUtf8 ? 0 : &bDefaultUsed) != iLength ||
        bDefaultUsed)
    {
        kText.clear();
        return false;
    }
    return true;
}
