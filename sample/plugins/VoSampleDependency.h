#ifndef VOSAMPLEDEPENDENCY_H
#define VOSAMPLEDEPENDENCY_H

// A library that a sample material library imports: built as its own shared library (a
// DLL on Windows), loaded by the system's loader together with its importer.

#if defined(_WIN32)
#  if defined(VO_SAMPLE_DEPENDENCY_BUILD)
#    define VO_SAMPLE_DEPENDENCY_ENTRY extern "C" __declspec(dllexport)
#  else
#    define VO_SAMPLE_DEPENDENCY_ENTRY extern "C" __declspec(dllimport)
#  endif
#else
#  define VO_SAMPLE_DEPENDENCY_ENTRY extern "C" __attribute__((visibility("default")))
#endif

// The shader description names that the importing material library offers, separated
// by commas; static text.
VO_SAMPLE_DEPENDENCY_ENTRY const char* VoSampleDependencyDescriptions();

#endif
