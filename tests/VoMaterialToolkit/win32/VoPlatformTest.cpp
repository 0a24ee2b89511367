// What only the Windows build can show: walks over trees of links that the host made
// (VoLinkTrees.cmake); names that the code page cannot hold, which the test makes with
// the UTF-16 functions; and the layout of the exported classes on the 32-bit target
// (VoExportedLayout.h).

#include "VoTempTree.h"
#include "VoTestSupport.h"
#include "../VoToolkitAccess.h"
#include "VoExportedLayout.h"

#include <VoFileListing.h>
#include <VoMainStandIn.h>
#include <VoMaterialHelpers.h>
#include <VoMaterialToolkit.h>
#include <VoWin32FileFinder.h>

#include <gmock/gmock.h>

#include <windows.h>

#include <algorithm>
#include <set>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

namespace
{
std::vector<std::string> FindPaths(const std::string& kPath)
{
    VoWin32FileFinder kFinder(kPath.c_str(), true, ".dl9");
    std::vector<std::string> kPaths;
    while (VoWin32FoundFile* pkFile = kFinder.GetNextFile())
        kPaths.push_back(pkFile->m_strPath);
    EXPECT_EQ(kFinder.GetLeftOutCount(), 0u);
    return kPaths;
}

class VoLinkTreeTest : public VoTest
{
};

TEST_F(VoLinkTreeTest, TreesOfLinksEndAtOnceWithEachLibraryFoundOnce)
{
    const char* pcTrees = getenv("VO_LINK_TREES");
    if (!pcTrees)
        GTEST_SKIP() << "VO_LINK_TREES names no trees of links (CTest sets it)";
    std::string kTrees = pcTrees;

    // A walk that took the chain's 2^16 paths would not end within the test's time
    // limit. Each c's f.dl9 is found once, through the links met first.
    std::string kChain = kTrees + "\\chain\\c00\\";
    std::vector<std::string> kPaths = FindPaths(kChain);
    ASSERT_EQ(kPaths.size(), 17u);
    std::set<size_t> kDepths;
    for (const std::string& kPath : kPaths)
    {
        ASSERT_EQ(kPath.compare(0, kChain.size(), kChain), 0) << kPath;
        ASSERT_GE(kPath.size(), kChain.size() + 5) << kPath;
        EXPECT_EQ(kPath.substr(kPath.size() - 5), "f.dl9") << kPath;
        kDepths.insert(std::count(kPath.begin() + kChain.size(), kPath.end(), '\\'));
    }
    EXPECT_EQ(kDepths.size(), 17u) << "one f.dl9 at each depth from 0 to 16";

    EXPECT_THAT(FindPaths(kTrees + "\\m\\Lib\\VC80\\"),
        UnorderedElementsAre(kTrees + "\\m\\Lib\\VC80\\x.dl9",
            kTrees + "\\m\\Lib\\VC80\\up\\y.dl9"));
}

TEST_F(VoLinkTreeTest, EachDirectoryIsListedOnceUnderItsOwnPathOrItsFirstLink)
{
    const char* pcTrees = getenv("VO_LINK_TREES");
    if (!pcTrees)
        GTEST_SKIP() << "VO_LINK_TREES names no trees of links (CTest sets it)";
    std::string kTrees = std::string(pcTrees) + "\\";

    // Links into the walk's own tree add nothing; outside it, the first link listed wins.
    EXPECT_THAT(FindPaths(kTrees + "inside"),
        UnorderedElementsAre(kTrees + "inside\\p\\pf.dl9", kTrees + "inside\\r\\rf.dl9"));
    EXPECT_THAT(FindPaths(kTrees + "inside\\p"),
        UnorderedElementsAre(kTrees + "inside\\p\\pf.dl9", kTrees + "inside\\p\\q\\rf.dl9"));
    EXPECT_THAT(FindPaths(kTrees + "w1"),
        UnorderedElementsAre(kTrees + "w1\\l1\\fy.dl9", kTrees + "w1\\l2\\fx.dl9"));
    EXPECT_THAT(FindPaths(kTrees + "w2"),
        UnorderedElementsAre(kTrees + "w2\\l1\\fx.dl9", kTrees + "w2\\l1\\y\\fy.dl9"));
}

TEST_F(VoLinkTreeTest, NamesHoldingABackslashNeverLeadOutOfTheirDirectory)
{
    const char* pcTrees = getenv("VO_LINK_TREES");
    if (!pcTrees)
        GTEST_SKIP() << "VO_LINK_TREES names no trees of links (CTest sets it)";
    const std::string kLibrary = std::string(pcTrees) + "\\sep\\m\\Lib\\VC80\\";

    // Wine hands each backslash on as it is: a path holding one would name m\evil.dlm,
    // list m\Other or record back\slash.dlm twice. Each such entry is refused and
    // counted; the directory, which nothing can search, as one not searched.
    VoWin32FileFinder kFinder(kLibrary.c_str(), true, ".dlm");
    std::vector<std::string> kPaths;
    while (VoWin32FoundFile* pkFile = kFinder.GetNextFile())
        kPaths.push_back(pkFile->m_strPath);
    EXPECT_THAT(kPaths, ElementsAre(kLibrary + "back\\slash.dlm"));
    EXPECT_EQ(kFinder.GetLeftOutCount(), 3u);
    EXPECT_EQ(kFinder.GetUnsearchedCount(), 1u);
    const std::string kReason = " is left out: its name holds a separator";
    EXPECT_THAT(Logs(),
        UnorderedElementsAre(StartsWith("VoWin32FileFinder: " + kLibrary +
                                 "..<U+005C>..<U+005C>evil.dlm" + kReason),
            StartsWith(
                "VoWin32FileFinder: " + kLibrary + "..<U+005C>..<U+005C>Other" + kReason),
            StartsWith("VoWin32FileFinder: " + kLibrary + "back<U+005C>slash.dlm" + kReason)));
}

// ---- Names that the code page cannot hold ----

// A tree whose entries are named in UTF-16, as a user's tool would make them. The tests
// need code page 1252, wine's for an English or C locale (CTest sets one): there the
// system's own conversion fits Greek capital omega to 'O', full-width dots and
// backslashes to "..\", and Japanese or emoji to '?'.
class VoCodePageNameTest : public VoTest
{
protected:
    void SetUp() override
    {
        VoTest::SetUp();
        if (GetACP() != 1252)
            GTEST_SKIP() << "the code page is " << GetACP() << ", not 1252: these names "
                         << "are chosen for 1252 (an English or C locale gives it)";
    }

