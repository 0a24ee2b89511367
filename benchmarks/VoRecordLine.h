/* The output of the finder benchmark's printing programs, shared by the C walk
 * (VoRawWalk.c) and VoFinderPrint.cpp so that both pay the same for it: lines in the
 * form of find -printf '%p %s %T@\n', gathered in one growing buffer and written with
 * one write at the end. Plain C, so the C walk needs no C++ runtime. */

#ifndef VORECORDLINE_H
#define VORECORDLINE_H

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

struct VoOutput
{
    char* m_pcText;
    size_t m_stUsed;
    size_t m_stCapacity;
    int m_bFailed; /* memory ran out: lines are missing */
};

/* The most a line's size and time take, separators and line feed included. */
#define VO_SIZE_AND_TIME_ROOM 64

/* Room for stBytes more at the end of the output; null when memory runs out. */
static inline char* VoReserve(struct VoOutput* pkOutput, size_t stBytes)
{
    if (pkOutput->m_stCapacity - pkOutput->m_stUsed < stBytes)
    {
        size_t stCapacity = pkOutput->m_stCapacity ? 2 * pkOutput->m_stCapacity : 1 << 20;
        char* pcText;
        while (stCapacity - pkOutput->m_stUsed < stBytes)
            stCapacity *= 2;
        pcText = (char*)realloc(pkOutput->m_pcText, stCapacity);
        if (!pcText)
        {
            pkOutput->m_bFailed = 1;
            return 0;
        }
        pkOutput->m_pcText = pcText;
        pkOutput->m_stCapacity = stCapacity;
    }
    return pkOutput->m_pcText + pkOutput->m_stUsed;
}

/* Writes ullValue in decimal at pcAt, with at least iDigits digits (zeros in front);
 * returns the end. */
static inline char* VoWriteDecimal(char* pcAt, unsigned long long ullValue, int iDigits)
{
    char acDigits[24];
    int iCount = 0;
    do
    {
        acDigits[iCount++] = (char)('0' + ullValue % 10);
        ullValue /= 10;
    } while (ullValue != 0);
    while (iCount < iDigits)
        acDigits[iCount++] = '0';
    while (iCount > 0)
        *pcAt++ = acDigits[--iCount];
    return pcAt;
}

/* Ends the line whose path lies before pcAt: " SIZE SECONDS.FRACTION\n", the fraction
 * of iFractionDigits digits (at most ten) followed by zeros up to ten decimals, as find
 * prints %T@. Returns the end, at most VO_SIZE_AND_TIME_ROOM bytes on. */
static inline char* VoWriteSizeAndTime(char* pcAt, unsigned long long ullSize,
    long long llSeconds, unsigned long long ullFraction, int iFractionDigits)
{
    int i;
    *pcAt++ = ' ';
    pcAt = VoWriteDecimal(pcAt, ullSize, 1);
    *pcAt++ = ' ';
    if (llSeconds < 0)
    {
        *pcAt++ = '-';
        pcAt = VoWriteDecimal(pcAt, 0ull - (unsigned long long)llSeconds, 1);
    }
    else
    {
        pcAt = VoWriteDecimal(pcAt, (unsigned long long)llSeconds, 1);
    }
    *pcAt++ = '.';
    pcAt = VoWriteDecimal(pcAt, ullFraction, iFractionDigits);
    for (i = iFractionDigits; i < 10; ++i)
        *pcAt++ = '0';
    *pcAt++ = '\n';
    return pcAt;
}

/* Writes the whole output to standard output and releases it; 0 when all of it was
 * written and nothing was missing. */
static inline int VoWriteOutput(struct VoOutput* pkOutput)
{
    size_t stWritten = 0;
    int bWritten = 1;
    while (stWritten < pkOutput->m_stUsed)
    {
        ssize_t iWritten =
            write(1, pkOutput->m_pcText + stWritten, pkOutput->m_stUsed - stWritten);
        if (iWritten <= 0)
        {
            bWritten = 0;
            break;
        }
        stWritten += (size_t)iWritten;
    }
    free(pkOutput->m_pcText);
    pkOutput->m_pcText = 0;
    return bWritten && !pkOutput->m_bFailed ? 0 : 1;
}

#endif
