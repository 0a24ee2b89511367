// Times VoMaterialToolkit::GetMaterialDesc against std::unordered_map<std::string, ...>::find
// over the same names, in one process:
//
//   VoCatalogueBenchmark
//
// For catalogues of 10, 100 and 1,000 recorded names (offered by ten material libraries
// of the stand-in engine), hits look up every recorded name; misses look up as many names
// that no library offers. Each side runs several rounds after a warm-up; the table gives
// the median nanoseconds per lookup and the ratio. A miss in the catalogue walks every
// description of every loaded library, each step an engine call. The stand-in engine's
// call log stays off, as in any program that does not ask for it, so the figures are
// the toolkit's own walk and the stand-in's plain calls.

#include <VoMainStandIn.h>
#include <VoMaterialLibrary.h>
#include <VoMaterialToolkit.h>

#include <algorithm>
#include <chrono>
#include <stdint.h>
#include <stdio.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
const unsigned int LIBRARY_COUNT = 10;
const unsigned int ROUNDS = 9;
// Lookups per round and side: enough for a steady figure, few enough for the misses.
const unsigned int HIT_LOOKUPS = 200000;
const unsigned int MISS_LOOKUPS = 2000;

volatile uintptr_t g_uiSink = 0;  // keeps the lookups from being optimised away

template <class Lookup>
double MedianNanoseconds(unsigned int uiLookups, Lookup kLookup)
{
    kLookup(uiLookups / 10 + 1);  // warm-up
    std::vector<double> kRounds;
    for (unsigned int ui = 0; ui < ROUNDS; ++ui)
    {
        auto kStart = std::chrono::steady_clock::now();
        kLookup(uiLookups);
        auto kEnd = std::chrono::steady_clock::now();
        kRounds.push_back(
            std::chrono::duration<double, std::nano>(kEnd - kStart).count() / uiLookups);
    }
    std::sort(kRounds.begin(), kRounds.end());
    return kRounds[kRounds.size() / 2];
}

struct Row
{
    double m_dCatalogue;
    double m_dStandard;
};

void PrintRow(const char* pcKind, unsigned int uiNames, const Row& kRow)
{
    printf("%-6s %6u %14.1f %14.1f %8.2f\n", pcKind, uiNames, kRow.m_dCatalogue,
        kRow.m_dStandard, kRow.m_dCatalogue / kRow.m_dStandard);
}
}

int main()
{
    printf("GetMaterialDesc against std::unordered_map<std::string, ...>::find, "
           "ns per lookup (median of %u rounds)\n",
        ROUNDS);
    printf("%-6s %6s %14s %14s %8s\n", "lookup", "names", "catalogue", "unordered_map",
        "ratio");
    bool bAllFound = true;
    for (unsigned int uiNames : {10u, 100u, 1000u})
    {
        VoMainStandIn::Reset();
        std::vector<std::string> kNames;
        std::vector<std::string> kMissing;
        for (unsigned int ui = 0; ui < uiNames; ++ui)
        {
            kNames.push_back("Material" + std::to_string(ui));
            kMissing.push_back("Absent" + std::to_string(ui));
        }
        for (unsigned int uiLibrary = 0; uiLibrary < LIBRARY_COUNT; ++uiLibrary)
        {
            std::vector<std::string> kOffered;
            for (unsigned int ui = uiLibrary; ui < uiNames; ui += LIBRARY_COUNT)
                kOffered.push_back(kNames[ui]);
            VoMainStandIn::AddMaterialLibrary(("library" + std::to_string(uiLibrary) + ".dlm")
                                                  .c_str(),
                kOffered);
        }

        VoMaterialToolkit* pkToolkit = VoMaterialToolkit::CreateToolkit();
        std::unordered_map<std::string, VoShaderDesc*> kStandard;
        for (const std::string& kName : kNames)
        {
            VoShaderDesc* pkDesc = pkToolkit ? pkToolkit->GetMaterialDesc(kName.c_str()) : 0;
            bAllFound = bAllFound && pkDesc;
            kStandard[kName] = pkDesc;
        }

        auto kCatalogue = [&](const std::vector<std::string>& kQueries) {
            return [&, pkToolkit](unsigned int uiLookups) {
                for (unsigned int ui = 0; ui < uiLookups; ++ui)
                {
                    g_uiSink = g_uiSink +
                        reinterpret_cast<uintptr_t>(pkToolkit->GetMaterialDesc(
                            kQueries[ui % kQueries.size()].c_str()));
                }
            };
        };
        auto kStandardFind = [&](const std::vector<std::string>& kQueries) {
            return [&](unsigned int uiLookups) {
                for (unsigned int ui = 0; ui < uiLookups; ++ui)
                {
                    auto kIt = kStandard.find(kQueries[ui % kQueries.size()]);
                    g_uiSink = g_uiSink +
                        reinterpret_cast<uintptr_t>(kIt == kStandard.end() ? 0 : kIt->second);
                }
            };
        };
        if (pkToolkit)
        {
            PrintRow("hit", uiNames,
                Row{MedianNanoseconds(HIT_LOOKUPS, kCatalogue(kNames)),
                    MedianNanoseconds(HIT_LOOKUPS, kStandardFind(kNames))});
            PrintRow("miss", uiNames,
                Row{MedianNanoseconds(MISS_LOOKUPS, kCatalogue(kMissing)),
                    MedianNanoseconds(HIT_LOOKUPS, kStandardFind(kMissing))});
        }
        VoMaterialToolkit::DestroyToolkit();
    }
    VoMainStandIn::Reset();
    if (!bAllFound)
    {
        fputs("VoCatalogueBenchmark: a recorded name was not found\n", stderr);
        return 1;
    }
    return 0;
}
