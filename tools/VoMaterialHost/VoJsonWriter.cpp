#include "VoJsonWriter.h"

#include <stdio.h>

namespace
{
// The length of the well-formed UTF-8 sequence at kText[st], or 0 when none starts there.
size_t Utf8SequenceLength(const std::string& kText, size_t st)
{
    unsigned char ucLead = static_cast<unsigned char>(kText[st]);
    size_t stLength;
    unsigned char ucLow = 0x80;   // range of the byte after the lead
    unsigned char ucHigh = 0xBF;
    if (ucLead >= 0xC2 && ucLead <= 0xDF)
        stLength = 2;
    else if (ucLead >= 0xE0 && ucLead <= 0xEF)
    {
        stLength = 3;
        if (ucLead == 0xE0)
            ucLow = 0xA0;   // no overlong form
        else if (ucLead == 0xED)
            ucHigh = 0x9F;  // no surrogate
    }
    else if (ucLead >= 0xF0 && ucLead <= 0xF4)
    {
        stLength = 4;
        if (ucLead == 0xF0)
            ucLow = 0x90;
        else if (ucLead == 0xF4)
            ucHigh = 0x8F;  // nothing above U+10FFFF
    }
    else
        return 0;
    if (st + stLength > kText.size())
        return 0;
    for (size_t stNext = 1; stNext < stLength; ++stNext)
    {
        unsigned char ucByte = static_cast<unsigned char>(kText[st + stNext]);
        if (ucByte < ucLow || ucByte > ucHigh)
            return 0;
        ucLow = 0x80;
        ucHigh = 0xBF;
    }
    return stLength;
}

void AppendCodeEscape(std::string& kOut, unsigned char ucCode)
{
    char acEscape[8];
    snprintf(acEscape, sizeof(acEscape), "\\u%04x", ucCode);
    kOut += acEscape;
}
}

std::string VoJsonQuote(const std::string& kText)
{
    std::string kOut = "\"";
    for (size_t st = 0; st < kText.size();)
    {
        unsigned char ucChar = static_cast<unsigned char>(kText[st]);
        if (ucChar >= 0x80)
        {
            size_t stLength = Utf8SequenceLength(kText, st);
            if (stLength)
                kOut.append(kText, st, stLength);
            else
                AppendCodeEscape(kOut, ucChar);
            st += stLength ? stLength : 1;
            continue;
        }
        switch (ucChar)
        {
        case '"': kOut += "\\\""; break;
        case '\\': kOut += "\\\\"; break;
        case '\n': kOut += "\\n"; break;
        case '\r': kOut += "\\r"; break;
        case '\t': kOut += "\\t"; break;
        case '\b': kOut += "\\b"; break;
        case '\f': kOut += "\\f"; break;
        default:
            if (ucChar < 0x20)
                AppendCodeEscape(kOut, ucChar);
            else
                kOut += static_cast<char>(ucChar);
        }
        ++st;
    }
    return kOut + "\"";
}

void VoJsonWriter::BeginValue()
{
    if (m_bAfterKey)
    {
        m_bAfterKey = false;
        return;
    }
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
    m_kText += VoJsonQuote(kText);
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

void VoJsonWriter::Null()
{
    BeginValue();
    m_kText += "null";
}

const std::string& VoJsonWriter::GetText() const
{
    return m_kText;
}
