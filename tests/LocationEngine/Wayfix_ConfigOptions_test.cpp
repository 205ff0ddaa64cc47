/*
 * Checks how an options object keeps text, integer and floating-point values in three separate
 * maps, filled by setters, by JSON text or by a JSON file. Initialize flattens a document into
 * path-like keys and chooses the map from each value's type and size. OpenFromURL is held to the
 * same results for a file on disk. Since getters also insert entries, the checks compare whole
 * maps, so that a stray key fails as surely as a missing one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "LocationEngine/Wayfix_ConfigOptions.h"
#include "support/FifoGuard.h"

using tarvo::ConfigOptionsAsJSON;

namespace {

using TextMap = std::map<std::string, std::string>;
using IntMap = std::map<std::string, int64_t>;
using FloatMap = std::map<std::string, double>;

} // namespace

TEST(ConfigOptionsTest, GettersInsertTheirDefaultIntoTheirOwnMapOnly)
{
    ConfigOptionsAsJSON options;
    EXPECT_EQ(options.GetOptionAsText("zonalType"), "");
    EXPECT_EQ(options.GetTextOptions(), (TextMap{{"zonalType", ""}}));
    EXPECT_TRUE(options.GetIntegerOptions().empty());

    // The same key can live in all three maps at once. After the integer 7 is stored, reading "k"
    // as text or as a double does not convert it: each getter finds nothing in its own map,
    // inserts "" or 0.0 there and returns that.
    options.SetOptionAsInteger32("k", 7);
    EXPECT_EQ(options.GetOptionAsInteger32("k"), 7);
    EXPECT_EQ(options.GetOptionAsText("k"), "");
    EXPECT_EQ(options.GetOptionAsFloat64("k"), 0.0);
    EXPECT_EQ(options.GetTextOptions(), (TextMap{{"k", ""}, {"zonalType", ""}}));
    EXPECT_EQ(options.GetFloatOptions(), (FloatMap{{"k", 0.0}}));

    options.SetOptionAsText("k", "ble_fp");
    options.SetOptionAsText("k", "ble_cp");
    options.SetOptionAsFloat64("k", -2.5);
    EXPECT_EQ(options.GetOptionAsText("k"), "ble_cp");
    EXPECT_EQ(options.GetOptionAsFloat64("k"), -2.5);
    EXPECT_EQ(options.GetOptionAsInteger32("k"), 7);
}

TEST(ConfigOptionsTest, FlattensDocumentsIntoDottedKeys)
{
    struct Case {
        const char* json;
        TextMap texts;
        IntMap ints;
        FloatMap floats;
    };
    // In the first case "a" and "b" join with a dot to give "a.b" = 1. Array elements append their
    // index, so 2.5 goes to "a.c[0]" in the float map and "x" to "a.c[1]" in the text map, while
    // the array itself adds "a.c.Count" = 2. For "[1,2]" both elements write to the empty key, and
    // the later 2 replaces the 1.
    const Case cases[] = {
        {R"({"a":{"b":1,"c":[2.5,"x"]}})", {{"a.c[1]", "x"}}, {{"a.b", 1}, {"a.c.Count", 2}}, {{"a.c[0]", 2.5}}},
        {R"({"n":3.0})", {}, {{"n", 3}}, {}},
        // A root array's elements have empty names and no count is made.
        {"[1,2]", {}, {{"", 2}}, {}},
        {R"([{"a":1},{"b":"t"}])", {{".b", "t"}}, {{".a", 1}}, {}},
        {R"({"list":[]})", {}, {{"list.Count", 0}}, {}},
        {R"({"m":[[1],[]]})", {}, {{"m[0][0]", 1}, {"m[0].Count", 1}, {"m[1].Count", 0}, {"m.Count", 2}}, {}},
        // Integers beyond the int32 range go to the float map.
        {R"({"big":5000000000,"low":-2147483648,"high":2147483647,"over":2147483648,"u":4294967295})",
         {},
         {{"low", -2147483648LL}, {"high", 2147483647}},
         {{"big", 5000000000.0}, {"over", 2147483648.0}, {"u", 4294967295.0}}},
        {R"({"r":-0.25,"i":-4.0})", {}, {{"i", -4}}, {{"r", -0.25}}},
        // A root without members is flattened under the empty path.
        {"5", {}, {{"", 5}}, {}},
        {R"("solo")", {{"", "solo"}}, {}, {}},
        {"[]", {}, {{".Count", 0}}, {}},
        {"{}", {}, {}, {}},
        // Members are visited in byte order: "a" before "a.b", 'B' before 'b'.
        {R"({"a.b":1,"a":{"b":2},"b":"lower","B":"upper"})", {{"B", "upper"}, {"b", "lower"}}, {{"a.b", 1}}, {}},
        {"// comment\n{\"k\" : \"v\" /* inline */}", {{"k", "v"}}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        ConfigOptionsAsJSON options;
        EXPECT_EQ(options.Initialize(c.json, 0), 0);
        EXPECT_EQ(options.GetTextOptions(), c.texts);
        EXPECT_EQ(options.GetIntegerOptions(), c.ints);
        EXPECT_EQ(options.GetFloatOptions(), c.floats);
    }
}

