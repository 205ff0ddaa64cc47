#ifndef TARVOUTILITY_XMLDEPTH_H
#define TARVOUTILITY_XMLDEPTH_H

// TinyXML's parser (and its node destructor) recurses once per element
// level, so a hostile file nested tens of thousands deep exhausts the stack.
// Documents are measured first and refused beyond this limit; the documents
// read here are a few levels deep.

#include <string>

class TiXmlDocument;

namespace tarvo {

// Deepest element nesting handed to TinyXML (the root element is level 1).
const unsigned int kMaxXmlDepth = 256;

// The deepest element nesting TinyXML reaches parsing text (up to its first
// NUL, as TinyXML reads it), never fewer levels than the parser recurses: it
// follows the parser's reading of quoted attribute values, comments, CDATA,
// declarations, other "<?" and "<!" nodes, character references and, once
// the document is UTF-8, multi-byte characters. Counting stops at the first
// level above limit.
unsigned int XmlNestingDepth(const char* text, unsigned int limit);

// Parses text into document unless it nests deeper than kMaxXmlDepth; false
// (and nothing parsed) when it does. Parse errors are left in document.
bool ParseXmlWithinDepth(TiXmlDocument& document, const std::string& text);

// Reads the file whole and parses it as TiXmlDocument::LoadFile does (line
// ends "\r\n" and "\r" read as "\n"); false when it cannot be loaded, nests
// deeper than kMaxXmlDepth or does not parse.
bool LoadXmlFileWithinDepth(TiXmlDocument& document, const std::string& path);

} // namespace tarvo

#endif
