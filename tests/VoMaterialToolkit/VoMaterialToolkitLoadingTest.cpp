// Loading through the toolkit: parser, shader and material libraries below the material
// path, the material directory handed to the engine, and the fragment material caches.
// Library files are real (empty) files in a temporary tree; what loading one gives is
// scripted in the stand-in engine, whose call log shows what the toolkit asked for.

#include "VoTempTree.h"
#include "VoTestSupport.h"
#include "VoToolkitAccess.h"

#include <VoMainStandIn.h>
#include <VoMaterial.h>
#include <VoMaterialToolkit.h>
#include <VoWin32FileFinder.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

namespace
{
// These texts are compared with the start of a box up to and including the line feed, because the
// first library path begins directly behind it. The shader header is 55 characters long and the
// material header 57, and both count towards the 1023 characters a report may have.
const char SHADER_HEADER[] = "The following Orvanta Shader Libraries failed to load:\n";
const char PARSER_HEADER[] = "No shaders were parsed for the following shader libraries:\n";
const char MATERIAL_HEADER[] = "The following Orvanta Material Libraries failed to load:\n";

class VoMaterialToolkitLoadingTest : public VoTest
{
protected:
    void SetUp() override
    {
        // The base is set up first and the toolkit is created on top of it. The call log is
        // cleared last, so a test that expects an empty or exact log does not see the calls made
        // while the toolkit was being created.
        VoTest::SetUp();
        m_pkToolkit = VoMaterialToolkit::CreateToolkit();
        ASSERT_NE(m_pkToolkit, nullptr);
        // Joined with a backslash as the toolkit joins paths, on every platform.
        UseMaterialPath("m");
        VoMainStandIn::ClearCalls();
    }

    void TearDown() override
    {
        // The toolkit is destroyed before the base class tears down, the reverse of SetUp.
        // Destroying must also work when a test has already done it, as
        // StaticOperationsWithoutToolkitDoNothing does.
        VoMaterialToolkit::DestroyToolkit();
        VoTest::TearDown();
    }

    // Makes kRelative (below the tree's root) with its library directory the material
    // path of the helpers below.
    void UseMaterialPath(const std::string& kRelative)
    {
        // The relative form is kept beside the full one because files are made through the tree
        // with '/', while expected texts need the full path with the toolkit's backslashes. Later
        // AddLibrary and LibraryDirectory calls follow whatever was set here last.
        m_kMaterialRelative = kRelative;
        m_kMaterialPath = m_kTree.Path(kRelative);
        m_kTree.Dir(kRelative + "/Lib/VC80");
    }

    // The library directory as the toolkit builds it.
    std::string LibraryDirectory() const { return m_kMaterialPath + "\\Lib\\VC80\\"; }

    // Creates a library file below Lib/VC80 (relative, '/'-separated) and answers its full
    // path as the toolkit's finder reports it.
    std::string AddLibrary(const std::string& kRelative)
    {
        m_kTree.File(m_kMaterialRelative + "/Lib/VC80/" + kRelative);
        std::string kPath = LibraryDirectory() + kRelative;
        // Separators are changed only behind the library directory, so the tree's root keeps the
        // spelling the toolkit was given. "sub/nothing.DP9" becomes "sub\nothing.DP9" behind
        // "\Lib\VC80\".
        std::replace(kPath.begin() + LibraryDirectory().size(), kPath.end(), '/', '\\');
        return kPath;
    }

    // The files of one extension in the order the finder hands them out.
    std::vector<std::string> FinderOrder(const char* pcExtension) const
    {
        // Expected lists are built with the same finder class the toolkit uses, because the order
        // of directory entries belongs to the file system and a fixed order would hold on some
        // machines only. The second argument makes it descend into subdirectories. The extension
        // matches in any case, so ".dp9" also finds "nothing.DP9".
        VoWin32FileFinder kFinder(LibraryDirectory().c_str(), true, pcExtension);
        std::vector<std::string> kPaths;
        while (VoWin32FoundFile* pkFile = kFinder.GetNextFile())
            kPaths.push_back(pkFile->m_strPath);
        return kPaths;
    }

    std::string ShaderCall(const std::string& kPath, bool bLoaded) const
    {
        return "VoShaderFactory::LoadAndRegisterShaderLibrary(\"" + kPath + "\", 1, {\"" +
            m_kMaterialPath + "\"}, true) -> " + (bLoaded ? "true" : "false");
    }

    std::string ParserCall(const std::string& kPath, unsigned int uiParsed) const
    {
        // Unlike the shader call, the parser call gets the material path as a plain string and
        // answers with the number of shaders parsed, so the result is a count and not true or
        // false.
        return "VoShaderFactory::LoadAndRunParserLibrary(\"" + kPath + "\", \"" +
            m_kMaterialPath + "\", true) -> " + std::to_string(uiParsed);
    }

    static std::string MaterialCall(const std::string& kPath, bool bLoaded)
    {
        return "VoMaterialLibrary::LoadMaterialLibraryDLL(\"" + kPath + "\") -> " +
            (bLoaded ? "true" : "false");
    }

    static VoScriptedLoader& Script() { return VoMainStandIn::GetScriptedLoader(); }

