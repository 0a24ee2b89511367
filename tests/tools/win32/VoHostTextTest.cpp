// The host program's reading of the system's text on Windows: the code page's text
// converted, or, where the conversion is not one to one, every byte above 0x7F escaped;
// and paths read through the code page, as the system's own calls read them.

#include "VoHostTextTest.h"

#include <VoHostPath.h>
#include <VoHostText.h>
#include <win32/VoHostCommandLine.h>

#include "../VoHostProcess.h"

#include <gtest/gtest.h>

#include <windows.h>

// Builds the 8-bit text the tests feed in, one code point at a time. Points from U+DC80 to U+DCFF
// stand for raw bytes and skip the code page, so a test can name a byte that no character of the
// page maps to; the rest go through the system's active code page, so the result depends on the
// machine.
std::string VoSystemTextOf(const std::u32string& kPoints)
{
    std::string kBytes;
    for (char32_t cPoint : kPoints)
    {
        if (cPoint >= 0xDC80 && cPoint <= 0xDCFF)
        {
            // U+DC9B less 0xDC00 gives the byte 0x9B.
            kBytes += static_cast<char>(cPoint - 0xDC00);
            continue;
        }
        wchar_t awUnits[2] = {static_cast<wchar_t>(cPoint), 0};
        int iUnits = 1;
        // Windows takes UTF-16, so a point above U+FFFF is split into a surrogate pair: U+1F600
        // less 0x10000 is 0xF600, whose upper bits give 0xD83D and whose lower ten bits give
        // 0xDE00.
        if (cPoint >= 0x10000)
        {
            awUnits[0] = static_cast<wchar_t>(0xD800 + ((cPoint - 0x10000) >> 10));
            awUnits[1] = static_cast<wchar_t>(0xDC00 + ((cPoint - 0x10000) & 0x3FF));
            iUnits = 2;
        }
        char acBytes[8];
        // The unit count is passed explicitly, so no terminating null is converted or counted in
        // the length.
        int iLength =
            WideCharToMultiByte(CP_ACP, 0, awUnits, iUnits, acBytes, sizeof(acBytes), 0, 0);
        // A failed conversion returns 0 and adds nothing, so the character drops out of the text.
        kBytes.append(acBytes, iLength > 0 ? static_cast<size_t>(iLength) : 0);
    }
    return kBytes;
}

namespace
{
TEST(VoHostTextTest, CodePageCharactersPassBesideVisibleControls)
{
    // The expected bytes hold for code page 1252 alone; on another page the test is skipped rather
    // than failed.
    if (GetACP() != 1252)
        GTEST_SKIP() << "the system's code page is " << GetACP() << ", not 1252";
    // In code page 1252 the byte 0x9B is a character, not the C1 control CSI.
    VoExpectVisibleTexts({
        {"plain, as it is", "caf\xe9\x9b", "caf\xe9\x9b"},
        {"with an escape", "caf\xe9\x9b\x1b", "caf\xc3\xa9\xe2\x80\xba\\x1b"},
    });
}

TEST(VoHostTextTest, CodePageTextBecomesUtf8)
{
    if (GetACP() != 1252)
        GTEST_SKIP() << "the system's code page is " << GetACP() << ", not 1252";
    // The byte 0x80 is U+20AC in this page, hence three UTF-8 bytes. The last case shows that
    // input is not sniffed for UTF-8: 0xC3 and 0xA9 are read as two characters, and each becomes
    // two bytes.
    VoExpectJsonQuotes({
        {"Latin letters", "caf\xe9 \xfc", "\"caf\xc3\xa9 \xc3\xbc\""},
        {"the euro sign", "\x80", "\"\xe2\x82\xac\""},
        {"bytes that would be UTF-8", "\xc3\xa9", "\"\xc3\x83\xc2\xa9\""},
    });
}

TEST(VoHostTextTest, PathsAreReadInTheCodePage)
{
    if (GetACP() != 1252)
        GTEST_SKIP() << "the system's code page is " << GetACP() << ", not 1252";
    // The system's calls would read these bytes so: e acute, the euro sign.
    EXPECT_EQ(VoSystemTextToPath("C:\\caf\xe9\\\x80"), L"C:\\caf\u00e9\\\u20ac");
    EXPECT_EQ(VoSystemTextToPath("C:\\Lib"), L"C:\\Lib");
}
}

