// The host program's parts: command line, JSON text, report output, counting loader.

#include "VoTestJson.h"
#include "VoTestSupport.h"

#include <VoCountingLoader.h>
#include <VoHostOptions.h>
#include <VoHostJsonReport.h>
#include <VoHostReport.h>
#include <VoHostText.h>
#include <VoHostTextReport.h>
#include <VoJsonWriter.h>
#include <VoMainStandIn.h>
#include <VoMaterialLibrary.h>
#include <VoSamplePaths.h>
#include <VoShaderFactory.h>

#include <gmock/gmock.h>

#include <filesystem>
#include <map>
#include <set>
#include <string.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
class VoMaterialHostTest : public VoTest
{
protected:
    // Starts from the sample tree's macros, so an expectation that falls back to a default holds
    // whatever folder the build uses.
    static VoHostDefaults SampleDefaults()
    {
        VoHostDefaults kDefaults;
        kDefaults.m_kMaterialPath = VO_SAMPLE_MATERIAL_PATH;
        kDefaults.m_kMaterialDirectory = VO_SAMPLE_MATERIAL_DIRECTORY;
        // The braces make the macro's text the elements of the vector, so it may expand to several
        // names separated by commas.
        kDefaults.m_kLookupNames = {VO_SAMPLE_LOOKUP_NAMES};
        return kDefaults;
    }

    // The arguments as one line, for tracing a table's case.
    static std::string CommandLine(const std::vector<std::string>& kArguments)
    {
        // A space goes before each argument, so {"--find", "Ice"} gives " --find Ice", an empty
        // list gives an empty trace, and an empty argument shows as a lone space.
        std::string kLine;
        for (const std::string& kArgument : kArguments)
            kLine += " " + kArgument;
        return kLine;
    }

    // The one way the tests reach the parser, so they share the same defaults. The command is
    // returned; the options and the message come back through the references.
    static VoHostCommand Parse(const std::vector<std::string>& kArguments,
        VoHostOptions& kOptions, std::string& kError)
    {
        return VoParseHostOptions(kArguments, SampleDefaults(), kOptions, kError);
    }
};

// Strings rather than the bare macros, so that the tables below can append to them with +.
const std::string g_kMaterials = VO_SAMPLE_MATERIAL_PATH;
const std::string g_kDirectory = VO_SAMPLE_MATERIAL_DIRECTORY;

// A row gives the arguments and every option the test compares, defaults included. The rule behind
// the rows: a material path on the command line drops the sample's directory and lookup names,
// while --find or --material-dir alone replaces just its own default. So {g_kMaterials} ends with
// no directory and no names, but {"--material-dir", DIR} keeps the sample names.
TEST_F(VoMaterialHostTest, CommandLinesThatRun)
{
    const std::vector<std::string> kSampleNames = {VO_SAMPLE_LOOKUP_NAMES};
    struct Case
    {
        // The rows below fill these members by position, so a new member has to go at the end or
        // into every row at its place.
        std::vector<std::string> m_kArguments;
        std::string m_kMaterialPath;
        // False goes with an empty m_kMaterialDirectory in the rows: no directory was given and no
        // default applies.
        bool m_bSetMaterialDirectory;
        std::string m_kMaterialDirectory;
        std::vector<std::string> m_kNames;
        // Three flags side by side in the order append, boxes, JSON; a row that swaps them still
        // compiles.
        bool m_bAppend, m_bBoxes, m_bJson;
    };
    // Worth noting: names are gathered in order on both sides of the path ("A", path, "B"), "--"
    // makes the next argument a path, and a joined value is cut at the first '=', so "--find=a=b"
    // looks for "a=b".
    const Case akCases[] = {
        {{}, g_kMaterials, true, g_kDirectory, kSampleNames, false, false, false},
        {{"--find", "Ice"}, g_kMaterials, true, g_kDirectory, {"Ice"}, false, false, false},
        {{"--material-dir", g_kMaterials}, g_kMaterials, true, g_kMaterials, kSampleNames,
            false, false, false},
        {{"--append-subdir", "--boxes", "--json"}, g_kMaterials, true, g_kDirectory,
            kSampleNames, true, true, true},
        {{g_kMaterials}, g_kMaterials, false, "", {}, false, false, false},
        {{"--find", "A", g_kMaterials, "--find", "B"}, g_kMaterials, false, "", {"A", "B"},
            false, false, false},
        {{"--material-dir", g_kDirectory, "--append-subdir", g_kMaterials}, g_kMaterials, true,
            g_kDirectory, {}, true, false, false},
        {{"--", g_kMaterials + "\\Lib\\VC80"}, g_kMaterials + "\\Lib\\VC80", false, "", {},
            false, false, false},
        // A value joined to its option with '='.
        {{"--find=Ice", "--find=a=b"}, g_kMaterials, true, g_kDirectory, {"Ice", "a=b"}, false,
            false, false},
        {{"--material-dir=" + g_kMaterials, "--append-subdir"}, g_kMaterials, true,
            g_kMaterials, kSampleNames, true, false, false},
    };
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(CommandLine(kCase.m_kArguments));
        VoHostOptions kOptions;
        // Starts out filled, so that the check for an empty message proves that a successful parse
        // clears what an earlier one left.
        std::string kError = "stale";
        // Ends the test at the first row that does not parse, because the options compared below
        // would mean nothing.
        ASSERT_EQ(Parse(kCase.m_kArguments, kOptions, kError), VO_HOST_RUN) << kError;
        EXPECT_EQ(kError, "");
        EXPECT_EQ(kOptions.m_kMaterialPath, kCase.m_kMaterialPath);
        EXPECT_EQ(kOptions.m_bSetMaterialDirectory, kCase.m_bSetMaterialDirectory);
        EXPECT_EQ(kOptions.m_kMaterialDirectory, kCase.m_kMaterialDirectory);
        EXPECT_EQ(kOptions.m_kLookupNames, kCase.m_kNames);
        EXPECT_EQ(kOptions.m_bAppendSubdirectory, kCase.m_bAppend);
        EXPECT_EQ(kOptions.m_bMessageBoxes, kCase.m_bBoxes);
        EXPECT_EQ(kOptions.m_bJson, kCase.m_bJson);
    }
}

// An option that takes a value takes the next argument whatever it looks like, and repeated
// patterns add up instead of being refused as a second --junit is.
TEST_F(VoMaterialHostTest, IgnorePatternsAreKeptInOrder)
{
    VoHostOptions kOptions;
    std::string kError;
    ASSERT_EQ(Parse({"--watch", "--ignore", "*.tmp", "--ignore=Lib/VC80/Scratch", "--ignore",
                        "--json"},
                  kOptions, kError),
        VO_HOST_RUN)
        << kError;
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(kOptions.m_kIgnorePatterns,
        (std::vector<std::string>{"*.tmp", "Lib/VC80/Scratch", "--json"}));
    // The last --json was used up as the value of --ignore, so it must not also switch the output
    // to JSON.
    EXPECT_FALSE(kOptions.m_bJson);
}

