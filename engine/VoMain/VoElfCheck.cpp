/*
 * Decides from its headers whether a file is an ELF shared library for a given target, without
 * loading it, and on request collects the needed libraries and run paths. The bytes come through a
 * caller's read function, so one check serves files and memory blocks alike. It works from the
 * identification to the target, the program header table, the loadable segments and last the
 * dynamic section, each step relying on the ranges proved before it. The loadable segments are
 * remembered because the dynamic section gives its string table by mapped address. The first
 * failure ends the check with a reason.
 */
#include "VoElfCheck.h"

#include <string.h>
#include <vector>

namespace
{
// The class and byte order are compared directly with the fields of VoElfTarget, so a target has
// to use these same numbers.
const unsigned char ELF_CLASS_32 = 1;
const unsigned char ELF_CLASS_64 = 2;
const unsigned char ELF_LEAST_FIRST = 1;
const unsigned char ELF_MOST_FIRST = 2;
const uint32_t ELF_VERSION = 1;
const uint16_t ELF_TYPE_SHARED = 3;
const uint32_t PROGRAM_LOAD = 1;
const uint32_t PROGRAM_DYNAMIC = 2;
const uint64_t DYNAMIC_NULL = 0;
const uint64_t DYNAMIC_NEEDED = 1;
const uint64_t DYNAMIC_STRING_TABLE = 5;
const uint64_t DYNAMIC_STRING_SIZE = 10;
const uint64_t DYNAMIC_RPATH = 15;
const uint64_t DYNAMIC_RUNPATH = 29;
const uint64_t DYNAMIC_FLAGS_1 = 0x6ffffffb;
const uint64_t FLAG_1_NO_DEFAULT_LIBRARIES = 0x800;

// Where the fields this check reads lie, for one class.
struct Layout
{
    size_t m_stHeaderSize;
    size_t m_stProgramOffsetField;   // e_phoff
    size_t m_stEntrySizeField;       // e_phentsize; e_phnum follows it
    size_t m_stEntrySize;            // the only program header size the loader takes
    size_t m_stSegmentOffsetField;   // p_offset in an entry
    size_t m_stSegmentSizeField;     // p_filesz in an entry
    size_t m_stWordSize;             // of offsets and sizes
    size_t m_stSegmentAddressField;  // p_vaddr in an entry
};

// The values follow the order of Layout's members. In a 64-bit file e_phoff is at 32 and
// e_phentsize at 54, so e_phnum is at 56; an entry has p_offset at 8, p_vaddr at 16 and p_filesz
// at 32.
const Layout LAYOUT_32 = {52, 28, 42, 32, 4, 16, 4, 8};
const Layout LAYOUT_64 = {64, 32, 54, 56, 8, 32, 8, 16};

// Program headers read at a time, and the largest entry.
const size_t ENTRIES_PER_READ = 64;
// Has to be at least the m_stEntrySize of both layouts, since it sizes the buffer that a batch of
// entries is read into.
const size_t MAX_ENTRY_SIZE = 56;

// A value of stSize bytes (2, 4 or 8) in the file's byte order.
uint64_t ReadValue(const unsigned char* pucBytes, size_t stSize, bool bMostFirst)
{
    const bool bHostMostFirst = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
    // Only a difference between the two orders calls for a swap: the bytes 00 03 of a big-endian
    // file load as 0x0300 on a little-endian host and become 3.
    const bool bSwap = bMostFirst != bHostMostFirst;
    switch (stSize)
    {
    case 2:
    {
        // Copied rather than read through a cast pointer, as a field may lie unaligned in the byte
        // buffer.
        uint16_t usValue;
        memcpy(&usValue, pucBytes, 2);
        return bSwap ? __builtin_bswap16(usValue) : usValue;
    }
    case 4:
    {
        uint32_t uiValue;
        memcpy(&uiValue, pucBytes, 4);
        return bSwap ? __builtin_bswap32(uiValue) : uiValue;
    }
    // Any size but 2 and 4 reads eight bytes, so that many must be there.
    default:
    {
        uint64_t ulValue;
        memcpy(&ulValue, pucBytes, 8);
        return bSwap ? __builtin_bswap64(ulValue) : ulValue;
    }
    }
}

// A list that holds its first INLINE values in place and only a longer one on the heap:
// the check runs before every load, and a library has a handful of loadable segments and
// needed names.
template <typename Value, size_t INLINE>
class ShortList
{
public:
    // With INLINE at 8, the ninth value becomes m_kRest[0], which operator[] finds again by
    // subtracting INLINE.
    void push_back(const Value& kValue)
    {
        if (m_stCount < INLINE)
            m_akInline[m_stCount] = kValue;
        else
            m_kRest.push_back(kValue);
        ++m_stCount;
    }