    VoTempTree m_kTree;
    // The toolkit class owns this object, since DestroyToolkit takes no pointer. After a destroy
    // the pointer is stale until CreateToolkit is called and its result stored here again.
    VoMaterialToolkit* m_pkToolkit = 0;
    std::string m_kMaterialPath;
    std::string m_kMaterialRelative;
};

// ---- Shader and parser libraries ----

TEST_F(VoMaterialToolkitLoadingTest, EmptyLibraryDirectoryLoadsNothingQuietly)
{
    // Finding no library counts as success: the result turns false for a library that was tried
    // and failed or was left out, not for an empty directory.
    EXPECT_TRUE(m_pkToolkit->LoadFromDLL(m_kMaterialPath.c_str()));
    EXPECT_THAT(Outputs(), IsEmpty());
    EXPECT_THAT(CallsStartingWith({"VoShaderFactory::Load", "VoMaterialLibrary::Load"}),
        IsEmpty());
}

TEST_F(VoMaterialToolkitLoadingTest, FailedShaderLibrariesAreLoggedAndShownInOneBox)
{
    // These two get no script entry, so loading them fails. The other three are scripted to load,
    // which shows that a failure in the middle does not stop the search.
    std::vector<std::string> kFailing = {AddLibrary("b.dl9"), AddLibrary("d.dl9")};
    for (const char* pcName : {"a.dl9", "c.dl9", "e.dl9"})
        Script().SetShaderLibrary(AddLibrary(pcName).c_str(), true);

    EXPECT_FALSE(m_pkToolkit->LoadFromDLL(m_kMaterialPath.c_str()));

    std::string kExpected = SHADER_HEADER;
    std::vector<std::string> kExpectedCalls;
    for (const std::string& kPath : FinderOrder(".dl9"))
    {
        // The expected box text and the expected calls grow in one pass over the finder's order,
        // so the box must list the failed paths in the order they were tried, while the call list
        // holds the loaded ones as well.
        bool bLoads = std::find(kFailing.begin(), kFailing.end(), kPath) == kFailing.end();
        if (!bLoads)
            kExpected += kPath + "\n";
        kExpectedCalls.push_back(ShaderCall(kPath, bLoads));
    }
    // The log gets one entry per failed library, without its path. The paths appear in the box, of
    // which there is one for both failures together.
    EXPECT_THAT(Logs(),
        ElementsAre("Failed to load shader library!", "Failed to load shader library!"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].m_kTitle, "Failure Loading Shader Libraries");
    EXPECT_EQ(Boxes()[0].m_kText, kExpected);
    // Every library gets the material path itself as its one directory, in finder order.
    EXPECT_THAT(CallsStartingWith({"VoShaderFactory::LoadAndRegisterShaderLibrary"}),
        ElementsAreArray(kExpectedCalls));
}

TEST_F(VoMaterialToolkitLoadingTest, ParsersRunFirstAndThoseParsingNothingAreShown)
{
    std::string kParses = AddLibrary("parses.dp9");
    // This file lies in a subdirectory and has its extension in capitals, so it also proves that
    // the parser search descends and ignores case.
    std::string kParsesNothing = AddLibrary("sub/nothing.DP9");
    std::string kShader = AddLibrary("shader.dl9");
    Script().SetParserLibrary(kParses.c_str(), 12);
    Script().SetParserLibrary(kParsesNothing.c_str(), 0);
    Script().SetShaderLibrary(kShader.c_str(), true);

    // A parser that yields no shaders gets a box but does not fail the load; the result depends on
    // the shader libraries, and the one here loads.
    EXPECT_TRUE(m_pkToolkit->LoadFromDLL(m_kMaterialPath.c_str()));

    std::vector<std::string> kParsers = FinderOrder(".dp9");
    ASSERT_EQ(kParsers.size(), 2u);
    std::vector<std::string> kExpectedCalls;
    std::vector<std::string> kExpectedLogs;
    for (const std::string& kPath : kParsers)
    {
        unsigned int uiParsed = kPath == kParses ? 12 : 0;
        kExpectedCalls.push_back(ParserCall(kPath, uiParsed));
        kExpectedLogs.push_back("Parsed " + std::to_string(uiParsed) + " shaders!\n");
    }
    // The shader call is appended after both parser calls and the matcher compares in order, so a
    // shader library loaded before the last parser has run would fail the test.
    kExpectedCalls.push_back(ShaderCall(kShader, true));
    EXPECT_THAT(CallsStartingWith({"VoShaderFactory::LoadAndRunParserLibrary",
                    "VoShaderFactory::LoadAndRegisterShaderLibrary"}),
        ElementsAreArray(kExpectedCalls));
    EXPECT_THAT(Logs(), ElementsAreArray(kExpectedLogs));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].m_kTitle, "Failure Parsing Files For Shader Libraries");
    EXPECT_EQ(Boxes()[0].m_kText, std::string(PARSER_HEADER) + kParsesNothing + "\n");
}

TEST_F(VoMaterialToolkitLoadingTest, LibrariesAreMatchedByTheEndOfTheirNameInAnyCase)
{
    std::vector<std::string> kFound = {AddLibrary("UPPER.DL9"), AddLibrary("Mixed.dL9"),
        AddLibrary("deep/er/inner.dl9")};
    // None of these may be asked for: "a.dl9.bak" has the extension in the middle, "dl9" has no
    // dot, "b.dl90" goes on behind it, and folder.dl9 is a directory and not a file.
    AddLibrary("a.dl9.bak");
    AddLibrary("dl9");
    AddLibrary("b.dl90");
    m_kTree.Dir("m/Lib/VC80/folder.dl9");

    m_pkToolkit->LoadFromDLL(m_kMaterialPath.c_str());

    std::vector<std::string> kAsked;
    for (const std::string& kCall :
        CallsStartingWith({"VoShaderFactory::LoadAndRegisterShaderLibrary"}))
    {
        // The library path is the first quoted argument of a call. The start is set one past the
        // first quote and the length runs up to the next one, so from (\"C:\t\UPPER.DL9\", 1, ...)
        // only the path between the quotes remains.
        size_t stStart = kCall.find('"') + 1;
        kAsked.push_back(kCall.substr(stStart, kCall.find('"', stStart) - stStart));
    }
    // The comparison ignores order because kFound is in the order of creation, which need not be
    // the finder's.
    EXPECT_THAT(kAsked, UnorderedElementsAreArray(kFound));
}

TEST_F(VoMaterialToolkitLoadingTest, DanglingLibraryLinkIsTriedAndReportedAsFailed)
{
    // Making a link can be refused, for instance for want of a privilege on Windows, so the test
    // is skipped there and does not fail.
    if (!m_kTree.Link("m/Lib/VC80/gone.dl9", "nothere.dl9", false))
        GTEST_SKIP() << "this test process cannot make links here";
    std::string kGone = LibraryDirectory() + "gone.dl9";
    EXPECT_FALSE(m_pkToolkit->LoadFromDLL(m_kMaterialPath.c_str()));
    // The link's target does not exist, yet the finder still hands the link out. The toolkit must
    // try it and report it under the link's own path, so that a broken installation is noticed and
    // not silently passed over.
    EXPECT_THAT(CallsStartingWith({"VoShaderFactory::LoadAndRegisterShaderLibrary"}),
        ElementsAre(ShaderCall(kGone, false)));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].m_kText, SHADER_HEADER + kGone + "\n");
}

