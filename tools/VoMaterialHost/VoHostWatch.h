#ifndef VOHOSTWATCH_H
#define VOHOSTWATCH_H

// --watch: the host runs each pass in a process of its own (so that no library stays
// loaded between passes), watches what the passes read, and runs a pass again once the
// changes settle. The loop and the polling fallback are common code; starting a pass,
// Ctrl-C and the system's change notification are platform code, in posix/ and win32/.

#include "VoHostOptions.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// How long the tree must stay quiet after a change before the next pass runs.
const unsigned int VO_HOST_WATCH_QUIET_MS = 300;

// The polling interval where no change notification can be set up. The environment
// variable VO_HOST_WATCH_POLL (milliseconds, 10 to 600000) sets another interval and
// makes the watch poll even where notification works.
const unsigned int VO_HOST_WATCH_POLL_MS = 1000;

// What one watch follows.
struct VoHostWatchSet
{
    // Every directory of the roots' trees (links followed, each directory once), without
    // the excluded tree; each is watched by itself.
    std::vector<std::filesystem::path> m_kDirectories;
    // For each root that does not exist, the nearest directory above it that does,
    // watched by itself, so that the root's coming back is seen.
    std::vector<std::filesystem::path> m_kAncestors;
    // The caches' directory, which a pass may write: never watched.
    std::filesystem::path m_kExcluded;
};

// Waits for changes of a watch set.
class VoHostChangeWaiter
{
public:
    enum Result
    {
        CHANGED,      // something changed
        QUIET,        // the time passed without a change
        INTERRUPTED,  // Ctrl-C
        FAILED        // the notification broke down (the reason is on standard error)
    };
    virtual ~VoHostChangeWaiter() {}
    // Waits at most uiMilliseconds; ~0u waits for as long as it takes.
    virtual Result Wait(unsigned int uiMilliseconds) = 0;
};

// ---- Platform code ----

// From now on Ctrl-C (SIGINT; on Windows the console's Ctrl-C and Ctrl-Break events)
// ends the watch: VoHostInterrupted answers true and waits return at once.
void VoHostCatchInterrupt();
bool VoHostInterrupted();

// A pass ignores Ctrl-C: its watching parent ends the watch once the pass is done.
void VoHostIgnoreInterrupt();

// Runs this program again as a pass, with kPassArguments before the arguments this
// process was given (kOwnArguments, without the program name), waits for it to end and
// answers its exit status; -1 with kError when it could not be started or waited for.
// The pass starts with Ctrl-C ignored.
int VoRunHostPassProcess(const std::vector<std::string>& kPassArguments,
    const std::vector<std::string>& kOwnArguments, std::string& kError);

// Sleeps uiMilliseconds; false when Ctrl-C cut it short.
bool VoHostSleep(unsigned int uiMilliseconds);

// The system's change notification for kSet; null with kError when it cannot be set up.
std::unique_ptr<VoHostChangeWaiter> VoCreateHostNotifier(const VoHostWatchSet& kSet,
    std::string& kError);

// A new empty file for the passes' state, in the system's temporary folder, as the
// system's 8-bit text; false with kError when none can be made.
bool VoMakeHostStateFile(std::string& kPath, std::string& kError);

// ---- Common code ----

// The watch set for the roots (the system's text, as the engine received them).
VoHostWatchSet VoGetHostWatchSet(const std::vector<std::string>& kRoots,
    const std::string& kExcluded);

// A waiter that compares the finder's records (path, size, time) of every file below the
// roots that exist (the system's text), but for those below kExcluded, every uiInterval
// milliseconds.
std::unique_ptr<VoHostChangeWaiter> VoCreateHostPoller(const std::vector<std::string>& kRoots,
    const std::string& kExcluded, unsigned int uiInterval);

// The watch: runs passes until Ctrl-C and answers the program's exit status (0 then; 1
// when a pass cannot be run). kArguments are the program's own.
int VoRunHostWatch(const VoHostOptions& kOptions, const std::vector<std::string>& kArguments);

#endif
