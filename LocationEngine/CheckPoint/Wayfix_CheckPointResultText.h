#ifndef WAYFIX_CHECKPOINTRESULTTEXT_H
#define WAYFIX_CHECKPOINTRESULTTEXT_H

#include <string>

namespace tarvo {

// The check-point result texts handed to the target state.
class CheckPointResultText {
public:
    // {"cp":"value[_location]"[,"algr":"algorithm"],"label":"label"[,"stable":"stable"]}.
    // algorithm and stable are left out when null.
    static std::string Build(const std::string& value, const std::string& location, const char* algorithm,
                             const std::string& label, const std::string* stable);

    // The text as the inside of a JSON string: building data may hold quotes,
    // backslashes and control characters.
    static std::string Escape(const std::string& text);
};

} // namespace tarvo

#endif
