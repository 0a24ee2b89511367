// The watch's platform code on Windows: passes started with CreateProcessW in a process
// group of their own, the console's Ctrl-C and Ctrl-Break events caught by a handler that
// wakes the waits, change notification with ReadDirectoryChangesW on every watched
// directory, completed through one I/O completion port (no limit on their number).

#include "VoHostWatch.h"

#include "VoHostCommandLine.h"
#include "VoHostText.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <stdio.h>

namespace
{
volatile LONG s_lInterrupted = 0;
HANDLE s_hWake = 0;  // set by the handler, waited for by the waits

BOOL WINAPI OnControl(DWORD dwType)
{
    if (dwType != CTRL_C_EVENT && dwType != CTRL_BREAK_EVENT)
        return FALSE;
    InterlockedExchange(&s_lInterrupted, 1);
    if (s_hWake)
        SetEvent(s_hWake);
    return TRUE;
}

BOOL WINAPI IgnoreControl(DWORD dwType)
{
    return dwType == CTRL_C_EVENT || dwType == CTRL_BREAK_EVENT;
}

std::string SystemMessage(DWORD dwError)
{
    char acText[512];
    DWORD dwLength = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        0, dwError, 0, acText, sizeof(acText), 0);
    while (dwLength > 0 && (acText[dwLength - 1] == '\n' || acText[dwLength - 1] == '\r'))
        --dwLength;
    return std::string(acText, dwLength) + " (error " + std::to_string(dwError) + ")";
}

// This process's command line after the program's name, as the system gave it, so that
// a pass gets the same arguments to the byte.
std::wstring OwnArguments()
{
    const wchar_t* pcLine = GetCommandLineW();
    if (*pcLine == L'"')
    {
        ++pcLine;
        while (*pcLine && *pcLine != L'"')
            ++pcLine;
        if (*pcLine)
            ++pcLine;
    }
    else
    {
        while (*pcLine && *pcLine != L' ' && *pcLine != L'\t')
            ++pcLine;
    }
    while (*pcLine == L' ' || *pcLine == L'\t')
        ++pcLine;
    return pcLine;
}

// A path's text for comparisons: backslashes, lower case.
std::wstring Folded(const std::filesystem::path& kPath)
{
    std::wstring kText = kPath.wstring();
    std::replace(kText.begin(), kText.end(), L'/', L'\\');
    for (wchar_t& cChar : kText)
        cChar = static_cast<wchar_t>(std::towlower(cChar));
    while (kText.size() > 3 && kText.back() == L'\\')
        kText.pop_back();
    return kText;
}

class DirectoryWatch
{
public:
    DirectoryWatch() : m_hDirectory(INVALID_HANDLE_VALUE), m_akBuffer(16384)
    {
        ZeroMemory(&m_kOverlapped, sizeof(m_kOverlapped));
    }
    ~DirectoryWatch()
    {
        if (m_hDirectory != INVALID_HANDLE_VALUE)
        {
            // A request in flight is cancelled and waited for before its buffer goes.
            CancelIo(m_hDirectory);
            DWORD dwIgnored = 0;
            if (m_bIssued)
                GetOverlappedResult(m_hDirectory, &m_kOverlapped, &dwIgnored, TRUE);
            CloseHandle(m_hDirectory);
        }
        if (m_kOverlapped.hEvent)
            CloseHandle(m_kOverlapped.hEvent);
    }

