#ifndef VOHOSTWATCH_H
#define VOHOSTWATCH_H

// --watch: the host runs each pass in a process of its own (so that no library stays
// loaded between passes), watches what the passes read, and runs a pass again once the
// changes settle. The loop and the polling fallback are common code; starting a pass,
// Ctrl-C and the system's change notification are platform code, in posix/ and win32/.

#include "VoHostOptions.h"
#include "VoHostPath.h"
#include "VoHostWatchMain.h"

#include <memory>
#include <string>
#include <vector>

// How long the tree must stay quiet after a change, with no changed file still open for
// writing, before the next pass runs.
const unsigned int VO_HOST_WATCH_QUIET_MS = 50;

// Changes that never settle still give a pass this long after the first of them, unless
// a changed file is still being written ...
const unsigned int VO_HOST_WATCH_LONGEST_MS = 2000;

// ... which is waited for this long at most; then the pass runs all the same.
const unsigned int VO_HOST_WATCH_WRITER_MS = 10000;

// The polling interval where no change notification can be set up. The environment
// variable VO_HOST_WATCH_POLL (milliseconds, 10 to 600000) sets another interval and
// makes the watch poll even where notification works.
const unsigned int VO_HOST_WATCH_POLL_MS = 1000;

// A file's identity: its device and inode on POSIX, its volume's serial number and its
// file index on Windows. Two paths with the same identity name the same file.
struct VoHostFileIdentity
{
    unsigned long long m_ullDevice = 0;
    unsigned long long m_ullFile = 0;

    bool operator==(const VoHostFileIdentity& kOther) const
    {
        return m_ullDevice == kOther.m_ullDevice && m_ullFile == kOther.m_ullFile;
    }
};

// Whether the glob kPattern matches kPath, a relative path with '/' between its names:
// '*' stands for any run of characters but '/', '?' for one character but '/', "[...]"
// for one of a set ("[a-z]", "[!0-9]" for none of it), "**" as a whole name for any
// number of names, and every other character for itself, in letter case too. A pattern
// without '/' matches when it matches any one name of the path; one with '/' (a leading
// '/' is dropped) matches the whole path or a directory above it.
bool VoMatchHostGlob(const std::string& kPattern, const std::string& kPath);

// What a watch leaves aside: the files that the host writes itself (standard output and
// standard error where they are files, and the JUnit file), told by their identity, and
// what the --ignore patterns match below the material path. The caches' directory is
// left aside by the watch set.
class VoHostWatchFilter
{
public:
    VoHostWatchFilter(const std::string& kMaterialPath,
        const std::vector<std::string>& kIgnore, const std::string& kJUnitFile);

    // Learns the identities of the host's own files again: a pass may make the JUnit
    // file anew. Each watch calls it after a pass and before it looks at the changes.
    void LearnOwnFiles();

    // Whether a change of kPath (a path made of a watched directory and a name in it) is
    // left aside: the path is one of the host's own files, or a pattern matches it.
    bool Ignores(const VoHostPath& kPath) const;

    // Whether an --ignore pattern matches kPath (a directory so matched is not watched).
    bool MatchesPattern(const VoHostPath& kPath) const;

private:
    VoHostPath m_kMaterialPath;           // absolute, dots resolved
    std::vector<VoHostPath> m_kPatterns;  // generic, as paths
    VoHostPath m_kJUnitFile;
    std::vector<VoHostFileIdentity> m_kOwnFiles;
};

// A directory above a root that does not exist, watched for one name only: the next
// name on the way down to the root.
struct VoHostWatchAncestor
{
    VoHostPath m_kDirectory;
    VoHostPath m_kName;
};

// What one watch follows.
struct VoHostWatchSet
{
    // Every directory of the roots' trees (links followed, each directory once), without
    // the excluded tree and the directories that a pattern leaves out; each is watched
    // by itself.
    std::vector<VoHostPath> m_kDirectories;
    // For each root that does not exist, the nearest directory above it that does, so
    // that the root's coming back is seen; its other entries' changes are not changes.
    std::vector<VoHostWatchAncestor> m_kAncestors;
    // The roots that exist, absolute: where a directory's own going is not reported in
    // its own watch (Windows), the folder above each is watched for its name as well.
    std::vector<VoHostPath> m_kRoots;
    // The caches' directory, which a pass may write: never watched.
    VoHostPath m_kExcluded;
    // What else is left aside; null: nothing. It outlives the watch.
    const VoHostWatchFilter* m_pkFilter = 0;
};

