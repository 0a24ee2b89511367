/*
 * Parses JSON text into a VoTestJson tree by recursive descent and lets tests look values up in
 * it. VoParseTestJson empties the result and runs a Reader, whose Document calls Value, which
 * calls itself for each array item or object member. All the reading methods share one position in
 * the text and advance it past what they accept, so each relies on the one before having stopped
 * at the right byte. VoDecodeTestUtf8 stands apart from the Reader: it checks and decodes a single
 * UTF-8 sequence.
 */
#include "VoTestJson.h"

#include <VoHostText.h>

namespace
{
// Keeps a reference to the text, so the string must outlive the reader. Document does not set the
// position back to 0, so one Reader serves one call.
class Reader
{
public:
    explicit Reader(const std::string& kText) : m_kText(kText) {}

    bool Document(VoTestJson& kValue, std::string& kError)
    {
        bool bRead = Value(kValue, 0);
        Space();
        // Value stops right after the first value, so only reaching the end of the text proves
        // nothing follows it: "1 2" reads 1, stops at byte 2 and is refused.
        if (bRead && m_st == m_kText.size())
            return true;
        kError = "not one JSON value, at byte " + std::to_string(m_st);
        return false;
    }

private:
    void Space()
    {
        while (m_st < m_kText.size() &&
            (m_kText[m_st] == ' ' || m_kText[m_st] == '\t' || m_kText[m_st] == '\n' ||
                m_kText[m_st] == '\r'))
            ++m_st;
    }

    bool Literal(const char* pcWord)
    {
        const std::string kWord = pcWord;
        if (m_kText.compare(m_st, kWord.size(), kWord) != 0)
            return false;
        m_st += kWord.size();
        return true;
    }

    bool Hex(unsigned int& uiValue)
    {
        // On failure m_st is left at the offending character; a caller that wants to go on must
        // restore it.
        uiValue = 0;
        for (int i = 0; i < 4; ++i, ++m_st)
        {
            if (m_st >= m_kText.size())
                return false;
            char cChar = m_kText[m_st];
            unsigned int uiDigit = cChar >= '0' && cChar <= '9' ? cChar - '0'
                : cChar >= 'a' && cChar <= 'f'                  ? cChar - 'a' + 10
                : cChar >= 'A' && cChar <= 'F'                  ? cChar - 'A' + 10
                                                                : 16;
            if (uiDigit == 16)
                return false;
            uiValue = uiValue * 16 + uiDigit;
        }
        return true;
    }

    bool String(std::string& kOut)
    {
        if (m_st >= m_kText.size() || m_kText[m_st] != '"')
            return false;
        ++m_st;
        kOut.clear();
        while (m_st < m_kText.size())
        {
            // The unsigned type matters: as a negative char, a UTF-8 byte of 0x80 or more would
            // pass for a control character in the test below 0x20.
            unsigned char ucChar = static_cast<unsigned char>(m_kText[m_st++]);
            if (ucChar == '"')
                return true;
            if (ucChar < 0x20)
                return false;
            if (ucChar != '\\')
            {
                kOut += static_cast<char>(ucChar);
                continue;
            }
            if (m_st >= m_kText.size())
                return false;
            char cEscape = m_kText[m_st++];
            // The two strings run in parallel: 'n' is at index 5 of kSimple, and index 5 of
            // kMeaning is the newline.
            const std::string kSimple = "\"\\/bfnrt";
            const std::string kMeaning = "\"\\/\b\f\n\r\t";
            size_t stAt = kSimple.find(cEscape);
            if (stAt != std::string::npos)
            {
                kOut += kMeaning[stAt];
                continue;
            }
            unsigned int uiUnit = 0;
            if (cEscape != 'u' || !Hex(uiUnit))
                return false;
            char32_t cPoint = uiUnit;
            unsigned int uiLow = 0;
            if (uiUnit >= 0xD800 && uiUnit <= 0xDBFF && m_kText.compare(m_st, 2, "\\u") == 0)
            {
                size_t stBack = m_st;
                m_st += 2;
                if (Hex(uiLow) && uiLow >= 0xDC00 && uiLow <= 0xDFFF)
                    cPoint = 0x10000 + ((uiUnit - 0xD800) << 10) + (uiLow - 0xDC00);
                else
                    m_st = stBack;
            }
            VoAppendUtf8(kOut, cPoint);
        }
        return false;
    }