// A report that would pass its 1023 characters lists a first part of the failed paths,
// each whole, then says how many more there are; the log names each one it leaves out,
// and the line of the search's left-out entries always fits.
TEST_F(VoMaterialToolkitLoadingTest, FullReportCountsWhatItDoesNotListAndKeepsTheLeftOutLine)
{
    // Each failed path takes a line of m_stLineLength characters with its line feed.
    struct Case
    {
        // A row makes m_uiFailing libraries that fail to load and, with m_bLeftOut, one more file
        // in a directory too long to be searched, which adds the second closing line to the box.
        const char* m_pcExtension;
        const char* m_pcHeader;
        unsigned int m_uiFailing;
        size_t m_stLineLength;
        bool m_bLeftOut;
        unsigned int m_uiListed;  // 0: as many as fit
    };
    // Worked through: the third row has 55 characters of header and four lines of 236, which makes
    // 999. The line for one more library takes 40 and the line for the directory 67, together 1106
    // and over 1023. With three lines it is 763 + 107 = 870, so three are listed and two are
    // counted. In the first row nine lines give 955 and, with the closing line of 41, 996; a tenth
    // would not fit.
    const Case akCases[] = {
        {".dl9", SHADER_HEADER, 20, 100, false, 0},
        {".dlm", MATERIAL_HEADER, 6, 240, true, 0},
        // Four lines fit, but not with the two last lines: one is given back.
        {".dl9", SHADER_HEADER, 5, 236, true, 3},
    };
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(
            std::string(kCase.m_pcExtension) + " " + std::to_string(kCase.m_uiFailing));
        // A tree of its own for each case: one with a path beyond 260 characters cannot
        // be removed everywhere.
        UseMaterialPath("m" + std::to_string(&kCase - akCases));
        ClearOutputs();
        // The name fills what the line has left after the line feed, the directory and the four
        // characters of the extension. With a directory of 50 characters, a line of 100 gives a
        // name of 45.
        const size_t stNameLength = kCase.m_stLineLength - 1 - LibraryDirectory().size() - 4;
        // The subtraction is unsigned: if the temporary directory is longer than the line allows,
        // the result wraps to a huge number. This stops the test before it tries to build such a
        // name.
        ASSERT_LT(stNameLength, kCase.m_stLineLength);
        for (unsigned int ui = 0; ui < kCase.m_uiFailing; ++ui)
        {
            // Names differ by their letter, 'a' for the first library and 't' for the twentieth,
            // so each has a path of its own and all paths have the same length.
            AddLibrary(
                std::string(stNameLength, static_cast<char>('a' + ui)) + kCase.m_pcExtension);
        }
        // 250 letters are a valid name for one directory, but with the 10 characters of
        // "\Lib\VC80\" in front the path has at least 260 and cannot be searched. The file in it
        // must therefore not turn up among the failed libraries, which the size check below
        // confirms.
        if (kCase.m_bLeftOut)
            AddLibrary(std::string(250, 'z') + "/x" + kCase.m_pcExtension);
        std::vector<std::string> kFailed = FinderOrder(kCase.m_pcExtension);
        ASSERT_EQ(kFailed.size(), kCase.m_uiFailing);

        // In the .dlm row no shader library failed to load. The result is false all the same,
        // because the shader search cannot enter the long directory either.
        EXPECT_FALSE(m_pkToolkit->LoadFromDLL(m_kMaterialPath.c_str()));
        std::string kText;
        for (const VoOutputEvent& kBox : Boxes())
        {
            // The right box is picked by its header because the long directory makes the other
            // kinds show a box as well. Those list no library and open with different words, so
            // the header occurs at position 0 in one kind only.
            if (kBox.m_kText.rfind(kCase.m_pcHeader, 0) == 0)
                kText = kBox.m_kText;
        }
        ASSERT_FALSE(kText.empty());
        EXPECT_LE(kText.size(), 1023u);
        std::string kExpected = kCase.m_pcHeader;
        unsigned int uiListed = 0;
        // The number of listed paths is read from the box itself: as long as the next failed path
        // with its line feed stands right behind the text matched so far, it is taken over.
        // kExpected grows by matched text only, so its length stays a valid position in kText. A
        // path that was cut would end the loop and make the final comparison fail.
        while (uiListed < kFailed.size() &&
            kText.compare(kExpected.size(), kFailed[uiListed].size() + 1,
                kFailed[uiListed] + "\n") == 0)
            kExpected += kFailed[uiListed++] + "\n";
        // At least one path must be listed and at least one must be missing; otherwise the row
        // would not produce a full box and would prove nothing about the closing lines.
        EXPECT_GE(uiListed, 1u);
        EXPECT_LT(uiListed, kFailed.size());
        EXPECT_TRUE(kCase.m_uiListed == 0 || uiListed == kCase.m_uiListed) << uiListed;
        kExpected += "... and " + std::to_string(kFailed.size() - uiListed) +
            " more (the log names each one)\n";
        // The directory beyond 259 characters cannot be searched at all.
        if (kCase.m_bLeftOut)
            kExpected +=
                "Directories that could not be searched: 1 (the log names each one)\n";
        EXPECT_EQ(kText, kExpected);
        const std::vector<std::string> kLogs = Logs();
        for (size_t st = uiListed; st < kFailed.size(); ++st)
        {
            // Each path the box does not list must have exactly one log entry of its own. The line
            // feed is part of the search text, so a path matches only up to its end.
            EXPECT_EQ(std::count_if(kLogs.begin(), kLogs.end(),
                          [&](const std::string& kLog) {
                              return kLog.find("box is full; it counts but does not list " +
                                         kFailed[st] + "\n") != std::string::npos;
                          }),
                1)
                << kFailed[st];
        }
    }
}

TEST_F(VoMaterialToolkitLoadingTest, WithoutShaderFactoryOnlyTheBoxAndMaterialsRemain)
{
    AddLibrary("p.dp9");
    AddLibrary("s.dl9");
    std::string kMaterial = AddLibrary("m.dlm");
    Script().SetMaterialLibrary(kMaterial.c_str(), true);
    // Without the factory neither the parser nor the shader library is asked for, and one box
    // stands for both. Material libraries do not need the factory, so m.dlm still loads, but the
    // load as a whole answers false.
    VoMainStandIn::SetShaderFactoryPresent(false);

    EXPECT_FALSE(m_pkToolkit->LoadFromDLL(m_kMaterialPath.c_str()));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].m_kText, "No shader-capable renderer libraries have been loaded");
    EXPECT_EQ(Boxes()[0].m_kTitle, "Failure Loading Shader Libraries");
    EXPECT_THAT(Logs(), IsEmpty());
    EXPECT_THAT(CallsStartingWith({"VoShaderFactory::Load", "VoMaterialLibrary::Load"}),
        ElementsAre(MaterialCall(kMaterial, true)));
}

TEST_F(VoMaterialToolkitLoadingTest, ReloadBeforeAnyLoadShowsTheMissingPathBox)
{
    // The factory is present here, so the box comes from the missing path although its text is the
    // same as without a factory. The path is checked first: the factory is not even asked for.
    VoMaterialToolkit::ReloadShaders();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].m_kText, "No shader-capable renderer libraries have been loaded");
    EXPECT_THAT(CallsStartingWith({"VoShaderFactory::GetInstance"}), IsEmpty());
}

TEST_F(VoMaterialToolkitLoadingTest, ParseWithoutFactoryIsAnAssertedCallerError)
{
    VoMainStandIn::SetShaderFactoryPresent(false);
    AddLibrary("p.dp9");
    // LoadFromDLL finds out about an absent factory before it parses, so this case is reached by
    // calling the parsing step directly. It must assert, answer false and leave the parser library
    // alone.
    EXPECT_FALSE(ToolkitAccess::CallParseNPShaders(m_pkToolkit, LibraryDirectory().c_str(),
        m_kMaterialPath.c_str()));
    EXPECT_EQ(TakeAssertExpressions(), VoAsserted({"pkFactory"}));
    EXPECT_THAT(CallsStartingWith({"VoShaderFactory::LoadAndRunParserLibrary"}), IsEmpty());
}

// ---- Material libraries ----

TEST_F(VoMaterialToolkitLoadingTest, MaterialsWithoutPathShowTheirOwnBox)
{
    // No LoadFromDLL has run, so no material path exists. The step stops at its box and makes no
    // engine call.
    ToolkitAccess::CallLoadMaterials(m_pkToolkit);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].m_kText, "No material-capable renderer libraries have been loaded");
    EXPECT_EQ(Boxes()[0].m_kTitle, "Failure Loading Material Libraries");
    EXPECT_THAT(Logs(), IsEmpty());
    EXPECT_THAT(VoMainStandIn::GetCalls(), IsEmpty());
}

