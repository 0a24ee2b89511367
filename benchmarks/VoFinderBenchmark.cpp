// Times four whole processes that print the same records for one tree, as
// find -printf '%p %s %T@\n' prints them:
//   - VoFinderPrint, the directory file finder's records (built beside this program);
//   - VoRawWalk, a raw walk written in C without the C++ runtime (openat relative to the
//     parent, getdents64, fstatat only on matches, one buffered write), built beside it:
//     the floor the finder is measured against;
//   - this program's own raw walk (openat, getdents64, fstatat only on matches, stdio),
//     run as "VoFinderBenchmark --raw-walk TREE EXTENSION";
//   - find TREE -type f -iname '*EXTENSION' -printf '%p %s %T@\n'.
// Each is started with posix_spawn and waited for, standard output going to /dev/null;
// every process pays its own start and its own output the same way.
//
//   VoFinderBenchmark                  builds a deterministic tree of 60,000 files in
//                                      3,000 directories (a tenth ending in ".dl9" in
//                                      mixed case) in a temporary folder, removed after
//   VoFinderBenchmark TREE EXTENSION   walks an existing tree for EXTENSION
//
// First all four run once with their output kept, and should print the same files with
// the same sizes and times (a tree with links differs: only the finder follows them);
// then they run ROUNDS times each, alternating, after a few warm-up rounds. Printed are
// each program's median time and the median of the ratios taken within each round, which
// a machine whose load changes between rounds disturbs less than a ratio of medians.
// Exit status 0 when the outputs agree, 1 when not, 2 when a program cannot run.

#include "VoProcessTiming.h"

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <map>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
const unsigned int DIRECTORY_COUNT = 3000;
const unsigned int FILES_PER_DIRECTORY = 20;
const unsigned int BRANCHING = 12;
const unsigned int WARM_UP_ROUNDS = 3;  // untimed: they fill the caches
const unsigned int ROUNDS = 25;

struct FoundFile
{
    unsigned long long m_ullSize;
    std::string m_kTime;  // seconds since 1970 as printed, cut to seven decimals

    bool operator==(const FoundFile& kOther) const
    {
        return m_ullSize == kOther.m_ullSize && m_kTime == kOther.m_kTime;
    }
};

typedef std::map<std::string, FoundFile> FileSet;

// Directory i below its parent (i - 1) / BRANCHING; directory 0 is the root.
std::string DirectoryPath(const std::string& kRoot, unsigned int uiDirectory)
{
    std::vector<unsigned int> kChain;
    for (unsigned int ui = uiDirectory; ui != 0; ui = (ui - 1) / BRANCHING)
        kChain.push_back(ui);
    std::string kPath = kRoot;
    char acName[16];
    for (auto kIt = kChain.rbegin(); kIt != kChain.rend(); ++kIt)
    {
        snprintf(acName, sizeof(acName), "/d%04u", *kIt);
        kPath += acName;
    }
    return kPath;
}

