/*
 * Runs a pass through VoRunHostPassProcess, waits until the watched files change and settle, then
 * runs the next one, until an interrupt, a stop or a failure ends the loop. The waiter is a
 * notifier built from a set of directories, or else a poller that compares snapshots of the trees;
 * both leave out what the filter ignores. Passes hand their results on through a state file: the
 * loop reads from it which roots to watch next, and a later pass reads its predecessor's state
 * there to find what changed. A waiter has to exist before its pass starts, and the filter has to
 * outlive the waiters, which keep a pointer to it.
 */
#include "VoHostWatch.h"

#include "VoHostPass.h"
#include "VoHostSystem.h"
#include "VoHostText.h"

#include <VoSystemStandIn.h>
#include <VoWin32FileFinder.h>

#include <algorithm>
#include <set>
#include <stdio.h>
#include <stdlib.h>
#include <tuple>

namespace
{
// The system's text of a path as the engine takes it (either separator) as a path.
VoHostPath ToPath(std::string kText)
{
    std::replace(kText.begin(), kText.end(), '\\', '/');
    return VoSystemTextToPath(kText);
}

// One record of the finder, and a whole poll's.
typedef std::tuple<std::string, unsigned int, unsigned long long> Record;
// Two polls are compared as a whole, so a file that is added, removed, resized or rewritten with a
// new time makes them differ. The vector compare goes by position and therefore needs sorted
// records.
struct Snapshot
{
    std::vector<Record> m_kRecords;
    unsigned long long m_ullLeftOut = 0;

