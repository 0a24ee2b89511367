// Prints the records of a directory file finder over a tree as find(1) prints them with
// -printf '%p %s %T@\n': path (backslashes written as slashes), size, and last-write time
// in seconds since 1970 with ten decimals. The benchmark times it as a whole process.
//
//   VoFinderPrint TREE EXTENSION
//
// Exit status 0; 1 when the finder left files out (their count goes to standard error);
// 2 for a usage error or when the records cannot all be written.

#include "VoRecordLine.h"

#include <VoWin32FileFinder.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: %s TREE EXTENSION\n", argv[0]);
        return 2;
    }
    std::string kPath = std::string(argv[1]) + "\\";
    VoWin32FileFinder kFinder(kPath.c_str(), true, argv[2]);

    // Gathered and written as the C walk does it (VoRecordLine.h), so that the two
    // programs differ in their walks alone.
    VoOutput kOutput = {0, 0, 0, 0};
    while (VoWin32FoundFile* pkFile = kFinder.GetNextFile())
    {
        size_t stPath = strlen(pkFile->m_strPath);
        char* pcAt = VoReserve(&kOutput, stPath + VO_SIZE_AND_TIME_ROOM);
        if (!pcAt)
            break;
        for (size_t st = 0; st < stPath; ++st)
            pcAt[st] = pkFile->m_strPath[st] == '\\' ? '/' : pkFile->m_strPath[st];
        uint64_t uiTicks =
            (static_cast<uint64_t>(pkFile->m_kLastWriteTime.dwHighDateTime) << 32) |
            pkFile->m_kLastWriteTime.dwLowDateTime;
        // 100 ns ticks since 1601; 11,644,473,600 seconds lie between 1601 and 1970.
        long long llSeconds = static_cast<long long>(uiTicks / 10000000u) - 11644473600LL;
        pcAt = VoWriteSizeAndTime(pcAt + stPath, pkFile->m_uiSize, llSeconds,
            uiTicks % 10000000u, 7);
        kOutput.m_stUsed = static_cast<size_t>(pcAt - kOutput.m_pcText);
    }
    if (VoWriteOutput(&kOutput) != 0)
    {
        fprintf(stderr, "VoFinderPrint: the records could not all be written\n");
        return 2;
    }
    unsigned int uiLeftOut = kFinder.GetLeftOutCount();
    if (uiLeftOut != 0)
    {
        fprintf(stderr, "VoFinderPrint: %u entries left out\n", uiLeftOut);
        return 1;
    }
    return 0;
}
