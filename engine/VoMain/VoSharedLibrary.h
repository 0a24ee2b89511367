#ifndef VOSHAREDLIBRARY_H
#define VOSHAREDLIBRARY_H

// Internal to VoMain: the one place where the platform opens a shared library file, looks
// up an exported symbol in it and closes it. posix/ and win32/ each implement it.

#include <string>

// An open shared library, opaque to its users.
struct VoSharedLibrary;

// Opens the library file at pcFile, a path as the engine's users write it (backslashes
// included). Null on failure, with the reason in kReason on one line: the system's own,
// or on POSIX what the check made before loading found (see below); when a library that
// it imports is missing, the reason names that library. On Windows the library's own
// folder is searched first for what it imports (its full path loaded with
// LOAD_WITH_ALTERED_SEARCH_PATH), and an import that is missing, no well-formed 32-bit
// x86 DLL or fails its initialisation is named with its fault from the file's import
// table, as is the file itself when it is no 32-bit x86 image or cut short. On POSIX the
// file is opened without blocking and must be a regular file and an ELF shared library of
// this build whose loadable segments lie inside it (VoCheckElfLibrary) before the dynamic
// loader gets it. So must each library it imports, directly or through another, that is
// not loaded yet, in the file where the dynamic loader would find it (its run paths,
// LD_LIBRARY_PATH, the loader's cache and default folders); a fault names the import
// ("import NAME[ of IMPORTER], "FILE": fault"). The dynamic loader's text names a missing
// import, or what was found of it when only files of another class or machine were.
VoSharedLibrary* VoOpenSharedLibrary(const char* pcFile, std::string& kReason);

// The address that pkLibrary exports under pcName; null, with the system's own reason in
// kReason, when it exports no such symbol.
void* VoFindSharedLibrarySymbol(VoSharedLibrary* pkLibrary, const char* pcName,
    std::string& kReason);

// Closes a library that VoOpenSharedLibrary opened; null does nothing.
void VoCloseSharedLibrary(VoSharedLibrary* pkLibrary);

// pcPath in the form the platform's file functions take: on POSIX every backslash becomes
// a slash, on Windows the path stays as it is.
std::string VoNativePath(const char* pcPath);

#endif
