// What the loader reads to explain a failed load: the import table of a PE image, and
// the inserts of a system message.

#include "VoTempTree.h"
#include "VoTestSupport.h"

#include <VoLoaderDiagnosis.h>
#include <VoSamplePaths.h>

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace
{
// A small PE image: a DLL whose headers take 0x200 bytes, one section at address 0x1000 whose 0x400 bytes lie at file
// offset 0x200, the import descriptors at its start and the names at 0x1100.
class ImageBuilder
{
public:
    // The header starts right behind the 0x40 bytes of the DOS header, whose last four bytes, at
    // 0x3c, hold this offset.
    static const uint32_t PE_OFFSET = 0x40;
    // An address in the section becomes a file offset by subtracting SECTION_ADDRESS and adding
    // SECTION_OFFSET: NAMES_ADDRESS 0x1100 lies at 0x1100 - 0x1000 + 0x200 = 0x300.
    static const uint32_t SECTION_ADDRESS = 0x1000;
    static const uint32_t SECTION_OFFSET = 0x200;
    static const uint32_t NAMES_ADDRESS = 0x1100;

    // Fills a zeroed buffer of 0x200 header bytes and 0x400 section bytes. The zeros matter: they
    // supply the closing import descriptor and the null byte after each name. The offsets that
    // depend on the bitness are kept in members, so that a test can spoil a single field of an
    // otherwise valid image.
    ImageBuilder(bool b64Bits, const std::vector<std::string>& kNames) : m_kBytes(0x600, '\0')
    {
        m_kBytes[0] = 'M';
        m_kBytes[1] = 'Z';
        Put32(0x3c, PE_OFFSET);
        Put32(PE_OFFSET, 0x00004550);
        const uint32_t uiFileHeader = PE_OFFSET + 4;
        Put16(uiFileHeader, b64Bits ? 0x8664 : 0x14c);
        Put16(uiFileHeader + 2, 1);  // sections
        // The optional header starts at 0x58, so the section table begins at 0x58 + 224 = 0x138
        // for 32 bits and at 0x58 + 240 = 0x148 for 64 bits. Its one entry of 40 bytes ends before
        // 0x200 in both.
        const uint16_t usOptionalSize = b64Bits ? 240 : 224;
        Put16(uiFileHeader + 16, usOptionalSize);
        m_uiCharacteristics = uiFileHeader + 18;
        Put16(m_uiCharacteristics, 0x2102);  // an executable image, 32-bit machine, DLL
        m_uiOptional = uiFileHeader + 20;
        Put16(m_uiOptional, b64Bits ? 0x20b : 0x10b);
        Put32(m_uiOptional + 60, SECTION_OFFSET);  // size of the headers
        m_uiDirectoryCount = m_uiOptional + (b64Bits ? 108 : 92);
        Put32(m_uiDirectoryCount, 16);
        // Skips the four bytes of the count and the eight of the first directory, the exports. In
        // a 32-bit image the count is at 0xb4 and the import entry at 0xc0.
        m_uiImportEntry = m_uiDirectoryCount + 4 + 8;
        Put32(m_uiImportEntry, SECTION_ADDRESS);
        // One descriptor more than there are names, for the zeroed one that closes the table: two
        // names give 60 bytes.
        Put32(m_uiImportEntry + 4, static_cast<uint32_t>(20 * (kNames.size() + 1)));
        m_uiSection = m_uiOptional + usOptionalSize;
        Put32(m_uiSection + 8, 0x400);  // size in memory
        Put32(m_uiSection + 12, SECTION_ADDRESS);
        Put32(m_uiSection + 16, 0x400);  // size in the file
        Put32(m_uiSection + 20, SECTION_OFFSET);

        uint32_t uiName = NAMES_ADDRESS;
        for (size_t st = 0; st < kNames.size(); ++st)
        {
            const uint32_t uiDescriptor = SECTION_OFFSET + static_cast<uint32_t>(20 * st);
            Put32(uiDescriptor, 0x1080);  // the lookup table: not read
            Put32(uiDescriptor + 12, uiName);
            Put32(uiDescriptor + 16, 0x1090);  // the address table: not read
            // Replaces as many bytes as it writes, so the buffer keeps its size and later offsets
            // stay right.
            m_kBytes.replace(uiName - SECTION_ADDRESS + SECTION_OFFSET, kNames[st].size(),
                kNames[st]);
            // The extra byte leaves a zero between the names. After the 17 characters of
            // "VoMetalFinish.dll" at 0x1100 the next name starts at 0x1112.
            uiName += static_cast<uint32_t>(kNames[st].size() + 1);
        }
    }

    // Writes the low byte first, as PE fields are stored. The offset is not checked: both bytes
    // must lie inside m_kBytes, so a change that shortens the image has to write its fields while
    // they still exist.
    void Put16(uint32_t uiOffset, uint16_t usValue)
    {
        for (int i = 0; i < 2; ++i)
            m_kBytes[uiOffset + i] = static_cast<char>((usValue >> (8 * i)) & 0xff);
    }

    // The same for four bytes: 0x00004550 becomes 'P', 'E' and two zero bytes.
    void Put32(uint32_t uiOffset, uint32_t uiValue)
    {
        for (int i = 0; i < 4; ++i)
            m_kBytes[uiOffset + i] = static_cast<char>((uiValue >> (8 * i)) & 0xff);
    }

    // The whole file image. Tests cut, extend or overwrite it directly.
    std::string m_kBytes;
    uint32_t m_uiCharacteristics = 0;
    uint32_t m_uiOptional = 0;
    uint32_t m_uiDirectoryCount = 0;
    uint32_t m_uiImportEntry = 0;
    uint32_t m_uiSection = 0;
};

// Reads from a new stream on each call, so no position or error state is carried over from an
// earlier read.
bool ReadImports(const std::string& kBytes, std::vector<std::string>& kNames)
{
    std::istringstream kImage(kBytes);
    return VoReadPeImports(kImage, kNames);
}

// Each case builds a valid image, applies one change and compares both the result and the names. A
// failure does not empty the list: names read before the fault stay in it, which is why some
// failing cases still expect one.
TEST(VoLoaderDiagnosisTest, ImportTableGivesTheImportedLibrariesInOrder)
{
    const std::vector<std::string> kTwo = {"VoMetalFinish.dll", "KERNEL32.dll"};
    // With its null byte this name takes 260 bytes. It is the longest one accepted; the case with
    // one more character must fail and leave no name.
    const std::string kLongest(259, 'n');
    struct Case
    {
        const char* m_pcWhat;
        bool m_b64Bits;
        std::vector<std::string> m_kNames;
        std::function<void(ImageBuilder&)> m_kChange;
        bool m_bRead;
        std::vector<std::string> m_kRead;
    };
    const Case akCases[] = {
        {"32 bits", false, kTwo, [](ImageBuilder&) {}, true, kTwo},
        {"64 bits", true, kTwo, [](ImageBuilder&) {}, true, kTwo},
        {"no imports", false, {}, [](ImageBuilder&) {}, true, {}},
        {"no import table", false, kTwo,
            [](ImageBuilder& kImage) { kImage.Put32(kImage.m_uiImportEntry, 0); }, true, {}},
        {"the longest name", false, {kLongest}, [](ImageBuilder&) {}, true, {kLongest}},
        {"a name of 260 characters", false, {kLongest + "n"}, [](ImageBuilder&) {}, false, {}},
        {"no MZ", false, kTwo, [](ImageBuilder& kImage) { kImage.m_kBytes[0] = 'X'; }, false,
            {}},
        {"no PE signature", false, kTwo,
            [](ImageBuilder& kImage) { kImage.m_kBytes[ImageBuilder::PE_OFFSET] = 'X'; },
            false, {}},
        {"PE header beyond the end", false, kTwo,
            [](ImageBuilder& kImage) { kImage.Put32(0x3c, 0xfffffff0); }, false, {}},
        {"unknown optional header", false, kTwo,
            [](ImageBuilder& kImage) { kImage.Put16(kImage.m_uiOptional, 0x107); }, false, {}},
        {"one data directory", false, kTwo,
            [](ImageBuilder& kImage) { kImage.Put32(kImage.m_uiDirectoryCount, 1); }, false,
            {}},
        {"table outside every section", false, kTwo,
            [](ImageBuilder& kImage) { kImage.Put32(kImage.m_uiImportEntry, 0x9000); }, false,
            {}},
        {"section beyond the end", false, kTwo,
            [](ImageBuilder& kImage) { kImage.Put32(kImage.m_uiSection + 20, 0x7ffffff0); },
            false, {}},
        {"second name outside every section", false, kTwo,
            [](ImageBuilder& kImage) {
                // The name field of the second descriptor, at 0x200 + 20 + 12. The section covers
                // 0x1000 to 0x13ff, so 0x8000 maps to nothing, while the first name has already
                // been read.
                kImage.Put32(ImageBuilder::SECTION_OFFSET + 20 + 12, 0x8000);
            },
            false, {kTwo[0]}},
        {"name in the headers, file cut before the closing entry", false, {"x.dll"},
            [](ImageBuilder& kImage) {
                // The length of 6 takes in the null byte. 0x1e0 is unused padding behind the
                // section table, and in the headers an address equals its file offset, so the name
                // can be found without a section.
                kImage.m_kBytes.replace(0x1e0, 6, std::string("a.dll", 6));
                kImage.Put32(ImageBuilder::SECTION_OFFSET + 12, 0x1e0);
                // Leaves the first descriptor, 0x200 to 0x213, and nothing behind it. The name is
                // read, then the search for the closing entry runs into the end of the file.
                kImage.m_kBytes.resize(ImageBuilder::SECTION_OFFSET + 20);
            },
            false, {"a.dll"}},
        {"name without its end", false, {"VoMetalFinish.dll"},
            [](ImageBuilder& kImage) {
                // Cuts the file at 0x305, so that "VoMet" is left with no null byte behind it. The
                // partial name must not be reported.
                kImage.m_kBytes.resize(ImageBuilder::NAMES_ADDRESS -
                    ImageBuilder::SECTION_ADDRESS + ImageBuilder::SECTION_OFFSET + 5);
            },
            false, {}},
        {"empty file", false, {}, [](ImageBuilder& kImage) { kImage.m_kBytes.clear(); }, false,
            {}},
    };
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_pcWhat);
        ImageBuilder kImage(kCase.m_b64Bits, kCase.m_kNames);
        kCase.m_kChange(kImage);
        // The old entry shows that the reader empties the list itself, also when it fails on the
        // first bytes.
        std::vector<std::string> kNames = {"stale"};
        EXPECT_EQ(ReadImports(kImage.m_kBytes, kNames), kCase.m_bRead);
        EXPECT_THAT(kNames, ElementsAreArray(kCase.m_kRead));
    }
}

