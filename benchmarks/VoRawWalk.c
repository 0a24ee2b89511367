/* The floor the finder is measured against: a walk written in C, without the C++
 * runtime, that prints the regular files of a tree whose names end with an extension
 * (ASCII letter case ignored) as find -printf '%p %s %T@\n' prints them:
 *
 *   VoRawWalk TREE EXTENSION
 *
 * Each directory is opened relative to its parent (openat) and listed with large
 * getdents64 calls; only a matching name costs an fstatat. Links are not followed. The
 * whole output is gathered in memory and written at the end (VoRecordLine.h). Exit status 0, or 2 when
 * the tree cannot be opened, memory runs out or the output cannot be written. */

#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "VoRecordLine.h"

enum
{
    BATCH_BYTES = 1 << 15
};

struct Walk
{
    const char* m_pcExtension;
    size_t m_stExtension;
    char m_acPath[PATH_MAX];
    size_t m_stPath;
    struct VoOutput m_kOutput;
};

static int Fold(int iChar)
{
    return iChar >= 'A' && iChar <= 'Z' ? iChar + ('a' - 'A') : iChar;
}

static int Matches(const struct Walk* pkWalk, const char* pcName, size_t stLength)
{
    size_t st;
    const char* pcTail;
    if (stLength < pkWalk->m_stExtension)
        return 0;
    pcTail = pcName + stLength - pkWalk->m_stExtension;
    for (st = 0; st < pkWalk->m_stExtension; ++st)
    {
        if (Fold((unsigned char)pcTail[st]) != Fold((unsigned char)pkWalk->m_pcExtension[st]))
            return 0;
    }
    return 1;
}

/* Appends "PATH/NAME SIZE SECONDS.NANOSECONDS0\n". */
static void Print(struct Walk* pkWalk, const char* pcName, size_t stName,
    const struct stat* pkStatus)
{
    char* pcAt =
        VoReserve(&pkWalk->m_kOutput, pkWalk->m_stPath + 1 + stName + VO_SIZE_AND_TIME_ROOM);
    if (!pcAt)
        return;
    memcpy(pcAt, pkWalk->m_acPath, pkWalk->m_stPath);
    pcAt += pkWalk->m_stPath;
    *pcAt++ = '/';
    memcpy(pcAt, pcName, stName);
    pcAt = VoWriteSizeAndTime(pcAt + stName, (unsigned long long)pkStatus->st_size,
        (long long)pkStatus->st_mtim.tv_sec, (unsigned long long)pkStatus->st_mtim.tv_nsec, 9);
    pkWalk->m_kOutput.m_stUsed = (size_t)(pcAt - pkWalk->m_kOutput.m_pcText);
}

/* Lists iDirectory, whose path is the walk's path, and closes it. A subdirectory is
 * walked where the listing meets it, relative to iDirectory. */
static void WalkDirectory(struct Walk* pkWalk, int iDirectory)
{
    char* pcBatch = malloc(BATCH_BYTES);
    if (!pcBatch)
    {
        pkWalk->m_kOutput.m_bFailed = 1;
        close(iDirectory);
        return;
    }
    for (;;)
    {
        ssize_t iRead = getdents64(iDirectory, pcBatch, BATCH_BYTES);
        ssize_t i;
        if (iRead <= 0)
            break;
        for (i = 0; i < iRead;)
        {
            const struct dirent64* pkEntry = (const struct dirent64*)(pcBatch + i);
            const char* pcName = pkEntry->d_name;
            size_t stName = strlen(pcName);
            unsigned char ucType = pkEntry->d_type;
            struct stat kStatus;
            i += pkEntry->d_reclen;
            if (pcName[0] == '.' && (pcName[1] == 0 || (pcName[1] == '.' && pcName[2] == 0)))
                continue;
            if (ucType == DT_UNKNOWN)
            {
                if (fstatat(iDirectory, pcName, &kStatus, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                ucType = S_ISDIR(kStatus.st_mode) ? DT_DIR
                    : S_ISREG(kStatus.st_mode)    ? DT_REG
                                                  : 0;
            }
            if (ucType == DT_DIR)
            {
                size_t stParent = pkWalk->m_stPath;
                int iSubdirectory;
                if (stParent + 1 + stName >= sizeof(pkWalk->m_acPath))
                    continue;
                iSubdirectory = openat(iDirectory, pcName,
                    O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
                if (iSubdirectory < 0)
                    continue;
                pkWalk->m_acPath[stParent] = '/';
                memcpy(pkWalk->m_acPath + stParent + 1, pcName, stName + 1);
                pkWalk->m_stPath = stParent + 1 + stName;
                WalkDirectory(pkWalk, iSubdirectory);
                pkWalk->m_stPath = stParent;
                pkWalk->m_acPath[stParent] = 0;
                continue;
            }
            if (ucType != DT_REG || !Matches(pkWalk, pcName, stName))
                continue;
            if (pkEntry->d_type != DT_UNKNOWN &&
                (fstatat(iDirectory, pcName, &kStatus, AT_SYMLINK_NOFOLLOW) != 0 ||
                    !S_ISREG(kStatus.st_mode)))
                continue;
            Print(pkWalk, pcName, stName, &kStatus);
        }
    }
    free(pcBatch);
    close(iDirectory);
}

int main(int argc, char** argv)
{
    static struct Walk s_kWalk;
    int iTree;
    if (argc != 3)
    {
        static const char s_acUsage[] = "usage: VoRawWalk TREE EXTENSION\n";
        (void)!write(2, s_acUsage, sizeof(s_acUsage) - 1);
        return 2;
    }
    s_kWalk.m_pcExtension = argv[2];
    s_kWalk.m_stExtension = strlen(argv[2]);
    s_kWalk.m_stPath = strlen(argv[1]);
    if (s_kWalk.m_stPath >= sizeof(s_kWalk.m_acPath))
        return 2;
    memcpy(s_kWalk.m_acPath, argv[1], s_kWalk.m_stPath + 1);
    iTree = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (iTree < 0)
        return 2;
    WalkDirectory(&s_kWalk, iTree);
    return VoWriteOutput(&s_kWalk.m_kOutput) == 0 ? 0 : 2;
}