    bool Value(VoTestJson& kValue, int iDepth)
    {
        // Bounds the recursion, so deeply nested input fails instead of exhausting the stack. The
        // outermost value has depth 0.
        if (iDepth > 100)
            return false;
        Space();
        if (m_st >= m_kText.size())
            return false;
        char cChar = m_kText[m_st];
        if (cChar == '{' || cChar == '[')
        {
            const bool bObject = cChar == '{';
            kValue.m_eType = bObject ? VoTestJson::OBJECT : VoTestJson::ARRAY;
            ++m_st;
            Space();
            // The empty container is handled before the loop because the loop demands an item
            // after every comma; that is also what refuses "[1,]".
            if (m_st < m_kText.size() && m_kText[m_st] == (bObject ? '}' : ']'))
            {
                ++m_st;
                return true;
            }
            for (;;)
            {
                VoTestJson kItem;
                std::string kKey;
                if (bObject)
                {
                    Space();
                    if (!String(kKey))
                        return false;
                    Space();
                    if (m_st >= m_kText.size() || m_kText[m_st++] != ':')
                        return false;
                }
                if (!Value(kItem, iDepth + 1))
                    return false;
                if (bObject)
                    kValue.m_kMembers.emplace_back(kKey, kItem);
                else
                    kValue.m_kItems.push_back(kItem);
                Space();
                if (m_st >= m_kText.size())
                    return false;
                char cNext = m_kText[m_st++];
                if (cNext == (bObject ? '}' : ']'))
                    return true;
                if (cNext != ',')
                    return false;
            }
        }
        if (cChar == '"')
        {
            kValue.m_eType = VoTestJson::STRING;
            return String(kValue.m_kText);
        }
        if (Literal("true") || Literal("false"))
        {
            kValue.m_eType = VoTestJson::BOOLEAN;
            // Both words end in 'e', so the letter before it decides: "ue" is true, "se" is false.
            kValue.m_kText =
                m_kText[m_st - 1] == 'e' && m_kText[m_st - 2] == 'u' ? "true" : "false";
            return true;
        }
        // The type is not set here: null relies on kValue arriving freshly constructed, with type
        // NUL.
        if (Literal("null"))
            return true;
        size_t stStart = m_st;
        if (m_st < m_kText.size() && m_kText[m_st] == '-')
            ++m_st;
        while (m_st < m_kText.size() && m_kText[m_st] >= '0' && m_kText[m_st] <= '9')
            ++m_st;
        // Refuses an empty run of digits and a lone minus; any unexpected character ends here too.
        // In "1.5" only "1" is taken, and the caller then fails on the dot.
        if (m_st == stStart || (m_st == stStart + 1 && m_kText[stStart] == '-'))
            return false;
        kValue.m_eType = VoTestJson::NUMBER;
        kValue.m_kText = m_kText.substr(stStart, m_st - stStart);
        return true;
    }

    const std::string& m_kText;
    size_t m_st = 0;
};

// One shared null value that lives as long as the program, so lookups can return a reference and
// be chained through absent members without a check at each step.
const VoTestJson& Missing()
{
    static const VoTestJson s_kNull;
    return s_kNull;
}
}

const VoTestJson& VoTestJson::operator[](const std::string& kKey) const
{
    // Repeated keys are all kept in the order read; the first one wins here.
    for (const auto& kMember : m_kMembers)
    {
        if (kMember.first == kKey)
            return kMember.second;
    }
    return Missing();
}

const VoTestJson& VoTestJson::operator[](size_t stIndex) const
{
    return stIndex < m_kItems.size() ? m_kItems[stIndex] : Missing();
}

size_t VoDecodeTestUtf8(const std::string& kText, size_t st, char32_t& cPoint)
{
    if (st >= kText.size())
        return 0;
    const unsigned char ucLead = static_cast<unsigned char>(kText[st]);
    const size_t stLength = ucLead < 0x80  ? 1
        : ucLead >= 0xC2 && ucLead <= 0xDF ? 2
        : ucLead >= 0xE0 && ucLead <= 0xEF ? 3
        : ucLead >= 0xF0 && ucLead <= 0xF4 ? 4
                                           : 0;
    if (stLength == 0 || stLength > kText.size() - st)
        return 0;
    // The mask strips the length bits of the lead byte: E2 82 AC has length 3, so 0xE2 & 0x0F = 2,
    // and adding six bits per following byte gives 0x82, then 0x20AC.
    cPoint = stLength == 1 ? ucLead : ucLead & (0x7F >> stLength);
    for (size_t stNext = 1; stNext < stLength; ++stNext)
    {
        const unsigned char ucByte = static_cast<unsigned char>(kText[st + stNext]);
        if ((ucByte & 0xC0) != 0x80)
            return 0;
        cPoint = (cPoint << 6) | (ucByte & 0x3F);
    }
    // Indexed by sequence length, the smallest code point that needs that many bytes. E0 80 80
    // decodes to 0, below 0x800, and is refused as overlong.
    const char32_t acSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cPoint < acSmallest[stLength] || cPoint > 0x10FFFF ||
        (cPoint >= 0xD800 && cPoint <= 0xDFFF))
        return 0;
    return stLength;
}

bool VoParseTestJson(const std::string& kText, VoTestJson& kValue, std::string& kError)
{
    // Clears what an earlier parse left, since Value appends to the item and member lists. After a
    // failure kValue may hold the part read so far.
    kValue = VoTestJson();
    return Reader(kText).Document(kValue, kError);
}
