#ifndef VOHOSTJSONREPORT_H
#define VOHOSTJSONREPORT_H

// The host program's report as one JSON object (--json), for scripts.

#include "VoHostReport.h"

#include <string>

// The version of the JSON text's format: it goes up when a member changes its meaning or
// goes away; members may be added without a change.
const unsigned int VO_HOST_JSON_FORMAT_VERSION = 1;

// The whole report as one JSON object, followed by a line feed. In a pass of --watch it
// ends with the members "pass" and "changes".
std::string VoFormatHostJson(const VoHostReport& kReport);

#endif
