#ifndef VOHOSTLOCATION_H
#define VOHOSTLOCATION_H

// Where the host program finds what ships with it: its default material path lies at a
// fixed place relative to its own executable, in the build tree and in an installed
// prefix alike. posix/ and win32/ each say where the running executable is.

#include <string>

// The folder of the running executable as the system's 8-bit text, the form in which the
// toolkit takes paths; empty when the system does not say, or (on Windows) when the code
// page cannot hold its name.
std::string VoGetHostProgramDirectory();

// kRelative, whose parts are separated by '/' or '\', below kDirectory: each leading ".."
// takes the last part off kDirectory instead of being kept, so that the result reads as a
// plain path. Joined with cSeparator. An empty kDirectory gives kRelative as it is.
std::string VoJoinHostPath(const std::string& kDirectory, const std::string& kRelative,
    char cSeparator);

#endif