TEST_F(VoMaterialToolkitLoadingTest, FailedMaterialLibraryIsListedAndOthersStillLoad)
{
    std::string kFirst = AddLibrary("first.dlm");
    // This one gets no script entry and fails. Its path also checks a subdirectory and an
    // extension in capitals, and its failure must not keep the others from being tried.
    std::string kSecond = AddLibrary("nested/SECOND.DLM");
    std::string kThird = AddLibrary("third.Dlm");
    std::string kShader = AddLibrary("s.dl9");
    Script().SetMaterialLibrary(kFirst.c_str(), true, {"one"});
    Script().SetMaterialLibrary(kThird.c_str(), true, {"three"});
    Script().SetShaderLibrary(kShader.c_str(), true);

    // Shader libraries all loaded: the material failure does not change the result.
    EXPECT_TRUE(m_pkToolkit->LoadFromDLL(m_kMaterialPath.c_str()));

    std::vector<std::string> kExpectedCalls;
    for (const std::string& kPath : FinderOrder(".dlm"))
        kExpectedCalls.push_back(MaterialCall(kPath, kPath != kSecond));
    EXPECT_THAT(CallsStartingWith({"VoMaterialLibrary::LoadMaterialLibraryDLL"}),
        ElementsAreArray(kExpectedCalls));
    EXPECT_THAT(Logs(), ElementsAre("Failed to load material library!"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].m_kTitle, "Failure Loading Material Libraries");
    EXPECT_EQ(Boxes()[0].m_kText, std::string(MATERIAL_HEADER) + kSecond + "\n");
    // The two libraries that loaded are counted; the one that failed leaves no entry behind.
    EXPECT_EQ(m_pkToolkit->GetLibraryCount(), 2u);
}

// ---- The material path ----

TEST_F(VoMaterialToolkitLoadingTest, SecondLoadReplacesThePathAndSearchesAgain)
{
    std::string kFirstShader = AddLibrary("a.dl9");
    Script().SetShaderLibrary(kFirstShader.c_str(), true);
    EXPECT_TRUE(m_pkToolkit->LoadFromDLL(m_kMaterialPath.c_str()));

    std::string kOtherPath = m_kTree.Path("other");
    // The file is made by hand because AddLibrary works below the fixture's own material path,
    // which stays at "m". It has no script entry, hence the false result of the second load.
    m_kTree.File("other/Lib/VC80/b.dl9");
    std::string kSecondShader = kOtherPath + "\\Lib\\VC80\\b.dl9";
    VoMainStandIn::ClearCalls();
    EXPECT_FALSE(m_pkToolkit->LoadFromDLL(kOtherPath.c_str()));
    EXPECT_STREQ(ToolkitAccess::MaterialPath(m_pkToolkit), kOtherPath.c_str());
    // The calls were cleared between the loads, so this also shows that the first path's a.dl9 is
    // not asked for again and that the directory list holds the new path alone.
    EXPECT_THAT(CallsStartingWith({"VoShaderFactory::LoadAndRegisterShaderLibrary"}),
        ElementsAre("VoShaderFactory::LoadAndRegisterShaderLibrary(\"" + kSecondShader +
            "\", 1, {\"" + kOtherPath + "\"}, true) -> false"));

    VoMemBlockInfo kInfo;
    // The stored path is a tracked block allocated in LoadFromDLL, which means the toolkit keeps
    // its own copy and the caller's string may go away after the call.
    ASSERT_TRUE(VoMemTracker::GetBlockInfo(ToolkitAccess::MaterialPath(m_pkToolkit), kInfo));
    EXPECT_STREQ(kInfo.m_pcFunction, "VoMaterialToolkit::LoadFromDLL");
}

TEST_F(VoMaterialToolkitLoadingTest, TrailingBackslashGivesADoubledOne)
{
    AddLibrary("x.dl9");
    std::string kPath = m_kMaterialPath + "\\";
    // The toolkit puts "\Lib\VC80\" behind the path without looking at how it ends, so "m\"
    // becomes "m\\Lib\VC80\". The library is still found, as Windows takes repeated separators as
    // one.
    m_pkToolkit->LoadFromDLL(kPath.c_str());
    std::vector<std::string> kCalls =
        CallsStartingWith({"VoShaderFactory::LoadAndRegisterShaderLibrary"});
    ASSERT_EQ(kCalls.size(), 1u);
    EXPECT_NE(kCalls[0].find(m_kMaterialPath + "\\\\Lib\\VC80\\x.dl9"), std::string::npos);
}

TEST_F(VoMaterialToolkitLoadingTest, MaterialPathTooLongForTheLibraryDirectoryIsRefused)
{
    struct Case
    {
        size_t m_stLength;
        bool m_bSearched;
    };
    // From 260 characters on, each loading step also asserts its precondition.
    for (const Case& kCase :
        {Case{249, true}, Case{250, false}, Case{259, false}, Case{300, false}})
    {
        SCOPED_TRACE(kCase.m_stLength);
        ClearOutputs();
        VoMainStandIn::ClearCalls();
        // The padded path names a directory that does not exist. At 249 the search therefore finds
        // nothing, which is a success without any log, so the other rows differ by their length
        // alone.
        std::string kPath =
            m_kMaterialPath + std::string(kCase.m_stLength - m_kMaterialPath.size(), 'x');
        ASSERT_EQ(kPath.size(), kCase.m_stLength);

        EXPECT_EQ(m_pkToolkit->LoadFromDLL(kPath.c_str()), kCase.m_bSearched);
        if (kCase.m_bSearched)
        {
            EXPECT_THAT(Logs(), IsEmpty());
        }
        else
        {
            // The prefixes cover both classes whole, so a refused path must not lead to a single
            // call on the factory or the material libraries. The refusal is logged and shows no
            // box.
            EXPECT_THAT(CallsStartingWith({"VoShaderFactory::", "VoMaterialLibrary::"}),
                IsEmpty());
            EXPECT_THAT(Boxes(), IsEmpty());
            std::vector<std::string> kLogs = Logs();
            // One entry comes from the shader step and one from the material step: the second runs
            // and refuses the path by itself even though the first already failed.
            ASSERT_EQ(kLogs.size(), 2u);
            EXPECT_EQ(kLogs[0].rfind("VoMaterialToolkit::LoadShaders: the material path has " +
                              std::to_string(kCase.m_stLength) + " characters",
                          0),
                0u)
                << kLogs[0];
            EXPECT_EQ(kLogs[1].rfind("VoMaterialToolkit::LoadMaterials:", 0), 0u) << kLogs[1];
        }
        std::vector<std::string> kAsserts;
        if (kCase.m_stLength >= 260)
            kAsserts = {"strlen(m_pcMaterialPath) < 260", "strlen(m_pcMaterialPath) < 260"};
        EXPECT_EQ(TakeAssertExpressions(), VoAsserted(kAsserts));
    }
}

