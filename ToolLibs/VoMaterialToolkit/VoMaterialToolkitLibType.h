#ifndef VOMATERIALTOOLKITLIBTYPE_H
#define VOMATERIALTOOLKITLIBTYPE_H

// Export macro of the material toolkit: dllexport while building it, dllimport for its
// users, default visibility on ELF.
#if defined(_WIN32)
#  if defined(VOMATERIALTOOLKIT_EXPORT)
#    define VOMATERIALTOOLKIT_ENTRY __declspec(dllexport)
#  else
#    define VOMATERIALTOOLKIT_ENTRY __declspec(dllimport)
#  endif
#else
#  define VOMATERIALTOOLKIT_ENTRY __attribute__((visibility("default")))
#endif

#endif
