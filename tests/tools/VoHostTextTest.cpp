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
        EXPECT_EQ(VoJsonQuote(kCase.m_kText), kCase.m_kJson);
    }
}

namespace
{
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
