#ifndef WAYFIX_JSONESCAPE_H
#define WAYFIX_JSONESCAPE_H

#include <cstddef>
#include <string>

namespace tarvo {

// Appends text as the contents of a JSON string: '"' and '\' and the control
// characters below 0x20 are escaped, every other byte is copied, so text
// without them comes out unchanged.
void AppendJsonEscaped(std::string& out, const std::string& text);

// The same as a new text.
std::string JsonEscaped(const std::string& text);

// The escaped form of the longest prefix of text that fits limit bytes once
// escaped, ending after a whole UTF-8 character (a lead byte and the
// continuation bytes that follow it) and a whole escape.
std::string JsonEscapedPrefix(const std::string& text, size_t limit);

} // namespace tarvo

#endif
