// The engine's plugin loader over the real plugins of the sample material tree.

#include "VoTempTree.h"
#include "VoTestSupport.h"

#include <VoMainStandIn.h>
#include <VoMaterialLibrary.h>
#include <VoSamplePaths.h>
#include <VoShaderFactory.h>

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <stdio.h>
#include <stdlib.h>

using ::testing::AllOf;
using ::testing::ContainsRegex;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

namespace
{
// A file below the sample's library directory, written with backslashes as the toolkit
// writes it.
std::string SampleLibrary(const char* pcName)
{
    // The parts are joined as plain text and nothing is checked on disk, so pcName may hold a
    // subdirectory ("Water\\VoWaterShaders.dl9") or name a file that does not exist, which the
    // failure tests use.
    return std::string(VO_SAMPLE_MATERIAL_PATH) + "\\Lib\\VC80\\" + pcName;
}

// One call of the error callback. The text is copied into a string, so a test can check it after
// the callback has returned.
struct RaisedError
{
    std::string m_kText;
    unsigned int m_uiCode;
};
// A global, because the callback is a plain function without a context argument to carry a test
// object. It outlives each test, so SetUp clears it, and a table test that checks it per case
// clears it again between cases.
std::vector<RaisedError> g_kRaisedErrors;

unsigned int RecordError(const char* pcError, unsigned int uiErrorCode, bool)
{
    g_kRaisedErrors.push_back(RaisedError{pcError, uiErrorCode});
    return 0;
}

class VoPluginLoaderTest : public VoTest
{
protected:
    // Swaps the scripted loader, which the base set-up must have left installed, for none. With no
    // loader installed, the engine falls back on its plugin loader, the one under test here.
    // SetLibraryLoader returns the loader it replaces, which is how the first check sees what was
    // there.
    void SetUp() override
    {
        VoTest::SetUp();
        EXPECT_EQ(VoMainStandIn::SetLibraryLoader(0), &VoMainStandIn::GetScriptedLoader());
        VoShaderFactory::RegisterErrorCallback(&RecordError);
        g_kRaisedErrors.clear();
    }

