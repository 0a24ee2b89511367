// File-system faults on real trees, through LoadFromDLL and through the finder. The
// table says what each fault gives: the result and the libraries loaded, or the records
// found and what the finder counts as left out, and what reaches the user (log entries,
// boxes, assertions). Nothing that comes from a file name is ever used as a format.

#include "VoTempTree.h"
#include "VoToolkitTest.h"

#include <VoMainStandIn.h>
#include <VoMaterialToolkit.h>
#include <VoWin32FileFinder.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <stdlib.h>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

using ::testing::HasSubstr;
using ::testing::UnorderedElementsAreArray;

namespace
{
const char SHADER_TITLE[] = "Failure Loading Shader Libraries";
const char PARSER_TITLE[] = "Failure Parsing Files For Shader Libraries";
const char MATERIAL_TITLE[] = "Failure Loading Material Libraries";

// The native form of a path that the toolkit joined with backslashes.
fs::path NativeOf(const std::string& kPath)
{
    std::string kNative = kPath;
    std::replace(kNative.begin(), kNative.end(), '\\', '/');
    return fs::path(kNative);
}

// Loads a library file only while it still exists, as the engine's own loader does, and
// unless the row has it refused; then every kind loads (a parser library parses one
// shader). A hook may run before the first load.
class ExistingFilesLoader : public VoLibraryLoader
{
public:
    std::function<void()> m_kBeforeFirstLoad;
    bool m_bRefuseAll = false;

