// The watch's platform code on Windows: passes started with CreateProcessW in a process
// group of their own, the console's Ctrl-C, Ctrl-Break and closing events caught by a
// handler that wakes the waits, change notification with ReadDirectoryChangesW on every
// watched directory (and on the folder above each root, for the root's own rename),
// completed through one I/O completion port (no limit on their number), writers told by
// the sharing of changed files, and the state file in a directory only the user may enter.

#include "VoHostWatch.h"

#include "VoHostCommandLine.h"
#include "VoHostText.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <set>
#include <stdio.h>

namespace
{
volatile LONG s_lInterrupts = 0;  // Ctrl-C events caught
volatile LONG s_lStopStatus = 0;  // the status that the watch ends with at once
HANDLE s_hWake = 0;          // set by the handler on the first event, waited for by the waits
HANDLE s_hStop = 0;          // set by the handler when the watch stops, waited for with a pass
volatile LONG s_lEnded = 0;  // the watch has cleaned up and is ending

BOOL WINAPI OnControl(DWORD dwType)
{
    LONG lStatus = 0;
    if (dwType == CTRL_C_EVENT)
        lStatus = InterlockedIncrement(&s_lInterrupts) >= 2 ? 130 : 0;
    else if (dwType == CTRL_BREAK_EVENT)
        lStatus = 130;
    else if (dwType == CTRL_CLOSE_EVENT || dwType == CTRL_LOGOFF_EVENT ||
        dwType == CTRL_SHUTDOWN_EVENT)
        lStatus = 129;
    else
        return FALSE;
    if (lStatus != 0)
    {
        InterlockedCompareExchange(&s_lStopStatus, lStatus, 0);
        if (s_hStop)
            SetEvent(s_hStop);
    }
    if (s_hWake)
        SetEvent(s_hWake);
    if (dwType != CTRL_C_EVENT && dwType != CTRL_BREAK_EVENT)
    {
        // The system ends the process once this returns: the watch is given a few
        // seconds to end its pass and remove its state file first.
        for (int i = 0; i < 40 && InterlockedCompareExchange(&s_lEnded, 0, 0) == 0; ++i)
            Sleep(100);
    }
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
std::wstring Folded(const VoHostPath& kPath)
{
    std::wstring kText = kPath;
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
    bool Open(const VoHostPath& kDirectory, const VoHostPath& kName, bool bMissing,
        HANDLE hPort, ULONG_PTR ulKey, std::string& kError)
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
            kError = "cannot watch " + VoPathToSystemText(kDirectory) + ": " +
                SystemMessage(GetLastError());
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
    // The files that changed (added, modified, renamed to) are kept in kChanged, and those
    // that went are taken out.
    bool Collect(const std::wstring& kExcluded, const VoHostWatchFilter* pkFilter,
        std::set<VoHostPath>& kChanged, std::string& kError)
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
            const VoHostPath kPath = VoAppendHostPath(m_kDirectory, kName);
            bExcluded = bExcluded || (!m_kName.empty() && !IsAwaitedEntry(kName)) ||
                (pkFilter && pkFilter->Ignores(kPath));
            bChanged = bChanged || !bExcluded;
            if (!bExcluded && m_kName.empty())
            {
                if (pkInfo->Action == FILE_ACTION_REMOVED ||
                    pkInfo->Action == FILE_ACTION_RENAMED_OLD_NAME)
                    kChanged.erase(kPath);
                else
                    kChanged.insert(kPath);
            }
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
        return VoIsHostDirectory(VoAppendHostPath(m_kDirectory, m_kNameAsGiven));
    }

    bool m_bIssued = false;  // a request is in flight
    bool m_bMissing = false;
    HANDLE m_hDirectory;
    VoHostPath m_kDirectory;
    std::wstring m_kFolded;
    std::wstring m_kName;  // folded; empty: every entry counts
    VoHostPath m_kNameAsGiven;
    OVERLAPPED m_kOverlapped;
    std::vector<DWORD> m_akBuffer;  // DWORD-aligned, as the call needs
};

class NotificationWaiter : public VoHostChangeWaiter
{
public:
    NotificationWaiter(const VoHostPath& kExcluded, const VoHostWatchFilter* pkFilter)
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
            if (!kWatch.Collect(m_kExcluded, m_pkFilter, m_kChanged, kError))
            {
                fprintf(stderr, "VoMaterialHost: the change notification failed: %s\n",
                    kError.c_str());
                return FAILED;
            }
            if (kWatch.m_bChanged)
                return CHANGED;
        }
    }

    // A changed file is being written while it cannot be opened without sharing write
    // access: a writer holds it open.
    bool IsBeingWritten(VoHostPath& kPath) override
    {
        for (auto kAt = m_kChanged.begin(); kAt != m_kChanged.end();)
        {
            const DWORD dwAttributes = GetFileAttributesW(kAt->c_str());
            HANDLE hFile = INVALID_HANDLE_VALUE;
            if (dwAttributes != INVALID_FILE_ATTRIBUTES &&
                !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
            {
                hFile = CreateFileW(kAt->c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_DELETE, 0, OPEN_EXISTING, 0, 0);
                if (hFile == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION)
                {
                    kPath = *kAt;
                    return true;
                }
            }
            if (hFile != INVALID_HANDLE_VALUE)
                CloseHandle(hFile);
            kAt = m_kChanged.erase(kAt);
        }
        return false;
    }

private:
    static const DWORD INTERRUPT_CHECK_MS = 100;

    std::set<VoHostPath> m_kChanged;  // files changed, not yet seen closed
    std::wstring m_kExcluded;
    const VoHostWatchFilter* m_pkFilter;
    HANDLE m_hPort;
};
}

