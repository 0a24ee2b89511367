#ifndef VOJSONWRITER_H
#define VOJSONWRITER_H

// Writes one JSON text, value by value, into a string: the host program's output for
// scripts. The caller nests the calls as the JSON shall be (a Key before each member's
// value); the writer puts the separators.

#include <string>
#include <vector>

// kText as a JSON string with its quotes. Quotes, backslashes and control characters are
// escaped; well-formed UTF-8 passes unchanged, and any other byte above 0x7F is taken as
// the Latin-1 character of that code (\u00XX), so the result is always valid JSON.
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
    void Null();

    const std::string& GetText() const;

private:
    void BeginValue();

    std::string m_kText;
    std::vector<bool> m_kFirstInLevel;  // one entry per open object or array
    bool m_bAfterKey = false;
};

#endif
