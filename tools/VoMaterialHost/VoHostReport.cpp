/*
 * Turns a filled VoHostReport into what the host program shows: a line or block per event, a text
 * summary, one JSON object, and the exit status. The code only reads the report, so its parts can
 * be called in any order once the report is complete. Both the summary and the JSON draw on the
 * same helpers for kind names, result names and file reasons, and differ in how they word, join
 * and leave out parts. Libraries are referred to by their index in m_kMaterialLibraries, with a
 * negative index for none, so that vector's order must still be the one the lookups and
 * descriptions were recorded with.
 */
#include "VoHostReport.h"

#include "VoHostPass.h"
#include "VoJsonWriter.h"

#include <VoMaterialToolkitVersion.h>

namespace
{
// kText with every line after the first indented by kIndent, and one final line feed.
std::string Indented(const std::string& kText, const std::string& kIndent)
{
    // Works on a copy stripped of all its final line feeds, so the single one added at the end is
    // never doubled and no indented blank line trails. With an indent of two spaces, "a\nb\n\n"
    // becomes "a\n  b\n"; an empty text becomes just "\n".
    std::string kBody = kText;
    while (!kBody.empty() && kBody.back() == '\n')
        kBody.pop_back();
    std::string kOut;
    for (char cChar : kBody)
    {
        kOut += cChar;
        if (cChar == '\n')
            kOut += kIndent;
    }
    return kOut + "\n";
}

// A heading with the number of items, then one indented line per item.
std::string Listed(const char* pcHeading, const std::vector<std::string>& kItems)
{
    // The heading is printed even for an empty list, as "heading: 0", so a reader can tell "none"
    // from "not reported". Items must hold no line feed of their own, since nothing here indents a
    // second line.
    std::string kOut =
        std::string("  ") + pcHeading + ": " + std::to_string(kItems.size()) + "\n";
    for (const std::string& kItem : kItems)
        kOut += "    " + kItem + "\n";
    return kOut;
}

// The word is appended as given, without a plural; callers put punctuation into it and pick the
// singular themselves where it matters.
std::string Count(unsigned long long ullCount, const char* pcWord)
{
    return std::to_string(ullCount) + " " + pcWord;
}

// An empty vector gives an empty array, not null, so a consumer can iterate over the member
// without a check.
void WriteStrings(VoJsonWriter& kJson, const char* pcKey,
    const std::vector<std::string>& kItems)
{
    kJson.Key(pcKey);
    kJson.BeginArray();
    for (const std::string& kItem : kItems)
        kJson.String(kItem);
    kJson.EndArray();
}

// Smaller unsigned types and size_t widen to unsigned long long here, so one helper serves counts,
// the format version and event positions.
void WriteCount(VoJsonWriter& kJson, const char* pcKey, unsigned long long ullCount)
{
    kJson.Key(pcKey);
    kJson.UnsignedNumber(ullCount);
}

// Returns a reference into kReport, so it is valid only as long as the report is. Any kind other
// than parser or shader yields the material counts.
const VoHostKindCount& KindCount(const VoHostReport& kReport, VoHostLibraryKind eKind)
{
    return eKind == VO_HOST_PARSER_LIBRARY ? kReport.m_kParsers
        : eKind == VO_HOST_SHADER_LIBRARY  ? kReport.m_kShaders
                                           : kReport.m_kMaterials;
}

// "library N, FILE" for a library index of the report.
std::string LibraryName(const VoHostReport& kReport, int iLibrary)
{
    // The index is not checked. A caller whose index may be -1 has to test it first, as the
    // summary does for lookups and for shadowing libraries.
    return "library " + std::to_string(iLibrary) + ", " +
        kReport.m_kMaterialLibraries[iLibrary].m_kFile;
}

// A library index under pcKey and its file under pcFileKey; null for both when none.
void WriteLibrary(VoJsonWriter& kJson, const VoHostReport& kReport, const char* pcKey,
    const char* pcFileKey, int iLibrary)
{
    // Both keys are written in either case, so the objects keep the same members whether or not a
    // library was found. The index is tested before it is used on the vector.
    kJson.Key(pcKey);
    if (iLibrary >= 0)
        kJson.Number(iLibrary);
    else
        kJson.Null();
    kJson.Key(pcFileKey);
    if (iLibrary >= 0)
        kJson.String(kReport.m_kMaterialLibraries[iLibrary].m_kFile);
    else
        kJson.Null();
}
}