    bool LoadShaderLibrary(const char* pcLibraryFile, int, const char* const*) override
    {
        return Exists(pcLibraryFile);
    }
    unsigned int RunParserLibrary(const char* pcLibraryFile, const char*) override
    {
        return Exists(pcLibraryFile) ? 1 : 0;
    }
    bool LoadMaterialLibrary(const char* pcLibraryFile, VoMaterialLibrary&) override
    {
        return Exists(pcLibraryFile);
    }
    void UnloadShaderLibraries() override {}

private:
    bool Exists(const char* pcLibraryFile)
    {
        if (m_kBeforeFirstLoad)
        {
            std::function<void()> kHook;
            kHook.swap(m_kBeforeFirstLoad);
            kHook();
        }
        std::error_code kError;
        return !m_bRefuseAll && fs::is_regular_file(NativeOf(pcLibraryFile), kError);
    }
};

// A path below the tree's root of exactly stLength characters in the toolkit's form,
// made of directories that exist, none of whose names holds a dot; empty when this
// platform cannot make it.
std::string PathOfLength(VoTempTree& kTree, size_t stLength)
{
    std::string kRelative;
    size_t stHave = kTree.Root().size();
    while (stHave < stLength)
    {
        // Each part costs its separator too; no part is left with nothing in it.
        size_t stLeft = stLength - stHave - 1;
        size_t stPart = stLeft > 100 ? (stLeft - 100 < 2 ? 90 : 100) : stLeft;
        kRelative += (kRelative.empty() ? "" : "/") + std::string(stPart, 'p');
        stHave += stPart + 1;
    }
    std::error_code kError;
    fs::create_directories(kTree.Native(kRelative), kError);
    return kError ? std::string() : kTree.Path(kRelative);
}

// Makes a file of three bytes; false when it cannot be made here.
bool MakeFile(const fs::path& kPath)
{
    std::ofstream(kPath) << "abc";
    std::error_code kError;
    return fs::is_regular_file(kPath, kError);
}

// What one row does and gives. A LOAD row runs LoadFromDLL on its material path; a FIND
// row runs a finder (recursing, ".dl9") on its path. Paths in m_kFound are relative to
// the row's base: the library directory for LOAD rows, the path and a backslash for FIND
// rows. Log and box parts must each appear in some log entry or box; a box part is its
// title, a line feed, then text from the box.
struct FaultRow
{
    std::string m_kName;
    enum Kind
    {
        LOAD,
        FIND
    } m_eKind;
    // Builds the tree (and may set the loader's hook); answers the path to run on, or
    // the empty string when this platform cannot build the row.
    std::function<std::string(VoTempTree&, ExistingFilesLoader&)> m_kBuild;
    bool m_bResult;                     // LOAD rows
    std::vector<std::string> m_kFound;  // libraries loaded, or records found
    unsigned int m_uiLeftOut;           // FIND rows
    std::vector<std::string> m_kLogParts;
    std::vector<std::string> m_kBoxParts;
    std::vector<std::string> m_kAsserts;
};

std::string BoxPart(const char* pcTitle, const std::string& kText)
{
    return std::string(pcTitle) + "\n" + kText;
}

const char LEFT_OUT_LINE[] = "Entries left out of the search: 1 (the log names each one)\n";
const char UNSEARCHED_LINE[] =
    "Directories that could not be searched: 1 (the log names each one)\n";

// Lib\VC80 below m, with files of three bytes.
std::string LibraryTree(VoTempTree& kTree, std::initializer_list<const char*> kFiles)
{
    kTree.Dir("m/Lib/VC80");
    for (const char* pcFile : kFiles)
        kTree.File(std::string("m/Lib/VC80/") + pcFile, 3);
    return kTree.Path("m");
}

// Below a material path of stLength characters, Lib\VC80 with the given files; empty
// when this platform cannot make them.
std::string LongMaterialPath(VoTempTree& kTree, size_t stLength,
    std::initializer_list<const char*> kFiles)
{
    std::string kPath = PathOfLength(kTree, stLength);
    if (kPath.empty() || kFiles.size() == 0)
        return kPath;
    fs::path kLibrary = NativeOf(kPath) / "Lib" / "VC80";
    std::error_code kError;
    fs::create_directories(kLibrary, kError);
    for (const char* pcFile : kFiles)
    {
        if (!MakeFile(kLibrary / pcFile))
            return std::string();
    }
    return kPath;
}

// A directory of stLength characters holding the given files; empty when this platform
// cannot make them.
std::string LongFinderPath(VoTempTree& kTree, size_t stLength,
    std::initializer_list<const char*> kFiles)
{
    std::string kPath = PathOfLength(kTree, stLength);
    for (const char* pcFile : kFiles)
    {
        if (kPath.empty() || !MakeFile(NativeOf(kPath) / pcFile))
            return std::string();
    }
    return kPath;
}

const char* const ODD_NAMES[] = {"100% done.dl9", "%s%n%x%d.dl9", "%p %%.dlm",
    "caf\xe9 \xff\xfe.dl9", "with  two spaces.dlm", " lead and trail .dp9"};

std::vector<FaultRow> Rows()
{
    std::vector<FaultRow> kRows;
    // Names with format specifiers, non-ASCII bytes and spaces: each library fails to
    // load, so each is shown, byte for byte, in its kind's box.
    {
        FaultRow kRow = {"names that look like formats, non-ASCII bytes, spaces",
            FaultRow::LOAD,
            [](VoTempTree& kTree, ExistingFilesLoader& kLoader) {
                std::string kPath = LibraryTree(kTree, {});
                for (const char* pcName : ODD_NAMES)
                    kTree.File(std::string("m/Lib/VC80/") + pcName);
                kLoader.m_bRefuseAll = true;
                return kPath;
            },
            false, {}, 0,
            {"Parsed 0 shaders!\n", "Failed to load shader library!",
                "Failed to load material library!"},
            {}, {}};
        for (const char* pcName : ODD_NAMES)
        {
            std::string kName = pcName;
            const char* pcTitle = kName.find(".dp9") != std::string::npos ? PARSER_TITLE
                : kName.find(".dl9") != std::string::npos                 ? SHADER_TITLE
                                                                          : MATERIAL_TITLE;
            kRow.m_kBoxParts.push_back(pcTitle + std::string("\n"));
            kRow.m_kBoxParts.push_back("\\Lib\\VC80\\" + kName + "\n");
        }
        kRows.push_back(kRow);
    }
    kRows.push_back({"an entry that disappears between listing and loading", FaultRow::LOAD,
        [](VoTempTree& kTree, ExistingFilesLoader& kLoader) {
            std::string kPath = LibraryTree(kTree, {"a.dl9", "b.dl9", "c.dlm"});
            kLoader.m_kBeforeFirstLoad = [&kTree] {
                fs::remove(kTree.Native("m/Lib/VC80/b.dl9"));
            };
            return kPath;
        },
        false, {"a.dl9", "c.dlm"}, 0, {"Failed to load shader library!"},
        {BoxPart(SHADER_TITLE, "The following Orvanta Shader Libraries failed to load:\n"),
            "\\Lib\\VC80\\b.dl9\n"},
        {}});
    kRows.push_back(
        {"a link cycle: a link to the directory itself and one to its parent", FaultRow::LOAD,
            [](VoTempTree& kTree, ExistingFilesLoader&) {
                std::string kPath = LibraryTree(kTree, {"a.dl9", "sub/b.dl9"});
                bool bLinks = kTree.Link("m/Lib/VC80/loop", ".", true) &&
                    kTree.Link("m/Lib/VC80/sub/up", "..", true);
                return bLinks ? kPath : std::string();
            },
            true, {"a.dl9", "sub\\b.dl9"}, 0, {}, {}, {}});
    kRows.push_back({"a chain of links leads out of the library directory", FaultRow::LOAD,
        [](VoTempTree& kTree, ExistingFilesLoader&) {
            std::string kPath = LibraryTree(kTree, {});
            kTree.File("m/elsewhere/z.dl9", 3);
            bool bLinks = kTree.Link("m/Lib/VC80/c1", "c2", true) &&
                kTree.Link("m/Lib/VC80/c2", "c3", true) &&
                kTree.Link("m/Lib/VC80/c3", "../../elsewhere", true);
            return bLinks ? kPath : std::string();
        },
        true, {"c1\\z.dl9"}, 0, {}, {}, {}});

    // Material paths near the limit: 249 characters leave exactly room for \Lib\VC80\ in
    // 259, and a file name only up to 244.
    kRows.push_back({"material path of 244 characters", FaultRow::LOAD,
        [](VoTempTree& kTree, ExistingFilesLoader&) {
            return LongMaterialPath(kTree, 244, {"a.dl9", "ab.dl9"});
        },
        false, {"a.dl9"}, 0,
        {"\\Lib\\VC80\\ab.dl9 is left out: its path would have 260 characters"},
        {BoxPart(SHADER_TITLE, ""), LEFT_OUT_LINE}, {}});
    kRows.push_back({"material path of 249 characters", FaultRow::LOAD,
        [](VoTempTree& kTree, ExistingFilesLoader&) {
            return LongMaterialPath(kTree, 249, {"a.dl9"});
        },
        false, {}, 0, {"its search pattern would have more than 259 characters"},
        {BoxPart(PARSER_TITLE, "The search for shader-parser libraries left some out:\n"),
            BoxPart(SHADER_TITLE, "The search for Orvanta Shader Libraries left some out:\n"),
            BoxPart(MATERIAL_TITLE,
                "The search for Orvanta Material Libraries left some out:\n"),
            UNSEARCHED_LINE},
        {}});
    for (size_t stLength : {250, 259, 260})
    {
        std::string kCount = std::to_string(stLength);
        FaultRow kRow = {"material path of " + kCount + " characters", FaultRow::LOAD,
            [stLength](VoTempTree& kTree, ExistingFilesLoader&) {
                return LongMaterialPath(kTree, stLength, {});
            },
            false, {}, 0,
            {"VoMaterialToolkit::LoadShaders: the material path has " + kCount +
                    " characters, more than the 249",
                "VoMaterialToolkit::LoadMaterials: the material path has " + kCount +
                    " characters, more than the 249"},
            {}, {}};
        if (stLength == 260)
            kRow.m_kAsserts = {"strlen(m_pcMaterialPath) < 260",
                "strlen(m_pcMaterialPath) < 260"};
        kRows.push_back(kRow);
    }

    // The same lengths handed to the finder as a directory without a separator at the
    // end: its entries' paths are the path, a backslash and the name.
    kRows.push_back({"finder path of 244 characters", FaultRow::FIND,
        [](VoTempTree& kTree, ExistingFilesLoader&) {
            return LongFinderPath(kTree, 244, {"a.dl9", "abcdefghij.dl9", "abcdefghijk.dl9"});
        },
        false, {"a.dl9", "abcdefghij.dl9"}, 1,
        {"\\abcdefghijk.dl9 is left out: its path would have 260 characters"}, {}, {}});
    kRows.push_back({"finder path of 249 characters", FaultRow::FIND,
        [](VoTempTree& kTree, ExistingFilesLoader&) {
            return LongFinderPath(kTree, 249, {"a.dl9", "abcde.dl9", "abcdef.dl9"});
        },
        false, {"a.dl9", "abcde.dl9"}, 1,
        {"\\abcdef.dl9 is left out: its path would have 260 characters"}, {}, {}});
    kRows.push_back({"finder path of 250 characters", FaultRow::FIND,
        [](VoTempTree& kTree, ExistingFilesLoader&) {
            return LongFinderPath(kTree, 250, {"abcd.dl9", "abcde.dl9"});
        },
        false, {"abcd.dl9"}, 1,
        {"\\abcde.dl9 is left out: its path would have 260 characters"}, {}, {}});
    kRows.push_back({"finder path of 259 characters", FaultRow::FIND,
        [](VoTempTree& kTree, ExistingFilesLoader&) { return LongFinderPath(kTree, 259, {}); },
        false, {}, 1, {"its search pattern would have more than 259 characters"}, {}, {}});
    kRows.push_back({"finder path of 260 characters", FaultRow::FIND,
        [](VoTempTree& kTree, ExistingFilesLoader&) { return LongFinderPath(kTree, 260, {}); },
        false, {}, 1, {"its path would have 260 characters, more than 259"}, {},
        {"strlen(strOriginalPath) < 260"}});
    return kRows;
}

class VoFileSystemFaultTest : public VoToolkitLoaderTest<ExistingFilesLoader>
{
protected:
    // The library files the engine was asked to load and answered yes for, in order.
    static std::vector<std::string> LoadedLibraries()
    {
        std::vector<std::string> kLoaded;
        for (const std::string& kCall :
            CallsStartingWith({"VoShaderFactory::LoadAndRunParserLibrary(",
                "VoShaderFactory::LoadAndRegisterShaderLibrary(",
                "VoMaterialLibrary::LoadMaterialLibraryDLL("}))
        {
            std::string kResult = kCall.substr(kCall.rfind(" -> ") + 4);
            if (kResult == "false" || kResult == "0")
                continue;
            size_t stStart = kCall.find('"') + 1;
            kLoaded.push_back(kCall.substr(stStart, kCall.find('"', stStart) - stStart));
        }
        return kLoaded;
    }

