// The finder over a real small tree, with paths put together from the input: both kinds
// of separator, doubled separators, wildcards, dots and dot directories, links, names
// with dots, and long directory names that bring the paths near 259 characters; any
// extension, with and without recursion. Every record must name an existing regular
// file with its size (or a link that leads nowhere, with the link's), end with the
// extension, start with the given path up to its last
// separator, fit in 259 characters and come once; a path of 260 characters or more is
// asserted, any other is not.

#include "VoFuzzSupport.h"

#include <VoWin32FileFinder.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <set>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The tree's root, made once for the process and removed when it ends. It lies
// MAX_CLIMB empty levels below the directory the process made, so that a path that goes
// up with ".." no more often than that stays within what this process made.
std::string g_kTop;
std::string g_kRoot;
const int MAX_CLIMB = 3;

// Links a path may pass through: well below the 40 that the system follows in one path,
// so that every record's path can be looked up again here.
const int MAX_LINKS = 8;

void MakeFile(const std::string& kRelative, size_t stSize)
{
    FILE* pkFile = fopen((g_kRoot + "/" + kRelative).c_str(), "wb");
    VO_FUZZ_CHECK(pkFile);
    for (size_t st = 0; st < stSize; ++st)
        fputc('x', pkFile);
    fclose(pkFile);
}

void MakeDirectory(const std::string& kRelative)
{
    VO_FUZZ_CHECK(mkdir((g_kRoot + "/" + kRelative).c_str(), 0755) == 0);
}

void RemoveTree()
{
    std::string kCommand = "rm -rf '" + g_kTop + "'";
    if (system(kCommand.c_str()) != 0)
        fprintf(stderr, "could not remove %s\n", g_kTop.c_str());
}

const std::string LONG_A(100, 'A');
const std::string LONG_B(100, 'B');
std::string g_kNearPart;  // brings root\A...\B... to 245 characters

// Files of distinct sizes below names the fuzzer is given as parts.
void MakeTree()
{
    char acTemplate[] = "/tmp/VoFinderPathFuzz-XXXXXX";
    VO_FUZZ_CHECK(mkdtemp(acTemplate));
    g_kTop = acTemplate;
    atexit(&RemoveTree);
    g_kRoot = g_kTop;
    for (int i = 0; i < MAX_CLIMB; ++i)
    {
        g_kRoot += "/l";
        VO_FUZZ_CHECK(mkdir(g_kRoot.c_str(), 0755) == 0);
    }

    size_t stSize = 1;
    for (const char* pcFile : {"a.dl9", "B.DL9", "c.dl90", "dl9", ".dl9", "x.txt", "a b.dl9"})
        MakeFile(pcFile, stSize++);
    for (const char* pcDirectory : {"sub", "sub/deep", "dot.dir", "1.0", ".cache", "lib.dl9"})
    {
        MakeDirectory(pcDirectory);
        MakeFile(std::string(pcDirectory) + "/f.dl9", stSize++);
        MakeFile(std::string(pcDirectory) + "/g.txt", stSize++);
    }
    // Near the limit: the root, two parts of 100 and one that brings the directory to
    // 245 characters, with names of 8 to 18 characters around the 259 a path may have.
    MakeDirectory(LONG_A);
    MakeDirectory(LONG_A + "/" + LONG_B);
    g_kNearPart = std::string(245 - g_kRoot.size() - 1 - 202, 'C');
    std::string kNear = LONG_A + "/" + LONG_B + "/" + g_kNearPart;
    MakeDirectory(kNear);
    for (size_t stName = 8; stName <= 18; ++stName)
        MakeFile(kNear + "/" + std::string(stName - 4, 'n') + ".dl9", stSize++);
    MakeDirectory(kNear + "/" + std::string(13, 'd'));
    MakeFile(kNear + "/" + std::string(13, 'd') + "/f.dl9", stSize++);

    // Links: to the directory itself, to its parent, nowhere, and to a file.
    VO_FUZZ_CHECK(symlink(".", (g_kRoot + "/loop").c_str()) == 0);
    VO_FUZZ_CHECK(symlink("..", (g_kRoot + "/sub/up").c_str()) == 0);
    VO_FUZZ_CHECK(symlink("nothere", (g_kRoot + "/dangling.dl9").c_str()) == 0);
    VO_FUZZ_CHECK(symlink("a.dl9", (g_kRoot + "/link.dl9").c_str()) == 0);
}

const char* const PARTS[] = {"sub", "deep", "dot.dir", "1.0", ".cache", "lib.dl9", ".", "..",
    "*", "*.dl9", "*.DL9", "?.dl9", "a.dl9", "a*", "*.*", "loop", "up", "nothere", "x.txt",
    "dl9", "sub.", "C*", "n*", "%s%n", "ddddddddddddd", "nnnnnnnnnnnn.dl9", "*n.dl9", ""};
