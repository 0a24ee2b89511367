#ifndef VOHOSTCOMMANDLINE_H
#define VOHOSTCOMMANDLINE_H

// Windows command lines, which the started program's C runtime splits into arguments,
// and the program that a command line starts.

#include <string>

// kArgument quoted so that the C runtime's split gives it back unchanged.
std::wstring VoQuoteArgument(const std::wstring& kArgument);

// The running program's full path; empty when the system does not say (GetLastError
// then tells why).
std::wstring VoGetOwnProgramPath();

#endif
