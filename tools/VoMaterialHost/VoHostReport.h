#ifndef VOHOSTREPORT_H
#define VOHOSTREPORT_H

// The model of one run of the host program: what the load came to (files, kinds,
// results, reasons, lookups, boxes, log) and, in a watch, what changed since the pass
// before. The text report, the JSON, the JUnit report and the pass comparison each read
// it; none of them depends on another.

#include "VoHostOptions.h"
#include "VoHostScene.h"

#include <memory>
#include <string>
#include <vector>

// A log entry or a message box, as the engine's output listener received it.
struct VoHostEvent
{
    bool m_bBox;
    std::string m_kTitle;  // empty for a log entry
    std::string m_kText;
};

// The library files of one kind that the toolkit handed to the engine, and how they
// fared. For parser libraries "loaded" counts those that parsed at least one shader.
// The counts are added with VoAddCapped.
struct VoHostKindCount
{
    unsigned long long m_ullFound = 0;
    unsigned long long m_ullLoaded = 0;
    unsigned long long m_ullFailed = 0;
    unsigned long long m_ullShadersParsed = 0;  // parser libraries only
    unsigned long long m_ullLeftOut = 0;        // entries the toolkit's search left out
};

// The seconds from dStart (VoHostMonotonicSeconds) until now.
double VoHostSecondsSince(double dStart);

// Adds ullAmount to ullTotal; a sum beyond the type's range stays at its largest value
// instead of wrapping.
void VoAddCapped(unsigned long long& ullTotal, unsigned long long ullAmount);

enum VoHostLibraryKind
{
    VO_HOST_PARSER_LIBRARY,
    VO_HOST_SHADER_LIBRARY,
    VO_HOST_MATERIAL_LIBRARY
};

// What came of one library file. A parser library that ran and parsed no shader is
// "parsed none"; what the toolkit's search found but could not hand to the engine is
// "left out".
enum VoHostFileResult
{
    VO_HOST_FILE_LOADED,
    VO_HOST_FILE_FAILED,
    VO_HOST_FILE_PARSED_NONE,
    VO_HOST_FILE_LEFT_OUT
};

// One library file and its result. Its reason is what the log received about the file:
// for a file handed to the engine, the entries written while the engine handled it (the
// system's loader message, a shader error), in order. No entry: no reason. A left-out
// entry stands for all that one kind's search left out (its kind's count gives how
// much): the search hands out no paths of what it leaves out, so its path is empty, and
// its reason is the search's log entry, which names the first.
// The kind as the JSON names it: "parser", "shader" or "material".
const char* VoGetHostKindName(VoHostLibraryKind eKind);

// The result as the JSON names it (bJson), or as the text summary words it.
const char* VoGetHostResultName(VoHostFileResult eResult, bool bJson);

struct VoHostFile
{
    VoHostLibraryKind m_eKind = VO_HOST_PARSER_LIBRARY;
    std::string m_kPath;  // as the engine received it; empty for a left-out entry
    VoHostFileResult m_eResult = VO_HOST_FILE_LOADED;
    unsigned int m_uiShadersParsed = 0;  // parser libraries handed to the engine only
    std::vector<std::string> m_kLogEntries;
    double m_dSeconds = 0;  // how long the engine took to handle it
};

struct VoHostMaterialLibrary
{
    std::string m_kFile;
    std::vector<std::string> m_kDescriptions;
};

struct VoHostLookup
{
    std::string m_kName;
    int m_iLibrary = -1;    // index of the library whose description was found; -1: none
    double m_dSeconds = 0;  // how long the lookup took
};

// One --app-string: what SetAppStringForMaterialDesc answered, and what
// GetAppStringForMaterialDesc gave back afterwards.
struct VoHostAppString
{
    std::string m_kName;
    std::string m_kText;
    bool m_bStored = false;
    bool m_bReadBack = false;  // false: the toolkit answered null
    std::string m_kReadBack;
};

// One description of one material library, in the order GetMaterialDesc searches.
struct VoHostListedDescription
{
    std::string m_kName;
    int m_iLibrary = -1;
    int m_iShadowedBy = -1;  // the library whose description answers the name; -1: this one
};

// A library file as a pass keeps it for the next pass to compare with, and as a change
// shows it.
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

// The exit status when a report could not be written: standard output or the JUnit
// file (a full disk, a folder that cannot be written).
const int VO_HOST_EXIT_UNWRITTEN = 3;

struct VoHostReport
{
    VoHostOptions m_kOptions;
    long long m_llStartTime = 0;  // when the run began, in seconds since 1970 (UTC)
    std::vector<VoHostEvent> m_kEvents;
    bool m_bLoaded = false;  // what LoadFromDLL answered
    VoHostKindCount m_kParsers;
    VoHostKindCount m_kShaders;
    VoHostKindCount m_kMaterials;
    std::vector<VoHostFile> m_kFiles;  // in the order the toolkit handed them to the engine
    std::vector<std::string> m_kRegisteredShaderLibraries;
    std::vector<VoHostMaterialLibrary> m_kMaterialLibraries;  // in index order
    std::vector<std::string> m_kShaderProgramDirectories;
    std::string m_kWorkingDirectory;
    std::vector<VoHostLookup> m_kLookups;
    std::vector<VoHostAppString> m_kAppStrings;
    std::vector<VoHostListedDescription> m_kDescriptions;  // with --list only
    VoHostScene m_kScene;
    unsigned int m_uiPass = 0;  // the pass of --watch; 0 outside a watch
    // What changed since the pass before; null in the first pass and outside a watch.
    std::shared_ptr<const VoHostChanges> m_pkChanges;
    bool m_bReportUnwritten = false;  // the JUnit report could not be written

    // VO_HOST_EXIT_UNWRITTEN when the JUnit report could not be written; else 0 when
    // LoadFromDLL succeeded, every name was found, every application string was stored
    // and, when the scene ran, both helpers answered true; 1 otherwise, and also when
    // --require-libraries is given and no library file was found.
    int GetExitStatus() const;
};

// The line for standard error when the material path holds no library file of any kind,
// a warning or (with --require-libraries) an error, with its line feed; empty when some
// library file was found.
std::string VoGetHostNoLibraryMessage(const VoHostReport& kReport);

// The file's log entries as one text: in order, separated by pcSeparator, without their
// final line breaks; an entry that ends in ": " leads into the next one and is not
// separated from it (the toolkit logs "ERROR: " before a shader error's text). Empty
// when the log received nothing about the file.
std::string VoGetHostFileReason(const VoHostFile& kFile, const char* pcSeparator);

// kPath (a file's path as the engine received it) relative to the material path, with
// '/' as its separator ('\\' and '/' both separate): the same on every machine and in
// every workspace. False when kPath does not lie below the material path (an empty
// path, as of a left-out entry, never does).
bool VoGetHostRelativePath(const std::string& kMaterialPath, const std::string& kPath,
    std::string& kRelative);

// The program's version: the project's.
const char* VoGetHostToolVersion();

#endif
