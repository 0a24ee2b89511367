// The host program's reading of the system's text, on every platform: each text comes
// back from its code points.

#include "VoHostTextTest.h"

#include "VoTestSupport.h"

#include <VoHostText.h>
#include <VoJsonWriter.h>

#include <gtest/gtest.h>

void VoExpectJsonQuotes(const std::vector<VoTextCase>& kCases)
{
    for (const VoTextCase& kCase : kCases)
    {
        SCOPED_TRACE(kCase.m_pcWhat);
        EXPECT_EQ(VoJsonQuote(kCase.m_kText), kCase.m_kExpected);
    }
}

void VoExpectVisibleTexts(const std::vector<VoTextCase>& kCases)
{
    for (const VoTextCase& kCase : kCases)
    {
        SCOPED_TRACE(kCase.m_pcWhat);
        EXPECT_EQ(VoVisibleText(kCase.m_kText), kCase.m_kExpected);
    }
}

namespace
{
TEST(VoHostTextTest, ControlCharactersAreShownVisibly)
{
    VoExpectVisibleTexts({
        {"plain, as it is", "C:\\m\\Lib\\VC80\\x.dl9", "C:\\m\\Lib\\VC80\\x.dl9"},
        {"an escape sequence", "ctl\001\033[31mred.dl9", "ctl\\x01\\x1b[31mred.dl9"},
        {"tab, carriage return, DEL", "a\tb\rc\x7f", "a\\x09b\\x0dc\\x7f"},
        {"nul", std::string("a\0b", 3), "a\\x00b"},
        // In a line with escapes a backslash that would read as one is doubled.
        {"backslashes", "C:\\x\\u\\\\s\\\033\\m", "C:\\\\x\\\\u\\\\\\s\\\\\\x1b\\m"},
        // Line by line: a line feed stays, and a line without escapes is as it was.
        {"lines", "C:\\x\nbad\033\n", "C:\\x\nbad\\x1b\n"},
        {"empty", "", ""},
    });
}

TEST(VoHostTextTest, EveryTextOfUpToTwoBytesComesBack)
{
    for (unsigned int ui = 0; ui < 0x10000; ++ui)
    {
        std::string kText = {static_cast<char>(ui >> 8), static_cast<char>(ui & 0xff)};
        EXPECT_EQ(VoSystemTextOf(VoSystemTextToCodePoints(kText)), kText) << ui;
        EXPECT_EQ(VoSystemTextOf(VoSystemTextToCodePoints(kText.substr(1))), kText.substr(1))
            << ui;
    }
}
}
