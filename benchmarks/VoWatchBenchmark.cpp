// How soon a watch reports a rebuilt library, timed over whole processes: a copy of the
// sample tree is watched, and ROUNDS times a library is copied beside the tree and
// renamed into its library directory, as a build that writes its output elsewhere and
// moves it into place does. Timed is the span from the rename to the pass's line on
// standard output (a JSON object). Printed are the median and the 90th percentile of
//   - VoMaterialHost --watch --json, the host's own watch;
//   - entr -n -p VoMaterialHost --json, entr running the host once per change of the
//     library file, where entr is installed.
// Both run the same host (this build's, found beside this program, or HOST) on the same
// tree, one after the other; between renames each is left a pause to finish its pass.
//
//   VoWatchBenchmark [HOST]
//
// Exit status 0 when every rename was reported, 1 when one was not within a minute, 2
// when a program cannot run.

#include <VoSamplePaths.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace
{
const unsigned int ROUNDS = 30;
const int LINE_WAIT_MS = 60000;
const unsigned int PAUSE_MS = 300;  // between renames: the pass before is done by then

typedef std::chrono::steady_clock Clock;

// A program started with standard output and standard error into one pipe, read line
// by line; standard input from a pipe that is given kInput and closed.
class Child
{
public:
    bool Start(const std::vector<std::string>& kArguments, const std::string& kInput)
    {
        int aiOutput[2];
        int aiInput[2];
        if (pipe(aiOutput) != 0 || pipe(aiInput) != 0)
            return false;
        posix_spawn_file_actions_t kActions;
        posix_spawn_file_actions_init(&kActions);
        posix_spawn_file_actions_adddup2(&kActions, aiInput[0], 0);
        posix_spawn_file_actions_adddup2(&kActions, aiOutput[1], 1);
        posix_spawn_file_actions_adddup2(&kActions, aiOutput[1], 2);
        for (int iFile : {aiInput[0], aiInput[1], aiOutput[0], aiOutput[1]})
            posix_spawn_file_actions_addclose(&kActions, iFile);
        std::vector<std::string> kCopies = kArguments;
        std::vector<char*> kArgv;
        for (std::string& kArgument : kCopies)
            kArgv.push_back(&kArgument[0]);
        kArgv.push_back(0);
        const int iError =
            posix_spawnp(&m_iPid, kArgv[0], &kActions, 0, kArgv.data(), environ);
        posix_spawn_file_actions_destroy(&kActions);
        close(aiInput[0]);
        close(aiOutput[1]);
        m_iOutput = aiOutput[0];
        if (!kInput.empty() && write(aiInput[1], kInput.data(), kInput.size()) < 0)
            perror("write");
        close(aiInput[1]);
        return iError == 0;
    }

    ~Child()
    {
        if (m_iPid > 0)
        {
            kill(m_iPid, SIGTERM);
            int iStatus = 0;
            waitpid(m_iPid, &iStatus, 0);
        }
        if (m_iOutput >= 0)
            close(m_iOutput);
    }

    // The next line that starts with kStart (empty: any); false when none comes in time.
    bool LineStarting(const std::string& kStart, std::string& kLine)
    {
        for (;;)
        {
            const size_t stEnd = m_kPending.find('\n');
            if (stEnd != std::string::npos)
            {
                kLine = m_kPending.substr(0, stEnd);
                m_kPending.erase(0, stEnd + 1);
                if (kLine.compare(0, kStart.size(), kStart) == 0)
                    return true;
                continue;
            }
            struct pollfd kFile = {m_iOutput, POLLIN, 0};
            if (poll(&kFile, 1, LINE_WAIT_MS) <= 0)
                return false;
            char acBuffer[65536];
            const ssize_t iRead = read(m_iOutput, acBuffer, sizeof(acBuffer));
            if (iRead <= 0)
                return false;
            m_kPending.append(acBuffer, static_cast<size_t>(iRead));
        }
    }

    // The next line that holds kNeedle.
    bool LineHolding(const std::string& kNeedle)
    {
        std::string kLine;
        while (LineStarting("", kLine))
        {
            if (kLine.find(kNeedle) != std::string::npos)
                return true;
        }
        return false;
    }

private:
    pid_t m_iPid = -1;
    int m_iOutput = -1;
    std::string m_kPending;
};

// Prints the median and the 90th percentile of kTimes (milliseconds).
void PrintFigures(const char* pcName, std::vector<double> kTimes)
{
    std::sort(kTimes.begin(), kTimes.end());
    const size_t stCount = kTimes.size();
    const double dMedian = stCount % 2 ? kTimes[stCount / 2]
                                       : (kTimes[stCount / 2 - 1] + kTimes[stCount / 2]) / 2;
    printf("  %s: median %.0f ms, 90th percentile %.0f ms\n", pcName, dMedian,
        kTimes[(stCount * 9 + 9) / 10 - 1]);
}

void Pause(unsigned int uiMilliseconds)
{
    usleep(uiMilliseconds * 1000);
}

// Renames a copy of a library (the two sample libraries in turn, so that each pass has
// something to tell) into kTarget ROUNDS times; after each, waits for the pass's line
// and then for bDone's line (empty: none). False when a line does not come.
bool TimeRenames(Child& kChild, const fs::path& kStage, const fs::path& kTarget,
    const std::string& kDone, std::vector<double>& kTimes)
{
    const fs::path kLibraries = fs::path(VO_SAMPLE_MATERIAL_PATH) / "Lib" / "VC80";
    const fs::path akSources[] = {kLibraries / "Water" / "VoWaterMaterials.dlm",
        kLibraries / "VoStoneMaterials.dlm"};
    for (unsigned int ui = 0; ui < ROUNDS; ++ui)
    {
        fs::copy_file(akSources[ui % 2], kStage, fs::copy_options::overwrite_existing);
        Pause(PAUSE_MS);
        const Clock::time_point kStart = Clock::now();
        fs::rename(kStage, kTarget);
        std::string kLine;
        if (!kChild.LineStarting("{", kLine))
            return false;
        kTimes.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - kStart).count());
        if (!kDone.empty() && !kChild.LineHolding("pass " + std::to_string(ui + 2) + " done"))
            return false;
    }
    return true;
}

