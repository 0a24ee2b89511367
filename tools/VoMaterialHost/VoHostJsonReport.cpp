/*
 * Turns a finished report into one JSON text in a single forward pass. One writer goes from helper
 * to helper, and the order of the calls is the order of the members, so a key must be followed at
 * once by its value; Path and Paths take the key themselves. Library numbers are positions in the
 * materialLibraries array, which is written in the report's own order. What does not apply is
 * mostly written as null, but the scene, the pass with its changes, and the title of a log entry
 * are left out.
 */
#include "VoHostJsonReport.h"

#include "VoJsonWriter.h"

namespace
{
// An empty list still gives an empty array, so a script can loop over the member without testing
// for it.
void WriteStrings(VoJsonWriter& kJson, const char* pcKey,
    const std::vector<std::string>& kItems)
{
    kJson.Key(pcKey);
    kJson.BeginArray();
    for (const std::string& kItem : kItems)
        kJson.String(kItem);
    kJson.EndArray();
}

void WriteCount(VoJsonWriter& kJson, const char* pcKey, unsigned long long ullCount)
{
    kJson.Key(pcKey);
    kJson.UnsignedNumber(ullCount);
}

// A library index under pcKey and its file under pcFileKey; null for both when none.
void WriteLibrary(VoJsonWriter& kJson, const VoHostReport& kReport, const char* pcKey,
    const char* pcFileKey, int iLibrary)
{
    kJson.Key(pcKey);
    // Index 0 is a real library, the first one; a negative index stands for none.
    if (iLibrary >= 0)
        kJson.Number(iLibrary);
    else
        kJson.Null();
    // The arguments are evaluated before Path is called, so its flag alone would not keep a
    // negative index from reaching the vector; the second condition does.
    kJson.Path(pcFileKey, iLibrary >= 0,
        iLibrary >= 0 ? kReport.m_kMaterialLibraries[iLibrary].m_kFile : std::string());
}

// These names are part of the format that scripts read. The return after the switch covers a value
// outside the three.
const char* ChangeName(VoHostChangeKind eChange)
{
    switch (eChange)
    {
    case VO_HOST_APPEARED: return "appeared";
    case VO_HOST_WENT_AWAY: return "wentAway";
    case VO_HOST_CHANGED: return "changed";
    }
    return "unknown";
}

// One side of a file's change. The key is written in either case, with null when the file did not
// exist on that side.
void WriteFile(VoJsonWriter& kJson, const char* pcKey, bool bHas, const VoHostPassFile& kFile)
{
    kJson.Key(pcKey);
    if (!bHas)
    {
        kJson.Null();
        return;
    }
    kJson.BeginObject();
    kJson.Key("result");
    kJson.String(VoGetHostResultName(kFile.m_eResult, true));
    kJson.Key("reason");
    // An empty reason means there is none, and is written as null.
    kJson.StringOrNull(!kFile.m_kReason.empty(), kFile.m_kReason);
    kJson.EndObject();
}

// What differs from an earlier pass, as three arrays: files, descriptions and lookups. The caller
// has already written the key, so this writes the bare object.
void WriteChanges(VoJsonWriter& kJson, const VoHostChanges& kChanges)
{
    kJson.BeginObject();
    kJson.Key("sincePass");
    kJson.UnsignedNumber(kChanges.m_uiSincePass);
    kJson.Key("files");
    kJson.BeginArray();
    for (const VoHostFileChange& kChange : kChanges.m_kFiles)
    {
        // The kind and path come from a side that exists: a file that went away has no state
        // after, while one that appeared or changed does.
        const VoHostPassFile& kFile =
            kChange.m_eChange == VO_HOST_WENT_AWAY ? kChange.m_kBefore : kChange.m_kAfter;
        kJson.BeginObject();
        kJson.Key("change");
        kJson.String(ChangeName(kChange.m_eChange));
        kJson.Key("kind");
        kJson.String(VoGetHostKindName(kFile.m_eKind));
        kJson.Path("path", !kFile.m_kPath.empty(), kFile.m_kPath);
        // A file that appeared has null before, one that went away has null after, and one that
        // changed has both.
        WriteFile(kJson, "before", kChange.m_eChange != VO_HOST_APPEARED, kChange.m_kBefore);
        WriteFile(kJson, "after", kChange.m_eChange != VO_HOST_WENT_AWAY, kChange.m_kAfter);
        kJson.EndObject();
    }
    kJson.EndArray();
    kJson.Key("descriptions");
    kJson.BeginArray();
    for (const VoHostDescriptionChange& kChange : kChanges.m_kDescriptions)
    {
        kJson.BeginObject();
        kJson.Key("change");
        kJson.String(ChangeName(kChange.m_eChange));
        kJson.Key("name");
        kJson.String(kChange.m_kName);
        // Here "before" and "after" are the library files that supply the description, so a
        // description that moved from one library to another shows two paths.
        kJson.Path("libraryFileBefore", kChange.m_eChange != VO_HOST_APPEARED,
            kChange.m_kBefore);
        kJson.Path("libraryFile", kChange.m_eChange != VO_HOST_WENT_AWAY, kChange.m_kAfter);
        kJson.EndObject();
    }
    kJson.EndArray();
    kJson.Key("lookups");
    kJson.BeginArray();
    for (const VoHostLookupChange& kChange : kChanges.m_kLookups)
    {
        kJson.BeginObject();
        kJson.Key("name");
        // A lookup carries no change kind; the two found flags tell the story. With foundBefore
        // true and found false, the name was lost, and libraryFile is null.
        kJson.String(kChange.m_kAfter.m_kName);
        kJson.Key("foundBefore");
        kJson.Bool(kChange.m_kBefore.m_bFound);
        kJson.Path("libraryFileBefore", kChange.m_kBefore.m_bFound,
            kChange.m_kBefore.m_kLibraryFile);
        kJson.Key("found");
        kJson.Bool(kChange.m_kAfter.m_bFound);
        kJson.Path("libraryFile", kChange.m_kAfter.m_bFound, kChange.m_kAfter.m_kLibraryFile);
        kJson.EndObject();
    }
    kJson.EndArray();
    kJson.EndObject();
}

void WriteScene(VoJsonWriter& kJson, const VoHostScene& kScene)
{
    // Returns before the key is written, so without a scene run the member is absent rather than
    // null.
    if (!kScene.m_bRun)
        return;
    kJson.Key("scene");
    kJson.BeginObject();
    kJson.Key("childSlots");
    kJson.Number(kScene.m_uiChildSlots);
    kJson.Key("emptySlots");
    kJson.BeginArray();
    for (unsigned int uiEmpty : kScene.m_kEmptySlots)
        kJson.Number(uiEmpty);
    kJson.EndArray();
    kJson.Key("geometries");
    kJson.BeginArray();
    for (const VoHostSceneGeometry& kGeometry : kScene.m_kGeometries)
    {
        kJson.BeginObject();
        kJson.Key("childSlot");
        kJson.Number(kGeometry.m_uiChildSlot);
        kJson.Key("slots");
        kJson.BeginArray();
        for (const VoHostSceneSlot& kSlot : kGeometry.m_kSlots)
        {
            kJson.BeginObject();
            kJson.Key("material");
            // A slot without a material gives null, which a script can tell from a material whose
            // name is empty.
            kJson.StringOrNull(kSlot.m_bHasMaterial, kSlot.m_kMaterial);
            kJson.Key("cachedAfterRegister");
            kJson.Bool(kSlot.m_bCachedAfterRegister);
            kJson.Key("cachedAfterUnRegister");
            kJson.Bool(kSlot.m_bCachedAfterUnRegister);
            kJson.EndObject();
        }
        kJson.EndArray();
        kJson.EndObject();
    }
    kJson.EndArray();
    kJson.Key("registerMaterials");
    kJson.Bool(kScene.m_bRegistered);
    kJson.Key("report");
    // Null when no report was made, as opposed to a report with empty text.
    kJson.StringOrNull(kScene.m_bReported, kScene.m_kReport);
    kJson.Key("unRegisterMaterials");
    kJson.Bool(kScene.m_bUnRegistered);
    kJson.EndObject();
}
}

