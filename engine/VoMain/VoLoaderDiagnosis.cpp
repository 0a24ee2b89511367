#include "VoLoaderDiagnosis.h"

#include <limits.h>
#include <stdint.h>
#include <stdio.h>

namespace
{
// The longest library name the import table may hold: a Windows path's 259 characters.
const size_t MAX_NAME_LENGTH = 259;

// No real image imports this many libraries; a table without its closing entry that ran
// on through a large file ends here.
const size_t MAX_IMPORT_COUNT = 4096;

// The most functions read of one imported library, and of names or addresses of an
// export table: a table that runs on through a large file ends there.
const size_t MAX_IMPORTED_PER_LIBRARY = 65536;
const uint32_t MAX_EXPORT_COUNT = 65536;

const uint32_t PE_SIGNATURE = 0x00004550;  // "PE\0\0"
const uint16_t MACHINE_I386 = 0x14c;
const uint16_t EXECUTABLE_IMAGE = 0x0002;  // file header characteristics
const uint16_t DLL_IMAGE = 0x2000;
const uint64_t PE32_FIXED_SIZE = 96;  // the optional header up to its data directories
const uint32_t DATA_DIRECTORY_SLOTS = 16;
const uint16_t PE32_MAGIC = 0x10b;
const uint16_t PE32_PLUS_MAGIC = 0x20b;
const uint32_t EXPORT_DIRECTORY = 0;
const uint32_t IMPORT_DIRECTORY = 1;
const size_t FILE_HEADER_SIZE = 20;
const size_t SECTION_HEADER_SIZE = 40;
const size_t IMPORT_DESCRIPTOR_SIZE = 20;

// Random access to the image's bytes, every read checked against the image's end.
class ImageReader
{
public:
    explicit ImageReader(VoImageBytes& kImage) : m_kImage(kImage) {}

    bool Read(uint64_t ulOffset, void* pvBuffer, size_t stSize)
    {
        return m_kImage.Read(ulOffset, pvBuffer, stSize);
    }

    bool Size(uint64_t& ulSize) { return m_kImage.Size(ulSize); }

    bool Read16(uint64_t ulOffset, uint16_t& usValue)
    {
        unsigned char aucBytes[2];
        if (!Read(ulOffset, aucBytes, sizeof(aucBytes)))
            return false;
        // PE fields are stored least significant byte first; assembling them by hand gives the
        // same value on any host. The bytes 4d 5a become 0x5a4d.
        usValue = static_cast<uint16_t>(aucBytes[0] | (aucBytes[1] << 8));
        return true;
    }

    bool Read32(uint64_t ulOffset, uint32_t& uiValue)
    {
        unsigned char aucBytes[4];
        if (!Read(ulOffset, aucBytes, sizeof(aucBytes)))
            return false;
        // The casts come before the shifts because a byte of 0x80 or more, promoted to int and
        // shifted by 24, would not fit a signed 32-bit int.
        uiValue = static_cast<uint32_t>(aucBytes[0]) |
            (static_cast<uint32_t>(aucBytes[1]) << 8) |
            (static_cast<uint32_t>(aucBytes[2]) << 16) |
            (static_cast<uint32_t>(aucBytes[3]) << 24);
        return true;
    }