    // Makes the empty file, or the directory, kRelative ('\\'-separated) below the root;
    // false when it cannot be made.
    bool Make(const std::wstring& kRelative, bool bDirectory = false)
    {
        int iUnits = MultiByteToWideChar(CP_ACP, 0, m_kTree.Root().c_str(), -1, 0, 0);
        std::wstring kPath(static_cast<size_t>(iUnits > 0 ? iUnits : 1), L'\0');
        MultiByteToWideChar(CP_ACP, 0, m_kTree.Root().c_str(), -1, &kPath[0], iUnits);
        kPath.resize(kPath.size() - 1);
        kPath += L"\\" + kRelative;
        if (bDirectory)
            return CreateDirectoryW(kPath.c_str(), 0) != 0;
        HANDLE hFile = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, 0, CREATE_NEW,
            FILE_ATTRIBUTE_NORMAL, 0);
        if (hFile == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(hFile);
        return true;
    }

    std::vector<std::string> FindPaths(const std::string& kPath, unsigned int& uiLeftOut)
    {
        VoWin32FileFinder kFinder(kPath.c_str(), true, ".dlm");
        std::vector<std::string> kPaths;
        while (VoWin32FoundFile* pkFile = kFinder.GetNextFile())
            kPaths.push_back(pkFile->m_strPath);
        uiLeftOut = kFinder.GetLeftOutCount();
        return kPaths;
    }