// "Stone=a=b" gives the name "Stone" and the text "a=b". In the joined form the first '=' ends the
// option and the second ends the name, so "--app-string=Water=blue=green" gives "Water" and
// "blue=green". An empty text is allowed, an empty name is not.
TEST_F(VoMaterialHostTest, AppStringsSplitAtTheFirstEqualsSign)
{
    VoHostOptions kOptions;
    std::string kError;
    ASSERT_EQ(Parse({"--app-string", "Stone=a=b", "--list", "--app-string",
                        "Ice=", "--app-string=Water=blue=green"},
                  kOptions, kError),
        VO_HOST_RUN)
        << kError;
    // Must stop the test on a mismatch, since the lines below index up to the third string.
    ASSERT_EQ(kOptions.m_kAppStrings.size(), 3u);
    // The strings keep the order of the command line, whether their value was joined or separate.
    EXPECT_EQ(kOptions.m_kAppStrings[2].m_kName, "Water");
    EXPECT_EQ(kOptions.m_kAppStrings[2].m_kText, "blue=green");
    EXPECT_EQ(kOptions.m_kAppStrings[0].m_kName, "Stone");
    EXPECT_EQ(kOptions.m_kAppStrings[0].m_kText, "a=b");
    EXPECT_EQ(kOptions.m_kAppStrings[1].m_kName, "Ice");
    EXPECT_EQ(kOptions.m_kAppStrings[1].m_kText, "");
    EXPECT_TRUE(kOptions.m_bListDescriptions);
}

// Messages are compared whole, so rewording one in the parser means changing its row here. The "No
// such file or directory" rows also fix how the system's error text is worded.
TEST_F(VoMaterialHostTest, UsageErrorsSayWhatIsWrong)
{
    // One path that must not exist and one that must exist as a plain file: the parser tells the
    // two apart in its message, for the material path and for the directory alike.
    const std::string kMissing = g_kMaterials + "\\Missing";
    const std::string kFile = g_kMaterials + "\\Lib\\VC80\\NotALibrary.dl9";
    struct Case
    {
        std::vector<std::string> m_kArguments;
        std::string m_kError;
    };
    const Case akCases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"-"}, "unknown option -"},
        {{"--material-dir"}, "--material-dir needs a value"},
        {{"--find"}, "--find needs a value"},
        {{"--find", ""}, "--find needs a name that is not empty"},
        {{"--material-dir", g_kDirectory, "--material-dir", g_kDirectory},
            "--material-dir is given twice"},
        {{"--junit", "a.xml", "--junit=b.xml"}, "--junit is given twice"},
        {{"--junit=a.xml", "--junit", "a.xml"}, "--junit is given twice"},
        {{g_kMaterials, g_kMaterials},
            "more than one material path: " + g_kMaterials + " and " + g_kMaterials},
        {{""}, "the material path is empty"},
        {{kMissing}, "the material path " + kMissing + ": No such file or directory"},
        {{kFile}, "the material path " + kFile + " is not a directory"},
        {{"--material-dir", ""}, "the material directory is empty"},
        {{"--material-dir", kMissing},
            "the material directory " + kMissing + ": No such file or directory"},
        {{"--material-dir", kFile}, "the material directory " + kFile + " is not a directory"},
        {{"--append-subdir", g_kMaterials},
            "--append-subdir needs a material directory (--material-dir DIR)"},
        {{"--app-string"}, "--app-string needs a value"},
        {{"--ignore"}, "--ignore needs a value"},
        {{"--ignore="}, "--ignore needs a pattern that is not empty"},
        {{"--ignor", "x"}, "unknown option --ignor; did you mean --ignore?"},
        {{"--app-string", "Stone"},
            "--app-string needs NAME=TEXT with a name that is not empty, not Stone"},
        {{"--app-string", "=grey"},
            "--app-string needs NAME=TEXT with a name that is not empty, not =grey"},
        {{std::string(250, 'a')},
            "the material path has 250 characters; at most 249 leave "
            "room for \\Lib\\VC80\\ in 260 bytes"},
        {{"--bogus", "--help"}, "unknown option --bogus"},
        {{"--bogus=1"}, "unknown option --bogus"},
        {{"-h=1"}, "unknown option -h=1"},
        // A slip of one or two letters, the case or the dashes gets the option meant.
        {{"--jsn"}, "unknown option --jsn; did you mean --json?"},
        {{"--josn=1"}, "unknown option --josn; did you mean --json?"},
        {{"--JSON"}, "unknown option --JSON; did you mean --json?"},
        {{"-json"}, "unknown option -json; did you mean --json?"},
        {{"--requre-libraris"},
            "unknown option --requre-libraris; did you mean --require-libraries?"},
        {{"--app-strings=a=b"}, "unknown option --app-strings; did you mean --app-string?"},
        {{"--hepl"}, "unknown option --hepl; did you mean --help?"},
        {{"--fnd", "Stone"}, "unknown option --fnd; did you mean --find?"},
        {{"-x"}, "unknown option -x"},
        {{"--sc"}, "unknown option --sc"},
        {{"--json=1"}, "--json takes no value"},
        {{"--require-libraries="}, "--require-libraries takes no value"},
        {{"--help=all"}, "--help takes no value"},
        {{"--find="}, "--find needs a name that is not empty"},
        {{"--material-dir="}, "the material directory is empty"},
        {{"--app-string=Stone"},
            "--app-string needs NAME=TEXT with a name that is not empty, not Stone"},
    };
    for (const Case& kCase : akCases)
    {
        // The expected message tells the rows apart better than the arguments, which can be a
        // single empty string.
        SCOPED_TRACE(kCase.m_kError);
        VoHostOptions kOptions;
        std::string kError;
        // Not an ASSERT, so one wrong message does not hide the rows after it.
        EXPECT_EQ(Parse(kCase.m_kArguments, kOptions, kError), VO_HOST_USAGE_ERROR);
        EXPECT_EQ(kError, kCase.m_kError);
    }
}

// Parsing ends at the first --help or --version, so a bad option or a missing value after it goes
// unnoticed. The order matters: "--bogus --help" is a usage error in the table of the test above,
// while "--help --bogus" shows the help.
TEST_F(VoMaterialHostTest, HelpAndVersionWinOverWhatFollowsThem)
{
    struct Case
    {
        std::vector<std::string> m_kArguments;
        VoHostCommand m_eCommand;
    };
    // After "--" the word --version is a path like any other, and "--version=1" is refused because
    // the option takes no value.
    const Case akCases[] = {
        {{"--json", "--help", "--bogus"}, VO_HOST_HELP},
        {{"--json", "-h", "--bogus"}, VO_HOST_HELP}, {{"--version"}, VO_HOST_VERSION},
        {{"--find", "Stone", "--version", "--material-dir"}, VO_HOST_VERSION},
        {{"--version", "--help"}, VO_HOST_VERSION}, {{"--help", "--version"}, VO_HOST_HELP},
        {{"--version=1"}, VO_HOST_USAGE_ERROR},
        {{"--", "--version"}, VO_HOST_USAGE_ERROR},  // a material path that does not exist
    };
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(CommandLine(kCase.m_kArguments));
        VoHostOptions kOptions;
        std::string kError;
        EXPECT_EQ(Parse(kCase.m_kArguments, kOptions, kError), kCase.m_eCommand);
        // A message belongs to a usage error and to nothing else: empty for help and version,
        // filled for the error rows.
        EXPECT_EQ(kError.empty(), kCase.m_eCommand != VO_HOST_USAGE_ERROR) << kError;
    }
    const std::string kUsage = VoGetHostUsage();
    EXPECT_NE(kUsage.find("Usage: VoMaterialHost [options] [material path]\n"),
        std::string::npos);
    // The two spaces before and the one after match the option's own entry in the list, not a
    // mention of it in running text.
    EXPECT_NE(kUsage.find("  --version "), std::string::npos);
    EXPECT_NE(kUsage.find("  -h, --help "), std::string::npos);
    EXPECT_NE(kUsage.find("  --require-libraries "), std::string::npos);
    // The statuses a script tells apart, the watch's too, and the watch's variable.
    EXPECT_NE(kUsage.find(
                  "2 for a usage\nerror, 3 when standard output or the JUnit report could "
                  "not be written"),
        std::string::npos)
        << kUsage;
    // The line breaks inside the searched text are part of the check, so wrapping the usage text
    // elsewhere means changing these strings too.
    EXPECT_NE(kUsage.find(
                  "watch ends with 0 on Ctrl-C, with 1 when a pass cannot be run or "
                  "waiting for\nchanges fails, and with 130 on a second Ctrl-C (143 on "
                  "SIGTERM, 129 on SIGHUP)"),
        std::string::npos)
        << kUsage;
    EXPECT_NE(kUsage.find("VO_HOST_WATCH_POLL=MS"), std::string::npos);
}

