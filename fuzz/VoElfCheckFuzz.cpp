// The check of an ELF library before loading, over arbitrary bytes taken as a whole file,
// against a model of its rules written with 128-bit sums. The file is read through a
// reader that fails the run if the check asks for a byte outside the file, from a block
// of exactly the file's size (so that the address sanitizer sees any read past it). For
// every input, once for the target the file's own identification names and once for a
// fixed 64-bit x86 target:
// - the verdict is the model's, a refusal has a reason of one line and an acceptance none,
//   and the reason starts as the model's first broken rule says (for a segment, naming
//   that segment);
// - an accepted file stays accepted with a byte more, and is refused when cut inside any
//   of its loadable segments (behind the program header table, as a truncated loadable
//   segment);
// - a reader that fails after the first read turns an acceptance into "cannot read".

#include "VoFuzzSupport.h"

#include <VoElfCheck.h>

#include <stdint.h>
#include <string.h>
#include <string>
#include <vector>

namespace
{
typedef unsigned __int128 Wide;

// A file of exactly its size, and the reads the check made of it.
struct File
{
    std::vector<uint8_t> m_kBytes;
    size_t m_stReads;
    size_t m_stFailAfter;  // reads allowed; SIZE_MAX: all
};

bool ReadFile(void* pvFile, uint64_t ulOffset, void* pvTo, size_t stCount)
{
    File& kFile = *static_cast<File*>(pvFile);
    VO_FUZZ_CHECK(static_cast<Wide>(ulOffset) + stCount <= kFile.m_kBytes.size());
    if (kFile.m_stReads++ >= kFile.m_stFailAfter)
        return false;
    if (stCount > 0)
        memcpy(pvTo, kFile.m_kBytes.data() + ulOffset, stCount);
    return true;
}

struct Answer
{
    bool m_bAccepted;
    std::string m_kReason;
};

Answer Check(const std::vector<uint8_t>& kBytes, const VoElfTarget& kTarget,
    size_t stFailAfter = SIZE_MAX)
{
    File kFile = {kBytes, 0, stFailAfter};
    Answer kAnswer;
    kAnswer.m_bAccepted = VoCheckElfLibrary(kFile.m_kBytes.size(), &ReadFile, &kFile, kTarget,
        kAnswer.m_kReason);
    VO_FUZZ_CHECK(kAnswer.m_bAccepted == kAnswer.m_kReason.empty());
    VO_FUZZ_CHECK(kAnswer.m_kReason.find('\n') == std::string::npos);
    // With the imports read too, reads stay inside the file; a file refused without them
    // is refused with them for the same reason, and one accepted with them is accepted
    // without; the imports' names end inside the string table, without a NUL.
    File kAgain = {kBytes, 0, stFailAfter};
    VoElfImports kImports;
    std::string kReason;
    const bool bWithImports = VoCheckElfLibrary(kAgain.m_kBytes.size(), &ReadFile, &kAgain,
        kTarget, kReason, &kImports);
    VO_FUZZ_CHECK(bWithImports == kReason.empty());
    VO_FUZZ_CHECK(!bWithImports || kAnswer.m_bAccepted);
    VO_FUZZ_CHECK(kAnswer.m_bAccepted || kReason == kAnswer.m_kReason);
    for (const std::string& kName : kImports.m_kNeeded)
        VO_FUZZ_CHECK(kName.find('\0') == std::string::npos);
    return kAnswer;
}

uint64_t Field(const std::vector<uint8_t>& kBytes, size_t stAt, size_t stSize, bool bMostFirst)
{
    uint64_t ulValue = 0;
    for (size_t st = 0; st < stSize; ++st)
        ulValue |= static_cast<uint64_t>(kBytes[stAt + st])
            << (8 * (bMostFirst ? stSize - 1 - st : st));
    return ulValue;
}

struct Segment
{
    uint64_t m_ulOffset;
    uint64_t m_ulSize;
};

// The model: the first rule the file breaks, as the start of the reason it must give
// (empty when it breaks none), and when it breaks none its loadable segments and the end
// of its program header table.
std::string Model(const std::vector<uint8_t>& kBytes, const VoElfTarget& kTarget,
    std::vector<Segment>& kLoads, uint64_t& ulTableEnd)
{
    kLoads.clear();
    const size_t stSize = kBytes.size();
    if (stSize < 4 || kBytes[0] != 0x7f || kBytes[1] != 'E' || kBytes[2] != 'L' ||
        kBytes[3] != 'F')
        return "not an ELF file";
    if (stSize < 5)
        return "truncated: the ELF header needs at least 52 bytes";
    const bool b64 = kBytes[4] == 2;
    if (kBytes[4] != 1 && !b64)
        return "an ELF file of unknown class";
    if (stSize < (b64 ? 64u : 52u))
        return b64 ? "truncated: the ELF header needs 64 bytes"
                   : "truncated: the ELF header needs 52 bytes";
    if (kBytes[5] != 1 && kBytes[5] != 2)
        return "an ELF file of unknown byte order";
    const bool bMostFirst = kBytes[5] == 2;
    if (kBytes[6] != 1 || Field(kBytes, 20, 4, bMostFirst) != 1)
        return "an ELF file of unknown version";
    if (kBytes[4] != kTarget.m_ucClass)
        return b64 ? "a 64-bit ELF file;" : "a 32-bit ELF file;";
    if (kBytes[5] != kTarget.m_ucByteOrder)
        return bMostFirst ? "a big-endian ELF file;" : "a little-endian ELF file;";
    if (Field(kBytes, 16, 2, bMostFirst) != 3)
        return "not a shared library: ";
    if (kTarget.m_usMachine != 0 && Field(kBytes, 18, 2, bMostFirst) != kTarget.m_usMachine)
        return "built for another machine: ";
    const uint64_t ulTable = Field(kBytes, b64 ? 32 : 28, b64 ? 8 : 4, bMostFirst);
    const uint64_t ulEntrySize = Field(kBytes, b64 ? 54 : 42, 2, bMostFirst);
    const uint64_t ulEntries = Field(kBytes, b64 ? 56 : 44, 2, bMostFirst);
    if (ulEntrySize != (b64 ? 56u : 32u))
        return "program header entries of ";
    if (ulEntries == 0)
        return "no program headers";
    if (static_cast<Wide>(ulTable) + ulEntries * ulEntrySize > stSize)
        return "truncated: the program header table (";
    ulTableEnd = ulTable + ulEntries * ulEntrySize;
    for (uint64_t ul = 0; ul < ulEntries; ++ul)
    {
        const size_t stEntry = static_cast<size_t>(ulTable + ul * ulEntrySize);
        if (Field(kBytes, stEntry, 4, bMostFirst) != 1)
            continue;
        Segment kSegment = {Field(kBytes, stEntry + (b64 ? 8 : 4), b64 ? 8 : 4, bMostFirst),
            Field(kBytes, stEntry + (b64 ? 32 : 16), b64 ? 8 : 4, bMostFirst)};
        kLoads.push_back(kSegment);
        if (static_cast<Wide>(kSegment.m_ulOffset) + kSegment.m_ulSize > stSize)
            return "truncated: loadable segment " + std::to_string(kLoads.size()) + " (";
    }
    return kLoads.empty() ? "no loadable segment" : "";
}

bool StartsWith(const std::string& kText, const std::string& kStart)
{
    return kText.compare(0, kStart.size(), kStart) == 0;
}

// Checks one target's answers for kBytes; ulPick chooses where cuts fall.
void CheckTarget(const std::vector<uint8_t>& kBytes, const VoElfTarget& kTarget,
    uint64_t ulPick)
{
    std::vector<Segment> kLoads;
    uint64_t ulTableEnd = 0;
    const std::string kBroken = Model(kBytes, kTarget, kLoads, ulTableEnd);
    const Answer kAnswer = Check(kBytes, kTarget);
    VO_FUZZ_CHECK(kAnswer.m_bAccepted == kBroken.empty());
    VO_FUZZ_CHECK(StartsWith(kAnswer.m_kReason, kBroken));
    if (!kAnswer.m_bAccepted)
        return;

    // Every loadable segment lies inside the file, by the model's own reading.
    VO_FUZZ_CHECK(!kLoads.empty());
    for (const Segment& kSegment : kLoads)
        VO_FUZZ_CHECK(
            static_cast<Wide>(kSegment.m_ulOffset) + kSegment.m_ulSize <= kBytes.size());

    std::vector<uint8_t> kLonger = kBytes;
    kLonger.push_back(static_cast<uint8_t>(ulPick));
    VO_FUZZ_CHECK(Check(kLonger, kTarget).m_bAccepted);

    // Cut inside each loadable segment that takes bytes from the file: refused as cut
    // short, the header and table aside naming the segment.
    for (const Segment& kSegment : kLoads)
    {
        if (kSegment.m_ulSize == 0)
            continue;
        const uint64_t ulCut = kSegment.m_ulOffset + ulPick % kSegment.m_ulSize;
        const std::vector<uint8_t> kCut(kBytes.begin(),
            kBytes.begin() + static_cast<std::ptrdiff_t>(ulCut));
        const Answer kCutAnswer = Check(kCut, kTarget);
        VO_FUZZ_CHECK(!kCutAnswer.m_bAccepted);
        VO_FUZZ_CHECK(StartsWith(kCutAnswer.m_kReason,
            ulCut < 4                ? "not an ELF file"
                : ulCut < ulTableEnd ? "truncated: "
                                     : "truncated: loadable segment "));
    }

    const Answer kFailed = Check(kBytes, kTarget, 1);
    VO_FUZZ_CHECK(!kFailed.m_bAccepted);
    VO_FUZZ_CHECK(StartsWith(kFailed.m_kReason, "cannot read the file's bytes "));
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t stSize)
{
    VoFuzz::StartInput();
    const unsigned int uiLiveBefore = VoFuzz::LiveBlocks();
    const std::vector<uint8_t> kBytes(pucData, pucData + stSize);

    uint64_t ulPick = 0;
    for (size_t st = 0; st < stSize; ++st)
        ulPick = ulPick * 131 + pucData[st];

    // The target the file names itself, so that inputs reach the program headers.
    VoElfTarget kOwn = {2, 1, 0};
    if (stSize > 5)
    {
        kOwn.m_ucClass = pucData[4];
        kOwn.m_ucByteOrder = pucData[5];
    }
    if (stSize > 19)
        kOwn.m_usMachine =
            static_cast<uint16_t>(pucData[5] == 2 ? (pucData[18] << 8) | pucData[19]
                                                  : pucData[18] | (pucData[19] << 8));
    CheckTarget(kBytes, kOwn, ulPick);
    const VoElfTarget kX86 = {2, 1, 62};
    CheckTarget(kBytes, kX86, ulPick);

    VO_FUZZ_CHECK(VoFuzz::LiveBlocks() == uiLiveBefore);
    return 0;
}
