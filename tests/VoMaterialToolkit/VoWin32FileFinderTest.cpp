// The directory file finder over real trees made in a temporary folder, and the
// directory listing it is written over (the Win32 functions on Windows, the adapter
// elsewhere), which must agree on every platform.

#include "VoTempTree.h"
#include "VoTestSupport.h"

#include <VoFileListing.h>
#include <VoWin32FileFinder.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

namespace
{
struct Record
{
    std::string m_kPath;
    unsigned int m_uiSize;
    uint64_t m_uiTime;

    bool operator==(const Record& kOther) const
    {
        return m_kPath == kOther.m_kPath && m_uiSize == kOther.m_uiSize &&
            m_uiTime == kOther.m_uiTime;
    }
};

uint64_t Ticks(const FILETIME& kTime)
{
    return (static_cast<uint64_t>(kTime.dwHighDateTime) << 32) | kTime.dwLowDateTime;
}

// Hands out every record from the cursor's current place to the end.
std::vector<Record> TakeRecords(VoWin32FileFinder& kFinder)
{
    std::vector<Record> kRecords;
    while (kFinder.HasMoreFiles())
    {
        VoWin32FoundFile* pkFile = kFinder.GetNextFile();
        if (!pkFile)
        {
            ADD_FAILURE() << "HasMoreFiles is true, GetNextFile null";
            break;
        }
        kRecords.push_back(
            Record{pkFile->m_strPath, pkFile->m_uiSize, Ticks(pkFile->m_kLastWriteTime)});
    }
    return kRecords;
}

std::vector<std::string> PathsOf(const std::vector<Record>& kRecords)
{
    std::vector<std::string> kPaths;
    for (const Record& kRecord : kRecords)
        kPaths.push_back(kRecord.m_kPath);
    return kPaths;
}

std::vector<std::string> FindPaths(const std::string& kPath, bool bRecurse,
    const char* pcExtension)
{
    VoWin32FileFinder kFinder(kPath.c_str(), bRecurse, pcExtension);
    return PathsOf(TakeRecords(kFinder));
}

std::vector<std::string> PathsBelow(const VoTempTree& kTree,
    const std::vector<std::string>& kRelative)
{
    std::vector<std::string> kPaths;
    for (const std::string& kEntry : kRelative)
        kPaths.push_back(kTree.Path(kEntry));
    return kPaths;
}

// The names a listing of kPattern delivers, in its order, with their attributes.
struct ListedEntry
{
    std::string m_kName;
    DWORD m_uiAttributes;
};

bool List(const std::string& kPattern, std::vector<ListedEntry>& kEntries)
{
    kEntries.clear();
    WIN32_FIND_DATAA kData;
    HANDLE hFind = FindFirstFileA(kPattern.c_str(), &kData);
    if (hFind == INVALID_HANDLE_VALUE)
        return false;
    do
    {
        kEntries.push_back(ListedEntry{kData.cFileName, kData.dwFileAttributes});
    } while (FindNextFileA(hFind, &kData));
    FindClose(hFind);
    return true;
}

std::vector<std::string> ListNames(const std::string& kPattern)
{
    std::vector<ListedEntry> kEntries;
    List(kPattern, kEntries);
    std::vector<std::string> kNames;
    for (const ListedEntry& kEntry : kEntries)
        kNames.push_back(kEntry.m_kName);
    return kNames;
}

// Opens the protected parts of the finder.
class FinderProbe : public VoWin32FileFinder
{
public:
    FinderProbe(const std::string& kPath, bool bRecurse, const char* pcExtension)
        : VoWin32FileFinder(kPath.c_str(), bRecurse, pcExtension)
    {
    }

    using VoWin32FileFinder::AddFile;
    using VoWin32FileFinder::Find;

    unsigned int RecordCount() { return m_kFoundFiles.GetFilledCount(); }
};

FILETIME TimeOf(uint64_t uiTicks)
{
    FILETIME kTime;
    kTime.dwLowDateTime = static_cast<unsigned int>(uiTicks & 0xffffffffu);
    kTime.dwHighDateTime = static_cast<unsigned int>(uiTicks >> 32);
    return kTime;
}

class VoWin32FileFinderTest : public VoTest
{
protected:
    void SetUp() override
    {
        VoTest::SetUp();
        // A dot in the root would turn "root\sub" paths into the pattern form.
        ASSERT_EQ(m_kTree.Root().find('.'), std::string::npos) << m_kTree.Root();
    }

    VoTempTree m_kTree;
};

// ---- Extensions and names ----

struct ExtensionCase
{
    const char* m_pcName;
    const char* m_pcExtension;
    bool m_bRecurse;
    std::vector<std::string> m_kExpected;
};

TEST_F(VoWin32FileFinderTest, ExtensionMatchesTheNameEndWithoutRegardToCase)
{
    for (const char* pcFile : {"a.DL9", "b.dl9", "c.dl90", "dl9", ".dl9", "x.txt", "adl9",
             "lib.dl9/in.dl9", "lib.dl9/in.txt", "1.0/v.Dl9", ".cache/w.dl9", "ro/r.dl9"})
        m_kTree.File(pcFile);
    m_kTree.Dir("empty");
    m_kTree.Restrict("ro", fs::perms::owner_read | fs::perms::owner_exec);

    const std::vector<std::string> kAll = {"a.DL9", "b.dl9", "c.dl90", "dl9", ".dl9", "x.txt",
        "adl9", "lib.dl9/in.dl9", "lib.dl9/in.txt", "1.0/v.Dl9", ".cache/w.dl9", "ro/r.dl9"};
    const ExtensionCase akCases[] = {
        {"dotted extension; directories named like files, with dots, read-only are searched",
            ".dl9", true,
            {"a.DL9", "b.dl9", ".dl9", "lib.dl9/in.dl9", "1.0/v.Dl9", ".cache/w.dl9",
                "ro/r.dl9"}},
        {"upper-case extension", ".DL9", true,
            {"a.DL9", "b.dl9", ".dl9", "lib.dl9/in.dl9", "1.0/v.Dl9", ".cache/w.dl9",
                "ro/r.dl9"}},
        {"extension without its dot also takes adl9 and dl9", "dl9", true,
            {"a.DL9", "b.dl9", ".dl9", "dl9", "adl9", "lib.dl9/in.dl9", "1.0/v.Dl9",
                ".cache/w.dl9", "ro/r.dl9"}},
        {"empty extension takes every file", "", true, kAll},
        {"longer extension", ".dl90", true, {"c.dl90"}},
        {"extension longer than every name", ".a-longer-extension-than-any-name", true, {}},
        {"recursion off stays at the top", ".dl9", false, {"a.DL9", "b.dl9", ".dl9"}},
        {"recursion off, empty extension", "", false,
            {"a.DL9", "b.dl9", "c.dl90", "dl9", ".dl9", "x.txt", "adl9"}},
    };
    for (const ExtensionCase& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_pcName);
        EXPECT_THAT(FindPaths(m_kTree.Root() + "\\", kCase.m_bRecurse, kCase.m_pcExtension),
            UnorderedElementsAreArray(PathsBelow(m_kTree, kCase.m_kExpected)));
    }
}

// ---- The three forms of the path ----

