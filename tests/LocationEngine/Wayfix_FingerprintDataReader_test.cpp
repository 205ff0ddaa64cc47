/*
 * Builds binary fingerprint files from a FingerprintFile description and checks the BTRssData tree
 * and the MapBuilding that come out of them. BuildingFixture supplies the description, a test
 * edits it where its case needs that, WriteFingerprint turns it into bytes, and the parser reads
 * those from memory or, through Load, from disk. The two key flags live in the LocationConfig
 * singleton, which the whole process shares, so the fixture class switches both off before a test
 * and restores them afterwards. A successful parse returns a heap object that the test deletes; a
 * damaged file must give a null pointer instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LocationEngine/Wayfix_FingerprintDataReader.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "support/BuildingFixture.h"

using sitepos_test::BuildingFixture;
using sitepos_test::Bytes;
using sitepos_test::FingerprintFile;
using tarvo::BTRssData;
using tarvo::BTRssDataBinaryParser;
using tarvo::LocationConfig;
using tarvo::MapBuilding;
using tarvo::Singleton;

namespace {

LocationConfig* Config()
{
    return Singleton<LocationConfig>::Instance();
}

// The buffer is a by-value parameter and is gone once this returns, while the tests go on reading
// the result. The parser therefore has to copy whatever it keeps and must not point into the
// bytes.
BTRssData* ParseBytes(Bytes bytes)
{
    return BTRssDataBinaryParser::ParseFromMemory(bytes.data(), static_cast<int>(bytes.size()));
}

class FingerprintReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The flags are saved before they are overwritten. With both off, a key is made of the
        // beacon's own prefix, major and minor digits, which the expected strings below depend on.
        // TearDown also runs after a failed ASSERT, so the old values come back then too.
        m_prefix = Config()->ZERO_BEACON_PREFIX;
        m_major = Config()->ZERO_BEACON_MAJOR;
        Config()->ZERO_BEACON_PREFIX = false;
        Config()->ZERO_BEACON_MAJOR = false;
    }
    void TearDown() override
    {
        Config()->ZERO_BEACON_PREFIX = m_prefix;
        Config()->ZERO_BEACON_MAJOR = m_major;
    }

    BuildingFixture m_fixture = BuildingFixture::Default();
    bool m_prefix = false;
    bool m_major = false;
};

} // namespace

TEST_F(FingerprintReaderTest, LoadsTheTestBuilding)
{
    sitepos_test::TempDir dir;
    m_fixture.WriteFiles(dir.Path());
    BTRssData* data = nullptr;
    std::vector<MapBuilding> buildings;
    // Load goes further than ParseFromMemory: after parsing it also fills the key index and
    // appends the building, both of which are checked further down.
    ASSERT_TRUE(BTRssDataBinaryParser::Load(m_fixture.BuildingDir(dir.Path()) + "/btrssData.fpt", &data, buildings));
    ASSERT_NE(data, nullptr);

    ASSERT_EQ(data->m_floors.size(), 2u);
    const tarvo::FloorObject& f0 = *data->m_floors[0];
    ASSERT_EQ(f0.m_beacons.size(), 2u);
    const tarvo::BeaconObject& b0 = *f0.m_beacons[0];
    EXPECT_EQ(b0.m_uuid, "1A2B");
    EXPECT_EQ(b0.m_major, "0003");
    EXPECT_EQ(b0.m_minor, "00FF");
    // The key is prefix, major and minor joined as four hex digits each: "1A2B" + "0003" + "00FF".
    EXPECT_EQ(b0.m_key, "1A2B000300FF");
    EXPECT_EQ(b0.m_identifier, b0.m_key);
    EXPECT_EQ(b0.m_txPower1m, -59);
    EXPECT_EQ(b0.m_floor, 0);
    EXPECT_EQ(b0.m_power, 0);
    EXPECT_TRUE(b0.m_beaconType.empty() && b0.m_beaconName.empty() && b0.m_prefix.empty());
    // Quantity 0 is the smallest value of the range, 10000 the largest.
    EXPECT_DOUBLE_EQ(b0.m_longitude, 116.25);
    EXPECT_DOUBLE_EQ(b0.m_latitude, 39.875);
    EXPECT_DOUBLE_EQ(f0.m_beacons[1]->m_longitude, 116.375);
    EXPECT_DOUBLE_EQ(f0.m_beacons[1]->m_latitude, 40.0);
    EXPECT_EQ(data->m_floors[1]->m_beacons.at(0)->m_floor, 1);

    ASSERT_EQ(f0.m_ways.size(), 1u);
    ASSERT_EQ(f0.m_ways[0]->m_points.size(), 2u);
    const tarvo::RSSFingerPrintPoint& p0 = *f0.m_ways[0]->m_points[0];
    EXPECT_DOUBLE_EQ(p0.m_magnetic, 40.0);
    ASSERT_EQ(p0.m_records.size(), 2u);
    // Range -100..-20: one step is 0.8 dBm, 25 steps above the minimum is -80.
    EXPECT_DOUBLE_EQ(p0.m_records[0]->m_avgRssi, -80.0);
    // 50 steps of 0.8 dBm above -100 give -60.
    EXPECT_DOUBLE_EQ(p0.m_records[1]->m_avgRssi, -60.0);
    EXPECT_EQ(p0.m_records[0]->m_id, "1A2B000300FF");  // id mapped back to the key
    EXPECT_EQ(p0.m_records[0]->m_key, "1A2B000300FF");
    EXPECT_EQ(p0.m_records[0]->m_ssid, "1A2B000300FF");
    const tarvo::RSSFingerPrintPoint& p1 = *f0.m_ways[0]->m_points[1];
    // Half of the longitude range 116.25..116.375 is 116.3125, and a quarter of the latitude range
    // 39.875..40.0 is 39.90625.
    EXPECT_DOUBLE_EQ(p1.m_longitude, 116.3125);
    EXPECT_DOUBLE_EQ(p1.m_latitude, 39.90625);
    EXPECT_EQ(p1.m_records.at(1)->m_key, "AB8100010003");  // a beacon of the other floor
    EXPECT_DOUBLE_EQ(p1.m_records.at(1)->m_avgRssi, -100.0);
    ASSERT_EQ(data->m_floors[1]->m_ways.size(), 2u);
    EXPECT_TRUE(data->m_floors[1]->m_ways[1]->m_points.empty());

    const auto& scores = data->m_floorScores.m_scoreMap;
    ASSERT_EQ(scores.size(), 2u);
    EXPECT_EQ(scores.at("1A2B000300FF")->m_key, "1A2B000300FF");
    EXPECT_EQ(scores.at("1A2B000300FF")->m_floorScores, (std::map<int, int>{{0, 40}, {1, 5}}));
    EXPECT_EQ(scores.at("AB8100010003")->m_floorScores, (std::map<int, int>{{0, 10}, {1, 80}}));

    // Two beacons on the first floor and one on the second, indexed together by key across the
    // floors.
    EXPECT_EQ(data->m_beacons.size(), 3u);
    int floor = -9999;
    std::string key = "AB8100010003";
    EXPECT_TRUE(data->isBeaconValidate(key, floor));
    EXPECT_EQ(floor, 1);

    ASSERT_EQ(buildings.size(), 1u);
    EXPECT_EQ(buildings[0].m_dataVersion, 2);
    EXPECT_EQ(buildings[0].m_prefixes, (std::set<std::string>{"1A2B", "AB81"}));
    ASSERT_EQ(buildings[0].m_floors.size(), 2u);
    const tarvo::MapBeacon* mb = buildings[0].m_floors[0].m_beaconSets.at(0).GetItemAt(1);
    EXPECT_EQ(mb->m_id, "AB8100010002");
    EXPECT_EQ(mb->m_kind, 2);
    EXPECT_EQ(mb->m_x, 116);  // the survey's unit, truncated
    EXPECT_EQ(mb->m_y, 40);
    // The caller owns the data set. Deleting it comes last because f0, b0, p0 and scores are
    // references into it.
    delete data;
}

TEST_F(FingerprintReaderTest, KeyFlagsReplaceParts)
{
    struct Case {
        bool zeroPrefix;
        bool zeroMajor;
        const char* key;
        std::set<std::string> prefixes;
    } cases[] = {
        {true, false, "0000000300FF", {"0000", "AB81"}},
        {false, true, "1A2B000000FF", {"1A2B", "AB81"}},
        {true, true, "0000000000FF", {"0000", "AB81"}},
    };
    // Both flags are written in every round, so no case inherits a setting from the one before.
    // Parsing has to come after that, since the key is built while the beacons are read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Config()->ZERO_BEACON_PREFIX = c.zeroPrefix;
        Config()->ZERO_BEACON_MAJOR = c.zeroMajor;
        BTRssData* data = ParseBytes(sitepos_test::WriteFingerprint(m_fixture.fingerprint));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->m_floors[0]->m_beacons[0]->m_key, c.key);
        EXPECT_EQ(data->m_floors[0]->m_beacons[0]->m_major, "0003");  // the parts keep their digits
        std::vector<MapBuilding> buildings;
        ASSERT_TRUE(BTRssData::GenerateBeaconData(data, buildings));
        // "AB81" stays in the set even with the prefix flag on: the flags change the 1A2B beacon's
        // prefix to zeros but leave that one as it is.
        EXPECT_EQ(buildings[0].m_prefixes, c.prefixes);
        delete data;
    }
}

// The first score of a floor and the first entity of a key win.
TEST_F(FingerprintReaderTest, DuplicateScoresKeepTheFirst)
{
    FingerprintFile file = m_fixture.fingerprint;
    // Beacon 0 gets floor 3 twice, with 40 and then 99, and 40 stays. Its second entity is dropped
    // as a whole and not merged, so floor 4 does not show up.
    file.scores = {{0, {{3, 40}, {3, 99}}}, {0, {{4, 1}}}};
    BTRssData* data = ParseBytes(sitepos_test::WriteFingerprint(file));
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->m_floorScores.m_scoreMap.size(), 1u);
    EXPECT_EQ(data->m_floorScores.m_scoreMap.at("1A2B000300FF")->m_floorScores, (std::map<int, int>{{3, 40}}));
    delete data;
}

TEST_F(FingerprintReaderTest, MagicIsNotCompared)
{
    FingerprintFile file = m_fixture.fingerprint;
    // Changes one of the leading bytes; the parser must still read the rest and deliver both
    // floors.
    file.magic[3] = '9';
    BTRssData* data = ParseBytes(sitepos_test::WriteFingerprint(file));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_floors.size(), 2u);
    delete data;
}

TEST_F(FingerprintReaderTest, FewerSurveyFloorsThanBeaconFloors)
{
    FingerprintFile file = m_fixture.fingerprint;
    // Survey data is matched to floors by position from the front. With a count of 1 the second
    // floor still exists but has no ways, although the fixture describes two for it.
    file.surveyFloorCount = 1;
    BTRssData* data = ParseBytes(sitepos_test::WriteFingerprint(file));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_floors[0]->m_ways.size(), 1u);
    EXPECT_TRUE(data->m_floors[1]->m_ways.empty());
    delete data;
}

TEST_F(FingerprintReaderTest, MissingEmptyOrShortFileIsNoDataSet)
{
    sitepos_test::TempDir dir;
    const Bytes full = sitepos_test::WriteFingerprint(m_fixture.fingerprint);
    ASSERT_TRUE(sitepos_test::WriteFileBytes(dir.File("empty.fpt"), {}));
    ASSERT_TRUE(sitepos_test::WriteFileBytes(dir.File("short.fpt"), Bytes(full.begin(), full.end() - 1)));
    for (const char* name : {"missing.fpt", "empty.fpt", "short.fpt"}) {
        SCOPED_TRACE(name);
        BTRssData previous;
        // The old object is on the stack, so Load may replace the pointer but must not delete what
        // it pointed to.
        BTRssData* data = &previous;  // must be overwritten
        std::vector<MapBuilding> buildings;
        EXPECT_FALSE(BTRssDataBinaryParser::Load(dir.File(name), &data, buildings));
        EXPECT_EQ(data, nullptr);
        EXPECT_TRUE(buildings.empty());
    }
}

TEST_F(FingerprintReaderTest, EveryTruncationFails)
{
    const Bytes full = sitepos_test::WriteFingerprint(m_fixture.fingerprint);
    // Runs from an empty buffer up to one byte short of the full file, so every read in the parser
    // meets the end of the data at some point. Results are expected to be null, which leaves
    // nothing to delete.
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ParseBytes(Bytes(full.begin(), full.begin() + n)), nullptr);
    }
}

TEST_F(FingerprintReaderTest, InconsistentFilesFail)
{
    struct Case {
        const char* name;
        // Edits a fresh copy of the fixture's description, so the cases stay independent. The
        // building has three beacons numbered 0 to 2 across both floors, which makes index 3 the
        // first one out of range.
        void (*edit)(FingerprintFile&);
    } cases[] = {
        {"reading index past the beacons", [](FingerprintFile& s) { s.floors[1].ways[0].points[0].readings[0].beacon = 3; }},
        {"score index past the beacons", [](FingerprintFile& s) { s.scores[1].beacon = 0xFFFF; }},
        {"more survey floors than floors", [](FingerprintFile& s) { s.surveyFloorCount = 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FingerprintFile file = m_fixture.fingerprint;
        c.edit(file);
        EXPECT_EQ(ParseBytes(sitepos_test::WriteFingerprint(file)), nullptr);
    }

    // A way that promises more points than the file holds.
    Bytes bytes = sitepos_test::WriteFingerprint(m_fixture.fingerprint);
    // The sum is 168. Its bracketed terms are the two floors' beacon blocks, 8 bytes plus 12 per
    // beacon, with two beacons and then one. A change to the fixture's beacon counts or to the
    // file layout has to be repeated here, or the patch hits some other byte.
    const size_t firstWayHeader = 4 + 48 + (8 + 2 * 12) + (8 + 12) + 56 + 8;
    bytes[firstWayHeader + 7] = 0x7F;
    EXPECT_EQ(ParseBytes(bytes), nullptr);
}

// Divided by the scale first: other orders differ in the last bit.
TEST(FingerprintDecompressTest, QuantityScaledIntoTheRange)
{
    struct Case {
        unsigned short q;
        double min, max;
        double expected;
    } cases[] = {
        {4691, 116.3, 116.4, 116.34691000000001},  // 116.34691 when multiplied first
        {0, 116.3, 116.4, 116.3},
        {10000, 116.3, 116.4, 116.4},
        {5000, 39.875, 40.0, 39.9375},
        {65535, 0.0, 1.0, 6.5535},
    };
    for (const Case& c : cases) {
        // Compared with EXPECT_EQ and not a tolerance, so the order of operations counts: 4691 /
        // 10000 is taken first, then multiplied by the range and added to the minimum. Quantities
        // above the scale are not clamped: 65535 over 0..1 gives 6.5535.
        EXPECT_EQ(tarvo::decompressData(c.q, c.min, c.max, 10000), c.expected) << c.q << " " << c.min;
    }
}
