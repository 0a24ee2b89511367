/*
 * Parses a narrow form of XML into a tree of VoTestXmlElement and undoes backslash escapes in
 * text. VoParseTestXml runs a Reader, whose Document first checks the whole text as UTF-8 and XML
 * characters, then requires the declaration and reads one root element. Element calls itself for
 * child elements and uses Name and Reference for the smaller pieces, all moving one shared byte
 * position. Failures go through Fail, which records the message and position.
 * VoDecodeTestXmlEscapes is separate and works on code points, not bytes.
 */
#include "VoTestXml.h"

#include "VoTestJson.h"

#include <VoHostText.h>

#include <algorithm>

namespace
{
// The ranges leave out most control characters, the surrogates, U+FFFE and U+FFFF. Used for the
// raw text and again for numeric references, which can name a character the raw text does not
// contain.
bool IsXmlChar(char32_t cPoint)
{
    return cPoint == 0x9 || cPoint == 0xA || cPoint == 0xD ||
        (cPoint >= 0x20 && cPoint <= 0xD7FF) || (cPoint >= 0xE000 && cPoint <= 0xFFFD) ||
        (cPoint >= 0x10000 && cPoint <= 0x10FFFF);
}

// Names are limited to ASCII letters, digits and a few signs; a digit, '-' or '.' cannot come
// first.
bool IsNameChar(char cChar, bool bFirst)
{
    return (cChar >= 'a' && cChar <= 'z') || (cChar >= 'A' && cChar <= 'Z') || cChar == '_' ||
        cChar == ':' ||
        (!bFirst && ((cChar >= '0' && cChar <= '9') || cChar == '-' || cChar == '.'));
}

// The code points of well-formed UTF-8; false on anything else.
bool DecodeUtf8(const std::string& kText, std::u32string& kPoints)
{
    // Each step moves by the length of the decoded sequence; a length of 0 must end the loop, or
    // it would never advance.
    for (size_t st = 0; st < kText.size();)
    {
        char32_t cPoint = 0;
        const size_t stLength = VoDecodeTestUtf8(kText, st, cPoint);
        if (stLength == 0)
            return false;
        kPoints += cPoint;
        st += stLength;
    }
    return true;
}

class Reader
{
public:
    explicit Reader(const std::string& kText) : m_kText(kText) {}

    bool Document(VoTestXmlElement& kRoot, std::string& kError)
    {
        std::u32string kPoints;
        // Checking everything up front lets the later methods work on single bytes: in well-formed
        // UTF-8 no byte of a longer sequence can be mistaken for '<', '&' or a quote. Errors found
        // here report byte 0, as the position has not moved yet.
        if (!DecodeUtf8(m_kText, kPoints))
            return Fail("the text is not well-formed UTF-8", kError);
        for (char32_t cPoint : kPoints)
        {
            if (!IsXmlChar(cPoint))
                return Fail("a character XML cannot hold: " + std::to_string(cPoint), kError);
        }
        const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        // The declaration must match byte for byte from the very start, so single quotes, another
        // encoding name or leading space are refused.
        if (m_kText.compare(0, kDeclaration.size(), kDeclaration) != 0)
            return Fail("no XML declaration", kError);
        m_st = kDeclaration.size();
        Space();
        if (!Element(kRoot, 0, kError))
            return false;
        Space();
        return m_st == m_kText.size() || Fail("text after the root element", kError);
    }

private:
    bool Fail(const std::string& kWhy, std::string& kError)
    {
        // Writes only into an empty kError, so the first failure is the one kept. Returning false
        // lets callers report and leave in one statement.
        if (kError.empty())
            kError = kWhy + " (byte " + std::to_string(m_st) + ")";
        return false;
    }

    void Space()
    {
        while (m_st < m_kText.size() &&
            (m_kText[m_st] == ' ' || m_kText[m_st] == '\t' || m_kText[m_st] == '\n' ||
                m_kText[m_st] == '\r'))
            ++m_st;
    }

    bool Name(std::string& kName)
    {
        size_t stStart = m_st;
        while (m_st < m_kText.size() && IsNameChar(m_kText[m_st], m_st == stStart))
            ++m_st;
        kName = m_kText.substr(stStart, m_st - stStart);
        return !kName.empty();
    }

