// The bounded string helpers of VoSystem.h.

#include "VoTestSupport.h"
#include "VoVsnprintfCall.h"

#include <VoSystem.h>

#include <gmock/gmock.h>

#include <string>
#include <wchar.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
// Checks the bounded copy, append and print helpers by what they return, what they leave in the
// destination and which asserts they raise. The tables run each row in a fresh GuardedBuffer,
// whose canary tail shows a write past the stated size. A broken precondition does not stop a
// test: the fixture records it, and TakeAsserts or TakeAssertExpressions hands over what has
// gathered since the last take. Each group of calls must therefore be followed by its own take, or
// its asserts are counted with those of the next group.
const char CANARY = '#';

// A destination of a given size followed by canary bytes, to see writes past its end.
class GuardedBuffer
{
public:
    // The block holds stSize usable bytes and 16 canary bytes behind them. The initial text is cut
    // to fit with its terminator, so "old text" in a buffer of size 1 becomes the empty string.
    explicit GuardedBuffer(size_t stSize, const char* pcInitial = "")
        : m_stSize(stSize),
          m_kBytes(stSize + 16, CANARY)
    {
        size_t stInitial = strlen(pcInitial);
        // With size 0 not even a terminator may be written, because byte 0 already belongs to the
        // guard.
        if (stSize != 0)
        {
            size_t stCopy = stInitial < stSize ? stInitial : stSize - 1;
            memcpy(&m_kBytes[0], pcInitial, stCopy);
            m_kBytes[stCopy] = '\0';
        }
    }

    char* Data() { return &m_kBytes[0]; }
    size_t Size() const { return m_stSize; }
    // Reads up to the first terminator. If a helper left none, the read ends at the std::string's
    // own terminator behind the guard, so it stays inside the block and the canaries show up in
    // the text.
    std::string Text() const { return std::string(&m_kBytes[0]); }

    // Looks at the bytes from the stated size on. A stray '#' would pass unseen, so the texts used
    // in these tests must not contain that character.
    bool GuardIntact() const
    {
        for (size_t st = m_stSize; st < m_kBytes.size(); ++st)
        {
            if (m_kBytes[st] != CANARY)
                return false;
        }
        return true;
    }

private:
    size_t m_stSize;
    std::string m_kBytes;
};

std::string Repeat(char c, size_t stCount)
{
    return std::string(stCount, c);
}

class VoStringHelperTest : public VoTest
{
};

// ---- Bounded copies ----

enum CopyOperation
{
    COPY,
    COPY_COUNTED,
    APPEND
};

struct CopyCase
{
    const char* m_pcName;
    CopyOperation m_eOperation;
    size_t m_stDestSize;
    std::string m_kInitial;
    std::string m_kSource;
    // Passed on for COPY_COUNTED alone; the other rows hold 0 as filler.
    size_t m_stCount;
    std::string m_kExpected;
    // True when the call must raise exactly one assert; the expected text is then empty.
    bool m_bViolation;
};