namespace
{
TEST(VoHostCommandLineTest, ArgumentsConvertOnlyWhenTheyComeBackTheSame)
{
    struct Case
    {
        UINT m_uiCodePage;
        std::vector<std::wstring> m_kWide;
        // Both the expected return value and whether the error text must stay empty.
        bool m_bExact;
        std::vector<std::string> m_kArguments;
    };
    // The fullwidth dots and backslash of the fourth case would become "..\x" by best fit, a path
    // to the parent folder. The last case shows that even UTF-8 refuses an unpaired surrogate.
    const Case akCases[] = {
        {1252, {L"--find", L"Stone", L""}, true, {"--find", "Stone", ""}},
        {1252, {L"C:\\caf\u00E9\u20AC"}, true, {"C:\\caf\xe9\x80"}},
        // Best fit would make it C:\Otree, another folder.
        {1252, {L"--json", L"C:\\\u03A9tree"}, false, {}},
        {1252, {L"\uFF0E\uFF0E\uFF3Cx"}, false, {}},
        {65001, {L"C:\\\u03A9tree"}, true, {"C:\\\xce\xa9tree"}},
        {65001, {L"C:\\\xD800tree"}, false, {}},
    };
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_uiCodePage);
        // Starts with a leftover entry, so that the comparison below also proves that the call
        // replaces old contents, and leaves the list empty when it fails.
        std::vector<std::string> kArguments = {"stale"};
        std::string kError;
        EXPECT_EQ(VoArgumentsToCodePage(kCase.m_kWide, kCase.m_uiCodePage, kArguments, kError),
            kCase.m_bExact);
        EXPECT_EQ(kArguments, kCase.m_kArguments);
        EXPECT_EQ(kError.empty(), kCase.m_bExact) << kError;
        if (!kCase.m_bExact)
        {
            EXPECT_NE(kError.find("code page " + std::to_string(kCase.m_uiCodePage)),
                std::string::npos)
                << kError;
        }
    }
}

TEST(VoHostCommandLineTest, ArgumentTheCodePageCannotHoldIsAUsageError)
{
    // An unpaired surrogate, which no code page holds (the program's is UTF-8): the C
    // runtime hands main U+FFFD in its place, and the program would load the folder of
    // that name, which is there.
    wchar_t awTemp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, awTemp), 0u);
    // The process id keeps test processes that run at the same time out of each other's folders.
    const std::wstring kBase =
        std::wstring(awTemp) + L"VoHostArguments" + std::to_wstring(GetCurrentProcessId());
    const std::wstring kReplaced = kBase + L"\\\uFFFDtree";
    // A folder left by an earlier run with the same process id is accepted.
    ASSERT_TRUE(CreateDirectoryW(kBase.c_str(), 0) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(
        CreateDirectoryW(kReplaced.c_str(), 0) || GetLastError() == ERROR_ALREADY_EXISTS);
    const std::wstring kError = kBase + L"\\stderr.txt";

    const std::string kProgram = VoHostProcess::HostProgram();
    // The surrogate sits in the second argument, after --json, which is why the message below must
    // name argument 2.
    std::wstring kLine = VoQuoteArgument(std::wstring(kProgram.begin(), kProgram.end())) +
        L" --json " + VoQuoteArgument(kBase + L"\\\xD800tree");
    // The child can write to these handles only if they are inheritable and CreateProcessW is also
    // told to inherit, as it is below.
    SECURITY_ATTRIBUTES kInherit = {sizeof(kInherit), 0, TRUE};
    HANDLE hNul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
        &kInherit, OPEN_EXISTING, 0, 0);
    HANDLE hError = CreateFileW(kError.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &kInherit,
        CREATE_ALWAYS, 0, 0);
    ASSERT_NE(hNul, INVALID_HANDLE_VALUE);
    ASSERT_NE(hError, INVALID_HANDLE_VALUE);
    STARTUPINFOW kStartup;
    ZeroMemory(&kStartup, sizeof(kStartup));
    kStartup.cb = sizeof(kStartup);
    kStartup.dwFlags = STARTF_USESTDHANDLES;
    kStartup.hStdOutput = hNul;
    kStartup.hStdError = hError;
    PROCESS_INFORMATION kProcess;
    // CreateProcessW may modify the command line in place, so it gets the string's own writable
    // buffer, not a constant one.
    BOOL bStarted = CreateProcessW(0, &kLine[0], 0, 0, TRUE, 0, 0, 0, &kStartup, &kProcess);
    // The child holds its own copies by now. This write handle must be closed before the file is
    // read back, because the later open does not share write access and would fail beside it.
    CloseHandle(hNul);
    CloseHandle(hError);
    ASSERT_TRUE(bStarted) << GetLastError();
    // An expectation, not an assertion, so that a timeout still reaches the closing of the handles
    // and the clean-up.
    EXPECT_EQ(WaitForSingleObject(kProcess.hProcess, 60000), WAIT_OBJECT_0);
    DWORD dwStatus = 0;
    GetExitCodeProcess(kProcess.hProcess, &dwStatus);
    CloseHandle(kProcess.hThread);
    CloseHandle(kProcess.hProcess);

    std::string kText;
    HANDLE hRead =
        CreateFileW(kError.c_str(), GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0);
    if (hRead != INVALID_HANDLE_VALUE)
    {
        char acBuffer[4096];
        DWORD dwRead = 0;
        if (ReadFile(hRead, acBuffer, sizeof(acBuffer), &dwRead, 0))
            kText.assign(acBuffer, dwRead);
        CloseHandle(hRead);
    }
    // RemoveDirectoryW takes empty folders only, so the file and the inner folder go before the
    // outer one.
    DeleteFileW(kError.c_str());
    RemoveDirectoryW(kReplaced.c_str());
    RemoveDirectoryW(kBase.c_str());
    EXPECT_EQ(dwStatus, 2u) << kText;
    EXPECT_NE(kText.find("VoMaterialHost: argument 2 holds characters that code page"),
        std::string::npos)
        << kText;
}
}
