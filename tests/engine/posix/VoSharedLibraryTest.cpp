// What the POSIX loader does with library files that the dynamic loader must not get: a
// real plugin cut inside a loadable segment, which the dynamic loader would map with
// pages past the end of the file (the first access to them kills the process), and
// what is no regular file, such as a FIFO, whose opening would block the process for
// ever.

#include "VoElfSegments.h"
#include "VoTempTree.h"
#include "posix/VoSocketEntry.h"
#include "VoTestSupport.h"

#include <VoElfCheck.h>
#include <VoMainStandIn.h>
#include <VoMaterialLibrary.h>
#include <VoSamplePaths.h>
#include <VoShaderFactory.h>

#include <gmock/gmock.h>

#include <fstream>
#include <functional>

#include <string.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace
{
fs::path SampleLibrary(const std::string& kRelative)
{
    return fs::path(VO_SAMPLE_MATERIAL_PATH) / "Lib" / "VC80" / kRelative;
}

class VoPosixLoaderTest : public VoTest
{
protected:
    void SetUp() override
    {
        VoTest::SetUp();
        VoMainStandIn::SetLibraryLoader(0);
    }

    // The names the material library at uiIndex offers, joined with commas.
    static std::string Offered(unsigned int uiIndex)
    {
        std::string kNames;
        VoMaterialLibrary* pkLibrary = VoMaterialLibrary::GetMaterialLibrary(uiIndex);
        for (VoShaderDesc* pkDesc = pkLibrary ? pkLibrary->GetFirstDescription() : 0; pkDesc;
             pkDesc = pkLibrary->GetNextDescription())
            kNames += std::string(kNames.empty() ? "" : ",") + pkDesc->GetName();
        return kNames;
    }

    VoTempTree m_kTree;
};

// kBytes, an ELF file of this build, made one of the other class or of another machine.
std::string OfOtherClass(std::string kBytes)
{
    kBytes.at(EI_CLASS) = kBytes.at(EI_CLASS) == ELFCLASS64 ? ELFCLASS32 : ELFCLASS64;
    return kBytes;
}

const uint16_t OTHER_MACHINE = EM_S390;

std::string OfOtherMachine(std::string kBytes)
{
    ElfW(Ehdr) kHeader;
    memcpy(&kHeader, kBytes.data(), sizeof(kHeader));
    kHeader.e_machine = OTHER_MACHINE;
    memcpy(&kBytes[0], &kHeader, sizeof(kHeader));
    return kBytes;
}

// What the check says of a file of the other class, or of another machine.
std::string OtherClassReason(const std::string& kBytes)
{
    const bool b64 = kBytes.at(EI_CLASS) == ELFCLASS64;
    return std::string("a ") + (b64 ? "32-bit" : "64-bit") + " ELF file; this program loads " +
        (b64 ? "64-bit" : "32-bit") + " libraries";
}

std::string OtherMachineReason(const std::string& kBytes)
{
    ElfW(Ehdr) kHeader;
    memcpy(&kHeader, kBytes.data(), sizeof(kHeader));
    return "built for another machine: ELF machine " + std::to_string(OTHER_MACHINE) +
        ", this program's is " + std::to_string(kHeader.e_machine);
}

TEST_F(VoPosixLoaderTest, EveryCutOfARealPluginBeforeItsLastLoadableByteIsRefused)
{
    const std::string kBytes = VoReadWholeFile(SampleLibrary("VoStoneVariants.DLM"));
    const std::vector<VoLoadableSegment> kSegments = VoLoadableSegments(kBytes);
    ASSERT_GE(kSegments.size(), 2u);
    const uint64_t ulEnd = VoLoadableEnd(kSegments);
    // The linker leaves symbols and section headers behind the segments.
    ASSERT_LT(ulEnd, kBytes.size());

    ElfW(Ehdr) kHeader;
    memcpy(&kHeader, kBytes.data(), sizeof(kHeader));
    const VoElfTarget kTarget = {kHeader.e_ident[EI_CLASS], kHeader.e_ident[EI_DATA],
        kHeader.e_machine};
    // Behind the program header table each refusal names the segment the cut leaves
    // unfinished; a cut before it may give any reason.
    const uint64_t ulTableEnd = kHeader.e_phoff + kHeader.e_phnum * sizeof(ElfW(Phdr));
    size_t stWrong = 0;
    for (size_t stSize = 0; stSize <= kBytes.size(); ++stSize)
    {
        std::string kReason;
        const bool bAccepted = VoCheckElfLibrary(kBytes.data(), stSize, kTarget, kReason);
        const bool bRight = bAccepted == (stSize >= ulEnd) &&
            (stSize < ulTableEnd || kReason == VoCutReason(kSegments, stSize));
        if (!bRight && ++stWrong <= 5)
            ADD_FAILURE() << "cut to " << stSize << ": " << (bAccepted ? "accepted" : kReason);
    }
    EXPECT_EQ(stWrong, 0u);
}

TEST_F(VoPosixLoaderTest, PluginCutInsideItsLastLoadableSegmentFailsAndTheOthersLoad)
{
    const std::string kBytes = VoReadWholeFile(SampleLibrary("VoStoneVariants.DLM"));
    const std::vector<VoLoadableSegment> kSegments = VoLoadableSegments(kBytes);
    ASSERT_FALSE(kSegments.empty());
    const VoLoadableSegment& kLast = kSegments.back();
    ASSERT_EQ(kLast.End(), VoLoadableEnd(kSegments));
    // A cut at the start of the page that holds the segment's last byte leaves that page
    // without a byte of the file behind it: mapped, it kills the process when touched.
    const uint64_t ulPage = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    const uint64_t ulPageCut = (kLast.End() - 1) / ulPage * ulPage;
    ASSERT_GT(ulPageCut, kLast.m_ulOffset) << "the last segment lies within one page";

    struct Row
    {
        const char* m_pcFile;
        std::string m_kBytes;
        bool m_bLoads;
    };
    const Row akRows[] = {
        {"page.dlm", kBytes.substr(0, ulPageCut), false},
        {"whole.dlm", VoReadWholeFile(SampleLibrary("VoStoneMaterials.dlm")), true},
        {"byte.dlm", kBytes.substr(0, kLast.End() - 1), false},
        {"fabric/f.dlm", VoReadWholeFile(SampleLibrary("Fabric/VoFabricMaterials.dlm")), true},
        // What lies behind the segments is not needed to load.
        {"end.dlm", kBytes.substr(0, kLast.End()), true},
    };
    VoWriteWholeFile(m_kTree.Native("fabric/" VO_SAMPLE_SHIPPED_IMPORT),
        VoReadWholeFile(SampleLibrary("Fabric/" VO_SAMPLE_SHIPPED_IMPORT)));
    std::vector<std::string> kExpectedLogs;
    for (const Row& kRow : akRows)
    {
        VoWriteWholeFile(m_kTree.Native(kRow.m_pcFile), kRow.m_kBytes);
        const std::string kFile = m_kTree.Path(kRow.m_pcFile);
        EXPECT_EQ(VoMaterialLibrary::LoadMaterialLibraryDLL(kFile.c_str()), kRow.m_bLoads)
            << kFile;
        if (!kRow.m_bLoads)
            kExpectedLogs.push_back("Cannot load the material library \"" + kFile +
                "\": " + VoCutReason(kSegments, kRow.m_kBytes.size()));
    }
    EXPECT_THAT(Logs(), ElementsAreArray(kExpectedLogs));
    ASSERT_EQ(VoMaterialLibrary::GetMaterialLibraryCount(), 3u);
    EXPECT_EQ(Offered(0), "Stone,Marble");
    EXPECT_EQ(Offered(1), "Linen,Silk");
    EXPECT_EQ(Offered(2), "Stone,Granite");

    // A shader library cut the same way, beside one that registers.
    const std::string kShaderBytes = VoReadWholeFile(SampleLibrary("VoBasicShaders.dl9"));
    const std::vector<VoLoadableSegment> kShaderSegments = VoLoadableSegments(kShaderBytes);
    ASSERT_FALSE(kShaderSegments.empty());
    const uint64_t ulShaderCut = kShaderSegments.back().m_ulOffset + 1;
    VoWriteWholeFile(m_kTree.Native("cut.dl9"), kShaderBytes.substr(0, ulShaderCut));
    VoWriteWholeFile(m_kTree.Native("whole.dl9"), kShaderBytes);
    const char* apcDirectories[] = {VO_SAMPLE_MATERIAL_PATH};
    ClearOutputs();
    for (const char* pcFile : {"cut.dl9", "whole.dl9"})
        EXPECT_EQ(VoShaderFactory::LoadAndRegisterShaderLibrary(m_kTree.Path(pcFile).c_str(),
                      1, apcDirectories, true),
            std::string(pcFile) == "whole.dl9");
    EXPECT_THAT(Logs(),
        ElementsAre("Cannot load the shader library \"" + m_kTree.Path("cut.dl9") +
            "\": " + VoCutReason(kShaderSegments, ulShaderCut)));
    EXPECT_THAT(VoMainStandIn::GetPluginLoader().GetLoadedShaderLibraries(),
        ElementsAre(m_kTree.Path("whole.dl9")));
}

TEST_F(VoPosixLoaderTest, WhatIsNoRegularFileFailsAtOnceWithWhatItIs)
{
    // No writer ever opens the FIFO: a loader that opened it to read would wait for ever.
    ASSERT_EQ(mkfifo(m_kTree.Native("fifo.dl9").c_str(), 0644), 0);
    m_kTree.Dir("directory.dl9");
    ASSERT_TRUE(m_kTree.Link("device.dl9", "/dev/null", false));
    ASSERT_TRUE(m_kTree.Link("fifo-link.dl9", "fifo.dl9", false));
    ASSERT_TRUE(m_kTree.Link("dangling.dl9", "nowhere.dl9", false));
    ASSERT_TRUE(VoMakeSocketEntry(m_kTree.Native("socket.dl9")));
    struct Row
    {
        const char* m_pcFile;
        const char* m_pcReason;
    };
    const Row akRows[] = {
        {"fifo.dl9", "a FIFO, not a regular file"},
        {"fifo-link.dl9", "a FIFO, not a regular file"},
        {"directory.dl9", "a directory, not a regular file"},
        {"device.dl9", "a character device, not a regular file"},
        {"dangling.dl9", "cannot open the file: No such file or directory"},
        {"socket.dl9", "cannot open the file: No such device or address"},
    };
    const char* apcDirectories[] = {VO_SAMPLE_MATERIAL_PATH};
    for (const Row& kRow : akRows)
    {
        const std::string kFile = m_kTree.Path(kRow.m_pcFile);
        SCOPED_TRACE(kFile);
        ClearOutputs();
        EXPECT_FALSE(VoShaderFactory::LoadAndRegisterShaderLibrary(kFile.c_str(), 1,
            apcDirectories, true));
        EXPECT_EQ(VoShaderFactory::LoadAndRunParserLibrary(kFile.c_str(),
                      VO_SAMPLE_MATERIAL_PATH, true),
            0u);
        EXPECT_FALSE(VoMaterialLibrary::LoadMaterialLibraryDLL(kFile.c_str()));
        const std::string kSuffix = "library \"" + kFile + "\": " + kRow.m_pcReason;
        EXPECT_THAT(Logs(),
            ElementsAre("Cannot load the shader " + kSuffix,
                "Cannot load the shader-parser " + kSuffix,
                "Cannot load the material " + kSuffix));
    }
    EXPECT_THAT(VoMainStandIn::GetPluginLoader().GetLoadedShaderLibraries(), IsEmpty());
    EXPECT_EQ(VoMaterialLibrary::GetMaterialLibraryCount(), 0u);
}

TEST_F(VoPosixLoaderTest, FileWithoutASlashIsTheOneInTheCurrentDirectory)
{
    // A bare name is a file in the current directory to the check; the dynamic loader,
    // given it as it is, would answer with a library of that name loaded already (here
    // the engine itself, which has no material entry point) or search its paths.
    Dl_info kEngine;
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&VoMaterialLibrary::GetMaterialLibraryCount),
                  &kEngine),
        0);
    const std::string kName = fs::path(kEngine.dli_fname).filename().string();
    VoWriteWholeFile(m_kTree.Native(kName),
        VoReadWholeFile(SampleLibrary("VoStoneVariants.DLM")));
    const fs::path kWhere = fs::current_path();
    fs::current_path(m_kTree.Native(""));
    const bool bLoaded = VoMaterialLibrary::LoadMaterialLibraryDLL(kName.c_str());
    fs::current_path(kWhere);
    EXPECT_TRUE(bLoaded) << kName;
    EXPECT_THAT(Logs(), IsEmpty());
    EXPECT_EQ(Offered(0), "Stone,Granite");
}
}

