/*
 * Stops stdout from expanding "\n" to "\r\n".
 */
#include "VoHostStream.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

void VoUseBinaryStandardOutput()
{
    // Output buffered earlier still gets translated.
    fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}
