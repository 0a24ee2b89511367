#ifndef VOHOSTSYSTEM_H
#define VOHOSTSYSTEM_H

// The few file and clock calls the host program makes outside the watch, through the
// system's own C and platform calls rather than std::filesystem, file streams and
// std::chrono's clocks, which a build with a standard library of headers alone lacks.
// posix/ and win32/ each implement them (VoHostSystem.cpp holds what is common). Paths
// are the system's 8-bit text.

#include <stdio.h>
#include <string>

// Empty when kPath names a directory (a link to one included). Else what follows the
// path in a message: " is not a directory" for anything else that is there (and, on
// Windows, for a text that names no path), or ": " and the C library's text of the reason
// when the path cannot be reached (a missing one, or one below a file: "No such file or
// directory").
std::string VoGetHostDirectoryFault(const std::string& kPath);

// The file kPath opened as fopen opens it with the mode pcMode ("wb"); null, with errno
// saying why, when it cannot be.
FILE* VoOpenHostFile(const std::string& kPath, const char* pcMode);

// Writes kText to the file kPath, made anew or emptied first; false with kError (the C
// library's text of the reason) when it cannot be opened or written.
bool VoWriteHostFile(const std::string& kPath, const std::string& kText, std::string& kError);

// The seconds on a clock that is never set back, since a moment of its own.
double VoHostMonotonicSeconds();

#endif
