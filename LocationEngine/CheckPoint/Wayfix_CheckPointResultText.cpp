/*
 * Assembles the check-point result as a small JSON object by appending to one string. Values go
 * through the JSON escaper, while the fixed keys are written directly.
 */
#include "LocationEngine/CheckPoint/Wayfix_CheckPointResultText.h"

#include "LocationEngine/Wayfix_JsonEscape.h"

namespace tarvo {

std::string CheckPointResultText::Build(const std::string& value, const std::string& location, const char* algorithm,
                                        const std::string& label, const std::string* stable)
{
    // One buffer, escaped in place: the text is rebuilt on every decision.
    std::string text;
    // Only a starting size: escapes and the optional fields can exceed it, and the string then
    // grows.
    text.reserve(48 + value.size() + location.size() + label.size());
    text += "{\"cp\":\"";
    AppendJsonEscaped(text, value);
    // An empty location drops the underscore too: "12" with "A" gives "12_A", without it just
    // "12".
    if (!location.empty()) {
        text += "_";
        AppendJsonEscaped(text, location);
    }
    text += "\"";
    if (algorithm != nullptr) {
        text += ",\"algr\":\"";
        AppendJsonEscaped(text, algorithm);
        text += "\"";
    }
    text += ",\"label\":\"";
    AppendJsonEscaped(text, label);
    text += "\"";
    if (stable != nullptr) {
        text += ",\"stable\":\"";
        AppendJsonEscaped(text, *stable);
        text += "\"";
    }
    text += "}";
    return text;
}

std::string CheckPointResultText::Escape(const std::string& text)
{
    return JsonEscaped(text);
}

} // namespace tarvo