    // The NUL-terminated text at ulOffset, at most MAX_NAME_LENGTH characters.
    bool ReadName(uint64_t ulOffset, std::string& kName)
    {
        kName.clear();
        // Up to 260 turns: 259 characters and the closing NUL.
        for (size_t st = 0; st <= MAX_NAME_LENGTH; ++st)
        {
            char cChar;
            if (!Read(ulOffset + st, &cChar, 1))
                return false;
            // An empty name is a failure, so no empty string reaches the list of imports.
            if (cChar == '\0')
                return !kName.empty();
            kName += cChar;
        }
        return false;
    }

private:
    VoImageBytes& m_kImage;
};

struct Section
{
    uint32_t m_uiAddress;    // where it is mapped, relative to the image's base
    uint32_t m_uiRawSize;    // how many of its bytes the file holds
    uint32_t m_uiRawOffset;  // where they are in the file
};

// The file offset of the mapped address uiAddress: inside a section's bytes in the file,
// or inside the headers, which are mapped where they lie.
bool FileOffset(const std::vector<Section>& kSections, uint32_t uiHeaderSize,
    uint32_t uiAddress, uint64_t& ulOffset)
{
    for (const Section& kSection : kSections)
    {
        if (uiAddress >= kSection.m_uiAddress &&
            uiAddress - kSection.m_uiAddress < kSection.m_uiRawSize)
        {
            ulOffset = static_cast<uint64_t>(kSection.m_uiRawOffset) +
                (uiAddress - kSection.m_uiAddress);
            return true;
        }
    }
    if (uiAddress < uiHeaderSize)
    {
        ulOffset = uiAddress;
        return true;
    }
    return false;
}

// Where one of an image's tables lies: its data directory entry, and what maps its
// addresses to file offsets.
struct TableLocation
{
    bool m_b64 = false;
    uint32_t m_uiHeaderSize = 0;
    uint32_t m_uiAddress = 0;  // 0: the image has no such table
    uint32_t m_uiSize = 0;
    uint64_t m_ulOffset = 0;           // where the table lies in the file, when it exists
    std::vector<Section> m_kSections;  // read only when the table exists