    // Every log entry, and every box as its title, a line feed and its text.
    void ExpectSaid(const std::vector<std::string>& kLogParts,
        const std::vector<std::string>& kBoxParts)
    {
        std::string kLogs;
        for (const std::string& kLog : Logs())
            kLogs += kLog + '\x1f';
        for (const std::string& kPart : kLogParts)
            EXPECT_THAT(kLogs, HasSubstr(kPart));
        std::string kBoxes;
        for (const VoOutputEvent& kBox : Boxes())
            kBoxes += kBox.m_kTitle + "\n" + kBox.m_kText + '\x1f';
        for (const std::string& kPart : kBoxParts)
            EXPECT_THAT(kBoxes, HasSubstr(kPart));
    }
};
}

TEST_F(VoFileSystemFaultTest, TableOfFaultsAndWhatEachGives)
{
    std::string kSkipped;
    for (const FaultRow& kRow : Rows())
    {
        SCOPED_TRACE(kRow.m_kName);
        ClearOutputs();
        VoMainStandIn::Reset();
        VoMainStandIn::SetLibraryLoader(&m_kLoader);
        VoTempTree kTree;
        std::string kPath = kRow.m_kBuild(kTree, m_kLoader);
        if (kPath.empty())
        {
            // This platform's test process cannot make the row's links or long paths.
            kSkipped += (kSkipped.empty() ? "" : "; ") + kRow.m_kName;
            m_kLoader = ExistingFilesLoader();
            continue;
        }

        std::vector<std::string> kFound;
        std::string kBase;
        if (kRow.m_eKind == FaultRow::LOAD)
        {
            kBase = kPath + "\\Lib\\VC80\\";
            VoMaterialToolkit* pkToolkit = VoMaterialToolkit::CreateToolkit();
            ASSERT_NE(pkToolkit, nullptr);
            EXPECT_EQ(pkToolkit->LoadFromDLL(kPath.c_str()), kRow.m_bResult);
            kFound = LoadedLibraries();
            VoMaterialToolkit::DestroyToolkit();
        }
        else
        {
            kBase = kPath + "\\";
            VoWin32FileFinder kFinder(kPath.c_str(), true, ".dl9");
            while (VoWin32FoundFile* pkFile = kFinder.GetNextFile())
            {
                kFound.push_back(pkFile->m_strPath);
                EXPECT_EQ(pkFile->m_uiSize, 3u) << pkFile->m_strPath;
            }
            EXPECT_EQ(kFinder.GetLeftOutCount(), kRow.m_uiLeftOut);
        }
        std::vector<std::string> kExpected;
        for (const std::string& kRelative : kRow.m_kFound)
            kExpected.push_back(kBase + kRelative);
        EXPECT_THAT(kFound, UnorderedElementsAreArray(kExpected));
        ExpectSaid(kRow.m_kLogParts, kRow.m_kBoxParts);
        EXPECT_EQ(TakeAssertExpressions(), VoAsserted(kRow.m_kAsserts));
        m_kLoader = ExistingFilesLoader();
    }
    if (!kSkipped.empty())
        RecordProperty("rows_this_platform_cannot_build", kSkipped);
}

