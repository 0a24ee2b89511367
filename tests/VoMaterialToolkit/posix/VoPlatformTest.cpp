// What only a POSIX system can put in a directory, and how the listing adapter and the
// finder over it treat it: the adapter must deliver what a Windows listing would. And
// what loading makes of library files that only a POSIX system can give it: a plugin cut
// inside a loadable segment, and a FIFO put in a listed library's place.

#include "VoElfSegments.h"
#include "VoTempTree.h"
#include "posix/VoSocketEntry.h"
#include "VoTestSupport.h"
#include "../VoToolkitTest.h"

#include <VoFileListing.h>
#include <VoMainStandIn.h>
#include <VoMaterialLibrary.h>
#include <VoMaterialToolkit.h>
#include <VoSamplePaths.h>
#include <VoWin32FileFinder.h>

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

namespace
{
std::vector<std::string> ListNames(const std::string& kPattern)
{
    std::vector<std::string> kNames;
    WIN32_FIND_DATAA kData;
    HANDLE hFind = FindFirstFileA(kPattern.c_str(), &kData);
    if (hFind == INVALID_HANDLE_VALUE)
        return kNames;
    do
    {
        kNames.push_back(kData.cFileName);
    } while (FindNextFileA(hFind, &kData));
    FindClose(hFind);
    return kNames;
}

std::vector<std::string> FindPaths(const std::string& kPath, const char* pcExtension,
    unsigned int& uiLeftOut)
{
    VoWin32FileFinder kFinder(kPath.c_str(), true, pcExtension);
    std::vector<std::string> kPaths;
    while (VoWin32FoundFile* pkFile = kFinder.GetNextFile())
        kPaths.push_back(pkFile->m_strPath);
    uiLeftOut = kFinder.GetLeftOutCount();
    return kPaths;
}

class VoPosixListingTest : public VoTest
{
protected:
    // Loads the toolkit from the tree's "m", whose only loadable shader library is
    // ok.dl9 in kLibrary; answers LoadFromDLL's result.
    bool LoadWithShaderLibrary(const std::string& kLibrary)
    {
        VoMainStandIn::GetScriptedLoader().SetShaderLibrary((kLibrary + "ok.dl9").c_str(),
            true);
        VoMaterialToolkit* pkToolkit = VoMaterialToolkit::CreateToolkit();
        EXPECT_NE(pkToolkit, nullptr);
        bool bLoaded = pkToolkit && pkToolkit->LoadFromDLL(m_kTree.Path("m").c_str());
        VoMaterialToolkit::DestroyToolkit();
        return bLoaded;
    }