const size_t PART_COUNT = sizeof(PARTS) / sizeof(PARTS[0]);
const char* const EXTENSIONS[] = {".dl9", "dl9", "", ".DL9", "9", ".txt", "*", "a.dl9",
    ".dl90", "b.dl9", "%s"};

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The path up to and including its last separator of either kind, or the whole path
// and a backslash when its last part holds no dot: what every record starts with.
std::string ExpectedPrefix(const std::string& kPath)
{
    size_t stLast = kPath.find_last_of("\\/");
    std::string kLastPart = stLast == std::string::npos ? kPath : kPath.substr(stLast + 1);
    if (!kPath.empty() && IsSeparator(kPath.back()))
        return kPath;
    if (kLastPart.find('.') == std::string::npos)
        return kPath + "\\";
    return stLast == std::string::npos ? std::string() : kPath.substr(0, stLast + 1);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t stSize)
{
    if (g_kRoot.empty())
        MakeTree();
    VoFuzz::StartInput();
    unsigned int uiLiveBefore = VoFuzz::LiveBlocks();
    FuzzedDataProvider kData(pucData, stSize);

    // Always below the tree: a relative path would walk whatever the current directory
    // holds.
    std::string kPath = g_kRoot;
    int iClimbs = 0;
    int iLinks = 0;
    while (kData.remaining_bytes() > 2 && kPath.size() < 300)
    {
        // A separator of either kind, then a part: a name of the tree, a pattern, a dot
        // directory, one of the long directories, or padding of any length.
        kPath += kData.ConsumeBool() ? '\\' : '/';
        size_t stPart = kData.ConsumeIntegralInRange<size_t>(0, PART_COUNT + 3);
        bool bLink = stPart < PART_COUNT &&
            (strcmp(PARTS[stPart], "loop") == 0 || strcmp(PARTS[stPart], "up") == 0);
        if (stPart < PART_COUNT && strcmp(PARTS[stPart], "..") == 0)
            kPath += ++iClimbs <= MAX_CLIMB ? ".." : ".";
        else if (bLink)
            kPath += ++iLinks <= MAX_LINKS ? PARTS[stPart] : ".";
        else if (stPart < PART_COUNT)
            kPath += PARTS[stPart];
        else if (stPart == PART_COUNT)
            kPath += LONG_A;
        else if (stPart == PART_COUNT + 1)
            kPath += LONG_B;
        else if (stPart == PART_COUNT + 2)
            kPath += g_kNearPart;
        else
            kPath += std::string(kData.ConsumeIntegralInRange<size_t>(1, 40), 'C');
    }
    const char* pcExtension = EXTENSIONS[kData.ConsumeIntegralInRange<size_t>(0,
        sizeof(EXTENSIONS) / sizeof(EXTENSIONS[0]) - 1)];
    bool bRecurse = kData.ConsumeBool();
    size_t stExtension = strlen(pcExtension);

    {
        VoWin32FileFinder kFinder(kPath.c_str(), bRecurse, pcExtension);
        VO_FUZZ_CHECK(VoFuzz::TakeAsserts() == (kPath.size() >= 260 ? 1u : 0u));
        std::string kPrefix = ExpectedPrefix(kPath);
        std::set<std::string> kSeen;
        while (VoWin32FoundFile* pkFile = kFinder.GetNextFile())
        {
            VO_FUZZ_CHECK(memchr(pkFile->m_strPath, 0, sizeof(pkFile->m_strPath)) != 0);
            std::string kRecord = pkFile->m_strPath;
            VO_FUZZ_CHECK(kRecord.size() <= 259);
            VO_FUZZ_CHECK(kSeen.insert(kRecord).second);
            VO_FUZZ_CHECK(kRecord.compare(0, kPrefix.size(), kPrefix) == 0);

            size_t stLast = kRecord.find_last_of("\\/");
            std::string kName = kRecord.substr(stLast + 1);
            VO_FUZZ_CHECK(kName.size() >= stExtension &&
                strcasecmp(kName.c_str() + kName.size() - stExtension, pcExtension) == 0);

            std::string kNative = kRecord;
            for (char& c : kNative)
                c = c == '\\' ? '/' : c;
            // A regular file, through any links, with its size; or a link that leads
            // nowhere, recorded as Windows lists it, with the link's own size.
            struct stat kStat;
            if (stat(kNative.c_str(), &kStat) != 0)
            {
                VO_FUZZ_CHECK(lstat(kNative.c_str(), &kStat) == 0);
                VO_FUZZ_CHECK(S_ISLNK(kStat.st_mode));
            }
            else
            {
                VO_FUZZ_CHECK(S_ISREG(kStat.st_mode));
            }
            VO_FUZZ_CHECK(pkFile->m_uiSize == static_cast<unsigned int>(kStat.st_size));
        }
    }
    VO_FUZZ_CHECK(VoFuzz::LiveBlocks() == uiLiveBefore);
    return 0;
}