std::string VoFormatHostJson(const VoHostReport& kReport)
{
    const VoHostOptions& kOptions = kReport.m_kOptions;
    VoJsonWriter kJson;
    kJson.BeginObject();
    WriteCount(kJson, "formatVersion", VO_HOST_JSON_FORMAT_VERSION);
    kJson.Key("tool");
    kJson.String("VoMaterialHost");
    kJson.Key("toolVersion");
    kJson.String(VoGetHostToolVersion());
    kJson.Path("materialPath", true, kOptions.m_kMaterialPath);
    // The directory is null unless one was set, either by option or by default.
    kJson.Path("materialDirectory", kOptions.m_bSetMaterialDirectory,
        kOptions.m_kMaterialDirectory);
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
    // The parser's counters are written apart from the others because their members have other
    // names: a parser library counted as loaded is one that parsed shaders, and one counted as
    // failed parsed none.
    WriteCount(kJson, "found", kReport.m_kParsers.m_ullFound);
    WriteCount(kJson, "parsedShaders", kReport.m_kParsers.m_ullLoaded);
    WriteCount(kJson, "parsedNone", kReport.m_kParsers.m_ullFailed);
    WriteCount(kJson, "shadersParsed", kReport.m_kParsers.m_ullShadersParsed);
    WriteCount(kJson, "leftOut", kReport.m_kParsers.m_ullLeftOut);
    kJson.EndObject();
    // Shader and material libraries share their member names, so one loop writes both. The two
    // arrays must keep the same order, since the index pairs a counter with its name.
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
        kJson.Path("path", !kFile.m_kPath.empty(), kFile.m_kPath);
        std::string kRelative;
        // Must run before the Path call below, which uses both the flag and the text it fills in.
        // When it gives no relative path, the member is null.
        const bool bRelative =
            VoGetHostRelativePath(kOptions.m_kMaterialPath, kFile.m_kPath, kRelative);
        kJson.Path("relativePath", bRelative, kRelative);
        kJson.Key("result");
        kJson.String(VoGetHostResultName(kFile.m_eResult, true));
        std::string kReason = VoGetHostFileReason(kFile, "\n");
        kJson.Key("reason");
        kJson.StringOrNull(!kReason.empty(), kReason);
        kJson.Key("shadersParsed");
        // Null where a count has no meaning, that is for other kinds and for a parser library that
        // was left out. A parser library that ran without result gives 0 instead.
        if (kFile.m_eKind == VO_HOST_PARSER_LIBRARY &&
            kFile.m_eResult != VO_HOST_FILE_LEFT_OUT)
            kJson.UnsignedNumber(kFile.m_uiShadersParsed);
        else
            kJson.Null();
        kJson.EndObject();
    }
    kJson.EndArray();

    kJson.Paths("registeredShaderLibraries", kReport.m_kRegisteredShaderLibraries);
    // The position in this array is the number that "library" and "shadowedBy" use elsewhere, so
    // the libraries must not be filtered or reordered here.
    kJson.Key("materialLibraries");
    kJson.BeginArray();
    for (const VoHostMaterialLibrary& kLibrary : kReport.m_kMaterialLibraries)
    {
        kJson.BeginObject();
        kJson.Path("file", true, kLibrary.m_kFile);
        WriteStrings(kJson, "descriptions", kLibrary.m_kDescriptions);
        kJson.EndObject();
    }
    kJson.EndArray();
    kJson.Paths("shaderProgramDirectories", kReport.m_kShaderProgramDirectories);
    kJson.Path("workingDirectory", true, kReport.m_kWorkingDirectory);

    kJson.Key("lookups");
    kJson.BeginArray();
    for (const VoHostLookup& kLookup : kReport.m_kLookups)
    {
        kJson.BeginObject();
        kJson.Key("name");
        kJson.String(kLookup.m_kName);
        kJson.Key("found");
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
        // Null when the string could not be read back, so that an empty text that was read back
        // stays distinct.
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
        // With the option given and nothing found, this is an empty array, not null.
        kJson.BeginArray();
        for (const VoHostListedDescription& kListed : kReport.m_kDescriptions)
        {
            kJson.BeginObject();
            kJson.Key("name");
            kJson.String(kListed.m_kName);
            WriteLibrary(kJson, kReport, "library", "libraryFile", kListed.m_iLibrary);
            // Null for both when no earlier library hides this description.
            WriteLibrary(kJson, kReport, "shadowedBy", "shadowedByFile",
                kListed.m_iShadowedBy);
            kJson.EndObject();
        }
        kJson.EndArray();
    }
    WriteScene(kJson, kReport.m_kScene);

    // Boxes and log entries apart, each with its place in the order of all output.
    for (int iBoxes = 1; iBoxes >= 0; --iBoxes)
    {
        kJson.Key(iBoxes ? "boxes" : "log");
        kJson.BeginArray();
        // Goes through all events twice, first for the boxes and then for the log. With a box, a
        // log entry and another box, "boxes" holds the orders 0 and 2 and "log" holds 1; sorting
        // both by order restores the sequence.
        for (size_t st = 0; st < kReport.m_kEvents.size(); ++st)
        {
            const VoHostEvent& kEvent = kReport.m_kEvents[st];
            if (kEvent.m_bBox != (iBoxes != 0))
                continue;
            kJson.BeginObject();
            // The index in the whole event list, not in the filtered array, or the two arrays
            // could not be merged again.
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
    // Pass 0 means that the run is not a pass of a watch; both members are then absent.
    if (kReport.m_uiPass != 0)
    {
        kJson.Key("pass");
        kJson.UnsignedNumber(kReport.m_uiPass);
        kJson.Key("changes");
        // Null says that this pass has nothing to be compared with, unlike an object whose three
        // arrays are empty.
        if (kReport.m_pkChanges)
            WriteChanges(kJson, *kReport.m_pkChanges);
        else
            kJson.Null();
    }
    // Last, once every string is written: whether any of them replaced a byte.
    kJson.Key("textReplaced");
    // The writer can answer for the whole text only after the last string has gone through it; a
    // string added below this line would not be covered.
    kJson.Bool(kJson.HasReplacedText());
    kJson.EndObject();
    return kJson.GetText() + "\n";
}