    // The file offset of the mapped address uiAddress.
    bool Offset(uint32_t uiAddress, uint64_t& ulOffset) const
    {
        return FileOffset(m_kSections, m_uiHeaderSize, uiAddress, ulOffset);
    }
};

// Reads the headers of the PE image up to data directory uiIndex, and its section table
// and the table's file offset when that directory names a table. False when the image is
// broken before that point or the table lies outside the file's mapped bytes.
bool ReadTableLocation(ImageReader& kReader, uint32_t uiIndex, TableLocation& kTable)
{
    uint16_t usMagic = 0;
    uint32_t uiPeOffset = 0;
    uint32_t uiSignature = 0;
    if (!kReader.Read16(0, usMagic) || usMagic != 0x5a4d ||  // "MZ"
        !kReader.Read32(0x3c, uiPeOffset) || !kReader.Read32(uiPeOffset, uiSignature) ||
        uiSignature != PE_SIGNATURE)
    {
        return false;
    }

    const uint64_t ulFileHeader = static_cast<uint64_t>(uiPeOffset) + 4;
    const uint64_t ulOptionalHeader = ulFileHeader + FILE_HEADER_SIZE;
    uint16_t usSectionCount = 0;
    uint16_t usOptionalSize = 0;
    uint16_t usOptionalMagic = 0;
    if (!kReader.Read16(ulFileHeader + 2, usSectionCount) ||
        !kReader.Read16(ulFileHeader + 16, usOptionalSize) ||
        !kReader.Read16(ulOptionalHeader, usOptionalMagic) ||
        !kReader.Read32(ulOptionalHeader + 60, kTable.m_uiHeaderSize))
    {
        return false;
    }
    // Where the count of data directories and the directories lie in the two formats.
    uint64_t ulDirectoryCount;
    if (usOptionalMagic == PE32_MAGIC)
        ulDirectoryCount = 92;
    else if (usOptionalMagic == PE32_PLUS_MAGIC)
        ulDirectoryCount = 108;
    else
        return false;
    kTable.m_b64 = usOptionalMagic == PE32_PLUS_MAGIC;
    uint32_t uiDirectoryCount = 0;
    const uint64_t ulEntry = ulDirectoryCount + 4 + 8 * static_cast<uint64_t>(uiIndex);
    if (!kReader.Read32(ulOptionalHeader + ulDirectoryCount, uiDirectoryCount) ||
        uiDirectoryCount <= uiIndex || ulEntry + 8 > usOptionalSize ||
        !kReader.Read32(ulOptionalHeader + ulEntry, kTable.m_uiAddress) ||
        !kReader.Read32(ulOptionalHeader + ulEntry + 4, kTable.m_uiSize))
    {
        return false;
    }
    if (kTable.m_uiAddress == 0)
        return true;  // no such table

    const uint64_t ulSectionTable = ulOptionalHeader + usOptionalSize;
    for (uint16_t us = 0; us < usSectionCount; ++us)
    {
        const uint64_t ulSection = ulSectionTable + SECTION_HEADER_SIZE * us;
        Section kSection;
        if (!kReader.Read32(ulSection + 12, kSection.m_uiAddress) ||
            !kReader.Read32(ulSection + 16, kSection.m_uiRawSize) ||
            !kReader.Read32(ulSection + 20, kSection.m_uiRawOffset))
        {
            return false;
        }
        kTable.m_kSections.push_back(kSection);
    }
    return kTable.Offset(kTable.m_uiAddress, kTable.m_ulOffset);
}

// The NUL-terminated name at the mapped address uiAddress.
bool ReadMappedName(ImageReader& kReader, const TableLocation& kTable, uint32_t uiAddress,
    std::string& kName)
{
    uint64_t ulName = 0;
    return kTable.Offset(uiAddress, ulName) && kReader.ReadName(ulName, kName);
}

// Hands each import descriptor (its file offset) with the library it names to
// kVisit, in the table's order, until the closing entry; false when the table is broken
// or kVisit answers false.
template <typename Visit>
bool ReadImportDescriptors(ImageReader& kReader, Visit kVisit)
{
    TableLocation kTable;
    if (!ReadTableLocation(kReader, IMPORT_DIRECTORY, kTable))
        return false;
    if (kTable.m_uiAddress == 0)
        return true;  // imports nothing
    uint64_t ulDescriptor = kTable.m_ulOffset;
    for (size_t st = 0; st < MAX_IMPORT_COUNT; ++st, ulDescriptor += IMPORT_DESCRIPTOR_SIZE)
    {
        unsigned char aucDescriptor[IMPORT_DESCRIPTOR_SIZE];
        if (!kReader.Read(ulDescriptor, aucDescriptor, sizeof(aucDescriptor)))
            return false;
        bool bEnd = true;
        for (unsigned char ucByte : aucDescriptor)
            bEnd = bEnd && ucByte == 0;
        if (bEnd)
            return true;
        uint32_t uiNameAddress = 0;
        std::string kName;
        if (!kReader.Read32(ulDescriptor + 12, uiNameAddress) ||
            !ReadMappedName(kReader, kTable, uiNameAddress, kName) ||
            !kVisit(kTable, ulDescriptor, kName))
        {
            return false;
        }
    }
    return false;
}
}

bool VoReadPeImports(VoImageBytes& kImage, std::vector<std::string>& kNames)
{
    kNames.clear();
    ImageReader kReader(kImage);
    return ReadImportDescriptors(kReader,
        [&kNames](const TableLocation&, uint64_t, const std::string& kName) {
            kNames.push_back(kName);
            return true;
        });
}