TEST_F(VoWin32FileFinderTest, DirectoryWithAndWithoutBackslashGiveTheSameRecords)
{
    m_kTree.File("a.dl9", 3);
    m_kTree.File("s/b.dl9", 700);
    m_kTree.File("s/t/c.dl9", 0);
    m_kTree.File("s/t/skip.txt", 9);
    // Whole seconds, which every platform's file times can hold.
    const fs::file_time_type kBase = std::chrono::time_point_cast<std::chrono::seconds>(
        fs::last_write_time(m_kTree.Native("a.dl9")));
    fs::last_write_time(m_kTree.Native("a.dl9"), kBase);
    fs::last_write_time(m_kTree.Native("s/b.dl9"), kBase + std::chrono::seconds(10));

    VoWin32FileFinder kWithBackslash((m_kTree.Root() + "\\").c_str(), true, ".dl9");
    VoWin32FileFinder kWithout(m_kTree.Root().c_str(), true, ".dl9");
    std::vector<Record> kRecords = TakeRecords(kWithBackslash);
    EXPECT_EQ(TakeRecords(kWithout), kRecords);

    std::map<std::string, Record> kByPath;
    for (const Record& kRecord : kRecords)
        kByPath[kRecord.m_kPath] = kRecord;
    ASSERT_THAT(PathsOf(kRecords),
        UnorderedElementsAreArray(PathsBelow(m_kTree, {"a.dl9", "s/b.dl9", "s/t/c.dl9"})));
    EXPECT_EQ(kByPath[m_kTree.Path("a.dl9")].m_uiSize, 3u);
    EXPECT_EQ(kByPath[m_kTree.Path("s/b.dl9")].m_uiSize, 700u);
    EXPECT_EQ(kByPath[m_kTree.Path("s/t/c.dl9")].m_uiSize, 0u);

    // The time counts 100 ns since 1601: ten seconds later is 10^8 ticks later, and a
    // file made now lies within a day of the clock.
    EXPECT_EQ(kByPath[m_kTree.Path("s/b.dl9")].m_uiTime -
            kByPath[m_kTree.Path("a.dl9")].m_uiTime,
        100000000u);
    uint64_t uiNow = (static_cast<uint64_t>(std::time(0)) + 11644473600ull) * 10000000ull;
    uint64_t uiDay = 86400ull * 10000000ull;
    uint64_t uiMade = kByPath[m_kTree.Path("s/t/c.dl9")].m_uiTime;
    EXPECT_LT(uiMade, uiNow + uiDay);
    EXPECT_GT(uiMade, uiNow - uiDay);
}

struct PatternCase
{
    const char* m_pcName;
    const char* m_pcLastPart;
    const char* m_pcExtension;
    std::vector<std::string> m_kExpected;
};

TEST_F(VoWin32FileFinderTest, PatternFiltersTheTopLevelAndListsMatchingDirectoriesWhole)
{
    for (const char* pcFile : {"a.dl9", "B.DL9", "b.dl90", "c.txt", "s.dl9/x.dl9",
             "s.dl9/y.txt", "s.dl9/deep/z.dl9", "plain/p.dl9", "n.txt/q.dl9"})
        m_kTree.File(pcFile);

    const PatternCase akCases[] = {
        // b.dl90 may come through a short name on Windows; the extension still rejects it.
        {"star dot extension", "*.dl9", ".dl9",
            {"a.dl9", "B.DL9", "s.dl9/x.dl9", "s.dl9/deep/z.dl9"}},
        {"pattern in capitals", "*.DL9", ".dl9",
            {"a.dl9", "B.DL9", "s.dl9/x.dl9", "s.dl9/deep/z.dl9"}},
        {"question mark", "?.dl9", "",
            {"a.dl9", "B.DL9", "s.dl9/x.dl9", "s.dl9/y.txt", "s.dl9/deep/z.dl9"}},
        {"plain file name, other case", "A.DL9", ".dl9", {"a.dl9"}},
        {"directory named like a file", "n.txt", ".dl9", {"n.txt/q.dl9"}},
        {"pattern matching nothing", "*.none", "", {}},
    };
    for (const PatternCase& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_pcName);
        std::vector<std::string> kPaths =
            FindPaths(m_kTree.Path(kCase.m_pcLastPart), true, kCase.m_pcExtension);
        // Case-insensitive matches keep the names as the directory holds them.
        EXPECT_THAT(kPaths, UnorderedElementsAreArray(PathsBelow(m_kTree, kCase.m_kExpected)));
    }
}

TEST_F(VoWin32FileFinderTest, RecordsNameTheFileFoundWhicheverSeparatorThePathUses)
{
    // Same names at two levels, told apart by their sizes.
    m_kTree.File("a.dl9", 1);
    m_kTree.File("sub/a.dl9", 7);
    m_kTree.File("sub/in/b.dl9", 8);
    m_kTree.File("v1.0/Lib/c.dl9", 9);

    struct SeparatorCase
    {
        const char* m_pcName;
        std::string m_kPath;
        std::vector<std::pair<std::string, unsigned int>> m_kExpected;
    };
    const std::string kRoot = m_kTree.Root();
    const SeparatorCase akCases[] = {
        {"pattern after a slash", kRoot + "\\sub/*.dl9", {{kRoot + "\\sub/a.dl9", 7}}},
        {"pattern after a slash, walked whole", kRoot + "\\sub/*.*",
            {{kRoot + "\\sub/a.dl9", 7}, {kRoot + "\\sub/in\\b.dl9", 8}}},
        {"directory ending with a slash", kRoot + "\\sub/",
            {{kRoot + "\\sub/a.dl9", 7}, {kRoot + "\\sub/in\\b.dl9", 8}}},
        {"slash after a dotted directory", kRoot + "\\v1.0/Lib",
            {{kRoot + "\\v1.0/Lib\\c.dl9", 9}}},
        {"file name after a slash", kRoot + "\\sub/A.DL9", {{kRoot + "\\sub/a.dl9", 7}}},
    };
    for (const SeparatorCase& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_pcName);
        VoWin32FileFinder kFinder(kCase.m_kPath.c_str(), true, ".dl9");
        std::vector<std::pair<std::string, unsigned int>> kFound;
        for (const Record& kRecord : TakeRecords(kFinder))
            kFound.emplace_back(kRecord.m_kPath, kRecord.m_uiSize);
        EXPECT_THAT(kFound, UnorderedElementsAreArray(kCase.m_kExpected));
    }
}

TEST_F(VoWin32FileFinderTest, MissingOrUnlistablePathsGiveAnEmptyFinder)
{
    m_kTree.File("f.dl9");
    for (const std::string& kPath : {m_kTree.Path("missing\\"), m_kTree.Path("missing"),
             m_kTree.Path("missing\\*.dl9"), m_kTree.Path("f.dl9\\"), m_kTree.Path("f")})
    {
        SCOPED_TRACE(kPath);
        VoWin32FileFinder kFinder(kPath.c_str(), true, "");
        EXPECT_FALSE(kFinder.HasMoreFiles());
        EXPECT_EQ(kFinder.GetNextFile(), nullptr);
        EXPECT_EQ(kFinder.GetNextFile(), nullptr);
        kFinder.ResetIterator();
        EXPECT_FALSE(kFinder.HasMoreFiles());
    }
    EXPECT_THAT(Logs(), IsEmpty());
}

// ---- Order, cursor, records ----

TEST_F(VoWin32FileFinderTest, SubdirectoryFilesStandWhereTheSubdirectoryIsListed)
{
    m_kTree.File("a.dl9");
    m_kTree.File("s/b.dl9");
    m_kTree.File("z.dl9");
    // Every listing here is sorted, so this is the order a.dl9, s, z.dl9.
    ASSERT_THAT(ListNames(m_kTree.Path("*")), ElementsAre(".", "..", "a.dl9", "s", "z.dl9"));
    EXPECT_THAT(FindPaths(m_kTree.Root(), true, ".dl9"),
        ElementsAreArray(PathsBelow(m_kTree, {"a.dl9", "s/b.dl9", "z.dl9"})));
}

