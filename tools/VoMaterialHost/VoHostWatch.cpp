/*
 * Runs passes in processes of their own, one after another, and between them waits until the
 * watched trees change and settle. VoRunHostWatch holds the loop. MakeWaiter gives it either the
 * system's notifier or a Poller, which compares snapshots of the finder's records. Each pass
 * leaves its roots and its working directory in a state file, and the loop sets up a new watch
 * when these differ from the current ones. Once polling has been chosen, it stays chosen for the
 * rest of the run.
 */
#include "VoHostWatch.h"

#include "VoHostPass.h"
#include "VoHostText.h"

#include <VoSystemStandIn.h>
#include <VoWin32FileFinder.h>

#include <algorithm>
#include <set>
#include <stdio.h>
#include <stdlib.h>
#include <tuple>

namespace fs = std::filesystem;

namespace
{
// The system's text of a path as the engine takes it (either separator) as a path.
fs::path ToPath(std::string kText)
{
    // The argument is a copy, so the caller's text keeps its separators. Forward slashes are
    // understood as separators on both kinds of system, backslashes only on Windows.
    std::replace(kText.begin(), kText.end(), '\\', '/');
    return VoSystemTextToPath(kText);
}

// The path with links and dots resolved, to tell directories apart; the path as given
// when that fails.
fs::path Resolved(const fs::path& kPath)
{
    // weakly_canonical accepts a path whose last parts do not exist, which VoGetHostWatchSet needs
    // for a missing root. The error code keeps a failure from being thrown.
    std::error_code kError;
    fs::path kResolved = fs::weakly_canonical(kPath, kError);
    return kError || kResolved.empty() ? kPath : kResolved;
}

bool IsDirectory(const fs::path& kPath)
{
    // With an error code, a path that is missing or cannot be examined answers false instead of
    // throwing.
    std::error_code kError;
    return fs::is_directory(kPath, kError);
}

// One record of the finder, and a whole poll's.
typedef std::tuple<std::string, unsigned int, unsigned long long> Record;
struct Snapshot
{
    std::vector<Record> m_kRecords;
    unsigned long long m_ullLeftOut = 0;

    bool operator!=(const Snapshot& kOther) const
    {
        // The count is compared as well, so a change in the number of entries that the finder
        // cannot record is noticed although they have no records.
        return m_kRecords != kOther.m_kRecords || m_ullLeftOut != kOther.m_ullLeftOut;
    }
};

void IgnoreOutput(VoOutputKind, const char*, const char*, void*) {}

// Keeps the last snapshot as the baseline that each Wait compares against.
class Poller : public VoHostChangeWaiter
{
public:
    Poller(const std::vector<std::string>& kTrees, const std::string& kExcluded,
        unsigned int uiInterval)
        : m_kTrees(kTrees),
          m_kExcluded(kExcluded),
          m_uiInterval(uiInterval)
    {
        // The prefix gets the backslashes that Take gives the record paths. This has to happen
        // before the first Take, which already compares against it.
        std::replace(m_kExcluded.begin(), m_kExcluded.end(), '/', '\\');
        // The baseline dates from construction, so the first Wait also reports a change made
        // between the two. VoRunHostWatch relies on this when it creates the waiter before a pass.
        m_kLast = Take();
    }