const char* VoGetHostKindName(VoHostLibraryKind eKind)
{
    // There is no default label, which lets compilers that check for it warn when a new kind is
    // not handled; the return after the switch covers a value outside the enumeration.
    switch (eKind)
    {
    case VO_HOST_PARSER_LIBRARY: return "parser";
    case VO_HOST_SHADER_LIBRARY: return "shader";
    case VO_HOST_MATERIAL_LIBRARY: return "material";
    }
    return "unknown";
}

// The two wordings differ only for the results of more than one word: the JSON needs a single
// token such as "leftOut", the summary a readable phrase.
const char* VoGetHostResultName(VoHostFileResult eResult, bool bJson)
{
    switch (eResult)
    {
    case VO_HOST_FILE_LOADED: return "loaded";
    case VO_HOST_FILE_FAILED: return "failed";
    case VO_HOST_FILE_PARSED_NONE: return bJson ? "parsedNone" : "parsed no shaders";
    case VO_HOST_FILE_LEFT_OUT: return bJson ? "leftOut" : "left out";
    }
    return "unknown";
}

void VoAddCapped(unsigned long long& ullTotal, unsigned long long ullAmount)
{
    const unsigned long long ullLargest = ~0ull;
    // Compares with the room left instead of adding first, because an unsigned sum would already
    // have wrapped. With a total 3 below the largest value, adding 3 gives exactly the largest
    // value, while adding 5 is more than the room of 3 and is capped there.
    ullTotal = ullAmount > ullLargest - ullTotal ? ullLargest : ullTotal + ullAmount;
}

const char* VoGetHostToolVersion()
{
    return VOMATERIALTOOLKIT_VERSION;
}

std::string VoGetHostFileReason(const VoHostFile& kFile, const char* pcSeparator)
{
    std::string kReason;
    bool bLeadIn = false;  // the text so far ends in an entry that leads into the next
    // Each entry is taken by value because its line breaks are cut off below; the report's own
    // entries stay as logged.
    for (std::string kEntry : kFile.m_kLogEntries)
    {
        while (!kEntry.empty() && (kEntry.back() == '\n' || kEntry.back() == '\r'))
            kEntry.pop_back();
        // An entry of nothing but line breaks is dropped before the separator is added, so no
        // double separator appears. It also leaves bLeadIn alone, so a lead-in still joins the
        // next entry that has text.
        if (kEntry.empty())
            continue;
        if (!kReason.empty() && !bLeadIn)
            kReason += pcSeparator;
        kReason += kEntry;
        // Only line breaks were trimmed, so the space of ": " is still there to be recognised.
        // With "; " as separator, the entries "ERROR: ", "bad token\n" and "stopped" give "ERROR:
        // bad token; stopped".
        bLeadIn = kEntry.size() >= 2 && kEntry.compare(kEntry.size() - 2, 2, ": ") == 0;
    }
    return kReason;
}

int VoHostReport::GetExitStatus() const
{
    for (const VoHostLookup& kLookup : m_kLookups)
    {
        if (kLookup.m_iLibrary < 0)
            return 1;
    }
    for (const VoHostAppString& kAppString : m_kAppStrings)
    {
        if (!kAppString.m_bStored)
            return 1;
    }
    // A scene that did not run has no say in the status; one that ran needs both answers to be
    // true.
    if (m_kScene.m_bRun && !(m_kScene.m_bRegistered && m_kScene.m_bUnRegistered))
        return 1;
    // m_kFiles also holds left-out entries, so a search that found files but left them all out
    // does not count as empty here.
    if (m_kOptions.m_bRequireLibraries && m_kFiles.empty())
        return 1;
    return m_bLoaded ? 0 : 1;
}