// The records of a depth-first walk that takes each level in the listing's own order.
void ExpectedDepthFirst(const std::string& kDirectory, std::vector<std::string>& kPaths)
{
    std::vector<ListedEntry> kEntries;
    List(kDirectory + "\\*", kEntries);
    for (const ListedEntry& kEntry : kEntries)
    {
        if (kEntry.m_kName == "." || kEntry.m_kName == "..")
            continue;
        std::string kPath = kDirectory + "\\" + kEntry.m_kName;
        if (kEntry.m_uiAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ExpectedDepthFirst(kPath, kPaths);
        else
            kPaths.push_back(kPath);
    }
}

TEST_F(VoWin32FileFinderTest, WalkIsDepthFirstInListingOrder)
{
    for (const char* pcFile : {"m.dl9", "s/b1.dl9", "s/b2.dl9", "s/t/c1.dl9", "s/t/c2.dl9",
             "s/zz.dl9", "u/e1.dl9", "u/v/w/e2.dl9", "u/e3.dl9", "A.dl9", "_.dl9"})
        m_kTree.File(pcFile);

    std::vector<std::string> kExpected;
    ExpectedDepthFirst(m_kTree.Root(), kExpected);
    ASSERT_EQ(kExpected.size(), 11u);
    std::vector<std::string> kPaths = FindPaths(m_kTree.Root(), true, ".dl9");
    EXPECT_THAT(kPaths, ElementsAreArray(kExpected));

    // Whatever the listing order, each directory's files stand together.
    for (const char* pcDirectory : {"s\\", "s\\t\\", "u\\", "u\\v\\"})
    {
        std::string kPrefix = m_kTree.Path(pcDirectory);
        std::vector<size_t> kPlaces;
        for (size_t st = 0; st < kPaths.size(); ++st)
        {
            if (kPaths[st].compare(0, kPrefix.size(), kPrefix) == 0)
                kPlaces.push_back(st);
        }
        ASSERT_FALSE(kPlaces.empty()) << pcDirectory;
        EXPECT_EQ(kPlaces.back() - kPlaces.front() + 1, kPlaces.size()) << pcDirectory;
    }
}

TEST_F(VoWin32FileFinderTest, CursorEndsWithNullAndResetStartsAgain)
{
    m_kTree.File("a.dl9");
    m_kTree.File("b.dl9");
    VoWin32FileFinder kFinder(m_kTree.Root().c_str(), true, ".dl9");
    ASSERT_TRUE(kFinder.HasMoreFiles());
    VoWin32FoundFile* pkFirst = kFinder.GetNextFile();
    VoWin32FoundFile* pkSecond = kFinder.GetNextFile();
    ASSERT_NE(pkFirst, nullptr);
    ASSERT_NE(pkSecond, nullptr);
    EXPECT_NE(pkFirst, pkSecond);
    EXPECT_FALSE(kFinder.HasMoreFiles());
    EXPECT_EQ(kFinder.GetNextFile(), nullptr);
    EXPECT_EQ(kFinder.GetNextFile(), nullptr);

    kFinder.ResetIterator();
    EXPECT_TRUE(kFinder.HasMoreFiles());
    EXPECT_EQ(kFinder.GetNextFile(), pkFirst);
    EXPECT_EQ(kFinder.GetNextFile(), pkSecond);
    EXPECT_EQ(kFinder.GetNextFile(), nullptr);
}

struct LiveBlocks
{
    unsigned int m_uiRecords = 0;
    unsigned int m_uiSlotBlocks = 0;
    size_t m_stSlotBytes = 0;
    std::string m_kSlotFile;
};

void CountFinderBlock(const void*, const VoMemBlockInfo& kInfo, void* pvUser)
{
    LiveBlocks& kBlocks = *static_cast<LiveBlocks*>(pvUser);
    std::string kFunction = kInfo.m_pcFunction ? kInfo.m_pcFunction : "";
    if (kFunction == "VoWin32FileFinder::AddFile" && kInfo.m_bObject &&
        kInfo.m_stSize == sizeof(VoWin32FoundFile))
        ++kBlocks.m_uiRecords;
    if (kFunction == "VoTMallocInterface<class VoWin32FoundFile *>::Allocate" &&
        !kInfo.m_bObject)
    {
        ++kBlocks.m_uiSlotBlocks;
        kBlocks.m_stSlotBytes = kInfo.m_stSize;
        kBlocks.m_kSlotFile = kInfo.m_pcFile ? kInfo.m_pcFile : "";
    }
}

TEST_F(VoWin32FileFinderTest, FiftyFirstRecordGrowsTheSlotsAndKeepsEveryRecord)
{
    for (unsigned int ui = 0; ui < 51; ++ui)
        m_kTree.File("f" + std::to_string(100 + ui) + ".dl9", ui);

    LiveBlocks kBlocks;
    {
        VoWin32FileFinder kFinder(m_kTree.Root().c_str(), false, ".dl9");
        VoMemTracker::ForEachLiveBlock(&CountFinderBlock, &kBlocks);
        std::vector<Record> kRecords = TakeRecords(kFinder);
        ASSERT_EQ(kRecords.size(), 51u);
        std::vector<std::string> kListed;
        ExpectedDepthFirst(m_kTree.Root(), kListed);
        EXPECT_THAT(PathsOf(kRecords), ElementsAreArray(kListed));
        for (const Record& kRecord : kRecords)
        {
            unsigned int uiNumber = static_cast<unsigned int>(
                atoi(kRecord.m_kPath.c_str() + m_kTree.Root().size() + 2));
            EXPECT_EQ(kRecord.m_uiSize, uiNumber - 100) << kRecord.m_kPath;
        }
    }
    EXPECT_EQ(kBlocks.m_uiRecords, 51u);
    EXPECT_EQ(kBlocks.m_uiSlotBlocks, 1u);
    EXPECT_EQ(kBlocks.m_stSlotBytes, 100 * sizeof(VoWin32FoundFile*));
    EXPECT_THAT(kBlocks.m_kSlotFile, EndsWith("VoTCollection.h"));
}

TEST_F(VoWin32FileFinderTest, SizeIsTheLowThirtyTwoBits)
{
    fs::path kPath = m_kTree.Native("big.dl9");
    m_kTree.File("big.dl9");
    std::error_code kError;
    fs::resize_file(kPath, (1ull << 32) + 10, kError);
    if (kError || fs::file_size(kPath, kError) != (1ull << 32) + 10)
        GTEST_SKIP() << "no file of 4 GiB and 10 bytes can be made here: " << kError.message();

    VoWin32FileFinder kFinder(m_kTree.Root().c_str(), true, ".dl9");
    std::vector<Record> kRecords = TakeRecords(kFinder);
    ASSERT_EQ(kRecords.size(), 1u);
    EXPECT_EQ(kRecords[0].m_uiSize, 10u);
}

TEST_F(VoWin32FileFinderTest, RecordAssignmentCopiesTheWholeRecord)
{
    VoWin32FoundFile kSource;
    memset(kSource.m_strPath, '#', sizeof(kSource.m_strPath));
    memcpy(kSource.m_strPath, "C:\\m\\a.dl9", 11);
    kSource.m_uiSize = 1234;
    kSource.m_kLastWriteTime = TimeOf(0x0123456789abcdefull);

    VoWin32FoundFile kCopy;
    VoWin32FoundFile& kResult = (kCopy = kSource);
    EXPECT_EQ(&kResult, &kCopy);
    EXPECT_EQ(memcmp(kCopy.m_strPath, kSource.m_strPath, sizeof(kCopy.m_strPath)), 0);
    EXPECT_EQ(kCopy.m_uiSize, 1234u);
    EXPECT_EQ(Ticks(kCopy.m_kLastWriteTime), 0x0123456789abcdefull);

    VoWin32FoundFile kMoved;
    VoWin32FoundFile& kMoveResult = (kMoved = static_cast<VoWin32FoundFile&&>(kCopy));
    EXPECT_EQ(&kMoveResult, &kMoved);
    EXPECT_EQ(memcmp(kMoved.m_strPath, kSource.m_strPath, sizeof(kMoved.m_strPath)), 0);
    EXPECT_EQ(kMoved.m_uiSize, 1234u);
    EXPECT_EQ(Ticks(kMoved.m_kLastWriteTime), 0x0123456789abcdefull);

    const VoWin32FoundFile& kSelf = kMoved;
    kMoved = kSelf;
    EXPECT_STREQ(kMoved.m_strPath, "C:\\m\\a.dl9");

    VoWin32FoundFile kFresh;
    EXPECT_STREQ(kFresh.m_strPath, "");
    EXPECT_EQ(kFresh.m_uiSize, 0u);
}

// ---- Paths at the 259-character limit ----

// The entry that a log entry of what a walk left out names.
std::string LeftOutEntryOf(const std::string& kLog)
{
    const std::string kStart = "VoWin32FileFinder: ";
    size_t stEnd = kLog.find(" is left out: ");
    if (kLog.rfind(kStart, 0) != 0 || stEnd == std::string::npos)
        return "not a left-out entry: " + kLog;
    return kLog.substr(kStart.size(), stEnd - kStart.size());
}

TEST_F(VoWin32FileFinderTest, EntriesWhosePathsDoNotFitAreLeftOutCountedAndEachLogged)
{
    // Below the root: a directory d of 100 characters; in it files whose full paths come
    // to exactly 259 and 260 characters, and directories whose paths with their
    // backslash come to 259 and 260.
    const size_t stBase = m_kTree.Root().size() + 1 + 100 + 1;  // "root\d\"
    ASSERT_LT(stBase + 10, 259u) << "the temporary folder's path is too long for this test";
    const std::string kD(100, 'd');
    const std::string kFits = std::string(259 - stBase - 4, 'f') + ".dl9";
    const std::string kTooLong = std::string(260 - stBase - 4, 'g') + ".dl9";
    const std::string kDirFits(259 - stBase - 1, 'h');
    const std::string kDirTooLong(260 - stBase - 1, 'k');
    std::error_code kError;
    m_kTree.File(kD + "/" + kFits);
    m_kTree.File(kD + "/" + kTooLong);
    m_kTree.File(kD + "/" + std::string(260 - stBase - 4, 'z') + ".txt");  // no match
    fs::create_directories(m_kTree.Native(kD + "/" + kDirFits), kError);
    fs::create_directories(m_kTree.Native(kD + "/" + kDirTooLong), kError);
    m_kTree.File(kD + "/x.dl9");
    if (kError || !fs::exists(m_kTree.Native(kD + "/" + kTooLong)))
        GTEST_SKIP() << "paths beyond 260 characters cannot be made here";
    // Files inside both: none could be recorded within 259 characters.
    m_kTree.File(kD + "/" + kDirFits + "/i.dl9");
    m_kTree.File(kD + "/" + kDirTooLong + "/j.dl9");

    {
        VoWin32FileFinder kFinder(m_kTree.Root().c_str(), true, ".dl9");
        EXPECT_THAT(PathsOf(TakeRecords(kFinder)),
            UnorderedElementsAreArray(PathsBelow(m_kTree, {kD + "/" + kFits, kD + "/x.dl9"})));
        EXPECT_EQ(m_kTree.Path(kD + "/" + kFits).size(), 259u);
        // g...dl9 and the directories h... and k..., each named in the log; the
        // unmatched file is no loss. Neither directory could be searched: k...'s path
        // does not fit, h...'s leaves no room for its search pattern.
        EXPECT_EQ(kFinder.GetLeftOutCount(), 3u);
        EXPECT_EQ(kFinder.GetUnsearchedCount(), 2u);
        std::vector<std::string> kLogs = Logs();
        std::vector<std::string> kNamed;
        for (const std::string& kLog : kLogs)
        {
            EXPECT_THAT(kLog, HasSubstr("more than 259"));
            kNamed.push_back(LeftOutEntryOf(kLog));
        }
        EXPECT_THAT(kNamed,
            UnorderedElementsAre(m_kTree.Path(kD + "/" + kTooLong),
                m_kTree.Path(kD + "/" + kDirTooLong),
                m_kTree.Path(kD + "/" + kDirFits) + "\\"));
        // No bounded copy was violated on the way (the fixture fails on any assertion).
    }

    // A path of 259 characters ending in a backslash leaves no room for the pattern: the
    // directory exists, so that is a loss. A missing one of that length is none.
    ClearOutputs();
    std::string kLongest = m_kTree.Path(kD + "/" + kDirFits + "/");
    ASSERT_EQ(kLongest.size(), 259u);
    VoWin32FileFinder kLongestFinder(kLongest.c_str(), true, "");
    EXPECT_FALSE(kLongestFinder.HasMoreFiles());
    EXPECT_EQ(kLongestFinder.GetLeftOutCount(), 1u);
    ASSERT_EQ(Logs().size(), 1u);
    EXPECT_EQ(LeftOutEntryOf(Logs()[0]), kLongest);

    ClearOutputs();
    std::string kMissing = m_kTree.Path(kD + "/" + std::string(kDirFits.size(), 'm') + "/");
    VoWin32FileFinder kMissingFinder(kMissing.c_str(), true, "");
    EXPECT_EQ(kMissingFinder.GetLeftOutCount(), 0u);
    EXPECT_THAT(Logs(), IsEmpty());
}

TEST_F(VoWin32FileFinderTest, PathOf260CharactersIsAssertedAndFindsNothing)
{
    m_kTree.File("a.dl9");
    std::string kPath = m_kTree.Root() + "\\";
    kPath += std::string(260 - kPath.size(), 'p');
    VoWin32FileFinder kFinder(kPath.c_str(), true, "");
    EXPECT_FALSE(kFinder.HasMoreFiles());
    EXPECT_EQ(kFinder.GetLeftOutCount(), 1u);
    EXPECT_EQ(TakeAssertExpressions(), VoAsserted({"strlen(strOriginalPath) < 260"}));
}

// ---- Links ----

TEST_F(VoWin32FileFinderTest, LinksAreFollowedAndEachDirectoryIsListedOnce)
{
    m_kTree.File("a.dl9", 5);
    m_kTree.File("p/pf.dl9");
    m_kTree.File("r/rf.dl9");
    m_kTree.File("s/b.dl9");
    if (!m_kTree.Link("s/up", "..", true))
        GTEST_SKIP() << "this test process cannot make links here";
    ASSERT_TRUE(m_kTree.Link("p/q", "../r", true));      // two links that lead to
    ASSERT_TRUE(m_kTree.Link("r/back", "../p", true));   // each other's directories
    ASSERT_TRUE(m_kTree.Link("s/self", "self", true));   // a link to itself
    ASSERT_TRUE(m_kTree.Link("dead", "nothere", true));  // dangling
    ASSERT_TRUE(m_kTree.Link("dead.dl9", "nothere.dl9", false));
    ASSERT_TRUE(m_kTree.Link("lnk.dl9", "a.dl9", false));

    // Every link here but the dangling ones leads into the walk's own tree, so each
    // directory is listed once, by its own path: p\q, r\back, s\up and s\self add nothing.
    // A dangling link is recorded as Windows lists it: whoever loads it learns it fails.
    VoWin32FileFinder kFinder(m_kTree.Root().c_str(), true, ".dl9");
    std::vector<Record> kRecords = TakeRecords(kFinder);
    EXPECT_THAT(PathsOf(kRecords),
        ElementsAreArray(PathsBelow(m_kTree,
            {"a.dl9", "dead.dl9", "lnk.dl9", "p/pf.dl9", "r/rf.dl9", "s/b.dl9"})));
    EXPECT_EQ(kFinder.GetLeftOutCount(), 0u);
    EXPECT_THAT(Logs(), IsEmpty());
    // A link to a file has its target's size.
    ASSERT_EQ(kRecords.size(), 6u);
    EXPECT_EQ(kRecords[2].m_uiSize, 5u);

    // Below p alone, r lies outside the walk's tree: it is listed once, through p\q, and
    // its link back to p leads into the tree again.
    EXPECT_THAT(FindPaths(m_kTree.Path("p"), true, ".dl9"),
        ElementsAreArray(PathsBelow(m_kTree, {"p/pf.dl9", "p/q/rf.dl9"})));

    // A link given as the top level is listed like the directory it leads to.
    EXPECT_THAT(FindPaths(m_kTree.Path("p/q"), true, ".dl9"),
        ElementsAreArray(PathsBelow(m_kTree, {"p/q/back/pf.dl9", "p/q/rf.dl9"})));
}

TEST_F(VoWin32FileFinderTest, DirectoriesOutsideTheTreeAreListedOnceInEitherOrderOfLinks)
{
    // x holds y; the walk below w reaches both through links only, in both orders. And a
    // top level given as a pattern, whose own tree is not walked whole.
    m_kTree.File("x/fx.dl9");
    m_kTree.File("x/y/fy.dl9");
    m_kTree.File("pat/s.a/fa.dl9");
    m_kTree.File("pat/s.b/fb.dl9");
    m_kTree.Dir("w1");
    m_kTree.Dir("w2");
    if (!m_kTree.Link("w1/l1", "../x/y", true))
        GTEST_SKIP() << "this test process cannot make links here";
    ASSERT_TRUE(m_kTree.Link("w1/l2", "../x", true));
    ASSERT_TRUE(m_kTree.Link("w2/l1", "../x", true));
    ASSERT_TRUE(m_kTree.Link("w2/l2", "../x/y", true));
    ASSERT_TRUE(m_kTree.Link("pat/s.a/to-b", "../s.b", true));

    struct OrderCase
    {
        const char* m_pcName;
        std::string m_kPath;
        std::vector<std::string> m_kExpected;
    };
    const OrderCase akCases[] = {
        {"the inner directory first", m_kTree.Path("w1"), {"w1/l1/fy.dl9", "w1/l2/fx.dl9"}},
        {"the outer directory first", m_kTree.Path("w2"), {"w2/l1/fx.dl9", "w2/l1/y/fy.dl9"}},
        {"pattern at the top", m_kTree.Path("pat\\s.*"),
            {"pat/s.a/fa.dl9", "pat/s.a/to-b/fb.dl9"}},
    };
    for (const OrderCase& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_pcName);
        EXPECT_THAT(FindPaths(kCase.m_kPath, true, ".dl9"),
            ElementsAreArray(PathsBelow(m_kTree, kCase.m_kExpected)));
    }
}