    VoTempTree m_kTree;
};

TEST_F(VoCodePageNameTest, OmegaIsLeftOutAndCountedAndTheOtherOmegaFoundOnce)
{
    m_kTree.Dir("m/Lib/VC80");
    for (const wchar_t* pwName :
        {L"\u03A9mega.dlm", L"Omega.dlm", L"caf\u00E9.dlm", L"\u03A9.txt"})
        ASSERT_TRUE(Make(std::wstring(L"m\\Lib\\VC80\\") + pwName)) << "cannot make a file";
    const std::string kLibrary = m_kTree.Path("m\\Lib\\VC80\\");

    // The code page holds e acute, so that name is its own; no name is recorded twice,
    // and the name without a match (.txt) is no loss.
    unsigned int uiLeftOut = 0;
    EXPECT_THAT(FindPaths(kLibrary, uiLeftOut),
        UnorderedElementsAre(kLibrary + "Omega.dlm", kLibrary + "caf\xe9.dlm"));
    EXPECT_EQ(uiLeftOut, 1u);
    std::vector<std::string> kLogs = Logs();
    ASSERT_EQ(kLogs.size(), 1u);
    EXPECT_EQ(kLogs[0],
        "VoWin32FileFinder: " + kLibrary +
            "<U+03A9>mega.dlm is left out: its name holds characters that code page 1252 "
            "cannot hold\n");

    // Through the toolkit: each library that has a name loads once, and the material box
    // counts the one left out.
    ClearOutputs();
    VoMainStandIn::ClearCalls();
    VoMainStandIn::GetScriptedLoader().SetMaterialLibrary((kLibrary + "Omega.dlm").c_str(),
        true);
    VoMainStandIn::GetScriptedLoader().SetMaterialLibrary((kLibrary + "caf\xe9.dlm").c_str(),
        true);
    VoMaterialToolkit* pkToolkit = VoMaterialToolkit::CreateToolkit();
    ASSERT_NE(pkToolkit, nullptr);
    pkToolkit->LoadFromDLL(m_kTree.Path("m").c_str());
    std::vector<std::string> kLoads = CallsStartingWith({"VoMaterialLibrary::Load"});
    VoMaterialToolkit::DestroyToolkit();
    EXPECT_THAT(kLoads,
        UnorderedElementsAre(HasSubstr("(\"" + kLibrary + "Omega.dlm\")"),
            HasSubstr("(\"" + kLibrary + "caf\xe9.dlm\")")));
    std::vector<VoOutputEvent> kBoxes = Boxes();
    ASSERT_EQ(kBoxes.size(), 1u);
    EXPECT_EQ(kBoxes[0].m_kTitle, "Failure Loading Material Libraries");
    EXPECT_THAT(kBoxes[0].m_kText,
        HasSubstr("Entries left out of the search: 1 (the log names each one)\n"));
}

TEST_F(VoCodePageNameTest, NamesThatWouldBecomeOtherNamesAreLeftOutNeverRecorded)
{
    struct Case
    {
        const char* m_pcWhat;
        const wchar_t* m_pwName;  // made below the case's own directory
        bool m_bDirectory;        // a directory holding inner.dlm
        const char* m_pcLogged;   // the name as the log shows it
    };
    const Case akCases[] = {
        {"full-width dots and backslashes", L"\uFF0E\uFF0E\uFF3C\uFF0E\uFF0E\uFF3Cevil.dlm",
            false, "<U+FF0E><U+FF0E><U+FF3C><U+FF0E><U+FF0E><U+FF3C>evil.dlm"},
        {"Japanese", L"\u65E5\u672C.dlm", false, "<U+65E5><U+672C>.dlm"},
        {"an emoji, a surrogate pair", L"\xD83D\xDE00.dlm", false, "<U+1F600>.dlm"},
        {"Cyrillic that looks Latin", L"\u0421\u0410.dlm", false, "<U+0421><U+0410>.dlm"},
    };
    for (size_t st = 0; st < sizeof(akCases) / sizeof(akCases[0]); ++st)
    {
        const Case& kCase = akCases[st];
        SCOPED_TRACE(kCase.m_pcWhat);
        ClearOutputs();
        const std::string kDirectory = "case" + std::to_string(st);
        m_kTree.Dir(kDirectory);
        const std::wstring kName =
            std::wstring(kDirectory.begin(), kDirectory.end()) + L"\\" + kCase.m_pwName;
        ASSERT_TRUE(Make(kName)) << "cannot make the entry";

        unsigned int uiLeftOut = 0;
        EXPECT_THAT(FindPaths(m_kTree.Path(kDirectory), uiLeftOut), IsEmpty());
        EXPECT_EQ(uiLeftOut, 1u);
        EXPECT_THAT(Logs(),
            ElementsAre(StartsWith("VoWin32FileFinder: " + m_kTree.Path(kDirectory) + "\\" +
                kCase.m_pcLogged + " is left out: ")));
    }
}

TEST_F(VoCodePageNameTest, DirectoriesWithoutANameAreSearchedThroughTheirParent)
{
    // A directory whose name the code page cannot hold is listed by the name the listing
    // read: only matching files in it are lost, each counted and named.
    struct Case
    {
        const char* m_pcWhat;
        std::vector<std::wstring> m_kFiles;  // below the directory, '\\'-separated
        std::vector<std::wstring> m_kDirectories;
        std::vector<std::string> m_kLeftOut;  // as the log names them, below the directory
    };
    const Case akCases[] = {
        {"empty", {}, {}, {}},
        {"no match", {L"a.txt", L"in\\b.dl9"}, {L"in"}, {}},
        {"matches, one in a directory without a name either",
            {L"inner.dlm", L"\u03A9\\\u00E9.dlm", L"\u03A9\\x.txt"}, {L"\u03A9"},
            {"inner.dlm", "<U+03A9>\\\xe9.dlm"}},
    };
    for (size_t st = 0; st < sizeof(akCases) / sizeof(akCases[0]); ++st)
    {
        const Case& kCase = akCases[st];
        SCOPED_TRACE(kCase.m_pcWhat);
        ClearOutputs();
        const std::string kParent = "dir" + std::to_string(st);
        m_kTree.File(kParent + "/ok.dlm");
        const std::wstring kBelow =
            std::wstring(kParent.begin(), kParent.end()) + L"\\\u65E5\u672C";
        ASSERT_TRUE(Make(kBelow, true));
        for (const std::wstring& kDirectory : kCase.m_kDirectories)
            ASSERT_TRUE(Make(kBelow + L"\\" + kDirectory, true));
        for (const std::wstring& kFile : kCase.m_kFiles)
            ASSERT_TRUE(Make(kBelow + L"\\" + kFile));

        unsigned int uiLeftOut = 99;
        EXPECT_THAT(FindPaths(m_kTree.Path(kParent), uiLeftOut),
            ElementsAre(m_kTree.Path(kParent + "\\ok.dlm")));
        EXPECT_EQ(uiLeftOut, kCase.m_kLeftOut.size());
        const std::string kShown = m_kTree.Path(kParent) + "\\<U+65E5><U+672C>\\";
        std::vector<std::string> kLogs = Logs();
        ASSERT_EQ(kLogs.size(), 1 + kCase.m_kLeftOut.size());
        EXPECT_THAT(kLogs[0],
            StartsWith("VoWin32FileFinder searches " + kShown +
                " through its parent's "
                "listing: no path can name it"));
        std::vector<std::string> kNamed(kLogs.begin() + 1, kLogs.end());
        std::vector<::testing::Matcher<std::string>> kExpected;
        for (const std::string& kLeftOut : kCase.m_kLeftOut)
            kExpected.push_back(StartsWith("VoWin32FileFinder: " + kShown + kLeftOut +
                " is left out: no path can name the directory that holds it"));
        EXPECT_THAT(kNamed, UnorderedElementsAreArray(kExpected));
    }

    // Through the toolkit an empty one costs the load nothing: no box, and true.
    ClearOutputs();
    m_kTree.Dir("m/Lib/VC80");
    ASSERT_TRUE(Make(L"m\\Lib\\VC80\\\u65E5\u672C", true));
    VoMaterialToolkit* pkToolkit = VoMaterialToolkit::CreateToolkit();
    ASSERT_NE(pkToolkit, nullptr);
    EXPECT_TRUE(pkToolkit->LoadFromDLL(m_kTree.Path("m").c_str()));
    VoMaterialToolkit::DestroyToolkit();
    EXPECT_THAT(Boxes(), IsEmpty());
}

TEST_F(VoCodePageNameTest, ListingFollowsTheCodePageOfTheFileFunctions)
{
    // While the A functions take the OEM code page, so do the listing's names: e acute
    // is another byte there.
    m_kTree.Dir("oem");
    ASSERT_TRUE(Make(L"oem\\caf\u00E9.dlm"));
    char acOem[8] = "";
    BOOL bDefaultUsed = FALSE;
    ASSERT_GT(WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, L"\u00E9", -1, acOem,
                  sizeof(acOem), 0, &bDefaultUsed),
        0);
    if (bDefaultUsed || strcmp(acOem, "\xe9") == 0)
        GTEST_SKIP() << "the OEM code page " << GetOEMCP() << " holds e acute as 1252 does, "
                     << "or not at all";
    SetFileApisToOEM();
    unsigned int uiLeftOut = 99;
    std::vector<std::string> kPaths = FindPaths(m_kTree.Path("oem"), uiLeftOut);
    SetFileApisToANSI();
    EXPECT_THAT(kPaths, ElementsAre(m_kTree.Path("oem") + "\\caf" + acOem + ".dlm"));
    EXPECT_EQ(uiLeftOut, 0u);
}

