#include "LocationEngine/CheckPoint/Wayfix_CheckPointResultText.h"

#include "LocationEngine/Wayfix_JsonEscape.h"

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
    return JsonEscaped(text);
}

} // namespace tarvo
