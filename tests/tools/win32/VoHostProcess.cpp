// The host program as a child process on Windows: standard output and standard error
// through one pipe, and a
// pseudo console of its own, so that a helper attached to the same console can send the
// console's Ctrl-C event (GenerateConsoleCtrlEvent needs a console, which a test run
// without a terminal has not).

#include "VoHostProcess.h"

#include <win32/VoHostCommandLine.h>

#include <windows.h>

#include <stdio.h>

namespace
{
// The pseudo console's calls, which the toolchain's headers may lack.
typedef void* PseudoConsole;
// These calls are looked up at run time rather than imported, so the program still loads on a
// system without them.
typedef HRESULT(WINAPI* CreatePseudoConsoleCall)(COORD, HANDLE, HANDLE, DWORD, PseudoConsole*);
typedef void(WINAPI* ClosePseudoConsoleCall)(PseudoConsole);
const DWORD_PTR ATTRIBUTE_PSEUDOCONSOLE = 0x00020016;

// A function of kernel32 by name; null when the system has none of that name.
template <typename Function>
Function Kernel32(const char* pcName)
{
    FARPROC pfnFound = GetProcAddress(GetModuleHandleA("kernel32.dll"), pcName);
    // By way of the generic function type, which any function pointer converts to.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(pfnFound));
}

std::wstring Wide(const std::string& kText)
{
    // The first call measures and the second converts. Lengths are passed explicitly, so no
    // terminator is counted, and an empty text gives an empty result.
    int iLength =
        MultiByteToWideChar(CP_UTF8, 0, kText.data(), static_cast<int>(kText.size()), 0, 0);
    std::wstring kWide(iLength > 0 ? static_cast<size_t>(iLength) : 0, L'\0');
    if (iLength > 0)
        MultiByteToWideChar(CP_UTF8, 0, kText.data(), static_cast<int>(kText.size()),
            &kWide[0], iLength);
    return kWide;
}

std::string ProgramFolder()
{
    char acPath[MAX_PATH + 1];
    DWORD dwLength = GetModuleFileNameA(0, acPath, MAX_PATH);
    // A path cut short is reported with the length MAX_PATH and counts as unknown. The folder is
    // then empty; otherwise it ends with its separator, so a file name can be appended directly.
    std::string kPath(acPath, dwLength < MAX_PATH ? dwLength : 0);
    return kPath.substr(0, kPath.find_last_of("\\/") + 1);
}

// Must run before any cleanup call, which could overwrite the thread's last error.
std::string LastError(const char* pcCall)
{
    return std::string(pcCall) + " failed (error " + std::to_string(GetLastError()) + ")";
}
}

// A null member was never made. Start fills the members step by step, and the destructor releases
// those that are set, also after a Start that failed halfway.
struct VoHostProcess::Platform
{
    HANDLE m_hProcess = 0;
    HANDLE m_hJob = 0;           // the program and the passes it starts, ended together
    HANDLE m_hOutput = 0;        // the read end of standard output
    HANDLE m_hConsoleInput = 0;  // the pseudo console's own pipes
    HANDLE m_hConsoleOutput = 0;
    PseudoConsole m_pvConsole = 0;
    std::vector<char> m_kAttributes;  // the attribute list naming the pseudo console
    bool m_bEnded = false;

    // The pointer leads into m_kAttributes, so the vector must not be resized once the list is
    // initialised.
    LPPROC_THREAD_ATTRIBUTE_LIST Attributes()
    {
        return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_kAttributes.data());
    }
};

bool VoReadHostOutput(void* pvPlatform, std::string& kChunk)
{
    VoHostProcess::Platform& kPlatform = *static_cast<VoHostProcess::Platform*>(pvPlatform);
    char acBuffer[4096];
    DWORD dwRead = 0;
    // Blocks until there is output. The read fails once every write handle of the pipe is closed,
    // which ends the reading.
    if (!ReadFile(kPlatform.m_hOutput, acBuffer, sizeof(acBuffer), &dwRead, 0) || dwRead == 0)
        return false;
    kChunk.assign(acBuffer, dwRead);
    return true;
}

