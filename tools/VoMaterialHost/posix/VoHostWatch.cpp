// The watch's platform code on Linux: passes started with fork and exec, SIGINT caught
// with a pipe that wakes the waits, change notification with inotify.

#include "VoHostWatch.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
volatile sig_atomic_t s_bInterrupted = 0;
int s_aiWakePipe[2] = {-1, -1};  // written once by the handler, read by the waits

void OnInterrupt(int)
{
    const int iSavedErrno = errno;
    s_bInterrupted = 1;
    if (s_aiWakePipe[1] >= 0)
    {
        const char cByte = 1;
        ssize_t iIgnored = write(s_aiWakePipe[1], &cByte, 1);
        (void)iIgnored;
    }
    errno = iSavedErrno;
}

// Waits for the inotify descriptor (or none: -1) and the wake pipe; answers 1 when the
// descriptor is readable, 0 when the time passed, -1 on Ctrl-C.
int WaitForInput(int iFile, unsigned int uiMilliseconds)
{
    struct pollfd akFiles[2];
    nfds_t uiCount = 0;
    if (s_aiWakePipe[0] >= 0)
        akFiles[uiCount++] = {s_aiWakePipe[0], POLLIN, 0};
    if (iFile >= 0)
        akFiles[uiCount++] = {iFile, POLLIN, 0};
    const int iTimeout = uiMilliseconds > INT_MAX ? -1 : static_cast<int>(uiMilliseconds);
    for (;;)
    {
        if (s_bInterrupted)
            return -1;
        int iReady = poll(akFiles, uiCount, iTimeout);
        if (iReady < 0 && errno == EINTR)
            continue;  // a shorter wait after a signal is good enough for a quiet interval
        if (s_bInterrupted)
            return -1;
        if (iReady <= 0)
            return 0;
        return 1;
    }
}

class InotifyWaiter : public VoHostChangeWaiter
{
public:
    explicit InotifyWaiter(int iFile) : m_iFile(iFile) {}
    ~InotifyWaiter() override { close(m_iFile); }

    Result Wait(unsigned int uiMilliseconds) override
    {
        int iReady = WaitForInput(m_iFile, uiMilliseconds);
        if (iReady < 0)
            return INTERRUPTED;
        if (iReady == 0)
            return QUIET;
        // Every event counts as a change; the queue is emptied so that one burst of
        // events wakes the wait once.
        alignas(struct inotify_event) char acEvents[16384];
        bool bRead = false;
        for (;;)
        {
            ssize_t iRead = read(m_iFile, acEvents, sizeof(acEvents));
            if (iRead > 0)
            {
                bRead = true;
                continue;
            }
            if (iRead < 0 && errno == EINTR)
                continue;
            if (iRead < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && bRead)
                return CHANGED;
            fprintf(stderr, "VoMaterialHost: reading the change notification failed: %s\n",
                iRead < 0 ? strerror(errno) : "no event");
            return FAILED;
        }
    }

private:
    int m_iFile;
};
}

void VoHostCatchInterrupt()
{
    if (s_aiWakePipe[0] < 0 && pipe2(s_aiWakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        s_aiWakePipe[0] = s_aiWakePipe[1] = -1;  // the waits then wake at their time only
    struct sigaction kAction;
    memset(&kAction, 0, sizeof(kAction));
    kAction.sa_handler = &OnInterrupt;
    sigemptyset(&kAction.sa_mask);
    sigaction(SIGINT, &kAction, 0);
}

bool VoHostInterrupted()
{
    return s_bInterrupted != 0;
}

void VoHostIgnoreInterrupt()
{
    signal(SIGINT, SIG_IGN);
}

int VoRunHostPassProcess(const std::vector<std::string>& kPassArguments,
    const std::vector<std::string>& kOwnArguments, std::string& kError)
{
    char acProgram[PATH_MAX];
    ssize_t iLength = readlink("/proc/self/exe", acProgram, sizeof(acProgram) - 1);
    if (iLength <= 0)
    {
        kError = std::string("cannot find this program: ") + strerror(errno);
        return -1;
    }
    acProgram[iLength] = '\0';
    std::vector<std::string> kAll = kPassArguments;
    kAll.insert(kAll.end(), kOwnArguments.begin(), kOwnArguments.end());
    std::vector<char*> kArgv{acProgram};
    for (std::string& kArgument : kAll)
        kArgv.push_back(&kArgument[0]);
    kArgv.push_back(0);

    fflush(0);
    pid_t iChild = fork();
    if (iChild < 0)
    {
        kError = std::string("fork failed: ") + strerror(errno);
        return -1;
    }
    if (iChild == 0)
    {
        // The pass ignores Ctrl-C from the start: the watch ends after it.
        signal(SIGINT, SIG_IGN);
        execv(acProgram, kArgv.data());
        _exit(127);
    }
    int iStatus = 0;
    while (waitpid(iChild, &iStatus, 0) < 0)
    {
        if (errno != EINTR)
        {
            kError = std::string("waiting for the pass failed: ") + strerror(errno);
            return -1;
        }
    }
    if (WIFEXITED(iStatus))
        return WEXITSTATUS(iStatus);
    fprintf(stderr, "VoMaterialHost: the pass was ended by signal %d\n", WTERMSIG(iStatus));
    return 128 + WTERMSIG(iStatus);
}

bool VoHostSleep(unsigned int uiMilliseconds)
{
    return WaitForInput(-1, uiMilliseconds) == 0;
}

std::unique_ptr<VoHostChangeWaiter> VoCreateHostNotifier(const VoHostWatchSet& kSet,
    std::string& kError)
{
    int iFile = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (iFile < 0)
    {
        kError = std::string("inotify: ") + strerror(errno);
        return 0;
    }
    const uint32_t uiMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE |
        IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    std::vector<std::filesystem::path> kDirectories = kSet.m_kDirectories;
    kDirectories.insert(kDirectories.end(), kSet.m_kAncestors.begin(),
        kSet.m_kAncestors.end());
    for (const std::filesystem::path& kDirectory : kDirectories)
    {
        // A directory gone since the set was made is seen in its parent's watch.
        if (inotify_add_watch(iFile, kDirectory.c_str(), uiMask) < 0 && errno != ENOENT &&
            errno != ENOTDIR)
        {
            kError = "inotify cannot watch " + kDirectory.string() + ": " + strerror(errno);
            close(iFile);
            return 0;
        }
    }
    return std::unique_ptr<VoHostChangeWaiter>(new InotifyWaiter(iFile));
}

bool VoMakeHostStateFile(std::string& kPath, std::string& kError)
{
    const char* pcFolder = getenv("TMPDIR");
    std::string kTemplate =
        std::string(pcFolder && *pcFolder ? pcFolder : "/tmp") + "/VoMaterialHost-pass-XXXXXX";
    int iFile = mkstemp(&kTemplate[0]);
    if (iFile < 0)
    {
        kError = kTemplate + ": " + strerror(errno);
        return false;
    }
    close(iFile);
    kPath = kTemplate;
    return true;
}
