/*
 * Keeps one process-wide assertion handler in an atomic pointer, so it can be swapped while other
 * threads report, and passes each failed assertion to it.
 */
#include "VoSystemLib.h"

#include <atomic>
#include <stdio.h>

namespace
{
void DefaultAssertHandler(const char* pcExpression, const char* pcFile, int iLine)
{
    fprintf(stderr, "Assertion failed: %s, file %s, line %d\n",
        pcExpression ? pcExpression : "", pcFile ? pcFile : "", iLine);
    fflush(stderr);
}

std::atomic<VoAssertHandler> g_pfnAssertHandler{&DefaultAssertHandler};
}

VoAssertHandler VoSetAssertHandler(VoAssertHandler pfnHandler)
{
    // Null is never stored, so VoReportAssert can call the pointer unchecked.
    return g_pfnAssertHandler.exchange(pfnHandler ? pfnHandler : &DefaultAssertHandler);
}

void VoReportAssert(const char* pcExpression, const char* pcFile, int iLine)
{
    g_pfnAssertHandler.load()(pcExpression, pcFile, iLine);
}
