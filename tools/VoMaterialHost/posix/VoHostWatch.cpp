// The watch's platform code on Linux: passes started with fork and exec, SIGINT, SIGTERM,
// SIGHUP and a pass's SIGCHLD caught with a pipe that wakes the waits, change
// notification and the writers of changed files with inotify, and the state file in a
// directory of its own, opened without following links or blocking.

#include "VoHostWatch.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <map>
#include <set>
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
volatile sig_atomic_t s_iInterrupts = 0;  // SIGINTs caught
volatile sig_atomic_t s_iStopSignal = 0;  // the signal that ends the watch at once
int s_aiWakePipe[2] = {-1, -1};           // written by the handler, drained by the waits

void OnSignal(int iSignal)
{
    const int iSavedErrno = errno;
    if (iSignal == SIGINT && s_iInterrupts < 2)
        ++s_iInterrupts;
    if (s_iStopSignal == 0 &&
        (iSignal == SIGTERM || iSignal == SIGHUP || (iSignal == SIGINT && s_iInterrupts >= 2)))
        s_iStopSignal = iSignal;
    if (s_aiWakePipe[1] >= 0)
    {
        const char cByte = 1;
        ssize_t iIgnored = write(s_aiWakePipe[1], &cByte, 1);
        (void)iIgnored;
    }
    errno = iSavedErrno;
}

void DrainWakePipe()
{
    char acBytes[64];
    while (s_aiWakePipe[0] >= 0 && read(s_aiWakePipe[0], acBytes, sizeof(acBytes)) > 0)
    {
    }
}

// Waits for the descriptor iFile (or none: -1) and the wake pipe; answers 1 when the
// descriptor is readable, 0 when the time passed or a signal that ends nothing came
// (SIGCHLD), -1 on Ctrl-C or a signal that stops the watch, -2 when poll() failed
// (standard error says why).
int WaitForInput(int iFile, unsigned int uiMilliseconds, bool bStopOnly = false)
{
    struct pollfd akFiles[2];
    nfds_t uiCount = 0;
    if (s_aiWakePipe[0] >= 0)
        akFiles[uiCount++] = {s_aiWakePipe[0], POLLIN, 0};
    if (iFile >= 0)
        akFiles[uiCount++] = {iFile, POLLIN, 0};
    const int iTimeout = uiMilliseconds > INT_MAX ? -1 : static_cast<int>(uiMilliseconds);
    auto Interrupted = [bStopOnly] {
        return s_iStopSignal != 0 || (!bStopOnly && s_iInterrupts != 0);
    };
    for (;;)
    {
        if (Interrupted())
            return -1;
        int iReady = poll(akFiles, uiCount, iTimeout);
        if (iReady < 0 && errno == EINTR)
            continue;  // a shorter wait after a signal is good enough for a quiet interval
        if (iReady < 0)
        {
            fprintf(stderr, "VoMaterialHost: waiting for changes failed: %s\n",
                strerror(errno));
            return -2;
        }
        if (Interrupted())
            return -1;
        if (iReady > 0 && s_aiWakePipe[0] >= 0 && (akFiles[0].revents & POLLIN))
        {
            DrainWakePipe();
            if (iFile < 0 || !(akFiles[uiCount - 1].revents & (POLLIN | POLLERR | POLLHUP)))
                return 0;
        }
        return iReady > 0 ? 1 : 0;
    }
}

// What one inotify watch descriptor watches: a directory of the tree, or a directory
// above a missing root, where only the entry of kName counts.
struct WatchedDirectory
{
    VoHostPath m_kDirectory;
    VoHostPath m_kName;  // empty: every entry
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
        if (iReady == -2)
            return BROKEN;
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

    bool IsBeingWritten(VoHostPath& kPath) override
    {
        if (m_kWriting.empty())
            return false;
        kPath = *m_kWriting.begin();
        return true;
    }

private:
    // Follows the writers of the files that an event names: a regular file made (by its
    // first name) or modified is being written until a writer closes it or it goes;
    // whatever was below a directory that goes is forgotten.
    void Track(uint32_t uiMask, const VoHostPath& kPath)
    {
        if (uiMask &
            (IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF))
        {
            m_kWriting.erase(kPath);
            if (uiMask & (IN_ISDIR | IN_DELETE_SELF | IN_MOVE_SELF))
            {
                const std::string kBelow = kPath + "/";
                for (auto kAt = m_kWriting.lower_bound(kBelow);
                     kAt != m_kWriting.end() && kAt->compare(0, kBelow.size(), kBelow) == 0;)
                    kAt = m_kWriting.erase(kAt);
            }
            return;
        }
        if (uiMask & IN_ISDIR)
            return;
        struct stat kStatus;
        if ((uiMask & IN_MODIFY) ||
            ((uiMask & IN_CREATE) && lstat(kPath.c_str(), &kStatus) == 0 &&
                S_ISREG(kStatus.st_mode) && kStatus.st_nlink == 1))
            m_kWriting.insert(kPath);
    }

