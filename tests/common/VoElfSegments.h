#ifndef VOELFSEGMENTS_H
#define VOELFSEGMENTS_H

// What the POSIX tests of cut libraries share: a file's bytes, the loadable segments of
// an ELF library of this build read with the system's own declarations, and the reason
// that the loader gives for a copy cut at a given size.

#include <link.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdint.h>
#include <string.h>
#include <string>
#include <vector>

inline std::string VoReadWholeFile(const std::filesystem::path& kPath)
{
    std::ifstream kIn(kPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(kIn), std::istreambuf_iterator<char>());
}

inline void VoWriteWholeFile(const std::filesystem::path& kPath, const std::string& kBytes)
{
    std::filesystem::create_directories(kPath.parent_path());
    std::ofstream kOut(kPath, std::ios::binary | std::ios::trunc);
    kOut.write(kBytes.data(), static_cast<std::streamsize>(kBytes.size()));
}

struct VoLoadableSegment
{
    uint64_t m_ulOffset;
    uint64_t m_ulFileSize;

    uint64_t End() const { return m_ulOffset + m_ulFileSize; }
};

// The loadable segments of kBytes, an ELF library of this build's class and byte order
// whose header and program headers are whole, in the order of its table.
inline std::vector<VoLoadableSegment> VoLoadableSegments(const std::string& kBytes)
{
    std::vector<VoLoadableSegment> kSegments;
    ElfW(Ehdr) kHeader;
    if (kBytes.size() < sizeof(kHeader))
        return kSegments;
    memcpy(&kHeader, kBytes.data(), sizeof(kHeader));
    for (size_t st = 0; st < kHeader.e_phnum; ++st)
    {
        ElfW(Phdr) kEntry;
        const size_t stAt = kHeader.e_phoff + st * sizeof(kEntry);
        if (stAt + sizeof(kEntry) > kBytes.size())
            break;
        memcpy(&kEntry, kBytes.data() + stAt, sizeof(kEntry));
        if (kEntry.p_type == PT_LOAD)
            kSegments.push_back(VoLoadableSegment{kEntry.p_offset, kEntry.p_filesz});
    }
    return kSegments;
}

// The end of the last byte that any loadable segment takes from the file.
inline uint64_t VoLoadableEnd(const std::vector<VoLoadableSegment>& kSegments)
{
    uint64_t ulEnd = 0;
    for (const VoLoadableSegment& kSegment : kSegments)
        ulEnd = kSegment.End() > ulEnd ? kSegment.End() : ulEnd;
    return ulEnd;
}

// What the check before loading says of a copy of the library cut to ulSize bytes, for
// a cut behind the program header table: the first loadable segment that the cut
// leaves unfinished.
inline std::string VoCutReason(const std::vector<VoLoadableSegment>& kSegments,
    uint64_t ulSize)
{
    for (size_t st = 0; st < kSegments.size(); ++st)
    {
        if (kSegments[st].End() > ulSize)
            return "truncated: loadable segment " + std::to_string(st + 1) + " (" +
                std::to_string(kSegments[st].m_ulFileSize) + " bytes at offset " +
                std::to_string(kSegments[st].m_ulOffset) +
                ") ends past the end of the file (" + std::to_string(ulSize) + " bytes)";
    }
    return std::string();
}

#endif
