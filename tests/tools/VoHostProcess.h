#ifndef VOHOSTPROCESS_H
#define VOHOSTPROCESS_H

// The host program run by a test as a user runs it: its standard output and standard
// error, which it writes in whole lines, read through one pipe line by line as they come,
// and Ctrl-C sent the way the system sends it. posix/ and win32/ implement the process; the line reading is common.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class VoHostProcess
{
public:
    VoHostProcess();
    // Ends a program still running (killed) and waits for it.
    ~VoHostProcess();

    VoHostProcess(const VoHostProcess&) = delete;
    VoHostProcess& operator=(const VoHostProcess&) = delete;

    // The host program of this build, beside the test program.
    static std::string HostProgram();

    // Before Start: standard error goes to the file kPath (made if needed, appended to)
    // instead of the pipe, as a shell's 2>> does.
    void SetErrorFile(const std::string& kPath) { m_kErrorFile = kPath; }

    // Starts kProgram with kArguments and the environment variables kEnvironment set (an
    // empty value removes one). False with kError when it cannot be started.
    bool Start(const std::string& kProgram, const std::vector<std::string>& kArguments,
        const std::vector<std::pair<std::string, std::string>>& kEnvironment,
        std::string& kError);

    // The next line of output without its line end; false when none comes in
    // uiMilliseconds or the output ended.
    bool ReadLine(std::string& kLine, unsigned int uiMilliseconds);

    // Sends Ctrl-C: on POSIX SIGINT to the program's process group, as a terminal does;
    // on Windows the console's Ctrl-C event, from a helper in the program's console.
    // False with kError when it cannot be sent.
    bool Interrupt(std::string& kError);

    // Stops the program the way the system ends one at once: on POSIX SIGTERM to the
    // program alone, on Windows the console's Ctrl-Break event. StopStatus is the exit
    // status that a watch then ends with. 1 when sent; 0 when this system does not send
    // it (wine sends no Ctrl-Break); -1 with kError when the sending failed.
    int Stop(std::string& kError);
    static int StopStatus();

    // Waits at most uiMilliseconds until the output ends: every process that writes it
    // (the program and the passes it started) has closed it. False when it does not.
    bool WaitForOutputEnd(unsigned int uiMilliseconds);

    // Waits at most uiMilliseconds for the program to end; its exit status, or -1 when
    // it did not end (or ended by a signal, which kError then names).
    int Wait(unsigned int uiMilliseconds, std::string& kError);

    // The platform's part: the process and its output.
    struct Platform;

private:
    void ReadOutput();

    Platform* m_pkPlatform;
    std::string m_kErrorFile;  // empty: standard error goes to the pipe
    std::thread m_kReader;
    std::mutex m_kMutex;
    std::condition_variable m_kArrived;
    std::string m_kPending;  // output read but not yet handed out as lines
    bool m_bEnded = false;   // standard output was closed
};

#endif