std::string VoGetHostNoLibraryMessage(const VoHostReport& kReport)
{
    // The same emptiness test as in GetExitStatus, so the word "error" goes together with an exit
    // status of 1. If one test changes, the other has to follow.
    if (!kReport.m_kFiles.empty())
        return "";
    return std::string("VoMaterialHost: ") +
        (kReport.m_kOptions.m_bRequireLibraries ? "error" : "warning") +
        ": no shader-parser, shader or material library was found below " +
        kReport.m_kOptions.m_kMaterialPath + "\\Lib\\VC80\\\n";
}

std::string VoFormatHostEvent(const VoHostEvent& kEvent)
{
    // Indented leaves the first line alone, so a box's text gets its six spaces here, below the
    // title. Six is also the width of "[log] ", which lines up the further lines of a log entry
    // with its first.
    if (kEvent.m_bBox)
        return "[box] " + kEvent.m_kTitle + "\n      " + Indented(kEvent.m_kText, "      ");
    return "[log] " + Indented(kEvent.m_kText, "      ");
}

std::string VoFormatHostSummary(const VoHostReport& kReport)
{
    const VoHostKindCount& kParsers = kReport.m_kParsers;
    const VoHostKindCount& kShaders = kReport.m_kShaders;
    const VoHostKindCount& kMaterials = kReport.m_kMaterials;
    std::string kOut = "\nSummary for " + kReport.m_kOptions.m_kMaterialPath + "\n";
    kOut +=
        std::string("  LoadFromDLL: ") + (kReport.m_bLoaded ? "succeeded" : "failed") + "\n";
    // For parser libraries m_ullLoaded and m_ullFailed mean "parsed shaders" and "parsed none",
    // hence the different words from the two kinds below.
    kOut += "  parser libraries:   " + Count(kParsers.m_ullFound, "found, ") +
        Count(kParsers.m_ullLoaded, "parsed shaders, ") +
        Count(kParsers.m_ullFailed, "parsed none; ") +
        Count(kParsers.m_ullShadersParsed, "shaders parsed; ") +
        Count(kParsers.m_ullLeftOut, "left out of the search") + "\n";
    kOut += "  shader libraries:   " + Count(kShaders.m_ullFound, "found, ") +
        Count(kShaders.m_ullLoaded, "loaded, ") + Count(kShaders.m_ullFailed, "failed; ") +
        Count(kShaders.m_ullLeftOut, "left out of the search") + "\n";
    kOut += "  material libraries: " + Count(kMaterials.m_ullFound, "found, ") +
        Count(kMaterials.m_ullLoaded, "loaded, ") + Count(kMaterials.m_ullFailed, "failed; ") +
        Count(kMaterials.m_ullLeftOut, "left out of the search") + "\n";

    // Each file that did not load, with its reason on one line.
    std::vector<std::string> kFailed;
    for (const VoHostFile& kFile : kReport.m_kFiles)
    {
        // Everything but a loaded file is listed, so parser libraries that parsed nothing and
        // left-out entries appear under this heading too.
        if (kFile.m_eResult == VO_HOST_FILE_LOADED)
            continue;
        std::string kLine = std::string(VoGetHostKindName(kFile.m_eKind)) + " library " +
            (kFile.m_kPath.empty() ? "search" : kFile.m_kPath) + " " +
            VoGetHostResultName(kFile.m_eResult, false);
        // One left-out entry stands for a whole search, so the number comes from the kind's count:
        // "shader library search left out 3 entries: ...". The heading still counts it as one
        // item.
        if (kFile.m_eResult == VO_HOST_FILE_LEFT_OUT && kFile.m_kPath.empty())
        {
            unsigned long long ullLeftOut = KindCount(kReport, kFile.m_eKind).m_ullLeftOut;
            kLine += " " + Count(ullLeftOut, ullLeftOut == 1 ? "entry" : "entries");
        }
        std::string kReason = VoGetHostFileReason(kFile, "; ");
        // A log entry may hold line breaks inside its text, which the reason keeps. Each such
        // character becomes one space, so a "\r\n" pair leaves two.
        for (char& cChar : kReason)
        {
            if (cChar == '\n' || cChar == '\r')
                cChar = ' ';
        }
        kFailed.push_back(kReason.empty() ? kLine : kLine + ": " + kReason);
    }
    kOut += Listed("library files that failed", kFailed);
    kOut += Listed("registered shader libraries", kReport.m_kRegisteredShaderLibraries);

    std::vector<std::string> kLibraries;
    for (size_t st = 0; st < kReport.m_kMaterialLibraries.size(); ++st)
    {
        const VoHostMaterialLibrary& kLibrary = kReport.m_kMaterialLibraries[st];
        std::string kNames;
        for (const std::string& kName : kLibrary.m_kDescriptions)
            kNames += (kNames.empty() ? "" : ", ") + kName;
        // The number printed is the vector index, the same one that "library N" shows in the
        // lookups and descriptions below.
        kLibraries.push_back(std::to_string(st) + ": " + kLibrary.m_kFile + " offers " +
            (kNames.empty() ? "nothing" : kNames));
    }
    kOut += Listed("material libraries in the engine", kLibraries);
    kOut += Listed("shader program directories", kReport.m_kShaderProgramDirectories);
    kOut += "  working directory: " +
        (kReport.m_kWorkingDirectory.empty() ? "none" : kReport.m_kWorkingDirectory) + "\n";

    std::vector<std::string> kLookups;
    for (const VoHostLookup& kLookup : kReport.m_kLookups)
    {
        kLookups.push_back(kLookup.m_kName + ": " +
            (kLookup.m_iLibrary < 0 ? "not found"
                                    : "found in " + LibraryName(kReport, kLookup.m_iLibrary)));
    }
    kOut += Listed("lookups", kLookups);

    // Unlike the lists above, this section is left out altogether when no application string was
    // given.
    if (!kReport.m_kAppStrings.empty())
    {
        std::vector<std::string> kAppStrings;
        for (const VoHostAppString& kAppString : kReport.m_kAppStrings)
        {
            kAppStrings.push_back(kAppString.m_kName + "=" + kAppString.m_kText + ": " +
                (kAppString.m_bStored ? "stored" : "refused") + "; reads back " +
                (kAppString.m_bReadBack ? "\"" + kAppString.m_kReadBack + "\"" : "nothing"));
        }
        kOut += Listed("application strings", kAppStrings);
    }
    // The option decides, not the vector, so a requested list without descriptions still prints
    // its heading with 0.
    if (kReport.m_kOptions.m_bListDescriptions)
    {
        std::vector<std::string> kDescriptions;
        for (const VoHostListedDescription& kListed : kReport.m_kDescriptions)
        {
            std::string kLine =
                kListed.m_kName + " in " + LibraryName(kReport, kListed.m_iLibrary);
            if (kListed.m_iShadowedBy >= 0)
                kLine += ", shadowed by " + LibraryName(kReport, kListed.m_iShadowedBy);
            kDescriptions.push_back(kLine);
        }
        kOut += Listed("descriptions in search order", kDescriptions);
    }
    kOut += VoFormatHostScene(kReport.m_kScene);
    return kOut;
}