TEST_F(VoStringHelperTest, BoundedCopiesFitOrLeaveTheDestinationEmpty)
{
    // The terminator needs a byte of its own: 259 characters fit into 260 bytes and 260 do not;
    // for an append 3 + 4 = 7 fits into 8 and 3 + 5 = 8 does not. A counted copy is measured by
    // the smaller of count and source length, so count 100 with "abc" fits into 8. The count
    // (size_t)-1 means the whole source, while (size_t)-2 is an ordinary count that is far too
    // large and is refused although "abc" would fit.
    const CopyCase akCases[] = {
        {"strcpy 259 into 260", COPY, 260, "", Repeat('a', 259), 0, Repeat('a', 259), false},
        {"strcpy 260 into 260", COPY, 260, "old", Repeat('a', 260), 0, "", true},
        {"strcpy empty", COPY, 1, "", "", 0, "", false},
        {"strcpy into 1 byte", COPY, 1, "", "x", 0, "", true},
        {"strcat 4 onto 3 in 8", APPEND, 8, "abc", "defg", 0, "abcdefg", false},
        {"strcat 5 onto 3 in 8", APPEND, 8, "abc", "defgh", 0, "", true},
        {"strcat onto empty", APPEND, 4, "", "abc", 0, "abc", false},
        {"strcat nothing onto full", APPEND, 4, "abc", "", 0, "abc", false},
        {"strncpy 300 count 259 in 260", COPY_COUNTED, 260, "", Repeat('b', 300), 259,
            Repeat('b', 259), false},
        {"strncpy count above length", COPY_COUNTED, 8, "", "abc", 7, "abc", false},
        {"strncpy count 0", COPY_COUNTED, 8, "old", "abc", 0, "", false},
        {"strncpy count reaches size", COPY_COUNTED, 8, "old", Repeat('c', 10), 8, "", true},
        {"strncpy short source, large count", COPY_COUNTED, 8, "", "abc", 100, "abc", false},
        {"strncpy source as long as size", COPY_COUNTED, 8, "old", Repeat('d', 8), 100, "",
            true},
        {"strncpy no count", COPY_COUNTED, 8, "old", "abc", ((size_t)-1), "abc", false},
        {"strncpy no count, 7 into 8", COPY_COUNTED, 8, "", Repeat('e', 7), ((size_t)-1),
            Repeat('e', 7), false},
        {"strncpy no count, 8 into 8", COPY_COUNTED, 8, "old", Repeat('e', 8), ((size_t)-1),
            "", true},
        {"strncpy count beyond the bound", COPY_COUNTED, 8, "old", "abc", ((size_t)-2), "",
            true},
    };
    for (const CopyCase& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_pcName);
        GuardedBuffer kBuffer(kCase.m_stDestSize, kCase.m_kInitial.c_str());
        char* pcResult = 0;
        switch (kCase.m_eOperation)
        {
        case COPY:
            pcResult = VoStrcpy(kBuffer.Data(), kBuffer.Size(), kCase.m_kSource.c_str());
            break;
        case COPY_COUNTED:
            pcResult = VoStrncpy(kBuffer.Data(), kBuffer.Size(), kCase.m_kSource.c_str(),
                kCase.m_stCount);
            break;
        case APPEND:
            pcResult = VoStrcat(kBuffer.Data(), kBuffer.Size(), kCase.m_kSource.c_str());
            break;
        }
        // The destination comes back after a violation too, so the return value does not tell a
        // caller that the copy was refused.
        EXPECT_EQ(pcResult, kBuffer.Data());
        EXPECT_EQ(kBuffer.Text(), kCase.m_kExpected);
        EXPECT_TRUE(kBuffer.GuardIntact());
        // Taking the asserts here also empties the record for the next row.
        EXPECT_EQ(TakeAsserts().size(), kCase.m_bViolation ? 1u : 0u);
    }
}

TEST_F(VoStringHelperTest, CopyViolationReportsTheBrokenCondition)
{
    char acBuffer[4] = "ab";
    // Four characters need five bytes. This refused copy empties the buffer, so the append that
    // follows fails on 0 + 4 < 4, by its source alone, and the counted copy fails on min(4, 4) <
    // 4.
    VoStrcpy(acBuffer, sizeof(acBuffer), "abcd");
    VoStrcat(acBuffer, sizeof(acBuffer), "abcd");
    VoStrncpy(acBuffer, sizeof(acBuffer), "abcd", 4);
    std::vector<VoAssertEvent> kAsserts = TakeAsserts();
    ASSERT_EQ(kAsserts.size(), 3u);
    EXPECT_EQ(kAsserts[0].m_kExpression, "strlen(pcSrc) < stDestSize");
    EXPECT_EQ(kAsserts[1].m_kExpression, "strlen(pcDest) + strlen(pcSrc) < stDestSize");
    EXPECT_EQ(kAsserts[2].m_kExpression, "min(stCount, strlen(pcSrc)) < stDestSize");
    // The assert carries the place in the header where the condition stands, not the line of the
    // caller.
    EXPECT_NE(kAsserts[0].m_kFile.find("VoSystem.h"), std::string::npos);
    EXPECT_GT(kAsserts[0].m_iLine, 0);
}