bool VoReadPeImportedFunctions(VoImageBytes& kImage, std::vector<VoPeImport>& kImports)
{
    kImports.clear();
    ImageReader kReader(kImage);
    return ReadImportDescriptors(kReader,
        [&kImports, &kReader](const TableLocation& kTable, uint64_t ulDescriptor,
            const std::string& kName) {
            kImports.push_back(VoPeImport{kName, {}, {}});
            VoPeImport& kImport = kImports.back();
            // The lookup table, or the address table that the loader fills when there is
            // none.
            uint32_t uiLookup = 0;
            uint32_t uiAddresses = 0;
            if (!kReader.Read32(ulDescriptor, uiLookup) ||
                !kReader.Read32(ulDescriptor + 16, uiAddresses))
                return false;
            uint64_t ulEntry = 0;
            if (!kTable.Offset(uiLookup ? uiLookup : uiAddresses, ulEntry))
                return false;
            const size_t stEntrySize = kTable.m_b64 ? 8 : 4;
            for (size_t st = 0; st < MAX_IMPORTED_PER_LIBRARY; ++st, ulEntry += stEntrySize)
            {
                uint32_t uiLow = 0;
                uint32_t uiHigh = 0;
                if (!kReader.Read32(ulEntry, uiLow) ||
                    (kTable.m_b64 && !kReader.Read32(ulEntry + 4, uiHigh)))
                    return false;
                if (uiLow == 0 && uiHigh == 0)
                    return true;
                const bool bOrdinal =
                    kTable.m_b64 ? (uiHigh & 0x80000000u) != 0 : (uiLow & 0x80000000u) != 0;
                if (bOrdinal)
                {
                    kImport.m_kOrdinals.push_back(static_cast<uint16_t>(uiLow & 0xffff));
                    continue;
                }
                // A hint of two bytes, then the name.
                std::string kFunction;
                if (uiHigh != 0 || uiLow > 0x7ffffffdu ||
                    !ReadMappedName(kReader, kTable, uiLow + 2, kFunction))
                    return false;
                kImport.m_kNames.push_back(kFunction);
            }
            return false;
        });
}

bool VoReadPeExports(VoImageBytes& kImage, VoPeExports& kExports)
{
    kExports = VoPeExports();
    ImageReader kReader(kImage);
    TableLocation kTable;
    if (!ReadTableLocation(kReader, EXPORT_DIRECTORY, kTable))
        return false;
    if (kTable.m_uiAddress == 0)
        return true;  // exports nothing
    const uint64_t ulDirectory = kTable.m_ulOffset;
    uint32_t uiBase = 0;
    uint32_t uiFunctionCount = 0;
    uint32_t uiNameCount = 0;
    uint32_t uiFunctions = 0;
    uint32_t uiNames = 0;
    if (!kReader.Read32(ulDirectory + 16, uiBase) ||
        !kReader.Read32(ulDirectory + 20, uiFunctionCount) ||
        !kReader.Read32(ulDirectory + 24, uiNameCount) ||
        !kReader.Read32(ulDirectory + 28, uiFunctions) ||
        !kReader.Read32(ulDirectory + 32, uiNames) || uiFunctionCount > MAX_EXPORT_COUNT ||
        uiNameCount > MAX_EXPORT_COUNT)
    {
        return false;
    }
    VoPeExports kRead;
    kRead.m_uiBase = uiBase;
    uint64_t ulAt = 0;
    if (uiFunctionCount > 0 && !kTable.Offset(uiFunctions, ulAt))
        return false;
    for (uint32_t ui = 0; ui < uiFunctionCount; ++ui)
    {
        uint32_t uiAddress = 0;
        if (!kReader.Read32(ulAt + 4 * static_cast<uint64_t>(ui), uiAddress))
            return false;
        kRead.m_kAddressed.push_back(uiAddress != 0);
    }
    if (uiNameCount > 0 && !kTable.Offset(uiNames, ulAt))
        return false;
    for (uint32_t ui = 0; ui < uiNameCount; ++ui)
    {
        uint32_t uiName = 0;
        std::string kName;
        if (!kReader.Read32(ulAt + 4 * static_cast<uint64_t>(ui), uiName) ||
            !ReadMappedName(kReader, kTable, uiName, kName))
            return false;
        kRead.m_kNames.insert(kName);
    }
    kExports = kRead;
    return true;
}

