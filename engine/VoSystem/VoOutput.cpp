/*
 * Turns message boxes and log entries into plain text and passes both through one routine, which
 * picks the destination under a lock. The setters take the same lock, so a log file is not closed
 * while a line is being written to it.
 */
#include "VoSystemLib.h"
#include "VoScopedLock.h"
#include "VoSystemStandIn.h"

#include <stdarg.h>
#include <stdio.h>
#include <string>

// Where boxes and log entries go: the installed listener, or else standard error (and
// the log file for log entries, when one is set).
namespace
{
struct Output
{
    VoCriticalSection m_kLock;
    VoOutputListener m_pfnListener = 0;
    void* m_pvUser = 0;
    FILE* m_pkLogFile = 0;
};

Output& GetOutput()
{
    // Never deleted, so static destructors that run late can still produce output.
    static Output* s_pkOutput = new Output;
    return *s_pkOutput;
}

void Emit(VoOutputKind eKind, const char* pcText, const char* pcTitle)
{
    Output& kOutput = GetOutput();
    VoOutputListener pfnListener;
    void* pvUser;
    {
        // Listener and user pointer are copied under one lock, so a call cannot pair an old
        // listener with a new pointer.
        VoScopedLock kGuard(kOutput.m_kLock);
        pfnListener = kOutput.m_pfnListener;
        pvUser = kOutput.m_pvUser;
        if (!pfnListener)
        {
            FILE* pkStream = stderr;
            if (eKind == VO_OUTPUT_LOG && kOutput.m_pkLogFile)
                pkStream = kOutput.m_pkLogFile;
            std::string kLine = eKind == VO_OUTPUT_MESSAGE_BOX
                ? std::string("[message box] ") + pcTitle + ": " + pcText
                : std::string(pcText);
            // "done" gains a newline, "done\n" stays as it is, and an empty entry becomes a blank
            // line.
            if (kLine.empty() || kLine.back() != '\n')
                kLine += '\n';
            fputs(kLine.c_str(), pkStream);
            fflush(pkStream);
            return;
        }
    }
    // Called with the lock released, so a listener may itself log or replace the listener; one
    // just replaced may still receive a call already under way.
    pfnListener(eKind, pcText, pcTitle, pvUser);
}
}

unsigned int VoMessageBox(const char* pcText, const char* pcTitle, void* pvParent)
{
    Emit(VO_OUTPUT_MESSAGE_BOX, pcText ? pcText : "", pcTitle ? pcTitle : "");
    return 0;
}

VoLogger::VoLogger(const char* pcFormat, ...)
{
    if (!pcFormat)
        return;
    va_list kArgs;
    va_start(kArgs, pcFormat);
    va_list kCopy;
    // Measuring uses up the argument list it is given, so it gets a copy and kArgs stays fresh for
    // the real formatting.
    va_copy(kCopy, kArgs);
    int iLength = vsnprintf(0, 0, pcFormat, kCopy);
    va_end(kCopy);
    std::string kText;
    if (iLength > 0)
    {
        // One byte more for the terminating NUL: "%d" with 42 measures 2, formats into 3, then
        // shrinks to 2.
        kText.resize(static_cast<size_t>(iLength) + 1);
        vsnprintf(&kText[0], kText.size(), pcFormat, kArgs);
        kText.resize(static_cast<size_t>(iLength));
    }
    va_end(kArgs);
    Emit(VO_OUTPUT_LOG, kText.c_str(), 0);
}

void VoSetOutputListener(VoOutputListener pfnListener, void* pvUser)
{
    Output& kOutput = GetOutput();
    VoScopedLock kGuard(kOutput.m_kLock);
    kOutput.m_pfnListener = pfnListener;
    kOutput.m_pvUser = pfnListener ? pvUser : 0;
}

bool VoSetLogFile(const char* pcPath)
{
    FILE* pkFile = 0;
    if (pcPath)
    {
        pkFile = fopen(pcPath, "a");
        if (!pkFile)
            return false;
    }
    Output& kOutput = GetOutput();
    VoScopedLock kGuard(kOutput.m_kLock);
    if (kOutput.m_pkLogFile)
        fclose(kOutput.m_pkLogFile);
    kOutput.m_pkLogFile = pkFile;
    return true;
}