TEST_F(VoStringHelperTest, CopiesRefuseNullArgumentsAndUnterminatedDestinations)
{
    char acBuffer[8] = "keep";
    // A null source counts as a violation and clears the destination, like a source that is too
    // long.
    VoStrcpy(acBuffer, sizeof(acBuffer), 0);
    EXPECT_STREQ(acBuffer, "");

    VoStrcpy(acBuffer, sizeof(acBuffer), "keep");
    EXPECT_EQ(VoStrcpy(0, 8, "abc"), nullptr);
    EXPECT_EQ(VoStrcat(acBuffer, 0, "abc"), acBuffer);
    EXPECT_STREQ(acBuffer, "keep");  // no size: nothing may be written

    // A destination without a terminator within its size cannot be appended to.
    char acFull[4] = {'w', 'x', 'y', 'z'};
    VoStrcat(acFull, sizeof(acFull), "a");
    // Refusing the append clears the first byte alone; the 'x' behind it shows that the rest is
    // left as it was.
    EXPECT_EQ(acFull[0], '\0');
    EXPECT_EQ(acFull[1], 'x');

    // A source that overlaps the destination is a violation, not a smeared copy.
    char acOverlap[16] = "abcdef";
    // The size is no obstacle here: 6 characters and the 4 of "cdef" fit into 16 bytes, so the
    // overlap is what gets refused.
    VoStrcat(acOverlap, sizeof(acOverlap), acOverlap + 2);
    EXPECT_STREQ(acOverlap, "");
    // One assert each for the null source, the null destination, the size 0, the unterminated
    // destination and the overlap; the copy that restores "keep" raises none.
    EXPECT_EQ(TakeAsserts().size(), 5u);
}

// Found by the string fuzz target: a count of 0 from a source inside the destination
// was reported as an overlap when the source lay past the destination's first byte, but
// not when it lay on it. Nothing is read, so nothing overlaps.
TEST_F(VoStringHelperTest, CopyingNoCharactersOverlapsNothing)
{
    for (size_t stOffset : {0, 1, 5})
    {
        SCOPED_TRACE(stOffset);
        char acBuffer[16] = "abcdefgh";
        EXPECT_EQ(VoStrncpy(acBuffer, sizeof(acBuffer), acBuffer + stOffset, 0), acBuffer);
        EXPECT_STREQ(acBuffer, "");
        // The terminator at index 0 is the one byte written, so the old text is still there from
        // index 1.
        EXPECT_STREQ(acBuffer + 1, "bcdefgh");
        EXPECT_THAT(TakeAsserts(), ::testing::IsEmpty());
    }
}

// ---- Formatted prints ----

struct PrintCase
{
    const char* m_pcName;
    size_t m_stDestSize;
    size_t m_stCount;  // ((size_t)-1): no count
    const char* m_pcText;
    std::string m_kExpected;
    // The length of the printed text, or -1 when the size cut it. A cut made by the count is no
    // error: 8 characters with count 5 give 5.
    int m_iResult;
};

