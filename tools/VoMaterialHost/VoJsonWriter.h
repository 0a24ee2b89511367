#ifndef VOJSONWRITER_H
#define VOJSONWRITER_H

// Writes one JSON text, value by value, into a string: the host program's output for
// scripts. The caller nests the calls as the JSON shall be (a Key before each member's
// value); the writer puts the separators.

#include <string>
#include <vector>

// kText, the system's text, as a JSON string with its quotes, in UTF-8: the characters
// it stands for (VoSystemTextToCodePoints: UTF-8 on POSIX, which passes unchanged; the
// code page's text on Windows, converted). Quotes, backslashes and control characters are
// escaped. A byte that stands for no character becomes U+FFFD, the replacement
// character, so that every string is valid Unicode, which strict parsers require;
// bReplaced tells whether one did (then the string does not give the text's bytes back).
std::string VoJsonQuote(const std::string& kText, bool& bReplaced);
std::string VoJsonQuote(const std::string& kText);

// kBytes in base64 (RFC 4648's alphabet, with padding).
std::string VoBase64(const std::string& kBytes);

class VoJsonWriter
{
public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void Key(const char* pcKey);

    void String(const std::string& kText);
    // kText as a string when bHas is set, else null.
    void StringOrNull(bool bHas, const std::string& kText);
    // A path member: pcKey with the path as a string (null when bHas is not set), then
    // pcKey followed by "Bytes" with the path's exact bytes in base64 when its string
    // replaced any byte, else null.
    void Path(const char* pcKey, bool bHas, const std::string& kPath);
    // An array of paths under pcKey, then the array of their bytes (each as Path gives
    // it) under pcKey followed by "Bytes".
    void Paths(const char* pcKey, const std::vector<std::string>& kPaths);
    void Bool(bool bValue);
    void Number(long long llValue);
    void UnsignedNumber(unsigned long long ullValue);
    void Null();

    const std::string& GetText() const;
    // Whether a string written so far replaced a byte that stands for no character.
    bool HasReplacedText() const;

private:
    void BeginValue();
    void PathBytes(bool bHas, const std::string& kPath);

    std::string m_kText;
    std::vector<bool> m_kFirstInLevel;  // one entry per open object or array
    bool m_bAfterKey = false;
    bool m_bReplaced = false;
};

#endif
