// Times the directory file finder's walk against find(1) on the same tree:
//
//   VoFinderBenchmark                  builds a deterministic tree of 60,000 files in
//                                      3,000 directories (a tenth ending in ".dl9" in
//                                      mixed case) in a temporary folder, removed after
//   VoFinderBenchmark TREE EXTENSION   walks an existing tree for EXTENSION
//
// Both walks run several times, alternating, after one warm-up each; the medians and
// their ratio are printed once both are shown to find the same files with the same
// sizes and last-write times. The exit status is 0 when they agree and 1 otherwise.

#include <VoWin32FileFinder.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <ftw.h>
#include <map>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
const unsigned int DIRECTORY_COUNT = 3000;
const unsigned int FILES_PER_DIRECTORY = 20;
const unsigned int BRANCHING = 12;
const unsigned int ROUNDS = 11;

struct FoundFile
{
    unsigned int m_uiSize;
    uint64_t m_uiTime;  // 100 ns since 1601, as the finder reports it

    bool operator==(const FoundFile& kOther) const
    {
        return m_uiSize == kOther.m_uiSize && m_uiTime == kOther.m_uiTime;
    }
};

typedef std::map<std::string, FoundFile> FileSet;

double Milliseconds(std::chrono::steady_clock::duration kDuration)
{
    return std::chrono::duration<double, std::milli>(kDuration).count();
}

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

int RemoveEntry(const char* pcPath, const struct stat*, int, struct FTW*)
{
    return remove(pcPath);
}

// Quotes kText for the shell.
std::string Quoted(const std::string& kText)
{
    std::string kQuoted = "'";
    for (char c : kText)
        kQuoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return kQuoted + "'";
}

// "1700000000.1234567890" as 100 ns since 1601.
uint64_t FindTimeToTicks(const char* pcTime)
{
    char* pcEnd = 0;
    long long llSeconds = strtoll(pcTime, &pcEnd, 10);
    uint64_t uiTicks = static_cast<uint64_t>(llSeconds + 11644473600LL) * 10000000ull;
    if (*pcEnd == '.')
    {
        uint64_t uiScale = 1000000;
        for (const char* pc = pcEnd + 1; *pc >= '0' && *pc <= '9' && uiScale; ++pc)
        {
            uiTicks += static_cast<uint64_t>(*pc - '0') * uiScale;
            uiScale /= 10;
        }
    }
    return uiTicks;
}

bool RunFind(const std::string& kRoot, const std::string& kExtension, FileSet* pkFiles,
    double& dMilliseconds)
{
    std::string kCommand = "find " + Quoted(kRoot) + " -type f -iname " +
        Quoted("*" + kExtension) + " -printf '%p %s %T@\\n'";
    std::string kOutput;
    auto kStart = std::chrono::steady_clock::now();
    FILE* pkPipe = popen(kCommand.c_str(), "r");
    if (!pkPipe)
        return false;
    char acBuffer[65536];
    size_t stRead;
    while ((stRead = fread(acBuffer, 1, sizeof(acBuffer), pkPipe)) > 0)
        kOutput.append(acBuffer, stRead);
    int iStatus = pclose(pkPipe);
    dMilliseconds = Milliseconds(std::chrono::steady_clock::now() - kStart);
    if (iStatus != 0)
        return false;
    if (!pkFiles)
        return true;

    size_t stLine = 0;
    while (stLine < kOutput.size())
    {
        size_t stEnd = kOutput.find('\n', stLine);
        std::string kLine = kOutput.substr(stLine, stEnd - stLine);
        stLine = stEnd == std::string::npos ? kOutput.size() : stEnd + 1;
        size_t stTime = kLine.rfind(' ');
        size_t stSize = kLine.rfind(' ', stTime - 1);
        if (stTime == std::string::npos || stSize == std::string::npos)
            return false;
        FoundFile kFile;
        kFile.m_uiSize = static_cast<unsigned int>(
            strtoull(kLine.c_str() + stSize + 1, 0, 10) & 0xffffffffull);
        kFile.m_uiTime = FindTimeToTicks(kLine.c_str() + stTime + 1);
        (*pkFiles)[kLine.substr(0, stSize)] = kFile;
    }
    return true;
}

void RunFinder(const std::string& kRoot, const std::string& kExtension, FileSet* pkFiles,
    double& dMilliseconds)
{
    std::string kPath = kRoot + "\\";
    auto kStart = std::chrono::steady_clock::now();
    VoWin32FileFinder kFinder(kPath.c_str(), true, kExtension.c_str());
    dMilliseconds = Milliseconds(std::chrono::steady_clock::now() - kStart);
    if (!pkFiles)
        return;
    while (VoWin32FoundFile* pkFound = kFinder.GetNextFile())
    {
        std::string kFoundPath = pkFound->m_strPath;
        std::replace(kFoundPath.begin(), kFoundPath.end(), '\\', '/');
        FoundFile kFile;
        kFile.m_uiSize = pkFound->m_uiSize;
        kFile.m_uiTime = (static_cast<uint64_t>(pkFound->m_kLastWriteTime.dwHighDateTime) << 32) |
            pkFound->m_kLastWriteTime.dwLowDateTime;
        (*pkFiles)[kFoundPath] = kFile;
    }
}