// Tests the limit from both sides with folders that exist, so that length is the one thing that
// can tell the two results apart.
TEST_F(VoMaterialHostTest, MaterialPathOf249CharactersIsTheLongestAccepted)
{
    namespace fs = std::filesystem;
    // One folder per build, so builds tested side by side do not meet.
    fs::path kRoot = fs::temp_directory_path() /
        ("VoMaterialHostTest-" + std::to_string(std::hash<std::string>()(g_kMaterials)));
    // Clears what an earlier run left behind if it ended before its own removal at the bottom.
    fs::remove_all(kRoot);
    std::string kBase = kRoot.string();
    // Needed before the subtraction below: it is unsigned, and a temporary folder with a long path
    // would wrap it round to a huge count.
    ASSERT_LT(kBase.size() + 2, 249u);
    // Fills up to exactly 249 characters: a base of 40 takes one '/' and 208 letters, 40 + 1 + 208
    // = 249.
    std::string kLongest = kBase + "/" + std::string(249 - kBase.size() - 1, 'd');
    // One letter more makes a neighbouring folder of 250 characters, not a folder inside the
    // first.
    std::string kTooLong = kLongest + "e";
    ASSERT_EQ(kLongest.size(), 249u);
    fs::create_directories(kLongest);
    // Created as well, so that the refusal cannot come from a missing folder.
    fs::create_directories(kTooLong);

    VoHostOptions kOptions;
    std::string kError;
    EXPECT_EQ(Parse({kLongest}, kOptions, kError), VO_HOST_RUN) << kError;
    EXPECT_EQ(Parse({kTooLong}, kOptions, kError), VO_HOST_USAGE_ERROR);
    EXPECT_EQ(kError,
        "the material path has 250 characters; at most 249 leave room for "
        "\\Lib\\VC80\\ in 260 bytes");
    fs::remove_all(kRoot);
}

