// The PE reader of the loader's diagnosis over untrusted bytes. Each input is a file's
// whole content, read through a stream over exactly those bytes (and, cut short, over an
// exactly sized copy), so that a read outside them is the sanitizer's finding. The
// image check must give the verdict of the rules written out below from the raw bytes,
// the same through any stream and every time; a well-formed image cut anywhere before
// the end of its headers and sections' bytes is no longer well formed (and cut short,
// when the cut leaves its headers whole), and cut at that end is unchanged. The names
// of the imports are each 1 to 259 characters without a NUL, and the names read from a
// cut file are those of the whole file up to where the cut stopped the reading.

#include "VoFuzzSupport.h"

#include <VoLoaderDiagnosis.h>

#include <stdint.h>
#include <algorithm>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace
{
// A read-only stream buffer over exactly the given bytes, seekable within them.
class ByteBuffer : public std::streambuf
{
public:
    ByteBuffer(const uint8_t* pucData, size_t stSize)
    {
        // The get area is only read from; std::streambuf takes no pointer to const.
        char* pcData = const_cast<char*>(reinterpret_cast<const char*>(pucData));
        setg(pcData, pcData, pcData + stSize);
    }

protected:
    pos_type seekoff(off_type lOffset, std::ios_base::seekdir eDirection,
        std::ios_base::openmode) override
    {
        off_type lBase = 0;
        if (eDirection == std::ios_base::cur)
            lBase = gptr() - eback();
        else if (eDirection == std::ios_base::end)
            lBase = egptr() - eback();
        return Seek(lBase + lOffset);
    }

    pos_type seekpos(pos_type lPosition, std::ios_base::openmode) override
    {
        return Seek(static_cast<off_type>(lPosition));
    }

private:
    pos_type Seek(off_type lPosition)
    {
        if (lPosition < 0 || lPosition > egptr() - eback())
            return pos_type(off_type(-1));
        setg(eback(), eback() + lPosition, egptr());
        return pos_type(lPosition);
    }
};

// The rules of VoCheckPeImage over the raw bytes, in their order.
class Model
{
public:
    Model(const uint8_t* pucData, size_t stSize) : m_pucData(pucData), m_stSize(stSize) {}

    VoPeImageCheck Check()
    {
        if (!Has(0, 2) || m_pucData[0] != 'M' || m_pucData[1] != 'Z')
            return VO_PE_NOT_PE;
        if (!Has(0x3c, 4))
            return VO_PE_CUT_SHORT;
        const uint64_t ulPe = Get32(0x3c);
        if (!Has(ulPe, 4))
            return VO_PE_CUT_SHORT;
        if (Get32(ulPe) != 0x00004550)
            return VO_PE_NOT_PE;
        if (!Has(ulPe + 4, 2))
            return VO_PE_CUT_SHORT;
        if (Get16(ulPe + 4) != 0x14c)
            return VO_PE_NOT_32_BIT;
        if (!Has(ulPe + 4, 20))
            return VO_PE_CUT_SHORT;
        const uint64_t ulOptional = ulPe + 24;
        const uint32_t uiOptionalSize = Get16(ulPe + 20);
        const uint32_t uiCharacteristics = Get16(ulPe + 22);
        if (uiOptionalSize < 2)
            return VO_PE_MALFORMED;
        if (!Has(ulOptional, 2))
            return VO_PE_CUT_SHORT;
        const uint32_t uiMagic = Get16(ulOptional);
        if (uiMagic == 0x20b)
            return VO_PE_NOT_32_BIT;
        if (uiMagic != 0x10b || uiOptionalSize < 96 || !(uiCharacteristics & 2))
            return VO_PE_MALFORMED;
        m_ulSectionTable = ulOptional + uiOptionalSize;
        m_uiSectionCount = Get16(ulPe + 6);
        const uint64_t ulTableEnd = m_ulSectionTable + 40ull * m_uiSectionCount;
        if (ulTableEnd > m_stSize)
            return VO_PE_CUT_SHORT;
        m_ulHeaderSize = Get32(ulOptional + 60);
        const uint64_t ulDirectories = std::min<uint64_t>(Get32(ulOptional + 92), 16);
        if (96 + 8 * ulDirectories > uiOptionalSize || ulTableEnd > m_ulHeaderSize)
            return VO_PE_MALFORMED;
        if (m_ulHeaderSize > m_stSize)
            return VO_PE_CUT_SHORT;
        for (uint32_t ui = 0; ui < m_uiSectionCount; ++ui)
        {
            const uint64_t ulRawSize = Get32(m_ulSectionTable + 40 * ui + 16);
            const uint64_t ulRawOffset = Get32(m_ulSectionTable + 40 * ui + 20);
            if (ulRawSize != 0 && ulRawOffset + ulRawSize > m_stSize)
                return VO_PE_CUT_SHORT;
        }
        return (uiCharacteristics & 0x2000) ? VO_PE_32_BIT_DLL : VO_PE_32_BIT_EXE;
    }

    // For a well-formed image: where its headers and the bytes of each section end.
    uint64_t HeaderEnd() const { return m_ulHeaderSize; }
    std::vector<std::pair<uint64_t, uint64_t>> Sections() const
    {
        std::vector<std::pair<uint64_t, uint64_t>> kSections;
        for (uint32_t ui = 0; ui < m_uiSectionCount; ++ui)
        {
            const uint64_t ulRawSize = Get32(m_ulSectionTable + 40 * ui + 16);
            if (ulRawSize != 0)
                kSections.emplace_back(Get32(m_ulSectionTable + 40 * ui + 20), ulRawSize);
        }
        return kSections;
    }

private:
    bool Has(uint64_t ulOffset, uint64_t ulLength) const
    {
        return ulOffset + ulLength <= m_stSize;
    }
    uint32_t Get16(uint64_t ulOffset) const
    {
        return m_pucData[ulOffset] | (static_cast<uint32_t>(m_pucData[ulOffset + 1]) << 8);
    }
    uint32_t Get32(uint64_t ulOffset) const
    {
        return Get16(ulOffset) | (Get16(ulOffset + 2) << 16);
    }

    const uint8_t* m_pucData;
    size_t m_stSize;
    uint64_t m_ulSectionTable = 0;
    uint32_t m_uiSectionCount = 0;
    uint64_t m_ulHeaderSize = 0;
};

bool WellFormed(VoPeImageCheck eCheck)
{
    return eCheck == VO_PE_32_BIT_DLL || eCheck == VO_PE_32_BIT_EXE;
}

VoPeImageCheck CheckBytes(const uint8_t* pucData, size_t stSize)
{
    ByteBuffer kBuffer(pucData, stSize);
    std::istream kImage(&kBuffer);
    return VoCheckPeImage(kImage);
}

bool ReadImports(const uint8_t* pucData, size_t stSize, std::vector<std::string>& kNames)
{
    ByteBuffer kBuffer(pucData, stSize);
    std::istream kImage(&kBuffer);
    const bool bRead = VoReadPeImports(kImage, kNames);
    for (const std::string& kName : kNames)
        VO_FUZZ_CHECK(
            !kName.empty() && kName.size() < 260 && kName.find('\0') == std::string::npos);
    return bRead;
}

// The first stSize bytes as a block of exactly that size, so that reading past them is
// seen; and the verdict on it.
VoPeImageCheck CheckCut(const uint8_t* pucData, uint64_t ulSize)
{
    const std::vector<uint8_t> kCut(pucData, pucData + ulSize);
    return CheckBytes(kCut.data(), kCut.size());
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t stSize)
{
    // The verdict follows the rules, through this stream and a standard one, every time.
    Model kModel(pucData, stSize);
    const VoPeImageCheck eCheck = CheckBytes(pucData, stSize);
    VO_FUZZ_CHECK(eCheck == kModel.Check());
    std::istringstream kCopy(std::string(reinterpret_cast<const char*>(pucData), stSize));
    VO_FUZZ_CHECK(VoCheckPeImage(kCopy) == eCheck);
    VO_FUZZ_CHECK(CheckBytes(pucData, stSize) == eCheck);

    // A well-formed image holds its headers and sections' bytes, and loses that when cut.
    if (WellFormed(eCheck))
    {
        uint64_t ulEnd = kModel.HeaderEnd();
        VO_FUZZ_CHECK(ulEnd <= stSize);
        const std::vector<std::pair<uint64_t, uint64_t>> kSections = kModel.Sections();
        for (size_t st = 0; st < kSections.size(); ++st)
        {
            const uint64_t ulSectionEnd = kSections[st].first + kSections[st].second;
            VO_FUZZ_CHECK(ulSectionEnd <= stSize);
            ulEnd = std::max(ulEnd, ulSectionEnd);
            if (st < 8)
            {
                // Inside the section's bytes: cut short once the headers are whole.
                const uint64_t ulCut = kSections[st].first + kSections[st].second / 2;
                const VoPeImageCheck eCut = CheckCut(pucData, ulCut);
                VO_FUZZ_CHECK(!WellFormed(eCut));
                if (ulCut >= kModel.HeaderEnd())
                    VO_FUZZ_CHECK(eCut == VO_PE_CUT_SHORT);
            }
        }
        VO_FUZZ_CHECK(CheckCut(pucData, ulEnd) == eCheck);
        if (ulEnd > 0)
            VO_FUZZ_CHECK(!WellFormed(CheckCut(pucData, ulEnd - 1)));
    }

    // The import names, whole and cut at a point the bytes choose.
    std::vector<std::string> kNames;
    const bool bRead = ReadImports(pucData, stSize, kNames);
    std::vector<std::string> kAgain;
    VO_FUZZ_CHECK(ReadImports(pucData, stSize, kAgain) == bRead && kAgain == kNames);
    uint64_t ulHash = 14695981039346656037ull;
    for (size_t st = 0; st < stSize; ++st)
        ulHash = (ulHash ^ pucData[st]) * 1099511628211ull;
    const size_t stCut = stSize ? static_cast<size_t>(ulHash % stSize) : 0;
    const std::vector<uint8_t> kCut(pucData, pucData + stCut);
    std::vector<std::string> kCutNames;
    const bool bCutRead = ReadImports(kCut.data(), kCut.size(), kCutNames);
    VO_FUZZ_CHECK(kCutNames.size() <= kNames.size() &&
        std::equal(kCutNames.begin(), kCutNames.end(), kNames.begin()));
    VO_FUZZ_CHECK(!bCutRead || (bRead && kCutNames == kNames));

    // The imported functions name the same libraries, as far as their lists could be read,
    // and never more; the export table is read inside the bytes too.
    {
        ByteBuffer kBuffer(pucData, stSize);
        std::istream kImage(&kBuffer);
        std::vector<VoPeImport> kImports;
        const bool bFunctions = VoReadPeImportedFunctions(kImage, kImports);
        VO_FUZZ_CHECK(kImports.size() <= kNames.size() && (!bFunctions || bRead));
        for (size_t st = 0; st < kImports.size(); ++st)
            VO_FUZZ_CHECK(kImports[st].m_kLibrary == kNames[st]);
        if (bFunctions)
            VO_FUZZ_CHECK(kImports.size() == kNames.size());
        VoPeExports kExports;
        if (!VoReadPeExports(kImage, kExports))
            VO_FUZZ_CHECK(kExports.m_kNames.empty() && kExports.m_kAddressed.empty());
    }
    return 0;
}
