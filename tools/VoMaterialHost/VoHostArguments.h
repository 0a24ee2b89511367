#ifndef VOHOSTARGUMENTS_H
#define VOHOSTARGUMENTS_H

// The program's arguments as the system's 8-bit text, the form in which the toolkit takes
// paths. posix/ and win32/ each say how they are read.

#include <string>
#include <vector>

// The arguments after the program's name into kArguments. On POSIX they are argv as
// given. On Windows they are read in UTF-16, split as the C runtime splits them, and
// converted to the code page without best fit: the runtime's own conversion fits a
// character the page lacks to a look-alike (U+03A9 to "O"), and a path would then name
// another folder. False, with kError naming the argument, when one does not convert to
// the code page and back unchanged.
bool VoGetHostArguments(int argc, char** argv, std::vector<std::string>& kArguments,
    std::string& kError);

#endif
