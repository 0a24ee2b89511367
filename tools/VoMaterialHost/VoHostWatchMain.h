#ifndef VOHOSTWATCHMAIN_H
#define VOHOSTWATCHMAIN_H

// What the program's main function calls of the watch (VoHostWatch.h holds the rest).

#include "VoHostOptions.h"
#include "VoHostPass.h"
#include "VoHostReport.h"

#include <memory>
#include <string>
#include <vector>

// A pass ignores Ctrl-C: its watching parent ends the watch once the pass is done.
void VoHostIgnoreInterrupt();

// The watch: runs passes until Ctrl-C and answers the program's exit status (0 then; 1
// when a pass cannot be run or waiting fails; VoHostStopStatus when stopped). kArguments
// are the program's own.
int VoRunHostWatch(const VoHostOptions& kOptions, const std::vector<std::string>& kArguments);

// Reads and replaces the state file (or a file given to a pass by hand) without
// following a link and without waiting on what is no regular file (a FIFO, a device):
// such a path is refused with kError. The write makes the file when it is missing.
bool VoReadHostStateFile(const std::string& kPath, std::string& kText, std::string& kError);
bool VoWriteHostStateFile(const std::string& kPath, const std::string& kText,
    std::string& kError);

// What changed since the pass before, whose state the pass's state file holds; null in
// the first pass, and when the file holds no earlier pass (standard error says so).
std::shared_ptr<const VoHostChanges> VoCompareWithHostPassBefore(const VoHostOptions& kOptions,
    const VoHostPassState& kNow);

// Each file that the watch found still being written when it ran this pass
// (--watch-writing) gets a log entry in kReport that says so, which its reason then shows.
void VoMarkHostStillWritten(const VoHostOptions& kOptions, VoHostReport& kReport);

#endif
