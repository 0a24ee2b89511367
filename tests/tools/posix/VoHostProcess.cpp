// The host program as a child process on POSIX: fork and exec in a process group of its
// own (so that SIGINT reaches the program and its passes as a terminal's Ctrl-C does),
// standard output and standard error through one pipe.

#include "VoHostProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// Runs a program as a child and keeps what the later calls need in Platform. Start builds the
// argument and environment arrays, forks, stores the process id and the pipe's read end, and only
// then starts the reader thread. Wait polls for the program's end and records it in m_bEnded,
// which tells the destructor that nothing is left to reap. Interrupt, Stop and Wait act on the
// stored process id, so they need a Start that succeeded.
extern char** environ;

struct VoHostProcess::Platform
{
    // The program leads its own process group, so this number negated addresses the whole group in
    // kill.
    pid_t m_iPid = -1;
    int m_iOutput = -1;
    bool m_bEnded = false;
};

bool VoReadHostOutput(void* pvPlatform, std::string& kChunk)
{
    VoHostProcess::Platform& kPlatform = *static_cast<VoHostProcess::Platform*>(pvPlatform);
    char acBuffer[4096];
    for (;;)
    {
        ssize_t iRead = read(kPlatform.m_iOutput, acBuffer, sizeof(acBuffer));
        if (iRead < 0 && errno == EINTR)
            continue;
        // Zero is the end of the pipe, which comes only when every process holding the write end
        // has closed it. kChunk is then left as it was.
        if (iRead <= 0)
            return false;
        kChunk.assign(acBuffer, static_cast<size_t>(iRead));
        return true;
    }
}

VoHostProcess::VoHostProcess() : m_pkPlatform(new Platform) {}

VoHostProcess::~VoHostProcess()
{
    if (m_pkPlatform->m_iPid > 0)
    {
        // The whole group: a pass that outlived the program would hold the output open.
        kill(-m_pkPlatform->m_iPid, SIGKILL);
        int iStatus = 0;
        // Reaps the killed program, trying again only after an interrupting signal; a program that
        // Wait has reaped is not waited for twice.
        while (!m_pkPlatform->m_bEnded && waitpid(m_pkPlatform->m_iPid, &iStatus, 0) < 0 &&
            errno == EINTR)
        {
        }
    }
    // The join stands between the kill and the close: the thread may block in read while a writer
    // lives, and must not read from a descriptor already closed.
    if (m_kReader.joinable())
        m_kReader.join();
    if (m_pkPlatform->m_iOutput >= 0)
        close(m_pkPlatform->m_iOutput);
    delete m_pkPlatform;
}

std::string VoHostProcess::HostProgram()
{
    char acPath[PATH_MAX];
    ssize_t iLength = readlink("/proc/self/exe", acPath, sizeof(acPath) - 1);
    if (iLength <= 0)
        return "";
    // readlink writes no terminator, so the length bounds the text. For /build/Tests the result is
    // /build/VoMaterialHost.
    std::string kPath(acPath, static_cast<size_t>(iLength));
    return kPath.substr(0, kPath.rfind('/') + 1) + "VoMaterialHost";
}

