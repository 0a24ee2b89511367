// Times VoMaterialHelpers::RegisterMaterials over scenes whose materials all fail, the
// case of a large scene whose material libraries did not load:
//
//   VoSceneBenchmark [NAMES...]     default: 1000 10000 100000
//
// For each count N the scene holds N distinct material names, each in two slots (so
// that every name is also met once when it is already recorded), on geometries of 8
// slots below nodes of 100 children. Printed are the milliseconds of one call (the
// median of a few) and the nanoseconds per slot: a cost linear in the slots keeps the
// second figure flat as N grows, a quadratic one grows it with N.

#include <VoMainStandIn.h>
#include <VoMaterialHelpers.h>
#include <VoRenderer.h>
#include <VoScene.h>
#include <VoSystemStandIn.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace
{
const unsigned int SLOTS_PER_GEOMETRY = 8;
const unsigned int CHILDREN_PER_NODE = 100;

void DropOutput(VoOutputKind, const char*, const char*, void*) {}

// The median milliseconds of one RegisterMaterials over a scene of uiNames failing
// names; uiRounds runs, fewer for the slow ones.
double TimeScene(unsigned int uiNames, unsigned int uiSlots, bool& bFailedAsExpected)
{
    VoMainStandIn::Reset();
    std::vector<VoMaterial*> kMaterials;
    for (unsigned int ui = 0; ui < uiNames; ++ui)
        kMaterials.push_back(
            VoMainStandIn::CreateMaterial(("M" + std::to_string(ui)).c_str()));

    std::deque<VoGeometry> kGeometries(
        (uiSlots + SLOTS_PER_GEOMETRY - 1) / SLOTS_PER_GEOMETRY);
    for (unsigned int ui = 0; ui < uiSlots; ++ui)
        kGeometries[ui / SLOTS_PER_GEOMETRY].AddMaterialSlot(kMaterials[ui % uiNames]);
    std::deque<VoNode> kNodes(
        (kGeometries.size() + CHILDREN_PER_NODE - 1) / CHILDREN_PER_NODE);
    VoNode kRoot;
    for (size_t st = 0; st < kGeometries.size(); ++st)
        kNodes[st / CHILDREN_PER_NODE].SetAt(st % CHILDREN_PER_NODE, &kGeometries[st]);
    for (size_t st = 0; st < kNodes.size(); ++st)
        kRoot.SetAt(static_cast<unsigned int>(st), &kNodes[st]);

    VoRenderer kRenderer;
    std::vector<double> kRuns;
    double dTotal = 0.0;
    while (kRuns.size() < 5 && (kRuns.size() < 1 || dTotal < 2000.0))
    {
        auto kStart = std::chrono::steady_clock::now();
        bool bResult = VoMaterialHelpers::RegisterMaterials(&kRoot, &kRenderer);
        double dMilliseconds = std::chrono::duration<double, std::milli>(
            std::chrono::steady_clock::now() - kStart)
                                   .count();
        bFailedAsExpected = bFailedAsExpected && !bResult;
        kRuns.push_back(dMilliseconds);
        dTotal += dMilliseconds;
    }
    std::sort(kRuns.begin(), kRuns.end());
    VoMainStandIn::Reset();
    return kRuns[kRuns.size() / 2];
}
}

int main(int argc, char** argv)
{
    std::vector<unsigned int> kCounts;
    for (int i = 1; i < argc; ++i)
    {
        long lCount = strtol(argv[i], 0, 10);
        if (lCount <= 0)
        {
            fprintf(stderr, "usage: %s [NAMES...]\n", argv[0]);
            return 2;
        }
        kCounts.push_back(static_cast<unsigned int>(lCount));
    }
    if (kCounts.empty())
        kCounts = {1000, 10000, 100000};

    // The report of the failed names goes nowhere: it is not what is timed.
    VoSetOutputListener(&DropOutput, 0);
    printf(
        "RegisterMaterials over a scene whose materials all fail, each name in two slots\n");
    printf("%10s %10s %14s %14s\n", "names", "slots", "ms per call", "ns per slot");
    bool bFailedAsExpected = true;
    for (unsigned int uiNames : kCounts)
    {
        unsigned int uiSlots = 2 * uiNames;
        double dMilliseconds = TimeScene(uiNames, uiSlots, bFailedAsExpected);
        printf("%10u %10u %14.2f %14.1f\n", uiNames, uiSlots, dMilliseconds,
            dMilliseconds * 1e6 / uiSlots);
        fflush(stdout);
    }
    VoSetOutputListener(0, 0);
    if (!bFailedAsExpected)
    {
        fprintf(stderr, "RegisterMaterials answered true for a scene that fails\n");
        return 1;
    }
    return 0;
}
