#ifndef WAYFIX_RESULTCLASSIFIER_H
#define WAYFIX_RESULTCLASSIFIER_H

#include <cstdint>
#include <map>
#include <string>

namespace tarvo {

// Tally of the voted check-point values.
class ResultClassifier {
public:
    void add(std::string& value);
    // {} when empty, else {{"value":share},...} in value order, each share
    // the value's count over the total.
    std::string output();
    void clear();

    const std::map<std::string, int32_t>& Counts() const { return m_counts; }
    int32_t Total() const { return m_total; }

private:
    std::map<std::string, int32_t> m_counts;  // ascending by value
    int32_t m_total = 0;
};

} // namespace tarvo

#endif