// ---- A directory that cannot be opened ----

const char* const LOCKED_TREE_VARIABLE = "VO_FAULT_LOCKED_TREE";

// The library directory holds a.dl9 and the sub-directory locked, which holds b.dl9 but
// cannot be opened: a loads, and locked is left out of each kind's search, since it may
// hold libraries of any kind. Each search logs it, and each kind's box counts it; the
// shader search fails the load.
void ExpectLockedDirectoryLeftOut(const std::string& kMaterialPath, bool bLoaded,
    const std::vector<std::string>& kLoaded, const std::vector<std::string>& kLogs,
    const std::vector<VoOutputEvent>& kBoxes)
{
    std::string kLibrary = kMaterialPath + "\\Lib\\VC80\\";
    EXPECT_FALSE(bLoaded);
    EXPECT_EQ(kLoaded, std::vector<std::string>{kLibrary + "a.dl9"});
    // Each search's own entry, then the toolkit's that closes the search.
    ASSERT_EQ(kLogs.size(), 6u);
    for (size_t st = 0; st < kLogs.size(); st += 2)
    {
        EXPECT_THAT(kLogs[st],
            ::testing::StartsWith("VoWin32FileFinder: " + kLibrary +
                "locked\\ is left out: it cannot be listed"));
        EXPECT_THAT(kLogs[st + 1],
            ::testing::StartsWith("VoMaterialToolkit: the search for "));
    }
    std::vector<std::string> kTitles;
    for (const VoOutputEvent& kBox : kBoxes)
    {
        kTitles.push_back(kBox.m_kTitle);
        // The box names no library: it opens with the words for a search that left
        // something out, and counts the directory as one.
        EXPECT_THAT(kBox.m_kText, ::testing::EndsWith(std::string(":\n") + UNSEARCHED_LINE));
        EXPECT_THAT(kBox.m_kText, ::testing::StartsWith("The search for "));
    }
    EXPECT_EQ(kTitles, (std::vector<std::string>{PARSER_TITLE, SHADER_TITLE, MATERIAL_TITLE}));
}