    // Turns the strings into the pointer array that the engine call takes. The pointers borrow
    // from kDirectories, which outlives the call. An empty list passes a count of 0, and data()
    // may then be null.
    static bool RegisterShaderLibrary(const std::string& kFile,
        const std::vector<std::string>& kDirectories)
    {
        std::vector<const char*> kPointers;
        for (const std::string& kDirectory : kDirectories)
            kPointers.push_back(kDirectory.c_str());
        return VoShaderFactory::LoadAndRegisterShaderLibrary(kFile.c_str(),
            static_cast<int>(kPointers.size()), kPointers.data(), true);
    }
};

TEST_F(VoPluginLoaderTest, NoLoaderInstalledMeansThePluginLoader)
{
    // SetUp has already installed 0, so the loader replaced here is null: "none" is stored as such
    // and not as the plugin loader's address.
    EXPECT_EQ(VoMainStandIn::SetLibraryLoader(0), nullptr);
    VoMainStandIn::GetScriptedLoader()
        .SetShaderLibrary(SampleLibrary("VoVelvetShaders.dl9").c_str(), true);
    // The script says it loads; the real library does not register.
    EXPECT_FALSE(RegisterShaderLibrary(SampleLibrary("VoVelvetShaders.dl9"),
        {VO_SAMPLE_MATERIAL_PATH}));
    EXPECT_TRUE(
        RegisterShaderLibrary(SampleLibrary("VoBasicShaders.dl9"), {VO_SAMPLE_MATERIAL_PATH}));
}

TEST_F(VoPluginLoaderTest, ShaderLibraryRegistersWhenItsProgramFileIsBelowADirectory)
{
    const std::string kMaterials = VO_SAMPLE_MATERIAL_PATH;
    struct Case
    {
        const char* m_pcLibrary;
        std::vector<std::string> m_kDirectories;
        bool m_bRegisters;
    };
    // The fourth row shows that Lib alone lacks the program file, so the third row can succeed
    // only if the search goes on to the second directory, Shaders. The last three rows fail in
    // different ways: a directory without the file, no directory at all, and a directory that does
    // not exist.
    const Case akCases[] = {
        {"VoBasicShaders.dl9", {kMaterials}, true},
        {"Water\\VoWaterShaders.dl9", {kMaterials}, true},
        {"VoBasicShaders.dl9", {kMaterials + "\\Lib", kMaterials + "\\Shaders"}, true},
        {"VoBasicShaders.dl9", {kMaterials + "\\Lib"}, false},
        {"VoBasicShaders.dl9", {}, false},
        {"Water\\VoWaterShaders.dl9", {kMaterials + "\\Missing"}, false},
    };
    for (const Case& kCase : akCases)
    {
        std::string kFile = SampleLibrary(kCase.m_pcLibrary);
        SCOPED_TRACE(
            kFile + " over " + std::to_string(kCase.m_kDirectories.size()) + " directories");
        // Each case checks the whole log and the whole error list, so what the case before it left
        // there must go first.
        ClearOutputs();
        g_kRaisedErrors.clear();
        EXPECT_EQ(RegisterShaderLibrary(kFile, kCase.m_kDirectories), kCase.m_bRegisters);
        if (kCase.m_bRegisters)
        {
            EXPECT_THAT(Logs(), IsEmpty());
            EXPECT_TRUE(g_kRaisedErrors.empty());
        }
        else
        {
            // A failure shows twice: the loader logs that the library did not register, and the
            // library raises a shader error through the callback.
            EXPECT_THAT(Logs(),
                ElementsAre("The shader library \"" + kFile + "\" did not register"));
            // An ASSERT, because the next lines index the first element and would read past the
            // end of an empty list.
            ASSERT_EQ(g_kRaisedErrors.size(), 1u);
            EXPECT_THAT(g_kRaisedErrors[0].m_kText, StartsWith("Shader program file "));
            EXPECT_EQ(g_kRaisedErrors[0].m_uiCode, 0x201u);
        }
    }
    // The list survives the loop and holds the three successful cases in load order.
    // VoBasicShaders.dl9 appears twice because it was loaded in the first and third rows:
    // duplicates are kept, and the failed cases leave no entry.
    EXPECT_THAT(VoMainStandIn::GetPluginLoader().GetLoadedShaderLibraries(),
        ElementsAre(SampleLibrary("VoBasicShaders.dl9"),
            SampleLibrary("Water\\VoWaterShaders.dl9"), SampleLibrary("VoBasicShaders.dl9")));
}

TEST_F(VoPluginLoaderTest, BrokenShaderLibraryRaisesAShaderErrorAndStaysUnloaded)
{
    EXPECT_FALSE(RegisterShaderLibrary(SampleLibrary("VoVelvetShaders.dl9"),
        {VO_SAMPLE_MATERIAL_PATH}));
    // The library loads as a file but fails while registering, so it must end up in neither list
    // below, and the error names the program file it could not find.
    ASSERT_EQ(g_kRaisedErrors.size(), 1u);
    EXPECT_EQ(g_kRaisedErrors[0].m_kText,
        "Shader program file Velvet.vsh was not found below the shader directories");
    EXPECT_THAT(VoMainStandIn::GetRegisteredShaderLibraries(), IsEmpty());
    EXPECT_THAT(VoMainStandIn::GetPluginLoader().GetLoadedShaderLibraries(), IsEmpty());
}

TEST_F(VoPluginLoaderTest, RegisteredShaderLibrariesStayLoadedUntilAllAreUnregistered)
{
    EXPECT_TRUE(
        RegisterShaderLibrary(SampleLibrary("VoBasicShaders.dl9"), {VO_SAMPLE_MATERIAL_PATH}));
    EXPECT_TRUE(RegisterShaderLibrary(SampleLibrary("Water\\VoWaterShaders.dl9"),
        {VO_SAMPLE_MATERIAL_PATH}));
    // Both lists are compared with the same vector, so registration order and load order must
    // agree and use the full path as it was passed in.
    const std::vector<std::string> kLoaded = {SampleLibrary("VoBasicShaders.dl9"),
        SampleLibrary("Water\\VoWaterShaders.dl9")};
    EXPECT_EQ(VoMainStandIn::GetRegisteredShaderLibraries(), kLoaded);
    EXPECT_EQ(VoMainStandIn::GetPluginLoader().GetLoadedShaderLibraries(), kLoaded);

    VoShaderFactory::UnregisterAllLibraries();
    EXPECT_THAT(VoMainStandIn::GetRegisteredShaderLibraries(), IsEmpty());
    EXPECT_THAT(VoMainStandIn::GetPluginLoader().GetLoadedShaderLibraries(), IsEmpty());

    // A fresh engine has none loaded either.
    EXPECT_TRUE(
        RegisterShaderLibrary(SampleLibrary("VoBasicShaders.dl9"), {VO_SAMPLE_MATERIAL_PATH}));
    // Reset is called with a library still registered, so it has to unload the library itself,
    // without UnregisterAllLibraries.
    VoMainStandIn::Reset();
    EXPECT_THAT(VoMainStandIn::GetPluginLoader().GetLoadedShaderLibraries(), IsEmpty());
}

TEST_F(VoPluginLoaderTest, ParsersCountTheShadersDeclaredInTheirSourcesBelowTheDirectory)
{
    const std::string kMaterials = VO_SAMPLE_MATERIAL_PATH;
    struct Case
    {
        const char* m_pcParser;
        std::string m_kDirectory;
        unsigned int m_uiParsed;
    };
    // The first row adds up over the whole tree, 2 + 2 + 1 = 5, while the second starts further
    // down and sees one declaration. A missing directory is not an error; it counts 0.
    const Case akCases[] = {
        {"VoShaderParser.dp9", kMaterials, 5},  // Basic 2, Stone 2 (one malformed), Water 1
        {"VoShaderParser.dp9", kMaterials + "\\Shaders\\Generic", 1},
        {"VoShaderParser.dp9", kMaterials + "\\Missing", 0},
        {"VoEffectParser.dp9", kMaterials, 0},
    };
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(std::string(kCase.m_pcParser) + " over " + kCase.m_kDirectory);
        EXPECT_EQ(VoShaderFactory::LoadAndRunParserLibrary(SampleLibrary(kCase.m_pcParser)
                                                               .c_str(),
                      kCase.m_kDirectory.c_str(), true),
            kCase.m_uiParsed);
    }
    // A parser library that cannot be loaded also returns 0, but it logs an entry. The empty log
    // is what shows that the two rows expecting 0 really ran their parser.
    EXPECT_THAT(Logs(), IsEmpty());
    // Parser libraries do not join the list of loaded shader libraries.
    EXPECT_THAT(VoMainStandIn::GetPluginLoader().GetLoadedShaderLibraries(), IsEmpty());
}