    // A reference after '&', decoded into kOut.
    bool Reference(std::string& kOut, std::string& kError)
    {
        size_t stEnd = m_kText.find(';', m_st);
        // The limit of 10 characters also bounds the number below: at most "#x" with 8 hex digits
        // or "#" with 9 decimal ones, which fits 32 bits, so std::stoul cannot overflow and the
        // casts to char32_t lose nothing.
        if (stEnd == std::string::npos || stEnd - m_st > 10)
            return Fail("an unterminated reference", kError);
        const std::string kBody = m_kText.substr(m_st, stEnd - m_st);
        m_st = stEnd + 1;
        const char* apcNames[] = {"amp", "lt", "gt", "quot", "apos"};
        const char acChars[] = {'&', '<', '>', '"', '\''};
        for (size_t st = 0; st < 5; ++st)
        {
            if (kBody == apcNames[st])
            {
                kOut += acChars[st];
                return true;
            }
        }
        if (kBody.size() < 2 || kBody[0] != '#')
            return Fail("an unknown entity " + kBody, kError);
        const bool bHex = kBody[1] == 'x';
        const std::string kDigits = kBody.substr(bHex ? 2 : 1);
        if (kDigits.empty() ||
            kDigits.find_first_not_of(bHex ? "0123456789abcdefABCDEF" : "0123456789") !=
                std::string::npos)
            return Fail("a bad character reference " + kBody, kError);
        unsigned long ulPoint = std::stoul(kDigits, 0, bHex ? 16 : 10);
        // "&#0;" passes the digit checks but is stopped here.
        if (!IsXmlChar(static_cast<char32_t>(ulPoint)))
            return Fail("a reference to a character XML cannot hold: " + kBody, kError);
        VoAppendUtf8(kOut, static_cast<char32_t>(ulPoint));
        return true;
    }

    bool Element(VoTestXmlElement& kElement, int iDepth, std::string& kError)
    {
        // Bounds the recursion; the root has depth 0. The position must be at the '<' of the start
        // tag.
        if (iDepth > 50 || m_st >= m_kText.size() || m_kText[m_st] != '<')
            return Fail("no element", kError);
        ++m_st;
        if (!Name(kElement.m_kName))
            return Fail("an element without a name", kError);
        for (;;)
        {
            // Remembers where the last item ended, so that an attribute with no white space before
            // it is refused, as in <a b="1"c="2">.
            size_t stBefore = m_st;
            Space();
            if (m_kText.compare(m_st, 2, "/>") == 0)
            {
                m_st += 2;
                return true;
            }
            if (m_st < m_kText.size() && m_kText[m_st] == '>')
            {
                ++m_st;
                break;
            }
            std::string kName;
            if (m_st == stBefore || !Name(kName))
                return Fail("a bad attribute", kError);
            if (kElement.m_kAttributes.end() !=
                std::find_if(kElement.m_kAttributes.begin(), kElement.m_kAttributes.end(),
                    [&](const std::pair<std::string, std::string>& kAttribute) {
                        return kAttribute.first == kName;
                    }))
                return Fail("a repeated attribute " + kName, kError);
            if (m_kText.compare(m_st, 1, "=") != 0 || m_st + 1 >= m_kText.size() ||
                (m_kText[m_st + 1] != '"' && m_kText[m_st + 1] != '\''))
                return Fail("an attribute without a quoted value", kError);
            const char cQuote = m_kText[m_st + 1];
            m_st += 2;
            std::string kValue;
            while (m_st < m_kText.size() && m_kText[m_st] != cQuote)
            {
                char cChar = m_kText[m_st++];
                if (cChar == '<')
                    return Fail("'<' in an attribute value", kError);
                if (cChar == '&')
                {
                    if (!Reference(kValue, kError))
                        return false;
                }
                else
                    kValue += cChar == '\t' || cChar == '\n' || cChar == '\r' ? ' ' : cChar;
            }
            if (m_st >= m_kText.size())
                return Fail("an unterminated attribute value", kError);
            ++m_st;
            kElement.m_kAttributes.emplace_back(kName, kValue);
        }
        for (;;)
        {
            if (m_st >= m_kText.size())
                return Fail("an element " + kElement.m_kName + " that does not end", kError);
            // The tests for "</", "<!" and "<?" must come before the one for a plain '<', which
            // would take them for a child element.
            if (m_kText.compare(m_st, 2, "</") == 0)
            {
                m_st += 2;
                std::string kName;
                if (!Name(kName) || kName != kElement.m_kName)
                    return Fail("an end tag that does not match " + kElement.m_kName, kError);
                Space();
                if (m_kText.compare(m_st, 1, ">") != 0)
                    return Fail("a bad end tag", kError);
                ++m_st;
                return true;
            }
            if (m_kText.compare(m_st, 2, "<!") == 0 || m_kText.compare(m_st, 2, "<?") == 0)
                return Fail("a comment, section or instruction", kError);
            if (m_kText[m_st] == '<')
            {
                kElement.m_kChildren.emplace_back();
                // The reference to the new child stays valid during the call, because the
                // recursion adds only to the child's own list, not to this one.
                if (!Element(kElement.m_kChildren.back(), iDepth + 1, kError))
                    return false;
                continue;
            }
            char cChar = m_kText[m_st++];
            if (cChar == '&')
            {
                if (!Reference(kElement.m_kText, kError))
                    return false;
            }
            else if (cChar == '>' && m_st >= 3 && m_kText.compare(m_st - 3, 3, "]]>") == 0)
                return Fail("]]> in character data", kError);
            else
                kElement.m_kText += cChar;
        }
    }