TEST_F(VoCodePageNameTest, PathThatTheCodePageCannotConvertIsLeftOutAndLogged)
{
    // A byte that the code page does not define; 1252 and its OEM page define them all,
    // so this runs where the page has gaps (932, UTF-8).
    char acPath[MAX_PATH];
    WCHAR awProbe[4];
    int iInvalid = 0;
    for (int i = 0x80; i <= 0xff && !iInvalid; ++i)
    {
        const char acByte[2] = {static_cast<char>(i), '\0'};
        if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, acByte, -1, awProbe, 4) <= 0)
            iInvalid = i;
    }
    if (!iInvalid)
        GTEST_SKIP() << "code page " << GetACP() << " defines every byte";
    snprintf(acPath, sizeof(acPath), "%s\\%c\\", m_kTree.Root().c_str(), iInvalid);
    VoWin32FileFinder kFinder(acPath, true, ".dlm");
    EXPECT_FALSE(kFinder.HasMoreFiles());
    EXPECT_EQ(kFinder.GetLeftOutCount(), 1u);
    EXPECT_EQ(kFinder.GetUnsearchedCount(), 1u);
    EXPECT_THAT(Logs(), ElementsAre(HasSubstr("its path does not convert from code page")));
}

TEST(VoEntryNameTest, NamesConvertOnlyWhenTheyComeBackTheSame)
{
    // Each code page given outright, whatever the process's own.
    struct Case
    {
        UINT m_uiCodePage;
        std::wstring m_kName;
        bool m_bExact;
        std::string m_kDelivered;  // the name, or its stand-in
        const char* m_pcFault;     // part of the reason; empty for an exact name
    };
    const char* const pcLacks = "cannot hold";
    const std::wstring kLongUtf8 = std::wstring(86, L'\u65E5') + L".dlm";  // 262 bytes
    const Case akCases[] = {
        {1252, L"caf\u00E9.dlm", true, "caf\xe9.dlm", ""},
        {1252, L"\u20AC.dlm", true, "\x80.dlm", ""},
        {1252, L"\u03A9mega.dlm", false, "?mega.dlm", "code page 1252 cannot hold"},
        {1252, L"\uFF0E\uFF0E\uFF3Cx.dlm", false, "???x.dlm", pcLacks},
        {1252, L"\xD83D\xDE00.dlm", false, "?.dlm", pcLacks},
        {1252, L"\xD800x.dlm", false, "?x.dlm", pcLacks},
        {1252, std::wstring(259, L'n'), true, std::string(259, 'n'), ""},
        {65001, L"\u03A9mega.dlm", true, "\xce\xa9mega.dlm", ""},
        {65001, L"\xD83D\xDE00.dlm", true, "\xf0\x9f\x98\x80.dlm", ""},
        {65001, L"a\xDC00.dlm", false, "a?.dlm", "code page 65001 cannot hold"},
        {65001, L"a\xD83D", false, "a?", pcLacks},
        {65001, kLongUtf8, false, "...",
            "its name takes 262 bytes in code page 65001, more than 259"},
        {932, L"\u65E5\u672C.dlm", true, "\x93\xfa\x96\x7b.dlm", ""},
        {932, L"\u00E9.dlm", false, "?.dlm", "code page 932 cannot hold"},
        // A separator in a name leads elsewhere, whatever the code page.
        {1252, L"..\\..\\evil.dlm", false, "..\\..\\evil.dlm", "holds a separator"},
        {65001, L"a/b.dlm", false, "a/b.dlm", "holds a separator"},
    };
    // The names as the log shows them.
    struct ShownCase
    {
        UINT m_uiCodePage;
        std::wstring m_kName;
        const char* m_pcShown;
        bool m_bLeadsElsewhere;
    };
    const ShownCase akShown[] = {
        {1252, L"\u03A9mega.dlm", "<U+03A9>mega.dlm", false},
        {1252, L"\xD83D\xDE00.dlm", "<U+1F600>.dlm", false},
        {1252, L"\xD800x.dlm", "<U+D800>x.dlm", false},
        {1252, L"caf\u00E9\u65E5.dlm", "caf\xe9<U+65E5>.dlm", false},
        {1252, L"..\\..\\evil.dlm", "..<U+005C>..<U+005C>evil.dlm", true},
        {65001, L"a/\u03A9.dlm", "a<U+002F>\xce\xa9.dlm", true},
    };
    for (const ShownCase& kCase : akShown)
    {
        SCOPED_TRACE(kCase.m_pcShown);
        VoListedEntry kEntry;
        EXPECT_FALSE(VoSetEntryName(kCase.m_uiCodePage, kCase.m_kName.c_str(), kEntry));
        EXPECT_STREQ(kEntry.m_acShownName, kCase.m_pcShown);
        EXPECT_EQ(kEntry.m_bLeadsElsewhere, kCase.m_bLeadsElsewhere);
    }
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(std::to_string(kCase.m_uiCodePage) + ": " + kCase.m_kDelivered);
        VoListedEntry kEntry;
        strcpy(kEntry.m_acNameFault, "not cleared");
        EXPECT_EQ(VoSetEntryName(kCase.m_uiCodePage, kCase.m_kName.c_str(), kEntry),
            kCase.m_bExact);
        EXPECT_THAT(kEntry.m_acNameFault, HasSubstr(kCase.m_pcFault));
        EXPECT_EQ(kEntry.m_acNameFault[0] == '\0', kCase.m_bExact);
        if (kCase.m_kName != kLongUtf8)
        {
            EXPECT_EQ(std::string(kEntry.cFileName), kCase.m_kDelivered);
            continue;
        }
        // Too long: the stand-in keeps whole characters of the end, extension included.
        std::string kShown = kEntry.cFileName;
        EXPECT_LE(kShown.size(), 259u);
        EXPECT_GE(kShown.size(), 250u);
        ASSERT_EQ(kShown.substr(0, 3), "...");
        EXPECT_EQ(kShown.substr(kShown.size() - 4), ".dlm");
        EXPECT_EQ((kShown.size() - 3 - 4) % 3, 0u) << "a character was cut";
        EXPECT_EQ(kShown.substr(3, 3), "\xe6\x97\xa5");
    }
}

