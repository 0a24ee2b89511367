/*
 * Words the run's model as text for a terminal: a single event, the summary of a run, its scene,
 * and the changes between two passes of a watch. The public functions put their lines together
 * from the small helpers above them, which turn a file, lookup, library or slot into a phrase.
 * They only read the model. Names and messages in it come from outside, so the text goes through
 * VoVisibleText before it is returned, mostly as one whole at the end.
 */
#include "VoHostTextReport.h"

#include "VoHostText.h"

namespace
{
// kText as a terminal can take it, with every line after the first indented by kIndent,
// and one final line feed; lines may end in a carriage return and a line feed.
std::string Indented(const std::string& kText, const std::string& kIndent)
{
    std::string kBody;
    for (size_t st = 0; st < kText.size(); ++st)
    {
        // Only a carriage return right before a line feed is dropped; one elsewhere stays, and
        // VoVisibleText writes it as \x0d.
        if (!(kText[st] == '\r' && st + 1 < kText.size() && kText[st + 1] == '\n'))
            kBody += kText[st];
    }
    // Trimming comes before VoVisibleText, which would otherwise turn a carriage return at the end
    // into a visible escape.
    while (!kBody.empty() && (kBody.back() == '\n' || kBody.back() == '\r'))
        kBody.pop_back();
    kBody = VoVisibleText(kBody);
    std::string kOut;
    // With an indent of six spaces, "a\r\nb\n" comes out as "a", a line feed, six spaces, "b" and
    // a line feed.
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
    // An empty list still prints its heading with 0, so that a reader can tell "none" from "not
    // reported".
    std::string kOut =
        std::string("  ") + pcHeading + ": " + std::to_string(kItems.size()) + "\n";
    for (const std::string& kItem : kItems)
        kOut += "    " + kItem + "\n";
    return kOut;
}

std::string Count(unsigned long long ullCount, const char* pcWord)
{
    // The word carries its own punctuation: 3 with "found, " gives "3 found, ", ready for the next
    // count.
    return std::to_string(ullCount) + " " + pcWord;
}

const VoHostKindCount& KindCount(const VoHostReport& kReport, VoHostLibraryKind eKind)
{
    // The result refers into kReport and is valid only as long as the report is.
    return eKind == VO_HOST_PARSER_LIBRARY ? kReport.m_kParsers
        : eKind == VO_HOST_SHADER_LIBRARY  ? kReport.m_kShaders
                                           : kReport.m_kMaterials;
}

// "library N, FILE" for a library index of the report.
std::string LibraryName(const VoHostReport& kReport, int iLibrary)
{
    // The index must lie within m_kMaterialLibraries. The value -1, which means no library, has to
    // be handled before the call.
    return "library " + std::to_string(iLibrary) + ", " +
        kReport.m_kMaterialLibraries[iLibrary].m_kFile;
}

// "KIND library PATH", or "KIND library search" for a kind's left-out entry.
std::string FileName(VoHostLibraryKind eKind, const std::string& kPath)
{
    return std::string(VoGetHostKindName(eKind)) + " library " +
        (kPath.empty() ? "search" : kPath);
}

std::string FileName(const VoHostPassFile& kFile)
{
    return FileName(kFile.m_eKind, kFile.m_kPath);
}

// The text on one line: its line breaks become spaces.
std::string OneLine(std::string kText)
{
    // The text is a copy, changed in place and equally long afterwards; a carriage return and line
    // feed become two spaces.
    for (char& cChar : kText)
    {
        if (cChar == '\n' || cChar == '\r')
            cChar = ' ';
    }
    return kText;
}

// A file's result in words, with its reason on the same line.
std::string Outcome(const VoHostPassFile& kFile)
{
    // Gives "failed: REASON", or just "failed" when the file has no reason.
    std::string kOut = VoGetHostResultName(kFile.m_eResult, false);
    if (!kFile.m_kReason.empty())
        kOut += ": " + OneLine(kFile.m_kReason);
    return kOut;
}

std::string Answer(const VoHostPassLookup& kLookup)
{
    return kLookup.m_bFound ? "found in " + kLookup.m_kLibraryFile : "not found";
}

// A slot's material, or that it has none.
std::string SlotText(const VoHostSceneSlot& kSlot)
{
    return kSlot.m_bHasMaterial ? kSlot.m_kMaterial : std::string("(no material)");
}

// The slots of every geometry for which kTest holds, as text separated by commas.
template <class Test>
std::string SlotsWhere(const VoHostScene& kScene, Test kTest)
{
    // Slots of all geometries run together in scene order. A slot without a material is tested
    // like the others and shows as "(no material)".
    std::string kText;
    for (const VoHostSceneGeometry& kGeometry : kScene.m_kGeometries)
    {
        for (const VoHostSceneSlot& kSlot : kGeometry.m_kSlots)
        {
            if (kTest(kSlot))
                kText += (kText.empty() ? "" : ", ") + SlotText(kSlot);
        }
    }
    return kText.empty() ? "none" : kText;
}
}

