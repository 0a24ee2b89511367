#ifndef VOHOSTTEXTTEST_H
#define VOHOSTTEXTTEST_H

// What the tests of the host program's text reading share across the platforms:
// VoHostTextTest.cpp holds the tests every platform passes, posix/ and win32/ the
// platform's own.

#include <string>
#include <vector>

// A text and what one of the functions of VoHostText.h or VoJsonWriter.h makes of it.
struct VoTextCase
{
    const char* m_pcWhat;
    std::string m_kText;
    std::string m_kExpected;  // what the function checked makes of it
};

// Checks VoJsonQuote against each case.
void VoExpectJsonQuotes(const std::vector<VoTextCase>& kCases);

// Checks VoVisibleText against each case.
void VoExpectVisibleTexts(const std::vector<VoTextCase>& kCases);

// The system's text that kPoints stand for, an escaped byte as that byte: the inverse of
// VoSystemTextToCodePoints, which each platform's test file supplies.
std::string VoSystemTextOf(const std::u32string& kPoints);

#endif
