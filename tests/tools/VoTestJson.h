#ifndef VOTESTJSON_H
#define VOTESTJSON_H

// A strict reader of one JSON text, for the tests of the host program's output: any text
// that is not one well-formed JSON value is refused (numbers are integers, the only ones
// the host writes).

#include <string>
#include <utility>
#include <vector>

struct VoTestJson
{
    enum Type
    {
        NUL,
        BOOLEAN,
        NUMBER,
        STRING,
        ARRAY,
        OBJECT
    };
    Type m_eType = NUL;
    std::string m_kText;  // a string's UTF-8 (a lone surrogate in its 3-byte form), a
                          // number's digits, "true" or "false"
    std::vector<VoTestJson> m_kItems;
    std::vector<std::pair<std::string, VoTestJson>> m_kMembers;

    // The member kKey of an object; a null value when there is none.
    const VoTestJson& operator[](const std::string& kKey) const;
    const VoTestJson& operator[](size_t stIndex) const;
    bool IsNull() const { return m_eType == NUL; }
};

// The length of the well-formed UTF-8 sequence at kText[st] and its code point in
// cPoint; 0 when none starts there (overlong forms, surrogates, code points beyond
// U+10FFFF, cut sequences).
size_t VoDecodeTestUtf8(const std::string& kText, size_t st, char32_t& cPoint);

// Reads kText; false with kError (and where) when it is not one JSON value.
bool VoParseTestJson(const std::string& kText, VoTestJson& kValue, std::string& kError);

#endif
