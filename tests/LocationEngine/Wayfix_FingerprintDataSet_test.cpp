/*
 * Exercises the in-memory fingerprint data set without any file: beacons, access points and survey
 * records are built by hand and hung into FloorObject lists. GenerateBeaconData then derives the
 * rest from those lists, namely the key index, the floor scores, the resolved record ids and a
 * MapBuilding appended to the caller's vector. Lookups such as isBeaconValidate come after that
 * step. The other tests pin the merge rules for scores and the ordering of match candidates.
 */
#include <gtest/gtest.h>

#include "LocationEngine/Wayfix_FingerprintDataSet.h"
#include "Utility/TarvoUtility_Math.h"

using tarvo::BeaconObject;
using tarvo::BTRssData;
using tarvo::BTRssFloorScoreMapEntity;
using tarvo::FloorObject;
using tarvo::MapBuilding;
using tarvo::RSSFingerPrintAP;
using tarvo::RSSFingerPrintInfo;

namespace {

// Key and identifier are set to the same string, as the binary reader also leaves them. The tests
// put the object into a floor's list and do not delete it themselves.
BeaconObject* Beacon(const char* key, int floor, double lon, double lat)
{
    BeaconObject* b = new BeaconObject();
    b->m_key = key;
    b->m_identifier = key;
    b->m_floor = floor;
    b->m_longitude = lon;
    b->m_latitude = lat;
    return b;
}

RSSFingerPrintAP* AccessPoint(const char* ssid, double maxHold)
{
    RSSFingerPrintAP* ap = new RSSFingerPrintAP();
    ap->m_ssid = ssid;
    ap->m_maxHoldPower = maxHold;
    return ap;
}

} // namespace

TEST(FingerprintDataSetTest, UpdateFloorKeepsTheLargerScore)
{
    BTRssFloorScoreMapEntity e;
    e.updateFloor(3, 55);
    e.updateFloor(3, 40);
    EXPECT_EQ(e.m_floorScores.at(3), 55);
    e.updateFloor(3, 70);
    EXPECT_EQ(e.m_floorScores.at(3), 70);
    // A first score is stored as it is, even when negative. Comparing it with an implicit 0 would
    // lose the -5.
    e.updateFloor(-1, -5);
    EXPECT_EQ(e.m_floorScores.at(-1), -5);
}

TEST(FingerprintDataSetTest, BeaconLookupIsExact)
{
    BTRssData data;
    data.m_floors.push_back(new FloorObject());
    data.m_floors[0]->m_beacons.push_back(Beacon("AB8100010002", 4, 0, 0));
    std::vector<MapBuilding> buildings;
    ASSERT_TRUE(BTRssData::GenerateBeaconData(&data, buildings));

    int floor = -9999;
    std::string lower = "ab8100010002";
    EXPECT_FALSE(data.isBeaconValidate(lower, floor));
    // A failed lookup leaves the output argument untouched, so a caller can preset a marker value
    // such as -9999.
    EXPECT_EQ(floor, -9999);
    std::string upper = "AB8100010002";
    EXPECT_TRUE(data.isBeaconValidate(upper, floor));
    // The result is the beacon's own m_floor, 4, and not the position of its floor in the list,
    // which is 0.
    EXPECT_EQ(floor, 4);
}

TEST(FingerprintDataSetTest, DefaultCandidateIsWorseThanAnyMatch)
{
    RSSFingerPrintInfo none;
    // Even a distance of 1e300 has to sort before the default one, so a search can start from a
    // default candidate and replace it with its first match.
    RSSFingerPrintInfo far(116.3, 39.9, 1.5f, 3, 1e300);
    EXPECT_EQ(none.m_distance, tarvo::TarvoMath<double>::s_max_real);
    EXPECT_EQ(none.m_point, nullptr);
    EXPECT_EQ(none.m_way, nullptr);
    EXPECT_TRUE(far < none);
    EXPECT_FALSE(none < far);
    EXPECT_EQ(far.m_matchCount, 3);
    EXPECT_EQ(far.m_wayBearing, 0);
}

