/*
 * Builds JSON text by appending to one string. Each key and value first goes through BeginValue,
 * which decides on the comma from two pieces of state: a stack with one flag per open object or
 * array, and whether a key has just been written. Nesting is not checked, so the caller must pair
 * each Begin with its End and follow each Key with exactly one value.
 */
#include "VoJsonWriter.h"

#include "VoHostText.h"

#include <stdio.h>

namespace
{
void AppendCodeEscape(std::string& kOut, char32_t cPoint)
{
    char acEscape[8];
    snprintf(acEscape, sizeof(acEscape), "\\u%04x", static_cast<unsigned int>(cPoint));
    kOut += acEscape;
}
}

// bReplaced is reset on each call, so a caller that wants the answer for several strings must
// gather it itself.
std::string VoJsonQuote(const std::string& kText, bool& bReplaced)
{
    bReplaced = false;
    std::string kOut = "\"";
    for (char32_t cPoint : VoSystemTextToCodePoints(kText))
    {
        if (VoIsEscapedByte(cPoint))
        {
            cPoint = VO_REPLACEMENT_CHARACTER;
            bReplaced = true;
        }
        switch (cPoint)
        {
        case '"': kOut += "\\\""; break;
        case '\\': kOut += "\\\\"; break;
        case '\n': kOut += "\\n"; break;
        case '\r': kOut += "\\r"; break;
        case '\t': kOut += "\\t"; break;
        case '\b': kOut += "\\b"; break;
        case '\f': kOut += "\\f"; break;
        default:
            // JSON demands escapes only for controls below 0x20, so 0x7F and everything above it
            // go out as UTF-8.
            if (cPoint < 0x20)
                AppendCodeEscape(kOut, cPoint);
            else
                VoAppendUtf8(kOut, cPoint);
        }
    }
    return kOut + "\"";
}

std::string VoJsonQuote(const std::string& kText)
{
    bool bReplaced = false;
    return VoJsonQuote(kText, bReplaced);
}

std::string VoBase64(const std::string& kBytes)
{
    static const char s_acDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string kOut;
    for (size_t st = 0; st < kBytes.size(); st += 3)
    {
        // One to three bytes; a short last group is filled up with zero bits.
        const size_t stTaken = kBytes.size() - st < 3 ? kBytes.size() - st : 3;
        unsigned long ulGroup = 0;
        for (size_t stByte = 0; stByte < 3; ++stByte)
        {
            ulGroup <<= 8;
            // Without the cast, a negative char would be sign-extended and overwrite the bytes
            // already in the group.
            if (stByte < stTaken)
                ulGroup |= static_cast<unsigned char>(kBytes[st + stByte]);
        }
        for (size_t stDigit = 0; stDigit < 4; ++stDigit)
        {
            // n bytes give n + 1 digits and the rest is padding: the single byte "M" (0x4D) gives
            // digits 19 and 16, so "TQ==".
            kOut +=
                stDigit <= stTaken ? s_acDigits[(ulGroup >> (18 - 6 * stDigit)) & 0x3F] : '=';
        }
    }
    return kOut;
}

void VoJsonWriter::BeginValue()
{
    // The key has already put the comma for its member, so its value must not put another.
    if (m_bAfterKey)
    {
        m_bAfterKey = false;
        return;
    }
    // At the top level nothing is separated. Inside a level the first entry only clears the flag:
    // for 1 and 2 in an array, "[1" is followed by ",2".
    if (!m_kFirstInLevel.empty())
    {
        if (!m_kFirstInLevel.back())
            m_kText += ',';
        m_kFirstInLevel.back() = false;
    }
}

void VoJsonWriter::BeginObject()
{
    BeginValue();
    m_kText += '{';
    m_kFirstInLevel.push_back(true);
}

// Needs an open level, as pop_back on an empty vector is undefined. The enclosing level's flag was
// cleared when this object began, so the next sibling gets its comma.
void VoJsonWriter::EndObject()
{
    m_kFirstInLevel.pop_back();
    m_kText += '}';
}

void VoJsonWriter::BeginArray()
{
    BeginValue();
    m_kText += '[';
    m_kFirstInLevel.push_back(true);
}

void VoJsonWriter::EndArray()
{
    m_kFirstInLevel.pop_back();
    m_kText += ']';
}

void VoJsonWriter::Key(const char* pcKey)
{
    BeginValue();
    m_kText += VoJsonQuote(pcKey) + ':';
    m_bAfterKey = true;
}

void VoJsonWriter::String(const std::string& kText)
{
    BeginValue();
    bool bReplaced = false;
    m_kText += VoJsonQuote(kText, bReplaced);
    // Once set, this stays set for the writer's lifetime.
    m_bReplaced = m_bReplaced || bReplaced;
}

void VoJsonWriter::Path(const char* pcKey, bool bHas, const std::string& kPath)
{
    Key(pcKey);
    StringOrNull(bHas, kPath);
    Key((std::string(pcKey) + "Bytes").c_str());
    PathBytes(bHas, kPath);
}

void VoJsonWriter::Paths(const char* pcKey, const std::vector<std::string>& kPaths)
{
    // Two passes over the same list, so that an index in the second array belongs to the same path
    // as in the first.
    for (int iBytes = 0; iBytes < 2; ++iBytes)
    {
        Key(iBytes ? (std::string(pcKey) + "Bytes").c_str() : pcKey);
        BeginArray();
        for (const std::string& kPath : kPaths)
        {
            if (iBytes)
                PathBytes(true, kPath);
            else
                String(kPath);
        }
        EndArray();
    }
}

void VoJsonWriter::PathBytes(bool bHas, const std::string& kPath)
{
    bool bReplaced = false;
    // Quoted only for the flag; the text is thrown away. m_bReplaced is left alone here, as String
    // sets it when it writes the same path.
    if (bHas)
        VoJsonQuote(kPath, bReplaced);
    if (bReplaced)
    {
        BeginValue();
        m_kText += '"' + VoBase64(kPath) + '"';
    }
    else
        Null();
}

void VoJsonWriter::StringOrNull(bool bHas, const std::string& kText)
{
    if (bHas)
        String(kText);
    else
        Null();
}

void VoJsonWriter::Bool(bool bValue)
{
    BeginValue();
    m_kText += bValue ? "true" : "false";
}

void VoJsonWriter::Number(long long llValue)
{
    BeginValue();
    m_kText += std::to_string(llValue);
}

void VoJsonWriter::UnsignedNumber(unsigned long long ullValue)
{
    BeginValue();
    m_kText += std::to_string(ullValue);
}

void VoJsonWriter::Null()
{
    BeginValue();
    m_kText += "null";
}

const std::string& VoJsonWriter::GetText() const
{
    return m_kText;
}

// Counts values written through String; a replacement within a key is not recorded.
bool VoJsonWriter::HasReplacedText() const
{
    return m_bReplaced;
}
