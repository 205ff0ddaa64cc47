#include "support/ParsedXmlDepth.h"

#include <tinyxml.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace sitepos_test {

unsigned int ParsedXmlDepth(const std::string& text)
{
    // The parser may step up to three bytes past a multi-byte character cut
    // by the end: padding keeps it inside the buffer.
    std::string padded(text.c_str());
    padded.append(3, '\0');
    TiXmlDocument document;
    document.Parse(padded.c_str());
    unsigned int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, unsigned int>> pending(1, {&document, 0});
    while (!pending.empty()) {
        const TiXmlNode* node = pending.back().first;
        const unsigned int level = pending.back().second;
        pending.pop_back();
        deepest = std::max(deepest, level);
        for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
            pending.emplace_back(child, level + (child->Type() == TiXmlNode::TINYXML_ELEMENT ? 1 : 0));
        }
    }
    return deepest;
}

} // namespace sitepos_test
