#include "VoJUnitWriter.h"

#include "VoHostText.h"

#include <stdio.h>

namespace
{
bool XmlHolds(char32_t cPoint)
{
    return cPoint == 0x9 || cPoint == 0xA || cPoint == 0xD ||
        (cPoint >= 0x20 && cPoint <= 0xD7FF) || (cPoint >= 0xE000 && cPoint <= 0xFFFD) ||
        (cPoint >= 0x10000 && cPoint <= 0x10FFFF);
}

// Whether the code point's form in the XML starts with a backslash, 'x' or 'u'.
bool StartsLikeEscape(char32_t cPoint)
{
    return cPoint == '\\' || cPoint == 'x' || cPoint == 'u' || !XmlHolds(cPoint);
}

// One test case; a failure when pcFailure is not null, with kDetail as its text.
struct Case
{
    std::string m_kName;
    const char* m_pcFailure;
    std::string m_kType;
    std::string m_kDetail;
};

std::string Attribute(const char* pcName, const std::string& kValue)
{
    return std::string(" ") + pcName + "=\"" + VoXmlText(kValue) + "\"";
}

std::string Suite(const std::string& kName, const std::vector<Case>& kCases, size_t& stTests,
    size_t& stFailures)
{
    size_t stFailed = 0;
    for (const Case& kCase : kCases)
        stFailed += kCase.m_pcFailure ? 1 : 0;
    stTests += kCases.size();
    stFailures += stFailed;
    std::string kOut = "  <testsuite" + Attribute("name", kName) +
        Attribute("tests", std::to_string(kCases.size())) +
        Attribute("failures", std::to_string(stFailed)) + Attribute("errors", "0") +
        Attribute("skipped", "0") + ">\n";
    for (const Case& kCase : kCases)
    {
        kOut +=
            "    <testcase" + Attribute("classname", kName) + Attribute("name", kCase.m_kName);
        if (!kCase.m_pcFailure)
        {
            kOut += "/>\n";
            continue;
        }
        kOut += ">\n      <failure" + Attribute("message", kCase.m_pcFailure) +
            Attribute("type", kCase.m_kType) + ">" + VoXmlText(kCase.m_kDetail) +
            "</failure>\n    </testcase>\n";
    }
    return kOut + "  </testsuite>\n";
}
}

std::string VoXmlText(const std::string& kText)
{
    const std::u32string kPoints = VoSystemTextToCodePoints(kText);
    std::string kOut;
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
        case '\t': kOut += "&#9;"; break;
        case '\n': kOut += "&#10;"; break;
        case '\r': kOut += "&#13;"; break;
        case '\\':
            kOut +=
                st + 1 < kPoints.size() && StartsLikeEscape(kPoints[st + 1]) ? "\\\\" : "\\";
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
    const struct
    {
        VoHostLibraryKind m_eKind;
        const char* m_pcSuite;
    } akKinds[] = {{VO_HOST_PARSER_LIBRARY, "parser libraries"},
        {VO_HOST_SHADER_LIBRARY, "shader libraries"},
        {VO_HOST_MATERIAL_LIBRARY, "material libraries"}};
    std::string kSuites;
    size_t stTests = 0;
    size_t stFailures = 0;
    for (const auto& kKind : akKinds)
    {
        std::vector<Case> kCases;
        for (const VoHostFile& kFile : kReport.m_kFiles)
        {
            if (kFile.m_eKind != kKind.m_eKind)
                continue;
            Case kCase{kFile.m_kPath.empty() ? "left out of the search" : kFile.m_kPath, 0,
                VoGetHostResultName(kFile.m_eResult, true), VoGetHostFileReason(kFile, "\n")};
            if (kFile.m_eResult != VO_HOST_FILE_LOADED)
                kCase.m_pcFailure = VoGetHostResultName(kFile.m_eResult, false);
            kCases.push_back(kCase);
        }
        kSuites += Suite(kKind.m_pcSuite, kCases, stTests, stFailures);
    }

    std::vector<Case> kLookups;
    for (const VoHostLookup& kLookup : kReport.m_kLookups)
    {
        Case kCase{kLookup.m_kName, 0, "notFound", ""};
        if (kLookup.m_iLibrary < 0)
        {
            kCase.m_pcFailure = "not found";
            kCase.m_kDetail =
                "No loaded material library offers the description " + kLookup.m_kName;
        }
        kLookups.push_back(kCase);
    }
    kSuites += Suite("lookups", kLookups, stTests, stFailures);

    if (kReport.m_kScene.m_bRun)
    {
        const VoHostScene& kScene = kReport.m_kScene;
        Case kCase{"RegisterMaterials", 0, "", kScene.m_kReport};
        if (!kScene.m_bRegistered)
        {
            kCase.m_pcFailure = "RegisterMaterials failed";
            kCase.m_kType = "registerMaterials";
        }
        else if (!kScene.m_bUnRegistered)
        {
            kCase.m_pcFailure = "UnRegisterMaterials failed";
            kCase.m_kType = "unRegisterMaterials";
        }
        kSuites += Suite("scene", {kCase}, stTests, stFailures);
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" +
        Attribute("name", "VoMaterialHost " + kReport.m_kOptions.m_kMaterialPath) +
        Attribute("tests", std::to_string(stTests)) +
        Attribute("failures", std::to_string(stFailures)) + Attribute("errors", "0") + ">\n" +
        kSuites + "</testsuites>\n";
}
