#ifndef VOHOSTPATH_H
#define VOHOSTPATH_H

// Paths as the watch walks and names them: the system's own form (8-bit text on POSIX,
// UTF-16 on Windows), with the few operations the watch needs, made of the system's C
// and platform calls. VoHostPath.cpp holds what works on the text alone; posix/ and
// win32/ implement the rest.

#include <string>
#include <vector>

// A path's characters, and the separator the system writes ('/' is read as one too).
#if defined(_WIN32)
typedef wchar_t VoHostPathChar;
const VoHostPathChar VO_HOST_PATH_SEPARATOR = L'\\';
#else
typedef char VoHostPathChar;
const VoHostPathChar VO_HOST_PATH_SEPARATOR = '/';
#endif
typedef std::basic_string<VoHostPathChar> VoHostPath;

// ---- Platform code ----

// The path that the system's text kText names, as the system's own calls would take it.
// On Windows a text that does not convert one to one names no path: the empty one.
VoHostPath VoSystemTextToPath(const std::string& kText);

// The system's 8-bit text of kPath, the form in which the program hands paths on; on
// Windows the code page's text without best-fit look-alikes, empty when the page cannot
// hold the path.
std::string VoPathToSystemText(const VoHostPath& kPath);

// How many characters of kPath make its root: "/" on POSIX; "C:\", "C:", "\" or
// "\\server\" on Windows. 0 for a relative path.
size_t VoGetHostPathRootLength(const VoHostPath& kPath);

// kPath made absolute against the working directory (on Windows as the system reads
// it) with dots resolved by the text alone (links kept); kPath itself when there is no
// working directory, empty for an empty path.
VoHostPath VoGetHostAbsolutePath(const VoHostPath& kPath);

// kPath absolute with links and dots resolved as far as it exists (on Windows, where
// the watch follows no links, the absolute path), to tell directories apart; kPath
// itself when that fails.
VoHostPath VoGetHostResolvedPath(const VoHostPath& kPath);

// Whether kPath names a directory (a link to one included).
bool VoIsHostDirectory(const VoHostPath& kPath);

// The names in the directory kPath, but "." and ".."; false when it cannot be read.
bool VoListHostDirectory(const VoHostPath& kPath, std::vector<VoHostPath>& kNames);

// ---- Common code ----

bool VoIsHostPathSeparator(VoHostPathChar cChar);

// kName (one name, or a relative path) below the directory kDirectory.
VoHostPath VoAppendHostPath(const VoHostPath& kDirectory, const VoHostPath& kName);

// The path without its last name: "/a" of "/a/b" and of "/a/b/" too; a root is its own
// parent, a single name has the empty one.
VoHostPath VoGetHostParentPath(const VoHostPath& kPath);

// The last name of kPath; empty when it ends in a separator or is a root.
VoHostPath VoGetHostFileName(const VoHostPath& kPath);

// kPath with dots resolved by the text alone, separators made single (and the system's
// own), a trailing one kept; "." for a relative path that resolves to nothing.
VoHostPath VoGetHostNormalPath(const VoHostPath& kPath);

// The names of kPath below kBase (both normal, as VoGetHostNormalPath makes them),
// with '/' between them (and after them where kPath ends in a separator); "." for kBase
// itself. False when kPath is not at or below kBase.
bool VoGetHostPathBelow(const VoHostPath& kPath, const VoHostPath& kBase, VoHostPath& kBelow);

// kPath with '/' for each run of separators, as the watch's patterns are written.
VoHostPath VoGetHostGenericPath(const VoHostPath& kPath);

#endif