// A damaged table must not keep the reader busy without end. It gives up after 4096 names, reports
// failure and keeps what it has read.
TEST(VoLoaderDiagnosisTest, TableWithoutItsClosingEntryEndsAtFourThousandImports)
{
    // Every descriptor names the same library; the section is made large enough.
    ImageBuilder kImage(false, {"a.dll"});
    const uint32_t uiDescriptors = 5000;
    // The descriptors take 100000 bytes; the 0x200 behind them hold the shared name, at offset
    // 0x100 of that rest.
    const uint32_t uiSize = 20 * uiDescriptors + 0x200;
    kImage.m_kBytes.resize(ImageBuilder::SECTION_OFFSET + uiSize, '\0');
    // Only the size in the file grows. The size in memory stays 0x400 and the import entry still
    // states 40 bytes, so the test passes only if neither of them ends the walk.
    kImage.Put32(kImage.m_uiSection + 16, uiSize);
    const uint32_t uiName = 20 * uiDescriptors + 0x100;
    kImage.m_kBytes.replace(ImageBuilder::SECTION_OFFSET + uiName, 5, "a.dll");
    // Sets the name field alone. The builder's own name at section offset 0x100 now falls into
    // descriptors 12 and 13, but only into their lookup and address table fields, which are not
    // read.
    for (uint32_t ui = 0; ui < uiDescriptors; ++ui)
        kImage.Put32(ImageBuilder::SECTION_OFFSET + 20 * ui + 12,
            ImageBuilder::SECTION_ADDRESS + uiName);
    std::vector<std::string> kNames;
    EXPECT_FALSE(ReadImports(kImage.m_kBytes, kNames));
    EXPECT_EQ(kNames.size(), 4096u);
}

