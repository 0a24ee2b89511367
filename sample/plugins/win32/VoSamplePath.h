#ifndef VOSAMPLEPATH_H
#define VOSAMPLEPATH_H

#include <string>

namespace VoSample
{
// A path in the system's own characters: UTF-16, parts separated by '\' or '/', so that
// no name needs converting to the code page.
typedef std::wstring Path;
const wchar_t* const SEPARATORS = L"\\/";
const wchar_t SEPARATOR = L'\\';
}

#endif