    const std::string& m_kText;
    size_t m_st = 0;
};

// Reads exactly stDigits digits, upper case only. The result means something only when bGood is
// true; too few code points or a bad digit clear it.
unsigned int HexValue(const std::u32string& kPoints, size_t st, size_t stDigits, bool& bGood)
{
    unsigned int uiValue = 0;
    bGood = st + stDigits <= kPoints.size();
    for (size_t stDigit = 0; bGood && stDigit < stDigits; ++stDigit)
    {
        char32_t cDigit = kPoints[st + stDigit];
        unsigned int uiDigit = cDigit >= '0' && cDigit <= '9' ? cDigit - '0'
            : cDigit >= 'A' && cDigit <= 'F'                  ? cDigit - 'A' + 10
                                                              : 16;
        bGood = uiDigit < 16;
        uiValue = uiValue * 16 + uiDigit;
    }
    return uiValue;
}
}

// An absent attribute and one with an empty value give the same result.
std::string VoTestXmlElement::Attribute(const std::string& kName) const
{
    for (const auto& kAttribute : m_kAttributes)
    {
        if (kAttribute.first == kName)
            return kAttribute.second;
    }
    return "";
}

// Looks at direct children only, in document order. The pointers refer into this element's own
// list, so they hold only while the element lives and that list is unchanged.
std::vector<const VoTestXmlElement*> VoTestXmlElement::Children(const std::string& kName) const
{
    std::vector<const VoTestXmlElement*> kFound;
    for (const VoTestXmlElement& kChild : m_kChildren)
    {
        if (kChild.m_kName == kName)
            kFound.push_back(&kChild);
    }
    return kFound;
}

bool VoParseTestXml(const std::string& kText, VoTestXmlElement& kRoot, std::string& kError)
{
    kRoot = VoTestXmlElement();
    // Needed because Fail does not replace a message already there: an old one would hide the new
    // failure.
    kError.clear();
    return Reader(kText).Document(kRoot, kError);
}

std::u32string VoDecodeTestXmlEscapes(const std::string& kText)
{
    std::u32string kPoints;
    std::u32string kOut;
    // Bad UTF-8 yields a fixed text in place of an error, so a comparison with the expected string
    // shows the cause.
    if (!DecodeUtf8(kText, kPoints))
        return U"(not UTF-8)";
    for (size_t st = 0; st < kPoints.size(); ++st)
    {
        bool bGood = false;
        if (kPoints[st] == '\\' && st + 1 < kPoints.size())
        {
            const char32_t cNext = kPoints[st + 1];
            // The doubled backslash is taken first and both characters are used up, so \\x41 gives
            // a backslash followed by the plain text x41.
            if (cNext == '\\')
            {
                kOut += '\\';
                ++st;
                continue;
            }
            unsigned int uiValue = HexValue(kPoints, st + 2, cNext == 'x' ? 2 : 4, bGood);
            // HexValue also runs for other letters, so both the letter and bGood must be checked.
            // If either fails, the backslash is copied as it stands.
            if ((cNext == 'x' || cNext == 'u') && bGood)
            {
                kOut += cNext == 'x' ? static_cast<char32_t>(0xDC00 + uiValue) : uiValue;
                st += cNext == 'x' ? 3 : 5;
                continue;
            }
        }
        kOut += kPoints[st];
    }
    return kOut;
}