void VoHostCatchInterrupt()
{
    if (!s_hWake)
        s_hWake = CreateEventW(0, TRUE, FALSE, 0);
    if (!s_hStop)
        s_hStop = CreateEventW(0, TRUE, FALSE, 0);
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
    return InterlockedCompareExchange(&s_lInterrupts, 0, 0) != 0 || VoHostStopStatus() != 0;
}

int VoHostStopStatus()
{
    return static_cast<int>(InterlockedCompareExchange(&s_lStopStatus, 0, 0));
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
        const std::wstring kWide = VoSystemTextToPath(kArgument);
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
    // The first Ctrl-C lets the pass run on (and is told once); a stop ends it at once.
    bool bToldOfInterrupt = false;
    for (;;)
    {
        HANDLE ahWaited[] = {kProcess.hProcess, s_hStop, s_hWake};
        const DWORD dwCount = !s_hStop ? 1 : bToldOfInterrupt || !s_hWake ? 2 : 3;
        const DWORD dwWoken = WaitForMultipleObjects(dwCount, ahWaited, FALSE, INFINITE);
        if (dwWoken == WAIT_OBJECT_0 + 1)
        {
            TerminateProcess(kProcess.hProcess, static_cast<UINT>(VoHostStopStatus()));
            WaitForSingleObject(kProcess.hProcess, INFINITE);
            break;
        }
        if (dwWoken == WAIT_OBJECT_0 + 2)
        {
            fputs("VoMaterialHost: interrupted; the watch ends after this pass (Ctrl-C again "
                  "ends the pass now)\n",
                stderr);
            bToldOfInterrupt = true;
            continue;
        }
        break;
    }
    DWORD dwStatus = 0;
    if (WaitForSingleObject(kProcess.hProcess, 0) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(kProcess.hProcess, &dwStatus))
    {
        kError = "waiting for the pass failed: " + SystemMessage(GetLastError());
        CloseHandle(kProcess.hProcess);
        return -1;
    }
    CloseHandle(kProcess.hProcess);
    return static_cast<int>(dwStatus & 0x7FFFFFFF);
}