TEST_F(VoMaterialToolkitLoadingTest, LibrariesLeftOutOfTheSearchFailEachKind)
{
    // Lengths of an existing material path: from 245 on, "\\Lib\\VC80\\a.dl9" does not
    // fit in 259 characters; at 249 not even the search pattern of the directory does.
    struct Case
    {
        size_t m_stLength;
        bool m_bLeftOut;
    };
    // "\Lib\VC80\a.dl9" takes 15 characters: 244 + 15 = 259 fits and 245 + 15 = 260 does not. At
    // 249 the directory alone has 259, so no character is left for a search pattern.
    for (const Case& kCase : {Case{244, false}, Case{245, true}, Case{249, true}})
    {
        SCOPED_TRACE(kCase.m_stLength);
        ClearOutputs();
        VoMainStandIn::ClearCalls();
        // The name is what remains after the root and one separator. With a root of 40 characters,
        // 244 gives a name of 203.
        std::string kName(kCase.m_stLength - m_kTree.Root().size() - 1, 'p');
        for (const char* pcFile : {"a.dp9", "a.dl9", "a.dlm"})
            m_kTree.File(kName + "/Lib/VC80/" + pcFile);
        // The tree may fail to make a file with such a long path without saying so. The material
        // file is made last and stands for the three, which have the same length.
        if (!fs::exists(m_kTree.Native(kName + "/Lib/VC80/a.dlm")))
            GTEST_SKIP() << "paths beyond 260 characters cannot be made here";
        std::string kPath = m_kTree.Path(kName);
        ASSERT_EQ(kPath.size(), kCase.m_stLength);
        std::string kLibrary = kPath + "\\Lib\\VC80\\";
        // All three libraries are scripted to succeed, so in the rows with left-out entries a
        // false result or a box can come from the search alone and not from a failed load.
        Script().SetParserLibrary((kLibrary + "a.dp9").c_str(), 3);
        Script().SetShaderLibrary((kLibrary + "a.dl9").c_str(), true);
        Script().SetMaterialLibrary((kLibrary + "a.dlm").c_str(), true);

        EXPECT_EQ(m_pkToolkit->LoadFromDLL(kPath.c_str()), !kCase.m_bLeftOut);
        if (!kCase.m_bLeftOut)
        {
            EXPECT_THAT(Boxes(), IsEmpty());
            EXPECT_EQ(VoMaterialToolkit::GetLeftOutCount(VoMaterialToolkit::SHADER_LIBRARIES),
                0u);
            // The shortened prefix "LoadAndR" matches both LoadAndRunParserLibrary and
            // LoadAndRegisterShaderLibrary, so the 3 stands for one parser, one shader and one
            // material library.
            EXPECT_EQ(CallsStartingWith(
                          {"VoShaderFactory::LoadAndR", "VoMaterialLibrary::Load"})
                          .size(),
                3u);
            continue;
        }
        EXPECT_THAT(CallsStartingWith(
                        {"VoShaderFactory::LoadAndR", "VoMaterialLibrary::Load"}),
            IsEmpty());
        // Per search the finder's entry and the toolkit's, which says where the count
        // goes; then one box per kind that names the loss.
        std::vector<std::string> kLogs = Logs();
        ASSERT_EQ(kLogs.size(), 6u);
        const char* apcExtensions[] = {".dp9", ".dl9", ".dlm"};
        const std::string kTitles[] = {"Failure Parsing Files For Shader Libraries",
            "Failure Loading Shader Libraries", "Failure Loading Material Libraries"};
        // Entries come in pairs in the order the searches run. For st = 1, entry 2 is the finder's
        // and entry 3 the toolkit's for ".dl9".
        for (size_t st = 0; st < 3; ++st)
        {
            EXPECT_THAT(kLogs[2 * st],
                ::testing::StartsWith("VoWin32FileFinder: " + kLibrary));
            EXPECT_THAT(kLogs[2 * st + 1],
                ::testing::StartsWith(std::string("VoMaterialToolkit: the search for \"*") +
                    apcExtensions[st] + "\" below " + kLibrary + " left out 1 entry; the \"" +
                    kTitles[st] + "\" box counts it"));
        }
        // The same toolkit runs the rows one after the other and the count is 1 in both left-out
        // rows, so it belongs to the latest load and does not add up over several.
        for (VoMaterialToolkit::LibraryKind eKind : {VoMaterialToolkit::PARSER_LIBRARIES,
                 VoMaterialToolkit::SHADER_LIBRARIES, VoMaterialToolkit::MATERIAL_LIBRARIES})
            EXPECT_EQ(VoMaterialToolkit::GetLeftOutCount(eKind), 1u);
        // At 245 each library is left out; at 249 the directory cannot be searched. The
        // boxes name no library, so none opens with the words for a list of them.
        const std::string kLine = kCase.m_stLength == 245
            ? "Entries left out of the search: 1 (the log names each one)\n"
            : "Directories that could not be searched: 1 (the log names each one)\n";
        // Title and text are joined so that one ordered comparison checks the number of boxes,
        // their order and their whole content.
        std::vector<std::string> kBoxes;
        for (const VoOutputEvent& kBox : Boxes())
            kBoxes.push_back(kBox.m_kTitle + "|" + kBox.m_kText);
        EXPECT_THAT(kBoxes,
            ElementsAre("Failure Parsing Files For Shader Libraries|The search for "
                        "shader-parser libraries left some out:\n" +
                    kLine,
                "Failure Loading Shader Libraries|The search for Orvanta Shader Libraries "
                "left some out:\n" +
                    kLine,
                "Failure Loading Material Libraries|The search for Orvanta Material "
                "Libraries left some out:\n" +
                    kLine));
    }
}

TEST_F(VoMaterialToolkitLoadingTest, LeftOutEntriesFailTheirKindWhicheverAllocationFails)
{
    // Below a material path of 240 characters a.dp9, a.dl9 and a.dlm fit in 259, names
    // of ten characters and more do not. One case leaves a shader library out, one a
    // material library. Whichever allocation of the load fails (the note of what the
    // search left out among them), that kind's box counts the entry, and a shader library
    // left out fails the load.
    struct Case
    {
        const char* m_pcShader;
        const char* m_pcMaterial;
        const char* m_pcTitle;
        // The expected result also tells the rows apart: true means that the material library is
        // the one left out. The name letter and the existence check below rely on that.
        bool m_bResult;
    };
    const Case akCases[] = {
        {"abcdefghij.dl9", "a.dlm", "Failure Loading Shader Libraries", false},
        {"a.dl9", "abcdefghij.dlm", "Failure Loading Material Libraries", true},
    };
    const std::string kLeftOutLine =
        "Entries left out of the search: 1 (the log names each one)\n";
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_pcTitle);
        // Each row has its own letter, so it works in a directory of its own and does not find the
        // files of the row before.
        std::string kName(240 - m_kTree.Root().size() - 1, kCase.m_bResult ? 'q' : 'p');
        for (const char* pcFile : {"a.dp9", kCase.m_pcShader, kCase.m_pcMaterial})
            m_kTree.File(kName + "/Lib/VC80/" + pcFile);
        const std::string kPath = m_kTree.Path(kName);
        ASSERT_EQ(kPath.size(), 240u);
        const std::string kLibrary = kPath + "\\Lib\\VC80\\";
        if (!fs::exists(m_kTree.Native(kName + "/Lib/VC80/abcdefghij." +
                std::string(kCase.m_bResult ? "dlm" : "dl9"))))
            GTEST_SKIP() << "paths beyond 260 characters cannot be made here";

        // A fresh engine and toolkit for each load, with uiFail-th allocation failing.
        auto kLoad = [&](unsigned int uiFail) {
            VoMaterialToolkit::DestroyToolkit();
            VoMainStandIn::Reset();
            VoMainStandIn::SetLibraryLoader(&Script());
            Script().SetParserLibrary((kLibrary + "a.dp9").c_str(), 3);
            Script().SetShaderLibrary((kLibrary + "a.dl9").c_str(), true);
            Script().SetMaterialLibrary((kLibrary + "a.dlm").c_str(), true);
            m_pkToolkit = VoMaterialToolkit::CreateToolkit();
            ClearOutputs();
            // Counting starts here, behind the creation of the toolkit, so 1 is the first
            // allocation of the load itself. 0 means that none fails, and it is set again right
            // after the load so the checks are not hit.
            VoMemTracker::FailAllocation(uiFail);
            bool bResult = m_pkToolkit && m_pkToolkit->LoadFromDLL(kPath.c_str());
            VoMemTracker::FailAllocation(0);
            // A refused allocation may raise asserts on its way. They are taken and dropped,
            // because this test is about the box and the result.
            TakeAsserts();
            return bResult;
        };
        unsigned int uiBefore = VoMemTracker::GetAllocationCount();
        ASSERT_EQ(kLoad(0), kCase.m_bResult);
        // The difference covers the whole of kLoad, including the creation of the toolkit, so it
        // is no smaller than the number of allocations in the load. If it is larger, the last
        // rounds simply run without a failure.
        unsigned int uiAllocations = VoMemTracker::GetAllocationCount() - uiBefore;

        bool bNoteRefused = false;
        for (unsigned int uiFail = 1; uiFail <= uiAllocations; ++uiFail)
        {
            SCOPED_TRACE(uiFail);
            bool bResult = kLoad(uiFail);
            std::vector<std::string> kLogs = Logs();
            auto kLogged = [&](const char* pcText) {
                return std::any_of(kLogs.begin(), kLogs.end(), [&](const std::string& kLog) {
                    return kLog.find(pcText) != std::string::npos;
                });
            };
            // When the copy of the path fails, the load ends before any search, so there is
            // nothing left out to count and no box to expect.
            if (kLogged("no memory to copy the material path"))
            {
                EXPECT_FALSE(bResult);
                continue;
            }
            // With a shader library left out, the load must be false whichever allocation fails.
            // In the material row the result is left open here, since the failure may hit the
            // shader step instead.
            if (!kCase.m_bResult)
            {
                EXPECT_FALSE(bResult);
            }
            std::vector<std::string> kTexts;
            for (const VoOutputEvent& kBox : Boxes())
            {
                if (kBox.m_kTitle == kCase.m_pcTitle)
                    kTexts.push_back(kBox.m_kText);
            }
            // The kind's box must appear exactly once and close with the count. What stands before
            // that line is not fixed, because a failed allocation can change it.
            ASSERT_EQ(kTexts.size(), 1u);
            EXPECT_THAT(kTexts[0], ::testing::EndsWith(kLeftOutLine));
            // When just the finder's note is refused, nothing else may suffer: the result is the
            // same as without a failure, and no other kind shows a box.
            if (kLogged("no memory for the note of what this finder leaves out"))
            {
                bNoteRefused = true;
                EXPECT_EQ(bResult, kCase.m_bResult);
                EXPECT_EQ(Boxes().size(), 1u);
            }
        }
        // Guards the sweep itself: if no round hit the note's allocation, the case this test was
        // made for would go untested without anyone noticing.
        EXPECT_TRUE(bNoteRefused) << "no load had the note's allocation fail";
    }
}

