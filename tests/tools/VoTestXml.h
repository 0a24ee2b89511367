#ifndef VOTESTXML_H
#define VOTESTXML_H

// A strict reader of the XML the host program writes: an XML declaration, then elements
// with attributes, character data, the five predefined entities and character
// references. Any text that breaks XML 1.0's rules for those (malformed UTF-8, a
// character XML cannot hold, a bad reference, unbalanced or repeated names, anything
// after the root element) is refused; comments, CDATA sections, processing instructions
// and document types, which the host never writes, are refused too.

#include <string>
#include <utility>
#include <vector>

struct VoTestXmlElement
{
    std::string m_kName;
    std::vector<std::pair<std::string, std::string>> m_kAttributes;  // values decoded
    std::string m_kText;  // the decoded character data directly inside, joined
    std::vector<VoTestXmlElement> m_kChildren;

    // The attribute's value; empty when there is none.
    std::string Attribute(const std::string& kName) const;
    // The children named kName, in order.
    std::vector<const VoTestXmlElement*> Children(const std::string& kName) const;
};

bool VoParseTestXml(const std::string& kText, VoTestXmlElement& kRoot, std::string& kError);

// The code points that the host's XML escapes stand for (VoXmlText's scheme read back):
// \xHH a byte that stands for no character (U+DC00 plus the byte, as
// VoSystemTextToCodePoints gives it), \uHHHH a character, \\ a backslash. kText is
// decoded UTF-8.
std::u32string VoDecodeTestXmlEscapes(const std::string& kText);

#endif