    Result Wait(unsigned int uiMilliseconds) override
    {
        for (unsigned int uiWaited = 0;;)
        {
            if (VoHostInterrupted())
                return INTERRUPTED;
            // The snapshot comes before the time check, so Wait(0) still makes one comparison.
            Snapshot kNow = Take();
            if (kNow != m_kLast)
            {
                // The new state becomes the baseline; otherwise the same change would be reported
                // again by the next Wait.
                m_kLast = kNow;
                return CHANGED;
            }
            if (uiWaited >= uiMilliseconds)
                return QUIET;
            // The last sleep is cut to the time left. With an interval of 1000, Wait(300) sleeps
            // once for 300 ms and compares at the start and at the end. The sum therefore never
            // passes uiMilliseconds and cannot wrap around.
            unsigned int uiStep = std::min(m_uiInterval, uiMilliseconds - uiWaited);
            if (!VoHostSleep(uiStep))
                return INTERRUPTED;
            uiWaited += uiStep;
        }
    }

private:
    // The records of every tree; the finder's log entries (it names what it leaves out)
    // would repeat on every poll, so its count is told when it changes instead.
    Snapshot Take()
    {
        Snapshot kSnapshot;
        VoSetOutputListener(&IgnoreOutput, 0);
        for (const std::string& kTree : m_kTrees)
        {
            VoWin32FileFinder kFinder(kTree.c_str(), true, "");
            while (VoWin32FoundFile* pkFile = kFinder.GetNextFile())
            {
                std::string kPath = pkFile->m_strPath;
                std::replace(kPath.begin(), kPath.end(), '/', '\\');
                // An empty prefix would match every path and leave the snapshot without records,
                // hence the check before the comparison.
                if (!m_kExcluded.empty() &&
                    kPath.compare(0, m_kExcluded.size(), m_kExcluded) == 0)
                    continue;
                // The two 32-bit halves of the time form one number: high 1 and low 2 give
                // 4294967298. The high half is widened first, because a 32-bit value cannot be
                // shifted by 32.
                kSnapshot.m_kRecords.emplace_back(kPath, pkFile->m_uiSize,
                    (static_cast<unsigned long long>(pkFile->m_kLastWriteTime.dwHighDateTime)
                        << 32) |
                        pkFile->m_kLastWriteTime.dwLowDateTime);
            }
            kSnapshot.m_ullLeftOut += kFinder.GetLeftOutCount();
        }
        VoSetOutputListener(0, 0);
        // Vectors compare element by element, so without sorting, the same files found in another
        // order would look like a change.
        std::sort(kSnapshot.m_kRecords.begin(), kSnapshot.m_kRecords.end());
        // The told count starts at 0, so nothing is printed while nothing is left out. Afterwards
        // a line appears only when the count differs from the last one told.
        if (kSnapshot.m_ullLeftOut != m_ullToldLeftOut)
        {
            fputs(("VoMaterialHost: polling leaves out " +
                      std::to_string(kSnapshot.m_ullLeftOut) +
                      " entries that the finder cannot record (the log of a pass names the "
                      "first of each search)\n")
                      .c_str(),
                stderr);
            m_ullToldLeftOut = kSnapshot.m_ullLeftOut;
        }
        return kSnapshot;
    }

    std::vector<std::string> m_kTrees;
    std::string m_kExcluded;
    unsigned int m_uiInterval;
    Snapshot m_kLast;
    unsigned long long m_ullToldLeftOut = 0;
};

// The interval that VO_HOST_WATCH_POLL asks for; 0 when it is not set.
unsigned int ForcedPollInterval(bool& bBad)
{
    bBad = false;
    const char* pcValue = getenv("VO_HOST_WATCH_POLL");
    // A variable that is set but empty counts as not set, without a complaint.
    if (!pcValue || !*pcValue)
        return 0;
    char* pcEnd = 0;
    unsigned long ulValue = strtoul(pcValue, &pcEnd, 10);
    // Text after the digits, as in "500ms", and text without digits both leave pcEnd on a
    // character other than the ending null. Values too large for strtoul come back as its maximum,
    // and negative ones such as "-5" wrap to huge values, so the upper limit refuses both.
    if (*pcEnd != '\0' || ulValue < 10 || ulValue > 600000)
    {
        bBad = true;
        return 0;
    }
    return static_cast<unsigned int>(ulValue);
}

// A waiter for the roots: notification unless polling is asked for or notification
// cannot be set up, when standard error says so once.
std::unique_ptr<VoHostChangeWaiter> MakeWaiter(const std::vector<std::string>& kRoots,
    const std::string& kExcluded, bool& bPolling, unsigned int uiInterval, size_t& stWatched)
{
    // bPolling goes in as the choice so far and comes out true if notification fails here. Later
    // calls then go straight to polling and the message is not repeated.
    if (!bPolling)
    {
        const VoHostWatchSet kSet = VoGetHostWatchSet(kRoots, kExcluded);
        std::string kError;
        std::unique_ptr<VoHostChangeWaiter> pkNotifier = VoCreateHostNotifier(kSet, kError);
        if (pkNotifier)
        {
            // The count has a different meaning for each waiter: single directories here, whole
            // trees when polling. The caller words its message by bPolling to match.
            stWatched = kSet.m_kDirectories.size() + kSet.m_kAncestors.size();
            return pkNotifier;
        }
        fprintf(stderr,
            "VoMaterialHost: change notification cannot be set up (%s); polling every %u ms "
            "instead\n",
            kError.c_str(), uiInterval);
        bPolling = true;
    }
    stWatched = kRoots.size();
    return VoCreateHostPoller(kRoots, kExcluded, uiInterval);
}

bool SameRoots(const std::vector<std::string>& kA, const std::vector<std::string>& kB)
{
    // Sets leave order and repeats out of the comparison: a, b, a equals b, a. A pass that names
    // the same roots differently arranged causes no new watch.
    return std::set<std::string>(kA.begin(), kA.end()) ==
        std::set<std::string>(kB.begin(), kB.end());
}
}