    size_t size() const { return m_stCount; }
    bool empty() const { return m_stCount == 0; }
    // The index is not checked: it has to be below size().
    const Value& operator[](size_t st) const
    {
        return st < INLINE ? m_akInline[st] : m_kRest[st - INLINE];
    }

private:
    // Only the entries below m_stCount have been given a value.
    Value m_akInline[INLINE];
    std::vector<Value> m_kRest;
    size_t m_stCount = 0;
};

// Answers "64-bit" for everything but ELF_CLASS_32, so the check turns away a file of unknown
// class before asking for its name.
const char* ClassName(unsigned char ucClass)
{
    return ucClass == ELF_CLASS_32 ? "32-bit" : "64-bit";
}

const char* ByteOrderName(unsigned char ucByteOrder)
{
    return ucByteOrder == ELF_LEAST_FIRST ? "little-endian" : "big-endian";
}

std::string TypeName(uint16_t usType)
{
    // Indexed by the file type, so the order matters: type 1 gives "a relocatable object (ELF file
    // type 1)", while a type of 5 or more is just "a file" with its number.
    const char* apcNames[] = {"a file of no type", "a relocatable object", "an executable",
        "a shared library", "a core dump"};
    std::string kName =
        usType < sizeof(apcNames) / sizeof(apcNames[0]) ? apcNames[usType] : "a file";
    return kName + " (ELF file type " + std::to_string(usType) + ")";
}

// Whether the stCount bytes at ulOffset lie inside a file of ulFileSize bytes, written
// so that no sum can overflow.
bool Inside(uint64_t ulOffset, uint64_t ulCount, uint64_t ulFileSize)
{
    // The first test keeps the subtraction from wrapping. In a file of 200 bytes, offset 100 with
    // a count of 2^64 - 1 fails because only 100 bytes remain, where a plain sum would wrap to 99
    // and pass. An empty range right at the end passes.
    return ulOffset <= ulFileSize && ulCount <= ulFileSize - ulOffset;
}

// What pvFile points to when the library is in memory; the bytes stay the caller's.
struct Bytes
{
    const unsigned char* m_pucBytes;
    size_t m_stSize;
};

// The read function for a memory block: it delivers all stCount bytes or, when the range leaves
// the block, copies nothing and answers false.
bool ReadBytes(void* pvFile, uint64_t ulOffset, void* pvTo, size_t stCount)
{
    const Bytes& kBytes = *static_cast<const Bytes*>(pvFile);
    if (!Inside(ulOffset, stCount, kBytes.m_stSize))
        return false;
    // memcpy must not be given a null pointer even for no bytes, and an empty block may have one.
    if (stCount > 0)
        memcpy(pvTo, kBytes.m_pucBytes + ulOffset, stCount);
    return true;
}

std::string CannotRead(uint64_t ulOffset, uint64_t ulCount)
{
    return "cannot read the file's bytes " + std::to_string(ulOffset) + " to " +
        std::to_string(ulOffset + ulCount);
}

// The reason for kWhat, ulCount bytes at ulOffset, that the file does not hold.
std::string PastEnd(const std::string& kWhat, uint64_t ulCount, uint64_t ulOffset,
    uint64_t ulFileSize)
{
    return "truncated: " + kWhat + " (" + std::to_string(ulCount) + " bytes at offset " +
        std::to_string(ulOffset) + ") ends past the end of the file (" +
        std::to_string(ulFileSize) + " bytes)";
}

// A loadable segment's bytes in the file, and where they are mapped.
struct Loadable
{
    uint64_t m_ulAddress;
    uint64_t m_ulOffset;
    // The size in the file (p_filesz), not in memory: addresses that the loader fills with zeros
    // have no file bytes to find.
    uint64_t m_ulSize;
};

typedef ShortList<Loadable, 8> Loadables;

// The file offset of the mapped address ulAddress with ulCount bytes behind it, all
// inside one loadable segment's bytes from the file; false when they are not.
bool MappedOffset(const Loadables& kLoadables, uint64_t ulAddress, uint64_t ulCount,
    uint64_t& ulOffset)
{
    for (size_t st = 0; st < kLoadables.size(); ++st)
    {
        const Loadable& kLoadable = kLoadables[st];
        // The address is compared first so that the difference cannot wrap. For a segment at
        // address 0x2000, offset 0x1000 and size 0x500, address 0x2100 with 0x40 bytes gives
        // offset 0x1100. A range that runs on into the next segment is refused.
        if (ulAddress >= kLoadable.m_ulAddress &&
            Inside(ulAddress - kLoadable.m_ulAddress, ulCount, kLoadable.m_ulSize))
        {
            ulOffset = kLoadable.m_ulOffset + (ulAddress - kLoadable.m_ulAddress);
            return true;
        }
    }
    return false;
}

// Dynamic entries read at a time.
const size_t DYNAMIC_PER_READ = 64;

// Reads the dynamic section (ulSize bytes at ulOffset, inside the file) into kImports:
// the needed libraries, the run paths and the flags that decide where the loader
// searches. False with the reason when the section or its strings cannot be read.
bool ReadDynamic(uint64_t ulOffset, uint64_t ulSize, const Loadables& kLoadables,
    const Layout& kLayout, bool bMostFirst, VoElfReadFunction pfnRead, void* pvFile,
    VoElfImports& kImports, std::string& kReason)
{
    // An entry is a tag and a value of one word each: 8 bytes in a 32-bit file, 16 in a 64-bit
    // one, for which the buffer below is sized.
    const size_t stEntrySize = 2 * kLayout.m_stWordSize;
    // Offsets into the string table, not names: the entry that locates the table may come after
    // those that use it.
    ShortList<uint64_t, 16> kNeeded;
    uint64_t ulRunPath = 0;
    uint64_t ulRPath = 0;
    uint64_t ulTable = 0;
    uint64_t ulTableSize = 0;
    // Kept apart from ulTable, so that a missing entry is not confused with a table at address 0.
    bool bTable = false;
    unsigned char aucEntries[DYNAMIC_PER_READ * 16];
    // The division drops an incomplete entry at the end: 100 bytes hold six entries of 16.
    const uint64_t ulCount = ulSize / stEntrySize;
    bool bEnd = false;
    for (uint64_t ulFirst = 0; ulFirst < ulCount && !bEnd; ulFirst += DYNAMIC_PER_READ)
    {
        const size_t stCount = static_cast<size_t>(
            ulCount - ulFirst < DYNAMIC_PER_READ ? ulCount - ulFirst : DYNAMIC_PER_READ);
        const uint64_t ulAt = ulOffset + ulFirst * stEntrySize;
        if (!pfnRead(pvFile, ulAt, aucEntries, stCount * stEntrySize))
        {
            kReason = CannotRead(ulAt, stCount * stEntrySize);
            return false;
        }
        for (size_t st = 0; st < stCount && !bEnd; ++st)
        {
            const unsigned char* pucEntry = aucEntries + st * stEntrySize;
            const uint64_t ulTag = ReadValue(pucEntry, kLayout.m_stWordSize, bMostFirst);
            const uint64_t ulValue =
                ReadValue(pucEntry + kLayout.m_stWordSize, kLayout.m_stWordSize, bMostFirst);
            // Needed libraries add up in file order; for the other tags a repeated entry replaces
            // the earlier one.
            switch (ulTag)
            {
            // The break leaves only the switch; bEnd is what stops both loops, so entries behind
            // the terminator are not looked at.
            case DYNAMIC_NULL: bEnd = true; break;
            case DYNAMIC_NEEDED: kNeeded.push_back(ulValue); break;
            case DYNAMIC_STRING_TABLE:
                ulTable = ulValue;
                bTable = true;
                break;
            case DYNAMIC_STRING_SIZE: ulTableSize = ulValue; break;
            case DYNAMIC_RPATH:
                ulRPath = ulValue;
                kImports.m_bHasRPath = true;
                break;
            case DYNAMIC_RUNPATH:
                ulRunPath = ulValue;
                kImports.m_bHasRunPath = true;
                break;
            case DYNAMIC_FLAGS_1:
                kImports.m_bNoDefaultLibraries = (ulValue & FLAG_1_NO_DEFAULT_LIBRARIES) != 0;
                break;
            default: break;
            }
        }
    }
    // Nothing here refers to a string, so a section without a usable string table is still
    // accepted.
    if (kNeeded.empty() && !kImports.m_bHasRunPath && !kImports.m_bHasRPath)
        return true;
    uint64_t ulTableOffset = 0;
    // The table is given by its mapped address and has to be turned into a file offset. Success
    // also bounds ulTableSize by a segment already proved to lie inside the file, so the resize
    // below cannot be driven past the file's size by a false value.
    if (!bTable || !MappedOffset(kLoadables, ulTable, ulTableSize, ulTableOffset))
    {
        kReason = "the dynamic section's string table (" + std::to_string(ulTableSize) +
            " bytes at address " + std::to_string(ulTable) +
            ") lies outside the loadable segments";
        return false;
    }
    // A table of the usual size is read into place, a larger one onto the heap.
    char acTable[4096];
    std::vector<char> kLarge;
    const size_t stTable = static_cast<size_t>(ulTableSize);
    char* pcTable = acTable;
    if (stTable > sizeof(acTable))
    {
        kLarge.resize(stTable);
        pcTable = kLarge.data();
    }
    // An empty table is not read; every string looked up in it then fails below.
    if (stTable > 0 && !pfnRead(pvFile, ulTableOffset, pcTable, stTable))
    {
        kReason = CannotRead(ulTableOffset, ulTableSize);
        return false;
    }
    // A string must end inside the table.
    const auto kString = [pcTable, stTable, &kReason](uint64_t ulAt, std::string& kText) {
        // The offset is tested before it is added to the pointer, and the search covers only the
        // rest of the table: at offset 10 of 12 bytes it looks at two.
        const void* pvEnd = ulAt < stTable
            ? memchr(pcTable + ulAt, '\0', stTable - static_cast<size_t>(ulAt))
            : 0;
        if (!pvEnd)
        {
            kReason = "the dynamic section names a string at " + std::to_string(ulAt) +
                " that does not end inside its string table (" + std::to_string(stTable) +
                " bytes)";
            return false;
        }
        kText.assign(pcTable + ulAt, static_cast<const char*>(pvEnd) - (pcTable + ulAt));
        return true;
    };
    kImports.m_kNeeded.resize(kNeeded.size());
    for (size_t st = 0; st < kNeeded.size(); ++st)
    {
        if (!kString(kNeeded[st], kImports.m_kNeeded[st]))
        {
            // Drops the slots not filled yet: when the third name is bad, the two before it stay
            // and no empty names follow them.
            kImports.m_kNeeded.resize(st);
            return false;
        }
    }
    if (kImports.m_bHasRunPath && !kString(ulRunPath, kImports.m_kRunPath))
        return false;
    // A run path makes the loader ignore the older RPATH, so its flag is cleared. Its string is
    // not looked up either, and a bad one does no harm.
    if (kImports.m_bHasRunPath)
        kImports.m_bHasRPath = false;
    else if (kImports.m_bHasRPath && !kString(ulRPath, kImports.m_kRPath))
        return false;
    return true;
}
}

