// The check made before an ELF library is handed to the dynamic loader: its header, its
// program header table inside the file, and every loadable segment's bytes inside the
// file, over images built here in both classes and byte orders.

#include <VoElfCheck.h>

#include <gmock/gmock.h>

#include <functional>
#include <stdint.h>
#include <string>
#include <vector>

namespace
{
// Builds small ELF images in memory, damages one of them per case and compares the checker's
// verdict and its reason text with the expected ones. ElfImage writes a well-formed image field by
// field, and a test then changes single fields or cuts the bytes. Check hands the whole buffer to
// the checker, while the tests about reading and about the dynamic section pass a read callback
// instead. The expected reasons quote offsets and sizes that follow from ElfImage's layout, so a
// change to that layout also changes the texts. The tests share only constants and helpers, and
// each image is built afresh.
const unsigned char CLASS_32 = 1;
const unsigned char CLASS_64 = 2;
const unsigned char LEAST_FIRST = 1;
const unsigned char MOST_FIRST = 2;
const uint16_t MACHINE_X86_64 = 62;
const uint16_t MACHINE_PPC = 20;
// Also the type of an entry left zeroed, which is why the further entries of a larger table count
// as empty without being written.
const uint32_t PROGRAM_NULL = 0;
const uint32_t PROGRAM_LOAD = 1;
const uint32_t PROGRAM_DYNAMIC = 2;
const uint32_t PROGRAM_NOTE = 4;

// Class, byte order and machine, in that order. A row of the first table puts 0 as the machine and
// expects a library for machine 183 to be accepted.
const VoElfTarget TARGET_64 = {CLASS_64, LEAST_FIRST, MACHINE_X86_64};
const VoElfTarget TARGET_32_MOST_FIRST = {CLASS_32, MOST_FIRST, MACHINE_PPC};

// A small ELF shared library: the header, its program header table right after it, and
// from DataStart() on the segments' bytes. Entry 0 loads the headers (0 to DataStart()),
// entry 1 loads 192 bytes at DataStart(), entry 2 is the dynamic segment inside them,
// further entries are empty; the file ends 256 bytes after DataStart().
class ElfImage
{
public:
    // stEntryCount must be at least 3, because entries 0 to 2 are filled whatever the count. A
    // class other than CLASS_64 gets the 32-bit layout.
    ElfImage(unsigned char ucClass, unsigned char ucByteOrder, uint16_t usMachine,
        size_t stEntryCount = 3)
        : m_b64(ucClass == CLASS_64),
          m_bMostFirst(ucByteOrder == MOST_FIRST)
    {
        const size_t stHeader = m_b64 ? 64 : 52;
        const size_t stEntrySize = m_b64 ? 56 : 32;
        const size_t stTableEnd = stHeader + stEntryCount * stEntrySize;
        // Rounds the end of the table up to a multiple of 256. Three 64-bit entries end at 64 + 3
        // * 56 = 232 and three 32-bit ones at 52 + 3 * 32 = 148, so both put the data at 256 and
        // make a file of 512 bytes.
        m_stDataStart = (stTableEnd + 255) / 256 * 256;
        // The buffer gets its full size before any field is written, because Put overwrites bytes
        // and never extends the string. The zero fill leaves every field not set below at 0.
        m_kBytes.assign(m_stDataStart + 256, '\0');
        // The literal is split because a hexadecimal escape takes in every hexadecimal digit after
        // it, and the E would otherwise become part of the escape.
        m_kBytes.replace(0, 4,
            "\x7f"
            "ELF");
        m_kBytes[4] = static_cast<char>(ucClass);
        m_kBytes[5] = static_cast<char>(ucByteOrder);
        // The version stands twice in the header: as this byte of the identification and as the
        // four-byte field at offset 20. Both are 1 in an accepted file, and each has a row of its
        // own in the first table.
        m_kBytes[6] = 1;
        Put(16, 3, 2);  // a shared library
        Put(18, usMachine, 2);
        Put(20, 1, 4);
        SetTableOffset(stHeader);
        SetEntrySize(stEntrySize);
        SetEntryCount(stEntryCount);
        SetSegment(0, PROGRAM_LOAD, 0, m_stDataStart);
        // Covers 192 of the 256 data bytes, so the last 64 bytes of the file belong to no loadable
        // segment and can be cut off without a refusal.
        SetSegment(1, PROGRAM_LOAD, m_stDataStart, 192);
        // Starts 128 bytes into the data and ends at 192, exactly where the second loadable
        // segment ends.
        SetSegment(2, PROGRAM_DYNAMIC, m_stDataStart + 128, 64);
    }

