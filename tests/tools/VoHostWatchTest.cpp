// The host program's --watch, run as a user runs it: libraries fixed, broken, added and
// removed, a shader program file added, polling, and the end on Ctrl-C.

#include "VoHostProcess.h"
#include "VoHostWatch.h"
#include "VoTempTree.h"
#include "VoTestJson.h"

#include <VoSamplePaths.h>

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace fs = std::filesystem;

namespace
{
// Generous: a pass under wine or valgrind on a loaded machine takes seconds.
const unsigned int WAIT_MS = 60000;

fs::path SampleLibrary(const std::string& kRelative)
{
    return fs::path(VO_SAMPLE_MATERIAL_PATH) / "Lib" / "VC80" / kRelative;
}

class VoHostWatchTest : public ::testing::Test
{
protected:
    // Puts kSource at kRelative below the tree in one step: copied beside the tree, then
    // renamed into place, so that a pass never sees half a file.
    void Place(const fs::path& kSource, const std::string& kRelative)
    {
        const fs::path kStaged = m_kStage.Native("staged");
        fs::remove_all(kStaged);
        fs::copy(kSource, kStaged, fs::copy_options::recursive);
        fs::rename(kStaged, m_kTree.Native(kRelative));
    }

    void Start(const std::vector<std::string>& kOptions,
        const std::vector<std::pair<std::string, std::string>>& kEnvironment = {})
    {
        // The passes' state goes below a temporary folder of the test's own, removed
        // with it, so that a program that a test kills leaves nothing behind.
        std::vector<std::pair<std::string, std::string>> kVariables{{"TMPDIR",
                                                                        m_kTemporary.Root()},
            {"TMP", m_kTemporary.Root()}, {"TEMP", m_kTemporary.Root()}};
        kVariables.insert(kVariables.end(), kEnvironment.begin(), kEnvironment.end());
        std::vector<std::string> kArguments = kOptions;
        const std::string kRoot = m_kRoot.empty() ? m_kTree.Root() : m_kTree.Path(m_kRoot);
        kArguments.insert(kArguments.end(), {"--material-dir", kRoot + "\\Shaders", kRoot});
        std::string kError;
        ASSERT_TRUE(
            m_kHost.Start(VoHostProcess::HostProgram(), kArguments, kVariables, kError))
            << kError;
    }

    // The next line of output; the test fails when none comes.
    std::string Line()
    {
        std::string kLine;
        EXPECT_TRUE(m_kHost.ReadLine(kLine, WAIT_MS)) << "no line of output came";
        return kLine;
    }

    // Reads lines into kLines up to the first that holds kNeedle; false when it does not
    // come.
    bool LinesUntil(const std::string& kNeedle, std::vector<std::string>& kLines)
    {
        std::string kLine;
        while (m_kHost.ReadLine(kLine, WAIT_MS))
        {
            kLines.push_back(kLine);
            if (kLine.find(kNeedle) != std::string::npos)
                return true;
        }
        std::string kLast;
        for (size_t st = kLines.size() > 5 ? kLines.size() - 5 : 0; st < kLines.size(); ++st)
            kLast += "\n" + kLines[st];
        ADD_FAILURE() << "no line with " << kNeedle << " came; the last lines:" << kLast;
        return false;
    }

    // The next pass's JSON object; the program's messages before it go to m_kMessages.
    VoTestJson Pass()
    {
        std::string kLine;
        while (m_kHost.ReadLine(kLine, WAIT_MS))
        {
            if (kLine.empty() || kLine[0] != '{')
            {
                m_kMessages.push_back(kLine);
                continue;
            }
            VoTestJson kPass;
            std::string kError;
            EXPECT_TRUE(VoParseTestJson(kLine, kPass, kError)) << kError << "\n" << kLine;
            return kPass;
        }
        ADD_FAILURE() << "no pass came; last line: " << kLine;
        return VoTestJson();
    }