TEST_F(VoWin32FileFinderTest, TreesOfLinksEndAtOnceWithEachLibraryFoundOnce)
{
    // A chain of 17 directories c00 to c16, each but the last holding two links to the
    // next: 2^16 paths lead to c16. And a library directory whose link leads to its parent.
    for (int i = 0; i <= 16; ++i)
        m_kTree.File((i < 10 ? "chain/c0" : "chain/c") + std::to_string(i) + "/f.dl9");
    if (!m_kTree.Link("chain/c00/a", "../c01", true))
        GTEST_SKIP() << "this test process cannot make links here";
    for (int i = 0; i < 16; ++i)
    {
        std::string kNext = (i + 1 < 10 ? "../c0" : "../c") + std::to_string(i + 1);
        std::string kName = (i < 10 ? "chain/c0" : "chain/c") + std::to_string(i);
        if (i > 0)
        {
            ASSERT_TRUE(m_kTree.Link(kName + "/a", kNext, true));
        }
        ASSERT_TRUE(m_kTree.Link(kName + "/b", kNext, true));
    }
    m_kTree.File("m/Lib/VC80/x.dl9");
    m_kTree.File("m/Lib/y.dl9");
    ASSERT_TRUE(m_kTree.Link("m/Lib/VC80/up", "..", true));

    // A walk that took the 2^16 paths would not end within the test's time limit.
    std::vector<std::string> kChain = FindPaths(m_kTree.Path("chain\\c00\\"), true, ".dl9");
    std::vector<std::string> kLibrary =
        FindPaths(m_kTree.Path("m\\Lib\\VC80\\"), true, ".dl9");

    // From c00 every directory is first met through its link a.
    std::vector<std::string> kThroughLinks;
    std::string kPath = "chain/c00";
    for (int i = 0; i <= 16; ++i)
    {
        kThroughLinks.push_back(kPath + "/f.dl9");
        kPath += "/a";
    }
    std::sort(kThroughLinks.begin(), kThroughLinks.end());
    EXPECT_THAT(kChain, UnorderedElementsAreArray(PathsBelow(m_kTree, kThroughLinks)));
    EXPECT_THAT(kLibrary,
        UnorderedElementsAreArray(
            PathsBelow(m_kTree, {"m/Lib/VC80/x.dl9", "m/Lib/VC80/up/y.dl9"})));
}