// The cases also fix the order of the checks. A 64-bit DLL that is cut in its headers counts as
// not 32-bit rather than as cut, and a section table that runs past the end of the file counts as
// cut rather than malformed. Machine and optional header must both say 32 bits; either one alone
// is not enough.
TEST(VoLoaderDiagnosisTest, ImageCheckFindsTheFirstFaultOfA32BitDll)
{
    using Change = std::function<void(ImageBuilder&)>;
    // The inner lambda holds the size by value, because it is called long after kCut has returned.
    const auto kCut = [](size_t stSize) {
        return [stSize](ImageBuilder& kImage) { kImage.m_kBytes.resize(stSize); };
    };
    struct Case
    {
        const char* m_pcWhat;
        bool m_b64Bits;
        Change m_kChange;
        VoPeImageCheck m_eCheck;
    };
    // The section that passes 4 GiB needs 64-bit sums: 0xfffffe00 + 0x400 wraps to 0x200 in 32
    // bits and would seem to lie within the file. The cut at 0x5ff is one byte short of the
    // section's end at 0x600. An optional header of 96 bytes ends just behind the directory count
    // and leaves no room for the directories.
    const Case akCases[] = {
        {"32-bit DLL", false, [](ImageBuilder&) {}, VO_PE_32_BIT_DLL},
        {"more bytes after the last section", false,
            [](ImageBuilder& kImage) { kImage.m_kBytes.resize(0x900, 'x'); },
            VO_PE_32_BIT_DLL},
        {"section without bytes in the file, placed beyond its end", false,
            [](ImageBuilder& kImage) {
                // With no bytes in the file the section's offset has no meaning, so 0x7000 in a
                // file of 0x200 bytes is no fault.
                kImage.Put32(kImage.m_uiSection + 16, 0);
                kImage.Put32(kImage.m_uiSection + 20, 0x7000);
                kImage.m_kBytes.resize(0x200);
            },
            VO_PE_32_BIT_DLL},
        {"executable", false,
            [](ImageBuilder& kImage) { kImage.Put16(kImage.m_uiCharacteristics, 0x0102); },
            VO_PE_32_BIT_EXE},
        {"64-bit DLL", true, [](ImageBuilder&) {}, VO_PE_NOT_32_BIT},
        {"64-bit DLL cut in its headers", true, kCut(0x100), VO_PE_NOT_32_BIT},
        {"x86-64 machine, PE32 header", false,
            [](ImageBuilder& kImage) { kImage.Put16(ImageBuilder::PE_OFFSET + 4, 0x8664); },
            VO_PE_NOT_32_BIT},
        {"i386 machine, PE32+ header", false,
            [](ImageBuilder& kImage) { kImage.Put16(kImage.m_uiOptional, 0x20b); },
            VO_PE_NOT_32_BIT},
        {"32-bit ARM machine", false,
            [](ImageBuilder& kImage) { kImage.Put16(ImageBuilder::PE_OFFSET + 4, 0x1c4); },
            VO_PE_NOT_32_BIT},
        {"cut before the PE header's offset", false, kCut(0x3e), VO_PE_CUT_SHORT},
        {"cut in the PE signature", false, kCut(ImageBuilder::PE_OFFSET + 2), VO_PE_CUT_SHORT},
        {"cut in the optional header", false, kCut(0x100), VO_PE_CUT_SHORT},
        {"cut in the section table", false,
            [](ImageBuilder& kImage) { kImage.m_kBytes.resize(kImage.m_uiSection + 20); },
            VO_PE_CUT_SHORT},
        {"cut in the padding of the headers", false, kCut(0x1ff), VO_PE_CUT_SHORT},
        {"cut at the section's start", false, kCut(ImageBuilder::SECTION_OFFSET),
            VO_PE_CUT_SHORT},
        {"cut in the section", false, kCut(0x5ff), VO_PE_CUT_SHORT},
        {"section beyond the end", false,
            [](ImageBuilder& kImage) { kImage.Put32(kImage.m_uiSection + 20, 0x800); },
            VO_PE_CUT_SHORT},
        {"section whose end passes 4 GiB", false,
            [](ImageBuilder& kImage) { kImage.Put32(kImage.m_uiSection + 20, 0xfffffe00); },
            VO_PE_CUT_SHORT},
        {"section table beyond the end", false,
            [](ImageBuilder& kImage) { kImage.Put16(ImageBuilder::PE_OFFSET + 6, 0xffff); },
            VO_PE_CUT_SHORT},
        {"PE header beyond the end", false,
            [](ImageBuilder& kImage) { kImage.Put32(0x3c, 0xfffffff0); }, VO_PE_CUT_SHORT},
        {"no executable image", false,
            [](ImageBuilder& kImage) { kImage.Put16(kImage.m_uiCharacteristics, 0x2100); },
            VO_PE_MALFORMED},
        {"unknown optional header", false,
            [](ImageBuilder& kImage) { kImage.Put16(kImage.m_uiOptional, 0x107); },
            VO_PE_MALFORMED},
        {"optional header without its directories", false,
            [](ImageBuilder& kImage) { kImage.Put16(ImageBuilder::PE_OFFSET + 4 + 16, 96); },
            VO_PE_MALFORMED},
        {"no optional header", false,
            [](ImageBuilder& kImage) { kImage.Put16(ImageBuilder::PE_OFFSET + 4 + 16, 0); },
            VO_PE_MALFORMED},
        {"section table outside the headers", false,
            [](ImageBuilder& kImage) { kImage.Put32(kImage.m_uiOptional + 60, 0x100); },
            VO_PE_MALFORMED},
        {"no MZ", false, [](ImageBuilder& kImage) { kImage.m_kBytes[0] = 'X'; }, VO_PE_NOT_PE},
        {"no PE signature", false,
            [](ImageBuilder& kImage) { kImage.m_kBytes[ImageBuilder::PE_OFFSET] = 'X'; },
            VO_PE_NOT_PE},
        {"text", false, [](ImageBuilder& kImage) { kImage.m_kBytes = "Not a library\n"; },
            VO_PE_NOT_PE},
        {"one byte", false, kCut(1), VO_PE_NOT_PE},
        {"empty file", false, kCut(0), VO_PE_NOT_PE},
    };
    VoTempTree kTree;
    const std::string kFile = kTree.Native("image.dll").string();
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_pcWhat);
        ImageBuilder kImage(kCase.m_b64Bits, {"a.dll"});
        kCase.m_kChange(kImage);
        // One stream serves both calls, the check first. A check that met the end of the data
        // would otherwise leave error flags or a position that make the following read fail.
        std::istringstream kStream(kImage.m_kBytes);
        EXPECT_EQ(VoCheckPeImage(kStream), kCase.m_eCheck);
        // The stream is left as usable as a fresh one.
        std::vector<std::string> kNames;
        std::vector<std::string> kFreshNames;
        // The outcome on a new stream is the yardstick for the used stream and for the file, so
        // the table needs no expected names.
        const bool bRead = ReadImports(kImage.m_kBytes, kFreshNames);
        EXPECT_EQ(VoReadPeImports(kStream, kNames), bRead);
        EXPECT_EQ(kNames, kFreshNames);

        // The same bytes in a file, as the Windows loader reads them.
        {
            // Binary mode keeps newline bytes as they are, and truncating removes the rest of a
            // longer image from the case before. The inner scope closes the file, so its bytes are
            // written out before it is read.
            std::ofstream kOut(kFile, std::ios::binary | std::ios::trunc);
            kOut.write(kImage.m_kBytes.data(),
                static_cast<std::streamsize>(kImage.m_kBytes.size()));
        }
        VoImageFile kImageFile(kFile.c_str());
        EXPECT_EQ(VoCheckPeImage(kImageFile), kCase.m_eCheck);
        std::vector<std::string> kFileNames;
        EXPECT_EQ(VoReadPeImports(kImageFile, kFileNames), bRead);
        EXPECT_EQ(kFileNames, kFreshNames);
    }
}

