/*
 * Checks JSON parsing from a bounded buffer and loading a file's text into a string. The parse
 * cases run through one table of text, byte count and expected outcome, while the load case writes
 * a temporary file and reads it back.
 */
#include "LocationEngine/Wayfix_JsonParse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <json/json.h>

#include "support/BuildingFixture.h"
#include "support/BuildingJsonFixture.h"

using namespace tarvo;

TEST(JsonParseTest, ReadsOnlyWholeValidDocuments)
{
    const std::string deep(5000, '[');  // jsoncpp throws past its nesting limit
    const struct {
        const char* text;
        int size;
        bool ok;
    } cases[] = {
        {R"({"a": 1 /* kept */})", -1, true},
        {"[1, 2", -1, false},
        {"", 0, false},
        {nullptr, 4, false},
        {deep.c_str(), -1, false},
        {"{\"a\": 1}garbage", 8, true},  // only size bytes are read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? std::string(c.text).substr(0, 20) : "null");
        Json::Value root;
        // A size of -1 asks for the full length. The null row must carry an explicit size, since
        // strlen on a null pointer is undefined. The garbage row passes 8, exactly the length of
        // {"a": 1}.
        const int size = c.size >= 0 ? c.size : static_cast<int>(std::strlen(c.text));
        EXPECT_EQ(ParseJsonDocument(c.text, size, root), c.ok);
    }
}

TEST(JsonParseTest, LoadsAWholeFileOrReportsItMissing)
{
    sitepos_test::TempDir dir;
    const std::string path = dir.File("route.json");
    ASSERT_TRUE(sitepos_test::WriteTextFile(path, "{\"x\": 2}"));
    std::string bytes;
    ASSERT_TRUE(LoadJsonText(path.c_str(), bytes));
    EXPECT_EQ(bytes, "{\"x\": 2}");
    EXPECT_FALSE(LoadJsonText(dir.File("missing.json").c_str(), bytes));
}
