#ifndef TARVOUTILITY_TABLEBASE_H
#define TARVOUTILITY_TABLEBASE_H

#include <map>
#include <string>

#include "Utility/TarvoUtility_Object.h"

namespace tarvo {

class AttributeRecord;

// A table of attribute records; this base holds none and answers "nothing".
class AttributeTable : public SharedObject {
public:
    AttributeTable() = default;
    ~AttributeTable() override {}

    virtual unsigned int GetRecordCount() { return 0; }

    AttributeRecord* GetRecord(const char*) { return nullptr; }
    AttributeRecord* GetRecordByIndex(unsigned int) { return nullptr; }
    int GetRecordIndex(const char*) { return 0; }
    std::string GetValueByIndex(unsigned int, unsigned int) { return std::string(); }
    std::string GetValue(unsigned int, const char*) { return std::string(); }
    std::string GetFieldNameByIndex(unsigned int) { return std::string(); }
    unsigned int GetFieldCount() { return 0; }
    bool ExecuteCommand(const char*) { return false; }
};

// A record of named text fields; this base has none.
class AttributeRecord : public SharedObject {
public:
    AttributeRecord() = default;
    ~AttributeRecord() override;

    virtual unsigned int GetFieldCount() { return 0; }
    virtual std::string GetFieldNameByIndex(unsigned int) { return std::string(); }
    virtual std::string GetValueByIndex(unsigned int) { return std::string(); }
    virtual std::string GetValue(const char*) { return std::string(); }

    AttributeTable* GetParentTable() const { return m_parent; }

protected:
    AttributeTable* m_parent = nullptr;  // released with the record

private:
    AttributeRecord(const AttributeRecord&) = delete;
    AttributeRecord& operator=(const AttributeRecord&) = delete;
};

// Fields kept in byte-wise name order. The packed form is, field after field
// in that order, the name, a NUL, the value and a NUL.
class AttributeRecordMap : public AttributeRecord {
public:
    AttributeRecordMap() = default;
    ~AttributeRecordMap() override;

    unsigned int GetFieldCount() override;
    std::string GetFieldNameByIndex(unsigned int index) override;
    std::string GetValueByIndex(unsigned int index) override;
    std::string GetValue(const char* name) override;

    // Both refuse (false) a name that is already there and keep its value.
    bool AddField(const char* name);
    bool AddValue(const char* name, const char* value);

    // Reads size bytes of packed fields into map; a repeated name keeps its
    // first value, and a field cut off by the end of the bytes is dropped.
    static void ParserStringToAttrtubeMap(const char* packed, unsigned int size, AttributeRecordMap* map);
    static unsigned int AttrtubeMapParserToStringSize(AttributeRecordMap& map);
    // *packed receives a new[] buffer of the returned length (none for 0).
    static unsigned int AttrtubeMapParserToString(char** packed, AttributeRecordMap& map);

private:
    std::map<std::string, std::string> m_fields;
};

} // namespace tarvo

#endif
