/*
 * Renders a finished host report as one JUnit XML string. VoFormatHostJUnit turns the report's
 * files, lookups and scene run into Case records, and Suite renders each group while adding its
 * counts and time to running totals. The root element's attributes need those totals, so its
 * opening tag is put in front only after the suites are rendered. Text from the report is passed
 * on raw and escaped once, by Attribute or VoXmlText, at the moment it is written.
 */
#include "VoJUnitWriter.h"

#include "VoHostText.h"

#include <algorithm>
#include <stdio.h>
#include <time.h>

namespace
{
// The characters XML 1.0 allows. Left out are the control characters below 0x20 other than tab,
// line feed and carriage return, the surrogates 0xD800 to 0xDFFF, and U+FFFE and U+FFFF; not even
// a character reference may stand for these.
bool XmlHolds(char32_t cPoint)
{
    return cPoint == 0x9 || cPoint == 0xA || cPoint == 0xD ||
        (cPoint >= 0x20 && cPoint <= 0xD7FF) || (cPoint >= 0xE000 && cPoint <= 0xFFFD) ||
        (cPoint >= 0x10000 && cPoint <= 0x10FFFF);
}

// One test case; a failure when m_bFailed, with its message (one line), type and text.
struct Case
{
    std::string m_kName;
    double m_dSeconds;
    bool m_bFailed;
    // These three may be filled for a passing case too; Suite writes them only when m_bFailed is
    // set.
    std::string m_kMessage;
    std::string m_kType;
    std::string m_kDetail;
};

// Starts with a blank so that calls can be chained straight after an element's name. The value is
// escaped here, so callers must not escape it first; the name is written as it is.
std::string Attribute(const char* pcName, const std::string& kValue)
{
    return std::string(" ") + pcName + "=\"" + VoXmlText(kValue) + "\"";
}

// Seconds as JUnit gives them: a decimal with three places.
std::string Seconds(double dSeconds)
{
    char acSeconds[32];
    // The comparison also fails for NaN, so a negative time and NaN both come out as "0.000".
    snprintf(acSeconds, sizeof(acSeconds), "%.3f", dSeconds > 0 ? dSeconds : 0.0);
    return acSeconds;
}

// A time in seconds since 1970 as ISO 8601 in UTC ("2027-01-01T20:15:00+00:00").
std::string Timestamp(long long llTime)
{
    const time_t kTime = static_cast<time_t>(llTime);
    const struct tm* pkTime = gmtime(&kTime);
    // This text stays when gmtime cannot represent the time and returns null.
    char acTime[40] = "1970-01-01T00:00:00+00:00";
    if (pkTime)
        strftime(acTime, sizeof(acTime), "%Y-%m-%dT%H:%M:%S+00:00", pkTime);
    return acTime;
}

// Adds to stTests, stFailures and dSeconds rather than setting them, so the caller must start them
// at zero. The cases are walked twice because the opening tag carries the sums. Times are summed
// before rounding: two cases of 0.0004 s each show 0.000, while their suite shows 0.001. Without
// cases the suite is still written, with tests="0".
std::string Suite(const std::string& kName, const std::vector<Case>& kCases,
    const std::string& kTimestamp, size_t& stTests, size_t& stFailures, double& dSeconds)
{
    size_t stFailed = 0;
    double dSuite = 0;
    for (const Case& kCase : kCases)
    {
        stFailed += kCase.m_bFailed ? 1 : 0;
        dSuite += kCase.m_dSeconds;
    }
    stTests += kCases.size();
    stFailures += stFailed;
    dSeconds += dSuite;
    std::string kOut = "  <testsuite" + Attribute("name", kName) +
        Attribute("tests", std::to_string(kCases.size())) +
        Attribute("failures", std::to_string(stFailed)) + Attribute("errors", "0") +
        Attribute("skipped", "0") + Attribute("time", Seconds(dSuite)) +
        Attribute("timestamp", kTimestamp) + ">\n";
    for (const Case& kCase : kCases)
    {
        kOut += "    <testcase" + Attribute("classname", kName) +
            Attribute("name", kCase.m_kName) + Attribute("time", Seconds(kCase.m_dSeconds));
        // A passing case has no body, so its detail, such as the scene's report, does not appear.
        if (!kCase.m_bFailed)
        {
            kOut += "/>\n";
            continue;
        }
        kOut += ">\n      <failure" + Attribute("message", kCase.m_kMessage) +
            Attribute("type", kCase.m_kType) + ">" + VoXmlText(kCase.m_kDetail) +
            "</failure>\n    </testcase>\n";
    }
    return kOut + "  </testsuite>\n";
}

// A file's case name: its path below the material path with '/' (the same on every
// machine and in every workspace), else its whole path with '/'.
std::string CaseName(const VoHostReport& kReport, const VoHostFile& kFile)
{
    // The left-out entry that stands for a whole kind carries no path to name it by.
    if (kFile.m_kPath.empty())
        return "left out of the search";
    std::string kName;
    if (VoGetHostRelativePath(kReport.m_kOptions.m_kMaterialPath, kFile.m_kPath, kName))
        return kName;
    kName = kFile.m_kPath;
    std::replace(kName.begin(), kName.end(), '\\', '/');
    return kName;
}

// The one line a build server lists for a failed file: the reason's first line, from
// after the file's path where the line names it first (the loader's message names the
// file, then the system's own words); the result in words when there is no reason.
std::string FailureMessage(const VoHostFile& kFile, const std::string& kReason)
{
    // Without a line feed, find gives npos and substr takes the whole reason.
    std::string kLine = kReason.substr(0, kReason.find('\n'));
    const size_t stPath =
        kFile.m_kPath.empty() ? std::string::npos : kLine.find(kFile.m_kPath);
    if (stPath != std::string::npos)
    {
        size_t stRest = stPath + kFile.m_kPath.size();
        // Skips what joins the path to the message. With the path /m/a.so, the line "/m/a.so":
        // cannot open becomes cannot open; whatever stood before the path goes as well.
        while (stRest < kLine.size() &&
            (kLine[stRest] == '"' || kLine[stRest] == ':' || kLine[stRest] == ' '))
        {
            ++stRest;
        }
        // A line that ends with the path is kept whole, since cutting it would leave an empty
        // message.
        if (stRest < kLine.size())
            kLine.erase(0, stRest);
    }
    return kLine.empty() ? VoGetHostResultName(kFile.m_eResult, false) : kLine;
}
}

