// Times two whole processes that load the same tree of material libraries, each of which
// imports a library beside it:
//   - VoLoadMaterials, VoMaterialToolkit::LoadFromDLL over the tree: the finder's three
//     searches, and the engine stand-in's loader, which checks each plugin and the
//     libraries it imports before dlopen;
//   - VoRawLoad, written in C: dlopen, the entry point and dlclose over the same files,
//     named on its command line.
// Both are built beside this program, started with posix_spawn and waited for, their
// output going to a file. The tree holds DIRECTORY_COUNT folders below Lib/VC80, each
// with LIBRARIES_PER_DIRECTORY copies of the sample's Fabric/VoFabricMaterials.dlm and
// one of the library it imports, in a temporary folder removed afterwards.
//
//   VoLoadBenchmark [SAMPLE_LIBRARY_DIRECTORY]   (default: this build's sample tree)
//
// First each runs once and must load every library; then both run ROUNDS times,
// alternating, after a few warm-up rounds. Printed are each one's median time and the
// median of the ratios taken within each round. Exit status 0, or 2 when a program
// cannot run or loads fewer libraries.

#include "VoProcessTiming.h"

#include <VoSamplePaths.h>

#include <fstream>
#include <iterator>
#include <stdlib.h>
#include <string.h>

namespace
{
const unsigned int DIRECTORY_COUNT = 20;
const unsigned int LIBRARIES_PER_DIRECTORY = 10;
const unsigned int WARM_UP_ROUNDS = 3;
const unsigned int ROUNDS = 25;

bool Copy(const std::string& kFrom, const std::string& kTo)
{
    std::ifstream kIn(kFrom, std::ios::binary);
    std::ofstream kOut(kTo, std::ios::binary | std::ios::trunc);
    kOut << kIn.rdbuf();
    return kIn && kOut;
}

// The number the program printed in pcFile.
unsigned int ReadCount(const char* pcFile)
{
    unsigned int uiCount = 0;
    FILE* pkFile = fopen(pcFile, "r");
    if (pkFile)
    {
        if (fscanf(pkFile, "%u", &uiCount) != 1)
            uiCount = 0;
        fclose(pkFile);
    }
    return uiCount;
}
}

int main(int argc, char** argv)
{
    if (argc > 2)
    {
        fprintf(stderr, "usage: %s [SAMPLE_LIBRARY_DIRECTORY]\n", argv[0]);
        return 2;
    }
    const std::string kSample =
        argc == 2 ? argv[1] : std::string(VO_SAMPLE_MATERIAL_PATH) + "/Lib/VC80";
    std::string kRoot;
    if (!VoMakeTempFolder("VoLoadBenchmark-", kRoot))
        return 2;

    // The tree, and the same files for the C loop.
    VoTimedProgram kToolkit = {"LoadFromDLL", {VoOwnDirectory() + "/VoLoadMaterials", kRoot},
        {}};
    VoTimedProgram kRaw = {"dlopen loop", {VoOwnDirectory() + "/VoRawLoad"}, {}};
    bool bBuilt = mkdir((kRoot + "/Lib").c_str(), 0755) == 0 &&
        mkdir((kRoot + "/Lib/VC80").c_str(), 0755) == 0;
    for (unsigned int uiDirectory = 0; bBuilt && uiDirectory < DIRECTORY_COUNT; ++uiDirectory)
    {
        const std::string kDirectory = kRoot + "/Lib/VC80/Set" + std::to_string(uiDirectory);
        bBuilt = mkdir(kDirectory.c_str(), 0755) == 0 &&
            Copy(kSample + "/Fabric/" VO_SAMPLE_SHIPPED_IMPORT,
                kDirectory + "/" VO_SAMPLE_SHIPPED_IMPORT);
        for (unsigned int ui = 0; bBuilt && ui < LIBRARIES_PER_DIRECTORY; ++ui)
        {
            const std::string kFile = kDirectory + "/Material" + std::to_string(ui) + ".dlm";
            bBuilt = Copy(kSample + "/Fabric/VoFabricMaterials.dlm", kFile);
            kRaw.m_kArguments.push_back(kFile);
        }
    }
    int iResult = 0;
    const unsigned int uiExpected = DIRECTORY_COUNT * LIBRARIES_PER_DIRECTORY;
    if (!bBuilt)
    {
        fprintf(stderr, "cannot build the tree in %s from %s\n", kRoot.c_str(),
            kSample.c_str());
        iResult = 2;
    }
    const std::string kOutput = kRoot + "/output";
    for (VoTimedProgram* pkProgram : {&kToolkit, &kRaw})
    {
        double dIgnored = 0.0;
        if (iResult == 0 &&
            (!VoRunTimed(*pkProgram, kOutput.c_str(), dIgnored) ||
                ReadCount(kOutput.c_str()) != uiExpected))
        {
            fprintf(stderr, "%s did not load the %u libraries of %s\n", pkProgram->m_pcName,
                uiExpected, kRoot.c_str());
            iResult = 2;
        }
    }
    if (iResult == 0)
    {
        for (unsigned int uiRound = 0; uiRound < WARM_UP_ROUNDS + ROUNDS; ++uiRound)
        {
            for (VoTimedProgram* pkProgram : {&kToolkit, &kRaw})
            {
                double dMilliseconds = 0.0;
                VoRunTimed(*pkProgram, kOutput.c_str(), dMilliseconds);
                if (uiRound >= WARM_UP_ROUNDS)
                    pkProgram->m_kMilliseconds.push_back(dMilliseconds);
            }
        }
        std::vector<double> kRatios;
        for (unsigned int ui = 0; ui < ROUNDS; ++ui)
            kRatios.push_back(kToolkit.m_kMilliseconds[ui] / kRaw.m_kMilliseconds[ui]);
        printf("%u material libraries with an import each, whole processes, %u rounds, warm "
               "cache:\n",
            uiExpected, ROUNDS);
        printf("  LoadFromDLL: %8.2f ms\n", VoMedian(kToolkit.m_kMilliseconds));
        printf("  dlopen loop: %8.2f ms\n", VoMedian(kRaw.m_kMilliseconds));
        printf("  median ratio: %5.2f  (goal: 1.15 or less)\n", VoMedian(kRatios));
    }
    VoRemoveTree(kRoot.c_str());
    return iResult;
}
