// The Windows loader's reason for a plugin that does not load because a library that it
// imports is there but cannot be loaded, or because the plugin itself is no 32-bit DLL:
// the reason names the library with its fault and gives the system's error code.

#include "VoTempTree.h"
#include "VoTestSupport.h"

#include <VoMainStandIn.h>
#include <VoMaterialLibrary.h>
#include <VoSamplePaths.h>

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::StartsWith;

namespace
{
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& kFile)
{
    std::ifstream kIn(kFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(kIn), std::istreambuf_iterator<char>());
}

// The file's bytes made a 64-bit image: machine x86-64 and the PE32+ header's magic.
std::string As64Bits(std::string kBytes)
{
    const size_t stPe = static_cast<unsigned char>(kBytes.at(0x3c)) |
        static_cast<size_t>(static_cast<unsigned char>(kBytes.at(0x3d))) << 8;
    kBytes.at(stPe + 4) = '\x64';
    kBytes.at(stPe + 5) = '\x86';
    kBytes.at(stPe + 24) = '\x0b';
    kBytes.at(stPe + 25) = '\x02';
    return kBytes;
}

// The file's first half, as an interrupted copy leaves it.
std::string CutShort(const std::string& kBytes)
{
    return kBytes.substr(0, kBytes.size() / 2);
}

class VoSharedLibraryTest : public VoTest
{
protected:
    void SetUp() override
    {
        VoTest::SetUp();
        EXPECT_EQ(VoMainStandIn::SetLibraryLoader(0), &VoMainStandIn::GetScriptedLoader());
    }
};

TEST_F(VoSharedLibraryTest, ImportThatIsThereButCannotBeLoadedIsNamedWithItsFault)
{
    const fs::path kLibraries = fs::path(VO_SAMPLE_MATERIAL_PATH) / "Lib" / "VC80";
    // The fabric library imports VoFabricWeave.dll; the relay library, copied under that
    // name, exports what the fabric library takes from it and imports it in turn from
    // VoMetalFinish.dll. The failing library exports what both need.
    const std::string kFabric = ReadFile(kLibraries / "Fabric" / "VoFabricMaterials.dlm");
    const std::string kWeave = ReadFile(kLibraries / "Fabric" / VO_SAMPLE_SHIPPED_IMPORT);
    const std::string kRelay = ReadFile(VO_RELAY_LIBRARY);
    const std::string kFailingInit = ReadFile(VO_FAILING_INIT_LIBRARY);
    // The stone library exports its entry point alone, not what the importers take.
    const std::string kStone = ReadFile(kLibraries / "VoStoneMaterials.dlm");
    ASSERT_FALSE(kFabric.empty() || kWeave.empty() || kRelay.empty() || kFailingInit.empty() ||
        kStone.empty());
    const std::string kFunction = "VoSampleDependencyDescriptions";
    const std::string kWeaveName = VO_SAMPLE_SHIPPED_IMPORT;
    const std::string kFinishName = VO_SAMPLE_MISSING_IMPORT;
    const std::string kBelow = kFinishName + " (imported by " + kWeaveName + ")";
    struct File
    {
        std::string m_kName;
        std::string m_kBytes;
    };
    struct Case
    {
        const char* m_pcWhat;
        std::vector<File> m_kFiles;  // beside the plugin m.dlm, in a fresh folder
        std::string m_kReasonEnd;    // the error code and what the reason names
    };
    const Case akCases[] = {
        {"sound import", {{"m.dlm", kFabric}, {kWeaveName, kWeave}}, ""},
        {"sound import of the import",
            {{"m.dlm", kFabric}, {kWeaveName, kRelay}, {kFinishName, kWeave}}, ""},
        {"64-bit import", {{"m.dlm", kFabric}, {kWeaveName, As64Bits(kWeave)}},
            "(error 126); not a 32-bit x86 DLL: " + kWeaveName},
        {"import cut short", {{"m.dlm", kFabric}, {kWeaveName, CutShort(kWeave)}},
            "(error 126); not a valid DLL (cut short): " + kWeaveName},
        {"import that is no image", {{"m.dlm", kFabric}, {kWeaveName, "not a library\n"}},
            "(error 126); not a valid DLL: " + kWeaveName},
        {"import whose initialisation fails", {{"m.dlm", kFabric}, {kWeaveName, kFailingInit}},
            "(error 1114); initialisation failed: " + kWeaveName},
        {"64-bit import of the import",
            {{"m.dlm", kFabric}, {kWeaveName, kRelay}, {kFinishName, As64Bits(kWeave)}},
            "(error 126); not a 32-bit x86 DLL: " + kBelow},
        {"import of the import cut short",
            {{"m.dlm", kFabric}, {kWeaveName, kRelay}, {kFinishName, CutShort(kWeave)}},
            "(error 126); not a valid DLL (cut short): " + kBelow},
        {"import of the import whose initialisation fails",
            {{"m.dlm", kFabric}, {kWeaveName, kRelay}, {kFinishName, kFailingInit}},
            "(error 1114); initialisation failed: " + kBelow},
        {"import that does not export what the plugin imports",
            {{"m.dlm", kFabric}, {kWeaveName, kStone}},
            "(error 127); not exported: " + kFunction + " in " + kWeaveName},
        {"import of the import that does not export what the import imports",
            {{"m.dlm", kFabric}, {kWeaveName, kRelay}, {kFinishName, kStone}},
            "(error 127); not exported: " + kFunction + " in " + kBelow},
        {"plugin whose own initialisation fails", {{"m.dlm", kFailingInit}},
            "(error 1114); initialisation failed: m.dlm"},
        {"64-bit plugin", {{"m.dlm", As64Bits(kFabric)}, {kWeaveName, kWeave}},
            "(error 193); not a 32-bit x86 DLL: m.dlm"},
        {"plugin cut short", {{"m.dlm", CutShort(kFabric)}, {kWeaveName, kWeave}},
            "(error 193); not a valid DLL (cut short): m.dlm"},
    };
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_pcWhat);
        VoTempTree kTree;
        for (const File& kFile : kCase.m_kFiles)
            std::ofstream(kTree.Native(kFile.m_kName), std::ios::binary) << kFile.m_kBytes;
        const std::string kPlugin = kTree.Path("m.dlm");
        ClearOutputs();
        const bool bLoaded = VoMaterialLibrary::LoadMaterialLibraryDLL(kPlugin.c_str());
        EXPECT_EQ(bLoaded, kCase.m_kReasonEnd.empty());
        if (bLoaded)
        {
            EXPECT_TRUE(Logs().empty());
            continue;
        }
        EXPECT_THAT(Logs(),
            ElementsAre(
                AllOf(StartsWith("Cannot load the material library \"" + kPlugin + "\": "),
                    EndsWith(kCase.m_kReasonEnd))));
    }
    EXPECT_EQ(VoMaterialLibrary::GetMaterialLibraryCount(), 2u);
}
}