    size_t DataStart() const { return m_stDataStart; }

    // Maps every loadable segment at the address of its offset, as a linker lays out a
    // small library, so that an address in the dynamic section is its offset too.
    void MapAtOffsets()
    {
        // Only the two loadable entries get an address; that of the dynamic entry stays 0. The
        // address field lies 16 bytes into a 64-bit entry and 8 bytes into a 32-bit one.
        for (size_t st = 0; st < 2; ++st)
            Put((m_b64 ? 64 + 56 * st + 16 : 52 + 32 * st + 8), st == 0 ? 0 : m_stDataStart,
                m_b64 ? 8 : 4);
    }

    // The dynamic section's entries (tag, value), written at its start; the strings they
    // name lie in a table from DataStart() on.
    void SetDynamic(const std::vector<std::pair<uint64_t, uint64_t>>& kEntries)
    {
        const size_t stWord = m_b64 ? 8 : 4;
        // Sets the segment's size to exactly the entries given, so a list without an end entry
        // stops at the segment's end. From here to the end of the file there are 128 bytes, room
        // for eight 64-bit entries of 16 bytes.
        SetSegment(2, 2, m_stDataStart + 128, 2 * stWord * kEntries.size());
        for (size_t st = 0; st < kEntries.size(); ++st)
        {
            Put(m_stDataStart + 128 + 2 * stWord * st, kEntries[st].first, stWord);
            Put(m_stDataStart + 128 + 2 * stWord * st + stWord, kEntries[st].second, stWord);
        }
    }

    bool Is64() const { return m_b64; }

    // Writes the low stSize bytes of the value in the image's byte order. The range must lie
    // inside m_kBytes, since nothing here checks it, and stSize must not exceed 8.
    void Put(size_t stOffset, uint64_t ulValue, size_t stSize)
    {
        for (size_t st = 0; st < stSize; ++st)
        {
            // The shift picks the byte that belongs at position st. Machine 62 in two bytes
            // becomes 3e 00 with the least significant byte first (shifts 0, 8) and 00 3e with the
            // most significant first (shifts 8, 0).
            const size_t stShift = 8 * (m_bMostFirst ? stSize - 1 - st : st);
            m_kBytes[stOffset + st] = static_cast<char>((ulValue >> stShift) & 0xff);
        }
    }

    // These three change only what the header says about the table. The entries stay where the
    // constructor wrote them, so the header can be made to contradict the file.
    void SetTableOffset(uint64_t ulOffset) { Put(m_b64 ? 32 : 28, ulOffset, m_b64 ? 8 : 4); }
    void SetEntrySize(uint64_t ulSize) { Put(m_b64 ? 54 : 42, ulSize, 2); }
    void SetEntryCount(uint64_t ulCount) { Put(m_b64 ? 56 : 44, ulCount, 2); }

    // Program header stIndex of the table written at the header's end.
    void SetSegment(size_t stIndex, uint32_t uiType, uint64_t ulOffset, uint64_t ulFileSize)
    {
        // Counts from the header's end with the class's own entry size, whatever SetTableOffset or
        // SetEntrySize wrote, so the order of these calls does not matter.
        const size_t stEntry = (m_b64 ? 64 + 56 * stIndex : 52 + 32 * stIndex);
        Put(stEntry, uiType, 4);
        Put(stEntry + (m_b64 ? 8 : 4), ulOffset, m_b64 ? 8 : 4);
        Put(stEntry + (m_b64 ? 32 : 16), ulFileSize, m_b64 ? 8 : 4);
    }