bool VoHostProcess::Start(const std::string& kProgram,
    const std::vector<std::string>& kArguments,
    const std::vector<std::pair<std::string, std::string>>& kEnvironment, std::string& kError)
{
    std::vector<std::string> kVariables;
    for (char** ppcEntry = environ; *ppcEntry; ++ppcEntry)
    {
        std::string kEntry = *ppcEntry;
        bool bReplaced = false;
        // The "=" is part of the comparison, so setting A replaces "A=1" but keeps "AB=1".
        for (const auto& kSet : kEnvironment)
            bReplaced =
                bReplaced || kEntry.compare(0, kSet.first.size() + 1, kSet.first + "=") == 0;
        if (!bReplaced)
            kVariables.push_back(kEntry);
    }
    for (const auto& kSet : kEnvironment)
    {
        // An empty value removes the variable from the child's environment.
        if (!kSet.second.empty())
            kVariables.push_back(kSet.first + "=" + kSet.second);
    }
    std::vector<std::string> kAll{kProgram};
    kAll.insert(kAll.end(), kArguments.begin(), kArguments.end());
    // The pointers lead into the strings of kAll and kVariables, which must not change from here
    // until execve.
    std::vector<char*> kArgv;
    for (std::string& kArgument : kAll)
        kArgv.push_back(&kArgument[0]);
    kArgv.push_back(0);
    std::vector<char*> kEnvp;
    for (std::string& kVariable : kVariables)
        kEnvp.push_back(&kVariable[0]);
    kEnvp.push_back(0);

    int aiPipe[2];
    if (pipe2(aiPipe, O_CLOEXEC) != 0)
    {
        kError = std::string("pipe: ") + strerror(errno);
        return false;
    }
    int iErrorFile = aiPipe[1];
    if (!m_kErrorFile.empty())
    {
        iErrorFile =
            open(m_kErrorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (iErrorFile < 0)
        {
            kError = m_kErrorFile + ": " + strerror(errno);
            close(aiPipe[0]);
            close(aiPipe[1]);
            return false;
        }
    }
    pid_t iPid = fork();
    if (iPid < 0)
    {
        kError = std::string("fork: ") + strerror(errno);
        close(aiPipe[0]);
        close(aiPipe[1]);
        if (iErrorFile != aiPipe[1])
            close(iErrorFile);
        return false;
    }
    // Between fork and exec only async-signal-safe calls are made, as other threads may have held
    // locks at the fork; hence the arrays are built beforehand. A failed exec shows up as exit
    // status 127 in Wait.
    if (iPid == 0)
    {
        setpgid(0, 0);
        signal(SIGINT, SIG_DFL);
        dup2(aiPipe[1], 1);
        dup2(iErrorFile, 2);
        execve(kArgv[0], kArgv.data(), kEnvp.data());
        _exit(127);
    }
    // Parent and child both set the group, so it exists whichever of them runs first.
    setpgid(iPid, iPid);
    if (iErrorFile != aiPipe[1])
        close(iErrorFile);
    // While the parent held a write end, the reader would never see the end of the output.
    close(aiPipe[1]);
    m_pkPlatform->m_iPid = iPid;
    m_pkPlatform->m_iOutput = aiPipe[0];
    m_kReader = std::thread(&VoHostProcess::ReadOutput, this);
    return true;
}

bool VoHostProcess::Interrupt(std::string& kError)
{
    if (kill(-m_pkPlatform->m_iPid, SIGINT) != 0)
    {
        kError = std::string("kill: ") + strerror(errno);
        return false;
    }
    return true;
}

int VoHostProcess::Stop(std::string& kError)
{
    if (kill(m_pkPlatform->m_iPid, SIGTERM) != 0)
    {
        kError = std::string("kill: ") + strerror(errno);
        return -1;
    }
    return 1;
}

int VoHostProcess::StopStatus()
{
    // 128 + 15 = 143, which Wait returns only if the program exits with it; death by the signal
    // itself gives -1.
    return 128 + SIGTERM;
}

int VoHostProcess::Wait(unsigned int uiMilliseconds, std::string& kError)
{
    // Counts steps of 10 ms, not the clock: a limit of 25 checks at 0, 10, 20 and 30, then gives
    // up. A limit of 0 checks once.
    for (unsigned int uiWaited = 0;; uiWaited += 10)
    {
        int iStatus = 0;
        pid_t iDone = waitpid(m_pkPlatform->m_iPid, &iStatus, WNOHANG);
        if (iDone == m_pkPlatform->m_iPid)
        {
            m_pkPlatform->m_bEnded = true;
            if (WIFEXITED(iStatus))
                return WEXITSTATUS(iStatus);
            kError = "ended by signal " + std::to_string(WTERMSIG(iStatus));
            return -1;
        }
        if (iDone < 0 && errno != EINTR)
        {
            kError = std::string("waitpid: ") + strerror(errno);
            return -1;
        }
        if (uiWaited >= uiMilliseconds)
        {
            kError = "still running after " + std::to_string(uiMilliseconds) + " ms";
            return -1;
        }
        struct timespec kStep = {0, 10 * 1000 * 1000};
        nanosleep(&kStep, 0);
    }
}