bool HaveProgram(const char* pcName)
{
    const std::string kCommand = std::string("command -v ") + pcName + " >/dev/null 2>&1";
    return system(kCommand.c_str()) == 0;
}
}

int main(int argc, char** argv)
{
    std::string kHost;
    if (argc > 1)
        kHost = argv[1];
    else
    {
        char acSelf[PATH_MAX];
        const ssize_t iLength = readlink("/proc/self/exe", acSelf, sizeof(acSelf) - 1);
        if (iLength > 0)
            kHost =
                (fs::path(std::string(acSelf, static_cast<size_t>(iLength))).parent_path() /
                    "VoMaterialHost")
                    .string();
    }
    if (access(kHost.c_str(), X_OK) != 0)
    {
        fprintf(stderr, "VoWatchBenchmark: no host program at %s\n", kHost.c_str());
        return 2;
    }
    const fs::path kWork = fs::temp_directory_path() /
        ("VoWatchBenchmark-" + std::to_string(static_cast<long>(getpid())));
    const fs::path kTree = kWork / "Materials";
    fs::create_directories(kWork);
    fs::copy(VO_SAMPLE_MATERIAL_PATH, kTree, fs::copy_options::recursive);
    const fs::path kTarget = kTree / "Lib" / "VC80" / "VoRebuilt.dlm";
    const fs::path kStage = kWork / "VoRebuilt.dlm";
    fs::copy_file(fs::path(VO_SAMPLE_MATERIAL_PATH) / "Lib" / "VC80" / "VoStoneMaterials.dlm",
        kTarget);
    printf("%u renames of a library into a watched copy of the sample tree; from the rename "
           "to the pass's line:\n",
        ROUNDS);

    int iStatus = 0;
    {
        std::vector<double> kTimes;
        Child kWatch;
        std::string kLine;
        if (!kWatch.Start({kHost, "--watch", "--json", "--find", "Stone", kTree.string()},
                "") ||
            !kWatch.LineStarting("{", kLine) || !kWatch.LineHolding("pass 1 done") ||
            !TimeRenames(kWatch, kStage, kTarget, "done", kTimes))
        {
            fprintf(stderr, "VoWatchBenchmark: the host's watch did not report a rename\n");
            iStatus = 1;
        }
        else
            PrintFigures("VoMaterialHost --watch", kTimes);
    }
    if (!HaveProgram("entr"))
        printf("  entr: not installed\n");
    else
    {
        std::vector<double> kTimes;
        Child kEntr;
        if (!kEntr.Start({"entr", "-n", "-p", kHost, "--json", "--find", "Stone",
                             kTree.string()},
                kTarget.string() + "\n"))
        {
            fprintf(stderr, "VoWatchBenchmark: entr cannot run\n");
            iStatus = 2;
        }
        else
        {
            // entr is given a moment to set up its watch: it prints nothing when ready.
            Pause(1000);
            if (!TimeRenames(kEntr, kStage, kTarget, "", kTimes))
            {
                fprintf(stderr, "VoWatchBenchmark: entr did not report a rename\n");
                iStatus = 1;
            }
            else
                PrintFigures("entr + VoMaterialHost", kTimes);
        }
    }
    std::error_code kError;
    fs::remove_all(kWork, kError);
    return iStatus;
}