TEST(FingerprintDataSetTest, GenerateBeaconDataBuildsTheMap)
{
    std::vector<MapBuilding> none;
    EXPECT_FALSE(BTRssData::GenerateBeaconData(nullptr, none));
    EXPECT_TRUE(none.empty());

    BTRssData data;
    for (const char* name : {"1", "2"}) {
        data.m_floors.push_back(new FloorObject());
        // The names matter: access-point scores take their floor number from them, which is why
        // the scores at the end are keyed 1 and 2 and not 0 and 1.
        data.m_floors.back()->m_name = name;
    }
    data.m_floors[0]->m_beacons.push_back(Beacon("AB8100010002", 0, 116.9, -39.9));
    data.m_floors[0]->m_beacons.push_back(Beacon("AB8100010002", 0, 1, 1));  // same key again
    // 1e20 does not fit an int and tests the upper limit of the coordinate conversion.
    data.m_floors[1]->m_beacons.push_back(Beacon("0000000300FF", 1, 1e20, 0));
    data.m_floors[0]->m_accessPoints.push_back(AccessPoint("K1", -30.5));
    data.m_floors[1]->m_accessPoints.push_back(AccessPoint("K1", -20.0));
    data.m_floors[1]->m_accessPoints.push_back(AccessPoint("K1", -60.0));

    auto* way = new tarvo::RSSFingerPrintWay();
    auto* point = new tarvo::RSSFingerPrintPoint();
    for (const char* id : {"0000000300FF", "unknown"}) {
        auto* r = new tarvo::RSSFingerPrintAPRecord();
        r->m_id = id;
        point->m_records.push_back(r);
    }
    way->m_points.push_back(point);
    data.m_floors[1]->m_ways.push_back(way);

    // Starts with one building so that replacing the vector's content would be noticed.
    std::vector<MapBuilding> buildings(1);
    ASSERT_TRUE(BTRssData::GenerateBeaconData(&data, buildings));
    ASSERT_EQ(buildings.size(), 2u);  // appended
    const MapBuilding& b = buildings[1];
    EXPECT_EQ(b.m_dataVersion, 2);
    EXPECT_EQ(b.m_prefixes, (std::set<std::string>{"0000", "AB81"}));
    ASSERT_EQ(b.m_floors.size(), 2u);
    ASSERT_EQ(b.m_floors[0].m_beaconSets.size(), 1u);
    // The map floor keeps both beacons that share a key; only the key index drops the second.
    ASSERT_EQ(b.m_floors[0].m_beaconSets[0].GetItemCount(), 2);
    const tarvo::MapBeacon* mb = b.m_floors[0].m_beaconSets[0].GetItemAt(0);
    EXPECT_EQ(mb->m_id, "AB8100010002");
    EXPECT_EQ(mb->m_kind, 2);
    EXPECT_EQ(mb->m_x, 116);  // truncated toward zero
    EXPECT_EQ(mb->m_y, -39);
    EXPECT_EQ(b.m_floors[1].m_beaconSets[0].GetItemAt(0)->m_x, 2147483647);  // saturated, not undefined

    // The first beacon of a key is the one the maps keep.
    EXPECT_EQ(data.m_beacons.size(), 2u);
    EXPECT_EQ(data.m_beacons.at("AB8100010002"), data.m_floors[0]->m_beacons[0]);
    EXPECT_EQ(data.m_keyAliases.at("0000000300FF"), "0000000300FF");

    EXPECT_EQ(point->m_records[0]->m_id, "0000000300FF");
    // An id that matches no known beacon key is cleared, not kept.
    EXPECT_EQ(point->m_records[1]->m_id, "");

    // Access points: floor number from the floor's name, score = power + 100, larger kept.
    const auto& scores = data.m_floorScores.m_scoreMap.at("K1")->m_floorScores;
    // -30.5 + 100 = 69.5 is cut to 69. On floor 2 the powers give 80 and 40, and 80 stays.
    EXPECT_EQ(scores, (std::map<int, int>{{1, 69}, {2, 80}}));
}

TEST(FingerprintDataSetTest, ProcessFloorDataReadsNumberedNames)
{
    BTRssData data;
    data.m_floors.push_back(new FloorObject());
    data.m_floors.push_back(new FloorObject());
    // "3_255" is read as decimal major and minor and becomes hex "0003" and "00FF" behind a zero
    // prefix. A name without that form adds no score.
    data.m_floors[0]->m_accessPoints.push_back(AccessPoint("3_255", -40));
    data.m_floors[0]->m_accessPoints.push_back(AccessPoint("noname", -40));  // skipped
    data.m_floors[1]->m_accessPoints.push_back(AccessPoint("3_255", -130));
    data.m_floors[1]->m_accessPoints.push_back(AccessPoint("3_255", -10));
    BTRssData::processFloorData(&data);
    ASSERT_EQ(data.m_floorScores.m_scoreMap.size(), 1u);
    const BTRssFloorScoreMapEntity* e = data.m_floorScores.m_scoreMap.at("0000000300FF");
    // -40 gives 60; -130 gives -30, raised to 0. The later -10 would give 90 but is ignored,
    // unlike in GenerateBeaconData, where the larger score wins.
    EXPECT_EQ(e->m_floorScores, (std::map<int, int>{{0, 60}, {1, 0}}));  // negative raised to 0, first kept
    BTRssData::processFloorData(nullptr);
}
