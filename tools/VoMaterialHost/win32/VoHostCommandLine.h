#ifndef VOHOSTCOMMANDLINE_H
#define VOHOSTCOMMANDLINE_H

// Windows command lines, which the started program's C runtime splits into arguments,
// and the program that a command line starts.

#include <windows.h>

#include <string>
#include <vector>

// kArgument quoted so that the C runtime's split gives it back unchanged.
std::wstring VoQuoteArgument(const std::wstring& kArgument);

// The running program's full path; empty when the system does not say (GetLastError
// then tells why).
std::wstring VoGetOwnProgramPath();

// kText, the system's text, in UTF-16 through the code page, when the conversion is one
// to one: every byte converts, and converting back gives kText again. False otherwise.
bool VoSystemTextToWide(const std::string& kText, std::wstring& kWide);

// kWide converted to code page uiCodePage (CP_ACP for the system's) into kText, without
// best-fit look-alikes; false, with kText empty, when the page cannot hold it.
bool VoWideToCodePage(const std::wstring& kWide, UINT uiCodePage, std::string& kText);

// kWide, each converted to code page uiCodePage without best fit, into kArguments; false,
// with kError naming the first that does not convert to the page and back unchanged.
bool VoArgumentsToCodePage(const std::vector<std::wstring>& kWide, UINT uiCodePage,
    std::vector<std::string>& kArguments, std::string& kError);

#endif