bool BuildTree(const std::string& kRoot)
{
    static const char* const s_apcMatching[] = {".dl9", ".DL9", ".Dl9", ".dL9"};
    static const char* const s_apcOther[] = {".dlm", ".dp9", ".txt", ".dl90", ".dl", ".bin",
        "", ".dll", "dl9x"};
    for (unsigned int uiDirectory = 0; uiDirectory < DIRECTORY_COUNT; ++uiDirectory)
    {
        std::string kDirectory = DirectoryPath(kRoot, uiDirectory);
        if (uiDirectory != 0 && mkdir(kDirectory.c_str(), 0755) != 0)
            return false;
        for (unsigned int uiFile = 0; uiFile < FILES_PER_DIRECTORY; ++uiFile)
        {
            unsigned int uiNumber = uiDirectory * FILES_PER_DIRECTORY + uiFile;
            const char* pcExtension = uiNumber % 10 == 3
                ? s_apcMatching[(uiNumber / 10) % 4]
                : s_apcOther[uiNumber % (sizeof(s_apcOther) / sizeof(s_apcOther[0]))];
            char acName[32];
            snprintf(acName, sizeof(acName), "/f%05u%s", uiNumber, pcExtension);
            std::string kPath = kDirectory + acName;
            int iFile = open(kPath.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
            if (iFile < 0)
                return false;
            bool bSized = ftruncate(iFile, (uiNumber * 7919u) % 50000u) == 0;
            close(iFile);
            if (!bSized)
                return false;
        }
    }
    return true;
}

// ---- The raw walk ----

char g_acRawOut[1 << 16];

bool EndsWithFolded(const char* pcName, size_t stLength, const char* pcExtension,
    size_t stExtension)
{
    return stLength >= stExtension &&
        strcasecmp(pcName + stLength - stExtension, pcExtension) == 0;
}

// Lists iDirectory (whose path is kPath) with large getdents64 calls, prints each match
// with one fstatat, and descends into subdirectories relative to their parent; closes
// iDirectory.
void RawWalk(int iDirectory, std::string& kPath, const char* pcExtension, size_t stExtension)
{
    std::vector<char> kBatch(1 << 15);
    std::vector<std::string> kSubdirectories;
    for (;;)
    {
        ssize_t iRead = getdents64(iDirectory, kBatch.data(), kBatch.size());
        if (iRead <= 0)
            break;
        for (ssize_t i = 0; i < iRead;)
        {
            const struct dirent64* pkEntry =
                reinterpret_cast<const struct dirent64*>(kBatch.data() + i);
            i += pkEntry->d_reclen;
            const char* pcName = pkEntry->d_name;
            if (pkEntry->d_type == DT_DIR)
            {
                if (strcmp(pcName, ".") != 0 && strcmp(pcName, "..") != 0)
                    kSubdirectories.push_back(pcName);
                continue;
            }
            // Regular files only, as find -type f takes them: no link is followed.
            if (pkEntry->d_type != DT_REG && pkEntry->d_type != DT_UNKNOWN)
                continue;
            size_t stLength = strlen(pcName);
            if (!EndsWithFolded(pcName, stLength, pcExtension, stExtension))
                continue;
            struct stat kStatus;
            if (fstatat(iDirectory, pcName, &kStatus, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(kStatus.st_mode))
                continue;
            printf("%s/%s %lld %lld.%09ld0\n", kPath.c_str(), pcName,
                static_cast<long long>(kStatus.st_size),
                static_cast<long long>(kStatus.st_mtim.tv_sec), kStatus.st_mtim.tv_nsec);
        }
    }
    size_t stPath = kPath.size();
    for (const std::string& kName : kSubdirectories)
    {
        int iSubdirectory =
            openat(iDirectory, kName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (iSubdirectory < 0)
            continue;
        kPath += "/" + kName;
        RawWalk(iSubdirectory, kPath, pcExtension, stExtension);
        kPath.resize(stPath);
    }
    close(iDirectory);
}

int RunRawWalk(const char* pcTree, const char* pcExtension)
{
    setvbuf(stdout, g_acRawOut, _IOFBF, sizeof(g_acRawOut));
    int iDirectory = open(pcTree, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (iDirectory < 0)
        return 2;
    std::string kPath = pcTree;
    RawWalk(iDirectory, kPath, pcExtension, strlen(pcExtension));
    fflush(stdout);
    return 0;
}

// ---- Running the three programs ----

// Reads "path size time" lines.
bool ReadOutput(const char* pcFile, FileSet& kFiles)
{
    FILE* pkFile = fopen(pcFile, "r");
    if (!pkFile)
        return false;
    char acLine[8192];
    while (fgets(acLine, sizeof(acLine), pkFile))
    {
        std::string kLine = acLine;
        if (!kLine.empty() && kLine.back() == '\n')
            kLine.pop_back();
        size_t stTime = kLine.rfind(' ');
        size_t stSize = stTime == std::string::npos ? stTime : kLine.rfind(' ', stTime - 1);
        if (stSize == std::string::npos)
            continue;
        FoundFile kFound;
        kFound.m_ullSize = strtoull(kLine.c_str() + stSize + 1, 0, 10);
        // The finder's times count 100 ns: seven decimals are what all three can agree on.
        kFound.m_kTime = kLine.substr(stTime + 1);
        size_t stPoint = kFound.m_kTime.find('.');
        if (stPoint != std::string::npos)
            kFound.m_kTime.resize(std::min(kFound.m_kTime.size(), stPoint + 8));
        kFiles[kLine.substr(0, stSize)] = kFound;
    }
    fclose(pkFile);
    return true;
}

// The finder keeps the low 32 bits of a size; the others print it whole.
bool SameFile(const FoundFile& kFinder, const FoundFile& kOther)
{
    return kFinder.m_ullSize == (kOther.m_ullSize & 0xffffffffull) &&
        kFinder.m_kTime == kOther.m_kTime;
}

// Prints up to a few differences; true when the sets agree.
bool Compare(const char* pcName, const FileSet& kOther, const FileSet& kFinder)
{
    unsigned int uiShown = 0;
    for (const auto& kEntry : kOther)
    {
        auto kIt = kFinder.find(kEntry.first);
        if (kIt == kFinder.end() || !SameFile(kIt->second, kEntry.second))
        {
            if (uiShown++ < 5)
                printf("  differs from %s: %s (%s: size %llu, time %s; finder: %s)\n", pcName,
                    kEntry.first.c_str(), pcName, kEntry.second.m_ullSize,
                    kEntry.second.m_kTime.c_str(),
                    kIt == kFinder.end() ? "missing" : kIt->second.m_kTime.c_str());
        }
    }
    for (const auto& kEntry : kFinder)
    {
        if (kOther.find(kEntry.first) == kOther.end() && uiShown++ < 10)
            printf("  only the finder, not %s: %s\n", pcName, kEntry.first.c_str());
    }
    return uiShown == 0;
}

}

int main(int argc, char** argv)
{
    if (argc == 4 && strcmp(argv[1], "--raw-walk") == 0)
        return RunRawWalk(argv[2], argv[3]);
    if (argc != 1 && argc != 3)
    {
        fprintf(stderr, "usage: %s [TREE EXTENSION]\n", argv[0]);
        return 2;
    }

    std::string kRoot;
    std::string kExtension = ".dl9";
    bool bBuilt = argc == 1;
    std::string kOutputs;
    if (!VoMakeTempFolder("VoFinderBenchmark-out-", kOutputs))
        return 2;
    if (bBuilt)
    {
        if (!VoMakeTempFolder("VoFinderBenchmark-", kRoot))
            return 2;
        printf("building %u files in %u directories below %s\n",
            DIRECTORY_COUNT * FILES_PER_DIRECTORY, DIRECTORY_COUNT, kRoot.c_str());
        if (!BuildTree(kRoot))
        {
            perror("building the tree");
            VoRemoveTree(kRoot.c_str());
            return 2;
        }
        // Writing the new tree back must not run into the timed walks.
        sync();
    }
    else
    {
        kRoot = argv[1];
        kExtension = argv[2];
        while (kRoot.size() > 1 && kRoot.back() == '/')
            kRoot.pop_back();
    }

    std::string kSelf = VoOwnDirectory() + "/VoFinderBenchmark";
    enum
    {
        C_WALK,
        RAW_WALK,
        FINDER,
        FIND,
        PROGRAMS
    };
    VoTimedProgram akPrograms[PROGRAMS] = {
        {"C walk", {VoOwnDirectory() + "/VoRawWalk", kRoot, kExtension}, {}},
        {"raw walk", {kSelf, "--raw-walk", kRoot, kExtension}, {}},
        {"finder", {VoOwnDirectory() + "/VoFinderPrint", kRoot, kExtension}, {}},
        {"find",
            {"find", kRoot, "-type", "f", "-iname", "*" + kExtension, "-printf",
                "%p %s %T@\\n"},
            {}},
    };
    int iResult = 0;
    FileSet akFiles[PROGRAMS];
    double dIgnored = 0.0;
    for (int i = 0; i < PROGRAMS && iResult == 0; ++i)
    {
        std::string kOutput = kOutputs + "/" + std::to_string(i);
        if (!VoRunTimed(akPrograms[i], kOutput.c_str(), dIgnored) ||
            !ReadOutput(kOutput.c_str(), akFiles[i]))
        {
            fprintf(stderr, "%s failed on %s\n", akPrograms[i].m_pcName, kRoot.c_str());
            iResult = 2;
        }
        remove(kOutput.c_str());
    }
    if (iResult == 0)
    {
        bool bSame = Compare("find", akFiles[FIND], akFiles[FINDER]) &
            Compare("the raw walk", akFiles[RAW_WALK], akFiles[FINDER]) &
            Compare("the C walk", akFiles[C_WALK], akFiles[FINDER]);
        printf("matching files: C walk %zu, raw walk %zu, finder %zu, find %zu: %s\n",
            akFiles[C_WALK].size(), akFiles[RAW_WALK].size(), akFiles[FINDER].size(),
            akFiles[FIND].size(),
            bSame ? "the same files, sizes and times"
                  : "DIFFERENT (the finder follows links, the others do not); "
                    "timed all the same");
        if (!bSame)
            iResult = 1;
    }
    if (iResult != 2)
    {
        for (unsigned int uiRound = 0; uiRound < WARM_UP_ROUNDS + ROUNDS; ++uiRound)
        {
            for (VoTimedProgram& kProgram : akPrograms)
            {
                double dMilliseconds = 0.0;
                VoRunTimed(kProgram, "/dev/null", dMilliseconds);
                if (uiRound >= WARM_UP_ROUNDS)
                    kProgram.m_kMilliseconds.push_back(dMilliseconds);
            }
        }
        // Ratios within each round, to the C walk and to the raw walk: the four ran one
        // after the other.
        std::vector<double> akToC[PROGRAMS], akToRaw[PROGRAMS];
        for (unsigned int ui = 0; ui < ROUNDS; ++ui)
        {
            for (int i = 0; i < PROGRAMS; ++i)
            {
                akToC[i].push_back(akPrograms[i].m_kMilliseconds[ui] /
                    akPrograms[C_WALK].m_kMilliseconds[ui]);
                akToRaw[i].push_back(akPrograms[i].m_kMilliseconds[ui] /
                    akPrograms[RAW_WALK].m_kMilliseconds[ui]);
            }
        }
        printf("whole processes, %u rounds, warm cache: median time, median ratio to the C "
               "walk and to the raw walk\n",
            ROUNDS);
        for (int i = 0; i < PROGRAMS; ++i)
        {
            printf("  %-9s %8.2f ms  %5.2f  %5.2f%s\n",
                (std::string(akPrograms[i].m_pcName) + ":").c_str(),
                VoMedian(akPrograms[i].m_kMilliseconds), VoMedian(akToC[i]),
                VoMedian(akToRaw[i]),
                i == FINDER ? "  (goal: 1.15 or less to the C walk)" : "");
        }
    }

    rmdir(kOutputs.c_str());
    if (bBuilt)
        VoRemoveTree(kRoot.c_str());
    return iResult;
}