    // A different count of left-out entries is a change too, although no record shows which entry
    // it was.
    bool operator!=(const Snapshot& kOther) const
    {
        return m_kRecords != kOther.m_kRecords || m_ullLeftOut != kOther.m_ullLeftOut;
    }
};

void IgnoreOutput(VoOutputKind, const char*, const char*, void*) {}

// The glob [pcPattern, pcPatternEnd) against [pcText, pcTextEnd), both with '/' between
// names (see VoMatchHostGlob).
template <typename Char>
bool MatchGlob(const Char* pcPattern, const Char* pcPatternEnd, const Char* pcText,
    const Char* pcTextEnd)
{
    while (pcPattern < pcPatternEnd)
    {
        const Char cNext = *pcPattern;
        // This branch does not fall through: the loop below tries the rest of the pattern at one
        // place after another and returns either way.
        if (cNext == '*' && pcPattern + 1 < pcPatternEnd && pcPattern[1] == '*')
        {
            // "**/" stands for no name or any names each with its '/'; "**" at the end
            // for anything.
            const Char* pcRest = pcPattern + 2;
            if (pcRest == pcPatternEnd)
                return true;
            if (*pcRest == '/')
                ++pcRest;
            for (const Char* pcFrom = pcText;; ++pcFrom)
            {
                if ((pcFrom == pcText || pcFrom[-1] == '/') &&
                    MatchGlob(pcRest, pcPatternEnd, pcFrom, pcTextEnd))
                    return true;
                if (pcFrom == pcTextEnd)
                    return false;
            }
        }
        if (cNext == '*')
        {
            for (const Char* pcFrom = pcText;; ++pcFrom)
            {
                // The first try is at pcText itself, so '*' may stand for nothing. The loop gives
                // up at a '/', which keeps the match within one name: "*.fx" matches "a.fx" but
                // not "a/b.fx".
                if (MatchGlob(pcPattern + 1, pcPatternEnd, pcFrom, pcTextEnd))
                    return true;
                if (pcFrom == pcTextEnd || *pcFrom == '/')
                    return false;
            }
        }
        // Every remaining kind of pattern character needs one character of text. A '/' is matched
        // by a '/' alone, so neither '?' nor a negated set such as "[!a]" can cross into the next
        // name.
        if (pcText == pcTextEnd || (*pcText == '/' && cNext != '/'))
            return false;
        if (cNext == '[')
        {
            // A set; without its closing ']' the '[' stands for itself.
            const Char* pcSet = pcPattern + 1;
            const bool bNegated = pcSet < pcPatternEnd && (*pcSet == '!' || *pcSet == '^');
            if (bNegated)
                ++pcSet;
            // The search for the closing ']' starts after the first item, so a ']' in first place
            // is a member: "[]a]" holds ']' and 'a'. At the end of the pattern nothing is skipped,
            // which keeps the pointer in range.
            const Char* pcClose = pcSet + (pcSet < pcPatternEnd ? 1 : 0);
            while (pcClose < pcPatternEnd && *pcClose != ']')
                ++pcClose;
            if (pcClose < pcPatternEnd)
            {
                bool bIn = false;
                for (const Char* pcItem = pcSet; pcItem < pcClose; ++pcItem)
                {
                    // A range needs a character on both sides of the '-' before the close. In
                    // "[a-c]" the three characters are taken together, while in "[a-]" the '-' is
                    // an ordinary member.
                    if (pcItem + 2 < pcClose && pcItem[1] == '-')
                    {
                        bIn = bIn || (*pcItem <= *pcText && *pcText <= pcItem[2]);
                        pcItem += 2;
                    }
                    else
                        bIn = bIn || *pcItem == *pcText;
                }
                // Equal flags mean failure: not in a plain set, or in a negated one.
                if (bIn == bNegated)
                    return false;
                pcPattern = pcClose + 1;
                ++pcText;
                continue;
            }
        }
        // An unclosed '[' arrives here as well and is compared as a plain character.
        if (cNext != '?' && cNext != *pcText)
            return false;
        ++pcPattern;
        ++pcText;
    }
    // With the pattern used up, left-over text means no match; MatchGlobText tries the directories
    // above a path separately.
    return pcText == pcTextEnd;
}

// A pattern without an inner or leading '/' is tried against every single name of the path, so
// "build" matches "src/build/x". With one it is tied to the start: "/build" matches "build/x" but
// not "src/build". Slashes at the end are dropped first and do not tie it. It is a template so
// that std::string and VoHostPath share the same rules.
template <typename Char>
bool MatchGlobText(const std::basic_string<Char>& kPattern,
    const std::basic_string<Char>& kText)
{
    std::basic_string<Char> kBare = kPattern;
    while (!kBare.empty() && kBare.back() == '/')
        kBare.pop_back();
    if (kBare.find('/') == std::basic_string<Char>::npos)
    {
        // Any one name.
        for (size_t stStart = 0; stStart <= kText.size();)
        {
            // The last name has no '/' after it; npos is cut to the text's length. The next start
            // is then past the end and stops the loop.
            size_t stEnd = std::min(kText.find('/', stStart), kText.size());
            if (MatchGlob(kBare.data(), kBare.data() + kBare.size(), kText.data() + stStart,
                    kText.data() + stEnd))
                return true;
            stStart = stEnd + 1;
        }
        return false;
    }
    if (kBare[0] == '/')
        kBare.erase(0, 1);
    // The whole path, or a directory above it.
    for (size_t stEnd = 0; stEnd != std::basic_string<Char>::npos;)
    {
        // Tries ever longer beginnings that end before a '/', then the whole text. For "a/b/c"
        // these are "a", "a/b" and "a/b/c", so the pattern "a/b" also covers what lies below that
        // directory. The npos of the last search ends the loop after its match is tried.
        stEnd = kText.find('/', stEnd + 1);
        const size_t stLength = std::min(stEnd, kText.size());
        if (MatchGlob(kBare.data(), kBare.data() + kBare.size(), kText.data(),
                kText.data() + stLength))
            return true;
    }
    return false;
}

// Finds changes by comparing a new snapshot with the last one it reported. The interval must not
// be 0, or the time waited would not grow and a quiet Wait would not end.
class Poller : public VoHostChangeWaiter
{
public:
    Poller(const std::vector<std::string>& kTrees, const std::string& kExcluded,
        const VoHostWatchFilter* pkFilter, unsigned int uiInterval)
        : m_kTrees(kTrees),
          m_kExcluded(kExcluded),
          m_pkFilter(pkFilter),
          m_uiInterval(uiInterval)
    {
        // The excluded path and the finder's paths are both brought to '\\', since the comparison
        // in Take is by text.
        std::replace(m_kExcluded.begin(), m_kExcluded.end(), '/', '\\');
        // The snapshot to compare with is taken during construction, so a change made any time
        // after that shows in the next Wait. All fields are initialized by then, including the
        // count that Take compares with.
        m_kLast = Take();
    }

