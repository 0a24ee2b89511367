#ifndef VOPROCESSTIMING_H
#define VOPROCESSTIMING_H

// What the benchmarks that time whole processes share: a program run with posix_spawn
// and waited for, the median of its times, the folder of the running benchmark (where
// its helper programs are built), and a temporary folder made and removed.

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

struct VoTimedProgram
{
    const char* m_pcName;
    std::vector<std::string> m_kArguments;
    std::vector<double> m_kMilliseconds;
};

// Runs kProgram with its standard output in pcOutput; false unless it ends with 0.
inline bool VoRunTimed(const VoTimedProgram& kProgram, const char* pcOutput,
    double& dMilliseconds)
{
    std::vector<char*> kArgv;
    for (const std::string& kArgument : kProgram.m_kArguments)
        kArgv.push_back(const_cast<char*>(kArgument.c_str()));
    kArgv.push_back(0);
    posix_spawn_file_actions_t kActions;
    posix_spawn_file_actions_init(&kActions);
    posix_spawn_file_actions_addopen(&kActions, 1, pcOutput, O_WRONLY | O_CREAT | O_TRUNC,
        0644);
    auto kStart = std::chrono::steady_clock::now();
    pid_t iChild = 0;
    int iError = posix_spawnp(&iChild, kArgv[0], &kActions, 0, kArgv.data(), environ);
    int iStatus = 0;
    if (iError == 0)
        waitpid(iChild, &iStatus, 0);
    dMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kStart)
            .count();
    posix_spawn_file_actions_destroy(&kActions);
    return iError == 0 && WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0;
}

inline double VoMedian(std::vector<double> kValues)
{
    std::sort(kValues.begin(), kValues.end());
    return kValues[kValues.size() / 2];
}

// The folder the running program lies in.
inline std::string VoOwnDirectory()
{
    char acSelf[PATH_MAX];
    ssize_t iLength = readlink("/proc/self/exe", acSelf, sizeof(acSelf) - 1);
    if (iLength <= 0)
        return ".";
    std::string kSelf(acSelf, static_cast<size_t>(iLength));
    return kSelf.substr(0, kSelf.rfind('/'));
}

inline int VoRemoveEntry(const char* pcPath, const struct stat*, int, struct FTW*)
{
    return remove(pcPath);
}

// Makes a fresh folder named pcPrefix and six random characters in the temporary folder
// (TMPDIR, else /tmp) and gives its path in kFolder; false, with the reason printed, when
// it cannot.
inline bool VoMakeTempFolder(const char* pcPrefix, std::string& kFolder)
{
    const char* pcTemp = getenv("TMPDIR");
    const std::string kTemplate =
        std::string(pcTemp && *pcTemp ? pcTemp : "/tmp") + "/" + pcPrefix + "XXXXXX";
    std::vector<char> kBuffer(kTemplate.begin(), kTemplate.end());
    kBuffer.push_back('\0');
    if (!mkdtemp(kBuffer.data()))
    {
        perror("mkdtemp");
        return false;
    }
    kFolder = kBuffer.data();
    return true;
}

// Removes the tree at pcRoot with all it holds, links not followed.
inline void VoRemoveTree(const char* pcRoot)
{
    nftw(pcRoot, &VoRemoveEntry, 64, FTW_DEPTH | FTW_PHYS);
}

#endif