    VoTempTree m_kTree;
};

TEST_F(VoPosixListingTest, FifosSocketsAndDevicesAreNeverDelivered)
{
    m_kTree.File("r.dl9");
    ASSERT_EQ(mkfifo(m_kTree.Native("p.dl9").c_str(), 0644), 0);
    ASSERT_TRUE(VoMakeSocketEntry(m_kTree.Native("s.dl9")));
    ASSERT_TRUE(m_kTree.Link("fifo-link.dl9", "p.dl9", false));
    ASSERT_TRUE(m_kTree.Link("device.dl9", "/dev/null", false));

    EXPECT_THAT(ListNames(m_kTree.Path("*")), ElementsAre(".", "..", "r.dl9"));
    // A FIFO handed to a library loader would block it for ever.
    unsigned int uiLeftOut = 99;
    EXPECT_THAT(FindPaths(m_kTree.Root(), ".dl9", uiLeftOut),
        ElementsAre(m_kTree.Path("r.dl9")));
    EXPECT_EQ(uiLeftOut, 0u);
    EXPECT_THAT(Logs(), IsEmpty());
}

TEST_F(VoPosixListingTest, NamesWithABackslashAreLeftOutAndCounted)
{
    m_kTree.File("a\\b.dl9");
    m_kTree.File("c\\d/x.dl9");
    m_kTree.File("e.dl9");
    m_kTree.File("f\\g.txt");
    // The Win32 listing cannot say why it leaves a name out, so it logs it.
    EXPECT_THAT(ListNames(m_kTree.Path("*")), ElementsAre(".", "..", "e.dl9"));
    const char* const pcReason =
        "its name holds a backslash, so no path joined with backslashes can name it";
    // Logged as the directory holds them, before the listing is sorted.
    EXPECT_THAT(Logs(),
        ::testing::UnorderedElementsAre("VoFileListing: " +
                m_kTree.Native("a\\b.dl9").string() + " is left out: " + pcReason + "\n",
            "VoFileListing: " + m_kTree.Native("c\\d").string() + " is left out: " + pcReason +
                "\n",
            "VoFileListing: " + m_kTree.Native("f\\g.txt").string() +
                " is left out: " + pcReason + "\n"));

    // A walk counts the matching file, and searches the directory through its parent's
    // listing: the matching file in it is counted, the directory itself is not. Each is
    // named in the log, the backslash in a name shown as <U+005C>.
    ClearOutputs();
    unsigned int uiLeftOut = 99;
    EXPECT_THAT(FindPaths(m_kTree.Root(), ".dl9", uiLeftOut),
        ElementsAre(m_kTree.Path("e.dl9")));
    EXPECT_EQ(uiLeftOut, 2u);
    EXPECT_THAT(Logs(),
        ElementsAre("VoWin32FileFinder: " + m_kTree.Path("a<U+005C>b.dl9") +
                " is left out: " + pcReason + "\n",
            "VoWin32FileFinder searches " + m_kTree.Path("c<U+005C>d\\") +
                " through its parent's listing: no path can name it (" + pcReason +
                "); each matching file in it is left out\n",
            "VoWin32FileFinder: " + m_kTree.Path("c<U+005C>d\\x.dl9") +
                " is left out: no path can name the directory that holds it\n"));
}

TEST_F(VoPosixListingTest, DirectoriesWithABackslashCountOnlyTheirMatchingFiles)
{
    // Below a directory no path can name: nothing, files of another kind, a matching file
    // two levels down, and one that cannot be listed.
    struct Case
    {
        const char* m_pcWhat;
        std::vector<const char*> m_kFiles;  // below the root
        std::vector<const char*> m_kDirectories;
        const char* m_pcLocked;  // a directory made unlistable, or null
        unsigned int m_uiLeftOut;
        unsigned int m_uiUnsearched;
    };
    const Case akCases[] = {
        {"empty", {}, {"x\\y"}, 0, 0, 0},
        {"no match", {"x\\y/a.txt", "x\\y/in/b.dlm"}, {}, 0, 0, 0},
        {"a match two levels down", {"x\\y/in/deeper/c.dl9", "x\\y/d.dl9"}, {}, 0, 2, 0},
        {"cannot be listed", {"x\\y/e.dl9"}, {}, "x\\y", 1, 1},
    };
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_pcWhat);
        ClearOutputs();
        VoTempTree kTree;
        kTree.File("ok.dl9");
        for (const char* pcFile : kCase.m_kFiles)
            kTree.File(pcFile);
        for (const char* pcDirectory : kCase.m_kDirectories)
            kTree.Dir(pcDirectory);
        if (kCase.m_pcLocked)
        {
            kTree.Restrict(kCase.m_pcLocked, fs::perms::none);
            std::error_code kError;
            fs::directory_iterator kProbe(kTree.Native(kCase.m_pcLocked), kError);
            if (!kError)
            {
                kTree.Restrict(kCase.m_pcLocked, fs::perms::owner_all);
                continue;  // this user lists every directory (root does)
            }
        }
        VoWin32FileFinder kFinder(kTree.Root().c_str(), true, ".dl9");
        std::vector<std::string> kPaths;
        while (VoWin32FoundFile* pkFile = kFinder.GetNextFile())
            kPaths.push_back(pkFile->m_strPath);
        EXPECT_THAT(kPaths, ElementsAre(kTree.Path("ok.dl9")));
        EXPECT_EQ(kFinder.GetLeftOutCount(), kCase.m_uiLeftOut);
        EXPECT_EQ(kFinder.GetUnsearchedCount(), kCase.m_uiUnsearched);
        // One entry says the directory is searched; each loss has its own.
        std::vector<std::string> kLogs = Logs();
        ASSERT_EQ(kLogs.size(), 1 + kCase.m_uiLeftOut);
        EXPECT_THAT(kLogs[0],
            StartsWith("VoWin32FileFinder searches " + kTree.Path("x<U+005C>y\\") +
                " through its parent's listing"));
        for (size_t st = 1; st < kLogs.size(); ++st)
            EXPECT_THAT(kLogs[st],
                StartsWith("VoWin32FileFinder: " + kTree.Path("x<U+005C>y\\")));
        if (kCase.m_pcLocked)
            kTree.Restrict(kCase.m_pcLocked, fs::perms::owner_all);
    }
}