// ---- A directory that cannot be listed ----

class VoUnlistableDirectoryTest : public VoTest
{
protected:
    VoTempTree m_kTree;
};

TEST_F(VoUnlistableDirectoryTest, DirectoryHeldWithoutSharingIsLeftOutWithTheSystemsReason)
{
    // A directory that another handle holds open without sharing cannot be opened to be
    // listed: it is there and may hold libraries, so it is left out and counted.
    m_kTree.File("a.dl9");
    m_kTree.File("held/b.dl9");
    HANDLE hHeld = CreateFileA(m_kTree.Path("held").c_str(), GENERIC_READ, 0, 0, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, 0);
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE) << GetLastError();
    WIN32_FIND_DATAA kData;
    HANDLE hProbe = FindFirstFileA(m_kTree.Path("held\\*").c_str(), &kData);
    DWORD uiError = GetLastError();
    if (hProbe != INVALID_HANDLE_VALUE)
    {
        FindClose(hProbe);
        CloseHandle(hHeld);
        GTEST_SKIP() << "this system lists a directory held without sharing";
    }

    VoWin32FileFinder kFinder((m_kTree.Root() + "\\").c_str(), true, ".dl9");
    std::vector<std::string> kPaths;
    while (VoWin32FoundFile* pkFile = kFinder.GetNextFile())
        kPaths.push_back(pkFile->m_strPath);
    unsigned int uiLeftOut = kFinder.GetLeftOutCount();
    CloseHandle(hHeld);
    EXPECT_THAT(kPaths, ElementsAre(m_kTree.Path("a.dl9")));
    EXPECT_EQ(uiLeftOut, 1u);
    ASSERT_EQ(Logs().size(), 1u);
    EXPECT_THAT(Logs()[0],
        StartsWith("VoWin32FileFinder: " + m_kTree.Path("held\\") +
            " is left out: it cannot be listed (error " + std::to_string(uiError) + "): "));
}

class VoExportedLayoutTest : public VoTest
{
};

TEST_F(VoExportedLayoutTest, ExportedClassesKeepTheirSizesAndFieldOffsets)
{
    ASSERT_EQ(sizeof(void*), 4u) << "the layout is the 32-bit target's";
    for (const VoLayout::LayoutEntry& kEntry : VoLayout::ExportedLayout())
        EXPECT_EQ(kEntry.m_stActual, kEntry.m_stExpected) << kEntry.m_kName;
}
}
