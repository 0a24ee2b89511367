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
// escaped. A byte that stands for no character becomes the escape of a lone surrogate,
// \udc80 to \udcff (the byte plus 0xDC00), which no character gives: two different texts
// never give the same JSON string, and a reader that maps those escapes back to bytes
// (Python's "surrogateescape") gets the text's bytes again.
std::string VoJsonQuote(const std::string& kText);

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
    void Bool(bool bValue);
    void Number(long long llValue);
    void UnsignedNumber(unsigned long long ullValue);
    void Null();

    const std::string& GetText() const;

private:
    void BeginValue();

    std::string m_kText;
    std::vector<bool> m_kFirstInLevel;  // one entry per open object or array
    bool m_bAfterKey = false;
};

#endif
