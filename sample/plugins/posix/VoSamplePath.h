#ifndef VOSAMPLEPATH_H
#define VOSAMPLEPATH_H

#include <string>

namespace VoSample
{
// A path in the system's own characters: bytes, parts separated by '/'.
typedef std::string Path;
const char* const SEPARATORS = "/";
const char SEPARATOR = '/';
}

#endif