// ulFileSize has to be the file's real size, as every range is measured against it. kReason is
// written only on failure. With a null pkImports the dynamic section is not read; after a failure
// the imports may be partly filled.
bool VoCheckElfLibrary(uint64_t ulFileSize, VoElfReadFunction pfnRead, void* pvFile,
    const VoElfTarget& kTarget, std::string& kReason, VoElfImports* pkImports)
{
    // Cleared before anything can fail, so no early return leaves the results of a previous call.
    if (pkImports)
        *pkImports = VoElfImports();
    // The identification first: magic number and class, which sets the header's size.
    unsigned char aucHeader[64];
    // A file may be shorter than the larger header, and asking for more than it has would fail as
    // a read error instead of being told as not ELF or truncated.
    const size_t stStart =
        ulFileSize < sizeof(aucHeader) ? static_cast<size_t>(ulFileSize) : sizeof(aucHeader);
    if (!pfnRead(pvFile, 0, aucHeader, stStart))
    {
        kReason = CannotRead(0, stStart);
        return false;
    }
    // The length is tested first, since the buffer beyond stStart is not set. The literal is split
    // because the E would otherwise be taken as a further digit of the hex escape.
    if (stStart < 4 ||
        memcmp(aucHeader,
            "\x7f"
            "ELF",
            4) != 0)
    {
        kReason = "not an ELF file";
        return false;
    }
    // A file of exactly four bytes has no class byte. Class 0 stands in for it and leads to the
    // 32-bit layout, whose smaller header gives the "at least 52 bytes" of the truncation message.
    const unsigned char ucClass = stStart > 4 ? aucHeader[4] : 0;
    if (stStart > 4 && ucClass != ELF_CLASS_32 && ucClass != ELF_CLASS_64)
    {
        kReason = "an ELF file of unknown class " + std::to_string(ucClass);
        return false;
    }
    const Layout& kLayout = ucClass == ELF_CLASS_64 ? LAYOUT_64 : LAYOUT_32;
    if (stStart < kLayout.m_stHeaderSize)
    {
        kReason = "truncated: the ELF header needs " +
            std::string(stStart > 4 ? "" : "at least ") +
            std::to_string(kLayout.m_stHeaderSize) + " bytes, the file has " +
            std::to_string(stStart);
        return false;
    }

    const unsigned char ucByteOrder = aucHeader[5];
    if (ucByteOrder != ELF_LEAST_FIRST && ucByteOrder != ELF_MOST_FIRST)
    {
        kReason = "an ELF file of unknown byte order " + std::to_string(ucByteOrder);
        return false;
    }
    const bool bMostFirst = ucByteOrder == ELF_MOST_FIRST;
    // The version is stored twice, in identification byte 6 and in the field at 20, and both must
    // be 1. The fields at 16, 18 and 20 come before the first word-sized one, so they lie at the
    // same place in both classes.
    const uint64_t ulVersion = ReadValue(aucHeader + 20, 4, bMostFirst);
    if (aucHeader[6] != ELF_VERSION || ulVersion != ELF_VERSION)
    {
        kReason = "an ELF file of unknown version " +
            std::to_string(aucHeader[6] != ELF_VERSION ? aucHeader[6] : ulVersion);
        return false;
    }
    if (ucClass != kTarget.m_ucClass)
    {
        // Tells the caller that the file was turned away for its target and not for damage.
        if (pkImports)
            pkImports->m_bOtherTarget = true;
        kReason = std::string("a ") + ClassName(ucClass) + " ELF file; this program loads " +
            ClassName(kTarget.m_ucClass) + " libraries";
        return false;
    }
    if (ucByteOrder != kTarget.m_ucByteOrder)
    {
        kReason = std::string("a ") + ByteOrderName(ucByteOrder) +
            " ELF file; this program loads " + ByteOrderName(kTarget.m_ucByteOrder) +
            " libraries";
        return false;
    }
    const uint16_t usType = static_cast<uint16_t>(ReadValue(aucHeader + 16, 2, bMostFirst));
    if (usType != ELF_TYPE_SHARED)
    {
        kReason = "not a shared library: " + TypeName(usType);
        return false;
    }
    const uint16_t usMachine = static_cast<uint16_t>(ReadValue(aucHeader + 18, 2, bMostFirst));
    // A target machine of 0 accepts a library for any machine.
    if (kTarget.m_usMachine != 0 && usMachine != kTarget.m_usMachine)
    {
        if (pkImports)
            pkImports->m_bOtherTarget = true;
        kReason = "built for another machine: ELF machine " + std::to_string(usMachine) +
            ", this program's is " + std::to_string(kTarget.m_usMachine);
        return false;
    }

    // The program header table lies inside the file.
    const uint64_t ulTableOffset = ReadValue(aucHeader + kLayout.m_stProgramOffsetField,
        kLayout.m_stWordSize, bMostFirst);
    const size_t stEntrySize =
        static_cast<size_t>(ReadValue(aucHeader + kLayout.m_stEntrySizeField, 2, bMostFirst));
    const size_t stEntryCount = static_cast<size_t>(
        ReadValue(aucHeader + kLayout.m_stEntrySizeField + 2, 2, bMostFirst));
    // Insisting on the exact size keeps a full batch within aucEntries and every field offset of
    // the layout within its entry.
    if (stEntrySize != kLayout.m_stEntrySize)
    {
        kReason = "program header entries of " + std::to_string(stEntrySize) + " bytes; a " +
            ClassName(ucClass) + " ELF file has entries of " +
            std::to_string(kLayout.m_stEntrySize);
        return false;
    }
    if (stEntryCount == 0)
    {
        kReason = "no program headers";
        return false;
    }
    // At most 65535 entries of 56 bytes: the product fits any size_t.
    const uint64_t ulTableSize = static_cast<uint64_t>(stEntryCount) * stEntrySize;
    if (!Inside(ulTableOffset, ulTableSize, ulFileSize))
    {
        kReason = "truncated: the program header table (" + std::to_string(stEntryCount) +
            " entries of " + std::to_string(stEntrySize) + " bytes at offset " +
            std::to_string(ulTableOffset) + ") ends past the end of the file (" +
            std::to_string(ulFileSize) + " bytes)";
        return false;
    }

    // Every loadable segment's bytes lie inside the file.
    unsigned char aucEntries[ENTRIES_PER_READ * MAX_ENTRY_SIZE];
    Loadables kLoadables;
    bool bDynamic = false;
    uint64_t ulDynamicOffset = 0;
    uint64_t ulDynamicSize = 0;
    // 100 entries are read as 64 and then 36. The offsets cannot overflow, as the whole table was
    // found to lie inside the file.
    for (size_t stFirst = 0; stFirst < stEntryCount; stFirst += ENTRIES_PER_READ)
    {
        const size_t stCount = stEntryCount - stFirst < ENTRIES_PER_READ
            ? stEntryCount - stFirst
            : ENTRIES_PER_READ;
        const uint64_t ulOffset = ulTableOffset + stFirst * stEntrySize;
        if (!pfnRead(pvFile, ulOffset, aucEntries, stCount * stEntrySize))
        {
            kReason = CannotRead(ulOffset, stCount * stEntrySize);
            return false;
        }
        for (size_t st = 0; st < stCount; ++st)
        {
            const unsigned char* pucEntry = aucEntries + st * stEntrySize;
            const uint64_t ulType = ReadValue(pucEntry, 4, bMostFirst);
            // The first dynamic segment counts. Its range is only noted here and checked after the
            // loop, so a bad one does not fail a caller who asks for no imports.
            if (ulType == PROGRAM_DYNAMIC && !bDynamic)
            {
                bDynamic = true;
                ulDynamicOffset = ReadValue(pucEntry + kLayout.m_stSegmentOffsetField,
                    kLayout.m_stWordSize, bMostFirst);
                ulDynamicSize = ReadValue(pucEntry + kLayout.m_stSegmentSizeField,
                    kLayout.m_stWordSize, bMostFirst);
            }
            if (ulType != PROGRAM_LOAD)
                continue;
            const uint64_t ulSegmentOffset =
                ReadValue(pucEntry + kLayout.m_stSegmentOffsetField, kLayout.m_stWordSize,
                    bMostFirst);
            const uint64_t ulSegmentSize = ReadValue(pucEntry + kLayout.m_stSegmentSizeField,
                kLayout.m_stWordSize, bMostFirst);
            // Only bytes stored in the file are checked; a segment that is larger in memory
            // passes.
            if (!Inside(ulSegmentOffset, ulSegmentSize, ulFileSize))
            {
                // The number counts loadable segments from 1, not program headers.
                kReason = PastEnd("loadable segment " + std::to_string(kLoadables.size() + 1),
                    ulSegmentSize, ulSegmentOffset, ulFileSize);
                return false;
            }
            kLoadables.push_back(Loadable{ReadValue(pucEntry + kLayout.m_stSegmentAddressField,
                                              kLayout.m_stWordSize, bMostFirst),
                ulSegmentOffset, ulSegmentSize});
        }
    }
    if (kLoadables.empty())
    {
        kReason = "no loadable segment";
        return false;
    }
    // A library without a dynamic section passes with its imports left empty.
    if (!pkImports || !bDynamic)
        return true;
    if (!Inside(ulDynamicOffset, ulDynamicSize, ulFileSize))
    {
        kReason = PastEnd("the dynamic section", ulDynamicSize, ulDynamicOffset, ulFileSize);
        return false;
    }
    return ReadDynamic(ulDynamicOffset, ulDynamicSize, kLoadables, kLayout, bMostFirst,
        pfnRead, pvFile, *pkImports, kReason);
}

bool VoCheckElfLibrary(const void* pvBytes, size_t stSize, const VoElfTarget& kTarget,
    std::string& kReason)
{
    // Lives on the stack, which is enough because the read function is called only during the
    // check.
    Bytes kBytes = {static_cast<const unsigned char*>(pvBytes), stSize};
    return VoCheckElfLibrary(stSize, &ReadBytes, &kBytes, kTarget, kReason);
}
