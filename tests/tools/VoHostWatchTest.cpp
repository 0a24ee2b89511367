// The host program's --watch, run as a user runs it: libraries fixed, broken, added and
// removed, a shader program file added, polling, and the end on Ctrl-C.

#include "VoHostProcess.h"
#include "VoTempTree.h"
#include "VoTestJson.h"

#include <VoSamplePaths.h>

#include <gmock/gmock.h>

#include <filesystem>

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
        std::vector<std::string> kArguments = kOptions;
        kArguments.insert(kArguments.end(),
            {"--material-dir", m_kTree.Path("Shaders"), m_kTree.Root()});
        std::string kError;
        ASSERT_TRUE(
            m_kHost.Start(VoHostProcess::HostProgram(), kArguments, kEnvironment, kError))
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

    VoTempTree m_kTree;
    VoTempTree m_kStage;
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
