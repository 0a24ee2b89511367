#ifndef VOHOSTOPTIONS_H
#define VOHOSTOPTIONS_H

// The host program's command line: [options] [material path].

#include <string>
#include <vector>

// What the program runs on when no material path is given: the sample tree that comes
// with it.
struct VoHostDefaults
{
    std::string m_kMaterialPath;
    std::string m_kMaterialDirectory;
    std::vector<std::string> m_kLookupNames;
};

// One --app-string NAME=TEXT.
struct VoHostAppStringOption
{
    std::string m_kName;
    std::string m_kText;
};

struct VoHostOptions
{
    std::string m_kMaterialPath;
    bool m_bSetMaterialDirectory = false;  // SetMaterialDirectory runs only when true
    std::string m_kMaterialDirectory;
    bool m_bAppendSubdirectory = false;
    std::vector<std::string> m_kLookupNames;
    std::vector<VoHostAppStringOption> m_kAppStrings;  // set after the lookups, in order
    bool m_bListDescriptions = false;                  // --list
    bool m_bMessageBoxes = false;
    bool m_bJson = false;
    bool m_bScene = false;  // run VoMaterialHelpers over the host's scene (VoHostScene.h)
    bool m_bRequireLibraries = false;  // a material path without libraries is an error
    std::string m_kJUnitFile;          // --junit FILE; empty: no JUnit report
    bool m_bWatch = false;             // --watch
    // --ignore PATTERN (repeatable): what a watch leaves aside, globs matched against the
    // path relative to the material path (see VoMatchHostGlob).
    std::vector<std::string> m_kIgnorePatterns;
    // Set in a pass that a watching host runs in a process of its own (--watch-pass N
    // --watch-state FILE): the pass's number and the file that holds the pass before's
    // state, which the pass replaces with its own.
    unsigned int m_uiWatchPass = 0;
    std::string m_kWatchStateFile;
    // --watch-writing FILE (repeatable): a file that the watch found still being written
    // when it gave up waiting and ran the pass.
    std::vector<std::string> m_kWatchWriting;
};

enum VoHostCommand
{
    VO_HOST_RUN,
    VO_HOST_HELP,
    VO_HOST_VERSION,
    VO_HOST_USAGE_ERROR
};

// The longest material path whose library directory (the path, then "\Lib\VC80\") fits
// the toolkit's 260-byte buffer.
const size_t VO_HOST_MAX_MATERIAL_PATH = 249;

// Reads the arguments (without the program name) into kOptions. An option that takes a
// value takes it from the next argument or after '=' (--find=NAME); "-h" is "--help".
// Without a material path the defaults' path is used, with the defaults' material
// directory unless --material-dir is given and the defaults' names unless --find is. A
// usage error leaves its message, one line without the program name, in kError. The
// material path and the material directory must name existing directories (backslashes
// count as separators).
VoHostCommand VoParseHostOptions(const std::vector<std::string>& kArguments,
    const VoHostDefaults& kDefaults, VoHostOptions& kOptions, std::string& kError);

// The text of --help.
const char* VoGetHostUsage();

#endif
