#ifndef VOHOSTCOMMANDLINE_H
#define VOHOSTCOMMANDLINE_H

// Windows command lines, which the started program's C runtime splits into arguments.

#include <string>

// kArgument quoted so that the C runtime's split gives it back unchanged.
std::wstring VoQuoteArgument(const std::wstring& kArgument);

#endif