VoHostProcess::VoHostProcess() : m_pkPlatform(new Platform) {}

VoHostProcess::~VoHostProcess()
{
    Platform& kPlatform = *m_pkPlatform;
    if (kPlatform.m_hProcess)
    {
        if (!kPlatform.m_bEnded)
            TerminateProcess(kPlatform.m_hProcess, 9);
        // A pass that outlived the program would hold the output open.
        if (kPlatform.m_hJob)
            TerminateJobObject(kPlatform.m_hJob, 9);
        // Termination is only requested above and completes on its own time, so the process is
        // waited for here.
        WaitForSingleObject(kPlatform.m_hProcess, INFINITE);
        CloseHandle(kPlatform.m_hProcess);
    }
    // A pass still running holds standard output open until it ends.
    if (m_kReader.joinable())
        m_kReader.join();
    // The console goes before the pipe ends it talks to, which the loop below closes.
    if (kPlatform.m_pvConsole)
    {
        ClosePseudoConsoleCall pfnClose =
            Kernel32<ClosePseudoConsoleCall>("ClosePseudoConsole");
        if (pfnClose)
            pfnClose(kPlatform.m_pvConsole);
    }
    if (!kPlatform.m_kAttributes.empty())
        DeleteProcThreadAttributeList(kPlatform.Attributes());
    for (HANDLE hHandle : {kPlatform.m_hOutput, kPlatform.m_hConsoleInput,
             kPlatform.m_hConsoleOutput, kPlatform.m_hJob})
    {
        if (hHandle)
            CloseHandle(hHandle);
    }
    delete m_pkPlatform;
}

std::string VoHostProcess::HostProgram()
{
    return ProgramFolder() + "VoMaterialHost.exe";
}