    // Public so that a test can overwrite single bytes, take a shortened copy or pass the string
    // to ReadImage.
    std::string m_kBytes;

private:
    bool m_b64;
    bool m_bMostFirst;
    size_t m_stDataStart;
};

// Answers the reason for a refusal, or an empty string for an acceptance, so one comparison covers
// both the verdict and the text.
std::string Check(const std::string& kBytes, const VoElfTarget& kTarget)
{
    std::string kReason;
    const bool bAccepted = VoCheckElfLibrary(kBytes.data(), kBytes.size(), kTarget, kReason);
    // A refusal without a reason would come back as an empty string and look like an acceptance to
    // the caller; this expectation catches it.
    EXPECT_EQ(bAccepted, kReason.empty()) << "a refusal needs a reason, an acceptance none";
    return bAccepted ? std::string() : kReason;
}

// The read callback over an image; pvFile must point to a std::string. It copies all stCount bytes
// or answers false and copies nothing.
bool ReadImage(void* pvFile, uint64_t ulOffset, void* pvTo, size_t stCount)
{
    const std::string& kBytes = *static_cast<const std::string*>(pvFile);
    // The offset is tested first so that the subtraction cannot wrap. At offset 600 of 512 bytes,
    // 512 - 600 would give a huge count and let the read through.
    if (ulOffset > kBytes.size() || stCount > kBytes.size() - ulOffset)
        return false;
    kBytes.copy(static_cast<char*>(pvTo), stCount, static_cast<size_t>(ulOffset));
    return true;
}

// The starting point of most rows: table at 64 to 232, data from 256, file size 512. These numbers
// return in the expected reasons.
ElfImage Image64()
{
    return ElfImage(CLASS_64, LEAST_FIRST, MACHINE_X86_64);
}

TEST(VoElfCheckTest, TableOfHeadersAndWhatEachGives)
{
    const uint64_t ulMax = UINT64_MAX;
    struct Row
    {
        const char* m_pcName;
        // A function rather than the bytes, so that an image is built only when the loop reaches
        // its row, under that row's trace.
        std::function<std::string()> m_kBytes;
        VoElfTarget m_kTarget;
        std::string m_kReason;  // empty: accepted
    };
    const Row akRows[] = {
        {"a 64-bit little-endian library", [] { return Image64().m_kBytes; }, TARGET_64, ""},
        {"a 32-bit big-endian library",
            [] { return ElfImage(CLASS_32, MOST_FIRST, MACHINE_PPC).m_kBytes; },
            TARGET_32_MOST_FIRST, ""},
        {"another machine where the target names none",
            [] { return ElfImage(CLASS_64, LEAST_FIRST, 183).m_kBytes; },
            {CLASS_64, LEAST_FIRST, 0}, ""},
        {"a loadable segment that ends at the file's last byte",
            [] {
                ElfImage kImage = Image64();
                // 256 + 256 = 512 equals the file size: a segment may end exactly at the end of
                // the file.
                kImage.SetSegment(1, PROGRAM_LOAD, kImage.DataStart(), 256);
                return kImage.m_kBytes;
            },
            TARGET_64, ""},
        {"a segment that is not loadable lies past the end",
            [] {
                ElfImage kImage = Image64();
                // 4096 lies far beyond the 512 bytes, but the bounds apply to loadable segments
                // only.
                kImage.SetSegment(2, PROGRAM_NOTE, 4096, 64);
                return kImage.m_kBytes;
            },
            TARGET_64, ""},

        {"an empty file", [] { return std::string(); }, TARGET_64, "not an ELF file"},
        {"three bytes of the magic number",
            [] {
                // Split for the same reason as in the constructor: E is a hexadecimal digit and
                // would join the escape.
                return std::string("\x7f"
                                   "EL");
            },
            TARGET_64, "not an ELF file"},
        {"a wrong magic number",
            [] {
                ElfImage kImage = Image64();
                kImage.m_kBytes[1] = 'e';
                return kImage.m_kBytes;
            },
            TARGET_64, "not an ELF file"},
        {"a text file", [] { return std::string(300, 'x'); }, TARGET_64, "not an ELF file"},
        {"the magic number alone", [] { return Image64().m_kBytes.substr(0, 4); }, TARGET_64,
            "truncated: the ELF header needs at least 52 bytes, the file has 4"},
        {"a file cut inside the header", [] { return Image64().m_kBytes.substr(0, 40); },
            TARGET_64, "truncated: the ELF header needs 64 bytes, the file has 40"},
        {"an unknown class",
            [] {
                ElfImage kImage = Image64();
                kImage.m_kBytes[4] = 3;
                return kImage.m_kBytes;
            },
            TARGET_64, "an ELF file of unknown class 3"},
        {"the other class",
            [] { return ElfImage(CLASS_32, LEAST_FIRST, MACHINE_X86_64).m_kBytes; }, TARGET_64,
            "a 32-bit ELF file; this program loads 64-bit libraries"},
        {"an unknown byte order",
            [] {
                ElfImage kImage = Image64();
                kImage.m_kBytes[5] = 0;
                return kImage.m_kBytes;
            },
            TARGET_64, "an ELF file of unknown byte order 0"},
        {"the other byte order",
            [] { return ElfImage(CLASS_64, MOST_FIRST, MACHINE_X86_64).m_kBytes; }, TARGET_64,
            "a big-endian ELF file; this program loads little-endian libraries"},
        {"an unknown identification version",
            [] {
                ElfImage kImage = Image64();
                kImage.m_kBytes[6] = 2;
                return kImage.m_kBytes;
            },
            TARGET_64, "an ELF file of unknown version 2"},
        {"an unknown header version",
            [] {
                ElfImage kImage = Image64();
                kImage.Put(20, 0, 4);
                return kImage.m_kBytes;
            },
            TARGET_64, "an ELF file of unknown version 0"},
        {"an executable",
            [] {
                ElfImage kImage = Image64();
                kImage.Put(16, 2, 2);
                return kImage.m_kBytes;
            },
            TARGET_64, "not a shared library: an executable (ELF file type 2)"},
        {"a file type of a processor",
            [] {
                ElfImage kImage = Image64();
                // 0xff00 is 65280 in the expected text, which calls it just a file, whereas type 2
                // is named an executable.
                kImage.Put(16, 0xff00, 2);
                return kImage.m_kBytes;
            },
            TARGET_64, "not a shared library: a file (ELF file type 65280)"},
        {"another machine", [] { return ElfImage(CLASS_64, LEAST_FIRST, 183).m_kBytes; },
            TARGET_64, "built for another machine: ELF machine 183, this program's is 62"},
        {"program header entries of the other class's size",
            [] {
                ElfImage kImage = Image64();
                // 32 bytes is the entry size of the 32-bit class, while the header still says
                // 64-bit.
                kImage.SetEntrySize(32);
                return kImage.m_kBytes;
            },
            TARGET_64,
            "program header entries of 32 bytes; a 64-bit ELF file has entries of 56"},
        {"no program headers",
            [] {
                ElfImage kImage = Image64();
                kImage.SetEntryCount(0);
                return kImage.m_kBytes;
            },
            TARGET_64, "no program headers"},
        {"a program header table past the end",
            [] {
                ElfImage kImage = Image64();
                // The table needs 3 * 56 = 168 bytes, and 400 + 168 = 568 passes 512.
                kImage.SetTableOffset(400);
                return kImage.m_kBytes;
            },
            TARGET_64,
            "truncated: the program header table (3 entries of 56 bytes at offset 400) ends "
            "past the end of the file (512 bytes)"},
        {"a file cut inside the program header table",
            [] { return Image64().m_kBytes.substr(0, 200); }, TARGET_64,
            "truncated: the program header table (3 entries of 56 bytes at offset 64) ends "
            "past the end of the file (200 bytes)"},
        {"a program header table offset whose end overflows",
            [ulMax] {
                ElfImage kImage = Image64();
                // The offset is 2^64 - 8, so adding the table's 168 bytes wraps round to 160. A
                // check that compared this sum with 512 would accept the table.
                kImage.SetTableOffset(ulMax - 7);
                return kImage.m_kBytes;
            },
            TARGET_64,
            "truncated: the program header table (3 entries of 56 bytes at offset "
            "18446744073709551608) ends past the end of the file (512 bytes)"},
        {"65535 program headers",
            [] {
                ElfImage kImage = Image64();
                // The largest count the two-byte field holds. The table would need 65535 * 56 =
                // 3669960 bytes.
                kImage.SetEntryCount(65535);
                return kImage.m_kBytes;
            },
            TARGET_64,
            "truncated: the program header table (65535 entries of 56 bytes at offset 64) "
            "ends past the end of the file (512 bytes)"},
        {"a loadable segment one byte past the end",
            [] {
                ElfImage kImage = Image64();
                // 256 + 257 = 513, one more than the file has.
                kImage.SetSegment(1, PROGRAM_LOAD, kImage.DataStart(), 257);
                return kImage.m_kBytes;
            },
            TARGET_64,
            "truncated: loadable segment 2 (257 bytes at offset 256) ends past the end of the "
            "file (512 bytes)"},
        {"a file cut inside a loadable segment",
            [] { return Image64().m_kBytes.substr(0, 300); }, TARGET_64,
            "truncated: loadable segment 2 (192 bytes at offset 256) ends past the end of the "
            "file (300 bytes)"},
        {"an empty loadable segment that starts past the end",
            [] {
                ElfImage kImage = Image64();
                // Nothing would be loaded from it, yet an offset of 513 in a file of 512 bytes is
                // refused. Size 0 does not excuse the start.
                kImage.SetSegment(1, PROGRAM_LOAD, 513, 0);
                return kImage.m_kBytes;
            },
            TARGET_64,
            "truncated: loadable segment 2 (0 bytes at offset 513) ends past the end of the "
            "file (512 bytes)"},
        {"a loadable segment whose end overflows",
            [ulMax] {
                ElfImage kImage = Image64();
                // The offset is 2^64 - 16; with 32 bytes added the end wraps to 16, which would
                // look as if it lay inside the file.
                kImage.SetSegment(1, PROGRAM_LOAD, ulMax - 15, 32);
                return kImage.m_kBytes;
            },
            TARGET_64,
            "truncated: loadable segment 2 (32 bytes at offset 18446744073709551600) ends "
            "past the end of the file (512 bytes)"},
        {"a loadable segment of the largest size",
            [ulMax] {
                ElfImage kImage = Image64();
                // Here the size causes the wrap: 256 + (2^64 - 1) gives 255.
                kImage.SetSegment(1, PROGRAM_LOAD, kImage.DataStart(), ulMax);
                return kImage.m_kBytes;
            },
            TARGET_64,
            "truncated: loadable segment 2 (18446744073709551615 bytes at offset 256) ends "
            "past the end of the file (512 bytes)"},
        {"a 32-bit loadable segment whose end passes 32 bits",
            [] {
                ElfImage kImage(CLASS_32, MOST_FIRST, MACHINE_PPC);
                // The end is 0x100000010. Added in 32 bits it would be 0x10, inside the file, so
                // the sum needs a wider type or a subtraction.
                kImage.SetSegment(1, PROGRAM_LOAD, 0xfffffff0, 0x20);
                return kImage.m_kBytes;
            },
            TARGET_32_MOST_FIRST,
            "truncated: loadable segment 2 (32 bytes at offset 4294967280) ends past the end "
            "of the file (512 bytes)"},
        {"no loadable segment",
            [] {
                ElfImage kImage = Image64();
                // Both loadable entries change type, which leaves only the dynamic one beside
                // them.
                kImage.SetSegment(0, PROGRAM_NOTE, 0, 16);
                kImage.SetSegment(1, PROGRAM_NULL, 0, 0);
                return kImage.m_kBytes;
            },
            TARGET_64, "no loadable segment"},
        // The table is read in blocks of entries: the last entry lies in the second block.
        {"the faulty segment behind 69 others",
            [] {
                // The table ends at 64 + 70 * 56 = 3984, so the data starts at 4096 and the file
                // has 4352 bytes.
                ElfImage kImage(CLASS_64, LEAST_FIRST, MACHINE_X86_64, 70);
                // With entry 1 emptied, entry 69 is the second loadable one. The reason therefore
                // says segment 2: it counts loadable segments, not table positions.
                kImage.SetSegment(1, PROGRAM_NULL, 0, 0);
                kImage.SetSegment(69, PROGRAM_LOAD, kImage.DataStart(), 257);
                return kImage.m_kBytes;
            },
            TARGET_64,
            "truncated: loadable segment 2 (257 bytes at offset 4096) ends past the end of "
            "the file (4352 bytes)"},
    };
    for (const Row& kRow : akRows)
    {
        SCOPED_TRACE(kRow.m_pcName);
        EXPECT_EQ(Check(kRow.m_kBytes(), kRow.m_kTarget), kRow.m_kReason);
    }
}

TEST(VoElfCheckTest, EveryCutBeforeTheLastLoadableByteIsRefused)
{
    for (const unsigned char ucClass : {CLASS_32, CLASS_64})
    {
        ElfImage kImage(ucClass, LEAST_FIRST, MACHINE_X86_64);
        // 256 + 192 = 448 for both classes. Sizes 0 to 447 must be refused and 448 to 512
        // accepted, whichever part of the file the cut falls in.
        const size_t stLoadEnd = kImage.DataStart() + 192;
        const VoElfTarget kTarget = {ucClass, LEAST_FIRST, MACHINE_X86_64};
        for (size_t stSize = 0; stSize <= kImage.m_kBytes.size(); ++stSize)
        {
            SCOPED_TRACE(std::to_string(ucClass) + ": cut to " + std::to_string(stSize));
            EXPECT_EQ(Check(kImage.m_kBytes.substr(0, stSize), kTarget).empty(),
                stSize >= stLoadEnd);
        }
    }
}

TEST(VoElfCheckTest, FileThatCannotBeReadIsRefusedWithTheBytesItMissed)
{
    // A reader that gives the header and nothing after it, as a file that shrank would.
    struct Reader
    {
        std::string m_kBytes;
        std::vector<std::string> m_kAsked;
        // Static, so that it can be passed as a plain function; the object itself comes back
        // through pvFile. Each request is noted before it is answered, so refused ones are
        // recorded too.
        static bool Read(void* pvFile, uint64_t ulOffset, void* pvTo, size_t stCount)
        {
            Reader& kReader = *static_cast<Reader*>(pvFile);
            kReader.m_kAsked.push_back(
                std::to_string(ulOffset) + "+" + std::to_string(stCount));
            // Only a read that starts at the beginning succeeds, which is the header's.
            if (ulOffset != 0)
                return false;
            kReader.m_kBytes.copy(static_cast<char*>(pvTo), stCount);
            return true;
        }
    };
    Reader kReader = {Image64().m_kBytes, {}};
    std::string kReason;
    // The size given is that of the whole image, so the table passes the bounds check and the
    // failure comes from the read.
    EXPECT_FALSE(VoCheckElfLibrary(kReader.m_kBytes.size(), &Reader::Read, &kReader, TARGET_64,
        kReason));
    EXPECT_EQ(kReason, "cannot read the file's bytes 64 to 232");
    // The header's 64 bytes, then the table's 3 * 56 = 168. The reason names the range 64 to 232
    // with its end excluded, and no further read follows the failed one.
    EXPECT_THAT(kReader.m_kAsked, ::testing::ElementsAre("0+64", "64+168"));
}

TEST(VoElfCheckTest, DynamicSectionGivesTheNeededLibrariesAndWhereTheyAreSearched)
{
    // The string table at DataStart(): "\0libA.so\0libB.so\0$ORIGIN\0/opt\0".
    const std::string kStrings("\0libA.so\0libB.so\0$ORIGIN\0/opt\0", 30);
    const uint64_t NEEDED = 1, TABLE = 5, TABLE_SIZE = 10, RPATH = 15, RUNPATH = 29,
                   FLAGS_1 = 0x6ffffffb;
    using Entries = std::vector<std::pair<uint64_t, uint64_t>>;
    struct Case
    {
        const char* m_pcWhat;
        unsigned char m_ucClass;
        unsigned char m_ucByteOrder;
        Entries m_kEntries;  // the table's address and size are added at the end
        std::string m_kReason;
        std::vector<std::string> m_kNeeded;
        const char* m_pcRunPath;  // null: none
        const char* m_pcRPath;
        bool m_bNoDefaults;
    };
    const Case akCases[] = {
        {"needed with a run path", CLASS_64, LEAST_FIRST,
            {{NEEDED, 1}, {NEEDED, 9}, {RUNPATH, 17}}, "", {"libA.so", "libB.so"}, "$ORIGIN",
            nullptr, false},
        {"32 bits, most significant byte first", CLASS_32, MOST_FIRST,
            {{NEEDED, 9}, {RPATH, 25}}, "", {"libB.so"}, nullptr, "/opt", false},
        {"the older run path is ignored beside a run path", CLASS_64, LEAST_FIRST,
            {{RPATH, 25}, {RUNPATH, 17}}, "", {}, "$ORIGIN", nullptr, false},
        {"without default folders", CLASS_64, LEAST_FIRST, {{NEEDED, 1}, {FLAGS_1, 0x801}}, "",
            {"libA.so"}, nullptr, nullptr, true},
        {"nothing after the end entry", CLASS_64, LEAST_FIRST,
            {{NEEDED, 1}, {0, 0}, {NEEDED, 9}}, "", {"libA.so"}, nullptr, nullptr, false},
        {"a name past the table", CLASS_64, LEAST_FIRST, {{NEEDED, 30}},
            "the dynamic section names a string at 30 that does not end inside its string "
            "table (30 bytes)",
            {}, nullptr, nullptr, false},
    };
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_pcWhat);
        const uint16_t usMachine = kCase.m_ucClass == CLASS_64 ? MACHINE_X86_64 : MACHINE_PPC;
        ElfImage kImage(kCase.m_ucClass, kCase.m_ucByteOrder, usMachine);
        // The string table entry holds an address, not an offset. With the segments mapped at
        // their offsets, DataStart() serves as both.
        kImage.MapAtOffsets();
        Entries kEntries = kCase.m_kEntries;
        // True unless the second entry is the end entry. The string table's entries must come
        // before an end entry, as whatever follows it is ignored; in that case they go to the
        // front instead.
        if (kEntries.size() < 3 || kEntries[1].first != 0)
        {
            kEntries.push_back({TABLE, kImage.DataStart()});
            kEntries.push_back({TABLE_SIZE, kStrings.size()});
        }
        else
        {
            // The size goes in first and the address is then put before it, so the list begins
            // with address, size.
            kEntries.insert(kEntries.begin(), {TABLE_SIZE, kStrings.size()});
            kEntries.insert(kEntries.begin(), {TABLE, kImage.DataStart()});
        }
        kImage.SetDynamic(kEntries);
        // The 30 bytes of strings stay clear of the dynamic section, which begins 128 bytes
        // further on.
        kImage.m_kBytes.replace(kImage.DataStart(), kStrings.size(), kStrings);
        const VoElfTarget kTarget = {kCase.m_ucClass, kCase.m_ucByteOrder, usMachine};
        VoElfImports kImports;
        std::string kReason;
        EXPECT_EQ(VoCheckElfLibrary(kImage.m_kBytes.size(), &ReadImage, &kImage.m_kBytes,
                      kTarget, kReason, &kImports),
            kCase.m_kReason.empty());
        EXPECT_EQ(kReason, kCase.m_kReason);
        // After a refusal only the reason is compared, not what the imports hold.
        if (!kCase.m_kReason.empty())
            continue;
        EXPECT_THAT(kImports.m_kNeeded, ::testing::ElementsAreArray(kCase.m_kNeeded));
        // A null in the table expects the flag to be false and the text to be empty.
        EXPECT_EQ(kImports.m_bHasRunPath, kCase.m_pcRunPath != nullptr);
        EXPECT_EQ(kImports.m_kRunPath, kCase.m_pcRunPath ? kCase.m_pcRunPath : "");
        EXPECT_EQ(kImports.m_bHasRPath, kCase.m_pcRPath != nullptr);
        EXPECT_EQ(kImports.m_kRPath, kCase.m_pcRPath ? kCase.m_pcRPath : "");
        EXPECT_EQ(kImports.m_bNoDefaultLibraries, kCase.m_bNoDefaults);
        EXPECT_FALSE(kImports.m_bOtherTarget);
    }
}

