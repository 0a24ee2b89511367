#ifndef VOLOADERDIAGNOSIS_H
#define VOLOADERDIAGNOSIS_H

// Internal to VoMain: what the Windows side of the shared-library seam needs to explain a
// failed load, written as plain byte and text handling so that every build can test it.

#include <istream>
#include <string>
#include <vector>

// Reads the names of the libraries that the PE image in kImage (a DLL or an executable,
// 32 or 64 bits) imports at load time, in the order of its import table, into kNames.
// Delay-loaded imports are not among them. False when kImage is no PE image, has no
// readable import table, or the table runs out of the file before its end; kNames then
// holds the names read before that point. Nothing beyond the image's bytes is read, and
// a name longer than 259 characters counts as a broken table.
bool VoReadPeImports(std::istream& kImage, std::vector<std::string>& kNames);

// kMessage, a system message fetched with its inserts left in place, with every insert
// filled: "%1" (with or without a "!format!" part) becomes pcInsert, any other numbered
// insert becomes nothing; "%%", "%.", "%!" become the character, "%n", "%r" and "%t"
// a blank, and "%0" ends the text. A '%' before anything else stays as it is.
std::string VoFillMessageInserts(const std::string& kMessage, const char* pcInsert);

#endif