namespace
{
// The fabric plugin with what it imports, in a folder of its own: the loader finds its
// import through the plugin's run path ($ORIGIN), and what that import imports in the
// same folder.
TEST_F(VoPosixLoaderTest, ImportsAreCheckedInTheFilesTheLoaderWouldMapBeforeItMapsThem)
{
    const std::string kPlugin = VoReadWholeFile(SampleLibrary("Fabric/VoFabricMaterials.dlm"));
    const std::string kWeave =
        VoReadWholeFile(SampleLibrary("Fabric/" VO_SAMPLE_SHIPPED_IMPORT));
    // The metal plugin imports the unshipped library through $ORIGIN too: under the
    // shipped import's name it brings in a second level.
    const std::string kMetal = VoReadWholeFile(SampleLibrary("VoMetalMaterials.dlm"));
    const std::vector<VoLoadableSegment> kSegments = VoLoadableSegments(kWeave);
    ASSERT_GE(kSegments.size(), 2u);
    const uint64_t ulLastEnd = kSegments.back().End();
    ASSERT_EQ(ulLastEnd, VoLoadableEnd(kSegments));
    const std::string kWeaveName = VO_SAMPLE_SHIPPED_IMPORT;
    const std::string kFinishName = VO_SAMPLE_MISSING_IMPORT;
    struct File
    {
        std::string m_kName;
        std::string m_kBytes;  // "FIFO" makes a FIFO
    };
    struct Case
    {
        const char* m_pcWhat;
        std::vector<File> m_kFiles;  // beside the plugin m.dlm
        std::string m_kFault;        // the import's name and fault; empty when it loads
    };
    const std::string kDirect = "import " + kWeaveName + ", \"";
    const std::string kBelow = "import " + kFinishName + " of " + kWeaveName + ", \"";
    const auto kCut = [&kWeave](uint64_t ulSize) { return kWeave.substr(0, ulSize); };
    const Case akCases[] = {
        {"sound import", {{kWeaveName, kWeave}}, ""},
        {"cut inside its last loadable segment", {{kWeaveName, kCut(ulLastEnd - 1)}},
            kDirect + "@" + kWeaveName + "\": " + VoCutReason(kSegments, ulLastEnd - 1)},
        {"cut to 4,096 bytes", {{kWeaveName, kCut(4096)}},
            kDirect + "@" + kWeaveName + "\": " + VoCutReason(kSegments, 4096)},
        {"cut to 1,500 bytes", {{kWeaveName, kCut(1500)}},
            kDirect + "@" + kWeaveName + "\": " + VoCutReason(kSegments, 1500)},
        {"a FIFO", {{kWeaveName, "FIFO"}},
            kDirect + "@" + kWeaveName + "\": a FIFO, not a regular file"},
        {"of the other class", {{kWeaveName, OfOtherClass(kWeave)}},
            kDirect + "@" + kWeaveName + "\": " + OtherClassReason(kWeave)},
        {"of another machine", {{kWeaveName, OfOtherMachine(kWeave)}},
            kDirect + "@" + kWeaveName + "\": " + OtherMachineReason(kWeave)},
        {"import of the import cut", {{kWeaveName, kMetal}, {kFinishName, kCut(4096)}},
            kBelow + "@" + kFinishName + "\": " + VoCutReason(kSegments, 4096)},
        {"import of the import a FIFO", {{kWeaveName, kMetal}, {kFinishName, "FIFO"}},
            kBelow + "@" + kFinishName + "\": a FIFO, not a regular file"},
        {"import of the import of the other class",
            {{kWeaveName, kMetal}, {kFinishName, OfOtherClass(kWeave)}},
            kBelow + "@" + kFinishName + "\": " + OtherClassReason(kWeave)},
    };
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_pcWhat);
        VoTempTree kTree;
        const std::string kFolder = kTree.Native("plugin").string();
        VoWriteWholeFile(kTree.Native("plugin/m.dlm"), kPlugin);
        for (const File& kFile : kCase.m_kFiles)
        {
            if (kFile.m_kBytes == "FIFO")
                ASSERT_EQ(mkfifo(kTree.Native("plugin/" + kFile.m_kName).c_str(), 0644), 0);
            else
                VoWriteWholeFile(kTree.Native("plugin/" + kFile.m_kName), kFile.m_kBytes);
        }
        const std::string kFile = kTree.Path("plugin/m.dlm");
        ClearOutputs();
        const bool bLoaded = VoMaterialLibrary::LoadMaterialLibraryDLL(kFile.c_str());
        EXPECT_EQ(bLoaded, kCase.m_kFault.empty());
        if (kCase.m_kFault.empty())
        {
            EXPECT_THAT(Logs(), IsEmpty());
            continue;
        }
        std::string kFault = kCase.m_kFault;
        kFault.replace(kFault.find('@'), 1, kFolder + "/");
        EXPECT_THAT(Logs(),
            ElementsAre("Cannot load the material library \"" + kFile + "\": " + kFault));
    }
    EXPECT_EQ(VoMaterialLibrary::GetMaterialLibraryCount(), 1u);
}