TEST_F(VoPosixListingTest, LibraryWithABackslashInItsNameFailsItsKind)
{
    m_kTree.File("m/Lib/VC80/ok.dl9");
    m_kTree.File("m/Lib/VC80/back\\slash.dl9");
    const std::string kLibrary = m_kTree.Path("m") + "\\Lib\\VC80\\";
    EXPECT_FALSE(LoadWithShaderLibrary(kLibrary));

    EXPECT_EQ(VoMainStandIn::GetRegisteredShaderLibraries(),
        std::vector<std::string>{kLibrary + "ok.dl9"});
    std::vector<VoOutputEvent> kBoxes = Boxes();
    ASSERT_EQ(kBoxes.size(), 1u);
    EXPECT_EQ(kBoxes[0].m_kTitle, "Failure Loading Shader Libraries");
    EXPECT_EQ(kBoxes[0].m_kText,
        "The search for Orvanta Shader Libraries left some out:\n"
        "Entries left out of the search: 1 (the log names each one)\n");
    EXPECT_THAT(Logs(),
        ::testing::Contains("VoWin32FileFinder: " + kLibrary +
            "back<U+005C>slash.dl9 is left out: its name holds a backslash, so no path joined "
            "with backslashes can name it\n"));
}

TEST_F(VoPosixListingTest, EmptyDirectoryWithABackslashCostsTheLoadNothing)
{
    // A directory of that name costs each search a log entry and nothing else: no box,
    // and the load succeeds.
    m_kTree.File("m/Lib/VC80/ok.dl9");
    m_kTree.Dir("m/Lib/VC80/empty\\named");
    m_kTree.File("m/Lib/VC80/other\\named/readme.txt");
    const std::string kLibrary = m_kTree.Path("m") + "\\Lib\\VC80\\";
    EXPECT_TRUE(LoadWithShaderLibrary(kLibrary));
    EXPECT_THAT(Boxes(), IsEmpty());
    for (VoMaterialToolkit::LibraryKind eKind : {VoMaterialToolkit::PARSER_LIBRARIES,
             VoMaterialToolkit::SHADER_LIBRARIES, VoMaterialToolkit::MATERIAL_LIBRARIES})
        EXPECT_EQ(VoMaterialToolkit::GetLeftOutCount(eKind), 0u);
    std::vector<std::string> kLogs = Logs();
    EXPECT_EQ(kLogs.size(), 6u);
    for (const std::string& kLog : kLogs)
        EXPECT_THAT(kLog, StartsWith("VoWin32FileFinder searches " + kLibrary));
}

TEST_F(VoPosixListingTest, NonAsciiNamesFollowAsciiInCodePointOrder)
{
    for (const char* pcName :
        {"\xC3\xB6", "_", "\xC3\xA9", "z", "\xC3\x89", "A", "\xE2\x82\xAC"})
        m_kTree.File(pcName);
    // o umlaut, e acute, E acute, euro sign: unfolded, after all ASCII.
    EXPECT_THAT(ListNames(m_kTree.Path("*")),
        ElementsAre(".", "..", "A", "z", "_", "\xC3\x89", "\xC3\xA9", "\xC3\xB6",
            "\xE2\x82\xAC"));
}

const char* const UNSEARCHABLE_TREE_VARIABLE = "VO_LISTING_UNSEARCHABLE_TREE";

// As a user that may read the directory ns but not search it.
void ExpectUnsearchableDirectoryReported(const std::string& kRoot,
    const std::vector<std::string>& kLogs, unsigned int uiLeftOut,
    const std::vector<std::string>& kPaths)
{
    // The sub-directory cannot be opened without the right to search ns: it is left out,
    // and so is the file whose details cannot be read. Each is logged.
    EXPECT_THAT(kPaths, ElementsAre(kRoot + "\\ok.dl9"));
    EXPECT_EQ(uiLeftOut, 2u);
    EXPECT_THAT(kLogs,
        UnorderedElementsAre("VoWin32FileFinder: " + kRoot +
                "\\ns\\sub\\ is left out: it cannot be listed: Permission denied\n",
            "VoWin32FileFinder: " + kRoot +
                "\\ns\\x.dl9 is left out: its size and last-write time cannot be read\n"));
}