// ---- A directory that cannot be listed ----

const char* const UNREADABLE_TREE_VARIABLE = "VO_FINDER_UNREADABLE_TREE";

TEST_F(VoWin32FileFinderTest, DirectoryThatCannotBeListedIsLeftOutAndCounted)
{
    // The locked directory may hold matching files: it is left out with its reason,
    // below the top level and as the top level itself.
    auto kExpectLeftOut = [this](const std::string& kRoot) {
        {
            VoWin32FileFinder kFinder((kRoot + "\\").c_str(), true, ".dl9");
            EXPECT_THAT(PathsOf(TakeRecords(kFinder)),
                UnorderedElementsAre(kRoot + "\\open\\a.dl9", kRoot + "\\z.dl9"));
            EXPECT_EQ(kFinder.GetLeftOutCount(), 1u);
        }
        {
            VoWin32FileFinder kFinder((kRoot + "\\locked\\").c_str(), true, ".dl9");
            EXPECT_FALSE(kFinder.HasMoreFiles());
            EXPECT_EQ(kFinder.GetLeftOutCount(), 1u);
        }
        std::vector<std::string> kLogs = Logs();
        ASSERT_EQ(kLogs.size(), 2u);
        for (const std::string& kLog : kLogs)
        {
            EXPECT_EQ(LeftOutEntryOf(kLog), kRoot + "\\locked\\");
            EXPECT_THAT(kLog, HasSubstr(" is left out: it cannot be listed"));
        }
    };
    if (const char* pcTree = getenv(UNREADABLE_TREE_VARIABLE))
    {
        // The second run, as another user, over the tree the first one made.
        kExpectLeftOut(pcTree);
        return;
    }

    m_kTree.File("open/a.dl9");
    m_kTree.File("locked/b.dl9");
    m_kTree.File("z.dl9");
    m_kTree.OpenToEveryone();
    m_kTree.Restrict("locked", fs::perms::none);

    std::vector<ListedEntry> kEntries;
    if (!List(m_kTree.Path("locked\\*"), kEntries))
    {
        kExpectLeftOut(m_kTree.Root());
        return;
    }

    // This user reads every directory (root does): look again as an unprivileged user.
    std::string kWhyNot;
    int iStatus = m_kTree.RerunAsOtherUser(
        "VoWin32FileFinderTest.DirectoryThatCannotBeListedIsLeftOutAndCounted",
        UNREADABLE_TREE_VARIABLE, kWhyNot);
    if (iStatus < 0)
        GTEST_SKIP() << "this user reads every directory and " << kWhyNot;
    EXPECT_EQ(iStatus, 0);
}

// ---- The record limit and a refused slot block ----

TEST_F(VoWin32FileFinderTest, RecordingStopsAtTheArrayLimitWithOneLogEntry)
{
    m_kTree.File("a.dl9");
    m_kTree.File("b.dl9");
    m_kTree.File("s/c.dl9");
    FinderProbe kFinder(m_kTree.Path("missing\\"), true, ".dl9");
    ASSERT_EQ(kFinder.RecordCount(), 0u);
    FILETIME kTime = TimeOf(42);
    for (unsigned int ui = 0; ui < 65499; ++ui)
        kFinder.AddFile("C:\\many\\f.dl9", ui, kTime);

    kFinder.Find((m_kTree.Root() + "\\").c_str(), true, ".dl9");
    EXPECT_EQ(kFinder.RecordCount(), 65500u);
    // Past the cap the walk names its first file, then counts the others in one entry.
    std::vector<std::string> kLogs = Logs();
    ASSERT_EQ(kLogs.size(), 2u);
    EXPECT_THAT(kLogs[0], HasSubstr("65500"));
    EXPECT_THAT(kLogs[0], HasSubstr(m_kTree.Root()));
    EXPECT_EQ(kLogs[1],
        "VoWin32FileFinder: 1 more matching file after it is left out for the same reason, "
        "unnamed\n");
    // A file added by hand after the walk is named.
    ClearOutputs();
    kFinder.AddFile("C:\\many\\later.dl9", 1, kTime);
    EXPECT_EQ(kFinder.RecordCount(), 65500u);
    ASSERT_EQ(Logs().size(), 1u);
    EXPECT_THAT(Logs()[0], StartsWith("VoWin32FileFinder: C:\\many\\later.dl9 is left out: "));

    // The first record taken by the walk is the one that filled the array.
    std::vector<Record> kRecords = TakeRecords(kFinder);
    ASSERT_EQ(kRecords.size(), 65500u);
    EXPECT_EQ(kRecords[65498].m_kPath, "C:\\many\\f.dl9");
    EXPECT_THAT(kRecords[65499].m_kPath, HasSubstr(m_kTree.Root()));
    // Two of the walk's three files and the later one are left out, and counted.
    EXPECT_EQ(kFinder.GetLeftOutCount(), 3u);

    // A second walk names its first again, and counts the other two.
    ClearOutputs();
    kFinder.Find((m_kTree.Root() + "\\").c_str(), true, ".dl9");
    EXPECT_EQ(kFinder.GetLeftOutCount(), 6u);
    ASSERT_EQ(Logs().size(), 2u);
    EXPECT_EQ(Logs()[1],
        "VoWin32FileFinder: 2 more matching files after it are left out for the same "
        "reason, unnamed\n");
}

