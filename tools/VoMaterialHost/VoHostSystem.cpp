/*
 * Writes a text to a file and turns a failure into words.
 */
#include "VoHostSystem.h"

#include <errno.h>
#include <string.h>

bool VoWriteHostFile(const std::string& kPath, const std::string& kText, std::string& kError)
{
    errno = 0;
    FILE* pkFile = VoOpenHostFile(kPath, "wb");
    bool bWritten = pkFile && fwrite(kText.data(), 1, kText.size(), pkFile) == kText.size();
    // Buffered bytes may reach the disk only here, so closing can fail too.
    if (pkFile && fclose(pkFile) != 0)
        bWritten = false;
    if (!bWritten)
        kError = errno ? strerror(errno) : "the write failed";
    return bWritten;
}
