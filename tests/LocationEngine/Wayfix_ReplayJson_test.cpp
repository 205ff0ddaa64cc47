/*
 * Checks the JSON text that ReplayJsonText writes for batches of scan records, and the string
 * escaping of AppendJsonEscaped. Small helpers build the records, and the batch test compares
 * whole texts, so key order, number format and commas all count. The last test goes the other way:
 * it parses the output with jsoncpp and compares the strings it reads back.
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include <string>
#include <vector>

#include "LocationEngine/Wayfix_ReplayJson.h"

using namespace tarvo;

namespace {

AccelerometerScanInfo Accelerometer(int64_t time, float x, float y, float z)
{
    AccelerometerScanInfo s;
    s.m_timestamp = time;
    s.m_values = Vector3<float>(x, y, z);
    return s;
}

BeaconScanInfo Beacon(int64_t time, int rssi, const std::string& id)
{
    BeaconScanInfo s;
    s.m_timestamp = time;
    s.m_rssi = rssi;
    s.m_beaconId = id;
    // The key and the name get marker texts; if either reached the output, the exact comparisons
    // would fail.
    s.m_key = "not written";
    s.m_name = "not written either";
    return s;
}

WifiScanInfo Wifi(int64_t time, const std::string& raw)
{
    WifiScanInfo s;
    s.m_timestamp = time;
    s.m_rawData = raw;
    return s;
}

} // namespace

TEST(ReplayJson, BatchTexts)
{
    // The three floats share one string with six decimals each, which also hides that 9.8f is not
    // exactly 9.8.
    EXPECT_EQ(ReplayJsonText(std::vector<AccelerometerScanInfo>{Accelerometer(1000, 0.5f, -1.0f, 9.8f)}),
              R"({"type":3,"data":[{"type":3,"datetime":1000,"values":"0.500000,-1.000000,9.800000"}]})");
    EXPECT_EQ(ReplayJsonText(std::vector<BeaconScanInfo>{Beacon(5, -70, "112233445566")}),
              R"({"type":1,"data":[{"type":1,"datetime":5,"rssi":-70,"mac":"112233445566"}]})");
    // With no element to ask, the outer type has to come from the record type of the vector.
    EXPECT_EQ(ReplayJsonText(std::vector<AccelerometerScanInfo>{}), R"({"type":3,"data":[]})");
    EXPECT_EQ(ReplayJsonText(std::vector<WifiScanInfo>{}), R"({"type":0,"data":[]})");

    // Two elements, one comma between them, none after the last.
    EXPECT_EQ(ReplayJsonText(std::vector<BeaconScanInfo>{Beacon(1, -60, "AB8101020304"),
                                                         Beacon(-2, -101, "FDA50A0B0C0D")}),
              R"({"type":1,"data":[{"type":1,"datetime":1,"rssi":-60,"mac":"AB8101020304"},)"
              R"({"type":1,"datetime":-2,"rssi":-101,"mac":"FDA50A0B0C0D"}]})");

    GPSScanInfo gps;
    // Needs more than 32 bits, so a time cut to an int would show in the text.
    gps.m_timestamp = 1700000000123LL;
    gps.m_locationType = 2;
    gps.m_values = Vector3<float>(121.5f, 31.25f, 0.0f);
    // Differs from m_values, so writing the wrong set of values would be noticed.
    gps.m_sensorValues = Vector3<float>(9, 9, 9);
    EXPECT_EQ(ReplayJsonText(std::vector<GPSScanInfo>{gps}),
              R"({"type":7,"data":[{"type":7,"datetime":1700000000123,"locationType":2,)"
              R"("values":"121.500000,31.250000,0.000000"}]})");

    // The record's own values, not its base values; the element type is the
    // record's own kind.
    OrientationScanInfo orientation;
    orientation.m_timestamp = 7;
    orientation.m_values = Vector3<float>(90.0f, 0.25f, -3.0f);
    orientation.m_sensorValues = Vector3<float>(1, 2, 3);
    OrientationScanInfo odd = orientation;
    // Only the element's type follows this; the batch around it stays at 4.
    odd.m_kind = 9;
    EXPECT_EQ(ReplayJsonText(std::vector<OrientationScanInfo>{orientation, odd}),
              R"({"type":4,"data":[{"type":4,"datetime":7,"values":"90.000000,0.250000,-3.000000"},)"
              R"({"type":9,"datetime":7,"values":"90.000000,0.250000,-3.000000"}]})");

    // An empty raw text still writes its key, with an empty string as the value.
    EXPECT_EQ(ReplayJsonText(std::vector<WifiScanInfo>{Wifi(3, "bssid=00:11;rssi=-51"), Wifi(4, "")}),
              R"({"type":0,"data":[{"type":0,"datetime":3,"rawData":"bssid=00:11;rssi=-51"},)"
              R"({"type":0,"datetime":4,"rawData":""}]})");
}

TEST(ReplayJson, EscapesTextFromRecordings)
{
    struct Case {
        std::string text;
        const char* escaped;
    };
    const Case cases[] = {
        {"plain text, UTF-8 \xC3\xA9 and / stay", "plain text, UTF-8 \xC3\xA9 and / stay"},
        {"say \"hi\"", R"(say \"hi\")"},
        {"C:\\dir\\", R"(C:\\dir\\)"},
        {"a\tb\nc\rd\be\ff", R"(a\tb\nc\rd\be\ff)"},
        {std::string("nul\0one\x1f\x7f", 9), "nul\\u0000one\\u001f\x7f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escaped);
        // Text already present shows that the function appends and does not overwrite.
        std::string out = "keep:";
        AppendJsonEscaped(out, c.text);
        EXPECT_EQ(out, std::string("keep:") + c.escaped);
    }
}

TEST(ReplayJson, TextWithEveryAwkwardByteStaysValidJson)
{
    std::string raw = "\"\\/";
    // Adds the control bytes 1 to 31. Zero is left out here and is covered by the escape cases
    // above.
    for (int c = 1; c < 0x20; ++c) {
        raw += static_cast<char>(c);
    }
    BeaconScanInfo beacon = Beacon(1, -1, "ab\"cd\\");
    for (const std::string& text :
         {ReplayJsonText(std::vector<WifiScanInfo>{Wifi(1, raw)}), ReplayJsonText(std::vector<BeaconScanInfo>{beacon})}) {
        SCOPED_TRACE(text);
        Json::Value root;
        Json::Reader reader;
        ASSERT_TRUE(reader.parse(text, root));
        const Json::Value& element = root["data"][0];
        // Type 0 marks the wifi batch, which tells the two texts of the loop apart.
        if (root["type"].asInt() == 0) {
            EXPECT_EQ(element["rawData"].asString(), raw);
        } else {
            EXPECT_EQ(element["mac"].asString(), "ab\"cd\\");
        }
    }
}