TEST_F(VoWin32FileFinderTest, RecordThatCannotBeAllocatedIsLeftOutAndCounted)
{
    m_kTree.File("a.dl9");
    VoMemTracker::FailAllocation(2);  // the slot block comes first, then the record
    VoWin32FileFinder kFinder(m_kTree.Root().c_str(), true, ".dl9");
    VoMemTracker::FailAllocation(0);
    EXPECT_FALSE(kFinder.HasMoreFiles());
    EXPECT_EQ(kFinder.GetLeftOutCount(), 1u);
    ASSERT_EQ(Logs().size(), 1u);
    EXPECT_EQ(Logs()[0],
        "VoWin32FileFinder: " + m_kTree.Path("a.dl9") +
            " is left out: no memory for its record\n");
}

TEST_F(VoWin32FileFinderTest, LeftOutCountsStayWithTheirFinderAndThread)
{
    // One file whose full path comes to 260 characters, and a clean subdirectory.
    std::string kName = std::string(260 - m_kTree.Root().size() - 1 - 4, 'n') + ".dl9";
    m_kTree.File(kName);
    m_kTree.File("clean/c.dl9");
    if (!fs::exists(m_kTree.Native(kName)))
        GTEST_SKIP() << "paths of 260 characters cannot be made here";
    std::string kRoot = m_kTree.Root() + "\\";
    std::string kClean = m_kTree.Path("clean\\");

    // Walks on two threads at once: each finder tells only its own losses.
    unsigned int auiWrong[2] = {0, 0};
    auto kWalks = [&](const std::string& kPath, unsigned int uiExpected,
                      unsigned int& uiWrong) {
        for (int i = 0; i < 40; ++i)
        {
            VoWin32FileFinder kFinder(kPath.c_str(), true, ".dl9");
            if (kFinder.GetLeftOutCount() != uiExpected)
                ++uiWrong;
        }
    };
    std::thread kLosing(kWalks, kRoot, 1u, std::ref(auiWrong[0]));
    std::thread kCleanWalks(kWalks, kClean, 0u, std::ref(auiWrong[1]));
    kLosing.join();
    kCleanWalks.join();
    EXPECT_EQ(auiWrong[0], 0u);
    EXPECT_EQ(auiWrong[1], 0u);
    EXPECT_EQ(Logs().size(), 40u);

    // Two finders alive on one thread keep their own counts.
    VoWin32FileFinder kLoses(kRoot.c_str(), true, ".dl9");
    VoWin32FileFinder kKeeps(kClean.c_str(), true, ".dl9");
    EXPECT_EQ(kLoses.GetLeftOutCount(), 1u);
    EXPECT_EQ(kKeeps.GetLeftOutCount(), 0u);
}

// A tree whose one file's full path comes to 260 characters, which every walk of its
// root leaves out; false when such a path cannot be made here.
bool MakeOneLoss(VoTempTree& kTree)
{
    std::string kName = std::string(260 - kTree.Root().size() - 1 - 4, 'n') + ".dl9";
    kTree.File(kName);
    return fs::exists(kTree.Native(kName));
}

// Runs kWork on a thread of its own and waits for it to end.
void OnOtherThread(const std::function<void()>& kWork)
{
    std::thread kThread(kWork);
    kThread.join();
}

TEST_F(VoWin32FileFinderTest, CountIsKeptWhenItsNoteCannotBeMade)
{
    if (!MakeOneLoss(m_kTree))
        GTEST_SKIP() << "paths of 260 characters cannot be made here";
    const std::string kRoot = m_kTree.Root() + "\\";

    // The slot block comes first, then the note of what the walk left out.
    VoMemTracker::FailAllocation(2);
    FinderProbe kFinder(kRoot, true, ".dl9");
    VoMemTracker::FailAllocation(0);
    EXPECT_EQ(kFinder.GetLeftOutCount(), 1u);
    std::vector<std::string> kLogs = Logs();
    ASSERT_EQ(kLogs.size(), 2u);
    EXPECT_THAT(kLogs[0], HasSubstr(" is left out: its path would have 260 characters"));
    EXPECT_EQ(kLogs[1],
        "VoWin32FileFinder: no memory for the note of what this finder leaves out; its "
        "count is kept in one of 64 places that need none\n");

    // The next walk makes the note, which starts from the count so far.
    ClearOutputs();
    kFinder.Find(kRoot.c_str(), true, ".dl9");
    EXPECT_EQ(kFinder.GetLeftOutCount(), 2u);
    EXPECT_EQ(Logs().size(), 1u);
    unsigned int uiElsewhere = 0;
    OnOtherThread([&] { uiElsewhere = kFinder.GetLeftOutCount(); });
    EXPECT_EQ(uiElsewhere, 2u);
}

TEST_F(VoWin32FileFinderTest, LeftOutCountIsTheFindersOwnOnEveryThread)
{
    if (!MakeOneLoss(m_kTree))
        GTEST_SKIP() << "paths of 260 characters cannot be made here";
    m_kTree.Dir("clean");
    const std::string kLosing = m_kTree.Root() + "\\";
    const std::string kClean = m_kTree.Path("clean\\");

    // Every finder here lives at one address, each destroyed on another thread than the
    // one that walked it, so that each new finder has the address of one that left
    // something out and was destroyed elsewhere.
    alignas(VoWin32FileFinder) unsigned char acStorage[sizeof(VoWin32FileFinder)];
    VoWin32FileFinder* pkFinder = 0;
    auto kWalk = [&](const std::string& kPath) {
        pkFinder = new (acStorage) VoWin32FileFinder(kPath.c_str(), true, ".dl9");
    };
    auto kDestroy = [&] { pkFinder->~VoWin32FileFinder(); };
    unsigned int uiCount = 99;
    auto kAsk = [&] { uiCount = pkFinder->GetLeftOutCount(); };

    // Walked here, asked and destroyed elsewhere.
    kWalk(kLosing);
    OnOtherThread(kAsk);
    EXPECT_EQ(uiCount, 1u);
    OnOtherThread(kDestroy);

    // A clean walk at that address on another thread is clean here too.
    OnOtherThread([&] { kWalk(kClean); });
    kAsk();
    EXPECT_EQ(uiCount, 0u);
    kDestroy();

    // Without its note, a count is still found once the walking thread has ended.
    unsigned int uiOnItsThread = 99;
    OnOtherThread([&] {
        VoMemTracker::FailAllocation(2);  // the slot block, then the note
        kWalk(kLosing);
        VoMemTracker::FailAllocation(0);
        uiOnItsThread = pkFinder->GetLeftOutCount();
    });
    EXPECT_EQ(uiOnItsThread, 1u);
    kAsk();
    EXPECT_EQ(uiCount, 1u);
    kDestroy();

    // And a clean finder that takes the address after it is clean everywhere.
    kWalk(kClean);
    OnOtherThread(kAsk);
    EXPECT_EQ(uiCount, 0u);
    kAsk();
    EXPECT_EQ(uiCount, 0u);
    kDestroy();
    EXPECT_EQ(Logs().size(), 3u);  // each losing walk's entry, and the refused note
}