    // Looks before it sleeps, so Wait(0) is a single check without delay. The time counted is the
    // sleep asked for, not the time that the polls take.
    Result Wait(unsigned int uiMilliseconds) override
    {
        for (unsigned int uiWaited = 0;;)
        {
            if (VoHostInterrupted())
                return INTERRUPTED;
            Snapshot kNow = Take();
            if (kNow != m_kLast)
            {
                // The new snapshot becomes the base, so one change is reported once and the next
                // Wait looks for further ones.
                m_kLast = kNow;
                return CHANGED;
            }
            if (uiWaited >= uiMilliseconds)
                return QUIET;
            // The last step is cut to the time that is left: with an interval of 1000 and a wait
            // of 2500 the steps are 1000, 1000 and 500, followed by one more poll before QUIET.
            // uiWaited cannot pass uiMilliseconds, so the subtraction does not wrap.
            unsigned int uiStep = std::min(m_uiInterval, uiMilliseconds - uiWaited);
            const Result eSlept = VoHostSleep(uiStep);
            if (eSlept != QUIET)
                return eSlept;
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
                if (!m_kExcluded.empty() &&
                    kPath.compare(0, m_kExcluded.size(), m_kExcluded) == 0)
                    continue;
                if (m_pkFilter && m_pkFilter->Ignores(ToPath(kPath)))
                    continue;
                // The high half is widened before the shift, as shifting a 32-bit value by 32 is
                // undefined. A high half of 1 and a low half of 5 give 4294967301.
                kSnapshot.m_kRecords.emplace_back(kPath, pkFile->m_uiSize,
                    (static_cast<unsigned long long>(pkFile->m_kLastWriteTime.dwHighDateTime)
                        << 32) |
                        pkFile->m_kLastWriteTime.dwLowDateTime);
            }
            kSnapshot.m_ullLeftOut += kFinder.GetLeftOutCount();
        }
        VoSetOutputListener(0, 0);
        // Sorting makes the comparison independent of the order in which the finder returns files.
        std::sort(kSnapshot.m_kRecords.begin(), kSnapshot.m_kRecords.end());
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
    // Not owned, and may be null. Being a pointer, it lets a poller that already exists see what
    // LearnOwnFiles adds later.
    const VoHostWatchFilter* m_pkFilter;
    unsigned int m_uiInterval;
    Snapshot m_kLast;
    // The count last written to standard error. A count that falls back to 0 is told as well.
    unsigned long long m_ullToldLeftOut = 0;
};

// The interval that VO_HOST_WATCH_POLL asks for; 0 when it is not set.
unsigned int ForcedPollInterval(bool& bBad)
{
    bBad = false;
    const char* pcValue = getenv("VO_HOST_WATCH_POLL");
    if (!pcValue || !*pcValue)
        return 0;
    char* pcEnd = 0;
    unsigned long ulValue = strtoul(pcValue, &pcEnd, 10);
    // A text without digits leaves pcEnd at its start, and "50ms" leaves it at the 'm', so both
    // are refused. A value of "-1" wraps to a huge number and fails the upper limit.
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
    const std::string& kExcluded, const VoHostWatchFilter& kFilter, bool& bPolling,
    unsigned int uiInterval, size_t& stWatched)
{
    if (!bPolling)
    {
        const VoHostWatchSet kSet = VoGetHostWatchSet(kRoots, kExcluded, &kFilter);
        std::string kError;
        std::unique_ptr<VoHostChangeWaiter> pkNotifier = VoCreateHostNotifier(kSet, kError);
        if (pkNotifier)
        {
            // Counts directories here but roots when polling, which is why the caller's message
            // picks its noun by bPolling.
            stWatched = kSet.m_kDirectories.size() + kSet.m_kAncestors.size();
            return pkNotifier;
        }
        fprintf(stderr,
            "VoMaterialHost: change notification cannot be set up (%s); polling every %u ms "
            "instead\n",
            kError.c_str(), uiInterval);
        // This sets the caller's flag, so later calls go straight to polling and do not repeat the
        // message.
        bPolling = true;
    }
    stWatched = kRoots.size();
    return VoCreateHostPoller(kRoots, kExcluded, &kFilter, uiInterval);
}

// After a change: waits until the tree has been quiet for VO_HOST_WATCH_QUIET_MS and no
// changed file is open for writing, or until changes that never settle have gone on for
// VO_HOST_WATCH_LONGEST_MS, or a writer for VO_HOST_WATCH_WRITER_MS (standard error then
// says which file is still being written, and kStillWritten then names it). CHANGED when
// the pass is to run, else what ended the wait.
VoHostChangeWaiter::Result Settle(VoHostChangeWaiter& kWaiter, VoHostPath& kStillWritten)
{
    kStillWritten.clear();
    const double dStart = VoHostMonotonicSeconds();
    for (;;)
    {
        // Each turn asks for a full quiet period again, so a further change restarts it. The
        // limits are measured from dStart and do not restart.
        const VoHostChangeWaiter::Result eResult = kWaiter.Wait(VO_HOST_WATCH_QUIET_MS);
        if (eResult != VoHostChangeWaiter::CHANGED && eResult != VoHostChangeWaiter::QUIET)
            return eResult;
        const double dWaited = (VoHostMonotonicSeconds() - dStart) * 1000.0;
        VoHostPath kWritten;
        if (!kWaiter.IsBeingWritten(kWritten))
        {
            // The limit for restless changes applies while no file is open for writing. A writer
            // holds the pass back even after a quiet period, up to its own limit below.
            if (eResult == VoHostChangeWaiter::QUIET || dWaited >= VO_HOST_WATCH_LONGEST_MS)
                return VoHostChangeWaiter::CHANGED;
        }
        else if (dWaited >= VO_HOST_WATCH_WRITER_MS)
        {
            fprintf(stderr,
                "VoMaterialHost: %s is still being written after %u s; the pass runs all the "
                "same\n",
                VoPathToSystemText(kWritten).c_str(), VO_HOST_WATCH_WRITER_MS / 1000);
            kStillWritten = kWritten;
            return VoHostChangeWaiter::CHANGED;
        }
    }
}

// Compares as sets: order and repeated roots do not matter, so {a, b, a} equals {b, a} and the
// watch is not rebuilt for that.
bool SameRoots(const std::vector<std::string>& kA, const std::vector<std::string>& kB)
{
    return std::set<std::string>(kA.begin(), kA.end()) ==
        std::set<std::string>(kB.begin(), kB.end());
}
}