TEST_F(VoMaterialHostTest, JsonStringsAreEscapedAndAlwaysValid)
{
    struct Case
    {
        std::string m_kText;
        std::string m_kJson;
    };
    // The lengths passed to std::string matter: without one, the text "a\0b" would end at its null
    // and the row would test "a" alone.
    const Case akCases[] = {
        {"", "\"\""},
        {"C:\\m\\Lib \"x\"", "\"C:\\\\m\\\\Lib \\\"x\\\"\""},
        {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
        {std::string("a\0b", 3), "\"a\\u0000b\""},
    };
    for (const Case& kCase : akCases)
    {
        // The quoted form is traced, not the raw text, because the raw text can hold control
        // characters and a null.
        SCOPED_TRACE(kCase.m_kJson);
        EXPECT_EQ(VoJsonQuote(kCase.m_kText), kCase.m_kJson);
    }
}

// The four hexadecimal digits at kText[st], before the closing quote.
bool ParseHex4(const std::string& kText, size_t st, char32_t& cValue)
{
    if (st + 4 >= kText.size())
        return false;
    // Set before any digit is read, so after a false result it can hold part of a number; callers
    // use it only when the result is true.
    cValue = 0;
    for (size_t stDigit = st; stDigit < st + 4; ++stDigit)
    {
        char cDigit = kText[stDigit];
        const char* pcDigits = "0123456789abcdef";
        // Adding 32 turns 'A' to 'F' into 'a' to 'f', so one table of digits serves both cases.
        const char* pcFound =
            strchr(pcDigits, cDigit >= 'A' && cDigit <= 'F' ? cDigit + 32 : cDigit);
        // strchr also finds the null that ends the table, so a null character in the text would
        // otherwise count as a digit worth 16.
        if (!cDigit || !pcFound)
            return false;
        // Shifts in one digit at a time: "0041" goes 0, 0, 4, then 4 * 16 + 1 = 65.
        cValue = cValue * 16 + static_cast<char32_t>(pcFound - pcDigits);
    }
    return true;
}

// The code points of the JSON string kJson (with its quotes): false unless it is a valid
// JSON string in well-formed UTF-8. A \u escape of a surrogate pair gives one code point,
// of a lone surrogate that surrogate.
bool ParseJsonString(const std::string& kJson, std::u32string& kPoints)
{
    kPoints.clear();
    // The size check comes first because a lone quote is both front and back of its text and would
    // pass the other two.
    if (kJson.size() < 2 || kJson.front() != '"' || kJson.back() != '"')
        return false;
    // Stops before the closing quote. The step is left out of the for because an escape and a
    // UTF-8 sequence have different lengths.
    for (size_t st = 1; st + 1 < kJson.size();)
    {
        unsigned char ucByte = static_cast<unsigned char>(kJson[st]);
        // JSON allows neither a raw control character nor a bare quote inside a string.
        if (ucByte < 0x20 || ucByte == '"')
            return false;
        if (ucByte == '\\')
        {
            // Two strings read in parallel: the escape's position in the first is the position of
            // its meaning in the second. 'n' is at index 5 in both, so "\n" gives a line feed. Any
            // change has to keep them in step.
            static const char s_acEscapes[] = "\"\\/bfnrt";
            static const char s_acMeanings[] = "\"\\/\b\f\n\r\t";
            char cEscape = kJson[st + 1];
            // The test for null is needed because strchr would match the end of the table and take
            // a backslash before a null for a valid escape.
            const char* pcSimple = cEscape ? strchr(s_acEscapes, cEscape) : 0;
            if (pcSimple)
            {
                kPoints += static_cast<char32_t>(s_acMeanings[pcSimple - s_acEscapes]);
                st += 2;
                continue;
            }
            char32_t cUnit = 0;
            if (cEscape != 'u' || !ParseHex4(kJson, st + 2, cUnit))
                return false;
            // Past the backslash, the 'u' and four digits. ParseHex4 has made sure of a character
            // after them, so st is still inside the text for the look ahead below.
            st += 6;
            char32_t cLow = 0;
            // Looks ahead without moving st: if no low half follows, the high one is kept alone
            // and the next escape is read on its own in the next round.
            if (cUnit >= 0xD800 && cUnit <= 0xDBFF && kJson.compare(st, 2, "\\u") == 0 &&
                ParseHex4(kJson, st + 2, cLow))
            {
                if (cLow >= 0xDC00 && cLow <= 0xDFFF)
                {
                    // Each half carries ten bits. For D83D DE00 this is 0x10000 + (0x3D << 10) +
                    // 0x200 = 0x1F600.
                    kPoints += 0x10000 + ((cUnit - 0xD800) << 10) + (cLow - 0xDC00);
                    st += 6;
                    continue;
                }
            }
            // An ordinary unit, or a surrogate without its partner. The latter is passed on rather
            // than refused, so a caller that wants valid Unicode has to look for it.
            kPoints += cUnit;
            continue;
        }
        // One UTF-8 sequence, inside the quotes.
        char32_t cPoint = 0;
        // Gives the length of the sequence, with 0 for bytes that are not well-formed.
        const size_t stLength = VoDecodeTestUtf8(kJson, st, cPoint);
        // The second test refuses a sequence that would reach into the closing quote.
        if (stLength == 0 || st + stLength > kJson.size() - 1)
            return false;
        kPoints += cPoint;
        st += stLength;
    }
    return true;
}

// Compares the writer with an independent reader for 1 + 256 + 65536 + 88704 = 154497 different
// texts. The expected code points come from VoSystemTextToCodePoints, with U+FFFD put in for what
// JSON cannot carry, and the path member must then add the bytes so that nothing is lost.
TEST_F(VoMaterialHostTest, JsonStringsAreValidUnicodeAndPathsTellEveryTextApart)
{
    // Every text of one and of two bytes, and three-byte texts that start as UTF-8
    // sequences of three or four bytes do.
    std::vector<std::string> kTexts = {""};
    for (unsigned int ui = 0; ui < 0x100; ++ui)
    {
        kTexts.push_back(std::string(1, static_cast<char>(ui)));
        for (unsigned int uiSecond = 0; uiSecond < 0x100; ++uiSecond)
            kTexts.push_back({static_cast<char>(ui), static_cast<char>(uiSecond)});
    }
    // Leads 0xE0 to 0xF4 with 64 second and 66 third bytes. The third runs from 0x7F to 0xC0, one
    // step beyond the continuation bytes at either end, so sequences broken at their last byte are
    // covered too.
    for (unsigned int uiLead = 0xE0; uiLead <= 0xF4; ++uiLead)
    {
        for (unsigned int ui = 0x80; ui < 0xC0; ++ui)
        {
            for (unsigned int uiThird = 0x7F; uiThird < 0xC1; ++uiThird)
            {
                kTexts.push_back({static_cast<char>(uiLead), static_cast<char>(ui),
                    static_cast<char>(uiThird)});
            }
        }
    }
    // What a reader of the JSON gets: each string is valid Unicode, and as a path member
    // with its bytes no two texts give the same.
    std::set<std::pair<std::u32string, std::string>> kSeen;
    // Counts every broken text but reports the first five, as one mistake in the writer could
    // otherwise print many thousands of failures.
    size_t stBroken = 0;
    for (const std::string& kText : kTexts)
    {
        bool bReplaced = false;
        const std::string kJson = VoJsonQuote(kText, bReplaced);
        std::u32string kExpected = VoSystemTextToCodePoints(kText);
        bool bEscaped = false;
        // By reference, because the expected points are changed in place.
        for (char32_t& cPoint : kExpected)
        {
            // This range marks a byte that stands for no character: 0x80 comes as 0xDC80. A real
            // U+FFFD in the text lies outside it, so it is not counted as a replacement.
            if (cPoint >= 0xDC80 && cPoint <= 0xDCFF)
            {
                cPoint = 0xFFFD;
                bEscaped = true;
            }
        }
        std::u32string kPoints;
        bool bValid = ParseJsonString(kJson, kPoints);
        // ParseJsonString lets a lone surrogate through, so it is refused here.
        for (char32_t cPoint : kPoints)
            bValid = bValid && !(cPoint >= 0xD800 && cPoint <= 0xDFFF);
        // A writer for each text, because HasReplacedText speaks for all that a writer was given.
        VoJsonWriter kWriter;
        kWriter.BeginObject();
        kWriter.Path("p", true, kText);
        kWriter.EndObject();
        // The member with the bytes is always there: Base64 of the whole text if something was
        // replaced, null if not.
        const std::string kMember = "{\"p\":" + kJson +
            ",\"pBytes\":" + (bEscaped ? "\"" + VoBase64(kText) + "\"" : std::string("null")) +
            "}";
        if (!bValid || kPoints != kExpected || bReplaced != bEscaped ||
            kWriter.GetText() != kMember || kWriter.HasReplacedText() != bEscaped)
        {
            if (++stBroken <= 5)
                ADD_FAILURE() << "the JSON string " << kJson << " does not stand for its text";
        }
        // The bytes are what keeps texts apart that show alike: a lone byte 0x80, where it stands
        // for no character, and the character U+FFFD both give U+FFFD, but the first also brings
        // its byte.
        kSeen.insert({kPoints, bEscaped ? kText : std::string()});
    }
    EXPECT_EQ(stBroken, 0u);
    // The texts built above all differ, so a smaller set means that a reader could not tell two of
    // them apart.
    EXPECT_EQ(kSeen.size(), kTexts.size()) << "two texts printed alike";
}

TEST_F(VoMaterialHostTest, Base64FollowsTheStandardsExamples)
{
    // RFC 4648's test vectors, and bytes above 0x7F.
    const std::pair<std::string, std::string> akCases[] = {{"", ""}, {"f", "Zg=="},
        {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}, {"\xff\xfe", "//4="}, {std::string("\0\x80\xfb", 3), "AID7"}};
    // The last two rows matter where char is signed: a byte such as 0xFF must not spread its sign
    // into the next bits. FF FE splits into 63, 63 and 56, which are '/', '/' and '4', and one '='
    // fills up the four.
    for (const auto& kCase : akCases)
        EXPECT_EQ(VoBase64(kCase.first), kCase.second) << kCase.second;
}

// The calls never ask for a comma, so the writer has to work out where one belongs. The sequence
// covers the places where that is easy to get wrong: after an empty array, after an empty object,
// straight after a key, and on returning to an outer level.
TEST_F(VoMaterialHostTest, JsonWriterSeparatesMembersAndElements)
{
    VoJsonWriter kJson;
    kJson.BeginObject();
    kJson.Key("a");
    kJson.BeginArray();
    kJson.EndArray();
    kJson.Key("b");
    kJson.BeginArray();
    kJson.Number(-1);
    kJson.BeginObject();
    kJson.EndObject();
    kJson.Null();
    kJson.EndArray();
    kJson.Key("c");
    kJson.BeginObject();
    kJson.Key("d");
    kJson.Bool(true);
    kJson.Key("e");
    kJson.String("f");
    kJson.EndObject();
    kJson.EndObject();
    EXPECT_EQ(kJson.GetText(), "{\"a\":[],\"b\":[-1,{},null],\"c\":{\"d\":true,\"e\":\"f\"}}");
}

// The same empty report twice: without the option it is a warning and status 0, with it an error
// and status 1. The message and the status have to change together.
TEST_F(VoMaterialHostTest, MaterialPathWithoutLibrariesWarnsOrWithTheOptionFails)
{
    VoHostOptions kOptions;
    std::string kError;
    ASSERT_EQ(Parse({"--require-libraries"}, kOptions, kError), VO_HOST_RUN) << kError;
    EXPECT_TRUE(kOptions.m_bRequireLibraries);

    VoHostReport kReport;
    kReport.m_kOptions.m_kMaterialPath = "C:\\m";
    // Without a successful load the status would be 1 anyway, and the option's effect could not be
    // seen.
    kReport.m_bLoaded = true;
    EXPECT_EQ(VoGetHostNoLibraryMessage(kReport),
        "VoMaterialHost: warning: no shader-parser, "
        "shader or material library was found below C:\\m\\Lib\\VC80\\\n");
    EXPECT_EQ(kReport.GetExitStatus(), 0);
    kReport.m_kOptions.m_bRequireLibraries = true;
    EXPECT_EQ(VoGetHostNoLibraryMessage(kReport),
        "VoMaterialHost: error: no shader-parser, "
        "shader or material library was found below C:\\m\\Lib\\VC80\\\n");
    EXPECT_EQ(kReport.GetExitStatus(), 1);

    // One file of any kind and any result is a library found.
    VoHostFile kFile;
    // The library found here is one that failed. It still silences the message, and the status of
    // 0 shows that a failed file does not fail the run by itself.
    kFile.m_eKind = VO_HOST_MATERIAL_LIBRARY;
    kFile.m_eResult = VO_HOST_FILE_FAILED;
    kReport.m_kFiles.push_back(kFile);
    EXPECT_EQ(VoGetHostNoLibraryMessage(kReport), "");
    EXPECT_EQ(kReport.GetExitStatus(), 0);
}

// Sums are held at the largest value: plain addition would turn the row ullLargest - 5 plus 10
// into 4, and 3 plus ullLargest into 2.
TEST_F(VoMaterialHostTest, CountsStopAtTheirLargestValueInsteadOfWrapping)
{
    const unsigned long long ullLargest = ~0ull;
    struct Case
    {
        unsigned long long m_ullTotal;
        unsigned long long m_ullAmount;
        unsigned long long m_ullSum;
    };
    const Case akCases[] = {
        {0, 0, 0},
        {0, 1, 1},
        {4000000000ull, 4000000000ull, 8000000000ull},  // beyond 32 bits
        {ullLargest - 1, 1, ullLargest},
        {ullLargest, 1, ullLargest},
        {ullLargest - 5, 10, ullLargest},
        {3, ullLargest, ullLargest},
    };
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(
            std::to_string(kCase.m_ullTotal) + " + " + std::to_string(kCase.m_ullAmount));
        // A copy, because VoAddCapped changes its first argument and the row is const.
        unsigned long long ullTotal = kCase.m_ullTotal;
        VoAddCapped(ullTotal, kCase.m_ullAmount);
        EXPECT_EQ(ullTotal, kCase.m_ullSum);
    }

    VoHostReport kReport;
    // The largest count has to reach both outputs with all its digits, which a narrower or signed
    // type on the way would spoil.
    kReport.m_kParsers.m_ullShadersParsed = ullLargest;
    EXPECT_NE(VoFormatHostJson(kReport).find("\"shadersParsed\":18446744073709551615,"),
        std::string::npos);
    EXPECT_NE(VoFormatHostSummary(kReport).find("18446744073709551615 shaders parsed"),
        std::string::npos);
}