    // Each change of a pass as one line: "KIND PATH BEFORE -> AFTER" for files (a result,
    // or "none"), "description NAME BEFORE -> AFTER" (a library file's name, or "none")
    // and "lookup NAME BEFORE -> AFTER".
    std::vector<std::string> Changes(const VoTestJson& kPass)
    {
        std::vector<std::string> kLines;
        const VoTestJson& kChanges = kPass["changes"];
        for (const VoTestJson& kFile : kChanges["files"].m_kItems)
        {
            kLines.push_back(kFile["kind"].m_kText + " " + Relative(kFile["path"].m_kText) +
                " " + Result(kFile["before"]) + " -> " + Result(kFile["after"]));
            EXPECT_EQ(kFile["change"].m_kText,
                kFile["before"].IsNull()      ? "appeared"
                    : kFile["after"].IsNull() ? "wentAway"
                                              : "changed");
        }
        for (const VoTestJson& kDescription : kChanges["descriptions"].m_kItems)
        {
            kLines.push_back("description " + kDescription["name"].m_kText + " " +
                Name(kDescription["libraryFileBefore"]) + " -> " +
                Name(kDescription["libraryFile"]));
        }
        for (const VoTestJson& kLookup : kChanges["lookups"].m_kItems)
        {
            kLines.push_back("lookup " + kLookup["name"].m_kText + " " +
                Name(kLookup["libraryFileBefore"]) + " -> " + Name(kLookup["libraryFile"]));
        }
        return kLines;
    }

    // The path below the tree's library directory, with '/'.
    std::string Relative(const std::string& kPath) const
    {
        const std::string kLibraries = m_kTree.Path("Lib\\VC80\\");
        std::string kRelative = kPath.compare(0, kLibraries.size(), kLibraries) == 0
            ? kPath.substr(kLibraries.size())
            : kPath;
        for (char& cChar : kRelative)
            cChar = cChar == '\\' ? '/' : cChar;
        return kRelative;
    }

    static std::string Result(const VoTestJson& kSide)
    {
        return kSide.IsNull() ? "none" : kSide["result"].m_kText;
    }

    std::string Name(const VoTestJson& kFile) const
    {
        return kFile.IsNull() ? "none" : Relative(kFile.m_kText);
    }

    // Ctrl-C, then the end: status 0, and no more output.
    void InterruptAndExpectEnd()
    {
        std::string kError;
        ASSERT_TRUE(m_kHost.Interrupt(kError)) << kError;
        EXPECT_EQ(m_kHost.Wait(WAIT_MS, kError), 0) << kError;
        std::string kLine;
        while (m_kHost.ReadLine(kLine, WAIT_MS))
            m_kMessages.push_back(kLine);
        EXPECT_THAT(m_kMessages.back(), HasSubstr("interrupted; the watch ends"));
    }

