#ifndef VOHOSTPASS_H
#define VOHOSTPASS_H

// One pass of --watch: what a pass keeps of its report for the next pass to compare with
// (written to a file between the passes, which run in processes of their own), and what
// changed from one pass to the next.

#include "VoHostReport.h"

#include <map>
#include <string>
#include <vector>

class VoJsonWriter;

struct VoHostPassFile
{
    VoHostLibraryKind m_eKind = VO_HOST_PARSER_LIBRARY;
    std::string m_kPath;  // empty for a kind's left-out entry
    VoHostFileResult m_eResult = VO_HOST_FILE_LOADED;
    std::string m_kReason;  // VoGetHostFileReason with line feeds; empty: none
};

struct VoHostPassLookup
{
    std::string m_kName;
    bool m_bFound = false;
    std::string m_kLibraryFile;  // the answering library's file when found
};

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

// Writes kText to the file the system's text kPath names, replacing it; false with
// kError (the system's reason) when it cannot. Reads a whole file likewise.
bool VoWriteHostFile(const std::string& kPath, const std::string& kText, std::string& kError);
bool VoReadHostFile(const std::string& kPath, std::string& kText, std::string& kError);

enum VoHostChangeKind
{
    VO_HOST_APPEARED,
    VO_HOST_WENT_AWAY,
    VO_HOST_CHANGED
};

// A file (known by its kind and path) that appeared, went away, or whose result or
// reason changed.
struct VoHostFileChange
{
    VoHostChangeKind m_eChange = VO_HOST_CHANGED;
    VoHostPassFile m_kBefore;  // as the earlier pass saw it; unset when it appeared
    VoHostPassFile m_kAfter;   // as the later pass saw it; unset when it went away
};

// A description name that appeared, went away or is answered by another library now.
struct VoHostDescriptionChange
{
    VoHostChangeKind m_eChange = VO_HOST_CHANGED;
    std::string m_kName;
    std::string m_kBefore;  // the library file that answered it; empty when it appeared
    std::string m_kAfter;   // empty when it went away
};

// A lookup whose answer changed (found or not, or the library that answers it).
struct VoHostLookupChange
{
    VoHostPassLookup m_kBefore;
    VoHostPassLookup m_kAfter;
};

struct VoHostChanges
{
    unsigned int m_uiSincePass = 0;  // the pass compared with
    std::vector<VoHostFileChange> m_kFiles;
    std::vector<VoHostDescriptionChange> m_kDescriptions;
    std::vector<VoHostLookupChange> m_kLookups;

    size_t GetCount() const;
};

// What changed from kBefore to kAfter: files in kAfter's order, then those gone in
// kBefore's; descriptions by name; lookups by their place on the command line.
VoHostChanges VoCompareHostPasses(const VoHostPassState& kBefore,
    const VoHostPassState& kAfter);

// Writes the value of the member "changes".
void VoWriteHostChangesJson(VoJsonWriter& kJson, const VoHostChanges& kChanges);

// The text output of a pass after the first: a heading with the pass, the number of
// changes and the exit status, then one line per change.
std::string VoFormatHostChanges(unsigned int uiPass, const VoHostChanges& kChanges,
    int iExitStatus);

#endif