// Status 0 takes a successful load and a library for each lookup. An empty list of lookups does
// not fail, and a failed load is not made good by a lookup that succeeded.
TEST_F(VoMaterialHostTest, ExitStatusNeedsTheLoadAndEveryName)
{
    struct Case
    {
        bool m_bLoaded;
        // The index of the library that offers the name, -1 for none. The report has no libraries
        // here, so the index alone decides.
        std::vector<int> m_kLibraries;  // per lookup
        int m_iStatus;
    };
    const Case akCases[] = {
        {true, {}, 0},
        {true, {0, 2}, 0},
        {true, {0, -1}, 1},
        {false, {}, 1},
        {false, {0}, 1},
    };
    for (const Case& kCase : akCases)
    {
        VoHostReport kReport;
        kReport.m_bLoaded = kCase.m_bLoaded;
        for (int iLibrary : kCase.m_kLibraries)
            kReport.m_kLookups.push_back(VoHostLookup{"n", iLibrary});
        EXPECT_EQ(kReport.GetExitStatus(), kCase.m_iStatus);
    }
}

// The first line carries the tag, and the following ones are indented by its six characters so
// that they line up. A line end at the end of the text adds no blank line, and "\r\n" counts as
// one line end.
TEST_F(VoMaterialHostTest, EventsPrintOneLinePerLineOfText)
{
    EXPECT_EQ(VoFormatHostEvent(VoHostEvent{false, "", "Parsed 5 shaders!\n"}),
        "[log] Parsed 5 shaders!\n");
    // An empty text still gets its line, so no event goes missing from the output.
    EXPECT_EQ(VoFormatHostEvent(VoHostEvent{false, "", ""}), "[log] \n");
    // A terminal takes what it is given: control characters are shown, not sent.
    EXPECT_EQ(VoFormatHostEvent(VoHostEvent{false, "", "bad \033[2J\r\nnext\r\n"}),
        "[log] bad \\x1b[2J\n      next\n");
    // A title is shown with the same care as the text: the escape and bell characters come out as
    // \x1b and \x07.
    EXPECT_EQ(VoFormatHostEvent(VoHostEvent{true, "T\033]0;x\a", "y"}),
        "[box] T\\x1b]0;x\\x07\n      y\n");
    EXPECT_EQ(VoFormatHostEvent(VoHostEvent{true, "Title", "Header:\nC:\\a.dl9\nC:\\b.dl9\n"}),
        "[box] Title\n"
        "      Header:\n"
        "      C:\\a.dl9\n"
        "      C:\\b.dl9\n");
}