// Prints up to a few differences; true when the sets agree.
bool Compare(const FileSet& kFind, const FileSet& kFinder)
{
    unsigned int uiShown = 0;
    for (const auto& kEntry : kFind)
    {
        auto kIt = kFinder.find(kEntry.first);
        if (kIt == kFinder.end() || !(kIt->second == kEntry.second))
        {
            if (uiShown++ < 5)
                printf("  differs: %s (find: size %u, time %llu; finder: %s)\n",
                    kEntry.first.c_str(), kEntry.second.m_uiSize,
                    static_cast<unsigned long long>(kEntry.second.m_uiTime),
                    kIt == kFinder.end() ? "missing" : "other size or time");
        }
    }
    for (const auto& kEntry : kFinder)
    {
        if (kFind.find(kEntry.first) == kFind.end() && uiShown++ < 10)
            printf("  only the finder: %s\n", kEntry.first.c_str());
    }
    return uiShown == 0;
}

double Median(std::vector<double> kValues)
{
    std::sort(kValues.begin(), kValues.end());
    return kValues[kValues.size() / 2];
}
}

int main(int argc, char** argv)
{
    if (argc != 1 && argc != 3)
    {
        fprintf(stderr, "usage: %s [TREE EXTENSION]\n", argv[0]);
        return 2;
    }

    std::string kRoot;
    std::string kExtension = ".dl9";
    bool bBuilt = argc == 1;
    if (bBuilt)
    {
        const char* pcTemp = getenv("TMPDIR");
        std::string kTemplate = std::string(pcTemp && *pcTemp ? pcTemp : "/tmp") +
            "/VoFinderBenchmark-XXXXXX";
        std::vector<char> kBuffer(kTemplate.begin(), kTemplate.end());
        kBuffer.push_back('\0');
        if (!mkdtemp(kBuffer.data()))
        {
            perror("mkdtemp");
            return 2;
        }
        kRoot = kBuffer.data();
        printf("building %u files in %u directories below %s\n",
            DIRECTORY_COUNT * FILES_PER_DIRECTORY, DIRECTORY_COUNT, kRoot.c_str());
        if (!BuildTree(kRoot))
        {
            perror("building the tree");
            nftw(kRoot.c_str(), &RemoveEntry, 64, FTW_DEPTH | FTW_PHYS);
            return 2;
        }
    }
    else
    {
        kRoot = argv[1];
        kExtension = argv[2];
        while (kRoot.size() > 1 && kRoot.back() == '/')
            kRoot.pop_back();
    }

    FileSet kFindFiles;
    FileSet kFinderFiles;
    double dFind = 0.0;
    double dFinder = 0.0;
    int iResult = 0;
    if (!RunFind(kRoot, kExtension, &kFindFiles, dFind))
    {
        fprintf(stderr, "find failed on %s\n", kRoot.c_str());
        iResult = 2;
    }
    else
    {
        RunFinder(kRoot, kExtension, &kFinderFiles, dFinder);
        bool bSame = Compare(kFindFiles, kFinderFiles);
        printf("matching files: find %zu, finder %zu: %s\n", kFindFiles.size(),
            kFinderFiles.size(), bSame ? "the same files, sizes and times" : "DIFFERENT");

        std::vector<double> kFindTimes;
        std::vector<double> kFinderTimes;
        for (unsigned int ui = 0; ui < ROUNDS && bSame; ++ui)
        {
            RunFind(kRoot, kExtension, 0, dFind);
            RunFinder(kRoot, kExtension, 0, dFinder);
            kFindTimes.push_back(dFind);
            kFinderTimes.push_back(dFinder);
        }
        if (bSame)
        {
            double dFindMedian = Median(kFindTimes);
            double dFinderMedian = Median(kFinderTimes);
            struct rusage kUsage;
            getrusage(RUSAGE_SELF, &kUsage);
            printf("find:   %8.2f ms (median of %u)\n", dFindMedian, ROUNDS);
            printf("finder: %8.2f ms (median of %u)\n", dFinderMedian, ROUNDS);
            printf("ratio finder/find: %.2f (goal: 0.75 or less)\n", dFinderMedian / dFindMedian);
            printf("peak resident memory: %ld KiB\n", kUsage.ru_maxrss);
        }
        else
        {
            iResult = 1;
        }
    }

    if (bBuilt)
        nftw(kRoot.c_str(), &RemoveEntry, 64, FTW_DEPTH | FTW_PHYS);
    return iResult;
}