std::string VoXmlText(const std::string& kText)
{
    const std::u32string kPoints = VoSystemTextToCodePoints(kText);
    std::string kOut;
    // Room for the longer escape form, a backslash, 'u' and four digits, with its terminating
    // zero.
    char acEscape[8];
    for (size_t st = 0; st < kPoints.size(); ++st)
    {
        const char32_t cPoint = kPoints[st];
        switch (cPoint)
        {
        case '&': kOut += "&amp;"; break;
        case '<': kOut += "&lt;"; break;
        case '>': kOut += "&gt;"; break;
        case '"': kOut += "&quot;"; break;
        case '\'': kOut += "&apos;"; break;
        // Written literally, these three would be turned into spaces when a parser normalizes an
        // attribute value.
        case '\t': kOut += "&#9;"; break;
        case '\n': kOut += "&#10;"; break;
        case '\r': kOut += "&#13;"; break;
        case '\\':
            // Looks at the next character of the input, not at the output. A backslash before 'x'
            // is doubled, one before 'n' stays single, and so does one at the end of the text; two
            // backslashes at the end therefore come out as three.
            kOut += st + 1 < kPoints.size() &&
                    VoStartsLikeEscape(kPoints[st + 1], !XmlHolds(kPoints[st + 1]))
                ? "\\\\"
                : "\\";
            break;
        default:
            if (VoIsEscapedByte(cPoint))
            {
                snprintf(acEscape, sizeof(acEscape), "\\x%02X",
                    static_cast<unsigned int>(cPoint - VoEscapedByte(0)));
                kOut += acEscape;
            }
            else if (!XmlHolds(cPoint))
            {
                snprintf(acEscape, sizeof(acEscape), "\\u%04X",
                    static_cast<unsigned int>(cPoint));
                kOut += acEscape;
            }
            else
                VoAppendUtf8(kOut, cPoint);
        }
    }
    return kOut;
}