TEST_F(VoMaterialToolkitLoadingTest, NullOrEmptyPathChangesNothing)
{
    // A first load gives the toolkit a path, so the checks at the end can tell an untouched path
    // from one that was never set.
    m_pkToolkit->LoadFromDLL(m_kMaterialPath.c_str());
    VoMainStandIn::ClearCalls();
    for (const char* pcPath : {static_cast<const char*>(0), ""})
    {
        EXPECT_FALSE(m_pkToolkit->LoadFromDLL(pcPath));
        EXPECT_EQ(TakeAssertExpressions(),
            VoAsserted({"pcMaterialPath && strlen(pcMaterialPath) != 0"}));
    }
    EXPECT_STREQ(ToolkitAccess::MaterialPath(m_pkToolkit), m_kMaterialPath.c_str());
    EXPECT_THAT(VoMainStandIn::GetCalls(), IsEmpty());
}

TEST_F(VoMaterialToolkitLoadingTest, FailedPathCopyKeepsTheOldPath)
{
    m_pkToolkit->LoadFromDLL(m_kMaterialPath.c_str());
    VoMainStandIn::ClearCalls();
    // The next allocation is the copy of "elsewhere". The old path is still readable afterwards,
    // so the toolkit must have its new copy before it lets go of the old one.
    VoMemTracker::FailAllocation(1);
    EXPECT_FALSE(m_pkToolkit->LoadFromDLL("elsewhere"));
    EXPECT_STREQ(ToolkitAccess::MaterialPath(m_pkToolkit), m_kMaterialPath.c_str());
    EXPECT_THAT(VoMainStandIn::GetCalls(), IsEmpty());
    EXPECT_THAT(Logs(),
        ElementsAre("VoMaterialToolkit::LoadFromDLL: no memory to copy the "
                    "material path\n"));
}

// ---- Reload and unload ----

TEST_F(VoMaterialToolkitLoadingTest, ReloadRunsTheShaderLoadingAgainOnly)
{
    std::string kParser = AddLibrary("p.dp9");
    std::string kShader = AddLibrary("s.dl9");
    std::string kMaterial = AddLibrary("m.dlm");
    Script().SetParserLibrary(kParser.c_str(), 1);
    Script().SetShaderLibrary(kShader.c_str(), true);
    Script().SetMaterialLibrary(kMaterial.c_str(), true);
    // The directory is set so that a reload that handed it over again would show up in the log.
    // The filter includes the Add and Set prefixes for the same reason.
    m_pkToolkit->SetMaterialDirectory("C:\\dir", false);
    m_pkToolkit->LoadFromDLL(m_kMaterialPath.c_str());
    VoMainStandIn::ClearCalls();

    VoMaterialToolkit::ReloadShaders();
    EXPECT_THAT(CallsStartingWith(
                    {"VoMaterial::UnloadShadersForAllMaterials", "VoShaderFactory::Load",
                        "VoShaderFactory::Add", "VoShaderFactory::Unregister",
                        "VoMaterialLibrary::Load", "VoMaterial::Set"}),
        ElementsAre("VoMaterial::UnloadShadersForAllMaterials()", ParserCall(kParser, 1),
            ShaderCall(kShader, true)));
}

TEST_F(VoMaterialToolkitLoadingTest, UnloadReleasesShadersAndKeepsPathsAndLibraries)
{
    std::string kShader = AddLibrary("s.dl9");
    std::string kMaterial = AddLibrary("m.dlm");
    Script().SetShaderLibrary(kShader.c_str(), true);
    Script().SetMaterialLibrary(kMaterial.c_str(), true, {"desc"});
    m_pkToolkit->SetMaterialDirectory("C:\\dir", true);
    m_pkToolkit->LoadFromDLL(m_kMaterialPath.c_str());
    ASSERT_THAT(VoMainStandIn::GetRegisteredShaderLibraries(), ElementsAre(kShader));
    VoMainStandIn::ClearCalls();

    VoMaterialToolkit::UnloadShaders();
    // The whole call log is compared, so unloading makes these two calls and no others, the
    // libraries first and then the shaders held by materials.
    EXPECT_THAT(VoMainStandIn::GetCalls(),
        ElementsAre("VoShaderFactory::UnregisterAllLibraries()",
            "VoMaterial::UnloadShadersForAllMaterials()"));
    EXPECT_THAT(VoMainStandIn::GetRegisteredShaderLibraries(), IsEmpty());
    // Path, directory and material libraries stay in place, so ReloadShaders still has what it
    // needs after an unload.
    EXPECT_STREQ(ToolkitAccess::MaterialPath(m_pkToolkit), m_kMaterialPath.c_str());
    EXPECT_STREQ(ToolkitAccess::MaterialDirectory(m_pkToolkit), "C:\\dir");
    EXPECT_EQ(m_pkToolkit->GetLibraryCount(), 1u);
}

