// A watch's pass state, as one pass hands it to the next, and the changes between passes.

#include <VoHostPass.h>

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace
{
// Builds a state full of values a text format could trip over: an embedded NUL, colons, line
// breaks, a 0xff byte, empty strings and a lookup that found nothing.
VoHostPassState AwkwardState()
{
    VoHostPassState kState;
    kState.m_uiPass = 12;
    // The explicit length 8 keeps the NUL and what follows it; built from the bare literal, the
    // string would end at "odd".
    kState.m_kWatchRoots = {"C:\\m", std::string("odd\0root", 8), "12:34"};
    kState.m_kWorkingDirectory = "C:\\m\\Shaders\\Generated\\";
    VoHostPassFile kFile;
    kFile.m_eKind = VO_HOST_SHADER_LIBRARY;
    kFile.m_kPath = "C:\\m\\Lib\\VC80\\\xff\n.dl9";
    kFile.m_eResult = VO_HOST_FILE_FAILED;
    kFile.m_kReason = "ERROR: no\nline";
    // The list takes a copy, so kFile can be refilled for the second entry.
    kState.m_kFiles.push_back(kFile);
    kFile.m_eKind = VO_HOST_MATERIAL_LIBRARY;
    kFile.m_kPath = "";
    kFile.m_eResult = VO_HOST_FILE_LEFT_OUT;
    kFile.m_kReason = "";
    kState.m_kFiles.push_back(kFile);
    kState.m_kDescriptions = {{"Stone", "a.dlm"}, {"3:x", "b.dlm"}};
    kState.m_kLookups = {VoHostPassLookup{"Stone", true, "a.dlm"},
        VoHostPassLookup{"", false, ""}};
    return kState;
}

// Equality is judged on the written text, so a field the writer dropped would go unnoticed here;
// the round-trip test therefore also checks some fields directly.
bool Same(const VoHostPassState& kA, const VoHostPassState& kB)
{
    return VoWriteHostPassState(kA) == VoWriteHostPassState(kB);
}

TEST(VoHostPassTest, StateReadsBackAsWritten)
{
    const VoHostPassState kState = AwkwardState();
    const std::string kText = VoWriteHostPassState(kState);
    VoHostPassState kRead;
    ASSERT_TRUE(VoReadHostPassState(kText, kRead));
    EXPECT_TRUE(Same(kRead, kState));
    EXPECT_EQ(kRead.m_uiPass, 12u);
    EXPECT_EQ(kRead.m_kFiles[0].m_kPath, kState.m_kFiles[0].m_kPath);
    EXPECT_EQ(kRead.m_kWatchRoots[1], kState.m_kWatchRoots[1]);
}

TEST(VoHostPassTest, StateCutShortOrWithMoreIsRefused)
{
    const std::string kText = VoWriteHostPassState(AwkwardState());
    VoHostPassState kRead;
    // Tries each proper prefix, from the empty text to the one lacking only its last byte.
    for (size_t st = 0; st < kText.size(); ++st)
        EXPECT_FALSE(VoReadHostPassState(kText.substr(0, st), kRead)) << "cut at " << st;
    EXPECT_FALSE(VoReadHostPassState(kText + "0:", kRead));
    std::string kBadKind = kText;
    // The replacement has the same length, so the refusal comes from the value alone. The search
    // takes the first "1:1", so an earlier match brought in through AwkwardState would alter
    // another field.
    kBadKind.replace(kBadKind.find("1:1"), 3, "1:7");  // the shader file's kind, 7
    EXPECT_FALSE(VoReadHostPassState(kBadKind, kRead));
    EXPECT_FALSE(VoReadHostPassState("", kRead));
}

TEST(VoHostPassTest, ComparesFilesDescriptionsAndLookups)
{
    VoHostPassState kBefore = AwkwardState();
    VoHostPassState kAfter = kBefore;
    kAfter.m_uiPass = 13;
    kAfter.m_kFiles[0].m_kReason = "another reason";  // same result, new reason
    // Removes the material library with the empty path, which must then be reported as gone.
    kAfter.m_kFiles.erase(kAfter.m_kFiles.begin() + 1);
    VoHostPassFile kNew;
    kNew.m_eKind = VO_HOST_PARSER_LIBRARY;
    kNew.m_kPath = "C:\\m\\Lib\\VC80\\p.dp9";
    kAfter.m_kFiles.push_back(kNew);
    kAfter.m_kDescriptions = {{"Stone", "c.dlm"}, {"Ice", "c.dlm"}};
    // The second lookup stays as it was, so only this one may be reported.
    kAfter.m_kLookups[0] = VoHostPassLookup{"Stone", true, "c.dlm"};

    const VoHostChanges kChanges = VoCompareHostPasses(kBefore, kAfter);
    EXPECT_EQ(kChanges.m_uiSincePass, 12u);
    // Files of the later pass come first, in their order there, then those that went away.
    ASSERT_EQ(kChanges.m_kFiles.size(), 3u);
    EXPECT_EQ(kChanges.m_kFiles[0].m_eChange, VO_HOST_CHANGED);
    EXPECT_EQ(kChanges.m_kFiles[0].m_kBefore.m_kReason, "ERROR: no\nline");
    EXPECT_EQ(kChanges.m_kFiles[1].m_eChange, VO_HOST_APPEARED);
    EXPECT_EQ(kChanges.m_kFiles[1].m_kAfter.m_kPath, "C:\\m\\Lib\\VC80\\p.dp9");
    EXPECT_EQ(kChanges.m_kFiles[2].m_eChange, VO_HOST_WENT_AWAY);
    EXPECT_EQ(kChanges.m_kFiles[2].m_kBefore.m_eResult, VO_HOST_FILE_LEFT_OUT);
    std::vector<std::string> kDescriptions;
    for (const VoHostDescriptionChange& kChange : kChanges.m_kDescriptions)
        kDescriptions.push_back(
            kChange.m_kName + ":" + kChange.m_kBefore + ">" + kChange.m_kAfter);
    // Sorted by name, with an empty side where the description was absent: "3:x" went, "Ice" came,
    // "Stone" moved.
    EXPECT_THAT(kDescriptions, ElementsAre("3:x:b.dlm>", "Ice:>c.dlm", "Stone:a.dlm>c.dlm"));
    ASSERT_EQ(kChanges.m_kLookups.size(), 1u);
    EXPECT_EQ(kChanges.m_kLookups[0].m_kAfter.m_kLibraryFile, "c.dlm");
    // 3 files, 3 descriptions and 1 lookup make 7; the differing pass number is not counted.
    EXPECT_EQ(kChanges.GetCount(), 7u);
    EXPECT_EQ(VoCompareHostPasses(kAfter, kAfter).GetCount(), 0u);
}
}