// The plugins' walks of a directory follow links to directories and list each directory
// once. The chain is 17 directories, each but the last two linking twice to the next
// (2^16 paths to the last one), and p and r link to each other: a walk that took every
// path would not end within the test's time limit. Under wine the host made the trees
// (VoLinkTrees.cmake), since the Windows test process cannot make links.
TEST_F(VoPluginLoaderTest, PluginWalksListEachDirectoryOnceWhateverLinksLeadThere)
{
    // Declared outside the branch so that the tree, when it is built here, lasts until the end of
    // the test and not just of the else block.
    VoTempTree kTree;
    std::string kTrees;
    // When the variable is set, the trees are already there and must have the same layout as those
    // built below, since the expected counts are the same for both.
    if (const char* pcTrees = getenv("VO_LINK_TREES"))
        kTrees = pcTrees;
    else
    {
        kTrees = kTree.Root();
        // Room for "c", two digits and the terminator; i stops at 16, so the name never grows
        // longer.
        char acName[8];
        for (int i = 0; i <= 16; ++i)
        {
            snprintf(acName, sizeof(acName), "c%02d", i);
            kTree.Dir(std::string("chain/") + acName);
            std::ofstream(kTree.Native(std::string("chain/") + acName + "/s.vsh"))
                << "shader S\n";
            // c00 to c15 each get links a and b to the next directory and c16 gets none. That
            // makes 16 doublings, hence 2^16 = 65536 paths from c00 to c16.
            if (i < 16)
            {
                char acNext[8];
                snprintf(acNext, sizeof(acNext), "c%02d", i + 1);
                for (const char* pcLink : {"/a", "/b"})
                {
                    // The target is relative to the directory that holds the link, so "../c01"
                    // inside chain/c00 means chain/c01. That directory is made only in the next
                    // round, so the link dangles until then.
                    if (!kTree.Link(std::string("chain/") + acName + pcLink,
                            std::string("../") + acNext, true))
                        GTEST_SKIP() << "this test process cannot make links";
                }
            }
        }
        kTree.Dir("inside/p");
        kTree.Dir("inside/r");
        std::ofstream(kTree.Native("inside/p/p.vsh")) << "shader P\n";
        std::ofstream(kTree.Native("inside/r/r.vsh")) << "shader R\n";
        // These two close a loop: p/q leads to r, and r/back leads to p again. Linking has already
        // worked for the chain by now, so a failure here is a real one and not a reason to skip.
        ASSERT_TRUE(kTree.Link("inside/p/q", "../r", true));
        ASSERT_TRUE(kTree.Link("inside/r/back", "../p", true));
    }
    const std::string kParser = SampleLibrary("VoShaderParser.dp9");
    // Each of the directories c00 to c16 holds one file with one declaration, so 17 means that
    // every directory was read exactly once, though most can be reached by many paths.
    EXPECT_EQ(VoShaderFactory::LoadAndRunParserLibrary(kParser.c_str(),
                  (kTrees + "\\chain\\c00").c_str(), true),
        17u);
    // One declaration from p itself and one from r, reached through q. Following back into p must
    // not count p.vsh a second time.
    EXPECT_EQ(VoShaderFactory::LoadAndRunParserLibrary(kParser.c_str(),
                  (kTrees + "\\inside\\p").c_str(), true),
        2u);
    // A shader library looks for its program file through the whole tree, in vain.
    EXPECT_FALSE(
        RegisterShaderLibrary(SampleLibrary("VoBasicShaders.dl9"), {kTrees + "\\chain\\c00"}));
    // One error for the whole search, not one for each directory searched.
    EXPECT_EQ(g_kRaisedErrors.size(), 1u);
}