    // Waits until the file kRelative below the tree holds kNeedle; false when it does
    // not come.
    bool FileHolds(const std::string& kRelative, const std::string& kNeedle)
    {
        std::string kText;
        for (unsigned int uiWaited = 0; uiWaited < WAIT_MS; uiWaited += 20)
        {
            std::ifstream kFile(m_kTree.Native(kRelative), std::ios::binary);
            kText.assign(std::istreambuf_iterator<char>(kFile),
                std::istreambuf_iterator<char>());
            if (kText.find(kNeedle) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << kRelative << " never held " << kNeedle << "; it holds:\n" << kText;
        return false;
    }

    // A pass that something else than the next change would start has begun by then, so
    // that the change does not fall into it and hide it. Nothing is asserted about time.
    static void SettleBeforeTheNextChange()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }

    // Ctrl-C, then the end with status 0, standard error going to the file kRelative.
    void InterruptAndExpectEndIn(const std::string& kRelative)
    {
        std::string kError;
        ASSERT_TRUE(m_kHost.Interrupt(kError)) << kError;
        EXPECT_EQ(m_kHost.Wait(WAIT_MS, kError), 0) << kError;
        EXPECT_TRUE(FileHolds(kRelative, "interrupted; the watch ends"));
    }

    void ExpectOwnOutputStartsNoPass(const std::string& kPoll);

    // A watch of a tree without libraries, looking Water up, after its first pass.
    void StartOnAnEmptyTree()
    {
        m_kTree.Dir("Lib/VC80");
        m_kTree.Dir("Shaders");
        Start({"--watch", "--json", "--find", "Water"});
        EXPECT_EQ(Pass()["pass"].m_kText, "1");
        std::vector<std::string> kLines;
        ASSERT_TRUE(LinesUntil("pass 1 done", kLines));
    }
    void ExpectAHangingPassStopped(bool bSecondInterrupt);

    VoTempTree m_kTree;
    std::string m_kRoot;  // the material path below the tree; empty: the tree itself
    VoTempTree m_kStage;
    VoTempTree m_kTemporary;  // the program's temporary folder; it outlives the program
    VoHostProcess m_kHost;
    std::vector<std::string> m_kMessages;  // output lines that are no pass
};

TEST_F(VoHostWatchTest, ReportsWhatEachChangeChanges)
{
    m_kTree.Dir("Lib/VC80");
    m_kTree.Dir("Shaders");
    fs::copy(SampleLibrary("VoStoneMaterials.dlm"), m_kTree.Native("Lib/VC80/Stone.dlm"));
    fs::copy(SampleLibrary("NotALibrary.dl9"), m_kTree.Native("Lib/VC80/Later.dlm"));
    fs::copy(SampleLibrary("VoVelvetShaders.dl9"), m_kTree.Native("Lib/VC80/Velvet.dl9"));
    Start({"--watch", "--json", "--find", "Stone", "--find", "Silk"});

    VoTestJson kPass = Pass();
    EXPECT_EQ(kPass["pass"].m_kText, "1");
    EXPECT_EQ(kPass["changes"].m_eType, VoTestJson::NUL);
    EXPECT_EQ(kPass["exitStatus"].m_kText, "1");

    // Fixed: a library that did not load does.
    Place(SampleLibrary("Water/VoWaterMaterials.dlm"), "Lib/VC80/Later.dlm");
    kPass = Pass();
    EXPECT_EQ(kPass["pass"].m_kText, "2");
    EXPECT_EQ(kPass["changes"]["sincePass"].m_kText, "1");
    EXPECT_THAT(Changes(kPass),
        UnorderedElementsAre("material Later.dlm failed -> loaded",
            "description Water none -> Later.dlm", "description Ice none -> Later.dlm"));
    EXPECT_TRUE(kPass["changes"]["files"][0]["after"]["reason"].IsNull());

    // Broken: a library that loaded does not; its description and lookup go.
    Place(SampleLibrary("NotALibrary.dl9"), "Lib/VC80/Stone.dlm");
    kPass = Pass();
    EXPECT_EQ(kPass["pass"].m_kText, "3");
    EXPECT_THAT(Changes(kPass),
        UnorderedElementsAre("material Stone.dlm loaded -> failed",
            "description Stone Stone.dlm -> none", "description Marble Stone.dlm -> none",
            "lookup Stone Stone.dlm -> none"));
    EXPECT_THAT(kPass["changes"]["files"][0]["after"]["reason"].m_kText,
        HasSubstr("Stone.dlm"));

    // Added: a new folder with a library and the library it imports.
    Place(SampleLibrary("Fabric"), "Lib/VC80/Fabric");
    kPass = Pass();
    EXPECT_THAT(Changes(kPass),
        UnorderedElementsAre("material Fabric/VoFabricMaterials.dlm none -> loaded",
            "description Linen none -> Fabric/VoFabricMaterials.dlm",
            "description Silk none -> Fabric/VoFabricMaterials.dlm",
            "lookup Silk none -> Fabric/VoFabricMaterials.dlm"));

    // Removed.
    fs::remove(m_kTree.Native("Lib/VC80/Later.dlm"));
    kPass = Pass();
    EXPECT_THAT(Changes(kPass),
        UnorderedElementsAre("material Later.dlm loaded -> none",
            "description Water Later.dlm -> none", "description Ice Later.dlm -> none"));

    // A library in the new folder changes too: the folder is watched.
    Place(SampleLibrary("NotALibrary.dl9"), "Lib/VC80/Fabric/VoFabricMaterials.dlm");
    kPass = Pass();
    EXPECT_THAT(Changes(kPass),
        UnorderedElementsAre("material Fabric/VoFabricMaterials.dlm loaded -> failed",
            "description Linen Fabric/VoFabricMaterials.dlm -> none",
            "description Silk Fabric/VoFabricMaterials.dlm -> none",
            "lookup Silk Fabric/VoFabricMaterials.dlm -> none"));

    // The shader program file the shader library needs: it registers now.
    m_kTree.File("Shaders/Velvet.vsh", 10);
    kPass = Pass();
    EXPECT_THAT(Changes(kPass), ElementsAre("shader Velvet.dl9 failed -> loaded"));
    EXPECT_EQ(kPass["pass"].m_kText, "7");

    InterruptAndExpectEnd();
    // The new folder was watched from the pass that found it on.
    EXPECT_THAT(m_kMessages,
        ::testing::Contains(
            "VoMaterialHost: pass 4 done (status 1); watching 5 directories for "
            "changes; Ctrl-C ends"));
}

// More directories than one wait of the system's can take (64 on Windows): each is still
// watched by notification, and a change in the last one is seen.
TEST_F(VoHostWatchTest, WatchesEveryDirectoryOfALargeTree)
{
    m_kTree.Dir("Shaders");
    const int DIRECTORIES = 80;
    for (int i = 0; i < DIRECTORIES; ++i)
        m_kTree.Dir("Lib/VC80/d" + std::to_string(i));
    Start({"--watch", "--json", "--find", "Stone"});
    VoTestJson kPass = Pass();
    EXPECT_EQ(kPass["pass"].m_kText, "1");

    const std::string kLast = "d" + std::to_string(DIRECTORIES - 1);
    Place(SampleLibrary("VoStoneMaterials.dlm"), "Lib/VC80/" + kLast + "/Stone.dlm");
    kPass = Pass();
    EXPECT_THAT(Changes(kPass),
        UnorderedElementsAre("material " + kLast + "/Stone.dlm none -> loaded",
            "description Stone none -> " + kLast + "/Stone.dlm",
            "description Marble none -> " + kLast + "/Stone.dlm",
            "lookup Stone none -> " + kLast + "/Stone.dlm"));

    InterruptAndExpectEnd();
    for (const std::string& kMessage : m_kMessages)
        EXPECT_THAT(kMessage, ::testing::Not(HasSubstr("polling"))) << kMessage;
    EXPECT_THAT(m_kMessages,
        ::testing::Contains(HasSubstr("pass 1 done (status 1); watching " +
            std::to_string(DIRECTORIES + 4) + " directories")));
}

// The JUnit file and standard error, written into the tree on every pass, start no pass
// of their own: the next pass is the one a library's change starts.
void VoHostWatchTest::ExpectOwnOutputStartsNoPass(const std::string& kPoll)
{
    m_kTree.Dir("Lib/VC80");
    m_kTree.Dir("Shaders");
    m_kHost.SetErrorFile(m_kTree.Native("host.log").string());
    Start({"--watch", "--json", "--junit", m_kTree.Native("report.xml").string(), "--find",
              "Water"},
        {{"VO_HOST_WATCH_POLL", kPoll}});
    EXPECT_EQ(Pass()["pass"].m_kText, "1");
    ASSERT_TRUE(FileHolds("host.log", "pass 1 done"));
    SettleBeforeTheNextChange();
    Place(SampleLibrary("Water/VoWaterMaterials.dlm"), "Lib/VC80/Water.dlm");
    VoTestJson kPass = Pass();
    EXPECT_EQ(kPass["pass"].m_kText, "2");
    EXPECT_THAT(Changes(kPass), ::testing::Contains("material Water.dlm none -> loaded"));
    InterruptAndExpectEndIn("host.log");
}

TEST_F(VoHostWatchTest, ItsOwnOutputInTheTreeStartsNoPass)
{
    ExpectOwnOutputStartsNoPass("");
}

TEST_F(VoHostWatchTest, ItsOwnOutputInTheTreeStartsNoPassWhenPolling)
{
    ExpectOwnOutputStartsNoPass("50");
}

// With the material path gone, the folder above it is watched for the path's name only:
// standard error written there and another entry's change start no pass; the path's
// return does.
TEST_F(VoHostWatchTest, WhileTheMaterialPathIsGoneOnlyItsReturnStartsAPass)
{
    m_kRoot = "m";
    m_kTree.Dir("m/Lib/VC80");
    m_kTree.Dir("m/Shaders");
    m_kHost.SetErrorFile(m_kTree.Native("host.log").string());
    Start({"--watch", "--json", "--find", "Water"});
    EXPECT_EQ(Pass()["pass"].m_kText, "1");
    ASSERT_TRUE(FileHolds("host.log", "pass 1 done"));

    fs::rename(m_kTree.Native("m"), m_kTree.Native("m.gone"));
    ASSERT_TRUE(FileHolds("host.log", "pass 2 done (status 2)"));
    SettleBeforeTheNextChange();
    m_kTree.File("other.txt", 10);
    fs::rename(m_kTree.Native("m.gone/Lib"), m_kTree.Native("m.gone/Lib.old"));
    SettleBeforeTheNextChange();
    fs::rename(m_kTree.Native("m.gone"), m_kTree.Native("m"));
    VoTestJson kPass = Pass();
    EXPECT_EQ(kPass["pass"].m_kText, "3");
    EXPECT_EQ(kPass["changes"]["sincePass"].m_kText, "1");
    InterruptAndExpectEndIn("host.log");
}

// What the patterns match, below the material path, is no change: a file by its name
// anywhere, a directory by its path (and all it holds, which is not watched).
TEST_F(VoHostWatchTest, IgnorePatternsLeaveFilesAndDirectoriesOut)
{
    m_kTree.Dir("Lib/VC80/Scratch");
    m_kTree.Dir("Shaders");
    Start({"--watch", "--json", "--find", "Water", "--ignore", "*.tmp", "--ignore",
        "Lib/VC80/Scratch"});
    EXPECT_EQ(Pass()["pass"].m_kText, "1");
    std::vector<std::string> kLines;
    ASSERT_TRUE(LinesUntil("pass 1 done", kLines));
    EXPECT_THAT(kLines.back(), HasSubstr("watching 4 directories"));
    SettleBeforeTheNextChange();
    m_kTree.File("Lib/VC80/build.tmp", 10);
    m_kTree.File("Shaders/x.tmp", 10);
    Place(SampleLibrary("VoStoneMaterials.dlm"), "Lib/VC80/Scratch/Stone.dlm");
    SettleBeforeTheNextChange();
    Place(SampleLibrary("Water/VoWaterMaterials.dlm"), "Lib/VC80/Water.dlm");
    VoTestJson kPass = Pass();
    EXPECT_EQ(kPass["pass"].m_kText, "2");
    // The library in the left-out directory is still loaded: only the watch leaves it out.
    EXPECT_THAT(Changes(kPass),
        ::testing::IsSupersetOf({"material Water.dlm none -> loaded",
            "material Scratch/Stone.dlm none -> loaded"}));
    InterruptAndExpectEnd();
}

TEST(VoHostWatchGlobTest, MatchesNamesAnywhereAndPathsFromTheMaterialPath)
{
    struct Case
    {
        const char* m_pcPattern;
        const char* m_pcPath;
        bool m_bMatches;
    };
    const Case akCases[] = {
        // Without '/': any one name.
        {"*.tmp", "a.tmp", true},
        {"*.tmp", "Lib/VC80/a.tmp", true},
        {"*.tmp", "Lib/a.tmp/x.dlm", true},
        {"*.tmp", "a.tmp.dlm", false},
        {"*.TMP", "a.tmp", false},
        {"?.dlm", "ab.dlm", false},
        {"?.dlm", "Lib/a.dlm", true},
        {"[abc]*.dlm", "Lib/b1.dlm", true},
        {"[!abc]*.dlm", "Lib/b1.dlm", false},
        {"[a-c]x", "bx", true},
        {"[a-c]x", "dx", false},
        {"[x", "[x", true},
        {"*", "anything/at/all", true},
        // With '/': the whole path or a directory above it.
        {"Lib/VC80/Scratch", "Lib/VC80/Scratch", true},
        {"Lib/VC80/Scratch", "Lib/VC80/Scratch/x.dlm", true},
        {"Lib/VC80/Scratch", "Lib/VC80/Scratched", false},
        {"/Lib/*/Scratch/", "Lib/VC80/Scratch/x.dlm", true},
        {"Lib/*.dlm", "Lib/VC80/x.dlm", false},
        {"Scratch/x.dlm", "Lib/Scratch/x.dlm", false},
        {"**/x.dlm", "x.dlm", true},
        {"**/x.dlm", "Lib/VC80/x.dlm", true},
        {"Lib/**/x.dlm", "Lib/x.dlm", true},
        {"Lib/**/x.dlm", "Lib/a/b/x.dlm", true},
        {"Lib/**/x.dlm", "Lib/ax.dlm", false},
        {"Lib/**", "Lib/a/b", true},
        {"Lib/**", "Libs/a", false},
    };
    for (const Case& kCase : akCases)
    {
        EXPECT_EQ(VoMatchHostGlob(kCase.m_pcPattern, kCase.m_pcPath), kCase.m_bMatches)
            << kCase.m_pcPattern << " against " << kCase.m_pcPath;
    }
}

// A pass that hangs (in a library whose loading never ends): the first Ctrl-C lets it
// run and says so; the second, or a stop (SIGTERM; Ctrl-Break on Windows), ends the pass
// and the watch with the status that shells give, and the state file's folder is gone.
void VoHostWatchTest::ExpectAHangingPassStopped(bool bSecondInterrupt)
{
    m_kTree.Dir("Lib/VC80");
    m_kTree.Dir("Shaders");
    Start({"--watch", "--json", "--find", "Stone"});
    EXPECT_EQ(Pass()["pass"].m_kText, "1");
    EXPECT_FALSE(fs::is_empty(m_kTemporary.Native(""))) << "the state file is elsewhere";
    Place(VO_HANGING_LIBRARY, "Lib/VC80/Hang.dlm");
    std::vector<std::string> kLines;
    ASSERT_TRUE(LinesUntil("VoHangingLibrary: loading hangs", kLines));
    std::string kError;
    int iExpected = VoHostProcess::StopStatus();
    if (bSecondInterrupt)
    {
        ASSERT_TRUE(m_kHost.Interrupt(kError)) << kError;
        ASSERT_TRUE(LinesUntil("interrupted; the watch ends after this pass", kLines));
        ASSERT_TRUE(m_kHost.Interrupt(kError)) << kError;
        iExpected = 130;
    }
    else
    {
        const int iSent = m_kHost.Stop(kError);
        if (iSent == 0)
            GTEST_SKIP() << "this system does not send the stop: " << kError;
        ASSERT_EQ(iSent, 1) << kError;
    }
    EXPECT_EQ(m_kHost.Wait(WAIT_MS, kError), iExpected) << kError;
    EXPECT_TRUE(m_kHost.WaitForOutputEnd(WAIT_MS)) << "the pass still runs";
    std::string kLine;
    while (m_kHost.ReadLine(kLine, WAIT_MS))
        kLines.push_back(kLine);
    EXPECT_EQ(kLines.back(),
        "VoMaterialHost: stopped; the watch ends with status " + std::to_string(iExpected));
    EXPECT_TRUE(fs::is_empty(m_kTemporary.Native(""))) << "the state file is left behind";
}

TEST_F(VoHostWatchTest, SecondInterruptEndsAHangingPassAndTheWatch)
{
    ExpectAHangingPassStopped(true);
}

TEST_F(VoHostWatchTest, StopEndsAHangingPassAndTheWatch)
{
    ExpectAHangingPassStopped(false);
}

// A library written slowly, in chunks into a file kept open, gives one pass once the
// writer closes it, with the whole library: no pass runs while it is half written.
TEST_F(VoHostWatchTest, APassWaitsForTheWriterOfAChangedFile)
{
    ASSERT_NO_FATAL_FAILURE(StartOnAnEmptyTree());
    std::ifstream kSource(SampleLibrary("Water/VoWaterMaterials.dlm"), std::ios::binary);
    const std::string kLibrary((std::istreambuf_iterator<char>(kSource)),
        std::istreambuf_iterator<char>());
    {
        // The pauses pace the writer (longer than a quiet interval); nothing is asserted
        // about time.
        std::ofstream kOut(m_kTree.Native("Lib/VC80/Water.dlm"), std::ios::binary);
        const size_t stChunk = kLibrary.size() / 5 + 1;
        for (size_t stAt = 0; stAt < kLibrary.size(); stAt += stChunk)
        {
            kOut.write(kLibrary.data() + stAt,
                static_cast<std::streamsize>(std::min(stChunk, kLibrary.size() - stAt)));
            kOut.flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        }
    }
    VoTestJson kPass = Pass();
    EXPECT_EQ(kPass["pass"].m_kText, "2");
    EXPECT_THAT(Changes(kPass), ::testing::Contains("material Water.dlm none -> loaded"));
    // No pass ran for a chunk of it: the next change's pass is the third.
    SettleBeforeTheNextChange();
    Place(SampleLibrary("VoStoneMaterials.dlm"), "Lib/VC80/Stone.dlm");
    kPass = Pass();
    EXPECT_EQ(kPass["pass"].m_kText, "3");
    EXPECT_THAT(Changes(kPass), ::testing::Contains("material Stone.dlm none -> loaded"));
    InterruptAndExpectEnd();
}

// A file kept open for writing for longer than a pass waits: the pass runs after 10 s all
// the same, standard error says so, and the file's reason in the pass tells it.
TEST_F(VoHostWatchTest, AWriterThatDoesNotCloseHoldsThePassBackForTenSecondsAtMost)
{
    ASSERT_NO_FATAL_FAILURE(StartOnAnEmptyTree());
    std::ofstream kOut(m_kTree.Native("Lib/VC80/Water.dlm"), std::ios::binary);
    kOut << "the first bytes of a library";
    kOut.flush();
    VoTestJson kPass = Pass();
    EXPECT_THAT(m_kMessages,
        ::testing::Contains(::testing::AllOf(HasSubstr("Water.dlm is still being written"),
            HasSubstr("after 10 s; the pass runs all the same"))));
    EXPECT_THAT(Changes(kPass), ElementsAre("material Water.dlm none -> failed"));
    EXPECT_THAT(kPass["changes"]["files"][0]["after"]["reason"].m_kText,
        HasSubstr("VoMaterialHost: the file was still being written when this pass ran"));
    kOut.close();
    InterruptAndExpectEnd();
}

// A file written in the tree every few milliseconds, for ever, does not hold the passes
// back: a library's change still gets its pass.
TEST_F(VoHostWatchTest, ChangesThatNeverSettleStillGiveAPass)
{
    ASSERT_NO_FATAL_FAILURE(StartOnAnEmptyTree());
    struct Log
    {
        explicit Log(const fs::path& kPath)
            : m_kWriter([this, kPath] {
                  while (!m_bStop)
                  {
                      std::ofstream(kPath, std::ios::app) << "a line of the build's log\n";
                      std::this_thread::sleep_for(std::chrono::milliseconds(20));
                  }
              })
        {
        }
        ~Log()
        {
            m_bStop = true;
            m_kWriter.join();
        }
        std::atomic<bool> m_bStop{false};
        std::thread m_kWriter;
    } kLog(m_kTree.Native("Lib/VC80/build.log"));
    Place(SampleLibrary("Water/VoWaterMaterials.dlm"), "Lib/VC80/Water.dlm");
    VoTestJson kPass = Pass();
    EXPECT_THAT(Changes(kPass), ::testing::Contains("material Water.dlm none -> loaded"));
}

// A compiler writing a library into the tree gives one pass, with the library as built:
// the pass after it sees only the next change.
TEST_F(VoHostWatchTest, ACompilerWritingALibraryGivesOnePass)
{
    const std::string kCompiler = VO_TEST_COMPILER;
    if (kCompiler.empty())
        GTEST_SKIP() << "this build's tests have no compiler to run";
    // Megabytes of data, so that the linker writes for a while.
    std::ofstream(m_kStage.Native("x.cpp"))
        << "extern const char g_acBulk[8 << 20] = {1};\nextern \"C\" int VoX() { return 1; }\n";
    ASSERT_NO_FATAL_FAILURE(StartOnAnEmptyTree());
    const std::string kCommand = "\"" + kCompiler + "\" -shared -fPIC -o \"" +
        m_kTree.Native("Lib/VC80/X.dlm").string() + "\" \"" +
        m_kStage.Native("x.cpp").string() + "\"";
    ASSERT_EQ(std::system(kCommand.c_str()), 0) << kCommand;
    VoTestJson kPass = Pass();
    EXPECT_EQ(kPass["pass"].m_kText, "2");
    EXPECT_THAT(Changes(kPass), ElementsAre("material X.dlm none -> failed"));
    SettleBeforeTheNextChange();
    Place(SampleLibrary("Water/VoWaterMaterials.dlm"), "Lib/VC80/Water.dlm");
    kPass = Pass();
    EXPECT_EQ(kPass["pass"].m_kText, "3");
    EXPECT_THAT(Changes(kPass), ::testing::Contains("material Water.dlm none -> loaded"));
    EXPECT_THAT(Changes(kPass), ::testing::Not(::testing::Contains(HasSubstr("X.dlm"))));
    InterruptAndExpectEnd();
}

TEST_F(VoHostWatchTest, PollsWhenAskedAndPrintsChangesAsText)
{
    m_kTree.Dir("Lib/VC80");
    m_kTree.Dir("Shaders");
    fs::copy(SampleLibrary("VoStoneMaterials.dlm"), m_kTree.Native("Lib/VC80/Stone.dlm"));
    Start({"--watch", "--find", "Water"}, {{"VO_HOST_WATCH_POLL", "50"}});
    std::vector<std::string> kFirst;
    ASSERT_TRUE(LinesUntil("Water: ", kFirst));
    EXPECT_THAT(kFirst.back(), HasSubstr("Water: not found"));
    EXPECT_THAT(kFirst,
        ::testing::Contains("VoMaterialHost: polling every 50 ms (VO_HOST_WATCH_POLL)"));
    ASSERT_TRUE(LinesUntil("VoMaterialHost: pass 1 done", kFirst));
    EXPECT_THAT(kFirst.back(), HasSubstr("watching 2 trees"));

    Place(SampleLibrary("Water/VoWaterMaterials.dlm"), "Lib/VC80/Water.dlm");
    EXPECT_EQ(Line(), "");
    EXPECT_EQ(Line(), "Pass 2: 4 changes since pass 1; exit status 0");
    std::vector<std::string> kChanges{Line(), Line(), Line(), Line()};
    const std::string kWater = m_kTree.Path("Lib\\VC80\\Water.dlm");
    EXPECT_THAT(kChanges,
        ElementsAre("  appeared: material library " + kWater + " loaded",
            "  description appeared: Ice in " + kWater,
            "  description appeared: Water in " + kWater,
            "  lookup Water: not found, now found in " + kWater));
    InterruptAndExpectEnd();
}
}