// Compares the whole document, so the order of members, the nulls and the final line end are all
// fixed. A member added to the format has to be added here as well.
TEST_F(VoMaterialHostTest, ReportAsJsonHoldsEveryPart)
{
    VoHostReport kReport;
    kReport.m_kOptions.m_kMaterialPath = "C:\\m";
    kReport.m_kOptions.m_kLookupNames = {"Stone", "Chrome"};
    // One list for log entries and boxes in the order they came. The JSON splits it in two, and
    // "order" keeps the index in this list: log 0 and 2, box 1.
    kReport.m_kEvents = {{false, "", "Parsed 0 shaders!\n"}, {true, "T", "x\n"},
        {false, "", "Failed"}};
    kReport.m_bLoaded = true;
    kReport.m_kParsers.m_ullFound = 1;
    // For parsers the failed count comes out under the name "parsedNone".
    kReport.m_kParsers.m_ullFailed = 1;
    kReport.m_kShaders.m_ullFound = 2;
    kReport.m_kShaders.m_ullLoaded = 2;
    kReport.m_kShaders.m_ullLeftOut = 3;
    kReport.m_kMaterials.m_ullLeftOut = 4;
    // The kind is left at its default, which the expected text shows as "parser"; the shader below
    // likewise relies on the default result, "loaded".
    VoHostFile kParser;
    kParser.m_kPath = "C:\\m\\p.dp9";
    kParser.m_eResult = VO_HOST_FILE_PARSED_NONE;
    VoHostFile kShader;
    kShader.m_eKind = VO_HOST_SHADER_LIBRARY;
    kShader.m_kPath = "C:\\m\\a.dl9";
    // The two entries become one reason without the line end, and it is given although the file
    // loaded.
    kShader.m_kLogEntries = {"ERROR: ", "No \"x\"\n"};
    kReport.m_kFiles = {kParser, kShader};
    kReport.m_kRegisteredShaderLibraries = {"C:\\m\\a.dl9"};
    kReport.m_kMaterialLibraries = {{"C:\\m\\s.dlm", {"Stone"}}};
    // The number is an index into m_kMaterialLibraries, through which the JSON finds the library's
    // file. Chrome's -1 becomes null there and is also why "exitStatus" is 1.
    kReport.m_kLookups = {{"Stone", 0}, {"Chrome", -1}};
    EXPECT_EQ(VoFormatHostJson(kReport),
        "{\"formatVersion\":2,\"tool\":\"VoMaterialHost\",\"toolVersion\":\"" +
            std::string(VoGetHostToolVersion()) +
            "\","
            "\"materialPath\":\"C:\\\\m\",\"materialPathBytes\":null,\"materialDirectory\":null,"
            "\"materialDirectoryBytes\":null,"
            "\"appendSubdirectory\":false,\"messageBoxes\":false,\"loadFromDLL\":true,"
            "\"libraries\":{\"parser\":{\"found\":1,\"parsedShaders\":0,\"parsedNone\":1,"
            "\"shadersParsed\":0,\"leftOut\":0},\"shader\":{\"found\":2,\"loaded\":2,"
            "\"failed\":0,\"leftOut\":3},\"material\":{\"found\":0,\"loaded\":0,\"failed\":0,"
            "\"leftOut\":4}},"
            "\"files\":[{\"kind\":\"parser\",\"path\":\"C:\\\\m\\\\p.dp9\",\"pathBytes\":null,"
            "\"relativePath\":\"p.dp9\",\"relativePathBytes\":null,\"result\":\"parsedNone\","
            "\"reason\":null,\"shadersParsed\":0},{\"kind\":\"shader\",\"path\":\"C:\\\\m\\\\a.dl9\","
            "\"pathBytes\":null,\"relativePath\":\"a.dl9\",\"relativePathBytes\":null,"
            "\"result\":\"loaded\",\"reason\":\"ERROR: No \\\"x\\\"\",\"shadersParsed\":null}],"
            "\"registeredShaderLibraries\":[\"C:\\\\m\\\\a.dl9\"],"
            "\"registeredShaderLibrariesBytes\":[null],"
            "\"materialLibraries\":[{\"file\":\"C:\\\\m\\\\s.dlm\",\"fileBytes\":null,"
            "\"descriptions\":[\"Stone\"]}],"
            "\"shaderProgramDirectories\":[],\"shaderProgramDirectoriesBytes\":[],"
            "\"workingDirectory\":\"\",\"workingDirectoryBytes\":null,"
            "\"lookups\":[{\"name\":\"Stone\",\"found\":true,\"library\":0,"
            "\"libraryFile\":\"C:\\\\m\\\\s.dlm\",\"libraryFileBytes\":null},{\"name\":\"Chrome\","
            "\"found\":false,\"library\":null,\"libraryFile\":null,\"libraryFileBytes\":null}],"
            "\"appStrings\":[],\"descriptions\":null,"
            "\"boxes\":[{\"order\":1,\"title\":\"T\",\"text\":\"x\\n\"}],"
            "\"log\":[{\"order\":0,\"text\":\"Parsed 0 shaders!\\n\"},"
            "{\"order\":2,\"text\":\"Failed\"}],"
            "\"exitStatus\":1,\"textReplaced\":false}\n");
}

// Lookups hold an index, and the summary turns it into a path: Ice with 0 names a.dlm. A library
// without descriptions is still listed, so that the numbers stay true to the engine's order.
TEST_F(VoMaterialHostTest, SummaryNamesTheLibraryOfEachFoundDescription)
{
    VoHostReport kReport;
    kReport.m_kOptions.m_kMaterialPath = "C:\\m";
    kReport.m_kMaterialLibraries = {{"C:\\m\\a.dlm", {"Water", "Ice"}}, {"C:\\m\\b.dlm", {}}};
    kReport.m_kLookups = {{"Ice", 0}, {"Chrome", -1}};
    std::string kSummary = VoFormatHostSummary(kReport);
    EXPECT_NE(kSummary.find("  material libraries in the engine: 2\n"
                            "    0: C:\\m\\a.dlm offers Water, Ice\n"
                            "    1: C:\\m\\b.dlm offers nothing\n"),
        std::string::npos)
        << kSummary;
    EXPECT_NE(kSummary.find("  lookups: 2\n"
                            "    Ice: found in library 0, C:\\m\\a.dlm\n"
                            "    Chrome: not found\n"),
        std::string::npos)
        << kSummary;
    // m_bLoaded was never set, so this also fixes that a new report counts as not loaded.
    EXPECT_NE(kSummary.find("  LoadFromDLL: failed\n"), std::string::npos) << kSummary;
}

// Two libraries offer the same name, and the earlier one in the search order hides the later. The
// summary and the JSON must both say so.
TEST_F(VoMaterialHostTest, AppStringsAndShadowedDescriptionsAreShown)
{
    VoHostReport kReport;
    kReport.m_kOptions.m_kMaterialPath = "C:\\m";
    kReport.m_kOptions.m_bListDescriptions = true;
    kReport.m_bLoaded = true;
    kReport.m_kMaterialLibraries = {{"C:\\m\\a.dlm", {"Stone"}}, {"C:\\m\\b.dlm", {"Stone"}}};
    kReport.m_kAppStrings = {{"Stone", "grey", true, true, "grey"},
        {"Chrome", "x", false, false, ""}};
    // Name, index of the library, and index of the library that shadows it, with -1 for none. So
    // the second Stone sits in library 1 and is hidden by library 0.
    kReport.m_kDescriptions = {{"Stone", 0, -1}, {"Stone", 1, 0}};
    std::string kSummary = VoFormatHostSummary(kReport);
    EXPECT_NE(kSummary.find("  application strings: 2\n"
                            "    Stone=grey: stored; reads back \"grey\"\n"
                            "    Chrome=x: refused; reads back nothing\n"),
        std::string::npos)
        << kSummary;
    EXPECT_NE(
        kSummary.find(
            "  descriptions in search order: 2\n"
            "    Stone in library 0, C:\\m\\a.dlm\n"
            "    Stone in library 1, C:\\m\\b.dlm, shadowed by library 0, C:\\m\\a.dlm\n"),
        std::string::npos)
        << kSummary;
    // What was -1 or not read back turns into null here, so a reader need not know the special
    // values.
    std::string kJson = VoFormatHostJson(kReport);
    EXPECT_NE(
        kJson.find(
            "\"appStrings\":[{\"name\":\"Stone\",\"text\":\"grey\","
            "\"stored\":true,\"readBack\":\"grey\"},{\"name\":\"Chrome\",\"text\":\"x\","
            "\"stored\":false,\"readBack\":null}],"
            "\"descriptions\":[{\"name\":\"Stone\",\"library\":0,\"libraryFile\":\"C:\\\\m\\\\a.dlm\","
            "\"libraryFileBytes\":null,\"shadowedBy\":null,\"shadowedByFile\":null,"
            "\"shadowedByFileBytes\":null},{\"name\":\"Stone\",\"library\":1,"
            "\"libraryFile\":\"C:\\\\m\\\\b.dlm\",\"libraryFileBytes\":null,\"shadowedBy\":0,"
            "\"shadowedByFile\":\"C:\\\\m\\\\a.dlm\",\"shadowedByFileBytes\":null}]"),
        std::string::npos)
        << kJson;
    // A string that was not stored is a failure of the run.
    EXPECT_EQ(kReport.GetExitStatus(), 1);
    // Takes away the refused Chrome and nothing else, which shows that it alone caused the status
    // of 1.
    kReport.m_kAppStrings.pop_back();
    EXPECT_EQ(kReport.GetExitStatus(), 0);
}