TEST_F(VoPluginLoaderTest, ParserReadsOnlyWellFormedDeclarationsInFilesOfItsExtension)
{
    namespace fs = std::filesystem;
    // One folder per build, so builds tested side by side do not meet.
    fs::path kRoot = fs::temp_directory_path() /
        ("VoPluginLoaderTest-" +
            std::to_string(std::hash<std::string>()(VO_SAMPLE_MATERIAL_PATH)));
    // Clears what an interrupted run may have left. The folder's name depends only on the sample
    // path, so a later run of the same build meets the same folder, and stray files would change
    // the count.
    fs::remove_all(kRoot);
    fs::create_directories(kRoot / "sub");
    // Two of these lines count: One, and Two_2 in spite of the indent, the tab, the trailing
    // blanks and the carriage return. The rest do not: a comment, a name that starts with a digit,
    // no blank after the keyword, two names, and no name.
    std::ofstream(kRoot / "a.vsh") << "shader One\n"
                                      "  shader\tTwo_2  \r\n"
                                      "// shader Commented\n"
                                      "shader 3rd\n"
                                      "shaderFour\n"
                                      "shader Five Six\n"
                                      "shader\n";
    // The third declaration counted. It needs a walk into the subdirectory, an extension matched
    // without regard to case, and a last line without a line break.
    std::ofstream(kRoot / "sub" / "b.VSH") << "shader Seven";
    // Only the last extension decides, so c.vsh.txt is skipped just like d.txt.
    std::ofstream(kRoot / "c.vsh.txt") << "shader Eight\n";
    std::ofstream(kRoot / "d.txt") << "shader Nine\n";

    EXPECT_EQ(VoShaderFactory::LoadAndRunParserLibrary(SampleLibrary("VoShaderParser.dp9")
                                                           .c_str(),
                  kRoot.string().c_str(), true),
        3u);
    fs::remove_all(kRoot);
}