VoHostWatchSet VoGetHostWatchSet(const std::vector<std::string>& kRoots,
    const std::string& kExcluded)
{
    VoHostWatchSet kSet;
    // The excluded directory is resolved because it is compared with resolved directories below.
    // When none is given it stays empty and matches no directory.
    if (!kExcluded.empty())
        kSet.m_kExcluded = Resolved(ToPath(kExcluded));
    std::set<fs::path> kSeen;
    for (const std::string& kRoot : kRoots)
    {
        fs::path kTop = ToPath(kRoot);
        if (kTop.empty())
            continue;
        if (!IsDirectory(kTop))
        {
            // Watch the nearest directory above that exists, for the root's return.
            fs::path kAbove = Resolved(kTop).parent_path();
            // Climbs one level at a time: with /a/b/c as the root and only /a existing, it goes
            // from /a/b to /a. The top directory is its own parent, and the last condition ends
            // the loop there.
            while (!kAbove.empty() && !IsDirectory(kAbove) && kAbove != kAbove.parent_path())
                kAbove = kAbove.parent_path();
            if (!kAbove.empty() && IsDirectory(kAbove) && kSeen.insert(kAbove).second)
                kSet.m_kAncestors.push_back(kAbove);
            continue;
        }
        // A list of pending directories takes the place of recursion, so deep trees do not use up
        // the call stack.
        std::vector<fs::path> kPending{kTop};
        while (!kPending.empty())
        {
            fs::path kDirectory = kPending.back();
            kPending.pop_back();
            const fs::path kResolved = Resolved(kDirectory);
            // Comparing resolved paths ends a cycle made by a link to a directory above and lists
            // a directory reached by two ways once. Skipping the excluded directory here also
            // skips what lies below it, since its entries are never added to the pending ones.
            if (kResolved == kSet.m_kExcluded || !kSeen.insert(kResolved).second)
                continue;
            kSet.m_kDirectories.push_back(kDirectory);
            std::error_code kError;
            // The error code forms keep an unreadable directory from throwing: it stays in the
            // list, and the walk goes on with the other pending directories.
            for (fs::directory_iterator kEntry(kDirectory, kError), kEnd;
                 !kError && kEntry != kEnd; kEntry.increment(kError))
            {
                if (IsDirectory(kEntry->path()))
                    kPending.push_back(kEntry->path());
            }
        }
    }
    return kSet;
}

std::unique_ptr<VoHostChangeWaiter> VoCreateHostPoller(const std::vector<std::string>& kRoots,
    const std::string& kExcluded, unsigned int uiInterval)
{
    return std::unique_ptr<VoHostChangeWaiter>(new Poller(kRoots, kExcluded, uiInterval));
}

