#ifndef VOMAINLIBTYPE_H
#define VOMAINLIBTYPE_H

// Export macro of the engine core library: dllexport while building VoMain, dllimport
// for its users, default visibility on ELF.
#if defined(_WIN32)
#  if defined(VOMAIN_EXPORT)
#    define VOMAIN_ENTRY __declspec(dllexport)
#  else
#    define VOMAIN_ENTRY __declspec(dllimport)
#  endif
#else
#  define VOMAIN_ENTRY __attribute__((visibility("default")))
#endif

#endif