TEST_F(VoPluginLoaderTest, MaterialLibrariesOfferTheirDescriptionsInOrder)
{
    // The fabric library takes its names from the library it imports.
    const char* apcLibraries[] = {"VoStoneMaterials.dlm", "VoStoneVariants.DLM",
        "Water\\VoWaterMaterials.dlm", "Fabric\\VoFabricMaterials.dlm"};
    // The order of loading matters, since the loop below expects library ui to be the one loaded
    // from apcLibraries[ui].
    for (const char* pcLibrary : apcLibraries)
        EXPECT_TRUE(
            VoMaterialLibrary::LoadMaterialLibraryDLL(SampleLibrary(pcLibrary).c_str()));
    EXPECT_THAT(Logs(), IsEmpty());

    std::vector<std::string> kOffered;
    // An ASSERT, because the loop below runs to a fixed 4 and dereferences each library it gets.
    ASSERT_EQ(VoMaterialLibrary::GetMaterialLibraryCount(), 4u);
    for (unsigned int ui = 0; ui < 4; ++ui)
    {
        VoMaterialLibrary* pkLibrary = VoMaterialLibrary::GetMaterialLibrary(ui);
        ASSERT_NE(pkLibrary, nullptr);
        EXPECT_EQ(pkLibrary->GetLibraryFile(), SampleLibrary(apcLibraries[ui]));
        std::string kNames;
        // The library keeps the position itself: GetFirstDescription starts the walk, each
        // GetNextDescription moves it on, and null ends it.
        for (VoShaderDesc* pkDesc = pkLibrary->GetFirstDescription(); pkDesc;
             pkDesc = pkLibrary->GetNextDescription())
        {
            kNames += std::string(kNames.empty() ? "" : ",") + pkDesc->GetName();
        }
        kOffered.push_back(kNames);
    }
    // Stone appears in two libraries, and each still lists its own. A name offered earlier by
    // another library is not dropped.
    EXPECT_THAT(kOffered,
        ElementsAre("Stone,Marble", "Stone,Granite", "Water,Ice", "Linen,Silk"));
}

TEST_F(VoPluginLoaderTest, FileThatIsNoLibraryOfItsKindFailsWithTheSystemsReason)
{
    enum Kind
    {
        SHADER,
        PARSER,
        MATERIAL
    };
    // One load attempt, with the engine call chosen by m_eKind.
    struct Case
    {
        Kind m_eKind;
        const char* m_pcFile;
        const char* m_pcLogStart;  // the log entry up to the system's reason
    };
    // Two kinds of failure are covered for each loader: the file cannot be loaded at all, or it is
    // a working library of another kind and lacks the entry point looked up in it. The parser
    // loader gets NotALibrary.dl9 too, so the extension plays no part.
    const Case akCases[] = {
        {SHADER, "NotALibrary.dl9", "Cannot load the shader library \"%s\": "},
        {SHADER, "Missing.dl9", "Cannot load the shader library \"%s\": "},
        {SHADER, "VoShaderParser.dp9",
            "The shader library \"%s\" has no entry point VoRegisterShaderLibrary: "},
        {PARSER, "NotALibrary.dl9", "Cannot load the shader-parser library \"%s\": "},
        {PARSER, "VoStoneMaterials.dlm",
            "The shader-parser library \"%s\" has no entry point VoRunShaderParser: "},
        {MATERIAL, "Missing.dlm", "Cannot load the material library \"%s\": "},
        {MATERIAL, "VoBasicShaders.dl9",
            "The material library \"%s\" has no entry point VoOfferShaderDescriptions: "},
    };
    for (const Case& kCase : akCases)
    {
        std::string kFile = SampleLibrary(kCase.m_pcFile);
        SCOPED_TRACE(kFile);
        ClearOutputs();
        switch (kCase.m_eKind)
        {
        case SHADER:
            EXPECT_FALSE(RegisterShaderLibrary(kFile, {VO_SAMPLE_MATERIAL_PATH}));
            break;
        case PARSER:
            EXPECT_EQ(VoShaderFactory::LoadAndRunParserLibrary(kFile.c_str(),
                          VO_SAMPLE_MATERIAL_PATH, true),
                0u);
            break;
        case MATERIAL:
            EXPECT_FALSE(VoMaterialLibrary::LoadMaterialLibraryDLL(kFile.c_str()));
            break;
        }
        std::string kStart = kCase.m_pcLogStart;
        // Puts the full path where the row has "%s". Every row must contain one, since replace
        // throws when find returns npos.
        kStart.replace(kStart.find("%s"), 2, kFile);
        std::vector<std::string> kLogs = Logs();
        ASSERT_EQ(kLogs.size(), 1u);
        EXPECT_THAT(kLogs[0], StartsWith(kStart));
        // The entry must be longer than its expected start, which proves that some reason follows
        // without fixing its wording, as that belongs to the system.
        EXPECT_GT(kLogs[0].size(), kStart.size()) << "no reason given";
        // System messages may hold numbered inserts such as %1, which have to be filled in before
        // the text is logged.
        EXPECT_THAT(kLogs[0], Not(ContainsRegex("%\\d"))) << "an insert left unfilled";
        EXPECT_THAT(kLogs[0], Not(HasSubstr("\n")));
        EXPECT_THAT(Boxes(), IsEmpty());
    }
    EXPECT_THAT(VoMainStandIn::GetRegisteredShaderLibraries(), IsEmpty());
    EXPECT_THAT(VoMainStandIn::GetPluginLoader().GetLoadedShaderLibraries(), IsEmpty());
    EXPECT_EQ(VoMaterialLibrary::GetMaterialLibraryCount(), 0u);
    // A library that cannot be loaded, or has no entry point, is only logged. The error callback
    // is left for libraries that ran and did not find their program file.
    EXPECT_TRUE(g_kRaisedErrors.empty());
}