TEST_F(VoPosixLoaderTest, ImportLoadedAlreadyUnderItsNameIsNotLookedForAgain)
{
    // The loader takes a library that carries the needed name as its soname as it is:
    // the FIFO beside the plugin is never opened.
    void* pvWeave = dlopen(SampleLibrary("Fabric/" VO_SAMPLE_SHIPPED_IMPORT).c_str(),
        RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(pvWeave, nullptr) << dlerror();
    VoWriteWholeFile(m_kTree.Native("plugin/m.dlm"),
        VoReadWholeFile(SampleLibrary("Fabric/VoFabricMaterials.dlm")));
    ASSERT_EQ(mkfifo(m_kTree.Native("plugin/" VO_SAMPLE_SHIPPED_IMPORT).c_str(), 0644), 0);
    const bool bLoaded =
        VoMaterialLibrary::LoadMaterialLibraryDLL(m_kTree.Path("plugin/m.dlm").c_str());
    dlclose(pvWeave);
    EXPECT_TRUE(bLoaded);
    EXPECT_THAT(Logs(), IsEmpty());
    EXPECT_EQ(Offered(0), "Linen,Silk");
}

// The loader searches LD_LIBRARY_PATH, as it was when the process started, before a
// plugin's run path: this test runs itself again with a folder there that holds a cut
// copy of the import, while the plugin's own folder holds a sound one.
TEST_F(VoPosixLoaderTest, LibraryPathOfTheProcessIsSearchedBeforeThePluginsRunPath)
{
    const char* pcTree = getenv("VO_LIBRARY_PATH_TREE");
    if (!pcTree)
    {
        const std::string kWeave =
            VoReadWholeFile(SampleLibrary("Fabric/" VO_SAMPLE_SHIPPED_IMPORT));
        VoWriteWholeFile(m_kTree.Native("plugin/m.dlm"),
            VoReadWholeFile(SampleLibrary("Fabric/VoFabricMaterials.dlm")));
        VoWriteWholeFile(m_kTree.Native("plugin/" VO_SAMPLE_SHIPPED_IMPORT), kWeave);
        VoWriteWholeFile(m_kTree.Native("path/" VO_SAMPLE_SHIPPED_IMPORT),
            kWeave.substr(0, 4096));
        const fs::path kSelf = fs::read_symlink("/proc/self/exe");
        const std::string kCommand = "LD_LIBRARY_PATH='" + m_kTree.Native("path").string() +
            "' VO_LIBRARY_PATH_TREE='" + m_kTree.Root() + "' '" + kSelf.string() +
            "' --gtest_filter=VoPosixLoaderTest.LibraryPathOfTheProcessIsSearchedBeforeThe"
            "PluginsRunPath >/dev/null";
        EXPECT_EQ(std::system(kCommand.c_str()), 0);
        return;
    }
    const std::string kRoot = pcTree;
    const std::string kFile = kRoot + "/plugin/m.dlm";
    const std::string kWeave =
        VoReadWholeFile(SampleLibrary("Fabric/" VO_SAMPLE_SHIPPED_IMPORT));
    EXPECT_FALSE(VoMaterialLibrary::LoadMaterialLibraryDLL(kFile.c_str()));
    EXPECT_THAT(Logs(),
        ElementsAre("Cannot load the material library \"" + kFile + "\": import " +
            VO_SAMPLE_SHIPPED_IMPORT + ", \"" + kRoot + "/path/" + VO_SAMPLE_SHIPPED_IMPORT +
            "\": " + VoCutReason(VoLoadableSegments(kWeave), 4096)));
}

TEST_F(VoPosixLoaderTest, ImportChangedAfterALoadIsCheckedAgain)
{
    // What was found of a file is kept only while the file stays the same: written to
    // in place (same size, same inode), replaced or removed, it is looked for and read
    // again, and the load goes on as if nothing had been kept.
    const std::string kWeave =
        VoReadWholeFile(SampleLibrary("Fabric/" VO_SAMPLE_SHIPPED_IMPORT));
    const std::vector<VoLoadableSegment> kSegments = VoLoadableSegments(kWeave);
    VoWriteWholeFile(m_kTree.Native("plugin/m.dlm"),
        VoReadWholeFile(SampleLibrary("Fabric/VoFabricMaterials.dlm")));
    const fs::path kImport = m_kTree.Native("plugin/" VO_SAMPLE_SHIPPED_IMPORT);
    const std::string kFile = m_kTree.Path("plugin/m.dlm");
    const std::string kPrefix = "Cannot load the material library \"" + kFile +
        "\": import " VO_SAMPLE_SHIPPED_IMPORT ", \"" + kImport.string() + "\": ";
    struct Step
    {
        const char* m_pcWhat;
        std::function<void()> m_kChange;
        std::string m_kLog;  // empty: it loads
    };
    const Step akSteps[] = {
        {"sound", [&] { VoWriteWholeFile(kImport, kWeave); }, ""},
        {"its class byte written in place",
            [&] {
                std::fstream kOut(kImport, std::ios::in | std::ios::out | std::ios::binary);
                kOut.seekp(EI_CLASS);
                kOut.put(OfOtherClass(kWeave)[EI_CLASS]);
            },
            kPrefix + OtherClassReason(kWeave)},
        {"sound again", [&] { VoWriteWholeFile(kImport, kWeave); }, ""},
        {"replaced by a cut copy",
            [&] {
                const fs::path kCut = m_kTree.Native("cut.so");
                VoWriteWholeFile(kCut, kWeave.substr(0, 4096));
                fs::rename(kCut, kImport);
            },
            kPrefix + VoCutReason(kSegments, 4096)},
        {"sound once more", [&] { VoWriteWholeFile(kImport, kWeave); }, ""},
        {"removed", [&] { fs::remove(kImport); },
            "Cannot load the material library \"" + kFile +
                "\": " VO_SAMPLE_SHIPPED_IMPORT
                ": cannot open shared object file: No such file or directory"},
    };
    for (const Step& kStep : akSteps)
    {
        SCOPED_TRACE(kStep.m_pcWhat);
        kStep.m_kChange();
        ClearOutputs();
        EXPECT_EQ(VoMaterialLibrary::LoadMaterialLibraryDLL(kFile.c_str()),
            kStep.m_kLog.empty());
        if (kStep.m_kLog.empty())
            EXPECT_THAT(Logs(), IsEmpty());
        else
            EXPECT_THAT(Logs(), ElementsAre(kStep.m_kLog));
    }
}
}