TEST_F(VoPosixListingTest, UnreadableDetailsLeaveTheFileOutWithTheReason)
{
    if (const char* pcTree = getenv(UNSEARCHABLE_TREE_VARIABLE))
    {
        // The second run, as another user, over the tree the first one made.
        std::string kRoot = pcTree;
        WIN32_FIND_DATAA kData;
        HANDLE hFind = FindFirstFileA((kRoot + "\\ns\\x.dl9").c_str(), &kData);
        ASSERT_NE(hFind, INVALID_HANDLE_VALUE) << "the name can be listed";
        EXPECT_FALSE(VoReadEntryDetails(hFind, &kData)) << "its details cannot be read";
        FindClose(hFind);

        unsigned int uiLeftOut = 0;
        std::vector<std::string> kPaths = FindPaths(kRoot, ".dl9", uiLeftOut);
        ExpectUnsearchableDirectoryReported(kRoot, Logs(), uiLeftOut, kPaths);
        return;
    }

    m_kTree.File("ok.dl9");
    m_kTree.File("ns/x.dl9", 5);
    m_kTree.File("ns/sub/y.dl9");
    m_kTree.OpenToEveryone();
    m_kTree.Restrict("ns",
        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    WIN32_FIND_DATAA kData;
    HANDLE hFind = FindFirstFileA(m_kTree.Path("ns\\x.dl9").c_str(), &kData);
    ASSERT_NE(hFind, INVALID_HANDLE_VALUE);
    bool bSearchable = VoReadEntryDetails(hFind, &kData);
    FindClose(hFind);
    if (!bSearchable)
    {
        unsigned int uiLeftOut = 0;
        std::vector<std::string> kPaths = FindPaths(m_kTree.Root(), ".dl9", uiLeftOut);
        ExpectUnsearchableDirectoryReported(m_kTree.Root(), Logs(), uiLeftOut, kPaths);
        return;
    }

    // This user searches every directory (root does): look again as an unprivileged user.
    std::string kWhyNot;
    int iStatus = m_kTree.RerunAsOtherUser(
        "VoPosixListingTest.UnreadableDetailsLeaveTheFileOutWithTheReason",
        UNSEARCHABLE_TREE_VARIABLE, kWhyNot);
    if (iStatus < 0)
        GTEST_SKIP() << "this user searches every directory and " << kWhyNot;
    EXPECT_EQ(iStatus, 0);
}

// The engine's own plugin loader, with a hook that runs once, before the first shader
// library loads: after the toolkit has listed the shader libraries.
class HookedPluginLoader : public VoLibraryLoader
{
public:
    std::function<void()> m_kBeforeFirstShaderLibrary;

    bool LoadShaderLibrary(const char* pcLibraryFile, int iDirectoryCount,
        const char* const* apcDirectories) override
    {
        if (m_kBeforeFirstShaderLibrary)
        {
            std::function<void()> kHook;
            kHook.swap(m_kBeforeFirstShaderLibrary);
            kHook();
        }
        return Plugins().LoadShaderLibrary(pcLibraryFile, iDirectoryCount, apcDirectories);
    }
    unsigned int RunParserLibrary(const char* pcLibraryFile, const char* pcDirectory) override
    {
        return Plugins().RunParserLibrary(pcLibraryFile, pcDirectory);
    }
    bool LoadMaterialLibrary(const char* pcLibraryFile, VoMaterialLibrary& kLibrary) override
    {
        return Plugins().LoadMaterialLibrary(pcLibraryFile, kLibrary);
    }
    void UnloadShaderLibraries() override { Plugins().UnloadShaderLibraries(); }

private:
    static VoPluginLoader& Plugins() { return VoMainStandIn::GetPluginLoader(); }
};

using VoPosixLoadingTest = VoToolkitLoaderTest<HookedPluginLoader>;

std::string SampleFile(const std::string& kRelative)
{
    return VoReadWholeFile(fs::path(VO_SAMPLE_MATERIAL_PATH) / kRelative);
}

TEST_F(VoPosixLoadingTest, CutLibrariesAndAFifoInALibrarysPlaceFailWhileTheOthersLoad)
{
    VoTempTree kTree;
    const std::string kLibraries = "m/Lib/VC80/";
    VoWriteWholeFile(kTree.Native("m/Shaders/Basic.vsh"), SampleFile("Shaders/Basic.vsh"));
    const std::string kShader = SampleFile("Lib/VC80/VoBasicShaders.dl9");
    const std::string kMaterial = SampleFile("Lib/VC80/VoStoneVariants.DLM");
    const std::vector<VoLoadableSegment> kShaderSegments = VoLoadableSegments(kShader);
    const std::vector<VoLoadableSegment> kMaterialSegments = VoLoadableSegments(kMaterial);
    ASSERT_FALSE(kShaderSegments.empty());
    ASSERT_FALSE(kMaterialSegments.empty());
    const size_t stShaderCut = kShaderSegments.back().m_ulOffset + 1;
    const size_t stMaterialCut = kMaterialSegments.back().End() - 1;
    VoWriteWholeFile(kTree.Native(kLibraries + "a.dl9"), kShader);
    VoWriteWholeFile(kTree.Native(kLibraries + "b.dl9"), kShader);
    VoWriteWholeFile(kTree.Native(kLibraries + "c.dl9"), kShader.substr(0, stShaderCut));
    VoWriteWholeFile(kTree.Native(kLibraries + "s.dlm"),
        SampleFile("Lib/VC80/VoStoneMaterials.dlm"));
    VoWriteWholeFile(kTree.Native(kLibraries + "t.dlm"), kMaterial.substr(0, stMaterialCut));
    VoWriteWholeFile(kTree.Native(kLibraries + "Fabric/f.dlm"),
        SampleFile("Lib/VC80/Fabric/VoFabricMaterials.dlm"));
    VoWriteWholeFile(kTree.Native(kLibraries + "Fabric/" VO_SAMPLE_SHIPPED_IMPORT),
        SampleFile("Lib/VC80/Fabric/" VO_SAMPLE_SHIPPED_IMPORT));
    // Listed as a library, then a FIFO that no writer ever opens takes its place.
    m_kLoader.m_kBeforeFirstShaderLibrary = [&kTree, &kLibraries] {
        ASSERT_EQ(mkfifo(kTree.Native("fifo").c_str(), 0644), 0);
        ASSERT_EQ(rename(kTree.Native("fifo").c_str(),
                      kTree.Native(kLibraries + "b.dl9").c_str()),
            0);
    };

    VoMaterialToolkit* pkToolkit = VoMaterialToolkit::CreateToolkit();
    ASSERT_NE(pkToolkit, nullptr);
    const std::string kPath = kTree.Path("m");
    EXPECT_FALSE(pkToolkit->LoadFromDLL(kPath.c_str()));

    const std::string kBase = kPath + "\\Lib\\VC80\\";
    EXPECT_THAT(VoMainStandIn::GetPluginLoader().GetLoadedShaderLibraries(),
        ElementsAre(kBase + "a.dl9"));
    std::vector<std::string> kMaterials;
    for (unsigned int ui = 0; ui < VoMaterialLibrary::GetMaterialLibraryCount(); ++ui)
        kMaterials.push_back(VoMaterialLibrary::GetMaterialLibrary(ui)->GetLibraryFile());
    EXPECT_THAT(kMaterials, UnorderedElementsAre(kBase + "s.dlm", kBase + "Fabric\\f.dlm"));

    const std::vector<std::string> kLogs = Logs();
    EXPECT_THAT(kLogs,
        Contains("Cannot load the shader library \"" + kBase +
            "b.dl9\": a FIFO, not a regular file"));
    EXPECT_THAT(kLogs,
        Contains("Cannot load the shader library \"" + kBase +
            "c.dl9\": " + VoCutReason(kShaderSegments, stShaderCut)));
    EXPECT_THAT(kLogs,
        Contains("Cannot load the material library \"" + kBase +
            "t.dlm\": " + VoCutReason(kMaterialSegments, stMaterialCut)));
    std::string kBoxes;
    for (const VoOutputEvent& kBox : Boxes())
        kBoxes += kBox.m_kTitle + "\n" + kBox.m_kText + "\x1f";
    EXPECT_THAT(kBoxes,
        HasSubstr("Failure Loading Shader Libraries\nThe following Orvanta Shader Libraries "
                  "failed to load:\n" +
            kBase + "b.dl9\n" + kBase + "c.dl9\n"));
    EXPECT_THAT(kBoxes,
        HasSubstr("Failure Loading Material Libraries\nThe following Orvanta Material "
                  "Libraries failed to load:\n" +
            kBase + "t.dlm\n"));
}
}