bool VoMatchHostGlob(const std::string& kPattern, const std::string& kPath)
{
    return MatchGlobText(kPattern, kPath);
}

// Patterns are kept as paths relative to the material path, which is made absolute here. The JUnit
// path stays empty when none was asked for, and LearnOwnFiles then skips it.
VoHostWatchFilter::VoHostWatchFilter(const std::string& kMaterialPath,
    const std::vector<std::string>& kIgnore, const std::string& kJUnitFile)
    : m_kMaterialPath(VoGetHostAbsolutePath(ToPath(kMaterialPath)))
{
    for (const std::string& kPattern : kIgnore)
        m_kPatterns.push_back(VoGetHostGenericPath(VoSystemTextToPath(kPattern)));
    if (!kJUnitFile.empty())
        m_kJUnitFile = VoGetHostAbsolutePath(VoSystemTextToPath(kJUnitFile));
    LearnOwnFiles();
}

// Builds the list anew on each call. A JUnit file that does not exist yet has no identity to
// record, so the watch calls this again after a pass that may have made it.
void VoHostWatchFilter::LearnOwnFiles()
{
    m_kOwnFiles = VoGetHostOutputIdentities();
    VoHostFileIdentity kIdentity;
    if (!m_kJUnitFile.empty() && VoGetHostFileIdentity(m_kJUnitFile, kIdentity))
        m_kOwnFiles.push_back(kIdentity);
}

