#ifndef VOSYSTEMLIBTYPE_H
#define VOSYSTEMLIBTYPE_H

// Export macro of the engine system library: dllexport while building VoSystem,
// dllimport for its users, default visibility on ELF.
#if defined(_WIN32)
#  if defined(VOSYSTEM_EXPORT)
#    define VOSYSTEM_ENTRY __declspec(dllexport)
#  else
#    define VOSYSTEM_ENTRY __declspec(dllimport)
#  endif
#else
#  define VOSYSTEM_ENTRY __attribute__((visibility("default")))
#endif

// Lets the compiler check a printf-style format against its values.
#if defined(__GNUC__)
#  define VO_PRINTF_FORMAT(uiFormat, uiFirstValue)                                            \
    __attribute__((format(printf, uiFormat, uiFirstValue)))
#else
#  define VO_PRINTF_FORMAT(uiFormat, uiFirstValue)
#endif

#endif