// Sends three shader, three parser and two material files through the counting loader. One file of
// each kind is not scripted at all (c.dl9, r.dp9, n.dlm): the caller gets false or 0, and the file
// counts as found and failed.
TEST_F(VoMaterialHostTest, CountingLoaderCountsEachKindAndPassesResultsThrough)
{
    VoScriptedLoader& kScript = VoMainStandIn::GetScriptedLoader();
    kScript.SetShaderLibrary("a.dl9", true);
    kScript.SetShaderLibrary("b.dl9", false);
    kScript.SetParserLibrary("p.dp9", 3);
    kScript.SetParserLibrary("q.dp9", 4);
    kScript.SetMaterialLibrary("m.dlm", true, {"Stone"});
    std::vector<VoHostEvent> kLog;
    VoCountingLoader kLoader(kScript, kLog);
    // From here on the factory calls below go to kLoader, which hands them to kScript; nothing is
    // counted before this line.
    VoMainStandIn::SetLibraryLoader(&kLoader);

    const char* apcDirectories[] = {"C:\\m"};
    EXPECT_TRUE(
        VoShaderFactory::LoadAndRegisterShaderLibrary("a.dl9", 1, apcDirectories, true));
    EXPECT_FALSE(
        VoShaderFactory::LoadAndRegisterShaderLibrary("b.dl9", 1, apcDirectories, true));
    EXPECT_FALSE(
        VoShaderFactory::LoadAndRegisterShaderLibrary("c.dl9", 1, apcDirectories, true));
    EXPECT_EQ(VoShaderFactory::LoadAndRunParserLibrary("p.dp9", "C:\\m", true), 3u);
    EXPECT_EQ(VoShaderFactory::LoadAndRunParserLibrary("q.dp9", "C:\\m", true), 4u);
    EXPECT_EQ(VoShaderFactory::LoadAndRunParserLibrary("r.dp9", "C:\\m", true), 0u);
    EXPECT_TRUE(VoMaterialLibrary::LoadMaterialLibraryDLL("m.dlm"));
    EXPECT_FALSE(VoMaterialLibrary::LoadMaterialLibraryDLL("n.dlm"));
    // Stops the test if no library was added, since the next line takes the first one.
    ASSERT_EQ(VoMaterialLibrary::GetMaterialLibraryCount(), 1u);
    EXPECT_EQ(VoMaterialLibrary::GetMaterialLibrary(0)->GetDescriptionCount(), 1u);

    const VoHostKindCount& kShaders = kLoader.GetShaders();
    EXPECT_EQ(kShaders.m_ullFound, 3u);
    EXPECT_EQ(kShaders.m_ullLoaded, 1u);
    EXPECT_EQ(kShaders.m_ullFailed, 2u);
    const VoHostKindCount& kParsers = kLoader.GetParsers();
    EXPECT_EQ(kParsers.m_ullFound, 3u);
    EXPECT_EQ(kParsers.m_ullLoaded, 2u);
    EXPECT_EQ(kParsers.m_ullFailed, 1u);
    // The sum of what the parsers returned: 3 + 4 + 0.
    EXPECT_EQ(kParsers.m_ullShadersParsed, 7u);
    const VoHostKindCount& kMaterials = kLoader.GetMaterials();
    EXPECT_EQ(kMaterials.m_ullFound, 2u);
    EXPECT_EQ(kMaterials.m_ullLoaded, 1u);
    EXPECT_EQ(kMaterials.m_ullFailed, 1u);
    // b.dl9 and c.dl9 failed, so neither may show up as registered.
    EXPECT_THAT(VoMainStandIn::GetRegisteredShaderLibraries(), ElementsAre("a.dl9"));
}

// A loader whose loads log what they are scripted to, into the log the counting loader
// reads, as the output listener would.
class LoggingLoader : public VoScriptedLoader
{
public:
    // Keeps a reference, so the log has to outlive the loader.
    explicit LoggingLoader(std::vector<VoHostEvent>& kLog) : m_kLog(kLog) {}

    bool LoadShaderLibrary(const char* pcLibraryFile, int iDirectoryCount,
        const char* const* apcDirectories) override
    {
        // Written before the scripted load, and so inside the call that the counting loader makes:
        // that is what ties the entries to this file.
        Emit(pcLibraryFile);
        return VoScriptedLoader::LoadShaderLibrary(pcLibraryFile, iDirectoryCount,
            apcDirectories);
    }

    unsigned int RunParserLibrary(const char* pcLibraryFile, const char* pcDirectory) override
    {
        Emit(pcLibraryFile);
        return VoScriptedLoader::RunParserLibrary(pcLibraryFile, pcDirectory);
    }

    bool LoadMaterialLibrary(const char* pcLibraryFile, VoMaterialLibrary& kLibrary) override
    {
        Emit(pcLibraryFile);
        return VoScriptedLoader::LoadMaterialLibrary(pcLibraryFile, kLibrary);
    }

    // Filled by the test before the loads; the key must be spelled just as the file name passed to
    // the load.
    std::map<std::string, std::vector<VoHostEvent>> m_kEvents;  // per file

private:
    // A file without scripted events logs nothing: the lookup with [] adds an empty list for it,
    // which is also why this method cannot be const.
    void Emit(const char* pcLibraryFile)
    {
        for (const VoHostEvent& kEvent : m_kEvents[pcLibraryFile])
            m_kLog.push_back(kEvent);
    }

    std::vector<VoHostEvent>& m_kLog;
};