std::string VoFormatHostEvent(const VoHostEvent& kEvent)
{
    if (kEvent.m_bBox)
    {
        // The title is put on one line so that the text below it starts on a line of its own. The
        // six spaces match the width of "[log] " and line up both kinds of event.
        return "[box] " + VoVisibleText(OneLine(kEvent.m_kTitle)) + "\n      " +
            Indented(kEvent.m_kText, "      ");
    }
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
    // For parser libraries the failed counter is worded "parsed none", as their loaded counter
    // holds those that parsed at least one shader. A line may read "3 found, 2 parsed shaders, 1
    // parsed none; 5 shaders parsed; 0 left out of the search".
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
        // Every other result is listed, so parser libraries without shaders and left-out entries
        // appear beside the failed files.
        if (kFile.m_eResult == VO_HOST_FILE_LOADED)
            continue;
        std::string kLine = FileName(kFile.m_eKind, kFile.m_kPath) + " " +
            VoGetHostResultName(kFile.m_eResult, false);
        // One entry stands for all that the kind's search left out, so the number comes from the
        // kind's counter. With 2 left out, the line begins "shader library search left out 2
        // entries".
        if (kFile.m_eResult == VO_HOST_FILE_LEFT_OUT && kFile.m_kPath.empty())
        {
            unsigned long long ullLeftOut = KindCount(kReport, kFile.m_eKind).m_ullLeftOut;
            kLine += " " + Count(ullLeftOut, ullLeftOut == 1 ? "entry" : "entries");
        }
        // The separator stands between log entries; OneLine then removes the breaks inside an
        // entry, which would split the list item.
        const std::string kReason = OneLine(VoGetHostFileReason(kFile, "; "));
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
        // The number in front is the library's index, the same one that LibraryName prints, so
        // "library 1" in a later line can be looked up here.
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
        // The test for a negative index must come first, because LibraryName uses the index
        // unchecked.
        kLookups.push_back(kLookup.m_kName + ": " +
            (kLookup.m_iLibrary < 0 ? "not found"
                                    : "found in " + LibraryName(kReport, kLookup.m_iLibrary)));
    }
    kOut += Listed("lookups", kLookups);

    // Without application strings the whole section is left out, heading included, unlike the
    // lists above.
    if (!kReport.m_kAppStrings.empty())
    {
        std::vector<std::string> kAppStrings;
        for (const VoHostAppString& kAppString : kReport.m_kAppStrings)
        {
            // The quotation marks tell an empty string that was read back ("") from a null answer
            // (nothing).
            kAppStrings.push_back(kAppString.m_kName + "=" + kAppString.m_kText + ": " +
                (kAppString.m_bStored ? "stored" : "refused") + "; reads back " +
                (kAppString.m_bReadBack ? "\"" + kAppString.m_kReadBack + "\"" : "nothing"));
        }
        kOut += Listed("application strings", kAppStrings);
    }
    // The option decides here, not the list, so a run that asked for descriptions and has none
    // prints the heading with 0.
    if (kReport.m_kOptions.m_bListDescriptions)
    {
        std::vector<std::string> kDescriptions;
        for (const VoHostListedDescription& kListed : kReport.m_kDescriptions)
        {
            std::string kLine =
                kListed.m_kName + " in " + LibraryName(kReport, kListed.m_iLibrary);
            // A shadowed description stays in the list, since the point is to show which library
            // answers its name instead: "NAME in library 2, FILE, shadowed by library 0, FILE".
            if (kListed.m_iShadowedBy >= 0)
                kLine += ", shadowed by " + LibraryName(kReport, kListed.m_iShadowedBy);
            kDescriptions.push_back(kLine);
        }
        kOut += Listed("descriptions in search order", kDescriptions);
    }
    // The scene's text has been through VoVisibleText already and is added afterwards. On Windows
    // a second pass could read its UTF-8 lines as text of the code page.
    return VoVisibleText(kOut) + VoFormatHostScene(kReport.m_kScene);
}

