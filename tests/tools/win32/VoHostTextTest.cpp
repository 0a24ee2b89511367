// The host program's reading of the system's text on Windows: the code page's text
// converted, or, where the conversion is not one to one, every byte above 0x7F escaped;
// and paths read through the code page, as the system's own calls read them.

#include "VoHostTextTest.h"

#include <VoHostText.h>

#include <gtest/gtest.h>

#include <windows.h>

std::string VoSystemTextOf(const std::u32string& kPoints)
{
    std::string kBytes;
    for (char32_t cPoint : kPoints)
    {
        if (cPoint >= 0xDC80 && cPoint <= 0xDCFF)
        {
            kBytes += static_cast<char>(cPoint - 0xDC00);
            continue;
        }
        wchar_t awUnits[2] = {static_cast<wchar_t>(cPoint), 0};
        int iUnits = 1;
        if (cPoint >= 0x10000)
        {
            awUnits[0] = static_cast<wchar_t>(0xD800 + ((cPoint - 0x10000) >> 10));
            awUnits[1] = static_cast<wchar_t>(0xDC00 + ((cPoint - 0x10000) & 0x3FF));
            iUnits = 2;
        }
        char acBytes[8];
        int iLength =
            WideCharToMultiByte(CP_ACP, 0, awUnits, iUnits, acBytes, sizeof(acBytes), 0, 0);
        kBytes.append(acBytes, iLength > 0 ? static_cast<size_t>(iLength) : 0);
    }
    return kBytes;
}

namespace
{
TEST(VoHostTextTest, CodePageCharactersPassBesideVisibleControls)
{
    if (GetACP() != 1252)
        GTEST_SKIP() << "the system's code page is " << GetACP() << ", not 1252";
    // In code page 1252 the byte 0x9B is a character, not the C1 control CSI.
    VoExpectVisibleTexts({
        {"plain, as it is", "caf\xe9\x9b", "caf\xe9\x9b"},
        {"with an escape", "caf\xe9\x9b\x1b", "caf\xc3\xa9\xe2\x80\xba\\x1b"},
    });
}

TEST(VoHostTextTest, CodePageTextBecomesUtf8)
{
    if (GetACP() != 1252)
        GTEST_SKIP() << "the system's code page is " << GetACP() << ", not 1252";
    VoExpectJsonQuotes({
        {"Latin letters", "caf\xe9 \xfc", "\"caf\xc3\xa9 \xc3\xbc\""},
        {"the euro sign", "\x80", "\"\xe2\x82\xac\""},
        {"bytes that would be UTF-8", "\xc3\xa9", "\"\xc3\x83\xc2\xa9\""},
    });
}

TEST(VoHostTextTest, PathsAreReadInTheCodePage)
{
    if (GetACP() != 1252)
        GTEST_SKIP() << "the system's code page is " << GetACP() << ", not 1252";
    // The system's calls would read these bytes so: e acute, the euro sign.
    EXPECT_EQ(VoSystemTextToPath("C:\\caf\xe9\\\x80").wstring(), L"C:\\caf\u00e9\\\u20ac");
    EXPECT_EQ(VoSystemTextToPath("C:\\Lib").wstring(), L"C:\\Lib");
}
}
