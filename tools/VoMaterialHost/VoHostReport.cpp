/*
 * Derives from the run's model the values that its writers share: names for kinds and results,
 * capped sums, a file's reason as one text, paths relative to the material path, and the exit
 * status. No function here keeps state between calls. The report must be filled before the exit
 * status or the message about missing libraries is asked for, since both judge by what its lists
 * hold at that moment.
 */
#include "VoHostReport.h"

#include "VoHostSystem.h"
#include "VoHostText.h"

#include <VoMaterialToolkitVersion.h>

const char* VoGetHostKindName(VoHostLibraryKind eKind)
{
    switch (eKind)
    {
    case VO_HOST_PARSER_LIBRARY: return "parser";
    case VO_HOST_SHADER_LIBRARY: return "shader";
    case VO_HOST_MATERIAL_LIBRARY: return "material";
    }
    return "unknown";
}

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

double VoHostSecondsSince(double dStart)
{
    return VoHostMonotonicSeconds() - dStart;
}

void VoAddCapped(unsigned long long& ullTotal, unsigned long long ullAmount)
{
    const unsigned long long ullLargest = ~0ull;
    // The room left is compared before adding, because the unsigned sum would wrap: at 2 below the
    // largest value, adding 5 gives the largest.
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
    // Each entry is copied, so trimming its line breaks leaves the report's own log as it was.
    for (std::string kEntry : kFile.m_kLogEntries)
    {
        while (!kEntry.empty() && (kEntry.back() == '\n' || kEntry.back() == '\r'))
            kEntry.pop_back();
        // An entry of line breaks alone adds no text and no separator, and bLeadIn keeps its
        // value.
        if (kEntry.empty())
            continue;
        // With "; " as the separator, the entries "ERROR: ", "bad token\n" and "x.dll" give
        // "ERROR: bad token; x.dll".
        if (!kReason.empty() && !bLeadIn)
            kReason += pcSeparator;
        kReason += kEntry;
        bLeadIn = kEntry.size() >= 2 && kEntry.compare(kEntry.size() - 2, 2, ": ") == 0;
    }
    return kReason;
}

bool VoGetHostRelativePath(const std::string& kMaterialPath, const std::string& kPath,
    std::string& kRelative)
{
    auto IsSeparator = [](char cChar) { return cChar == '\\' || cChar == '/'; };
    kRelative.clear();
    if (kMaterialPath.empty() || kPath.compare(0, kMaterialPath.size(), kMaterialPath) != 0)
        return false;
    size_t st = kMaterialPath.size();
    // The match must end where a name ends: "C:\mat" is a base of "C:\mat\Lib" but not of
    // "C:\material".
    if (!IsSeparator(kMaterialPath.back()) && (st == kPath.size() || !IsSeparator(kPath[st])))
        return false;
    while (st < kPath.size() && IsSeparator(kPath[st]))
        ++st;
    if (st == kPath.size())
        return false;
    for (; st < kPath.size(); ++st)
        kRelative += IsSeparator(kPath[st]) ? '/' : kPath[st];
    return true;
}

int VoHostReport::GetExitStatus() const
{
    // This comes first, so an unwritten report outranks every other failure.
    if (m_bReportUnwritten)
        return VO_HOST_EXIT_UNWRITTEN;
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
    if (m_kScene.m_bRun && !(m_kScene.m_bRegistered && m_kScene.m_bUnRegistered))
        return 1;
    // Left-out entries are in m_kFiles too, so a search that only left things out does not count
    // as empty.
    if (m_kOptions.m_bRequireLibraries && m_kFiles.empty())
        return 1;
    return m_bLoaded ? 0 : 1;
}

std::string VoGetHostNoLibraryMessage(const VoHostReport& kReport)
{
    if (!kReport.m_kFiles.empty())
        return "";
    return std::string("VoMaterialHost: ") +
        (kReport.m_kOptions.m_bRequireLibraries ? "error" : "warning") +
        ": no shader-parser, shader or material library was found below " +
        VoVisibleText(kReport.m_kOptions.m_kMaterialPath + "\\Lib\\VC80\\") + "\n";
}

size_t VoHostChanges::GetCount() const
{
    return m_kFiles.size() + m_kDescriptions.size() + m_kLookups.size();
}