// The host's own outputs are recognized by file identity rather than by name, so another spelling
// of the path is ignored too. The pattern test goes first and can spare that lookup.
bool VoHostWatchFilter::Ignores(const VoHostPath& kPath) const
{
    if (MatchesPattern(kPath))
        return true;
    VoHostFileIdentity kIdentity;
    return !m_kOwnFiles.empty() && VoGetHostFileIdentity(kPath, kIdentity) &&
        std::find(m_kOwnFiles.begin(), m_kOwnFiles.end(), kIdentity) != m_kOwnFiles.end();
}

// Patterns apply below the material path alone; a path elsewhere, such as in a separate shader
// directory, is not ignored by them.
bool VoHostWatchFilter::MatchesPattern(const VoHostPath& kPath) const
{
    VoHostPath kBelow;
    if (m_kPatterns.empty() ||
        !VoGetHostPathBelow(VoGetHostAbsolutePath(kPath), m_kMaterialPath, kBelow))
        return false;
    for (const VoHostPath& kPattern : m_kPatterns)
    {
        if (MatchGlobText(kPattern, kBelow))
            return true;
    }
    return false;
}

// Lists the directories to watch below each root by walking with a stack instead of recursion. A
// root that is not a directory contributes an ancestor to watch instead, so that its appearance
// can be noticed. The set keeps the filter's pointer and does not own it.
VoHostWatchSet VoGetHostWatchSet(const std::vector<std::string>& kRoots,
    const std::string& kExcluded, const VoHostWatchFilter* pkFilter)
{
    VoHostWatchSet kSet;
    kSet.m_pkFilter = pkFilter;
    if (!kExcluded.empty())
        kSet.m_kExcluded = VoGetHostResolvedPath(ToPath(kExcluded));
    std::set<VoHostPath> kSeen;
    std::set<std::pair<VoHostPath, VoHostPath>> kSeenAncestors;
    for (const std::string& kRoot : kRoots)
    {
        const VoHostPath kTop = VoGetHostAbsolutePath(ToPath(kRoot));
        if (kTop.empty())
            continue;
        if (!VoIsHostDirectory(kTop))
        {
            // Watch the nearest directory above that exists for the next name down.
            const VoHostPath kWhole = VoGetHostResolvedPath(kTop);
            VoHostPath kAbove = VoGetHostParentPath(kWhole);
            // Climbs until a directory exists. At the top a path is its own parent, and that
            // comparison stops the loop.
            while (!kAbove.empty() && !VoIsHostDirectory(kAbove) &&
                kAbove != VoGetHostParentPath(kAbove))
                kAbove = VoGetHostParentPath(kAbove);
            VoHostPath kBelow;
            if (!kAbove.empty() && VoIsHostDirectory(kAbove) &&
                VoGetHostPathBelow(kWhole, kAbove, kBelow) && kBelow != VoHostPath(1, '.'))
            {
                // If "/a/b/c" is wanted and just "/a" exists, kBelow is "b/c" and the name to wait
                // for is "b". Once it appears, the set built for the next pass gets further down.
                // Roots missing under the same name share one entry.
                const VoHostPath kName = kBelow.substr(0, kBelow.find('/'));
                if (kSeenAncestors.insert({kAbove, kName}).second)
                    kSet.m_kAncestors.push_back(VoHostWatchAncestor{kAbove, kName});
            }
            continue;
        }
        kSet.m_kRoots.push_back(kTop);
        std::vector<VoHostPath> kPending{kTop};
        while (!kPending.empty())
        {
            VoHostPath kDirectory = kPending.back();
            kPending.pop_back();
            const VoHostPath kResolved = VoGetHostResolvedPath(kDirectory);
            // Skipping a directory here also skips everything below it, because its entries are
            // not pushed. The resolved path is the key, so overlapping roots do not list a
            // directory twice and a loop back to a known one ends.
            if (kResolved == kSet.m_kExcluded || !kSeen.insert(kResolved).second ||
                (pkFilter && pkFilter->MatchesPattern(kDirectory)))
                continue;
            kSet.m_kDirectories.push_back(kDirectory);
            std::vector<VoHostPath> kNames;
            VoListHostDirectory(kDirectory, kNames);
            for (const VoHostPath& kName : kNames)
            {
                const VoHostPath kEntry = VoAppendHostPath(kDirectory, kName);
                if (VoIsHostDirectory(kEntry))
                    kPending.push_back(kEntry);
            }
        }
    }
    return kSet;
}