TEST_F(VoStringHelperTest, FormattedPrintsCutAndReportTheCut)
{
    const size_t NO_COUNT = ((size_t)-1);
    const PrintCase akCases[] = {
        {"20 chars into 16", 16, NO_COUNT, "abcdefghijklmnopqrst", "abcdefghijklmno", -1},
        {"15 chars into 16", 16, NO_COUNT, "abcdefghijklmno", "abcdefghijklmno", 15},
        {"16 chars into 16", 16, NO_COUNT, "abcdefghijklmnop", "abcdefghijklmno", -1},
        {"empty text", 16, NO_COUNT, "", "", 0},
        {"count 5, 8 chars", 16, 5, "abcdefgh", "abcde", 5},
        {"count 5, 3 chars", 16, 5, "abc", "abc", 3},
        {"count 5, 5 chars", 16, 5, "abcde", "abcde", 5},
        {"count 0", 16, 0, "abc", "", 0},
        {"size 1", 1, NO_COUNT, "abc", "", -1},
    };
    for (const PrintCase& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_pcName);
        // The old text makes an empty result meaningful: a helper that wrote nothing would leave
        // it standing.
        GuardedBuffer kBuffer(kCase.m_stDestSize, "old text");
        // VoSprintf takes no count, so the rows that have one go through the call with a variable
        // argument list.
        int iResult = kCase.m_stCount == NO_COUNT
            ? VoSprintf(kBuffer.Data(), kBuffer.Size(), "%s", kCase.m_pcText)
            : VoCallVsnprintf(kBuffer.Data(), kBuffer.Size(), kCase.m_stCount, "%s",
                  kCase.m_pcText);
        EXPECT_EQ(iResult, kCase.m_iResult);
        EXPECT_EQ(kBuffer.Text(), kCase.m_kExpected);
        EXPECT_TRUE(kBuffer.GuardIntact());
    }
}

TEST_F(VoStringHelperTest, FormatsNumbersAndLiteralText)
{
    char acLine[256];
    EXPECT_EQ(VoSprintf(acLine, sizeof(acLine), "Parsed %d shaders!\n", 12), 19);
    EXPECT_STREQ(acLine, "Parsed 12 shaders!\n");
    EXPECT_EQ(VoSprintf(acLine, sizeof(acLine), "%s\\%s", "C:\\m", "Sub"), 8);
    EXPECT_STREQ(acLine, "C:\\m\\Sub");
}

TEST_F(VoStringHelperTest, SizeZeroWritesNothingAndAssertsNothing)
{
    char acBuffer[4] = "abc";
    EXPECT_EQ(VoCallVsnprintf(acBuffer, 0, ((size_t)-1), "%s", "x"), 0);
    // Size 0 is looked at before the other conditions: null pointers and a count above the size
    // pass without an assert.
    EXPECT_EQ(VoCallVsnprintf(0, 0, 3, 0), 0);
    EXPECT_STREQ(acBuffer, "abc");
    EXPECT_THAT(TakeAsserts(), IsEmpty());
}

TEST_F(VoStringHelperTest, DestinationIsClearedBeforeValuesAreRead)
{
    char acBuffer[32] = "report";
    // The value points at the destination, which reads as empty once it is cleared.
    VoSprintf(acBuffer, sizeof(acBuffer), "%s!", acBuffer);
    EXPECT_STREQ(acBuffer, "!");
}

TEST_F(VoStringHelperTest, BrokenPreconditionsAreAssertedAndFailSafe)
{
    GuardedBuffer kBuffer(8, "old");
    // A null destination is an error only with a size other than 0.
    EXPECT_EQ(VoCallVsnprintf(0, 8, ((size_t)-1), "%s", "x"), -1);
    EXPECT_EQ(TakeAssertExpressions(), VoAsserted({"pcDest"}));

    // A count at or above the size breaks the precondition and is ignored: the size holds.
    EXPECT_EQ(VoCallVsnprintf(kBuffer.Data(), kBuffer.Size(), 8, "%s", "abcdefghij"), -1);
    EXPECT_EQ(kBuffer.Text(), "abcdefg");
    EXPECT_TRUE(kBuffer.GuardIntact());
    EXPECT_EQ(TakeAssertExpressions(),
        VoAsserted({"stCount < stDestSize || stCount == ((size_t)-1)"}));

    const char* pcNoFormat = 0;
    // With a valid count a failed print returns that count, here 3, and not -1. A caller that
    // passes a count has to look at the text to notice the failure.
    EXPECT_EQ(VoCallVsnprintf(kBuffer.Data(), kBuffer.Size(), 3, pcNoFormat), 3);
    EXPECT_EQ(kBuffer.Text(), "");
    EXPECT_EQ(TakeAssertExpressions(), VoAsserted({"pcFormat"}));

    // VoSprintf asserts its format before anything else, and its own print again.
#if defined(__GNUC__)
#  pragma GCC diagnostic push
#  pragma GCC diagnostic ignored "-Wformat-security"
#endif
    // The call before left the buffer empty, so it needs old text again for the next check to
    // prove that it is cleared.
    kBuffer = GuardedBuffer(8, "old");
    EXPECT_EQ(VoSprintf(kBuffer.Data(), kBuffer.Size(), pcNoFormat), -1);
    EXPECT_EQ(kBuffer.Text(), "");
    EXPECT_TRUE(kBuffer.GuardIntact());
    EXPECT_EQ(TakeAssertExpressions(), VoAsserted({"pcFormat", "pcFormat"}));
    kBuffer = GuardedBuffer(8, "old");
    // VoSprintf's own format check still fires, but the print stops at size 0 before it reaches
    // its check, hence one assert and an untouched buffer.
    EXPECT_EQ(VoSprintf(kBuffer.Data(), 0, pcNoFormat), 0);
#if defined(__GNUC__)
#  pragma GCC diagnostic pop
#endif
    EXPECT_EQ(kBuffer.Text(), "old");
    EXPECT_EQ(TakeAssertExpressions(), VoAsserted({"pcFormat"}));
}