TEST_F(VoWin32FileFinderTest, CountsWithoutNotesKeepTheirPlacesUntilAllAreTaken)
{
    if (!MakeOneLoss(m_kTree))
        GTEST_SKIP() << "paths of 260 characters cannot be made here";
    const std::string kRoot = m_kTree.Root() + "\\";
    // Finders whose notes cannot be made (the slot block comes first, then the note).
    auto kWalkWithoutNote = [&] {
        VoMemTracker::FailAllocation(2);
        FinderProbe* pkFinder = new FinderProbe(kRoot, true, ".dl9");
        VoMemTracker::FailAllocation(0);
        return pkFinder;
    };
    std::vector<FinderProbe*> kFinders;
    for (unsigned int ui = 0; ui < 64; ++ui)
        kFinders.push_back(kWalkWithoutNote());
    for (FinderProbe* pkFinder : kFinders)
        EXPECT_EQ(pkFinder->GetLeftOutCount(), 1u);
    EXPECT_EQ(Logs().size(), 128u);  // each walk's entry, and its refused note

    // A 65th takes the place of the one counted in least recently, and says so.
    ClearOutputs();
    VoMemTracker::FailAllocation(1);                 // its note again
    kFinders[1]->Find(kRoot.c_str(), true, ".dl9");  // counted in again: 2
    VoMemTracker::FailAllocation(0);
    FinderProbe* pkLast = kWalkWithoutNote();
    EXPECT_EQ(pkLast->GetLeftOutCount(), 1u);
    EXPECT_EQ(kFinders[0]->GetLeftOutCount(), 0u);
    EXPECT_EQ(kFinders[1]->GetLeftOutCount(), 2u);
    EXPECT_THAT(Logs(),
        ::testing::Contains("VoWin32FileFinder: all 64 places that keep a count without "
                            "memory are taken; another finder's count of 1 entry left "
                            "out is dropped for this one's\n"));

    // A finder destroyed gives its place back.
    delete kFinders[2];
    kFinders.erase(kFinders.begin() + 2);
    ClearOutputs();
    kFinders.push_back(kWalkWithoutNote());
    EXPECT_EQ(kFinders.back()->GetLeftOutCount(), 1u);
    EXPECT_EQ(kFinders[1]->GetLeftOutCount(), 2u);
    EXPECT_EQ(Logs().size(), 2u);
    delete pkLast;
    for (FinderProbe* pkFinder : kFinders)
        delete pkFinder;
}

TEST_F(VoWin32FileFinderTest, FindersDestroyedOnAnotherThreadLeaveNothingBehind)
{
    // A hundred thousand finders, each leaving out one record whose allocation is refused
    // (so each has a note), made on this thread and destroyed on another, batch by batch:
    // freed addresses come back for later finders, and each is asked for its count on
    // both threads. The fixture checks that no block is left.
    const unsigned int FINDERS = 100000;
    const unsigned int BATCH = 1000;
    const std::string kMissing = m_kTree.Path("missing\\");
    std::mutex kMutex;
    std::condition_variable kChanged;
    std::deque<std::vector<FinderProbe*>> kBatches;
    bool bDone = false;
    unsigned int uiWrongElsewhere = 0;
    std::thread kDestroyer([&] {
        for (;;)
        {
            std::vector<FinderProbe*> kBatch;
            {
                std::unique_lock<std::mutex> kLock(kMutex);
                kChanged.wait(kLock, [&] { return bDone || !kBatches.empty(); });
                if (kBatches.empty())
                    return;
                kBatch.swap(kBatches.front());
                kBatches.pop_front();
            }
            for (FinderProbe* pkFinder : kBatch)
            {
                if (pkFinder->GetLeftOutCount() != 1)
                    ++uiWrongElsewhere;
                delete pkFinder;
            }
        }
    });

    unsigned int uiWrong = 0;
    for (unsigned int uiMade = 0; uiMade < FINDERS;)
    {
        std::vector<FinderProbe*> kBatch;
        for (unsigned int ui = 0; ui < BATCH; ++ui, ++uiMade)
        {
            FinderProbe* pkFinder = new FinderProbe(kMissing, true, "");
            VoMemTracker::FailAllocation(1);
            pkFinder->AddFile("C:\\m\\f.dl9", 0, TimeOf(0));
            VoMemTracker::FailAllocation(0);
            if (pkFinder->GetLeftOutCount() != 1)
                ++uiWrong;
            kBatch.push_back(pkFinder);
        }
        ClearOutputs();
        std::lock_guard<std::mutex> kLock(kMutex);
        kBatches.push_back(std::move(kBatch));
        kChanged.notify_all();
    }
    {
        std::lock_guard<std::mutex> kLock(kMutex);
        bDone = true;
        kChanged.notify_all();
    }
    kDestroyer.join();
    EXPECT_EQ(uiWrong, 0u);
    EXPECT_EQ(uiWrongElsewhere, 0u);
}

TEST_F(VoWin32FileFinderTest, RefusedSlotBlockDropsTheRecordWithoutLeaking)
{
    FinderProbe kFinder(m_kTree.Path("missing\\"), true, "");
    FILETIME kTime = TimeOf(7);
    for (unsigned int ui = 0; ui < 50; ++ui)
        kFinder.AddFile("C:\\m\\f.dl9", ui, kTime);
    VoMemTracker::FailAllocation(2);  // the record comes first, then the larger block
    kFinder.AddFile("C:\\m\\g.dl9", 50, kTime);
    VoMemTracker::FailAllocation(0);
    EXPECT_EQ(TakeAssertExpressions(), VoAsserted({"m_pBase", "uiIndex < m_usMaxSize"}));
    EXPECT_EQ(kFinder.RecordCount(), 50u);
    EXPECT_EQ(kFinder.GetLeftOutCount(), 1u);
    ASSERT_EQ(Logs().size(), 1u);
    EXPECT_EQ(LeftOutEntryOf(Logs()[0]), "C:\\m\\g.dl9");

    kFinder.AddFile("C:\\m\\h.dl9", 51, kTime);
    EXPECT_EQ(kFinder.RecordCount(), 51u);
}

TEST_F(VoWin32FileFinderTest, AddFileCutsAPathBeyond259Characters)
{
    FinderProbe kFinder(m_kTree.Path("missing\\"), true, "");
    std::string kLong(300, 'q');
    kFinder.AddFile(kLong.c_str(), 1, TimeOf(1));
    std::vector<Record> kRecords = TakeRecords(kFinder);
    ASSERT_EQ(kRecords.size(), 1u);
    EXPECT_EQ(kRecords[0].m_kPath, kLong.substr(0, 259));
}

// ---- The directory listing itself ----

class VoFileListingTest : public VoWin32FileFinderTest
{
};

