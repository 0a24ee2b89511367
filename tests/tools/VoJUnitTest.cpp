// The host program's JUnit XML report: its escaping, its layout over a report made here,
// and the file the program writes for the sample tree, each read with a strict parser.

#include "VoHostProcess.h"
#include "VoTempTree.h"
#include "VoTestSupport.h"
#include "VoTestXml.h"

#include <VoHostText.h>
#include <VoJUnitWriter.h>
#include <VoSamplePaths.h>

#include <gmock/gmock.h>

#include <fstream>
#include <iterator>
#include <set>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace
{
// Texts that need every part of the escaping: markup, white space that attributes would
// fold, control characters, bytes that may stand for no character, and backslashes
// before what an escape starts with.
const std::vector<std::string> g_kAwkwardTexts = {"plain", "C:\\m\\Lib\\VC80\\a.dlm",
    "<a & \"b\" 'c'>", "tab\tline\ncarriage\r", std::string("nul\0byte", 8), "\x01\x1f\x7f",
    "\x80", "\xff\xfe", "a\\xb", "a\\\\xb", "\\x41", "\\u0041", "\\", "\\\\server",
    "trailing\\", "back\\\x80", "\xef\xbf\xbe", "\xed\xa0\x80", "]]>", "\xce\xa9mega"};

// Binary mode keeps line ends and control bytes as the program wrote them, so the parser judges
// the real bytes. A path that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::filesystem::path& kPath)
{
    std::ifstream kFile(kPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(kFile),
        std::istreambuf_iterator<char>());
}

// Makes a round trip for each text: VoXmlText escapes it, a strict parser reads the document
// around it, and the decoded escapes must equal the code points that VoSystemTextToCodePoints
// gives for the raw text.
TEST(VoJUnitTest, EscapesAnyTextIntoValidXmlThatReadsBack)
{
    // Holds the escaped forms so far. A second insert of the same form fails, which shows that two
    // different texts became indistinguishable in the report.
    std::set<std::string> kSeen;
    for (const std::string& kText : g_kAwkwardTexts)
    {
        SCOPED_TRACE(kText);
        // The one escaped form goes into both the attribute and the element's text, so it has to
        // be valid in either place, quotes included.
        const std::string kXml = VoXmlText(kText);
        VoTestXmlElement kRoot;
        std::string kError;
        const std::string kDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<t a=\"" +
            kXml + "\">" + kXml + "</t>\n";
        ASSERT_TRUE(VoParseTestXml(kDocument, kRoot, kError)) << kError << "\n" << kDocument;
        // As attribute and as text, the escapes give the code points the text stands for.
        EXPECT_EQ(VoDecodeTestXmlEscapes(kRoot.Attribute("a")),
            VoSystemTextToCodePoints(kText));
        EXPECT_EQ(VoDecodeTestXmlEscapes(kRoot.m_kText), VoSystemTextToCodePoints(kText));
        EXPECT_TRUE(kSeen.insert(kXml).second) << "two texts give " << kXml;
    }
    // What any code page leaves as it is.
    EXPECT_EQ(VoXmlText("<a & \"b\" 'c'>"), "&lt;a &amp; &quot;b&quot; &apos;c&apos;&gt;");
    // An XML parser turns a literal tab or newline in an attribute into a space; a character
    // reference such as &#9; survives the reading.
    EXPECT_EQ(VoXmlText("tab\tline\n"), "tab&#9;line&#10;");
    // XML 1.0 forbids these control characters even as references, so they become a backslash, a u
    // and four upper-case hexadecimal digits.
    EXPECT_EQ(VoXmlText("\x01\x1f"), "\\u0001\\u001F");
    EXPECT_EQ(VoXmlText("C:\\m\\Lib"), "C:\\m\\Lib");
    // A backslash is doubled where an x or u follows, since it would otherwise read as the start
    // of an escape. In the path above, m and L follow, so it stays single.
    EXPECT_EQ(VoXmlText("a\\xb\\u"), "a\\\\xb\\\\u");
    // The text starts with two backslashes: the first stands before a backslash and is doubled,
    // the second stands before s and is not, which makes three. The one at the end stays single.
    EXPECT_EQ(VoXmlText("\\\\server\\"), "\\\\\\server\\");
}

class VoJUnitReportTest : public VoTest
{
protected:
    static VoHostFile File(VoHostLibraryKind eKind, const std::string& kPath,
        VoHostFileResult eResult, const std::vector<std::string>& kLog, double dSeconds = 0)
    {
        VoHostFile kFile;
        kFile.m_eKind = eKind;
        kFile.m_kPath = kPath;
        kFile.m_eResult = eResult;
        kFile.m_kLogEntries = kLog;
        kFile.m_dSeconds = dSeconds;
        return kFile;
    }

    // The suites' names, and each suite's cases as "NAME" or "NAME: MESSAGE (TYPE): TEXT",
    // as the XML gives them (with its escapes).
    static std::vector<std::string> Suites(const VoTestXmlElement& kRoot,
        std::vector<std::vector<std::string>>& kCases)
    {
        std::vector<std::string> kNames;
        kCases.clear();
        for (const VoTestXmlElement* pkSuite : kRoot.Children("testsuite"))
        {
            kNames.push_back(pkSuite->Attribute("name"));
            kCases.emplace_back();
            size_t stFailures = 0;
            for (const VoTestXmlElement* pkCase : pkSuite->Children("testcase"))
            {
                EXPECT_EQ(pkCase->Attribute("classname"), pkSuite->Attribute("name"));
                std::string kCase = pkCase->Attribute("name");
                for (const VoTestXmlElement* pkFailure : pkCase->Children("failure"))
                {
                    ++stFailures;
                    kCase += ": " + pkFailure->Attribute("message") + " (" +
                        pkFailure->Attribute("type") + "): " + pkFailure->m_kText;
                }
                kCases.back().push_back(kCase);
            }
            EXPECT_EQ(pkSuite->Attribute("tests"), std::to_string(kCases.back().size()));
            EXPECT_EQ(pkSuite->Attribute("failures"), std::to_string(stFailures));
            EXPECT_EQ(pkSuite->Attribute("timestamp"), "2027-01-01T20:15:07+00:00");
        }
        return kNames;
    }
};

TEST_F(VoJUnitReportTest, HasASuitePerKindWithACasePerFileAndLookup)
{
    VoHostReport kReport;
    kReport.m_kOptions.m_kMaterialPath = "C:\\m";
    kReport.m_llStartTime = 1798834507;  // 2027-01-01 20:15:07 UTC
    kReport.m_kFiles = {
        File(VO_HOST_PARSER_LIBRARY, "C:\\m\\Lib\\VC80\\p.dp9", VO_HOST_FILE_PARSED_NONE, {}),
        File(VO_HOST_SHADER_LIBRARY, "C:\\m\\Lib\\VC80\\<s & t>.dl9", VO_HOST_FILE_LOADED, {},
            0.25),
        File(VO_HOST_SHADER_LIBRARY, "C:\\m\\Lib\\VC80\\x.dl9", VO_HOST_FILE_FAILED,
            {"ERROR: ", "Shader program file \"x.vsh\" was not found\n", "did not register"},
            0.0126),
        // The loader names the file, then gives the system's words: the message is those.
        File(VO_HOST_SHADER_LIBRARY, "C:\\m\\Lib\\VC80\\y.dl9", VO_HOST_FILE_FAILED,
            {"Cannot load \"C:\\m\\Lib\\VC80\\y.dl9\": missing: z.dll\nmore"}),
        // A path outside the material path keeps its whole path, with '/'.
        File(VO_HOST_MATERIAL_LIBRARY, "D:\\o\\q.dlm", VO_HOST_FILE_LOADED, {}),
        File(VO_HOST_MATERIAL_LIBRARY, "", VO_HOST_FILE_LEFT_OUT,
            {"VoWin32FileFinder: C:\\m\\Lib\\VC80\\\x01.dlm is left out"}),
    };
    kReport.m_kMaterialLibraries = {
        VoHostMaterialLibrary{"C:\\m\\Lib\\VC80\\m.dlm", {"Stone"}}};
    kReport.m_kLookups = {VoHostLookup{"Stone", 0}, VoHostLookup{"Ch'rome", -1}};
    kReport.m_kScene.m_bRun = true;
    kReport.m_kScene.m_bRegistered = false;
    kReport.m_kScene.m_bUnRegistered = true;
    kReport.m_kScene.m_kReport = "The following shaders failed to load:\nCh'rome\n";

    VoTestXmlElement kRoot;
    std::string kError;
    const std::string kXml = VoFormatHostJUnit(kReport);
    ASSERT_TRUE(VoParseTestXml(kXml, kRoot, kError)) << kError << "\n" << kXml;
    EXPECT_EQ(kRoot.m_kName, "testsuites");
    EXPECT_EQ(kRoot.Attribute("tests"), "9");
    EXPECT_EQ(kRoot.Attribute("failures"), "6");
    EXPECT_EQ(kRoot.Attribute("time"), "0.263");
    ASSERT_EQ(kRoot.Children("testsuite").size(), 5u);
    EXPECT_EQ(kRoot.Children("testsuite")[1]->Attribute("time"), "0.263");
    const std::vector<const VoTestXmlElement*> kShaderCases =
        kRoot.Children("testsuite")[1]->Children("testcase");
    ASSERT_EQ(kShaderCases.size(), 3u);
    EXPECT_EQ(kShaderCases[0]->Attribute("time"), "0.250");
    EXPECT_EQ(kShaderCases[1]->Attribute("time"), "0.013");
    std::vector<std::vector<std::string>> kCases;
    EXPECT_THAT(Suites(kRoot, kCases),
        ElementsAre("parser libraries", "shader libraries", "material libraries", "lookups",
            "scene"));
    ASSERT_EQ(kCases.size(), 5u);
    EXPECT_THAT(kCases[0], ElementsAre("Lib/VC80/p.dp9: parsed no shaders (parsedNone): "));
    EXPECT_THAT(kCases[1],
        ElementsAre("Lib/VC80/<s & t>.dl9",
            "Lib/VC80/x.dl9: ERROR: Shader program file \"x.vsh\" was not found (failed): ERROR: "
            "Shader program file \"x.vsh\" was not found\ndid not register",
            "Lib/VC80/y.dl9: missing: z.dll (failed): Cannot load \"C:\\m\\Lib\\VC80\\y.dl9\": "
            "missing: z.dll\nmore"));
    EXPECT_THAT(kCases[2],
        ElementsAre("D:/o/q.dlm",
            "left out of the search: VoWin32FileFinder: C:\\m\\Lib\\VC80\\\\\\u0001.dlm is left "
            "out (leftOut): VoWin32FileFinder: C:\\m\\Lib\\VC80\\\\\\u0001.dlm is left out"));
    EXPECT_THAT(kCases[3],
        ElementsAre("Stone",
            "Ch'rome: No loaded material library offers the description Ch'rome (notFound): No "
            "loaded material library offers the description Ch'rome"));
    EXPECT_THAT(kCases[4],
        ElementsAre("RegisterMaterials: RegisterMaterials failed (registerMaterials): The "
                    "following shaders failed to load:\nCh'rome\n"));
}

TEST(VoJUnitFileTest, TheProgramWritesTheSampleTreesReport)
{
    VoTempTree kTree;
    const std::string kFile = kTree.Native("report.xml").string();
    VoHostProcess kHost;
    std::string kError;
    ASSERT_TRUE(
        kHost.Start(VoHostProcess::HostProgram(), {"--scene", "--junit", kFile}, {}, kError))
        << kError;
    EXPECT_EQ(kHost.Wait(60000, kError), 1) << kError;
    VoTestXmlElement kRoot;
    const std::string kXml = ReadAll(kTree.Native("report.xml"));
    ASSERT_TRUE(VoParseTestXml(kXml, kRoot, kError)) << kError << "\n" << kXml;
    std::vector<std::string> kCounts;
    for (const VoTestXmlElement* pkSuite : kRoot.Children("testsuite"))
    {
        kCounts.push_back(pkSuite->Attribute("name") + " " + pkSuite->Attribute("tests") +
            "/" + pkSuite->Attribute("failures"));
    }
    // The sample: a parser library that parses nothing, two shader libraries and one
    // material library that fail, Chrome found nowhere, so the registration fails on it.
    EXPECT_THAT(kCounts,
        ElementsAre("parser libraries 2/1", "shader libraries 4/2", "material libraries 5/1",
            "lookups 3/1", "scene 1/1"));
    bool bMetal = false;
    for (const VoTestXmlElement& kCase : kRoot.m_kChildren[2].m_kChildren)
    {
        if (kCase.Attribute("name").find("VoMetalMaterials.dlm") == std::string::npos)
            continue;
        bMetal = true;
        EXPECT_EQ(kCase.Attribute("name"), "Lib/VC80/VoMetalMaterials.dlm");
        ASSERT_EQ(kCase.Children("failure").size(), 1u);
        const VoTestXmlElement& kFailure = *kCase.Children("failure")[0];
        EXPECT_THAT(kFailure.m_kText, HasSubstr(VO_SAMPLE_MISSING_IMPORT));
        // The message is the system's words, which name the import, without the path.
        EXPECT_THAT(kFailure.Attribute("message"), HasSubstr(VO_SAMPLE_MISSING_IMPORT));
        EXPECT_THAT(kFailure.Attribute("message"), Not(HasSubstr("VoMetalMaterials")));
        EXPECT_EQ(kFailure.Attribute("type"), "failed");
    }
    EXPECT_TRUE(bMetal);

    // A report that cannot be written: a message, and a status of its own, which the
    // JSON (written after the report) gives too.
    VoHostProcess kRefused;
    ASSERT_TRUE(kRefused.Start(VoHostProcess::HostProgram(),
        {"--json", "--find", "Stone", "--junit", kTree.Root()}, {}, kError))
        << kError;
    std::string kLine;
    std::vector<std::string> kLines;
    while (kRefused.ReadLine(kLine, 60000))
        kLines.push_back(kLine);
    EXPECT_EQ(kRefused.Wait(60000, kError), 3) << kError;
    EXPECT_THAT(kLines,
        ::testing::Contains(
            HasSubstr("VoMaterialHost: cannot write the JUnit report " + kTree.Root())));
    EXPECT_THAT(kLines, ::testing::Contains(HasSubstr("\"exitStatus\":3,")));
}
}
