// The host program's reading of the system's text on POSIX: UTF-8, every byte that is
// no part of a well-formed sequence escaped on its own (and replaced by U+FFFD in JSON).

#include "VoHostTextTest.h"

#include <gtest/gtest.h>

// Turns code points into the bytes that stand for them on POSIX, and checks the opposite direction
// with tables of bytes and the text expected for them. Points from U+DC80 to U+DCFF become single
// raw bytes and the rest become UTF-8. One table covers text shown visibly, the other JSON
// quoting.
std::string VoSystemTextOf(const std::u32string& kPoints)
{
    std::string kBytes;
    for (char32_t cPoint : kPoints)
    {
        if (cPoint >= 0xDC80 && cPoint <= 0xDCFF)
            kBytes += static_cast<char>(cPoint - 0xDC00);
        else if (cPoint < 0x80)
            kBytes += static_cast<char>(cPoint);
        else
        {
            // U+20AC has two following bytes: the lead is 0xE0 | 2 = 0xE2, then come 0x82 and
            // 0xAC, six bits each.
            int iFollowing = cPoint < 0x800 ? 1 : cPoint < 0x10000 ? 2 : 3;
            const unsigned char aucLeads[] = {0, 0xC0, 0xE0, 0xF0};
            kBytes += static_cast<char>(aucLeads[iFollowing] | (cPoint >> (6 * iFollowing)));
            for (int i = iFollowing - 1; i >= 0; --i)
                kBytes += static_cast<char>(0x80 | ((cPoint >> (6 * i)) & 0x3F));
        }
    }
    return kBytes;
}

namespace
{
TEST(VoHostTextTest, BytesThatAreNoTextAndC1ControlsAreShownVisibly)
{
    // The literal is split before "2J" because a hexadecimal escape would otherwise take in the 2.
    VoExpectVisibleTexts({
        {"a byte of no character", "St\xff.dlm", "St\\xff.dlm"},
        {"UTF-8 passes", "\xce\xa9\x1b", "\xce\xa9\\x1b"},
        {"the C1 control CSI",
            "\xc2\x9b"
            "2J",
            "\\u009b2J"},
    });
}

TEST(VoHostTextTest, Utf8PassesAndEveryOtherByteIsReplaced)
{
    // Each byte of a malformed sequence gets its own U+FFFD: the two of an overlong form give two,
    // the three of an encoded surrogate give three.
    VoExpectJsonQuotes({
        {"UTF-8", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
            "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
        {"Latin-1", "\xe9t\xe9", "\"\xef\xbf\xbdt\xef\xbf\xbd\""},
        {"UTF-8 and a stray byte", "caf\xc3\xa9 \xff", "\"caf\xc3\xa9 \xef\xbf\xbd\""},
        {"overlong", "\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
        {"overlong of three", "\xe0\x80\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"surrogate", "\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80",
            "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"cut short", "\xe2\x82", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
        {"cut short before ASCII", "\xe2\x82x", "\"\xef\xbf\xbd\xef\xbf\xbdx\""},
        {"a lone continuation", "\x80", "\"\xef\xbf\xbd\""},
        {"the highest", "\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\""},
        // The bytes an escape stands for are not the escape's own UTF-8 form.
        {"a surrogate's UTF-8 form", "\xed\xb3\xa9",
            "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
    });
}
}
