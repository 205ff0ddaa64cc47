/*
 * Checks how beacon sightings are weighted and matched against a loaded map, together with the
 * bearing, distance, clock and text helpers around them. The plain tests feed fixed inputs to
 * static functions of LocalizationHelper. The MatchBeaconTest cases first write a small building
 * to a temporary directory and load it into the MapData singleton, then pass scans to MatchBeacon
 * or ids to FindBeacon. Configuration, map and simulated clock are shared by the whole process, so
 * a test that changes one of them restores or clears it before it ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_ConfigOptions.h"
#include "LocationEngine/Wayfix_LocalizationHelper.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "Utility/TarvoUtility_LocationMath.h"
#include "Utility/TarvoUtility_Math.h"
#include "Utility/TarvoUtility_OS.h"
#include "support/BuildingFixture.h"

using sitepos_test::BuildingFixture;
using sitepos_test::PsfFloor;
using sitepos_test::TempDir;
using tarvo::BeaconMarker;
using tarvo::BeaconScanInfo;
using tarvo::ConfigOptionsAsJSON;
using tarvo::LocalizationHelper;
using tarvo::LocationConfig;
using tarvo::MapBeacon;
using tarvo::MapData;
using tarvo::Singleton;

using V3 = tarvo::Vector3<double>;

namespace {

// GetRssiWeight and MatchBeacon take their limits from this shared record, so a value written
// through the pointer stays in force for later tests until it is put back.
LocationConfig* Global()
{
    return Singleton<LocationConfig>::Instance();
}

BeaconScanInfo Scan(const std::string& id, int rssi)
{
    BeaconScanInfo s;
    s.m_beaconId = id;
    s.m_rssi = rssi;
    return s;
}

// Grid steps of 0.000125 degrees from (116.25, 39.875).
double Lon(unsigned column)
{
    return 116.25 + column * 0.125 / 1000;
}
double Lat(unsigned row)
{
    return 39.875 + row * 0.125 / 1000;
}

} // namespace

// The expected values form a staircase: from -110 dBm up, each 0.625 dBm step adds 1.25 to a base
// of 10, and a value on a step's upper edge still belongs to that step. For -100 that is 10 /
// 0.625 = 16 steps, the last one not yet left, so 10 + 15 * 1.25 = 28.75. The weight stops growing
// at 210.
TEST(LocalizationHelperTest, SteppedWeight)
{
    // Marks a reading with no usable weight: one below -110, or NaN, which fails every range
    // comparison.
    const double maxReal = tarvo::TarvoMath<double>::s_max_real;
    const struct {
        double rssi;
        double weight;
    } cases[] = {
        {-110.0, 10.0},   {-109.375, 10.0}, {-109.0, 11.25}, {-100.0, 28.75}, {-60.0, 108.75},
        {-10.0, 208.75},  {-9.5, 210.0},    {0.0, 210.0},    {-110.5, maxReal},
        {std::numeric_limits<double>::quiet_NaN(), maxReal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rssi);
        // Exact comparison works because steps and weights are binary fractions that a double
        // holds without rounding.
        EXPECT_EQ(LocalizationHelper::getWeightingValue(c.rssi), c.weight);
    }
}

// The weight is the reading's place between the minimum and -60 dBm, capped at 1, with a distance
// from the minimum of zero or less counted as 0.5. With a minimum of -86 the range is 26, so -73
// gives 13 / 26 = 0.5 and -86 gives 0.5 / 26. Kind 10 divides the result by 3, hence 0.5 / 78.
TEST(LocalizationHelperTest, RssiWeightForTheCentroid)
{
    const int savedMinimum = Global()->MIN_BLE_SCAN_RSSI;
    const struct {
        int minimum;
        int rssi;
        int kind;
        double weight;
    } cases[] = {
        {-86, -50, 1, 1.0},      {-86, -60, 1, 1.0},   {-86, -50, 10, 1.0 / 3},
        {-86, -73, 1, 0.5},      {-86, -86, 1, 0.5 / 26}, {-86, -100, 1, 0.5 / 26},
        {-86, -86, 10, 0.5 / 78},
        // No range left between the minimum and -60 dBm: equal weights, no division by zero.
        {-60, -50, 1, 0.5},      {-40, -90, 10, 0.5 / 3},
        {std::numeric_limits<int>::min(), -60, 1, 1.0},  // no overflow for any minimum
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.minimum) + " " + std::to_string(c.rssi) + " " + std::to_string(c.kind));
        Global()->MIN_BLE_SCAN_RSSI = c.minimum;
        EXPECT_DOUBLE_EQ(LocalizationHelper::GetRssiWeight(c.rssi, c.kind), c.weight);
    }
    // The loop uses EXPECT and not ASSERT, so this line is reached even after a failed row and the
    // shared minimum is restored.
    Global()->MIN_BLE_SCAN_RSSI = savedMinimum;
}

// Bearings are in degrees with north at 0, east positive and west negative, so due south comes out
// as 180. Arguments go longitude first, then latitude, for the start and then the end point.
TEST(LocalizationHelperTest, BearingAndDistance)
{
    EXPECT_DOUBLE_EQ(LocalizationHelper::angleByLngLat(0, 0, 0, 1), 0.0);
    EXPECT_DOUBLE_EQ(LocalizationHelper::angleByLngLat(0, 0, 1, 0), 90.0);
    EXPECT_DOUBLE_EQ(LocalizationHelper::angleByLngLat(0, 0, -1, 0), -90.0);
    EXPECT_DOUBLE_EQ(LocalizationHelper::angleByLngLat(0, 0, 0, -1), 180.0);
    // Only the second latitude scales the east-west difference.
    EXPECT_NEAR(LocalizationHelper::angleByLngLat(116.0, 0.0, 117.0, 60.0),
                std::atan2(0.5, 60.0) * 180.0 / tarvo::TarvoMath<double>::s_pi, 1e-9);

    // Coincident points must give exactly zero; a NaN from a zero-length arc would fail this
    // comparison too.
    EXPECT_EQ(LocalizationHelper::getMapDistanceByLngLat(116.3, 39.9, 116.3, 39.9), 0.0);
    // Reference arcs on the WGS-84 ellipsoid (b = 6356752.3142 m).
    EXPECT_NEAR(LocalizationHelper::getMapDistanceByLngLat(0, 0, 0, 1), 110574.389, 0.01);  // all 20 iterations
    // One degree along the equator is the semi-major axis times pi / 180: 6378137 * 0.0174533 =
    // 111319.491 m.
    EXPECT_NEAR(LocalizationHelper::getMapDistanceByLngLat(0, 0, 1, 0), 111319.491, 0.01);
    EXPECT_NEAR(LocalizationHelper::getMapDistanceByLngLat(116.3, 39.9, 116.3, 40.9),
                LocalizationHelper::getMapDistanceByLngLat(116.3, 40.9, 116.3, 39.9), 1e-6);
}

// While simulating, getNow returns the time last given to updateCurrentTime instead of the system
// clock.
TEST(LocalizationHelperTest, ClockFollowsTheReplayOnceSimulating)
{
    const double before = tarvo::TVO_TimeGetTime();
    EXPECT_GE(LocalizationHelper::getNow(), before);

    LocalizationHelper::setIsSimulate(true);
    // Expects zero because no replay time has been set yet; it depends on other tests leaving the
    // stored time at zero, as this one does at its end.
    EXPECT_EQ(LocalizationHelper::getNow(), 0.0);
    LocalizationHelper::updateCurrentTime(1234567890123LL);
    EXPECT_EQ(LocalizationHelper::getNow(), 1234567890123.0);
    LocalizationHelper::setIsSimulate(false);
    // The flag and the stored time are separate static state, so both are reset.
    LocalizationHelper::updateCurrentTime(0);
}

// Letter case, length and content must all agree, whatever the name suggests.
TEST(LocalizationHelperTest, EqualsIgnoreCaseIsExact)
{
    EXPECT_TRUE(LocalizationHelper::EqualsIgnoreCase("AB81", "AB81"));
    EXPECT_FALSE(LocalizationHelper::EqualsIgnoreCase("AB81", "ab81"));
    EXPECT_FALSE(LocalizationHelper::EqualsIgnoreCase("AB81", "AB810"));
    // The explicit length 3 keeps the embedded zero byte in the string. A comparison that stopped
    // at that byte would see just "A" on both sides and call the next pair equal as well.
    EXPECT_TRUE(LocalizationHelper::EqualsIgnoreCase(std::string("A\0B", 3), std::string("A\0B", 3)));
    EXPECT_FALSE(LocalizationHelper::EqualsIgnoreCase(std::string("A\0B", 3), std::string("A\0C", 3)));
}

namespace {

// A map whose beacon AB8100010002 appears on both floors, and a far beacon
// 11 grid rows (about 150 m) north of it.
class MatchBeaconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken before anything else, so that TearDown can bring back the parameters whatever a
        // test changes.
        m_saved.CopyFrom(Global());
        BuildingFixture building = BuildingFixture::Default();
        // Each entry holds the six id bytes, the kind, then grid column and row. A floor's place
        // in this list becomes the m_floor of its beacons.
        building.beaconMap.floors = {
            PsfFloor{{
                {{0xAB, 0x81, 0x00, 0x01, 0x00, 0x02}, 2, 500, 500},
                {{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}, 1, 500, 511},
            }},
            PsfFloor{{
                {{0xAB, 0x81, 0x00, 0x01, 0x00, 0x02}, 10, 0, 0},
            }},
        };
        building.WriteFiles(m_dir.Path());
        ConfigOptionsAsJSON options;
        options.SetOptionAsText("bdid", building.buildingId);
        options.SetOptionAsText("resDir", m_dir.Path() + "/");
        // Drops any map an earlier test left loaded, so the building count checked below starts
        // from nothing.
        Singleton<MapData>::Ptr()->Finalize();
        // A fatal failure here skips the test body, but gtest still runs TearDown.
        ASSERT_EQ(Singleton<MapData>::Ptr()->Launch(&options), 0);
        ASSERT_EQ(Singleton<MapData>::Ptr()->GetBuildingCount(), 1);
    }
    void TearDown() override
    {
        Singleton<MapData>::Ptr()->Finalize();
        Global()->CopyFrom(&m_saved);
    }

    TempDir m_dir;
    tarvo::ConfigDataObject m_saved;
};

} // namespace

// MatchBeacon sorts the caller's scan vector in place and keeps the unknown "ZZZZ" in it; an id
// without a map beacon merely yields no marker.
TEST_F(MatchBeaconTest, SortsScansAndMarkersStrongestFirst)
{
    std::vector<BeaconScanInfo> scans = {Scan("0a1b2c3d4e5f", -80), Scan("ZZZZ", -50), Scan("ab8100010002", -60)};
    std::vector<BeaconMarker> markers;
    ASSERT_EQ(LocalizationHelper::MatchBeacon(scans, markers, V3(0, 0, 0)), 0);

    ASSERT_EQ(scans.size(), 3u);
    EXPECT_EQ(scans[0].m_rssi, -50);
    EXPECT_EQ(scans[1].m_rssi, -60);
    EXPECT_EQ(scans[2].m_rssi, -80);

    // Lower-case sightings match; the twice-listed beacon gives two markers.
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_EQ(markers[0].m_id, "AB8100010002");
    EXPECT_EQ(markers[1].m_id, "AB8100010002");
    EXPECT_EQ(markers[2].m_id, "0A1B2C3D4E5F");
    EXPECT_EQ(markers[2].m_rssi, -80);
    EXPECT_EQ(markers[2].m_kind, 1);
    EXPECT_EQ(markers[2].m_floor, 0);
    EXPECT_EQ(markers[2].m_x, 116.3125);  // grid cell (500, 511), stored in millionths
    EXPECT_EQ(markers[2].m_y, 39.938875);
    EXPECT_TRUE(markers[2].m_tag.empty());

    // Both copies carry the same -60 dBm, so their relative order is left open and the upper one
    // is picked by its floor.
    const BeaconMarker& upper = markers[0].m_floor == 1 ? markers[0] : markers[1];
    EXPECT_EQ(upper.m_kind, 10);
    EXPECT_DOUBLE_EQ(upper.m_x, 116.25);
    EXPECT_DOUBLE_EQ(upper.m_y, 39.875);

    // Markers are appended, never cleared.
    std::vector<BeaconScanInfo> again = {Scan("0A1B2C3D4E5F", -40)};
    ASSERT_EQ(LocalizationHelper::MatchBeacon(again, markers, V3(0, 0, 0)), 0);
    ASSERT_EQ(markers.size(), 4u);
    // The new marker is at the front, so the whole list is sorted again after appending, not just
    // the added part.
    EXPECT_EQ(markers[0].m_rssi, -40);
}

// Two filters are exercised: a minimum strength, with the limit itself accepted, and a distance
// limit that applies once a position is known. A far beacon passes the second from -69 dBm up,
// while -70 is dropped.
TEST_F(MatchBeaconTest, MinimumRssiAndDistanceFilter)
{
    const struct {
        int rssi;
        bool nearPosition;  // else the origin
        size_t markers;     // of the far beacon
    } cases[] = {
        {-86, false, 1},  // exactly the minimum
        {-87, false, 0},
        {-80, false, 1},  // no position: no distance filter
        {-80, true, 0},   // far and weak
        {-69, true, 1},   // far but strong enough
        {-70, true, 0},
    };
    // The position sits on the other floor-0 beacon, at cell (500, 500).
    const V3 nearBeacon(Lon(500), Lat(500), 0);
    // Guards the test's premise: if the beacon lay within NEARBY_DISTANCE, the rows that expect it
    // to be dropped would no longer test the distance filter.
    ASSERT_GT(tarvo::LocationMath::distance(Lon(500), Lat(511), nearBeacon.x, nearBeacon.y),
              Global()->NEARBY_DISTANCE);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rssi) + (c.nearPosition ? " near" : " origin"));
        std::vector<BeaconScanInfo> scans = {Scan("0A1B2C3D4E5F", c.rssi)};
        std::vector<BeaconMarker> markers;
        EXPECT_EQ(LocalizationHelper::MatchBeacon(scans, markers, c.nearPosition ? nearBeacon : V3(0, 0, 0)), 0);
        EXPECT_EQ(markers.size(), c.markers);
    }
}

TEST_F(MatchBeaconTest, FindBeaconAndEmptyMap)
{
    const MapBeacon* beacon = LocalizationHelper::FindBeacon("AB8100010002");
    ASSERT_NE(beacon, nullptr);
    EXPECT_EQ(beacon->m_floor, 0);  // the first in map order
    // FindBeacon compares the id as given; the upper-casing seen in the sorting test belongs to
    // MatchBeacon.
    EXPECT_EQ(LocalizationHelper::FindBeacon("ab8100010002"), nullptr);
    EXPECT_EQ(LocalizationHelper::FindBeacon(""), nullptr);

    // The pointer obtained above is not used past this point, since the map it came from is being
    // emptied. TearDown finalizes once more, so a repeated Finalize has to be harmless.
    Singleton<MapData>::Ptr()->Finalize();
    std::vector<BeaconScanInfo> scans = {Scan("AB8100010002", -50)};
    std::vector<BeaconMarker> markers;
    EXPECT_EQ(LocalizationHelper::MatchBeacon(scans, markers, V3(0, 0, 0)), 0);
    EXPECT_TRUE(markers.empty());
    EXPECT_EQ(LocalizationHelper::FindBeacon("AB8100010002"), nullptr);
}

// Map ids that are not 12 upper-case hex digits are still found by their
// text, byte for byte; sightings are upper-cased first, so a lower-case map
// id never matches.
TEST_F(MatchBeaconTest, IdsOfAnyFormMatchExactly)
{
    tarvo::MapBuilding* building = Singleton<MapData>::Ptr()->GetBuilding(0);
    ASSERT_NE(building, nullptr);
    // Ids are changed in the loaded map because the fixture's six-byte form can produce hex ids
    // only. Lookups must therefore follow edits made after Launch.
    building->m_floors[0].m_beaconSets[0].m_items[0].m_id = "BEACON-7";
    building->m_floors[0].m_beaconSets[0].m_items[1].m_id = "0a1b2c3d4e5f";
    const struct {
        const char* sighting;
        size_t markers;
    } cases[] = {
        {"beacon-7", 1},      // upper-cased, then found by text
        {"BEACON-7", 1},
        {"BEACON-7 ", 0},     // one byte more
        {"0a1b2c3d4e5f", 0},  // the map's lower-case id never matches
        {"0A1B2C3D4E5F", 0},
        {"ab8100010002", 1},  // only the floor-1 copy is left under this id
        {"AB810001000G", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sighting);
        std::vector<BeaconScanInfo> scans = {Scan(c.sighting, -50)};
        std::vector<BeaconMarker> markers;
        EXPECT_EQ(LocalizationHelper::MatchBeacon(scans, markers, V3(0, 0, 0)), 0);
        EXPECT_EQ(markers.size(), c.markers);
    }
    const MapBeacon* found = LocalizationHelper::FindBeacon("BEACON-7");
    ASSERT_NE(found, nullptr);
    // Kind 2 shows that the renamed floor-0 entry was found, as only its id was replaced.
    EXPECT_EQ(found->m_kind, 2);
}
