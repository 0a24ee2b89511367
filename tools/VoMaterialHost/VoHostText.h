#ifndef VOHOSTTEXT_H
#define VOHOSTTEXT_H

// The host program's reading of the system's 8-bit text (paths, log entries and system
// messages, command-line arguments) as Unicode, for the reports. posix/ and win32/ each
// implement the reading: on POSIX the text is taken as UTF-8, on Windows as the text of
// the system's code page (CP_ACP); VoHostText.cpp holds what is common.

#include <string>

// The code points that kText stands for. A byte that is no part of a character the
// system's encoding maps one to one comes out as the code point 0xDC00 plus the byte
// (0xDC80 to 0xDCFF): a lone surrogate, which no text converts to, so that two different
// texts never give the same code points and the bytes can be had back. Bytes below 0x80
// always stand for themselves.
std::u32string VoSystemTextToCodePoints(const std::string& kText);

// Appends the UTF-8 form of the code point cPoint (below 0x110000) to kOut.
void VoAppendUtf8(std::string& kOut, char32_t cPoint);

// The code point that stands for an unconvertible byte (0x80 to 0xFF).
inline char32_t VoEscapedByte(unsigned char ucByte)
{
    return static_cast<char32_t>(0xDC00 + ucByte);
}

// Whether cPoint stands for an unconvertible byte.
inline bool VoIsEscapedByte(char32_t cPoint)
{
    return cPoint >= VoEscapedByte(0x80) && cPoint <= VoEscapedByte(0xFF);
}

// Whether a backslash before cPoint would read as the start of an escape where '\\',
// 'x' and 'u' start escapes: before one of those, or before a code point written as an
// escape itself (bEscaped). Such a backslash is written doubled.
inline bool VoStartsLikeEscape(char32_t cPoint, bool bEscaped)
{
    return cPoint == '\\' || cPoint == 'x' || cPoint == 'u' || bEscaped;
}

// kText, the system's text, as a terminal can take it: what a terminal would act on is
// written visibly, as ls and git quote names. A line (up to a line feed, which the
// text's layout needs) that holds a control character or a byte that stands for no
// character is written in UTF-8 with escapes: a control character as \xHH (C0 controls
// and DEL) or \uHHHH (C1 controls), such a byte as \xHH (80 to FF), and a backslash
// that would read as the start of one of those (VoStartsLikeEscape) as \\. Every other
// line is given back as it is.
std::string VoVisibleText(const std::string& kText);

// U+FFFD, which stands for a byte that no character stands for where only characters
// may stand.
const char32_t VO_REPLACEMENT_CHARACTER = 0xFFFD;

#endif