VoHostChangeWaiter::Result VoHostSleep(unsigned int uiMilliseconds)
{
    if (!s_hWake)
    {
        Sleep(uiMilliseconds);
        return VoHostChangeWaiter::QUIET;
    }
    switch (WaitForSingleObject(s_hWake, uiMilliseconds))
    {
    case WAIT_TIMEOUT: return VoHostChangeWaiter::QUIET;
    case WAIT_OBJECT_0: return VoHostChangeWaiter::INTERRUPTED;
    default:
        fprintf(stderr, "VoMaterialHost: waiting failed: %s\n",
            SystemMessage(GetLastError()).c_str());
        return VoHostChangeWaiter::BROKEN;
    }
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
    for (const VoHostPath& kDirectory : kSet.m_kDirectories)
        kDirectories.push_back(VoHostWatchAncestor{kDirectory, VoHostPath()});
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
    for (VoHostPath kRoot : kSet.m_kRoots)
    {
        if (VoGetHostFileName(kRoot).empty())
            kRoot = VoGetHostParentPath(kRoot);
        const VoHostPath kAbove = VoGetHostParentPath(kRoot);
        if (VoGetHostFileName(kRoot).empty() || kAbove.empty() || kAbove == kRoot)
            continue;
        std::unique_ptr<DirectoryWatch> pkWatch(new DirectoryWatch);
        std::string kIgnored;
        if (pkWatch->Open(kAbove, VoGetHostFileName(kRoot), false, pkWaiter->GetPort(),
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

bool VoGetHostFileIdentity(const VoHostPath& kPath, VoHostFileIdentity& kIdentity)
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

namespace
{
// Opens the state file, not following a link, and makes sure it is a file on disk; an
// invalid handle with kError when not.
HANDLE OpenStateFile(const std::string& kPath, DWORD dwAccess, DWORD dwCreation,
    std::string& kError)
{
    const VoHostPath kFile = VoSystemTextToPath(kPath);
    HANDLE hFile = kFile.empty()
        ? INVALID_HANDLE_VALUE
        : CreateFileW(kFile.c_str(), dwAccess, FILE_SHARE_READ, 0, dwCreation,
              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, 0);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        kError = SystemMessage(GetLastError());
        return hFile;
    }
    BY_HANDLE_FILE_INFORMATION kInformation;
    if (GetFileType(hFile) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(hFile, &kInformation) ||
        (kInformation.dwFileAttributes &
            (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0)
    {
        kError = "it is a link or no regular file";
        CloseHandle(hFile);
        return INVALID_HANDLE_VALUE;
    }
    return hFile;
}

// A security descriptor that lets only this process's user in (and what it makes
// below inherits that); false when the user cannot be learnt.
bool OnlyThisUser(std::vector<char>& kUser, std::vector<char>& kList,
    SECURITY_DESCRIPTOR& kDescriptor)
{
    HANDLE hToken = 0;
    DWORD dwSize = 0;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken))
        return false;
    GetTokenInformation(hToken, TokenUser, 0, 0, &dwSize);
    kUser.resize(dwSize ? dwSize : 1);
    const bool bUser =
        dwSize != 0 && GetTokenInformation(hToken, TokenUser, kUser.data(), dwSize, &dwSize);
    CloseHandle(hToken);
    if (!bUser)
        return false;
    PSID pkSid = reinterpret_cast<TOKEN_USER*>(kUser.data())->User.Sid;
    kList.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(pkSid));
    PACL pkList = reinterpret_cast<PACL>(kList.data());
    return InitializeAcl(pkList, static_cast<DWORD>(kList.size()), ACL_REVISION) &&
        AddAccessAllowedAceEx(pkList, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
            GENERIC_ALL, pkSid) &&
        InitializeSecurityDescriptor(&kDescriptor, SECURITY_DESCRIPTOR_REVISION) &&
        SetSecurityDescriptorDacl(&kDescriptor, TRUE, pkList, FALSE) &&
        SetSecurityDescriptorControl(&kDescriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
}
}

bool VoMakeHostStateFile(std::string& kPath, std::string& kError)
{
    char acFolder[MAX_PATH + 1];
    DWORD dwLength = GetTempPathA(sizeof(acFolder), acFolder);
    std::vector<char> kUser;
    std::vector<char> kList;
    SECURITY_DESCRIPTOR kDescriptor;
    if (dwLength == 0 || dwLength >= sizeof(acFolder) ||
        !OnlyThisUser(kUser, kList, kDescriptor))
    {
        kError = "no temporary folder: " + SystemMessage(GetLastError());
        return false;
    }
    SECURITY_ATTRIBUTES kAttributes = {sizeof(kAttributes), &kDescriptor, FALSE};
    // A name not taken yet: the process's number and a count.
    for (unsigned int uiTry = 0; uiTry < 1000; ++uiTry)
    {
        const std::string kDirectory = std::string(acFolder) + "VoMaterialHost-" +
            std::to_string(GetCurrentProcessId()) + "-" + std::to_string(uiTry);
        if (!CreateDirectoryA(kDirectory.c_str(), &kAttributes))
        {
            if (GetLastError() == ERROR_ALREADY_EXISTS)
                continue;
            kError = kDirectory + ": " + SystemMessage(GetLastError());
            return false;
        }
        const std::string kFile = kDirectory + "\\state";
        HANDLE hFile = CreateFileA(kFile.c_str(), GENERIC_WRITE, 0, 0, CREATE_NEW,
            FILE_ATTRIBUTE_NORMAL, 0);
        if (hFile == INVALID_HANDLE_VALUE)
        {
            kError = kFile + ": " + SystemMessage(GetLastError());
            RemoveDirectoryA(kDirectory.c_str());
            return false;
        }
        CloseHandle(hFile);
        kPath = kFile;
        return true;
    }
    kError = "every name for the passes' folder is taken";
    return false;
}

void VoRemoveHostStateFile(const std::string& kPath)
{
    DeleteFileA(kPath.c_str());
    RemoveDirectoryA(kPath.substr(0, kPath.rfind('\\')).c_str());
    InterlockedExchange(&s_lEnded, 1);
}

bool VoReadHostStateFile(const std::string& kPath, std::string& kText, std::string& kError)
{
    HANDLE hFile = OpenStateFile(kPath, GENERIC_READ, OPEN_EXISTING, kError);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    kText.clear();
    char acBuffer[65536];
    DWORD dwRead = 0;
    bool bRead = true;
    while (
        (bRead = ReadFile(hFile, acBuffer, sizeof(acBuffer), &dwRead, 0) != 0) && dwRead > 0)
        kText.append(acBuffer, dwRead);
    if (!bRead)
        kError = SystemMessage(GetLastError());
    CloseHandle(hFile);
    return bRead;
}

bool VoWriteHostStateFile(const std::string& kPath, const std::string& kText,
    std::string& kError)
{
    HANDLE hFile = OpenStateFile(kPath, GENERIC_WRITE, OPEN_ALWAYS, kError);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    DWORD dwWritten = 0;
    const bool bWritten = SetEndOfFile(hFile) &&
        WriteFile(hFile, kText.data(), static_cast<DWORD>(kText.size()), &dwWritten, 0) &&
        dwWritten == kText.size();
    if (!bWritten)
        kError = SystemMessage(GetLastError());
    CloseHandle(hFile);
    return bWritten;
}
