#include "VoHostReport.h"

#include "VoJsonWriter.h"

namespace
{
// kText with every line after the first indented by kIndent, and one final line feed.
std::string Indented(const std::string& kText, const std::string& kIndent)
{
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
    std::string kOut = std::string("  ") + pcHeading + ": " + std::to_string(kItems.size()) +
        "\n";
    for (const std::string& kItem : kItems)
        kOut += "    " + kItem + "\n";
    return kOut;
}

std::string Count(unsigned int uiCount, const char* pcWord)
{
    return std::to_string(uiCount) + " " + pcWord;
}

void WriteStrings(VoJsonWriter& kJson, const char* pcKey, const std::vector<std::string>& kItems)
{
    kJson.Key(pcKey);
    kJson.BeginArray();
    for (const std::string& kItem : kItems)
        kJson.String(kItem);
    kJson.EndArray();
}

void WriteCount(VoJsonWriter& kJson, const char* pcKey, unsigned int uiCount)
{
    kJson.Key(pcKey);
    kJson.Number(uiCount);
}
}

int VoHostReport::GetExitStatus() const
{
    for (const VoHostLookup& kLookup : m_kLookups)
    {
        if (kLookup.m_iLibrary < 0)
            return 1;
    }
    return m_bLoaded ? 0 : 1;
}

std::string VoFormatHostEvent(const VoHostEvent& kEvent)
{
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
    kOut += std::string("  LoadFromDLL: ") + (kReport.m_bLoaded ? "succeeded" : "failed") + "\n";
    kOut += "  parser libraries:   " + Count(kParsers.m_uiFound, "found, ") +
        Count(kParsers.m_uiLoaded, "parsed shaders, ") + Count(kParsers.m_uiFailed,
        "parsed none; ") + Count(kParsers.m_uiShadersParsed, "shaders parsed; ") +
        Count(kParsers.m_uiLeftOut, "left out of the search") + "\n";
    kOut += "  shader libraries:   " + Count(kShaders.m_uiFound, "found, ") +
        Count(kShaders.m_uiLoaded, "loaded, ") + Count(kShaders.m_uiFailed, "failed; ") +
        Count(kShaders.m_uiLeftOut, "left out of the search") + "\n";
    kOut += "  material libraries: " + Count(kMaterials.m_uiFound, "found, ") +
        Count(kMaterials.m_uiLoaded, "loaded, ") + Count(kMaterials.m_uiFailed, "failed; ") +
        Count(kMaterials.m_uiLeftOut, "left out of the search") + "\n";
    kOut += Listed("registered shader libraries", kReport.m_kRegisteredShaderLibraries);

    std::vector<std::string> kLibraries;
    for (size_t st = 0; st < kReport.m_kMaterialLibraries.size(); ++st)
    {
        const VoHostMaterialLibrary& kLibrary = kReport.m_kMaterialLibraries[st];
        std::string kNames;
        for (const std::string& kName : kLibrary.m_kDescriptions)
            kNames += (kNames.empty() ? "" : ", ") + kName;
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
        kLookups.push_back(kLookup.m_kName + ": " + (kLookup.m_iLibrary < 0 ? "not found" :
            "found in library " + std::to_string(kLookup.m_iLibrary) + ", " +
            kReport.m_kMaterialLibraries[kLookup.m_iLibrary].m_kFile));
    }
    kOut += Listed("lookups", kLookups);
    return kOut;
}

std::string VoFormatHostJson(const VoHostReport& kReport)
{
    const VoHostOptions& kOptions = kReport.m_kOptions;
    VoJsonWriter kJson;
    kJson.BeginObject();
    kJson.Key("materialPath");
    kJson.String(kOptions.m_kMaterialPath);
    kJson.Key("materialDirectory");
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
    WriteCount(kJson, "found", kReport.m_kParsers.m_uiFound);
    WriteCount(kJson, "parsedShaders", kReport.m_kParsers.m_uiLoaded);
    WriteCount(kJson, "parsedNone", kReport.m_kParsers.m_uiFailed);
    WriteCount(kJson, "shadersParsed", kReport.m_kParsers.m_uiShadersParsed);
    WriteCount(kJson, "leftOut", kReport.m_kParsers.m_uiLeftOut);
    kJson.EndObject();
    const VoHostKindCount* apkCounts[] = {&kReport.m_kShaders, &kReport.m_kMaterials};
    const char* apcKinds[] = {"shader", "material"};
    for (int i = 0; i < 2; ++i)
    {
        kJson.Key(apcKinds[i]);
        kJson.BeginObject();
        WriteCount(kJson, "found", apkCounts[i]->m_uiFound);
        WriteCount(kJson, "loaded", apkCounts[i]->m_uiLoaded);
        WriteCount(kJson, "failed", apkCounts[i]->m_uiFailed);
        WriteCount(kJson, "leftOut", apkCounts[i]->m_uiLeftOut);
        kJson.EndObject();
    }
    kJson.EndObject();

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
        kJson.Bool(kLookup.m_iLibrary >= 0);
        kJson.Key("library");
        if (kLookup.m_iLibrary >= 0)
            kJson.Number(kLookup.m_iLibrary);
        else
            kJson.Null();
        kJson.Key("libraryFile");
        if (kLookup.m_iLibrary >= 0)
            kJson.String(kReport.m_kMaterialLibraries[kLookup.m_iLibrary].m_kFile);
        else
            kJson.Null();
        kJson.EndObject();
    }
    kJson.EndArray();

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
            WriteCount(kJson, "order", static_cast<unsigned int>(st));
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
    WriteCount(kJson, "exitStatus", static_cast<unsigned int>(kReport.GetExitStatus()));
    kJson.EndObject();
    return kJson.GetText() + "\n";
}
