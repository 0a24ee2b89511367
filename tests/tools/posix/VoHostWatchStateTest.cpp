// What only POSIX can make for the watch: a FIFO or a link where the state file should
// be, and a failing poll().

#include "VoHostProcess.h"
#include "VoHostWatch.h"
#include "VoTempTree.h"

#include <gmock/gmock.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>

using ::testing::Contains;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace
{
const unsigned int WAIT_MS = 60000;

// A pass given a FIFO or a link as its state file neither waits on it nor follows it:
// it says so, reads no earlier pass and ends.
TEST(VoHostWatchStateTest, AFifoOrALinkIsRefusedAsTheStateFile)
{
    VoTempTree kTree;
    kTree.File("real", 0);
    ASSERT_EQ(mkfifo(kTree.Native("fifo").c_str(), 0600), 0);
    ASSERT_TRUE(kTree.Link("link", kTree.Native("real").string(), false));
    const struct
    {
        const char* m_pcName;
        const char* m_pcReason;
    } akCases[] = {
        {"fifo", "it is no regular file"},
        {"link", "it is a link, which is not followed"},
    };
    for (const auto& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_pcName);
        const std::string kState = kTree.Native(kCase.m_pcName).string();
        VoHostProcess kHost;
        std::string kError;
        ASSERT_TRUE(kHost.Start(VoHostProcess::HostProgram(),
            {"--watch-pass", "2", "--watch-state", kState, "--json", kTree.Root()}, {},
            kError))
            << kError;
        EXPECT_GT(kHost.Wait(WAIT_MS, kError), 0) << kError;
        std::vector<std::string> kLines;
        std::string kLine;
        while (kHost.ReadLine(kLine, WAIT_MS))
            kLines.push_back(kLine);
        EXPECT_THAT(kLines,
            Contains("VoMaterialHost: pass 2 finds no earlier pass in " + kState +
                " to compare with: " + kCase.m_pcReason));
        EXPECT_THAT(kLines,
            Contains("VoMaterialHost: cannot write the pass's state to " + kState + ": " +
                kCase.m_pcReason));
    }
    std::error_code kNoError;
    EXPECT_EQ(fs::file_size(kTree.Native("real"), kNoError), 0u) << "the link was followed";
}

// A poll() that fails (here: more descriptors than the process may have) ends the wait
// with BROKEN and a message, instead of counting as a wait that timed out.
TEST(VoHostWatchStateTest, AFailingPollEndsTheWait)
{
    VoTempTree kTree;
    kTree.Dir("d");
    VoHostWatchSet kSet;
    kSet.m_kDirectories.push_back(kTree.Native("d"));
    std::string kError;
    std::unique_ptr<VoHostChangeWaiter> pkWaiter = VoCreateHostNotifier(kSet, kError);
    ASSERT_TRUE(pkWaiter) << kError;

    // A first wait that finds nothing, while descriptors can still be had (the
    // sanitizer's check of the call needs one the first time).
    ASSERT_EQ(pkWaiter->Wait(0), VoHostChangeWaiter::QUIET);
    ::testing::internal::CaptureStderr();
    struct rlimit kBefore;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &kBefore), 0);
    struct rlimit kNone = kBefore;
    kNone.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &kNone), 0);
    struct pollfd kProbe = {0, POLLIN, 0};
    const bool bPollFails = poll(&kProbe, 1, 0) < 0;
    const VoHostChangeWaiter::Result eResult = pkWaiter->Wait(WAIT_MS);
    setrlimit(RLIMIT_NOFILE, &kBefore);
    const std::string kMessages = ::testing::internal::GetCapturedStderr();
    if (!bPollFails)
        GTEST_SKIP() << "the limit does not reach poll() here (under valgrind)";
    EXPECT_EQ(eResult, VoHostChangeWaiter::BROKEN);
    EXPECT_THAT(kMessages, HasSubstr("VoMaterialHost: waiting for changes failed: "));
}
}
