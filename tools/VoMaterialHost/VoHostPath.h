#ifndef VOHOSTPATH_H
#define VOHOSTPATH_H

// The system's 8-bit text (VoHostText.h) as std::filesystem paths and back, for the watch,
// which walks and names paths with std::filesystem. posix/ and win32/ each implement it.

#include <filesystem>
#include <string>

// The file-system path that the system's text kText names, as the system's own calls
// would take it (std::filesystem reads 8-bit text in an encoding of its own on Windows).
// On Windows a text that does not convert one to one names no path: the empty one.
std::filesystem::path VoSystemTextToPath(const std::string& kText);

// The system's 8-bit text of kPath, the form in which the program hands paths on; on
// Windows the code page's text without best-fit look-alikes, empty when the page cannot
// hold the path.
std::string VoPathToSystemText(const std::filesystem::path& kPath);

#endif
