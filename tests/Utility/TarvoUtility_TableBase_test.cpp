/*
 * Checks a map of named text fields, its packed byte form and the default answers of a table.
 * Fields go in through AddValue or AddField and come back sorted by name, which also fixes their
 * order in the packed form. That form is a run of names and values, each closed by a zero byte,
 * and it is read back within a given size.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Utility/TarvoUtility_TableBase.h"

using tarvo::AttributeRecordMap;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Collects the pairs in index order, so one comparison checks names, values, sorting and count
// together.
Fields FieldsOf(AttributeRecordMap& map)
{
    Fields out;
    for (unsigned int i = 0; i < map.GetFieldCount(); ++i) {
        out.emplace_back(map.GetFieldNameByIndex(i), map.GetValueByIndex(i));
    }
    return out;
}

} // namespace

TEST(AttributeRecordMapTest, FieldsAreOrderedByNameAndNeverReplaced)
{
    AttributeRecordMap map;
    EXPECT_TRUE(map.AddValue("b", "2"));
    EXPECT_TRUE(map.AddField("a"));
    EXPECT_TRUE(map.AddValue("c", "3"));
    // A name that exists already is refused with false and keeps its first value, "2".
    EXPECT_FALSE(map.AddValue("b", "other"));
    EXPECT_FALSE(map.AddField("c"));
    EXPECT_EQ(FieldsOf(map), (Fields{{"a", ""}, {"b", "2"}, {"c", "3"}}));
    EXPECT_EQ(map.GetValue("b"), "2");
    // A missing name or an index past the end gives empty text, the same as field "a", which was
    // added without a value.
    EXPECT_EQ(map.GetValue("missing"), "");
    EXPECT_EQ(map.GetFieldNameByIndex(3), "");
    EXPECT_EQ(map.GetValueByIndex(3), "");
    EXPECT_EQ(map.GetParentTable(), nullptr);
}

TEST(AttributeRecordMapTest, PackedFormRoundTrips)
{
    AttributeRecordMap map;
    map.AddValue("bc", "");
    map.AddValue("a", "1");
    // "a" and "1" take 2 bytes each, "bc" takes 3 and its empty value 1, which makes 8.
    EXPECT_EQ(AttributeRecordMap::AttrtubeMapParserToStringSize(map), 8u);

    char* packed = nullptr;
    ASSERT_EQ(AttributeRecordMap::AttrtubeMapParserToString(&packed, map), 8u);
    EXPECT_EQ(std::string(packed, 8), std::string("a\0" "1\0" "bc\0\0", 8));

    AttributeRecordMap back;
    AttributeRecordMap::ParserStringToAttrtubeMap(packed, 8, &back);
    // The caller owns the packed array. Freeing it before the comparison shows that the map keeps
    // its own copies of the text.
    delete[] packed;
    EXPECT_EQ(FieldsOf(back), (Fields{{"a", "1"}, {"bc", ""}}));

    AttributeRecordMap empty;
    packed = nullptr;
    // An empty map packs to 0 bytes and leaves the pointer null, so there is nothing to free.
    EXPECT_EQ(AttributeRecordMap::AttrtubeMapParserToString(&packed, empty), 0u);
    EXPECT_EQ(packed, nullptr);
    EXPECT_EQ(AttributeRecordMap::AttrtubeMapParserToString(nullptr, map), 0u);
}

// Reading stays within the given size: a field cut off at the end is dropped.
TEST(AttributeRecordMapTest, ReadingPackedBytes)
{
    struct Case {
        const char* what;
        std::string bytes;
        Fields fields;
    };
    // The literals contain zero bytes, so each string needs its explicit length. A field counts
    // only when both name and value are closed by a zero byte within the size; the complete fields
    // before it are kept.
    const std::vector<Case> cases = {
        {"repeated name keeps the first value", std::string("k\0" "1\0" "k\0" "2\0", 8), {{"k", "1"}}},
        {"value without its NUL", std::string("a\0" "1\0" "b\0" "22", 8), {{"a", "1"}}},
        {"name without its NUL", std::string("a\0" "1\0" "bb", 6), {{"a", "1"}}},
        {"name ends the bytes", std::string("a\0" "1\0" "b\0", 6), {{"a", "1"}}},
        {"empty name", std::string("\0" "v\0", 3), {{"", "v"}}},
        {"nothing", std::string(), {}},
    };
    for (const Case& c : cases) {
        // An exact-size heap copy, so the sanitizers see any overread.
        std::vector<char> bytes(c.bytes.begin(), c.bytes.end());
        AttributeRecordMap map;
        AttributeRecordMap::ParserStringToAttrtubeMap(bytes.data(), static_cast<unsigned int>(bytes.size()), &map);
        EXPECT_EQ(FieldsOf(map), c.fields) << c.what;
    }
    AttributeRecordMap::ParserStringToAttrtubeMap(nullptr, 4, nullptr);
    AttributeRecordMap map;
    AttributeRecordMap::ParserStringToAttrtubeMap(nullptr, 4, &map);
    EXPECT_EQ(map.GetFieldCount(), 0u);
}

TEST(AttributeTableTest, AnswersNothing)
{
    tarvo::AttributeTable* table = new tarvo::AttributeTable();
    EXPECT_EQ(table->GetRecordCount(), 0u);
    EXPECT_EQ(table->GetRecord("x"), nullptr);
    EXPECT_EQ(table->GetRecordByIndex(0), nullptr);
    // An unknown name gives index 0, so the index alone does not show whether a record was found.
    EXPECT_EQ(table->GetRecordIndex("x"), 0);
    EXPECT_EQ(table->GetValueByIndex(0, 0), "");
    EXPECT_EQ(table->GetValue(0, "x"), "");
    EXPECT_EQ(table->GetFieldNameByIndex(0), "");
    EXPECT_EQ(table->GetFieldCount(), 0u);
    EXPECT_FALSE(table->ExecuteCommand("x"));
    // The table was made with new and is given up through Release, not delete, so this has to be
    // the last call on it.
    EXPECT_EQ(table->Release(), 0);
}