TEST_F(VoFileSystemFaultTest, DirectoryThatCannotBeOpenedIsLeftOutOfEachKind)
{
    auto kLoad = [this](const std::string& kMaterialPath) {
        VoMaterialToolkit* pkToolkit = VoMaterialToolkit::CreateToolkit();
        ASSERT_NE(pkToolkit, nullptr);
        bool bLoaded = pkToolkit->LoadFromDLL(kMaterialPath.c_str());
        ExpectLockedDirectoryLeftOut(kMaterialPath, bLoaded, LoadedLibraries(), Logs(),
            Boxes());
    };
    if (const char* pcTree = getenv(LOCKED_TREE_VARIABLE))
    {
        // The second run, as another user, over the tree the first one made.
        kLoad(std::string(pcTree) + "\\m");
        return;
    }

    VoTempTree kTree;
    std::string kMaterialPath = LibraryTree(kTree, {"a.dl9", "locked/b.dl9"});
    kTree.OpenToEveryone();
    kTree.Restrict("m/Lib/VC80/locked", fs::perms::none);
    std::error_code kError;
    fs::directory_iterator kProbe(kTree.Native("m/Lib/VC80/locked"), kError);
    if (kError)
    {
        kLoad(kMaterialPath);
        return;
    }

    // This user opens every directory (root does): load again as an unprivileged user.
    std::string kWhyNot;
    int iStatus = kTree.RerunAsOtherUser(
        "VoFileSystemFaultTest.DirectoryThatCannotBeOpenedIsLeftOutOfEachKind",
        LOCKED_TREE_VARIABLE, kWhyNot);
    if (iStatus < 0)
        GTEST_SKIP() << "this user opens every directory and " << kWhyNot;
    EXPECT_EQ(iStatus, 0);
}