// Builds the console, the attribute list, the output pipe and the command line in that order, then
// creates the process suspended. It may succeed only once for an object: assigning a new thread to
// a running m_kReader would terminate the test program.
bool VoHostProcess::Start(const std::string& kProgram,
    const std::vector<std::string>& kArguments,
    const std::vector<std::pair<std::string, std::string>>& kEnvironment, std::string& kError)
{
    Platform& kPlatform = *m_pkPlatform;
    CreatePseudoConsoleCall pfnCreate =
        Kernel32<CreatePseudoConsoleCall>("CreatePseudoConsole");
    HANDLE hConsoleInputRead = 0;
    HANDLE hConsoleOutputWrite = 0;
    if (!pfnCreate)
    {
        kError = "this system has no pseudo console";
        return false;
    }
    // The console's own output is not read here, so its pipe asks for a buffer of 1 << 16 = 65536
    // bytes. The program's output takes the separate pipe made below.
    if (!CreatePipe(&hConsoleInputRead, &kPlatform.m_hConsoleInput, 0, 0) ||
        !CreatePipe(&kPlatform.m_hConsoleOutput, &hConsoleOutputWrite, 0, 1 << 16) ||
        pfnCreate(COORD{120, 40}, hConsoleInputRead, hConsoleOutputWrite, 0,
            &kPlatform.m_pvConsole) != S_OK)
    {
        kError = LastError("CreatePseudoConsole");
        return false;
    }
    CloseHandle(hConsoleInputRead);
    CloseHandle(hConsoleOutputWrite);
    SIZE_T stSize = 0;
    // This call is meant to fail: it only stores the size needed for a list of one attribute.
    InitializeProcThreadAttributeList(0, 1, 0, &stSize);
    kPlatform.m_kAttributes.resize(stSize);
    if (!InitializeProcThreadAttributeList(kPlatform.Attributes(), 1, 0, &stSize) ||
        !UpdateProcThreadAttribute(kPlatform.Attributes(), 0, ATTRIBUTE_PSEUDOCONSOLE,
            kPlatform.m_pvConsole, sizeof(kPlatform.m_pvConsole), 0, 0))
    {
        // An empty vector tells the destructor that there is no list to delete.
        kPlatform.m_kAttributes.clear();
        kError = LastError("UpdateProcThreadAttribute");
        return false;
    }

    SECURITY_ATTRIBUTES kInherited = {sizeof(kInherited), 0, TRUE};
    HANDLE hOutputWrite = 0;
    if (!CreatePipe(&kPlatform.m_hOutput, &hOutputWrite, &kInherited, 0))
    {
        kError = LastError("CreatePipe");
        return false;
    }
    // CreatePipe made both ends inheritable, but only the write end is meant for the child.
    SetHandleInformation(kPlatform.m_hOutput, HANDLE_FLAG_INHERIT, 0);
    HANDLE hErrorWrite = hOutputWrite;
    if (!m_kErrorFile.empty())
    {
        // With append access alone, each write lands at the file's end. The sharing flags let
        // others read, write or delete the file while the program holds it open.
        hErrorWrite = CreateFileW(Wide(m_kErrorFile).c_str(), FILE_APPEND_DATA,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &kInherited, OPEN_ALWAYS,
            FILE_ATTRIBUTE_NORMAL, 0);
        if (hErrorWrite == INVALID_HANDLE_VALUE)
        {
            kError = LastError("CreateFileW of the error file");
            CloseHandle(hOutputWrite);
            return false;
        }
    }

    // Windows passes one command line instead of an array, so each argument is quoted to come out
    // whole on the other side. CreateProcessW may write into this buffer, so it has to be
    // modifiable.
    std::wstring kLine = VoQuoteArgument(Wide(kProgram));
    for (const std::string& kArgument : kArguments)
        kLine += L" " + VoQuoteArgument(Wide(kArgument));
    // The child inherits this process's environment, so the variables are changed here for the
    // moment of the start and put back afterwards. The change is visible to other threads
    // meanwhile.
    std::vector<std::pair<std::string, std::string>> kPrevious;
    for (const auto& kSet : kEnvironment)
    {
        char acValue[4096];
        DWORD dwLength = GetEnvironmentVariableA(kSet.first.c_str(), acValue, sizeof(acValue));
        // A variable that was not set is noted as empty, which the restoring loop turns into a
        // removal.
        kPrevious.emplace_back(kSet.first,
            dwLength > 0 && dwLength < sizeof(acValue) ? std::string(acValue, dwLength) : "");
        SetEnvironmentVariableA(kSet.first.c_str(),
            kSet.second.empty() ? 0 : kSet.second.c_str());
    }
    STARTUPINFOEXW kStartup;
    ZeroMemory(&kStartup, sizeof(kStartup));
    // The size is that of the extended structure, as EXTENDED_STARTUPINFO_PRESENT requires;
    // without it the attribute list would not be used.
    kStartup.StartupInfo.cb = sizeof(kStartup);
    // Explicit handles send the output to the pipe or the error file although the program is
    // attached to the pseudo console. It gets no standard input.
    kStartup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    kStartup.StartupInfo.hStdInput = 0;
    kStartup.StartupInfo.hStdOutput = hOutputWrite;
    kStartup.StartupInfo.hStdError = hErrorWrite;
    kStartup.lpAttributeList = kPlatform.Attributes();
    PROCESS_INFORMATION kProcess;
    ZeroMemory(&kProcess, sizeof(kProcess));
    // Started held, so that it is in the job before it can start a pass.
    BOOL bStarted = CreateProcessW(0, &kLine[0], 0, 0, TRUE,
        EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED, 0, 0, &kStartup.StartupInfo,
        &kProcess);
    if (bStarted)
    {
        kPlatform.m_hJob = CreateJobObjectW(0, 0);
        // A job that cannot be made does not fail the start; the destructor then ends the program
        // alone.
        if (kPlatform.m_hJob)
            AssignProcessToJobObject(kPlatform.m_hJob, kProcess.hProcess);
        ResumeThread(kProcess.hThread);
    }
    // Taken before the environment is restored, since those calls may change the last error.
    if (!bStarted)
        kError = LastError("CreateProcessW");
    for (const auto& kSet : kPrevious)
        SetEnvironmentVariableA(kSet.first.c_str(),
            kSet.second.empty() ? 0 : kSet.second.c_str());
    // Closed whether or not the start succeeded: a write handle kept here would hold the pipe open
    // and the reader would never finish.
    CloseHandle(hOutputWrite);
    if (hErrorWrite != hOutputWrite)
        CloseHandle(hErrorWrite);
    if (!bStarted)
        return false;
    CloseHandle(kProcess.hThread);
    kPlatform.m_hProcess = kProcess.hProcess;
    // Started last, because the thread reads from m_hOutput.
    m_kReader = std::thread(&VoHostProcess::ReadOutput, this);
    return true;
}

