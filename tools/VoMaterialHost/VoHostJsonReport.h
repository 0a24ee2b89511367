#ifndef VOHOSTJSONREPORT_H
#define VOHOSTJSONREPORT_H

// The host program's report as one JSON object (--json), for scripts.

#include "VoHostReport.h"

#include <string>

// The version of the JSON text's format: it goes up when a member changes its meaning or
// goes away; members may be added without a change.
const unsigned int VO_HOST_JSON_FORMAT_VERSION = 2;

// The whole report as one JSON object, followed by a line feed. Every string is valid
// Unicode: a byte of the system's text that stands for no character is written as
// U+FFFD. Each path member has a sibling (its name followed by "Bytes") that gives the
// path's exact bytes in base64 when its string replaced any, else null; the last member,
// "textReplaced", tells whether any string did. In a pass of --watch the members "pass"
// and "changes" come before it.
std::string VoFormatHostJson(const VoHostReport& kReport);

#endif