// The roots are copied, but the filter is kept by pointer and must outlive the waiter. The first
// snapshot is taken before this returns.
std::unique_ptr<VoHostChangeWaiter> VoCreateHostPoller(const std::vector<std::string>& kRoots,
    const std::string& kExcluded, const VoHostWatchFilter* pkFilter, unsigned int uiInterval)
{
    return std::unique_ptr<VoHostChangeWaiter>(
        new Poller(kRoots, kExcluded, pkFilter, uiInterval));
}

// Returns null for the first pass or when no usable earlier state is found. It has to run before
// this pass's state replaces the file, since a state whose number is not lower is refused. The
// earlier state need not be the pass directly before: pass 3 may be compared with pass 1 if pass 2
// left nothing.
std::shared_ptr<const VoHostChanges> VoCompareWithHostPassBefore(const VoHostOptions& kOptions,
    const VoHostPassState& kNow)
{
    if (kOptions.m_uiWatchPass <= 1)
        return 0;
    std::string kText;
    std::string kError;
    VoHostPassState kBefore;
    if (!VoReadHostStateFile(kOptions.m_kWatchStateFile, kText, kError) ||
        !VoReadHostPassState(kText, kBefore) || kBefore.m_uiPass >= kNow.m_uiPass)
    {
        fprintf(stderr,
            "VoMaterialHost: pass %u finds no earlier pass in %s to compare with%s%s\n",
            kNow.m_uiPass, kOptions.m_kWatchStateFile.c_str(), kError.empty() ? "" : ": ",
            kError.c_str());
        return 0;
    }
    return std::make_shared<const VoHostChanges>(VoCompareHostPasses(kBefore, kNow));
}

// Adds a log entry to every reported file that is one of those still being written. Files are
// matched by identity, as the report may spell a path differently; one that no longer has an
// identity is passed over.
void VoMarkHostStillWritten(const VoHostOptions& kOptions, VoHostReport& kReport)
{
    for (const std::string& kWritten : kOptions.m_kWatchWriting)
    {
        VoHostFileIdentity kIdentity;
        if (!VoGetHostFileIdentity(VoSystemTextToPath(kWritten), kIdentity))
            continue;
        for (VoHostFile& kFile : kReport.m_kFiles)
        {
            VoHostFileIdentity kOther;
            if (!kFile.m_kPath.empty() &&
                VoGetHostFileIdentity(ToPath(kFile.m_kPath), kOther) && kOther == kIdentity)
            {
                kFile.m_kLogEntries.push_back(
                    "VoMaterialHost: the file was still being written when this pass ran");
            }
        }
    }
}