TEST_F(VoPluginLoaderTest, ImportsAreSearchedBesideTheLibraryAndAMissingOneIsNamed)
{
    namespace fs = std::filesystem;
    const fs::path kLibraries = fs::path(VO_SAMPLE_MATERIAL_PATH) / "Lib" / "VC80";
    const fs::path kFabric = kLibraries / "Fabric" / "VoFabricMaterials.dlm";
    const fs::path kWeave = kLibraries / "Fabric" / VO_SAMPLE_SHIPPED_IMPORT;
    const fs::path kMetal = kLibraries / "VoMetalMaterials.dlm";
    // One file to place in the fresh folder, and the name it gets there.
    struct Copy
    {
        fs::path m_kFrom;
        std::string m_kTo;
    };
    struct Case
    {
        const char* m_pcWhat;
        std::vector<Copy> m_kCopies;  // into a fresh folder, which the library is loaded from
        const char* m_pcMissing;      // the library the log entry names; null: it loads
    };
    // In the last row the metal library is copied under the import's name. The fabric library then
    // finds its import, but that one needs VO_SAMPLE_MISSING_IMPORT, and the log has to name this
    // inner library and not the one that was found.
    const Case akCases[] = {
        {"with its import beside it", {{kFabric, "m.dlm"}, {kWeave, VO_SAMPLE_SHIPPED_IMPORT}},
            0},
        {"without its import", {{kFabric, "m.dlm"}}, VO_SAMPLE_SHIPPED_IMPORT},
        // The import is there, but what it imports in turn is not.
        {"with an import that misses its own",
            {{kFabric, "m.dlm"}, {kMetal, VO_SAMPLE_SHIPPED_IMPORT}},
            VO_SAMPLE_MISSING_IMPORT},
    };
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_pcWhat);
        // A new tree for each case, so that an import copied for an earlier case cannot satisfy a
        // later one.
        VoTempTree kTree;
        for (const Copy& kCopy : kCase.m_kCopies)
            fs::copy_file(kCopy.m_kFrom, kTree.Native(kCopy.m_kTo));
        const std::string kFile = kTree.Path("m.dlm");
        ClearOutputs();
        EXPECT_EQ(VoMaterialLibrary::LoadMaterialLibraryDLL(kFile.c_str()),
            !kCase.m_pcMissing);
        if (!kCase.m_pcMissing)
        {
            EXPECT_THAT(Logs(), IsEmpty());
            continue;
        }
        std::vector<std::string> kLogs = Logs();
        ASSERT_EQ(kLogs.size(), 1u);
        EXPECT_THAT(kLogs[0],
            StartsWith("Cannot load the material library \"" + kFile + "\": "));
        EXPECT_THAT(kLogs[0], HasSubstr(kCase.m_pcMissing));
    }
    // Only the first case loads, so the failed ones must leave no library behind.
    EXPECT_EQ(VoMaterialLibrary::GetMaterialLibraryCount(), 1u);
}

TEST_F(VoPluginLoaderTest, SampleLibraryWhoseImportIsNotShippedNamesIt)
{
    const std::string kFile = SampleLibrary("VoMetalMaterials.dlm");
    EXPECT_FALSE(VoMaterialLibrary::LoadMaterialLibraryDLL(kFile.c_str()));
    // Exactly one entry, which must meet both conditions: it names the library that was asked for
    // and the import that kept it from loading.
    EXPECT_THAT(Logs(),
        ElementsAre(AllOf(StartsWith("Cannot load the material library \"" + kFile + "\": "),
            HasSubstr(VO_SAMPLE_MISSING_IMPORT))));
    EXPECT_EQ(VoMaterialLibrary::GetMaterialLibraryCount(), 0u);
}
}
