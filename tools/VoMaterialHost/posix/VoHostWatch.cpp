// The watch's platform code on Linux: passes started with fork and exec, SIGINT caught
// with a pipe that wakes the waits, change notification with inotify.

#include "VoHostWatch.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <map>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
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

// What one inotify watch descriptor watches: a directory of the tree, or a directory
// above a missing root, where only the entry of kName counts.
struct WatchedDirectory
{
    std::filesystem::path m_kDirectory;
    std::filesystem::path m_kName;  // empty: every entry
};

class InotifyWaiter : public VoHostChangeWaiter
{
public:
    InotifyWaiter(int iFile, const VoHostWatchFilter* pkFilter)
        : m_iFile(iFile),
          m_pkFilter(pkFilter)
    {
    }
    ~InotifyWaiter() override { close(m_iFile); }

    std::map<int, WatchedDirectory> m_kWatched;  // by watch descriptor

    Result Wait(unsigned int uiMilliseconds) override
    {
        int iReady = WaitForInput(m_iFile, uiMilliseconds);
        if (iReady < 0)
            return INTERRUPTED;
        if (iReady == 0)
            return QUIET;
        // The queue is emptied so that one burst of events wakes the wait once; the
        // events that are left aside do not count.
        alignas(struct inotify_event) char acEvents[16384];
        bool bRead = false;
        bool bChanged = false;
        for (;;)
        {
            ssize_t iRead = read(m_iFile, acEvents, sizeof(acEvents));
            if (iRead > 0)
            {
                bRead = true;
                for (ssize_t iAt = 0;
                     iAt + static_cast<ssize_t>(sizeof(inotify_event)) <= iRead;)
                {
                    const inotify_event* pkEvent =
                        reinterpret_cast<const inotify_event*>(acEvents + iAt);
                    bChanged = Counts(*pkEvent) || bChanged;
                    iAt += static_cast<ssize_t>(sizeof(inotify_event) + pkEvent->len);
                }
                continue;
            }
            if (iRead < 0 && errno == EINTR)
                continue;
            if (iRead < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && bRead)
                return bChanged ? CHANGED : QUIET;
            fprintf(stderr, "VoMaterialHost: reading the change notification failed: %s\n",
                iRead < 0 ? strerror(errno) : "no event");
            return FAILED;
        }
    }

private:
    // Whether an event is a change that is not left aside.
    bool Counts(const inotify_event& kEvent) const
    {
        if (kEvent.mask & IN_Q_OVERFLOW)
            return true;  // events were lost
        auto kWatched = m_kWatched.find(kEvent.wd);
        if (kWatched == m_kWatched.end())
            return false;  // a watch removed, or of a directory gone
        if (kEvent.len == 0 || kEvent.name[0] == '\0')
            return true;  // the directory itself went or moved
        const std::filesystem::path kName(kEvent.name);
        if (!kWatched->second.m_kName.empty() && kName != kWatched->second.m_kName)
            return false;
        return !m_pkFilter || !m_pkFilter->Ignores(kWatched->second.m_kDirectory / kName);
    }

    int m_iFile;
    const VoHostWatchFilter* m_pkFilter;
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
    std::unique_ptr<InotifyWaiter> pkWaiter(new InotifyWaiter(iFile, kSet.m_pkFilter));
    const uint32_t uiMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE |
        IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    std::vector<WatchedDirectory> kDirectories;
    for (const std::filesystem::path& kDirectory : kSet.m_kDirectories)
        kDirectories.push_back(WatchedDirectory{kDirectory, std::filesystem::path()});
    for (const VoHostWatchAncestor& kAncestor : kSet.m_kAncestors)
        kDirectories.push_back(WatchedDirectory{kAncestor.m_kDirectory, kAncestor.m_kName});
    for (const WatchedDirectory& kDirectory : kDirectories)
    {
        // A directory gone since the set was made is seen in its parent's watch.
        const int iWatch = inotify_add_watch(iFile, kDirectory.m_kDirectory.c_str(), uiMask);
        if (iWatch < 0 && errno != ENOENT && errno != ENOTDIR)
        {
            kError = "inotify cannot watch " + kDirectory.m_kDirectory.string() + ": " +
                strerror(errno);
            return 0;
        }
        if (iWatch >= 0)
        {
            // One directory seen twice (by a link) shares its descriptor: every entry
            // then counts.
            auto kInserted = pkWaiter->m_kWatched.emplace(iWatch, kDirectory);
            if (!kInserted.second)
                kInserted.first->second.m_kName.clear();
        }
    }
    return std::unique_ptr<VoHostChangeWaiter>(pkWaiter.release());
}

bool VoGetHostFileIdentity(const std::filesystem::path& kPath, VoHostFileIdentity& kIdentity)
{
    struct stat kStatus;
    if (lstat(kPath.c_str(), &kStatus) != 0)
        return false;
    kIdentity.m_ullDevice = static_cast<unsigned long long>(kStatus.st_dev);
    kIdentity.m_ullFile = static_cast<unsigned long long>(kStatus.st_ino);
    return true;
}

std::vector<VoHostFileIdentity> VoGetHostOutputIdentities()
{
    std::vector<VoHostFileIdentity> kIdentities;
    for (int iFile : {STDOUT_FILENO, STDERR_FILENO})
    {
        struct stat kStatus;
        if (fstat(iFile, &kStatus) == 0 && S_ISREG(kStatus.st_mode))
        {
            kIdentities.push_back(
                VoHostFileIdentity{static_cast<unsigned long long>(kStatus.st_dev),
                    static_cast<unsigned long long>(kStatus.st_ino)});
        }
    }
    return kIdentities;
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