TEST(VoLoaderDiagnosisTest, FileThatCannotBeOpenedIsNoImage)
{
    VoTempTree kTree;
    VoImageFile kMissing(kTree.Native("missing.dll").string().c_str());
    uint64_t ulSize = 0;
    char cByte = 0;
    EXPECT_FALSE(kMissing.Size(ulSize));
    EXPECT_FALSE(kMissing.Read(0, &cByte, 1));
    // A missing file gets the same answer as an empty one, so a caller cannot tell the two apart
    // by this value.
    EXPECT_EQ(VoCheckPeImage(kMissing), VO_PE_NOT_PE);
    std::vector<std::string> kNames;
    EXPECT_FALSE(VoReadPeImports(kMissing, kNames));
    EXPECT_THAT(kNames, IsEmpty());

    // A read past the end of a file that is there fails as well, and so does one beyond
    // what the C library's offsets reach.
    kTree.File("four.dll", 4);
    VoImageFile kFour(kTree.Native("four.dll").string().c_str());
    ASSERT_TRUE(kFour.Size(ulSize));
    EXPECT_EQ(ulSize, 4u);
    char acBytes[4];
    EXPECT_TRUE(kFour.Read(0, acBytes, 4));
    // Three of the four bytes exist. A partial read counts as a failure, not as a short success.
    EXPECT_FALSE(kFour.Read(1, acBytes, 4));
    // Offset plus size wraps to 0 here, so a bounds check made on that sum would let the read
    // through.
    EXPECT_FALSE(kFour.Read(UINT64_MAX, acBytes, 1));
}