// ---- A directory removed while walks run over it ----

TEST_F(VoFileSystemFaultTest, DirectoryRemovedMidWalkGivesOnlyFilesThatWereThere)
{
    // One thread removes and makes again a sub-directory of 40 files while walks run:
    // each walk meets it whole, partly, gone, or gone between listing and descent.
    VoTempTree kTree;
    kTree.File("keep.dl9", 3);
    std::set<std::string> kKnown = {kTree.Path("keep.dl9")};
    for (unsigned int ui = 0; ui < 40; ++ui)
        kKnown.insert(kTree.Path("sub/f" + std::to_string(ui) + ".dl9"));
    std::atomic<bool> bStop(false);
    std::thread kChurn([&] {
        while (!bStop)
        {
            std::error_code kError;
            fs::create_directories(kTree.Native("sub"), kError);
            for (unsigned int ui = 0; ui < 40 && !bStop; ++ui)
                std::ofstream(kTree.Native("sub/f" + std::to_string(ui) + ".dl9")) << "abc";
            fs::remove_all(kTree.Native("sub"), kError);
        }
    });

    std::string kRoot = kTree.Root() + "\\";
    // How many walks met the sub-directory whole, in part, or not at all.
    unsigned int auiMet[3] = {0, 0, 0};
    for (unsigned int uiWalk = 0; uiWalk < 300 && !HasFailure(); ++uiWalk)
    {
        VoWin32FileFinder kFinder(kRoot.c_str(), true, ".dl9");
        std::set<std::string> kSeen;
        while (VoWin32FoundFile* pkFile = kFinder.GetNextFile())
        {
            std::string kPath = pkFile->m_strPath;
            EXPECT_TRUE(kKnown.count(kPath)) << kPath;
            EXPECT_TRUE(kSeen.insert(kPath).second) << "recorded twice: " << kPath;
            // A file that went before its size was read is left out, never recorded
            // with a made-up size; one still being written may be empty.
            EXPECT_LE(pkFile->m_uiSize, 3u) << kPath;
        }
        EXPECT_TRUE(kSeen.count(kTree.Path("keep.dl9")));
        size_t stSub = kSeen.size() - 1;
        ++auiMet[stSub == 40 ? 0 : stSub > 0 ? 1 : 2];
    }
    bStop = true;
    kChurn.join();
    // What the walks logged (a sub-directory that could not be listed) is theirs to say.
    ClearOutputs();
    RecordProperty("walks_met_the_directory_whole_part_not",
        std::to_string(auiMet[0]) + " " + std::to_string(auiMet[1]) + " " +
            std::to_string(auiMet[2]));
}