TEST(VoElfCheckTest, ImportsOutsideTheLoadableBytesOrOfAnotherTargetAreTold)
{
    struct Case
    {
        const char* m_pcWhat;
        std::function<void(ElfImage&)> m_kChange;
        VoElfTarget m_kTarget;
        // Expected for a wrong class or machine, but not for a wrong byte order, which is refused
        // with the flag left false.
        bool m_bOtherTarget;
        std::string m_kReasonStart;
    };
    const Case akCases[] = {
        {"string table outside the loadable segments",
            [](ElfImage& kImage) {
                // 0x100000 is 1048576, beyond the highest mapped address, 256 + 192 = 448, so no
                // loadable segment holds the table.
                kImage.SetDynamic({{1, 1}, {5, 0x100000}, {10, 8}});
            },
            TARGET_64, false,
            "the dynamic section's string table (8 bytes at address 1048576)"},
        {"no string table",
            [](ElfImage& kImage) {
                // Without table entries the reason shows both address and size as 0.
                kImage.SetDynamic({{1, 1}});
            },
            TARGET_64, false, "the dynamic section's string table (0 bytes at address 0)"},
        {"dynamic section past the end",
            [](ElfImage& kImage) {
                // 384 + 512 = 896 passes the file's 512 bytes. The segment is not loadable, so
                // only a caller that asks for the imports is refused.
                kImage.SetSegment(2, PROGRAM_DYNAMIC, kImage.DataStart() + 128, 512);
            },
            TARGET_64, false, "truncated: the dynamic section (512 bytes at offset"},
        {"the other class", [](ElfImage&) {}, {CLASS_32, LEAST_FIRST, MACHINE_X86_64}, true,
            "a 64-bit ELF file"},
        {"another machine", [](ElfImage&) {}, {CLASS_64, LEAST_FIRST, MACHINE_PPC}, true,
            "built for another machine"},
        {"another byte order", [](ElfImage&) {}, {CLASS_64, MOST_FIRST, MACHINE_X86_64}, false,
            "a little-endian ELF file"},
    };
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_pcWhat);
        ElfImage kImage = Image64();
        kImage.MapAtOffsets();
        kCase.m_kChange(kImage);
        VoElfImports kImports;
        std::string kReason;
        EXPECT_FALSE(VoCheckElfLibrary(kImage.m_kBytes.size(), &ReadImage, &kImage.m_kBytes,
            kCase.m_kTarget, kReason, &kImports));
        EXPECT_THAT(kReason, ::testing::StartsWith(kCase.m_kReasonStart));
        EXPECT_EQ(kImports.m_bOtherTarget, kCase.m_bOtherTarget);
        // Without the dynamic section asked for, the file's own faults are the same.
        std::string kPlain;
        VoCheckElfLibrary(kImage.m_kBytes.size(), &ReadImage, &kImage.m_kBytes,
            kCase.m_kTarget, kPlain);
        // The reason is empty exactly for the rows whose fault lies in the dynamic section, the
        // first three. The other three are refused either way.
        EXPECT_EQ(kPlain.empty(), kReason.find("dynamic section") != std::string::npos);
    }
}
}
