#include "LocationEngine/CheckPoint/Wayfix_CheckPointResultText.h"

#include <cstdio>

namespace tarvo {

std::string CheckPointResultText::Build(const std::string& value, const std::string& location, const char* algorithm,
                                        const std::string& label, const std::string* stable)
{
    std::string text = "{\"cp\":\"" + Escape(value);
    if (!location.empty()) {
        text += "_" + Escape(location);
    }
    text += "\"";
    if (algorithm != nullptr) {
        text += ",\"algr\":\"" + Escape(algorithm) + "\"";
    }
    text += ",\"label\":\"" + Escape(label) + "\"";
    if (stable != nullptr) {
        text += ",\"stable\":\"" + Escape(*stable) + "\"";
    }
    text += "}";
    return text;
}

std::string CheckPointResultText::Escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20) {
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04x", u);
                out += code;
            } else {
                out += c;
            }
        }
    }
    return out;
}

} // namespace tarvo
