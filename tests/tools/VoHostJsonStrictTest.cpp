// The host program's JSON read with a strict parser (nlohmann::json, which refuses lone
// surrogates and malformed UTF-8): every string is valid Unicode, and a path whose string
// could not hold it exactly has its bytes beside it.

#include "VoHostProcess.h"
#include "VoTempTree.h"
#include "VoTestSupport.h"

#include <VoHostJsonReport.h>
#include <VoHostText.h>
#include <VoSamplePaths.h>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

namespace
{
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;  // keeps the members' order

// The bytes that the base64 text kText stands for (RFC 4648's alphabet, with padding);
// "?" when it is not such a text.
std::string FromBase64(const std::string& kText)
{
    const std::string kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (kText.size() % 4 != 0)
        return "?";
    std::string kBytes;
    for (size_t st = 0; st < kText.size(); st += 4)
    {
        unsigned long ulGroup = 0;
        size_t stPadding = 0;
        for (size_t stDigit = 0; stDigit < 4; ++stDigit)
        {
            const char cDigit = kText[st + stDigit];
            const size_t stValue = kDigits.find(cDigit);
            if (cDigit == '=' && st + 4 == kText.size() && stDigit >= 2)
                ++stPadding;
            else if (stValue == std::string::npos || stPadding)
                return "?";
            ulGroup = (ulGroup << 6) | (stValue == std::string::npos ? 0 : stValue);
        }
        for (size_t stByte = 0; stByte < 3 - stPadding; ++stByte)
            kBytes += static_cast<char>((ulGroup >> (16 - 8 * stByte)) & 0xFF);
    }
    return kBytes;
}

// Whether the system's text converts to characters exactly.
bool IsExact(const std::string& kText)
{
    for (char32_t cPoint : VoSystemTextToCodePoints(kText))
    {
        if (VoIsEscapedByte(cPoint))
            return false;
    }
    return true;
}

// The UTF-8 that a reader of the JSON gets for the system's text: its characters, each
// byte that stands for none as U+FFFD.
std::string ReadText(const std::string& kText)
{
    std::string kUtf8;
    for (char32_t cPoint : VoSystemTextToCodePoints(kText))
        VoAppendUtf8(kUtf8, VoIsEscapedByte(cPoint) ? VO_REPLACEMENT_CHARACTER : cPoint);
    return kUtf8;
}

// The path member kKey of kObject, and its sibling with the bytes, for the system's text
// kPath: the bytes are given exactly when the string could not hold them.
void ExpectPath(const Json& kObject, const std::string& kKey, const std::string& kPath)
{
    SCOPED_TRACE(kKey);
    ASSERT_TRUE(kObject.contains(kKey) && kObject.contains(kKey + "Bytes")) << kObject;
    ASSERT_TRUE(kObject.at(kKey).is_string()) << kObject;
    EXPECT_EQ(kObject.at(kKey).get<std::string>(), ReadText(kPath));
    const Json& kBytes = kObject.at(kKey + "Bytes");
    if (IsExact(kPath))
        EXPECT_TRUE(kBytes.is_null()) << kObject;
    else
    {
        ASSERT_TRUE(kBytes.is_string()) << kObject;
        EXPECT_EQ(FromBase64(kBytes.get<std::string>()), kPath);
    }
}

Json Parse(const std::string& kText)
{
    try
    {
        return Json::parse(kText);
    }
    catch (const Json::exception& kError)
    {
        ADD_FAILURE() << "the strict parser refuses the JSON: " << kError.what() << "\n"
                      << kText;
        return Json();
    }
}

TEST(VoHostJsonStrictTest, DecoderReadsTheStandardsExamples)
{
    EXPECT_EQ(FromBase64(""), "");
    EXPECT_EQ(FromBase64("Zm9vYg=="), "foob");
    EXPECT_EQ(FromBase64("Zm9vYmE="), "fooba");
    EXPECT_EQ(FromBase64("Zm9vYmFy"), "foobar");
    EXPECT_EQ(FromBase64("Zm9=YmFy"), "?");
}

// A report whose every text holds bytes that are not UTF-8: on POSIX they stand for no
// character, in a Windows code page such as 1252 each is a character of its own.
TEST(VoHostJsonStrictTest, EveryStringIsValidUnicodeAndEveryPathGivesItsBytes)
{
    const std::string kRoot = "C:\\m\xff";
    const std::string kShader = kRoot + "\\Lib\\VC80\\a\xed\xa0\x80.dl9";
    const std::string kMaterial = kRoot + "\\Lib\\VC80\\St\xf6ne.dlm";
    const std::string kShaders = kRoot + "\\Shaders\xfe";
    VoHostReport kReport;
    kReport.m_kOptions.m_kMaterialPath = kRoot;
    kReport.m_kOptions.m_bSetMaterialDirectory = true;
    kReport.m_kOptions.m_kMaterialDirectory = kShaders;
    kReport.m_kOptions.m_bListDescriptions = true;
    kReport.m_kEvents = {{true, "T\xc0", "x\x80\n"}, {false, "", "Cannot load \xe2\x82"}};
    VoHostFile kFile;
    kFile.m_eKind = VO_HOST_SHADER_LIBRARY;
    kFile.m_kPath = kShader;
    kFile.m_eResult = VO_HOST_FILE_FAILED;
    kFile.m_kLogEntries = {"Cannot load \xe2\x82"};
    kReport.m_kFiles.push_back(kFile);
    kFile.m_eKind = VO_HOST_MATERIAL_LIBRARY;
    kFile.m_kPath = kMaterial;
    kFile.m_eResult = VO_HOST_FILE_LOADED;
    kFile.m_kLogEntries.clear();
    kReport.m_kFiles.push_back(kFile);
    kReport.m_kRegisteredShaderLibraries = {kShader, "C:\\plain.dl9"};
    kReport.m_kMaterialLibraries = {{kMaterial, {"St\xf6ne"}}};
    kReport.m_kShaderProgramDirectories = {kShaders};
    kReport.m_kWorkingDirectory = kShaders + "\\Generated\\";
    kReport.m_kLookups = {{"St\xf6ne", 0}};
    kReport.m_kDescriptions = {{"St\xf6ne", 0, -1}};
    kReport.m_uiPass = 2;
    auto pkChanges = std::make_shared<VoHostChanges>();
    pkChanges->m_uiSincePass = 1;
    VoHostFileChange kChange;
    kChange.m_eChange = VO_HOST_APPEARED;
    kChange.m_kAfter =
        VoHostPassFile{VO_HOST_SHADER_LIBRARY, kShader, VO_HOST_FILE_FAILED, ""};
    pkChanges->m_kFiles.push_back(kChange);
    pkChanges->m_kDescriptions.push_back(
        VoHostDescriptionChange{VO_HOST_CHANGED, "St\xf6ne", kShader, kMaterial});
    pkChanges->m_kLookups.push_back(
        VoHostLookupChange{VoHostPassLookup{"St\xf6ne", true, kShader},
            VoHostPassLookup{"St\xf6ne", true, kMaterial}});
    kReport.m_pkChanges = pkChanges;

    const Json kJson = Parse(VoFormatHostJson(kReport));
    ASSERT_TRUE(kJson.is_object());
    EXPECT_EQ(kJson.at("formatVersion"), 2);
    EXPECT_EQ(kJson.at("textReplaced"), !IsExact(kRoot));
    EXPECT_EQ(kJson.back(), kJson.at("textReplaced")) << "textReplaced is not the last member";
    ExpectPath(kJson, "materialPath", kRoot);
    ExpectPath(kJson, "materialDirectory", kShaders);
    ExpectPath(kJson, "workingDirectory", kReport.m_kWorkingDirectory);
    const Json& kFiles = kJson.at("files");
    ASSERT_EQ(kFiles.size(), 2u);
    ExpectPath(kFiles[0], "path", kShader);
    ExpectPath(kFiles[0], "relativePath", "Lib/VC80/a\xed\xa0\x80.dl9");
    ExpectPath(kFiles[1], "relativePath", "Lib/VC80/St\xf6ne.dlm");
    EXPECT_EQ(kFiles[0].at("reason"), ReadText("Cannot load \xe2\x82"));
    for (const char* pcKey : {"registeredShaderLibraries", "shaderProgramDirectories"})
    {
        SCOPED_TRACE(pcKey);
        const std::vector<std::string>& kPaths = pcKey[0] == 'r'
            ? kReport.m_kRegisteredShaderLibraries
            : kReport.m_kShaderProgramDirectories;
        ASSERT_EQ(kJson.at(pcKey).size(), kPaths.size());
        ASSERT_EQ(kJson.at(std::string(pcKey) + "Bytes").size(), kPaths.size());
        for (size_t st = 0; st < kPaths.size(); ++st)
        {
            ExpectPath(Json{{"p", kJson.at(pcKey)[st]},
                           {"pBytes", kJson.at(std::string(pcKey) + "Bytes")[st]}},
                "p", kPaths[st]);
        }
    }
    ExpectPath(kJson.at("materialLibraries")[0], "file", kMaterial);
    ExpectPath(kJson.at("lookups")[0], "libraryFile", kMaterial);
    ExpectPath(kJson.at("descriptions")[0], "libraryFile", kMaterial);
    EXPECT_TRUE(kJson.at("descriptions")[0].at("shadowedByFileBytes").is_null());
    EXPECT_EQ(kJson.at("boxes")[0].at("title"), ReadText("T\xc0"));
    const Json& kChanges = kJson.at("changes");
    ExpectPath(kChanges.at("files")[0], "path", kShader);
    ExpectPath(kChanges.at("descriptions")[0], "libraryFileBefore", kShader);
    ExpectPath(kChanges.at("descriptions")[0], "libraryFile", kMaterial);
    ExpectPath(kChanges.at("lookups")[0], "libraryFileBefore", kShader);
    ExpectPath(kChanges.at("lookups")[0], "libraryFile", kMaterial);

    // Text that every system converts exactly replaces nothing.
    VoHostReport kPlain;
    kPlain.m_kOptions.m_kMaterialPath = "C:\\m";
    const Json kPlainJson = Parse(VoFormatHostJson(kPlain));
    EXPECT_EQ(kPlainJson.at("textReplaced"), false);
    EXPECT_TRUE(kPlainJson.at("materialPathBytes").is_null());
}

// The program's own output for a tree named outside the code page 1252 (a Windows
// program reads its names through the code page its manifest declares, UTF-8), with a
// library whose name, on POSIX, is no UTF-8.
TEST(VoHostJsonStrictTest, TheProgramsOutputReadsWithAStrictParser)
{
    VoTempTree kTree;
    const fs::path kMaterials = kTree.Native("") / fs::u8path(u8"\u03a9mega");
    fs::create_directories(kMaterials / "Lib" / "VC80");
    const fs::path kSample = fs::path(VO_SAMPLE_MATERIAL_PATH) / "Lib" / "VC80";
    fs::copy(kSample / "VoStoneMaterials.dlm",
        kMaterials / "Lib" / "VC80" / fs::u8path(u8"\u03a9.dlm"));
    // A library name that is no UTF-8 where file names are bytes; on Windows the test
    // process's code page reads it as characters, which the file is then named with.
    const std::string kOdd = "St\xff.dlm";
    fs::copy(kSample / "VoStoneMaterials.dlm", kMaterials / "Lib" / "VC80" / fs::path(kOdd));
    const std::string kPath = kTree.Root() + "\\" + u8"\u03a9mega";
    VoHostProcess kHost;
    std::string kError;
    ASSERT_TRUE(kHost.Start(VoHostProcess::HostProgram(), {"--json", "--find", "Stone", kPath},
        {}, kError))
        << kError;
    std::string kOutput;
    std::string kLine;
    while (kHost.ReadLine(kLine, 60000))
        kOutput += kLine + "\n";
    EXPECT_EQ(kHost.Wait(60000, kError), 0) << kError << "\n" << kOutput;
    const Json kJson = Parse(kOutput);
    ASSERT_TRUE(kJson.is_object());
    EXPECT_EQ(kJson.at("materialPath"), kPath);
    EXPECT_TRUE(kJson.at("materialPathBytes").is_null());
    EXPECT_EQ(kJson.at("textReplaced"), !IsExact(kOdd));
    std::vector<std::string> kRelative;
    for (const Json& kFile : kJson.at("files"))
    {
        const std::string kRelativePath = kFile.at("relativePath");
        if (kRelativePath == "Lib/VC80/" + ReadText(kOdd))
        {
            ExpectPath(kFile, "relativePath", "Lib/VC80/" + kOdd);
            EXPECT_EQ(kFile.at("pathBytes").is_null(), IsExact(kOdd));
        }
        else
            EXPECT_TRUE(kFile.at("pathBytes").is_null()) << kFile;
        kRelative.push_back(kRelativePath);
    }
    std::sort(kRelative.begin(), kRelative.end());
    std::vector<std::string> kExpected = {std::string("Lib/VC80/") + u8"\u03a9.dlm",
        "Lib/VC80/" + ReadText(kOdd)};
    std::sort(kExpected.begin(), kExpected.end());
    EXPECT_EQ(kRelative, kExpected);
}
}