// The log is one running list, so the counting loader has to cut out for each file what was added
// during its load. Entries placed before and between the loads must end up with no file, and a box
// must not count as a log entry.
TEST_F(VoMaterialHostTest, CountingLoaderRecordsEachFileWithTheLogEntriesOfItsLoad)
{
    // Already in the log when the loader is made, so it would show up under a.dl9 if the cut began
    // at the start of the list.
    std::vector<VoHostEvent> kLog = {{false, "", "before any load"}};
    LoggingLoader kInner(kLog);
    kInner.SetParserLibrary("p.dp9", 2);
    kInner.SetMaterialLibrary("m.dlm", true);
    // The box between two log entries checks that leaving it out does not lose the entry after it.
    kInner.m_kEvents["a.dl9"] = {{false, "", "ERROR: "}, {true, "Shader Error", "boxed"},
        {false, "", "Not found\n"}};
    kInner.m_kEvents["q.dp9"] = {{false, "", "Parser says no"}};
    // Both loaders work on the same kLog. The counting one has to see entries added after it was
    // made, so a copy would not do.
    VoCountingLoader kLoader(kInner, kLog);
    VoMainStandIn::SetLibraryLoader(&kLoader);

    const char* apcDirectories[] = {"C:\\m"};
    EXPECT_FALSE(
        VoShaderFactory::LoadAndRegisterShaderLibrary("a.dl9", 1, apcDirectories, true));
    EXPECT_EQ(VoShaderFactory::LoadAndRunParserLibrary("p.dp9", "C:\\m", true), 2u);
    // Comes after p.dp9 has finished and before q.dp9 starts, so it may appear under neither.
    kLog.push_back(VoHostEvent{false, "", "between two loads"});
    EXPECT_EQ(VoShaderFactory::LoadAndRunParserLibrary("q.dp9", "C:\\m", true), 0u);
    EXPECT_TRUE(VoMaterialLibrary::LoadMaterialLibraryDLL("m.dlm"));

    struct Expected
    {
        VoHostLibraryKind m_eKind;
        const char* m_pcPath;
        VoHostFileResult m_eResult;
        unsigned int m_uiShadersParsed;
        std::vector<std::string> m_kLogEntries;
    };
    const Expected akExpected[] = {
        {VO_HOST_SHADER_LIBRARY, "a.dl9", VO_HOST_FILE_FAILED, 0, {"ERROR: ", "Not found\n"}},
        {VO_HOST_PARSER_LIBRARY, "p.dp9", VO_HOST_FILE_LOADED, 2, {}},
        {VO_HOST_PARSER_LIBRARY, "q.dp9", VO_HOST_FILE_PARSED_NONE, 0, {"Parser says no"}},
        {VO_HOST_MATERIAL_LIBRARY, "m.dlm", VO_HOST_FILE_LOADED, 0, {}},
    };
    const std::vector<VoHostFile>& kFiles = kLoader.GetFiles();
    // Must hold before the loop, which indexes the four expected rows with the position in kFiles.
    ASSERT_EQ(kFiles.size(), 4u);
    for (size_t st = 0; st < kFiles.size(); ++st)
    {
        SCOPED_TRACE(akExpected[st].m_pcPath);
        EXPECT_EQ(kFiles[st].m_eKind, akExpected[st].m_eKind);
        EXPECT_EQ(kFiles[st].m_kPath, akExpected[st].m_pcPath);
        EXPECT_EQ(kFiles[st].m_eResult, akExpected[st].m_eResult);
        EXPECT_EQ(kFiles[st].m_uiShadersParsed, akExpected[st].m_uiShadersParsed);
        EXPECT_EQ(kFiles[st].m_kLogEntries, akExpected[st].m_kLogEntries);
    }
    // q.dp9 is recorded as "parsed none", not as "failed", and is still counted among the failures
    // of its kind.
    EXPECT_EQ(kLoader.GetParsers().m_ullFailed, 1u);
    EXPECT_EQ(kLoader.GetShaders().m_ullFailed, 1u);
}

// The rows give the rules of joining: line ends at the end of an entry go, entries left empty are
// skipped, and a lead-in such as "ERROR: " runs straight into the next entry without a separator.
// A line end inside an entry stays, and a lead-in with nothing after it keeps its space.
TEST_F(VoMaterialHostTest, FileReasonJoinsItsLogEntries)
{
    struct Case
    {
        std::vector<std::string> m_kEntries;
        std::string m_kReason;  // joined with " | "
    };
    const Case akCases[] = {
        {{}, ""},
        {{"Cannot load: gone\n"}, "Cannot load: gone"},
        {{"ERROR: ", "Shader program file x was not found\r\n", "did not register"},
            "ERROR: Shader program file x was not found | did not register"},
        {{"", "\n", "one", "", "two\n\n"}, "one | two"},
        {{"multi\nline"}, "multi\nline"},
        {{"trailing lead-in: "}, "trailing lead-in: "},
    };
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_kReason);
        VoHostFile kFile;
        kFile.m_kLogEntries = kCase.m_kEntries;
        // The separator is the caller's choice; " | " is used here because it occurs in none of
        // the entries.
        EXPECT_EQ(VoGetHostFileReason(kFile, " | "), kCase.m_kReason);
    }
}

// Six files go in and five are listed, because ok.dl9 loaded, even though it has a log entry.
// Parsers that parsed nothing and files left out are listed with the failures.
TEST_F(VoMaterialHostTest, SummaryNamesEachFailedFileWithItsReasonOnOneLine)
{
    struct Listed
    {
        VoHostLibraryKind m_eKind;
        const char* m_pcPath;
        VoHostFileResult m_eResult;
        std::vector<std::string> m_kLogEntries;
    };
    const Listed akFiles[] = {
        {VO_HOST_PARSER_LIBRARY, "C:\\m\\p.dp9", VO_HOST_FILE_PARSED_NONE, {}},
        {VO_HOST_SHADER_LIBRARY, "C:\\m\\ok.dl9", VO_HOST_FILE_LOADED, {"noted"}},
        {VO_HOST_SHADER_LIBRARY, "C:\\m\\a.dl9", VO_HOST_FILE_FAILED,
            {"ERROR: ", "two\nlines\n", "did not register"}},
        {VO_HOST_MATERIAL_LIBRARY, "C:\\m\\m.dlm", VO_HOST_FILE_FAILED,
            {"Cannot load: missing: b.dll"}},
        {VO_HOST_MATERIAL_LIBRARY, "C:\\m\\x.dlm", VO_HOST_FILE_LEFT_OUT, {"too long"}},
        // What a search left out, without a path: its kind's count says how much.
        {VO_HOST_SHADER_LIBRARY, "", VO_HOST_FILE_LEFT_OUT, {"C:\\m\\y.dl9 is left out"}},
    };
    VoHostReport kReport;
    kReport.m_kOptions.m_kMaterialPath = "C:\\m";
    // Gives the number in "left out 2 entries". The entry without a path supplies just the reason,
    // so count and reason come from different places.
    kReport.m_kShaders.m_ullLeftOut = 2;
    for (const Listed& kListed : akFiles)
    {
        VoHostFile kFile;
        kFile.m_eKind = kListed.m_eKind;
        kFile.m_kPath = kListed.m_pcPath;
        kFile.m_eResult = kListed.m_eResult;
        kFile.m_kLogEntries = kListed.m_kLogEntries;
        kReport.m_kFiles.push_back(kFile);
    }
    // The summary keeps each file on one line: the line end inside "two\nlines" becomes a space
    // and entries are parted by "; ". A file without a reason ends after its result.
    std::string kSummary = VoFormatHostSummary(kReport);
    EXPECT_NE(
        kSummary.find(
            "  library files that failed: 5\n"
            "    parser library C:\\m\\p.dp9 parsed no shaders\n"
            "    shader library C:\\m\\a.dl9 failed: ERROR: two lines; did not register\n"
            "    material library C:\\m\\m.dlm failed: Cannot load: missing: b.dll\n"
            "    material library C:\\m\\x.dlm left out: too long\n"
            "    shader library search left out 2 entries: C:\\m\\y.dl9 is left out\n"),
        std::string::npos)
        << kSummary;
    std::string kJson = VoFormatHostJson(kReport);
    EXPECT_NE(
        kJson.find(
            "{\"kind\":\"material\",\"path\":\"C:\\\\m\\\\x.dlm\",\"pathBytes\":null,"
            "\"relativePath\":\"x.dlm\",\"relativePathBytes\":null,\"result\":\"leftOut\",\"reason\":\"too long\",\"shadersParsed\":null}"),
        std::string::npos)
        << kJson;
    // An entry that belongs to no single file has null as its path, not an empty string.
    EXPECT_NE(kJson.find(
                  "{\"kind\":\"shader\",\"path\":null,\"pathBytes\":null,"
                  "\"relativePath\":null,\"relativePathBytes\":null,\"result\":\"leftOut\","),
        std::string::npos)
        << kJson;
    // Unlike the summary, the JSON keeps the line ends and parts the entries with one, since its
    // strings can carry them escaped.
    EXPECT_NE(kJson.find("\"reason\":\"ERROR: two\\nlines\\ndid not register\""),
        std::string::npos)
        << kJson;
}
}
