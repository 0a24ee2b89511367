#ifndef VOSYSTEMLIB_H
#define VOSYSTEMLIB_H

// What the engine system library VoSystem offers its users: debug assertions, tagged
// memory, the message box and the log, a lock, and case-insensitive comparison.

#include "VoSystemLibType.h"

#include <stddef.h>

// ---- Debug assertions -------------------------------------------------------------

// Receives a failed assertion: the expression text exactly as written, the source file
// and the line. The default handler writes one line to standard error and returns, so
// the code after the assertion runs and must fail safe; a host that wants a break into
// its debugger installs a handler that does so.
typedef void (*VoAssertHandler)(const char* pcExpression, const char* pcFile, int iLine);

// Installs pfnHandler (null restores the default) and returns the handler it replaces.
VOSYSTEM_ENTRY VoAssertHandler VoSetAssertHandler(VoAssertHandler pfnHandler);

// Hands a failed assertion to the installed handler. Also used directly for violations
// that are reported in every build, such as a bounded copy that does not fit.
VOSYSTEM_ENTRY void VoReportAssert(const char* pcExpression, const char* pcFile, int iLine);

#if !defined(VO_ASSERTS_ENABLED)
#  if defined(NDEBUG)
#    define VO_ASSERTS_ENABLED 0
#  else
#    define VO_ASSERTS_ENABLED 1
#  endif
#endif

#if VO_ASSERTS_ENABLED
#  define VoAssert(expression)                                                                \
    ((expression) ? (void)0 : VoReportAssert(#expression, __FILE__, __LINE__))
#else
#  define VoAssert(expression) ((void)0)
#endif

// ---- Memory -----------------------------------------------------------------------

// The tag every allocation carries: the allocating code's file and line, and the
// function name given (for example "VoMaterialToolkit::LoadFromDLL").
#define VO_TAG(pcFunction) __FILE__, __LINE__, pcFunction

// Storage of at least uiBytes bytes, contents undefined; null when the allocation fails.
VOSYSTEM_ENTRY void* VoMalloc(unsigned int uiBytes, const char* pcFile, int iLine,
    const char* pcFunction);

// Releases a block from VoMalloc; null does nothing.
VOSYSTEM_ENTRY void VoFree(void* pvMemory);

// Base of the engine's heap objects. They are created with the tagged form,
// new (VO_TAG("Class::Function")) Class(...), which yields null without running the
// constructor when the allocation fails, and released by delete with their size.
class VOSYSTEM_ENTRY VoMemObject
{
public:
    static void* operator new(size_t stSize, const char* pcFile, int iLine,
        const char* pcFunction) noexcept;
    static void operator delete(void* pvMemory, size_t stSize) noexcept;

    // Only reached when a constructor started by the tagged new does not complete.
    static void operator delete(void* pvMemory, const char* pcFile, int iLine,
        const char* pcFunction) noexcept;
};

// ---- Message box and log ----------------------------------------------------------

// Shows pcText under pcTitle and returns once the user has seen it. The stand-in shows
// nothing on screen: it hands the box to the output listener or to standard error.
VOSYSTEM_ENTRY unsigned int VoMessageBox(const char* pcText, const char* pcTitle,
    void* pvParent);

// Constructing a temporary writes one entry, pcFormat formatted with its values, to the
// engine's log. Text from outside belongs in the values ("%s"), never in pcFormat.
class VOSYSTEM_ENTRY VoLogger
{
public:
    VoLogger(const char* pcFormat, ...) VO_PRINTF_FORMAT(2, 3);
};

// ---- Lock -------------------------------------------------------------------------

// A lock for threads of one process: a critical section on Windows, a mutex elsewhere.
// Every Lock is matched by one Unlock on the same thread.
class VOSYSTEM_ENTRY VoCriticalSection
{
public:
    VoCriticalSection();
    ~VoCriticalSection();

    void Lock();
    void Unlock();

    // How many times Lock has returned, for tests that check that a lock was taken.
    unsigned int GetLockCount() const;

private:
    VoCriticalSection(const VoCriticalSection&) = delete;
    VoCriticalSection& operator=(const VoCriticalSection&) = delete;

    // Room for the platform's lock object, which each platform's source file checks.
    alignas(16) unsigned char m_acStorage[64];
    unsigned int m_uiLockCount;
};

// ---- Strings ----------------------------------------------------------------------

// Compares two NUL-terminated strings without regard to ASCII letter case: 0 when they
// are equal, below 0 when pcA sorts first, above 0 otherwise.
VOSYSTEM_ENTRY int VoStricmp(const char* pcA, const char* pcB);

#endif
