#ifndef VOFILETIME_H
#define VOFILETIME_H

// A file time as the Win32 API holds it, for platforms without that API: 100-nanosecond
// intervals since 1 January 1601 UTC, split into two 32-bit words, low word first.
typedef struct _FILETIME
{
    unsigned int dwLowDateTime;
    unsigned int dwHighDateTime;
} FILETIME;

#endif