TEST(ConfigOptionsTest, NullAndBooleansAddNothingAndAreReported)
{
    ConfigOptionsAsJSON options;
    testing::internal::CaptureStdout();
    EXPECT_EQ(options.Initialize(R"({"t":true,"n":null,"s":"kept"})", 0), 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    // The numbers are jsoncpp's value types, 0 for null and 5 for boolean. Null is reported first
    // although "t" comes first in the text, because members are visited in byte order: "n", "s",
    // "t".
    EXPECT_EQ(printed, "unknown type=[0]unknown type=[5]");
    EXPECT_EQ(options.GetTextOptions(), (TextMap{{"s", "kept"}}));
    EXPECT_TRUE(options.GetIntegerOptions().empty());
    EXPECT_TRUE(options.GetFloatOptions().empty());
}

TEST(ConfigOptionsTest, InitializeMergesIntoExistingEntries)
{
    ConfigOptionsAsJSON options;
    options.SetOptionAsText("bdid", "B1");
    options.SetOptionAsText("resDir", "/old");
    options.SetOptionAsInteger32("isCryptData", 1);
    // The document replaces only the keys it names: "resDir" changes, while "bdid" and
    // "isCryptData" keep the values set beforehand.
    EXPECT_EQ(options.Initialize(R"({"resDir":"/new","extra":2})", 0), 0);
    EXPECT_EQ(options.GetTextOptions(), (TextMap{{"bdid", "B1"}, {"resDir", "/new"}}));
    EXPECT_EQ(options.GetIntegerOptions(), (IntMap{{"extra", 2}, {"isCryptData", 1}}));
}

TEST(ConfigOptionsTest, TextThatDoesNotParseReturnsOneAndChangesNothing)
{
    // Nesting beyond jsoncpp's limit makes it throw; that must not escape.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    const std::string bad[] = {"", "{", "[1,", R"({"a":})", R"({"a" 1})", "{'a':1}", deep};
    // Each object starts with one entry per map, so a parse that cleared or half filled any of
    // them before failing would show.
    for (const std::string& text : bad) {
        SCOPED_TRACE(text.substr(0, 16));
        ConfigOptionsAsJSON options;
        options.SetOptionAsText("t", "x");
        options.SetOptionAsInteger32("i", 3);
        options.SetOptionAsFloat64("f", 1.5);
        EXPECT_EQ(options.Initialize(text, 0), 1);
        EXPECT_EQ(options.GetTextOptions(), (TextMap{{"t", "x"}}));
        EXPECT_EQ(options.GetIntegerOptions(), (IntMap{{"i", 3}}));
        EXPECT_EQ(options.GetFloatOptions(), (FloatMap{{"f", 1.5}}));
    }
}

TEST(ConfigOptionsTest, OpenFromURLReadsALocalFile)
{
    const std::string path = testing::TempDir() + "config_options_test.json";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(R"({"zonalType":"ble_cp","floor":{"min":-2}})", file);
    std::fclose(file);

    ConfigOptionsAsJSON options;
    options.OpenFromURL(path);
    EXPECT_EQ(options.GetTextOptions(), (TextMap{{"zonalType", "ble_cp"}}));
    EXPECT_EQ(options.GetIntegerOptions(), (IntMap{{"floor.min", -2}}));
    std::remove(path.c_str());

    options.OpenFromURL(path);  // gone: nothing parses, nothing changes
    EXPECT_EQ(options.GetTextOptions(), (TextMap{{"zonalType", "ble_cp"}}));

    // A FIFO or a folder is no file: nothing is read and nothing waits.
    const std::string fifo = testing::TempDir() + "config_options_test.fifo";
    std::remove(fifo.c_str());
    ASSERT_TRUE(sitepos_test::MakeFifo(fifo));
    // Opening a FIFO for reading normally blocks until a writer opens the other end, so the call
    // runs under a guard that reports whether it came back by itself.
    EXPECT_TRUE(sitepos_test::ReturnsWithoutAWriter(fifo, [&options, &fifo] { options.OpenFromURL(fifo); }));
    std::remove(fifo.c_str());
    options.OpenFromURL(testing::TempDir());
    EXPECT_EQ(options.GetTextOptions(), (TextMap{{"zonalType", "ble_cp"}}));
}

TEST(ConfigOptionsTest, DeletingThroughTheInterfaceFreesTheMaps)
{
    tarvo::IConfigOptions* options = new ConfigOptionsAsJSON();
    // Forty characters exceed the inline buffer of common std::string implementations, so key and
    // value live on the heap. A delete through the interface pointer that skipped the derived
    // destructor would leave them for a leak checker to find.
    options->SetOptionAsText(std::string(40, 'k'), std::string(40, 'v'));
    delete options;
}
