// Prints the records of a directory file finder over a tree as find(1) prints them with
// -printf '%p %s %T@\n': path (backslashes written as slashes), size, and last-write time
// in seconds since 1970 with ten decimals. The benchmark times it as a whole process.
//
//   VoFinderPrint TREE EXTENSION
//
// Exit status 0; 1 when the finder left files out (their count goes to standard error);
// 2 for a usage error.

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

    static char s_acOut[1 << 16];
    setvbuf(stdout, s_acOut, _IOFBF, sizeof(s_acOut));
    while (VoWin32FoundFile* pkFile = kFinder.GetNextFile())
    {
        for (char* pc = pkFile->m_strPath; *pc; ++pc)
        {
            if (*pc == '\\')
                *pc = '/';
        }
        uint64_t uiTicks = (static_cast<uint64_t>(pkFile->m_kLastWriteTime.dwHighDateTime) << 32) |
            pkFile->m_kLastWriteTime.dwLowDateTime;
        // 100 ns ticks since 1601; 11,644,473,600 seconds lie between 1601 and 1970.
        long long llSeconds = static_cast<long long>(uiTicks / 10000000u) - 11644473600LL;
        unsigned int uiFraction = static_cast<unsigned int>(uiTicks % 10000000u);
        printf("%s %u %lld.%07u000\n", pkFile->m_strPath, pkFile->m_uiSize, llSeconds,
            uiFraction);
    }
    fflush(stdout);
    unsigned int uiLeftOut = kFinder.GetLeftOutCount();
    if (uiLeftOut != 0)
    {
        fprintf(stderr, "VoFinderPrint: %u entries left out\n", uiLeftOut);
        return 1;
    }
    return 0;
}