std::string VoFormatHostJson(const VoHostReport& kReport)
{
    const VoHostOptions& kOptions = kReport.m_kOptions;
    VoJsonWriter kJson;
    // Members are written in a fixed order, with each Key followed by exactly one value. Where a
    // value does not apply, the member is mostly kept and set to null, so consumers can rely on
    // its presence.
    kJson.BeginObject();
    WriteCount(kJson, "formatVersion", VO_HOST_JSON_FORMAT_VERSION);
    kJson.Key("tool");
    kJson.String("VoMaterialHost");
    kJson.Key("toolVersion");
    kJson.String(VoGetHostToolVersion());
    kJson.Key("materialPath");
    kJson.String(kOptions.m_kMaterialPath);
    kJson.Key("materialDirectory");
    // Null means that no directory was set, which an empty string could not tell apart from one
    // set to an empty text.
    if (kOptions.m_bSetMaterialDirectory)
        kJson.String(kOptions.m_kMaterialDirectory);
    else
        kJson.Null();
    kJson.Key("appendSubdirectory");
    kJson.Bool(kOptions.m_bAppendSubdirectory);
    kJson.Key("messageBoxes");
    kJson.Bool(kOptions.m_bMessageBoxes);
    kJson.Key("loadFromDLL");
    kJson.Bool(kReport.m_bLoaded);

    kJson.Key("libraries");
    kJson.BeginObject();
    kJson.Key("parser");
    kJson.BeginObject();
    WriteCount(kJson, "found", kReport.m_kParsers.m_ullFound);
    WriteCount(kJson, "parsedShaders", kReport.m_kParsers.m_ullLoaded);
    WriteCount(kJson, "parsedNone", kReport.m_kParsers.m_ullFailed);
    WriteCount(kJson, "shadersParsed", kReport.m_kParsers.m_ullShadersParsed);
    WriteCount(kJson, "leftOut", kReport.m_kParsers.m_ullLeftOut);
    kJson.EndObject();
    // Shader and material libraries share their member names, so one loop writes both. The two
    // arrays are matched by position and must keep the same order.
    const VoHostKindCount* apkCounts[] = {&kReport.m_kShaders, &kReport.m_kMaterials};
    const char* apcKinds[] = {"shader", "material"};
    for (int i = 0; i < 2; ++i)
    {
        kJson.Key(apcKinds[i]);
        kJson.BeginObject();
        WriteCount(kJson, "found", apkCounts[i]->m_ullFound);
        WriteCount(kJson, "loaded", apkCounts[i]->m_ullLoaded);
        WriteCount(kJson, "failed", apkCounts[i]->m_ullFailed);
        WriteCount(kJson, "leftOut", apkCounts[i]->m_ullLeftOut);
        kJson.EndObject();
    }
    kJson.EndObject();

    kJson.Key("files");
    kJson.BeginArray();
    for (const VoHostFile& kFile : kReport.m_kFiles)
    {
        kJson.BeginObject();
        kJson.Key("kind");
        kJson.String(VoGetHostKindName(kFile.m_eKind));
        kJson.Key("path");
        kJson.StringOrNull(!kFile.m_kPath.empty(), kFile.m_kPath);
        kJson.Key("result");
        kJson.String(VoGetHostResultName(kFile.m_eResult, true));
        // Joined with line feeds, where the summary uses "; ", and with inner line breaks kept, so
        // a consumer sees the entries' own lines.
        std::string kReason = VoGetHostFileReason(kFile, "\n");
        kJson.Key("reason");
        kJson.StringOrNull(!kReason.empty(), kReason);
        kJson.Key("shadersParsed");
        // A number appears only for a parser library that reached the engine. There 0 means that
        // it ran or failed without a shader; null means that the question does not arise.
        if (kFile.m_eKind == VO_HOST_PARSER_LIBRARY &&
            kFile.m_eResult != VO_HOST_FILE_LEFT_OUT)
            kJson.UnsignedNumber(kFile.m_uiShadersParsed);
        else
            kJson.Null();
        kJson.EndObject();
    }
    kJson.EndArray();

    WriteStrings(kJson, "registeredShaderLibraries", kReport.m_kRegisteredShaderLibraries);
    kJson.Key("materialLibraries");
    kJson.BeginArray();
    for (const VoHostMaterialLibrary& kLibrary : kReport.m_kMaterialLibraries)
    {
        kJson.BeginObject();
        kJson.Key("file");
        kJson.String(kLibrary.m_kFile);
        WriteStrings(kJson, "descriptions", kLibrary.m_kDescriptions);
        kJson.EndObject();
    }
    kJson.EndArray();
    WriteStrings(kJson, "shaderProgramDirectories", kReport.m_kShaderProgramDirectories);
    kJson.Key("workingDirectory");
    kJson.String(kReport.m_kWorkingDirectory);

    kJson.Key("lookups");
    kJson.BeginArray();
    for (const VoHostLookup& kLookup : kReport.m_kLookups)
    {
        kJson.BeginObject();
        kJson.Key("name");
        kJson.String(kLookup.m_kName);
        kJson.Key("found");
        // Derived from the same index as the two library members, so "found" is true exactly when
        // those are not null.
        kJson.Bool(kLookup.m_iLibrary >= 0);
        WriteLibrary(kJson, kReport, "library", "libraryFile", kLookup.m_iLibrary);
        kJson.EndObject();
    }
    kJson.EndArray();

    kJson.Key("appStrings");
    kJson.BeginArray();
    for (const VoHostAppString& kAppString : kReport.m_kAppStrings)
    {
        kJson.BeginObject();
        kJson.Key("name");
        kJson.String(kAppString.m_kName);
        kJson.Key("text");
        kJson.String(kAppString.m_kText);
        kJson.Key("stored");
        kJson.Bool(kAppString.m_bStored);
        kJson.Key("readBack");
        kJson.StringOrNull(kAppString.m_bReadBack, kAppString.m_kReadBack);
        kJson.EndObject();
    }
    kJson.EndArray();

    // Null unless --list asked for the descriptions.
    kJson.Key("descriptions");
    if (!kOptions.m_bListDescriptions)
        kJson.Null();
    else
    {
        kJson.BeginArray();
        for (const VoHostListedDescription& kListed : kReport.m_kDescriptions)
        {
            kJson.BeginObject();
            kJson.Key("name");
            kJson.String(kListed.m_kName);
            WriteLibrary(kJson, kReport, "library", "libraryFile", kListed.m_iLibrary);
            // Null here means that this description is itself the one that answers its name.
            WriteLibrary(kJson, kReport, "shadowedBy", "shadowedByFile",
                kListed.m_iShadowedBy);
            kJson.EndObject();
        }
        kJson.EndArray();
    }
    // No Key call comes before this one, in contrast to the changes below, where the key is
    // written here and the function adds only the value.
    VoWriteHostSceneJson(kJson, kReport.m_kScene);

    // Boxes and log entries apart, each with its place in the order of all output.
    for (int iBoxes = 1; iBoxes >= 0; --iBoxes)
    {
        kJson.Key(iBoxes ? "boxes" : "log");
        kJson.BeginArray();
        for (size_t st = 0; st < kReport.m_kEvents.size(); ++st)
        {
            const VoHostEvent& kEvent = kReport.m_kEvents[st];
            if (kEvent.m_bBox != (iBoxes != 0))
                continue;
            kJson.BeginObject();
            WriteCount(kJson, "order", st);
            if (kEvent.m_bBox)
            {
                kJson.Key("title");
                kJson.String(kEvent.m_kTitle);
            }
            kJson.Key("text");
            kJson.String(kEvent.m_kText);
            kJson.EndObject();
        }
        kJson.EndArray();
    }
    kJson.Key("exitStatus");
    kJson.Number(kReport.GetExitStatus());
    // Passes count from 1, so outside a watch both members are absent rather than null. Within
    // one, null changes mean that there was no earlier pass to compare with, while a comparison
    // that found nothing still writes its value.
    if (kReport.m_uiPass != 0)
    {
        kJson.Key("pass");
        kJson.UnsignedNumber(kReport.m_uiPass);
        kJson.Key("changes");
        if (kReport.m_pkChanges)
            VoWriteHostChangesJson(kJson, *kReport.m_pkChanges);
        else
            kJson.Null();
    }
    kJson.EndObject();
    return kJson.GetText() + "\n";
}
