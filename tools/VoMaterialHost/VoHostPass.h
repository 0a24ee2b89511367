#ifndef VOHOSTPASS_H
#define VOHOSTPASS_H

// One pass of --watch: what a pass keeps of its report for the next pass to compare with
// (written to a file between the passes, which run in processes of their own), and what
// changed from one pass to the next (the report's VoHostChanges, which the report's
// writers show).

#include "VoHostReport.h"

#include <map>
#include <string>
#include <vector>

struct VoHostPassState
{
    unsigned int m_uiPass = 0;
    // What the passes walk, as the engine received it: the material path, the material
    // directory (when one is set) and the shader program directories.
    std::vector<std::string> m_kWatchRoots;
    std::string m_kWorkingDirectory;  // the caches' directory, which is not watched
    std::vector<VoHostPassFile> m_kFiles;
    std::map<std::string, std::string> m_kDescriptions;  // name: the answering library
    std::vector<VoHostPassLookup> m_kLookups;
};

// What kReport keeps for the next pass; its descriptions come from m_kDescriptions (the
// program lists them in every watch pass).
VoHostPassState VoGetHostPassState(const VoHostReport& kReport);

// The state as text for the file between passes, and read back; reading fails (false)
// on any text that the writer does not give.
std::string VoWriteHostPassState(const VoHostPassState& kState);
bool VoReadHostPassState(const std::string& kText, VoHostPassState& kState);

// What changed from kBefore to kAfter: files in kAfter's order, then those gone in
// kBefore's; descriptions by name; lookups by their place on the command line.
VoHostChanges VoCompareHostPasses(const VoHostPassState& kBefore,
    const VoHostPassState& kAfter);

#endif