    // Opens the directory, ties it to hPort under ulKey and asks for its first changes.
    // The event is kept although completions come through the port: the destructor waits
    // on it for the cancelled request.
    // kName, when not empty, is the one entry whose changes count; bMissing when it does
    // not exist and its return is awaited.
    bool Open(const std::filesystem::path& kDirectory, const std::filesystem::path& kName,
        bool bMissing, HANDLE hPort, ULONG_PTR ulKey, std::string& kError)
    {
        m_bMissing = bMissing;
        m_kDirectory = kDirectory;
        m_kFolded = Folded(kDirectory);
        m_kName = kName.empty() ? std::wstring() : Folded(kName);
        m_kNameAsGiven = kName;
        m_hDirectory = CreateFileW(kDirectory.c_str(), FILE_LIST_DIRECTORY,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, 0);
        m_kOverlapped.hEvent = CreateEventW(0, TRUE, FALSE, 0);
        if (m_hDirectory == INVALID_HANDLE_VALUE || !m_kOverlapped.hEvent ||
            !CreateIoCompletionPort(m_hDirectory, hPort, ulKey, 0))
        {
            kError =
                "cannot watch " + kDirectory.string() + ": " + SystemMessage(GetLastError());
            return false;
        }
        return Issue(kError);
    }

    bool Issue(std::string& kError)
    {
        ResetEvent(m_kOverlapped.hEvent);
        m_bIssued = false;
        const DWORD dwFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
            FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
            FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;
        if (!ReadDirectoryChangesW(m_hDirectory, m_akBuffer.data(),
                static_cast<DWORD>(m_akBuffer.size() * sizeof(DWORD)), FALSE, dwFilter, 0,
                &m_kOverlapped, 0))
        {
            kError = "ReadDirectoryChangesW: " + SystemMessage(GetLastError());
            return false;
        }
        m_bIssued = true;
        return true;
    }

    // After the event: whether a change lies outside kExcluded and is not left aside by
    // pkFilter (a lost queue counts).
    bool Collect(const std::wstring& kExcluded, const VoHostWatchFilter* pkFilter,
        std::string& kError)
    {
        DWORD dwBytes = 0;
        if (!GetOverlappedResult(m_hDirectory, &m_kOverlapped, &dwBytes, FALSE))
        {
            kError = "ReadDirectoryChangesW: " + SystemMessage(GetLastError());
            return false;
        }
        bool bChanged = dwBytes == 0;
        const char* pcNext = reinterpret_cast<const char*>(m_akBuffer.data());
        const char* pcEnd = pcNext + dwBytes;
        while (dwBytes != 0 && pcNext + sizeof(FILE_NOTIFY_INFORMATION) <= pcEnd)
        {
            const FILE_NOTIFY_INFORMATION* pkInfo =
                reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(pcNext);
            std::wstring kName(pkInfo->FileName, pkInfo->FileNameLength / sizeof(wchar_t));
            std::wstring kFull = m_kFolded + L"\\" + Folded(kName);
            bool bExcluded = !kExcluded.empty() &&
                kFull.compare(0, kExcluded.size(), kExcluded) == 0 &&
                (kFull.size() == kExcluded.size() || kFull[kExcluded.size()] == L'\\');
            bExcluded = bExcluded || (!m_kName.empty() && !IsAwaitedEntry(kName)) ||
                (pkFilter && pkFilter->Ignores(m_kDirectory / kName));
            bChanged = bChanged || !bExcluded;
            if (pkInfo->NextEntryOffset == 0)
                break;
            pcNext += pkInfo->NextEntryOffset;
        }
        m_bChanged = bChanged;
        return Issue(kError);
    }

    bool m_bChanged = false;

private:
    // Whether a change of the entry kName counts where only one entry is awaited: its
    // own, or while it is missing any that finds it back as a directory (wine was seen
    // to report a directory's rename by its old name only).
    bool IsAwaitedEntry(const std::wstring& kName) const
    {
        if (Folded(kName) == m_kName)
            return true;
        if (!m_bMissing)
            return false;
        std::error_code kError;
        return std::filesystem::is_directory(m_kDirectory / m_kNameAsGiven, kError);
    }

    bool m_bIssued = false;  // a request is in flight
    bool m_bMissing = false;
    HANDLE m_hDirectory;
    std::filesystem::path m_kDirectory;
    std::wstring m_kFolded;
    std::wstring m_kName;  // folded; empty: every entry counts
    std::filesystem::path m_kNameAsGiven;
    OVERLAPPED m_kOverlapped;
    std::vector<DWORD> m_akBuffer;  // DWORD-aligned, as the call needs
};