VoPeImageCheck VoCheckPeImage(VoImageBytes& kImage)
{
    ImageReader kReader(kImage);
    uint64_t ulSize = 0;
    uint16_t usMagic = 0;
    if (!kReader.Size(ulSize) || !kReader.Read16(0, usMagic) || usMagic != 0x5a4d)  // "MZ"
        return VO_PE_NOT_PE;
    uint32_t uiPeOffset = 0;
    if (!kReader.Read32(0x3c, uiPeOffset))
        return VO_PE_CUT_SHORT;
    uint32_t uiSignature = 0;
    if (!kReader.Read32(uiPeOffset, uiSignature))
        return VO_PE_CUT_SHORT;
    if (uiSignature != PE_SIGNATURE)
        return VO_PE_NOT_PE;

    const uint64_t ulFileHeader = static_cast<uint64_t>(uiPeOffset) + 4;
    const uint64_t ulOptionalHeader = ulFileHeader + FILE_HEADER_SIZE;
    uint16_t usMachine = 0;
    uint16_t usSectionCount = 0;
    uint16_t usOptionalSize = 0;
    uint16_t usCharacteristics = 0;
    uint16_t usOptionalMagic = 0;
    if (!kReader.Read16(ulFileHeader, usMachine))
        return VO_PE_CUT_SHORT;
    if (usMachine != MACHINE_I386)
        return VO_PE_NOT_32_BIT;
    if (!kReader.Read16(ulFileHeader + 2, usSectionCount) ||
        !kReader.Read16(ulFileHeader + 16, usOptionalSize) ||
        !kReader.Read16(ulFileHeader + 18, usCharacteristics))
    {
        return VO_PE_CUT_SHORT;
    }
    if (usOptionalSize < 2)
        return VO_PE_MALFORMED;
    if (!kReader.Read16(ulOptionalHeader, usOptionalMagic))
        return VO_PE_CUT_SHORT;
    if (usOptionalMagic == PE32_PLUS_MAGIC)
        return VO_PE_NOT_32_BIT;
    if (usOptionalMagic != PE32_MAGIC || usOptionalSize < PE32_FIXED_SIZE ||
        !(usCharacteristics & EXECUTABLE_IMAGE))
    {
        return VO_PE_MALFORMED;
    }
    const uint64_t ulSectionTable = ulOptionalHeader + usOptionalSize;
    const uint64_t ulHeadersEnd =
        ulSectionTable + static_cast<uint64_t>(SECTION_HEADER_SIZE) * usSectionCount;
    if (ulHeadersEnd > ulSize)
        return VO_PE_CUT_SHORT;
    uint32_t uiHeaderSize = 0;
    uint32_t uiDirectoryCount = 0;
    if (!kReader.Read32(ulOptionalHeader + 60, uiHeaderSize) ||
        !kReader.Read32(ulOptionalHeader + 92, uiDirectoryCount))
    {
        return VO_PE_CUT_SHORT;  // not reached: the optional header lies inside the file
    }
    // The directories that the loader reads must fit in the optional header, and the
    // section table in the headers that it maps.
    const uint64_t ulDirectories =
        uiDirectoryCount < DATA_DIRECTORY_SLOTS ? uiDirectoryCount : DATA_DIRECTORY_SLOTS;
    if (PE32_FIXED_SIZE + 8 * ulDirectories > usOptionalSize || ulHeadersEnd > uiHeaderSize)
        return VO_PE_MALFORMED;
    if (uiHeaderSize > ulSize)
        return VO_PE_CUT_SHORT;
    for (uint16_t us = 0; us < usSectionCount; ++us)
    {
        const uint64_t ulSection = ulSectionTable + SECTION_HEADER_SIZE * us;
        uint32_t uiRawSize = 0;
        uint32_t uiRawOffset = 0;
        if (!kReader.Read32(ulSection + 16, uiRawSize) ||
            !kReader.Read32(ulSection + 20, uiRawOffset))
        {
            return VO_PE_CUT_SHORT;  // not reached: the section table lies inside the file
        }
        if (uiRawSize != 0 && static_cast<uint64_t>(uiRawOffset) + uiRawSize > ulSize)
            return VO_PE_CUT_SHORT;
    }
    return (usCharacteristics & DLL_IMAGE) ? VO_PE_32_BIT_DLL : VO_PE_32_BIT_EXE;
}