std::string VoFormatHostChanges(unsigned int uiPass, const VoHostChanges& kChanges,
    int iExitStatus)
{
    const size_t stCount = kChanges.GetCount();
    // The first line reads, for example, "Pass 4: 1 change since pass 3; exit status 0".
    std::string kOut = "\nPass " + std::to_string(uiPass) + ": " + std::to_string(stCount) +
        (stCount == 1 ? " change" : " changes") + " since pass " +
        std::to_string(kChanges.m_uiSincePass) + "; exit status " +
        std::to_string(iExitStatus) + "\n";
    for (const VoHostFileChange& kChange : kChanges.m_kFiles)
    {
        // The kind of change decides which side may be read: only m_kAfter is set for a file that
        // appeared, only m_kBefore for one that went away.
        switch (kChange.m_eChange)
        {
        case VO_HOST_APPEARED:
            kOut += "  appeared: " + FileName(kChange.m_kAfter) + " " +
                Outcome(kChange.m_kAfter) + "\n";
            break;
        case VO_HOST_WENT_AWAY:
            kOut += "  went away: " + FileName(kChange.m_kBefore) + " (was " +
                VoGetHostResultName(kChange.m_kBefore.m_eResult, false) + ")\n";
            break;
        case VO_HOST_CHANGED:
            // Only the new state gets its reason. When just the reason changed, the result is
            // repeated: "failed, now failed: REASON".
            kOut += "  changed: " + FileName(kChange.m_kAfter) + " " +
                VoGetHostResultName(kChange.m_kBefore.m_eResult, false) + ", now " +
                Outcome(kChange.m_kAfter) + "\n";
            break;
        }
    }
    for (const VoHostDescriptionChange& kChange : kChanges.m_kDescriptions)
    {
        switch (kChange.m_eChange)
        {
        case VO_HOST_APPEARED:
            kOut += "  description appeared: " + kChange.m_kName + " in " + kChange.m_kAfter +
                "\n";
            break;
        case VO_HOST_WENT_AWAY:
            kOut += "  description went away: " + kChange.m_kName + " (was in " +
                kChange.m_kBefore + ")\n";
            break;
        case VO_HOST_CHANGED:
            // A changed description is one that another library answers now, hence "moved", with
            // both library files named.
            kOut += "  description moved: " + kChange.m_kName + " from " + kChange.m_kBefore +
                " to " + kChange.m_kAfter + "\n";
            break;
        }
    }
    for (const VoHostLookupChange& kChange : kChanges.m_kLookups)
    {
        // A lookup change has no kind: both sides are set, and Answer words either of them, found
        // or not.
        kOut += "  lookup " + kChange.m_kAfter.m_kName + ": " + Answer(kChange.m_kBefore) +
            ", now " + Answer(kChange.m_kAfter) + "\n";
    }
    return VoVisibleText(kOut);
}
std::string VoFormatHostScene(const VoHostScene& kScene)
{
    // The empty text lets the summary append the scene without asking whether it ran.
    if (!kScene.m_bRun)
        return "";
    std::string kOut =
        "  scene: a node with " + std::to_string(kScene.m_uiChildSlots) + " child slots\n";
    for (unsigned int uiChild = 0; uiChild < kScene.m_uiChildSlots; ++uiChild)
    {
        // A slot counts as empty when no geometry names it; m_kEmptySlots is not consulted. For
        // the scene that VoRunHostScene builds, slot 1 keeps this word.
        std::string kContent = "empty";
        for (const VoHostSceneGeometry& kGeometry : kScene.m_kGeometries)
        {
            if (kGeometry.m_uiChildSlot != uiChild)
                continue;
            std::string kSlots;
            for (const VoHostSceneSlot& kSlot : kGeometry.m_kSlots)
                kSlots += (kSlots.empty() ? "" : ", ") + SlotText(kSlot);
            kContent = "geometry with " + (kSlots.empty() ? "no material slots" : kSlots);
        }
        kOut += "    slot " + std::to_string(uiChild) + ": " + kContent + "\n";
    }
    kOut += std::string("  RegisterMaterials: ") +
        (kScene.m_bRegistered ? "succeeded" : "failed") + "\n";
    kOut += "    shaders computed: " + SlotsWhere(kScene, [](const VoHostSceneSlot& kSlot) {
        return kSlot.m_bCachedAfterRegister;
    }) + "\n";
    // This is the same flag as in the line before, negated, so each slot stands in exactly one of
    // the two lines.
    kOut += "    shaders not computed: " +
        SlotsWhere(kScene,
            [](const VoHostSceneSlot& kSlot) { return !kSlot.m_bCachedAfterRegister; }) +
        "\n";
    // The report's text is not repeated, as it is a log event of its own; the line only says
    // whether there was one.
    kOut +=
        std::string("    report: ") + (kScene.m_bReported ? "logged above" : "none") + "\n";
    kOut += std::string("  UnRegisterMaterials: ") +
        (kScene.m_bUnRegistered ? "succeeded" : "failed") + "\n";
    // Reads the flag taken after UnRegisterMaterials, so "none" here means that no slot holds a
    // cached shader any more.
    kOut += "    shaders still cached: " +
        SlotsWhere(kScene,
            [](const VoHostSceneSlot& kSlot) { return kSlot.m_bCachedAfterUnRegister; }) +
        "\n";
    return VoVisibleText(kOut);
}