TEST_F(VoStringHelperTest, PrintsRefuseASizeBeyondTheCopiesBound)
{
    // A size taken from a negative number: the real buffer is far smaller, so nothing
    // may be written, not even the terminator.
    GuardedBuffer kBuffer(8, "old");
    for (size_t stSize : {((size_t)-1), VO_RSIZE_MAX + 1})
    {
        SCOPED_TRACE(stSize);
        EXPECT_EQ(VoSprintf(kBuffer.Data(), stSize, "%s", "a text longer than eight"), -1);
        // The count does not rescue the call: "abc" would fit into the 8 bytes, yet the size is
        // refused first.
        EXPECT_EQ(VoCallVsnprintf(kBuffer.Data(), stSize, 3, "%s", "abcdef"), -1);
        EXPECT_EQ(kBuffer.Text(), "old");
        EXPECT_TRUE(kBuffer.GuardIntact());
        EXPECT_THAT(TakeAssertExpressions(),
            ElementsAre("stDestSize <= VO_RSIZE_MAX", "stDestSize <= VO_RSIZE_MAX"));
    }
    // The largest size accepted is the copies' own.
    EXPECT_EQ(VoSprintf(kBuffer.Data(), VO_RSIZE_MAX, "%s", "abc"), 3);
    // The stated size is far larger than the real 8 bytes, so this works only with a text that
    // fits and a helper that does not touch the bytes behind the terminator.
    EXPECT_EQ(kBuffer.Text(), "abc");
}

TEST_F(VoStringHelperTest, FormatterOutputErrorLeavesTheDestinationEmpty)
{
    // A wide character that the C locale cannot encode makes the C library's formatter
    // fail on platforms that check it; where it does not fail there is nothing to see.
    char acProbe[16];
    // 0xD800 is a lone surrogate and no character of its own. A result of 0 or more means that the
    // library accepts it, and the error path cannot be reached.
    if (snprintf(acProbe, sizeof(acProbe), "%lc", static_cast<wint_t>(0xD800)) >= 0)
        GTEST_SKIP() << "this C library encodes every wide character";
    GuardedBuffer kBuffer(16, "old");
    EXPECT_EQ(VoSprintf(kBuffer.Data(), kBuffer.Size(), "ab%lc", static_cast<wint_t>(0xD800)),
        -1);
    // The "ab" formatted ahead of the failing character must not remain as a partial text.
    EXPECT_EQ(kBuffer.Text(), "");
    // The same failure with a valid count returns the count, as a null format does.
    EXPECT_EQ(VoCallVsnprintf(kBuffer.Data(), kBuffer.Size(), 5, "ab%lc",
                  static_cast<wint_t>(0xD800)),
        5);
    EXPECT_EQ(kBuffer.Text(), "");
}
}
