/*
 * Builds JSON string contents byte by byte: JsonEscaped wraps AppendJsonEscaped, which adds to
 * whatever the output already holds.
 */
#include "LocationEngine/Wayfix_JsonEscape.h"

#include <cstdio>

namespace tarvo {

void AppendJsonEscaped(std::string& out, const std::string& text)
{
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test below
        // 0x20; the unsigned value keeps UTF-8 text intact.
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

} // namespace tarvo
