#ifndef VOHOSTTEXTREPORT_H
#define VOHOSTTEXTREPORT_H

// The host program's text report: each event as it happens, then a summary; in a watch's
// later passes what changed since the pass before instead.

#include "VoHostReport.h"

#include <string>

// One event as the text output shows it: a line per line of its text, ending in a line
// feed (a text's own final line feed is not doubled).
std::string VoFormatHostEvent(const VoHostEvent& kEvent);

// The text summary that follows the events.
std::string VoFormatHostSummary(const VoHostReport& kReport);

// The scene's part of the text summary; empty when the scene did not run.
std::string VoFormatHostScene(const VoHostScene& kScene);

// The text output of a pass after the first: a heading with the pass, the number of
// changes and the exit status, then one line per change.
std::string VoFormatHostChanges(unsigned int uiPass, const VoHostChanges& kChanges,
    int iExitStatus);

#endif