class NotificationWaiter : public VoHostChangeWaiter
{
public:
    NotificationWaiter(const std::filesystem::path& kExcluded,
        const VoHostWatchFilter* pkFilter)
        : m_kExcluded(kExcluded.empty() ? std::wstring() : Folded(kExcluded)),
          m_pkFilter(pkFilter),
          m_hPort(CreateIoCompletionPort(INVALID_HANDLE_VALUE, 0, 0, 1))
    {
    }

    ~NotificationWaiter() override
    {
        m_kWatches.clear();  // cancels and waits for every request before the port goes
        if (m_hPort)
            CloseHandle(m_hPort);
    }

    HANDLE GetPort() const { return m_hPort; }

    std::vector<std::unique_ptr<DirectoryWatch>> m_kWatches;

    Result Wait(unsigned int uiMilliseconds) override
    {
        const ULONGLONG ullEnd = GetTickCount64() + uiMilliseconds;
        for (;;)
        {
            if (VoHostInterrupted())
                return INTERRUPTED;
            // A completion port cannot wait for the Ctrl-C event as well, so the wait
            // comes back at least this often to look for it.
            DWORD dwWait = INTERRUPT_CHECK_MS;
            if (uiMilliseconds != ~0u)
            {
                ULONGLONG ullNow = GetTickCount64();
                ULONGLONG ullLeft = ullNow >= ullEnd ? 0 : ullEnd - ullNow;
                dwWait = static_cast<DWORD>(std::min<ULONGLONG>(ullLeft, dwWait));
            }
            DWORD dwBytes = 0;
            ULONG_PTR ulKey = 0;
            OVERLAPPED* pkOverlapped = 0;
            GetQueuedCompletionStatus(m_hPort, &dwBytes, &ulKey, &pkOverlapped, dwWait);
            if (VoHostInterrupted())
                return INTERRUPTED;
            if (!pkOverlapped)
            {
                const DWORD dwError = GetLastError();
                if (dwError != WAIT_TIMEOUT)
                {
                    fprintf(stderr, "VoMaterialHost: waiting for changes failed: %s\n",
                        SystemMessage(dwError).c_str());
                    return FAILED;
                }
                if (uiMilliseconds != ~0u && GetTickCount64() >= ullEnd)
                    return QUIET;
                continue;
            }
            if (ulKey >= m_kWatches.size())
            {
                fprintf(stderr, "VoMaterialHost: a change came for no watched directory\n");
                return FAILED;
            }
            DirectoryWatch& kWatch = *m_kWatches[ulKey];
            std::string kError;
            if (!kWatch.Collect(m_kExcluded, m_pkFilter, kError))
            {
                fprintf(stderr, "VoMaterialHost: the change notification failed: %s\n",
                    kError.c_str());
                return FAILED;
            }
            if (kWatch.m_bChanged)
                return CHANGED;
        }
    }

private:
    static const DWORD INTERRUPT_CHECK_MS = 100;

    std::wstring m_kExcluded;
    const VoHostWatchFilter* m_pkFilter;
    HANDLE m_hPort;
};
}

void VoHostCatchInterrupt()
{
    if (!s_hWake)
        s_hWake = CreateEventW(0, TRUE, FALSE, 0);
    // A process started in a group of its own begins with Ctrl-C ignored.
    SetConsoleCtrlHandler(0, FALSE);
    SetConsoleCtrlHandler(&OnControl, TRUE);
}

std::wstring VoQuoteArgument(const std::wstring& kArgument)
{
    std::wstring kOut = L"\"";
    size_t stBackslashes = 0;
    for (wchar_t cChar : kArgument)
    {
        if (cChar == L'\\')
        {
            ++stBackslashes;
            continue;
        }
        kOut.append(cChar == L'"' ? 2 * stBackslashes + 1 : stBackslashes, L'\\');
        stBackslashes = 0;
        kOut += cChar;
    }
    kOut.append(2 * stBackslashes, L'\\');
    return kOut + L"\"";
}