namespace
{
// Runs the helper in the program's console, which sends the console's event there
// (kArgument "break": Ctrl-Break, else Ctrl-C).
bool SendConsoleEvent(VoHostProcess::Platform& kPlatform, const std::string& kArgument,
    std::string& kError)
{
    std::wstring kLine = VoQuoteArgument(Wide(ProgramFolder() + "VoConsoleInterrupt.exe"));
    if (!kArgument.empty())
        kLine += L" " + Wide(kArgument);
    STARTUPINFOEXW kStartup;
    ZeroMemory(&kStartup, sizeof(kStartup));
    kStartup.StartupInfo.cb = sizeof(kStartup);
    // The same attribute list that started the program attaches the helper to the program's
    // console, so its event reaches the processes there.
    kStartup.lpAttributeList = kPlatform.Attributes();
    PROCESS_INFORMATION kProcess;
    ZeroMemory(&kProcess, sizeof(kProcess));
    // The helper inherits no handles, so it cannot keep the program's output pipe open.
    if (!CreateProcessW(0, &kLine[0], 0, 0, FALSE, EXTENDED_STARTUPINFO_PRESENT, 0, 0,
            &kStartup.StartupInfo, &kProcess))
    {
        kError = LastError("CreateProcessW of the helper");
        return false;
    }
    CloseHandle(kProcess.hThread);
    // Stays 1 when the helper does not end within 60 seconds, so a timeout is not mistaken for
    // status 2.
    DWORD dwStatus = 1;
    bool bSent = WaitForSingleObject(kProcess.hProcess, 60000) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(kProcess.hProcess, &dwStatus) && dwStatus == 0;
    CloseHandle(kProcess.hProcess);
    if (!bSent)
        kError = "the helper could not send Ctrl-C (status " + std::to_string(dwStatus) + ")";
    return bSent;
}
}

bool VoHostProcess::Interrupt(std::string& kError)
{
    return SendConsoleEvent(*m_pkPlatform, "", kError);
}

// Gives 1 when the event was sent, 0 when the system does not send it and -1 for other failures.
// The 0 is recognised by the text SendConsoleEvent puts in kError, so the two wordings must change
// together.
int VoHostProcess::Stop(std::string& kError)
{
    if (SendConsoleEvent(*m_pkPlatform, "break", kError))
        return 1;
    // The helper's status 2: the system does not send Ctrl-Break (wine).
    return kError.find("(status 2)") != std::string::npos ? 0 : -1;
}

int VoHostProcess::StopStatus()
{
    return 130;
}

int VoHostProcess::Wait(unsigned int uiMilliseconds, std::string& kError)
{
    Platform& kPlatform = *m_pkPlatform;
    if (WaitForSingleObject(kPlatform.m_hProcess, uiMilliseconds) != WAIT_OBJECT_0)
    {
        kError = "still running after " + std::to_string(uiMilliseconds) + " ms";
        return -1;
    }
    DWORD dwStatus = 0;
    GetExitCodeProcess(kPlatform.m_hProcess, &dwStatus);
    // Keeps the destructor from terminating a program that has ended. The handle stays open until
    // then, so a further Wait returns the same status.
    kPlatform.m_bEnded = true;
    // A status above the range of int comes out negative: 0xC0000005 becomes -1073741819, with
    // kError untouched.
    return static_cast<int>(dwStatus);
}
