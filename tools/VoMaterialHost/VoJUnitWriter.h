#ifndef VOJUNITWRITER_H
#define VOJUNITWRITER_H

// The host program's JUnit XML report (--junit FILE), the form that build servers'
// test reporters read.

#include "VoHostReport.h"

#include <string>

// kText, the system's text, as XML character data or an attribute value's content, in
// UTF-8, valid XML 1.0 whatever kText holds. Its characters are those kText stands for
// (VoSystemTextToCodePoints); '&', '<', '>', quotes and apostrophes become entities, tab,
// line feed and carriage return character references. What XML cannot hold is written
// visibly, so that two texts never give the same XML: a byte that stands for no
// character as \xHH (its value in two upper-case hex digits), a character XML 1.0 cannot
// hold (control characters, U+FFFE, U+FFFF) as \uHHHH, and a backslash that would read
// as the start of one of those (before '\', 'x', 'u' or such an escape) as \\.
std::string VoXmlText(const std::string& kText);

// The report as a JUnit XML document, laid out as build servers show it: one test suite
// per library kind with one test case per library file, failing when the file failed,
// parsed nothing or was left out; a suite "lookups" with one case per looked-up name,
// failing when it was not found; with --scene a suite "scene" with one case for the
// registration. A file's case is named by its path below the material path with '/' (a
// kind's left-out entry "left out of the search"); a failure's message is its reason's
// first line without the file's path, its type the result as the JSON names it, and its
// text the whole reason. Each suite and case has its time, each suite the run's start as
// its timestamp.
std::string VoFormatHostJUnit(const VoHostReport& kReport);

#endif