// The plugin's format depends on the platform it was built for, so its first two bytes select what
// is expected.
TEST(VoLoaderDiagnosisTest, SamplePluginNamesTheLibraryItImports)
{
    namespace fs = std::filesystem;
    fs::path kPlugin =
        fs::path(VO_SAMPLE_MATERIAL_PATH) / "Lib" / "VC80" / "VoMetalMaterials.dlm";
    std::ifstream kImage(kPlugin, std::ios::binary);
    char acMagic[2] = {0, 0};
    // Leaves the stream at position 2. The readers are handed it like that and have to go to the
    // offsets they need themselves.
    ASSERT_TRUE(kImage.read(acMagic, 2)) << kPlugin;
    std::vector<std::string> kNames;
    if (acMagic[0] != 'M' || acMagic[1] != 'Z')
    {
        // The build's plugins are ELF files, which are no PE image.
        EXPECT_FALSE(VoReadPeImports(kImage, kNames));
        EXPECT_THAT(kNames, IsEmpty());
        EXPECT_EQ(VoCheckPeImage(kImage), VO_PE_NOT_PE);
        return;
    }
    EXPECT_TRUE(VoReadPeImports(kImage, kNames));
    EXPECT_THAT(kNames, Contains(VO_SAMPLE_MISSING_IMPORT));
    EXPECT_EQ(VoCheckPeImage(kImage), VO_PE_32_BIT_DLL);
}