// Waits for changes of a watch set.
class VoHostChangeWaiter
{
public:
    enum Result
    {
        CHANGED,      // something changed
        QUIET,        // the time passed without a change
        INTERRUPTED,  // Ctrl-C, or a signal that stops the watch
        FAILED,       // the notification broke down (the reason is on standard error)
        BROKEN        // waiting itself failed: the watch ends (the reason is on standard
                      // error)
    };
    virtual ~VoHostChangeWaiter() {}
    // Waits at most uiMilliseconds; ~0u waits for as long as it takes.
    virtual Result Wait(unsigned int uiMilliseconds) = 0;
    // Whether a file that changed since this waiter was made is still open for writing
    // (kPath then names one); false where that cannot be told.
    virtual bool IsBeingWritten(VoHostPath& kPath)
    {
        (void)kPath;
        return false;
    }
};

// ---- Platform code ----

// From now on Ctrl-C (SIGINT; on Windows the console's Ctrl-C event) ends the watch:
// VoHostInterrupted answers true, waits return at once and a running pass is let end.
// A second Ctrl-C, SIGTERM or SIGHUP (on Windows Ctrl-Break and the console's closing)
// stops the watch at once: VoHostStopStatus answers the exit status to end with (128
// and the signal's number: 130, 143, 129; on Windows 130 for Ctrl-C and Ctrl-Break, 129
// for the closing), and a running pass is ended.
void VoHostCatchInterrupt();
bool VoHostInterrupted();
int VoHostStopStatus();  // 0 while the watch is not stopped

// Runs this program again as a pass, with kPassArguments before the arguments this
// process was given (kOwnArguments, without the program name), waits for it to end and
// answers its exit status; -1 with kError when it could not be started or waited for.
// The pass starts with Ctrl-C ignored. When the watch is stopped meanwhile the pass is
// ended at once (its status then says so); the first Ctrl-C is told on standard error.
int VoRunHostPassProcess(const std::vector<std::string>& kPassArguments,
    const std::vector<std::string>& kOwnArguments, std::string& kError);

// Sleeps uiMilliseconds: QUIET; INTERRUPTED when Ctrl-C or a stop cut it short, BROKEN
// when the wait failed.
VoHostChangeWaiter::Result VoHostSleep(unsigned int uiMilliseconds);

// The identity of what kPath names (a link itself, not what it points to); false when
// it cannot be learnt (there is nothing at kPath).
bool VoGetHostFileIdentity(const VoHostPath& kPath, VoHostFileIdentity& kIdentity);

// The identities of this process's standard output and standard error, of those that
// are files (no terminal, pipe or device).
std::vector<VoHostFileIdentity> VoGetHostOutputIdentities();

// The system's change notification for kSet; null with kError when it cannot be set up.
std::unique_ptr<VoHostChangeWaiter> VoCreateHostNotifier(const VoHostWatchSet& kSet,
    std::string& kError);

// A new empty file for the passes' state, in a new directory that only this user may
// enter, below the system's temporary folder, as the system's 8-bit text; false with
// kError when none can be made.
bool VoMakeHostStateFile(std::string& kPath, std::string& kError);

// Removes the state file and its directory.
void VoRemoveHostStateFile(const std::string& kPath);

// ---- Common code ----

// The watch set for the roots (the system's text, as the engine received them); the
// directories are absolute.
VoHostWatchSet VoGetHostWatchSet(const std::vector<std::string>& kRoots,
    const std::string& kExcluded, const VoHostWatchFilter* pkFilter);

// A waiter that compares the finder's records (path, size, time) of every file below the
// roots that exist (the system's text), but for those below kExcluded and those that
// pkFilter (when not null) leaves aside, every uiInterval milliseconds.
std::unique_ptr<VoHostChangeWaiter> VoCreateHostPoller(const std::vector<std::string>& kRoots,
    const std::string& kExcluded, const VoHostWatchFilter* pkFilter, unsigned int uiInterval);

#endif
