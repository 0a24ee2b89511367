#ifndef VOLOADERDIAGNOSIS_H
#define VOLOADERDIAGNOSIS_H

// Internal to VoMain: what the Windows side of the shared-library seam needs to explain a
// failed load, written as plain byte and text handling so that every build can test it.

#include <stddef.h>
#include <stdint.h>

#include <iosfwd>
#include <string>
#include <vector>

// The bytes of an image, read at any offset.
class VoImageBytes
{
public:
    virtual ~VoImageBytes();

    // Reads stSize bytes at ulOffset into pvBuffer; false when they are not all there.
    virtual bool Read(uint64_t ulOffset, void* pvBuffer, size_t stSize) = 0;

    // The image's size in bytes; false when it cannot be told.
    virtual bool Size(uint64_t& ulSize) = 0;
};

// The bytes of the file at pcPath; every read fails when it cannot be opened.
class VoImageFile : public VoImageBytes
{
public:
    explicit VoImageFile(const char* pcPath);
    ~VoImageFile() override;

    bool Read(uint64_t ulOffset, void* pvBuffer, size_t stSize) override;
    bool Size(uint64_t& ulSize) override;

    VoImageFile(const VoImageFile&) = delete;
    VoImageFile& operator=(const VoImageFile&) = delete;

private:
    void* m_pkFile;  // the open FILE, or null
};

// Reads the names of the libraries that the PE image in kImage (a DLL or an executable,
// 32 or 64 bits) imports at load time, in the order of its import table, into kNames.
// Delay-loaded imports are not among them. False when kImage is no PE image, has no
// readable import table, or the table runs out of the file before its end; kNames then
// holds the names read before that point. Nothing beyond the image's bytes is read, and
// a name longer than 259 characters counts as a broken table.
bool VoReadPeImports(VoImageBytes& kImage, std::vector<std::string>& kNames);

// What VoCheckPeImage finds of a file that a 32-bit x86 process is to load as a library.
enum VoPeImageCheck
{
    VO_PE_32_BIT_DLL,  // a well-formed 32-bit x86 DLL
    VO_PE_32_BIT_EXE,  // a well-formed 32-bit x86 image that is an executable, not a DLL
    VO_PE_NOT_32_BIT,  // a PE image for another machine or in the 64-bit format
    VO_PE_CUT_SHORT,   // its headers or a section's bytes run past the end of the file
    VO_PE_MALFORMED,   // its headers contradict themselves or are no linked image's
    VO_PE_NOT_PE       // no PE image at all: no "MZ" or no PE signature
};

// Checks the headers of the image in kImage: the DOS header, the PE signature, machine
// i386 and the PE32 optional header with room for its data directories, the executable
// image flag, the section table inside the headers, and the headers and every section's
// bytes inside the file. The first fault found in that order is the answer; the DLL flag
// tells the two well-formed answers apart. Only headers are read, never beyond the
// image's bytes; the code and data themselves are not judged.
VoPeImageCheck VoCheckPeImage(VoImageBytes& kImage);

// The two readings of an image in a stream (VoLoaderDiagnosisStream.cpp; not in a build
// without the standard library's streams).
bool VoReadPeImports(std::istream& kImage, std::vector<std::string>& kNames);
VoPeImageCheck VoCheckPeImage(std::istream& kImage);

// kMessage, a system message fetched with its inserts left in place, with every insert
// filled: "%1" (with or without a "!format!" part) becomes pcInsert, any other numbered
// insert becomes nothing; "%%", "%.", "%!" become the character, "%n", "%r" and "%t"
// a blank, and "%0" ends the text. A '%' before anything else stays as it is.
std::string VoFillMessageInserts(const std::string& kMessage, const char* pcInsert);

#endif