// Only %1 stands for the file; other numbers give nothing. A number may have two digits, so %12 is
// not %1 followed by a 2. A format part between '!' signs vanishes with its insert, %n, %r, %t and
// "% " each become a space, and %0 ends the text. An unknown letter or a last lone % is kept.
TEST(VoLoaderDiagnosisTest, MessageInsertsAreFilledWithTheFile)
{
    struct Case
    {
        const char* m_pcMessage;
        const char* m_pcFilled;
    };
    const Case akCases[] = {
        {"Bad EXE format for %1.", "Bad EXE format for C:\\a.dl9."},
        {"%1 is not a valid Win32 application.",
            "C:\\a.dl9 is not a valid Win32 application."},
        {"%1!s! and %1", "C:\\a.dl9 and C:\\a.dl9"},
        {"%2 then %12 then %3!d!.", " then  then ."},
        {"100%% done%.%!", "100% done.!"},
        {"one%ntwo%rthree%tfour% five", "one two three four five"},
        {"cut%0 here", "cut"},
        {"%x stays, and so does a last %", "%x stays, and so does a last %"},
        {"%1!s", "C:\\a.dl9!s"},  // no closing '!': not a format part
        {"", ""},
    };
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_pcMessage);
        EXPECT_EQ(VoFillMessageInserts(kCase.m_pcMessage, "C:\\a.dl9"), kCase.m_pcFilled);
    }
    // A null file name is filled in as empty text.
    EXPECT_EQ(VoFillMessageInserts("for %1.", 0), "for .");
}
}