std::string VoFormatHostJUnit(const VoHostReport& kReport)
{
    // The order here is the order of the suites. A kind without files still gets its suite, as do
    // the lookups; the scene's suite appears only when the scene was run.
    const struct
    {
        VoHostLibraryKind m_eKind;
        const char* m_pcSuite;
    } akKinds[] = {{VO_HOST_PARSER_LIBRARY, "parser libraries"},
        {VO_HOST_SHADER_LIBRARY, "shader libraries"},
        {VO_HOST_MATERIAL_LIBRARY, "material libraries"}};
    const std::string kTimestamp = Timestamp(kReport.m_llStartTime);
    std::string kSuites;
    size_t stTests = 0;
    size_t stFailures = 0;
    double dSeconds = 0;
    for (const auto& kKind : akKinds)
    {
        std::vector<Case> kCases;
        for (const VoHostFile& kFile : kReport.m_kFiles)
        {
            if (kFile.m_eKind != kKind.m_eKind)
                continue;
            const std::string kReason = VoGetHostFileReason(kFile, "\n");
            kCases.push_back(Case{CaseName(kReport, kFile), kFile.m_dSeconds,
                kFile.m_eResult != VO_HOST_FILE_LOADED, FailureMessage(kFile, kReason),
                VoGetHostResultName(kFile.m_eResult, true), kReason});
        }
        kSuites += Suite(kKind.m_pcSuite, kCases, kTimestamp, stTests, stFailures, dSeconds);
    }

    std::vector<Case> kLookups;
    for (const VoHostLookup& kLookup : kReport.m_kLookups)
    {
        const std::string kReason =
            "No loaded material library offers the description " + kLookup.m_kName;
        // A negative library index means that no library answered the name. The reason is built
        // for found names too, where Suite drops it.
        kLookups.push_back(Case{kLookup.m_kName, kLookup.m_dSeconds, kLookup.m_iLibrary < 0,
            kReason, "notFound", kReason});
    }
    kSuites += Suite("lookups", kLookups, kTimestamp, stTests, stFailures, dSeconds);

    if (kReport.m_kScene.m_bRun)
    {
        const VoHostScene& kScene = kReport.m_kScene;
        // Starts as a pass. Registration is tested first, so unregistering is blamed only when
        // registering worked. Each replacement is built completely before it is assigned, which is
        // why it can read kCase's own members.
        Case kCase{"RegisterMaterials", kScene.m_dSeconds, false, "", "", kScene.m_kReport};
        if (!kScene.m_bRegistered)
            kCase = Case{kCase.m_kName, kCase.m_dSeconds, true, "RegisterMaterials failed",
                "registerMaterials", kScene.m_kReport};
        else if (!kScene.m_bUnRegistered)
            kCase = Case{kCase.m_kName, kCase.m_dSeconds, true, "UnRegisterMaterials failed",
                "unRegisterMaterials", kScene.m_kReport};
        kSuites += Suite("scene", {kCase}, kTimestamp, stTests, stFailures, dSeconds);
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" +
        Attribute("name", "VoMaterialHost " + kReport.m_kOptions.m_kMaterialPath) +
        Attribute("tests", std::to_string(stTests)) +
        Attribute("failures", std::to_string(stFailures)) + Attribute("errors", "0") +
        Attribute("time", Seconds(dSeconds)) + ">\n" + kSuites + "</testsuites>\n";
}