bool VoHostInterrupted()
{
    return InterlockedCompareExchange(&s_lInterrupted, 0, 0) != 0;
}

void VoHostIgnoreInterrupt()
{
    SetConsoleCtrlHandler(0, TRUE);
    SetConsoleCtrlHandler(&IgnoreControl, TRUE);
}

int VoRunHostPassProcess(const std::vector<std::string>& kPassArguments,
    const std::vector<std::string>&, std::string& kError)
{
    const std::wstring kProgram = VoGetOwnProgramPath();
    if (kProgram.empty())
    {
        kError = "cannot find this program: " + SystemMessage(GetLastError());
        return -1;
    }
    std::wstring kLine = VoQuoteArgument(kProgram);
    for (const std::string& kArgument : kPassArguments)
    {
        // The pass's own arguments (its number and state file) in the code page's text,
        // converted one to one or not at all.
        const std::wstring kWide = VoSystemTextToPath(kArgument).wstring();
        if (kWide.empty() != kArgument.empty())
        {
            kError = "the argument " + kArgument + " does not convert to UTF-16";
            return -1;
        }
        kLine += L" " + VoQuoteArgument(kWide);
    }
    const std::wstring kOwn = OwnArguments();
    if (!kOwn.empty())
        kLine += L" " + kOwn;

    STARTUPINFOW kStartup;
    ZeroMemory(&kStartup, sizeof(kStartup));
    kStartup.cb = sizeof(kStartup);
    kStartup.dwFlags = STARTF_USESTDHANDLES;
    kStartup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    kStartup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    kStartup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE hStandard : {kStartup.hStdInput, kStartup.hStdOutput, kStartup.hStdError})
    {
        if (hStandard && hStandard != INVALID_HANDLE_VALUE)
            SetHandleInformation(hStandard, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    PROCESS_INFORMATION kProcess;
    ZeroMemory(&kProcess, sizeof(kProcess));
    fflush(0);
    // In a group of its own the pass starts with Ctrl-C ignored, and Ctrl-Break sent to
    // this process's group does not reach it.
    if (!CreateProcessW(kProgram.c_str(), &kLine[0], 0, 0, TRUE, CREATE_NEW_PROCESS_GROUP, 0,
            0, &kStartup, &kProcess))
    {
        kError = "CreateProcessW: " + SystemMessage(GetLastError());
        return -1;
    }
    CloseHandle(kProcess.hThread);
    DWORD dwStatus = 0;
    if (WaitForSingleObject(kProcess.hProcess, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(kProcess.hProcess, &dwStatus))
    {
        kError = "waiting for the pass failed: " + SystemMessage(GetLastError());
        CloseHandle(kProcess.hProcess);
        return -1;
    }
    CloseHandle(kProcess.hProcess);
    return static_cast<int>(dwStatus & 0x7FFFFFFF);
}

bool VoHostSleep(unsigned int uiMilliseconds)
{
    if (!s_hWake)
    {
        Sleep(uiMilliseconds);
        return true;
    }
    return WaitForSingleObject(s_hWake, uiMilliseconds) == WAIT_TIMEOUT;
}

std::unique_ptr<VoHostChangeWaiter> VoCreateHostNotifier(const VoHostWatchSet& kSet,
    std::string& kError)
{
    if (!s_hWake)
    {
        kError = "Ctrl-C is not being caught";
        return 0;
    }
    std::unique_ptr<NotificationWaiter> pkWaiter(
        new NotificationWaiter(kSet.m_kExcluded, kSet.m_pkFilter));
    if (!pkWaiter->GetPort())
    {
        kError = "no I/O completion port: " + SystemMessage(GetLastError());
        return 0;
    }
    // Each directory by itself, as on other systems: wine's watch of a whole tree was
    // seen to miss changes below its top.
    std::vector<VoHostWatchAncestor> kDirectories;
    for (const std::filesystem::path& kDirectory : kSet.m_kDirectories)
        kDirectories.push_back(VoHostWatchAncestor{kDirectory, std::filesystem::path()});
    kDirectories.insert(kDirectories.end(), kSet.m_kAncestors.begin(),
        kSet.m_kAncestors.end());
    for (const VoHostWatchAncestor& kDirectory : kDirectories)
    {
        std::unique_ptr<DirectoryWatch> pkWatch(new DirectoryWatch);
        if (!pkWatch->Open(kDirectory.m_kDirectory, kDirectory.m_kName,
                !kDirectory.m_kName.empty(), pkWaiter->GetPort(), pkWaiter->m_kWatches.size(),
                kError))
            return 0;
        pkWaiter->m_kWatches.push_back(std::move(pkWatch));
    }
    // A directory opened for its watch may be renamed or deleted (it is shared for
    // deletion), but its own watch does not say so: the folder above says it by name,
    // where that folder can be watched.
    for (std::filesystem::path kRoot : kSet.m_kRoots)
    {
        if (kRoot.filename().empty())
            kRoot = kRoot.parent_path();
        const std::filesystem::path kAbove = kRoot.parent_path();
        if (kRoot.filename().empty() || kAbove.empty() || kAbove == kRoot)
            continue;
        std::unique_ptr<DirectoryWatch> pkWatch(new DirectoryWatch);
        std::string kIgnored;
        if (pkWatch->Open(kAbove, kRoot.filename(), false, pkWaiter->GetPort(),
                pkWaiter->m_kWatches.size(), kIgnored))
            pkWaiter->m_kWatches.push_back(std::move(pkWatch));
    }
    return std::unique_ptr<VoHostChangeWaiter>(pkWaiter.release());
}

namespace
{
bool IdentityOf(HANDLE hFile, VoHostFileIdentity& kIdentity)
{
    BY_HANDLE_FILE_INFORMATION kInformation;
    if (!GetFileInformationByHandle(hFile, &kInformation))
        return false;
    kIdentity.m_ullDevice = kInformation.dwVolumeSerialNumber;
    kIdentity.m_ullFile =
        (static_cast<unsigned long long>(kInformation.nFileIndexHigh) << 32) |
        kInformation.nFileIndexLow;
    return true;
}
}

bool VoGetHostFileIdentity(const std::filesystem::path& kPath, VoHostFileIdentity& kIdentity)
{
    // Opened for no access with every sharing, so that no writer is disturbed.
    HANDLE hFile =
        CreateFileW(kPath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, 0);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    const bool bKnown = IdentityOf(hFile, kIdentity);
    CloseHandle(hFile);
    return bKnown;
}

std::vector<VoHostFileIdentity> VoGetHostOutputIdentities()
{
    std::vector<VoHostFileIdentity> kIdentities;
    for (DWORD dwWhich : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE})
    {
        HANDLE hFile = GetStdHandle(dwWhich);
        VoHostFileIdentity kIdentity;
        if (hFile && hFile != INVALID_HANDLE_VALUE && GetFileType(hFile) == FILE_TYPE_DISK &&
            IdentityOf(hFile, kIdentity))
            kIdentities.push_back(kIdentity);
    }
    return kIdentities;
}

bool VoMakeHostStateFile(std::string& kPath, std::string& kError)
{
    char acFolder[MAX_PATH + 1];
    char acFile[MAX_PATH + 1];
    DWORD dwLength = GetTempPathA(sizeof(acFolder), acFolder);
    if (dwLength == 0 || dwLength >= sizeof(acFolder) ||
        GetTempFileNameA(acFolder, "Vo", 0, acFile) == 0)
    {
        kError = "no temporary file: " + SystemMessage(GetLastError());
        return false;
    }
    kPath = acFile;
    return true;
}