// Works in one pass and does not scan the inserted text again, so a '%' inside pcInsert is kept as
// it is. With a null pcInsert, "%1" becomes nothing.
std::string VoFillMessageInserts(const std::string& kMessage, const char* pcInsert)
{
    std::string kOut;
    for (size_t st = 0; st < kMessage.size(); ++st)
    {
        char cChar = kMessage[st];
        // A '%' at the very end has nothing to combine with and is copied.
        if (cChar != '%' || st + 1 == kMessage.size())
        {
            kOut += cChar;
            continue;
        }
        char cNext = kMessage[st + 1];
        if (cNext >= '1' && cNext <= '9')
        {
            // Up to two digits, then an optional "!format!" part.
            unsigned int uiNumber = static_cast<unsigned int>(cNext - '0');
            // stEnd is the index just past the insert. A second digit belongs to the number, so
            // "%12" is insert 12 and not insert 1 followed by "2".
            size_t stEnd = st + 2;
            if (stEnd < kMessage.size() && kMessage[stEnd] >= '0' && kMessage[stEnd] <= '9')
                uiNumber = uiNumber * 10 + static_cast<unsigned int>(kMessage[stEnd++] - '0');
            if (stEnd < kMessage.size() && kMessage[stEnd] == '!')
            {
                // Without a closing '!' the part is ordinary text: "%1!s" gives the insert
                // followed by "!s".
                size_t stClose = kMessage.find('!', stEnd + 1);
                if (stClose != std::string::npos)
                    stEnd = stClose + 1;
            }
            if (uiNumber == 1 && pcInsert)
                kOut += pcInsert;
            // The loop's own increment then lands on stEnd. In "%1!s!x" the closing '!' is at 4,
            // stEnd is 5, st becomes 4, and the next turn reads the 'x' at 5.
            st = stEnd - 1;
            continue;
        }
        switch (cNext)
        {
        case '0': return kOut;
        case '%':
        case '.':
        case '!': kOut += cNext; break;
        case 'n':
        case 'r':
        case 't':
        case ' ': kOut += ' '; break;
        // This continue belongs to the for loop and skips the increment below the switch, so the
        // character after the '%' gets its own turn.
        default: kOut += cChar; continue;  // the next character is copied on its own
        }
        // Steps over the second character of the pair; without this the second '%' of "%%1" would
        // be taken as the start of an insert, instead of the result being "%1".
        ++st;
    }
    return kOut;
}

VoImageBytes::~VoImageBytes() {}

VoImageFile::VoImageFile(const char* pcPath) : m_pkFile(fopen(pcPath, "rb")) {}

VoImageFile::~VoImageFile()
{
    if (m_pkFile)
        fclose(static_cast<FILE*>(m_pkFile));
}

bool VoImageFile::Read(uint64_t ulOffset, void* pvBuffer, size_t stSize)
{
    FILE* pkFile = static_cast<FILE*>(m_pkFile);
    // An offset past what fseek reaches lies past the end of any library file.
    if (!pkFile || ulOffset > static_cast<uint64_t>(LONG_MAX) ||
        fseek(pkFile, static_cast<long>(ulOffset), SEEK_SET) != 0)
    {
        return false;
    }
    return fread(pvBuffer, 1, stSize, pkFile) == stSize;
}

bool VoImageFile::Size(uint64_t& ulSize)
{
    FILE* pkFile = static_cast<FILE*>(m_pkFile);
    if (!pkFile || fseek(pkFile, 0, SEEK_END) != 0)
        return false;
    const long lEnd = ftell(pkFile);
    if (lEnd < 0)
        return false;
    ulSize = static_cast<uint64_t>(lEnd);
    return true;
}
