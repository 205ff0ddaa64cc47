/*
 * Counts how often each value was added and writes the counts as shares of the total. add and
 * clear change the map and the total together, so the total stays the sum of the counts.
 */
#include "LocationEngine/CheckPoint/Wayfix_ResultClassifier.h"

#include "LocationEngine/Wayfix_JsonEscape.h"
#include "Utility/TarvoUtility_StringHelper.h"

namespace tarvo {

void ResultClassifier::add(std::string& value)
{
    ++m_counts[value];
    ++m_total;
}

std::string ResultClassifier::output()
{
    // Guards the division below. After adding A twice and B once, the shares are 2/3 and 1/3.
    if (m_total == 0) {
        return "{}";
    }
    std::string text = "{";
    bool first = true;
    for (const auto& entry : m_counts) {
        if (!first) {
            text += ",";
        }
        first = false;
        const float share = static_cast<float>(entry.second) / static_cast<float>(m_total);
        text += "{\"";
        AppendJsonEscaped(text, entry.first);
        text += "\":";
        text += StringHelper::FromFloat(share);
        text += "}";
    }
    text += "}";
    return text;
}

void ResultClassifier::clear()
{
    m_total = 0;
    m_counts.clear();
}

} // namespace tarvo
