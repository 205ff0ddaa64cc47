/*
 * Turns text into the contents of a JSON string, whole or cut to a byte limit. A single appending
 * routine holds the escape rules, and the other two functions build on it, so a cut text is
 * escaped exactly like an uncut one.
 */
#include "LocationEngine/Wayfix_JsonEscape.h"

#include <cstdio>

#include "Utility/TarvoUtility_StringHelper.h"

namespace tarvo {

void AppendJsonEscaped(std::string& out, const std::string& text)
{
    for (const char c : text) {
        // Tested unsigned: where char is signed, a UTF-8 byte such as 0xC3 would be negative and
        // pass for a control character.
        const unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(byte));
                out += escaped;
            } else {
                out += c;
            }
            break;
        }
    }
}

std::string JsonEscaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    AppendJsonEscaped(out, text);
    return out;
}

std::string JsonEscapedPrefix(const std::string& text, size_t limit)
{
    std::string out;
    std::string unit;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start + 1;
        const size_t length = StringHelper::Utf8SequenceLength(static_cast<unsigned char>(text[start]));
        while (end < text.size() && end - start < length &&
               (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            ++end;
        }
        unit.clear();
        AppendJsonEscaped(unit, text.substr(start, end - start));
        // With limit 3, a"b yields a\" since the quote costs two bytes and b would be the fourth.
        if (out.size() + unit.size() > limit) {
            break;
        }
        out += unit;
        start = end;
    }
    return out;
}

} // namespace tarvo
