#include "Utility/TarvoUtility_TableBase.h"

#include <cstddef>
#include <cstring>
#include <iterator>

#include "Utility/TarvoUtility_Assert.h"

namespace tarvo {

AttributeRecord::~AttributeRecord()
{
    SafeReleaseSetNull(m_parent);
}

AttributeRecordMap::~AttributeRecordMap()
{
    m_fields.clear();
}

unsigned int AttributeRecordMap::GetFieldCount()
{
    return static_cast<unsigned int>(m_fields.size());
}

std::string AttributeRecordMap::GetFieldNameByIndex(unsigned int index)
{
    if (index >= m_fields.size()) {
        return std::string();
    }
    // Map iterators only move step by step, so the cost grows with index, and a loop over all
    // fields takes quadratic time.
    return std::next(m_fields.begin(), index)->first;
}

std::string AttributeRecordMap::GetValueByIndex(unsigned int index)
{
    if (index >= m_fields.size()) {
        return std::string();
    }
    return std::next(m_fields.begin(), index)->second;
}

std::string AttributeRecordMap::GetValue(const char* name)
{
    if (name == nullptr) {
        return std::string();
    }
    auto it = m_fields.find(name);
    // A missing name and a field with an empty value look the same to the caller.
    return it == m_fields.end() ? std::string() : it->second;
}

bool AttributeRecordMap::AddField(const char* name)
{
    return AddValue(name, "");
}

bool AttributeRecordMap::AddValue(const char* name, const char* value)
{
    if (name == nullptr || value == nullptr) {
        return false;
    }
    return m_fields.emplace(name, value).second;
}

void AttributeRecordMap::ParserStringToAttrtubeMap(const char* packed, unsigned int size, AttributeRecordMap* map)
{
    if (packed == nullptr || map == nullptr) {
        return;
    }
    const char* pos = packed;
    const char* end = packed + size;
    while (pos < end) {
        // The search is bounded by end, so the bytes need no NUL after the last field.
        const char* nameEnd = static_cast<const char*>(std::memchr(pos, 0, static_cast<size_t>(end - pos)));
        // A name whose NUL is the last byte has no value to read. Fields added before this point
        // stay in the map.
        if (nameEnd == nullptr || nameEnd + 1 >= end) {
            return;
        }
        const char* value = nameEnd + 1;
        const char* valueEnd = static_cast<const char*>(std::memchr(value, 0, static_cast<size_t>(end - value)));
        if (valueEnd == nullptr) {
            return;
        }
        map->AddValue(pos, value);
        // For the four bytes k, NUL, v, NUL, valueEnd is at offset 3, so pos reaches end and the
        // loop stops.
        pos = valueEnd + 1;
    }
}

unsigned int AttributeRecordMap::AttrtubeMapParserToStringSize(AttributeRecordMap& map)
{
    // The fields are walked in map order directly: asking for them by index
    // would walk the map from its start for every field.
    unsigned int length = 0;
    for (const auto& field : map.m_fields) {
        length += static_cast<unsigned int>(field.first.size()) + 1 + static_cast<unsigned int>(field.second.size()) + 1;
    }
    return length;
}

unsigned int AttributeRecordMap::AttrtubeMapParserToString(char** attrstr, AttributeRecordMap& map)
{
    if (attrstr == nullptr) {
        return 0;
    }
    const std::ptrdiff_t attributelen = AttrtubeMapParserToStringSize(map);
    if (attributelen == 0) {
        return 0;
    }
    char* curattrstr = new char[attributelen]();
    *attrstr = curattrstr;
    for (const auto& field : map.m_fields) {
        std::memcpy(curattrstr, field.first.c_str(), field.first.size() + 1);
        curattrstr += field.first.size() + 1;
        std::memcpy(curattrstr, field.second.c_str(), field.second.size() + 1);
        curattrstr += field.second.size() + 1;
    }
    TVO_ASSERT(curattrstr - *attrstr == attributelen);
    return static_cast<unsigned int>(attributelen);
}

} // namespace tarvo