TEST_F(VoMaterialToolkitLoadingTest, StaticOperationsWithoutToolkitDoNothing)
{
    VoMaterialToolkit::DestroyToolkit();
    // The three flags say which of the caches 0, 1 and 2 the material starts with. It is made here
    // so that an update running without a toolkit would have a material to ask and would be seen.
    // m_pkToolkit is stale from the line above on.
    VoMainStandIn::CreateFragmentMaterial("f", false, false, false);
    VoMainStandIn::ClearCalls();
    VoMaterialToolkit::ReloadShaders();
    VoMaterialToolkit::UnloadShaders();
    VoMaterialToolkit::UpdateMaterialDirectory();
    EXPECT_THAT(VoMainStandIn::GetCalls(), IsEmpty());
    EXPECT_THAT(Outputs(), IsEmpty());
}

// ---- Material directory ----

class VoMaterialDirectoryTest : public VoMaterialToolkitLoadingTest
{
protected:
    // Picks out the three engine calls that receive a directory and leaves cache and material
    // calls aside, so these tests can check the hand-over on its own and in its order.
    static std::vector<std::string> DirectoryCalls()
    {
        return CallsStartingWith({"VoShaderFactory::AddShaderProgramFileDirectory",
            "VoMaterial::SetDefaultWorkingDirectory",
            "VoMaterial::SetWorkingDirectoryForAllMaterials"});
    }
};

TEST_F(VoMaterialDirectoryTest, NothingHappensBeforeADirectoryIsSet)
{
    // A fragment material and a renderer are present, so the cache steps would leave calls if they
    // ran. With no SetMaterialDirectory call yet, the update must stop before them.
    VoMainStandIn::CreateFragmentMaterial("f", false, false, false);
    VoMainStandIn::SetRendererPresent(true);
    VoMainStandIn::ClearCalls();
    VoMaterialToolkit::UpdateMaterialDirectory();
    EXPECT_THAT(VoMainStandIn::GetCalls(), IsEmpty());
}

TEST_F(VoMaterialDirectoryTest, DirectoriesHandedToTheEngineWithAndWithoutAppendFlag)
{
    struct Case
    {
        bool m_bAppend;
        const char* m_pcProgramDirectory;
    };
    // The flag changes the program directory alone: with it "\Generic" is appended. The working
    // directory gets "\Generated\" in both rows, with a closing backslash that the program
    // directory does not have.
    for (const Case& kCase : {Case{false, "C:\\mat"}, Case{true, "C:\\mat\\Generic"}})
    {
        SCOPED_TRACE(kCase.m_bAppend);
        VoMainStandIn::ClearCalls();
        m_pkToolkit->SetMaterialDirectory("C:\\mat", kCase.m_bAppend);
        VoMaterialToolkit::UpdateMaterialDirectory();
        EXPECT_THAT(DirectoryCalls(),
            ElementsAre(std::string("VoShaderFactory::AddShaderProgramFileDirectory(\"") +
                    kCase.m_pcProgramDirectory + "\")",
                "VoMaterial::SetDefaultWorkingDirectory(\"C:\\mat\\Generated\\\")",
                "VoMaterial::SetWorkingDirectoryForAllMaterials(\"C:\\mat\\Generated\\\")"));
    }
    VoMemBlockInfo kInfo;
    ASSERT_TRUE(
        VoMemTracker::GetBlockInfo(ToolkitAccess::MaterialDirectory(m_pkToolkit), kInfo));
    EXPECT_STREQ(kInfo.m_pcFunction, "VoMaterialToolkit::SetMaterialDirectory");
}

TEST_F(VoMaterialDirectoryTest, EveryUpdateAddsTheProgramDirectoryAgain)
{
    m_pkToolkit->SetMaterialDirectory("C:\\first", true);
    m_pkToolkit->SetMaterialDirectory("C:\\second", false);
    VoMaterialToolkit::UpdateMaterialDirectory();
    VoMaterialToolkit::UpdateMaterialDirectory();
    // The second SetMaterialDirectory replaced the first before any update, so "C:\first" never
    // reaches the engine. Two updates leave two equal entries, because the toolkit does not check
    // whether the directory was added before.
    EXPECT_THAT(VoMainStandIn::GetShaderProgramDirectories(),
        ElementsAre("C:\\second", "C:\\second"));
}

TEST_F(VoMaterialDirectoryTest, NoDirectoryHandsNoneOverButStillRunsTheCaches)
{
    VoMainStandIn::CreateFragmentMaterial("f", true, false, false);
    VoMainStandIn::SetRendererPresent(true);
    for (const char* pcDirectory : {static_cast<const char*>(0), ""})
    {
        ClearOutputs();
        VoMainStandIn::ClearCalls();
        m_pkToolkit->SetMaterialDirectory(pcDirectory, true);
        // Setting null or an empty string is not the same as setting nothing: the directory is
        // null but counts as set. The update then logs that it hands over no directory and still
        // goes on to the caches, where a toolkit that was never given one stops at once.
        EXPECT_EQ(ToolkitAccess::MaterialDirectory(m_pkToolkit), nullptr);
        EXPECT_TRUE(ToolkitAccess::MaterialDirectorySet(m_pkToolkit));
        VoMaterialToolkit::UpdateMaterialDirectory();
        EXPECT_THAT(DirectoryCalls(), IsEmpty());
        EXPECT_THAT(Logs(),
            ElementsAre("VoMaterialToolkit::UpdateMaterialDirectory: no "
                        "material directory is set; no directory is handed to the engine\n"));
        EXPECT_FALSE(CallsStartingWith({"VoMaterialCache::LoadCache"}).empty());
    }
}

TEST_F(VoMaterialDirectoryTest, AppendWithoutFactoryHandsOnlyTheWorkingDirectory)
{
    VoMainStandIn::SetShaderFactoryPresent(false);
    m_pkToolkit->SetMaterialDirectory("C:\\mat", true);
    VoMaterialToolkit::UpdateMaterialDirectory();
    // The program directory goes to the factory, so without one it is dropped with a single log
    // entry. The working directory goes to the materials and is handed over as usual.
    EXPECT_THAT(DirectoryCalls(),
        ElementsAre("VoMaterial::SetDefaultWorkingDirectory(\"C:\\mat\\Generated\\\")",
            "VoMaterial::SetWorkingDirectoryForAllMaterials(\"C:\\mat\\Generated\\\")"));
    ASSERT_EQ(Logs().size(), 1u);
    EXPECT_EQ(Logs()[0].rfind("VoMaterialToolkit::UpdateMaterialDirectory: no shader factory",
                  0),
        0u);
}