    // Whether an event is a change that is not left aside.
    bool Counts(const inotify_event& kEvent)
    {
        if (kEvent.mask & IN_Q_OVERFLOW)
            return true;  // events were lost
        auto kWatched = m_kWatched.find(kEvent.wd);
        if (kWatched == m_kWatched.end())
            return false;  // a watch removed, or of a directory gone
        if (kEvent.len == 0 || kEvent.name[0] == '\0')
        {
            // The directory itself went or moved.
            Track(kEvent.mask, kWatched->second.m_kDirectory);
            return true;
        }
        const VoHostPath kName(kEvent.name);
        if (!kWatched->second.m_kName.empty() && kName != kWatched->second.m_kName)
            return false;
        const VoHostPath kPath = VoAppendHostPath(kWatched->second.m_kDirectory, kName);
        if (m_pkFilter && m_pkFilter->Ignores(kPath))
            return false;
        Track(kEvent.mask, kPath);
        return true;
    }

    int m_iFile;
    const VoHostWatchFilter* m_pkFilter;
    std::set<VoHostPath> m_kWriting;  // changed files still being written
};
}

void VoHostCatchInterrupt()
{
    if (s_aiWakePipe[0] < 0 && pipe2(s_aiWakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        s_aiWakePipe[0] = s_aiWakePipe[1] = -1;  // the waits then wake at their time only
    struct sigaction kAction;
    memset(&kAction, 0, sizeof(kAction));
    kAction.sa_handler = &OnSignal;
    sigemptyset(&kAction.sa_mask);
    for (int iSignal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(iSignal, &kAction, 0);
    // A pass's end wakes the wait for it.
    kAction.sa_flags = SA_NOCLDSTOP;
    sigaction(SIGCHLD, &kAction, 0);
}

bool VoHostInterrupted()
{
    return s_iInterrupts != 0 || s_iStopSignal != 0;
}

int VoHostStopStatus()
{
    return s_iStopSignal != 0 ? 128 + s_iStopSignal : 0;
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
    // Waits for the pass's end; the first Ctrl-C lets it run on, a stop ends it at once.
    // SIGCHLD wakes the wait, so no signal comes between a look and the wait.
    int iStatus = 0;
    bool bToldOfInterrupt = false;
    bool bKilled = false;
    for (;;)
    {
        const pid_t iDone = waitpid(iChild, &iStatus, s_aiWakePipe[0] >= 0 ? WNOHANG : 0);
        if (iDone == iChild)
            break;
        if (iDone < 0 && errno != EINTR)
        {
            kError = std::string("waiting for the pass failed: ") + strerror(errno);
            return -1;
        }
        if (s_iStopSignal != 0)
        {
            kill(iChild, SIGKILL);
            bKilled = true;
            while (waitpid(iChild, &iStatus, 0) < 0 && errno == EINTR)
            {
            }
            break;
        }
        if (s_iInterrupts != 0 && !bToldOfInterrupt)
        {
            fputs("VoMaterialHost: interrupted; the watch ends after this pass (Ctrl-C again "
                  "ends the pass now)\n",
                stderr);
            bToldOfInterrupt = true;
        }
        if (iDone == 0 && WaitForInput(-1, ~0u, true) == -2)
        {
            // No wait for the wake pipe: the pass is waited for without it.
            while (waitpid(iChild, &iStatus, 0) < 0 && errno == EINTR)
            {
            }
            break;
        }
    }
    if (bKilled)
        return 128 + SIGKILL;
    if (WIFEXITED(iStatus))
        return WEXITSTATUS(iStatus);
    fprintf(stderr, "VoMaterialHost: the pass was ended by signal %d\n", WTERMSIG(iStatus));
    return 128 + WTERMSIG(iStatus);
}

VoHostChangeWaiter::Result VoHostSleep(unsigned int uiMilliseconds)
{
    switch (WaitForInput(-1, uiMilliseconds))
    {
    case -2: return VoHostChangeWaiter::BROKEN;
    case -1: return VoHostChangeWaiter::INTERRUPTED;
    default: return VoHostChangeWaiter::QUIET;
    }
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
    for (const VoHostPath& kDirectory : kSet.m_kDirectories)
        kDirectories.push_back(WatchedDirectory{kDirectory, VoHostPath()});
    for (const VoHostWatchAncestor& kAncestor : kSet.m_kAncestors)
        kDirectories.push_back(WatchedDirectory{kAncestor.m_kDirectory, kAncestor.m_kName});
    for (const WatchedDirectory& kDirectory : kDirectories)
    {
        // A directory gone since the set was made is seen in its parent's watch.
        const int iWatch = inotify_add_watch(iFile, kDirectory.m_kDirectory.c_str(), uiMask);
        if (iWatch < 0 && errno != ENOENT && errno != ENOTDIR)
        {
            kError =
                "inotify cannot watch " + kDirectory.m_kDirectory + ": " + strerror(errno);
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

bool VoGetHostFileIdentity(const VoHostPath& kPath, VoHostFileIdentity& kIdentity)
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

namespace
{
// Opens the state file with iFlags, not following a link and not waiting (on a FIFO
// without a partner), and makes sure it is a regular file; -1 with kError when not.
int OpenStateFile(const std::string& kPath, int iFlags, std::string& kError)
{
    const int iFile = open(kPath.c_str(), iFlags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    struct stat kStatus;
    if (iFile >= 0 && fstat(iFile, &kStatus) == 0 && S_ISREG(kStatus.st_mode))
        return iFile;
    const int iError = errno;
    if (iFile >= 0)
        close(iFile);
    // A link, a FIFO without a reader, a device: told as what they are.
    if (lstat(kPath.c_str(), &kStatus) == 0 && !S_ISREG(kStatus.st_mode))
        kError = S_ISLNK(kStatus.st_mode) ? "it is a link, which is not followed"
                                          : "it is no regular file";
    else
        kError = strerror(iFile >= 0 ? EINVAL : iError);
    return -1;
}
}

bool VoMakeHostStateFile(std::string& kPath, std::string& kError)
{
    const char* pcFolder = getenv("TMPDIR");
    std::string kDirectory =
        std::string(pcFolder && *pcFolder ? pcFolder : "/tmp") + "/VoMaterialHost-XXXXXX";
    // mkdtemp makes the directory for its owner only.
    if (!mkdtemp(&kDirectory[0]))
    {
        kError = kDirectory + ": " + strerror(errno);
        return false;
    }
    const std::string kFile = kDirectory + "/state";
    const int iFile =
        open(kFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (iFile < 0)
    {
        kError = kFile + ": " + strerror(errno);
        rmdir(kDirectory.c_str());
        return false;
    }
    close(iFile);
    kPath = kFile;
    return true;
}

void VoRemoveHostStateFile(const std::string& kPath)
{
    unlink(kPath.c_str());
    rmdir(kPath.substr(0, kPath.rfind('/')).c_str());
}

bool VoReadHostStateFile(const std::string& kPath, std::string& kText, std::string& kError)
{
    const int iFile = OpenStateFile(kPath, O_RDONLY, kError);
    if (iFile < 0)
        return false;
    kText.clear();
    char acBuffer[65536];
    for (;;)
    {
        const ssize_t iRead = read(iFile, acBuffer, sizeof(acBuffer));
        if (iRead < 0 && errno == EINTR)
            continue;
        if (iRead <= 0)
        {
            if (iRead < 0)
                kError = strerror(errno);
            close(iFile);
            return iRead == 0;
        }
        kText.append(acBuffer, static_cast<size_t>(iRead));
    }
}

bool VoWriteHostStateFile(const std::string& kPath, const std::string& kText,
    std::string& kError)
{
    const int iFile = OpenStateFile(kPath, O_WRONLY | O_CREAT, kError);
    if (iFile < 0)
        return false;
    bool bWritten = ftruncate(iFile, 0) == 0;
    for (size_t stDone = 0; bWritten && stDone < kText.size();)
    {
        const ssize_t iWritten = write(iFile, kText.data() + stDone, kText.size() - stDone);
        if (iWritten < 0 && errno == EINTR)
            continue;
        bWritten = iWritten > 0;
        if (bWritten)
            stDone += static_cast<size_t>(iWritten);
    }
    if (!bWritten)
        kError = strerror(errno);
    if (close(iFile) != 0 && bWritten)
    {
        kError = strerror(errno);
        bWritten = false;
    }
    return bWritten;
}