int VoRunHostWatch(const VoHostOptions& kOptions, const std::vector<std::string>& kArguments)
{
    // Each message is for now: some C libraries buffer standard error when it is no
    // terminal.
    setvbuf(stderr, 0, _IONBF, 0);
    bool bBadInterval = false;
    unsigned int uiInterval = ForcedPollInterval(bBadInterval);
    bool bPolling = uiInterval != 0;
    if (bBadInterval)
    {
        fprintf(stderr,
            "VoMaterialHost: VO_HOST_WATCH_POLL must be a number of milliseconds from 10 to "
            "600000; it is left aside\n");
    }
    // After this branch the interval is not zero in either case. It is needed even while
    // notification is used, as a later failure falls back to it.
    if (bPolling)
        fprintf(stderr, "VoMaterialHost: polling every %u ms (VO_HOST_WATCH_POLL)\n",
            uiInterval);
    else
        uiInterval = VO_HOST_WATCH_POLL_MS;

    // Ctrl-C is caught before the state file is made, so that from then on an interrupt leads to
    // the removal at the end instead of leaving the file behind.
    VoHostCatchInterrupt();
    std::string kStateFile;
    std::string kError;
    if (!VoMakeHostStateFile(kStateFile, kError))
    {
        fprintf(stderr, "VoMaterialHost: cannot make a file for the passes: %s\n",
            kError.c_str());
        return 1;
    }

    // Before the first pass the roots are the command line's; each pass then names its
    // own, with the shader program directories that the engine received.
    std::vector<std::string> kRoots{kOptions.m_kMaterialPath};
    if (kOptions.m_bSetMaterialDirectory)
        kRoots.push_back(kOptions.m_kMaterialDirectory);
    std::string kExcluded;
    int iStatus = 0;
    for (unsigned int uiPass = 1; !VoHostInterrupted(); ++uiPass)
    {
        // The watch is set up before the pass runs: a change made while it runs is seen.
        size_t stWatched = 0;
        std::unique_ptr<VoHostChangeWaiter> pkWaiter =
            MakeWaiter(kRoots, kExcluded, bPolling, uiInterval, stWatched);
        const int iPassStatus = VoRunHostPassProcess({"--watch-pass", std::to_string(uiPass),
                                                         "--watch-state", kStateFile},
            kArguments, kError);
        // Only a negative status ends the watch. A pass that ran and answered some other status is
        // reported, and the watch goes on, so that a change can lead to a better pass.
        if (iPassStatus < 0)
        {
            fprintf(stderr, "VoMaterialHost: cannot run pass %u: %s\n", uiPass,
                kError.c_str());
            iStatus = 1;
            break;
        }
        std::string kText;
        VoHostPassState kState;
        bool bChangedMeanwhile = false;
        // All passes share one file. The pass number tells this pass's state from one that an
        // earlier pass left there.
        if (VoReadHostFile(kStateFile, kText, kError) && VoReadHostPassState(kText, kState) &&
            kState.m_uiPass == uiPass)
        {
            if (!SameRoots(kRoots, kState.m_kWatchRoots) ||
                kExcluded != kState.m_kWorkingDirectory)
            {
                // The new watch is set up before the old one is asked: a change made in
                // between is seen by one of them.
                kRoots = kState.m_kWatchRoots;
                kExcluded = kState.m_kWorkingDirectory;
                std::unique_ptr<VoHostChangeWaiter> pkNew =
                    MakeWaiter(kRoots, kExcluded, bPolling, uiInterval, stWatched);
                // The old waiter is asked once, without waiting. A change it saw may already be
                // part of the new waiter's starting state, which would then never report it, so
                // the flag carries it over.
                bChangedMeanwhile = pkWaiter->Wait(0) == VoHostChangeWaiter::CHANGED;
                pkWaiter = std::move(pkNew);
            }
        }
        else
        {
            // The roots and the current waiter stay as they were, so the next change still starts
            // another pass.
            fprintf(stderr,
                "VoMaterialHost: pass %u ended with status %d and left no report\n", uiPass,
                iPassStatus);
        }
        if (VoHostInterrupted())
            break;
        fputs(("VoMaterialHost: pass " + std::to_string(uiPass) + " done (status " +
                  std::to_string(iPassStatus) + "); watching " + std::to_string(stWatched) +
                  (bPolling ? (stWatched == 1 ? " tree" : " trees")
                            : (stWatched == 1 ? " directory" : " directories")) +
                  " for changes; Ctrl-C ends\n")
                  .c_str(),
            stderr);

        // A change, then quiet for a while: the next pass.
        VoHostChangeWaiter::Result eResult = VoHostChangeWaiter::CHANGED;
        // QUIET only means asking again. The poller treats ~0u as an ordinary limit, which it
        // reaches after about 49.7 days of sleeping.
        while (
            !bChangedMeanwhile && (eResult = pkWaiter->Wait(~0u)) == VoHostChangeWaiter::QUIET)
        {
        }
        // Each further change starts the quiet time anew: with changes at 0 and 200 ms and a quiet
        // time of 300 ms, the next pass starts at about 500 ms.
        while (eResult == VoHostChangeWaiter::CHANGED)
            eResult = pkWaiter->Wait(VO_HOST_WATCH_QUIET_MS);
        // After a failed notification the loop goes straight to the next pass, whose waiter is
        // then a poller.
        if (eResult == VoHostChangeWaiter::FAILED && !bPolling)
        {
            fprintf(stderr, "VoMaterialHost: polling every %u ms from now on\n", uiInterval);
            bPolling = true;
        }
    }
    std::error_code kRemoveError;
    // The error code is not looked at: failing to remove the file neither throws nor changes the
    // exit status.
    fs::remove(VoSystemTextToPath(kStateFile), kRemoveError);
    if (VoHostInterrupted())
        fputs("VoMaterialHost: interrupted; the watch ends\n", stderr);
    return iStatus;
}