// A working directory that would be cut also stops the cache steps: new caches would
// otherwise land in the engine's previous working directory.
TEST_F(VoMaterialDirectoryTest, DirectoriesThatWouldBeCutAreNotHandedOver)
{
    // 259 characters fit a 260-byte buffer. "\\Generic" adds 8, "\\Generated\\" 11.
    VoMainStandIn::CreateFragmentMaterial("f", true, false, false);
    VoMainStandIn::SetRendererPresent(true);
    struct Case
    {
        size_t m_stLength;
        bool m_bProgramFits;
        bool m_bWorkingFits;
    };
    // Traced: 248 + 11 = 259 fits and 249 + 11 = 260 does not, so the working directory drops out
    // first. For the program directory 251 + 8 = 259 is the last length that fits, and at 252 both
    // are refused.
    for (const Case& kCase : {Case{248, true, true}, Case{249, true, false},
             Case{251, true, false}, Case{252, false, false}})
    {
        SCOPED_TRACE(kCase.m_stLength);
        ClearOutputs();
        VoMainStandIn::ClearCalls();
        std::string kDirectory = "C:\\" + std::string(kCase.m_stLength - 3, 'd');
        m_pkToolkit->SetMaterialDirectory(kDirectory.c_str(), true);
        VoMaterialToolkit::UpdateMaterialDirectory();

        std::vector<std::string> kExpected;
        if (kCase.m_bProgramFits)
        {
            kExpected.push_back("VoShaderFactory::AddShaderProgramFileDirectory(\"" +
                kDirectory + "\\Generic\")");
        }
        if (kCase.m_bWorkingFits)
        {
            kExpected.push_back(
                "VoMaterial::SetDefaultWorkingDirectory(\"" + kDirectory + "\\Generated\\\")");
            kExpected.push_back("VoMaterial::SetWorkingDirectoryForAllMaterials(\"" +
                kDirectory + "\\Generated\\\")");
        }
        EXPECT_THAT(DirectoryCalls(), ElementsAreArray(kExpected));
        // Each directory that is held back has one log entry of its own: none at 248, one at 249
        // and 251, two at 252.
        EXPECT_EQ(Logs().size(),
            (kCase.m_bProgramFits ? 0u : 1u) + (kCase.m_bWorkingFits ? 0u : 1u));
        EXPECT_EQ(CallsStartingWith(
                      {"VoRenderer::CreateCachesForMaterial", "VoMaterialCache::LoadCache"})
                      .empty(),
            !kCase.m_bWorkingFits);
        if (!kCase.m_bWorkingFits)
        {
            // The working directory is dealt with after the program directory, so its entry is the
            // last one, and it also has to say that the cache steps were skipped.
            EXPECT_NE(Logs().back().find("no fragment material caches are created or "
                                         "loaded"),
                std::string::npos);
        }
    }
}

// ---- Fragment material caches ----

class VoFragmentCacheTest : public VoMaterialToolkitLoadingTest
{
protected:
    void Update()
    {
        // A directory must be set first, since an update does nothing before that. Clearing the
        // calls afterwards leaves just those of the update itself, not those of preparing the
        // materials.
        m_pkToolkit->SetMaterialDirectory("C:\\mat", false);
        VoMainStandIn::ClearCalls();
        VoMaterialToolkit::UpdateMaterialDirectory();
    }

    static std::vector<std::string> CacheCalls()
    {
        // The working directory calls of the update start with "VoMaterial::" and do not match
        // "VoMaterialCache::", so they stay out of the lists compared below.
        return CallsStartingWith(
            {"VoFragmentMaterial::", "VoRenderer::", "VoMaterialCache::"});
    }
};

TEST_F(VoFragmentCacheTest, RendererCreatesCachesOnlyWhereCache0Or1IsMissing)
{
    VoMainStandIn::SetRendererPresent(true);
    VoMainStandIn::CreateFragmentMaterial("complete", true, true, false);
    VoMainStandIn::CreateFragmentMaterial("lacks1", true, false, true);
    VoMainStandIn::CreateMaterial("plain");
    Update();

    // There are two passes over the materials. The first asks for caches 0 and 1 and has the
    // renderer create caches where one is null; new caches then get the working directory before
    // the second pass loads them. That is why "lacks1"[1] is null at first and a cache later. The
    // plain material appears in neither pass.
    EXPECT_THAT(CacheCalls(),
        ElementsAre(
            // Creating: the complete material is passed over though it lacks cache 2.
            "VoFragmentMaterial::GetCacheAt(\"complete\", 0) -> cache",
            "VoFragmentMaterial::GetCacheAt(\"complete\", 1) -> cache",
            "VoFragmentMaterial::GetCacheAt(\"lacks1\", 0) -> cache",
            "VoFragmentMaterial::GetCacheAt(\"lacks1\", 1) -> null",
            "VoRenderer::GetRenderer() -> renderer",
            "VoRenderer::CreateCachesForMaterial(\"lacks1\") -> true",
            "VoFragmentMaterial::ApplyWorkingDirectory(\"lacks1\", \"C:\\mat\\Generated\\\") -> true",
            // Loading: every cache that exists now, index 0 first.
            "VoFragmentMaterial::GetCacheAt(\"complete\", 0) -> cache",
            "VoMaterialCache::LoadCache(\"complete\"[0]) -> true",
            "VoFragmentMaterial::GetCacheAt(\"complete\", 1) -> cache",
            "VoMaterialCache::LoadCache(\"complete\"[1]) -> true",
            "VoFragmentMaterial::GetCacheAt(\"complete\", 2) -> null",
            "VoFragmentMaterial::GetCacheAt(\"lacks1\", 0) -> cache",
            "VoMaterialCache::LoadCache(\"lacks1\"[0]) -> true",
            "VoFragmentMaterial::GetCacheAt(\"lacks1\", 1) -> cache",
            "VoMaterialCache::LoadCache(\"lacks1\"[1]) -> true",
            "VoFragmentMaterial::GetCacheAt(\"lacks1\", 2) -> cache",
            "VoMaterialCache::LoadCache(\"lacks1\"[2]) -> true"));
}

TEST_F(VoFragmentCacheTest, WithoutRendererExistingCachesAreStillLoaded)
{
    VoFragmentMaterial* pkMaterial =
        VoMainStandIn::CreateFragmentMaterial("f", true, false, true);
    Update();
    // Without a renderer the creating pass ends at the null and no working directory is applied.
    // The loading pass does not stop at the gap: index 1 is null and is skipped, and cache 2 is
    // still loaded.
    EXPECT_THAT(CacheCalls(),
        ElementsAre("VoFragmentMaterial::GetCacheAt(\"f\", 0) -> cache",
            "VoFragmentMaterial::GetCacheAt(\"f\", 1) -> null",
            "VoRenderer::GetRenderer() -> null",
            "VoFragmentMaterial::GetCacheAt(\"f\", 0) -> cache",
            "VoMaterialCache::LoadCache(\"f\"[0]) -> true",
            "VoFragmentMaterial::GetCacheAt(\"f\", 1) -> null",
            "VoFragmentMaterial::GetCacheAt(\"f\", 2) -> cache",
            "VoMaterialCache::LoadCache(\"f\"[2]) -> true"));
    // Asking the material directly confirms that nothing was created for index 1.
    EXPECT_EQ(pkMaterial->GetCacheAt(1), nullptr);
}

TEST_F(VoFragmentCacheTest, CacheZeroMissingAsksNoFurtherAndPlainMaterialsAreNeverAsked)
{
    VoMainStandIn::CreateMaterial("plain");
    VoMainStandIn::CreateFragmentMaterial("empty", false, true, false);
    Update();
    std::vector<std::string> kCalls = CacheCalls();
    ASSERT_GE(kCalls.size(), 2u);
    EXPECT_EQ(kCalls[0], "VoFragmentMaterial::GetCacheAt(\"empty\", 0) -> null");
    // The renderer is asked for right after cache 0 turned out to be null. Cache 1 exists but is
    // not looked at, since one missing cache is enough to decide.
    EXPECT_EQ(kCalls[1], "VoRenderer::GetRenderer() -> null");
    for (const std::string& kCall : kCalls)
        EXPECT_EQ(kCall.find("plain"), std::string::npos) << kCall;
}
}