TEST_F(VoFileListingTest, ListingIsSortedWithDotEntriesFirstAndMarksDirectories)
{
    for (const char* pcFile : {"b.dl90", "a.DL9", "_x", "Zed", "zab", "-m", "1.0", "abcdefgh2",
             "ABCDEFGH1", "abcdefgh", "abcdefg"})
        m_kTree.File(pcFile);
    m_kTree.Dir("sub");

    std::vector<ListedEntry> kEntries;
    ASSERT_TRUE(List(m_kTree.Path("*"), kEntries));
    std::vector<std::string> kNames;
    for (const ListedEntry& kEntry : kEntries)
    {
        kNames.push_back(kEntry.m_kName);
        bool bDirectory =
            kEntry.m_kName == "." || kEntry.m_kName == ".." || kEntry.m_kName == "sub";
        EXPECT_EQ((kEntry.m_uiAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, bDirectory)
            << kEntry.m_kName;
        EXPECT_EQ(kEntry.m_uiAttributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << kEntry.m_kName;
    }
    EXPECT_THAT(kNames,
        ElementsAre(".", "..", "-m", "1.0", "a.DL9", "abcdefg", "abcdefgh", "ABCDEFGH1",
            "abcdefgh2", "b.dl90", "sub", "zab", "Zed", "_x"));
}

TEST_F(VoFileListingTest, PatternsMatchWithoutRegardToCaseAndEitherSeparator)
{
    for (const char* pcFile : {"a.DL9", "x.dl9", "ab.dl9", "c.txt", "sub/in.txt"})
        m_kTree.File(pcFile);
    EXPECT_THAT(ListNames(m_kTree.Path("?.dl9")), ElementsAre("a.DL9", "x.dl9"));
    EXPECT_THAT(ListNames(m_kTree.Path("*.DL9")), ElementsAre("a.DL9", "ab.dl9", "x.dl9"));
    EXPECT_THAT(ListNames(m_kTree.Path("A.dl9")), ElementsAre("a.DL9"));
    EXPECT_THAT(ListNames(m_kTree.Path("*b*")), ElementsAre("ab.dl9", "sub"));
    EXPECT_THAT(ListNames(m_kTree.Path("*.*")),
        ElementsAre(".", "..", "a.DL9", "ab.dl9", "c.txt", "sub", "x.dl9"));
    EXPECT_THAT(ListNames(m_kTree.Root() + "/sub\\*"), ElementsAre(".", "..", "in.txt"));
    EXPECT_THAT(ListNames(m_kTree.Root() + "\\sub/*"), ElementsAre(".", "..", "in.txt"));
}

TEST_F(VoFileListingTest, WalkListingOpensBelowItsParentAndKeepsWhatCanMatch)
{
    for (const char* pcFile :
        {"sub/a.dl9", "sub/B.DL9", "sub/c.txt", "sub/dl9", "sub/x.dl9/in", "sub/inner/i.txt"})
        m_kTree.File(pcFile);
    WIN32_FIND_DATAA kParentData;
    HANDLE hParent = FindFirstFileA(m_kTree.Path("*").c_str(), &kParentData);
    ASSERT_NE(hParent, INVALID_HANDLE_VALUE);

    // What a walk needs: every directory, every file that ends with the extension, in the
    // listing's order; files that cannot match may be left out (Windows keeps them).
    std::vector<std::string> kAll = ListNames(m_kTree.Path("sub\\*"));
    std::vector<std::string> kNeeded;
    for (const std::string& kName : kAll)
    {
        if (kName != "c.txt" && kName != "dl9")
            kNeeded.push_back(kName);
    }
    VoListedEntry kData;
    HANDLE hFind =
        VoFindFirstFileBelow(hParent, "sub", m_kTree.Path("sub\\*").c_str(), ".dl9", &kData);
    ASSERT_NE(hFind, INVALID_HANDLE_VALUE);
    std::vector<std::string> kListed;
    do
    {
        kListed.push_back(kData.cFileName);
        EXPECT_STREQ(kData.m_acNameFault, "") << kData.cFileName << " is its own name";
    } while (VoFindNextFile(hFind, &kData));
    VoFindClose(hFind);
    FindClose(hParent);

    std::vector<std::string> kWithoutExtra;
    for (const std::string& kName : kListed)
    {
        if (kName != "c.txt" && kName != "dl9")
            kWithoutExtra.push_back(kName);
    }
    EXPECT_THAT(kWithoutExtra, ElementsAreArray(kNeeded));
    EXPECT_THAT(kNeeded, ElementsAre(".", "..", "a.dl9", "B.DL9", "inner", "x.dl9"));
    // Each name that was kept stands where the full listing has it.
    std::vector<std::string> kInFullOrder;
    for (const std::string& kName : kAll)
    {
        if (std::find(kListed.begin(), kListed.end(), kName) != kListed.end())
            kInFullOrder.push_back(kName);
    }
    EXPECT_EQ(kListed, kInFullOrder);
}

TEST_F(VoFileListingTest, UnlistablePatternsGiveAnInvalidHandle)
{
    m_kTree.File("f.txt");
    std::string kLong = m_kTree.Root() + "\\";
    kLong += std::string(262 - kLong.size(), 'x') + "*";
    for (const std::string& kPattern : {m_kTree.Path("missing\\*"), m_kTree.Path("f.txt\\*"),
             m_kTree.Path("none*"), m_kTree.Root() + "\\", std::string(), kLong})
    {
        SCOPED_TRACE(kPattern);
        WIN32_FIND_DATAA kData;
        EXPECT_EQ(FindFirstFileA(kPattern.c_str(), &kData), INVALID_HANDLE_VALUE);
    }
}

TEST_F(VoFileListingTest, EntryDetailsGiveSizeAndLastWriteTime)
{
    m_kTree.File("f.bin", 1000);
    fs::resize_file(m_kTree.Native("f.bin"), (1ull << 32) + 1000);
    WIN32_FIND_DATAA kData;
    HANDLE hFind = FindFirstFileA(m_kTree.Path("f.bin").c_str(), &kData);
    ASSERT_NE(hFind, INVALID_HANDLE_VALUE);
    VoReadEntryDetails(hFind, &kData);
    EXPECT_STREQ(kData.cFileName, "f.bin");
    EXPECT_EQ(kData.nFileSizeLow, 1000u);
    EXPECT_EQ(kData.nFileSizeHigh, 1u);
    uint64_t uiNow = (static_cast<uint64_t>(std::time(0)) + 11644473600ull) * 10000000ull;
    uint64_t uiWritten = Ticks(kData.ftLastWriteTime);
    EXPECT_LT(uiWritten, uiNow + 86400ull * 10000000ull);
    EXPECT_GT(uiWritten, uiNow - 86400ull * 10000000ull);
    EXPECT_EQ(FindNextFileA(hFind, &kData), 0);
    EXPECT_NE(FindClose(hFind), 0);
}

TEST_F(VoFileListingTest, LinksCarryTheReparseFlagAndDanglingOnesAreFiles)
{
    m_kTree.File("d/in.txt");
    m_kTree.File("f.txt", 4);
    if (!m_kTree.Link("dlink", "d", true))
        GTEST_SKIP() << "this test process cannot make links here";
    ASSERT_TRUE(m_kTree.Link("dead", "nothere", false));
    ASSERT_TRUE(m_kTree.Link("loop", "loop", false));
    ASSERT_TRUE(m_kTree.Link("flink", "f.txt", false));

    std::vector<ListedEntry> kEntries;
    ASSERT_TRUE(List(m_kTree.Path("*"), kEntries));
    std::map<std::string, DWORD> kAttributes;
    for (const ListedEntry& kEntry : kEntries)
        kAttributes[kEntry.m_kName] = kEntry.m_uiAttributes;
    const DWORD uiKind = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    for (const char* pcFileLink : {"dead", "loop", "flink"})
    {
        SCOPED_TRACE(pcFileLink);
        ASSERT_EQ(kAttributes.count(pcFileLink), 1u);
        EXPECT_EQ(kAttributes[pcFileLink] & uiKind,
            static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT));
    }
    ASSERT_EQ(kAttributes.count("dlink"), 1u);
    EXPECT_EQ(kAttributes["dlink"] & uiKind, uiKind);
    EXPECT_THAT(ListNames(m_kTree.Path("dlink\\*")), ElementsAre(".", "..", "in.txt"));

    // The details of a dangling link are the link's own; a file link's its target's.
    for (const char* pcName : {"dead", "flink"})
    {
        SCOPED_TRACE(pcName);
        WIN32_FIND_DATAA kData;
        HANDLE hFind = FindFirstFileA(m_kTree.Path(pcName).c_str(), &kData);
        ASSERT_NE(hFind, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(VoReadEntryDetails(hFind, &kData));
        if (std::string(pcName) == "flink")
        {
            EXPECT_EQ(kData.nFileSizeLow, 4u);
        }
        FindClose(hFind);
    }

    VoFileIdentity kDirectory, kLink, kOther;
    ASSERT_TRUE(VoGetFileIdentity(m_kTree.Path("d\\").c_str(), kDirectory));
    ASSERT_TRUE(VoGetFileIdentity(m_kTree.Path("dlink\\").c_str(), kLink));
    ASSERT_TRUE(VoGetFileIdentity(m_kTree.Path("f.txt").c_str(), kOther));
    EXPECT_TRUE(VoIsSameFile(kDirectory, kLink));
    EXPECT_FALSE(VoIsSameFile(kDirectory, kOther));
    EXPECT_FALSE(VoGetFileIdentity(m_kTree.Path("dead\\").c_str(), kOther));
}
}