// Returns 1 when the watch cannot start or go on, the stop status if there is one, and otherwise
// 0. A pass's own status is just reported and does not end the watch, unless it is negative, which
// means that the pass could not be run.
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
    if (bPolling)
        fprintf(stderr, "VoMaterialHost: polling every %u ms (VO_HOST_WATCH_POLL)\n",
            uiInterval);
    else
        uiInterval = VO_HOST_WATCH_POLL_MS;

    // Comes before the state file is made, so that an interrupt is noticed by the loop's checks
    // and the way out still removes the file.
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
    // Empty until a pass has told its working directory through the state file, so the first watch
    // excludes nothing by path.
    std::string kExcluded;
    VoHostWatchFilter kFilter(kOptions.m_kMaterialPath, kOptions.m_kIgnorePatterns,
        kOptions.m_kJUnitFile);
    int iStatus = 0;
    VoHostPath kStillWritten;  // a file still being written when the pass had to run
    for (unsigned int uiPass = 1; !VoHostInterrupted(); ++uiPass)
    {
        // The watch is set up before the pass runs: a change made while it runs is seen.
        size_t stWatched = 0;
        // A new waiter for every pass also picks up directories made since the last one. A change
        // between the end of the old wait and this point needs no report, because the pass about
        // to run reads it.
        std::unique_ptr<VoHostChangeWaiter> pkWaiter =
            MakeWaiter(kRoots, kExcluded, kFilter, bPolling, uiInterval, stWatched);
        std::vector<std::string> kPassArguments{"--watch-pass", std::to_string(uiPass),
            "--watch-state", kStateFile};
        // The pass's report says which file was still being written; a path that the
        // system's text cannot hold is told on standard error only.
        const std::string kWritten = VoPathToSystemText(kStillWritten);
        if (!kWritten.empty())
            kPassArguments.insert(kPassArguments.end(), {"--watch-writing", kWritten});
        const int iPassStatus = VoRunHostPassProcess(kPassArguments, kArguments, kError);
        if (iPassStatus < 0)
        {
            fprintf(stderr, "VoMaterialHost: cannot run pass %u: %s\n", uiPass,
                kError.c_str());
            iStatus = 1;
            break;
        }
        if (VoHostStopStatus() != 0)
            break;
        // The pass may have made the JUnit file: its changes are the host's own.
        kFilter.LearnOwnFiles();
        std::string kText;
        VoHostPassState kState;
        bool bChangedMeanwhile = false;
        // The number must be this pass's own: a pass that ended before writing its state leaves
        // the earlier one in the file, and its roots must not be taken for new.
        if (VoReadHostStateFile(kStateFile, kText, kError) &&
            VoReadHostPassState(kText, kState) && kState.m_uiPass == uiPass)
        {
            if (!SameRoots(kRoots, kState.m_kWatchRoots) ||
                kExcluded != kState.m_kWorkingDirectory)
            {
                // The new watch is set up before the old one is asked: a change made in
                // between is seen by one of them.
                kRoots = kState.m_kWatchRoots;
                kExcluded = kState.m_kWorkingDirectory;
                std::unique_ptr<VoHostChangeWaiter> pkNew =
                    MakeWaiter(kRoots, kExcluded, kFilter, bPolling, uiInterval, stWatched);
                // A wait of 0 asks the old waiter for what it has already seen. If that is a
                // change, the long wait below is skipped and the new waiter goes straight to
                // settling.
                bChangedMeanwhile = pkWaiter->Wait(0) == VoHostChangeWaiter::CHANGED;
                pkWaiter = std::move(pkNew);
            }
        }
        else
        {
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

        // A change, then quiet with every writer done: the next pass.
        VoHostChangeWaiter::Result eResult = VoHostChangeWaiter::CHANGED;
        // The longest wait is 4294967295 ms, about 49.7 days; its QUIET merely starts another.
        // When bChangedMeanwhile is set, eResult keeps its CHANGED.
        while (
            !bChangedMeanwhile && (eResult = pkWaiter->Wait(~0u)) == VoHostChangeWaiter::QUIET)
        {
        }
        if (eResult == VoHostChangeWaiter::CHANGED)
            eResult = Settle(*pkWaiter, kStillWritten);
        // After a failed notification the loop goes on to another pass at once, which covers
        // changes that were missed, and MakeWaiter then builds a poller.
        if (eResult == VoHostChangeWaiter::FAILED && !bPolling)
        {
            fprintf(stderr, "VoMaterialHost: polling every %u ms from now on\n", uiInterval);
            bPolling = true;
        }
        if (eResult == VoHostChangeWaiter::BROKEN)
        {
            fputs("VoMaterialHost: the watch cannot wait for changes and ends\n", stderr);
            iStatus = 1;
            break;
        }
    }
    // Every way out of the loop comes through here, so the state file is removed after a break as
    // well.
    VoRemoveHostStateFile(kStateFile);
    // A stop status takes precedence over iStatus and over the message for an interrupt.
    if (VoHostStopStatus() != 0)
    {
        fprintf(stderr, "VoMaterialHost: stopped; the watch ends with status %d\n",
            VoHostStopStatus());
        return VoHostStopStatus();
    }
    if (VoHostInterrupted())
        fputs("VoMaterialHost: interrupted; the watch ends\n", stderr);
    return iStatus;
}
