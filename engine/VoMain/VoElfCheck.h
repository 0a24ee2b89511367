#ifndef VOELFCHECK_H
#define VOELFCHECK_H

// Internal to VoMain: whether a file is an ELF shared library that the dynamic loader can
// map without touching a byte past the end of the file. A file cut inside a loadable
// segment (an interrupted copy or build) would otherwise be mapped with pages that the
// file does not back, and the first access to them kills the process. Written as plain
// byte handling so that every build can test and fuzz it; the POSIX side of the
// shared-library seam runs it on the open file before handing the file to the loader.
//
// The check is about damage, not hostile files: a library that the loader accepts runs
// its own code anyway. A file that passes may still fail to load, and then the loader
// says why.

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

// What a build loads: the ELF class (1: 32 bits, 2: 64 bits), the byte order (1: least
// significant byte first, 2: most significant first) and the machine (the header's
// e_machine; 0 takes any machine and leaves that to the loader).
struct VoElfTarget
{
    unsigned char m_ucClass;
    unsigned char m_ucByteOrder;
    uint16_t m_usMachine;
};

// Reads stCount bytes at ulOffset of the file into pvTo; false when they cannot all be
// read. The check asks only for bytes inside the file size it was given.
typedef bool (*VoElfReadFunction)(void* pvFile, uint64_t ulOffset, void* pvTo, size_t stCount);

// What the dynamic loader reads of a library's dynamic section to find what it imports.
struct VoElfImports
{
    // Set when the file was refused for its class or its machine alone: the dynamic
    // loader passes over such a file in a search and looks on.
    bool m_bOtherTarget = false;
    // The libraries it needs (DT_NEEDED), in the order of its dynamic section.
    std::vector<std::string> m_kNeeded;
    // Its run path (DT_RUNPATH), and its older form (DT_RPATH), which the loader ignores
    // when a run path is present and which then stays empty here.
    bool m_bHasRunPath = false;
    std::string m_kRunPath;
    bool m_bHasRPath = false;
    std::string m_kRPath;
    // DF_1_NODEFLIB: the loader's cache and default folders are not searched for its
    // imports.
    bool m_bNoDefaultLibraries = false;
};

// Checks a file of ulFileSize bytes, read through pfnRead with pvFile. True when it is an
// ELF shared library of kTarget's class, byte order and machine whose program header
// table lies inside the file, that has a loadable segment, and whose every loadable
// segment's bytes in the file (offset and file size) lie inside the file. Otherwise
// false, with kReason saying on one line what is wrong, such as "not an ELF file" or
// "truncated: loadable segment 4 (752 bytes at offset 11736) ends past the end of the
// file (12288 bytes)". With pkImports, a file of another class or machine sets its
// m_bOtherTarget, and an accepted file's dynamic section is read into it as well: its
// entries and the strings they name must then lie inside the file's loadable bytes, or
// the file is refused with what is wrong.
bool VoCheckElfLibrary(uint64_t ulFileSize, VoElfReadFunction pfnRead, void* pvFile,
    const VoElfTarget& kTarget, std::string& kReason, VoElfImports* pkImports = 0);

// The same check over the stSize bytes at pvBytes, which are the whole file.
bool VoCheckElfLibrary(const void* pvBytes, size_t stSize, const VoElfTarget& kTarget,
    std::string& kReason);

#endif
