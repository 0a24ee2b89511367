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

std::string VoJsonQuote(const std::string& kText)
{
    std::string kOut = "\"";
    for (char32_t cPoint : VoSystemTextToCodePoints(kText))
    {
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
            if (cPoint < 0x20 || (cPoint >= 0xD800 && cPoint <= 0xDFFF))
                AppendCodeEscape(kOut, cPoint);
            else
                VoAppendUtf8(kOut, cPoint);
        }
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
