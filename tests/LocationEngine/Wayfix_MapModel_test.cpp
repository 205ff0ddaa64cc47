/*
 * Checks that the map model behaves as plain values: a data set stores copies, a copied building
 * shares nothing with its source, and a moved beacon keeps its fields.
 */
#include <gtest/gtest.h>

#include "LocationEngine/Wayfix_MapModel.h"

using tarvo::MapBeacon;
using tarvo::MapBuilding;
using tarvo::MapDataSetTempl;
using tarvo::MapFloor;

namespace {

// The kind is fixed at 10, which the move test reads back.
MapBeacon Beacon(const char* id, int floor, int x, int y)
{
    MapBeacon b;
    b.m_id = id;
    b.m_kind = 10;
    b.m_floor = floor;
    b.m_x = x;
    b.m_y = y;
    return b;
}

} // namespace

TEST(MapModelTest, DataSetAddsCopies)
{
    MapDataSetTempl<MapBeacon> set;
    EXPECT_EQ(set.GetItemCount(), 0);
    MapBeacon b = Beacon("AB8100010002", 0, 1, 2);
    set.Add(b);
    // Would show in the set if it kept a reference to the added beacon.
    b.m_id = "changed";
    set.Add(Beacon("AB8100010003", 0, 3, 4));
    ASSERT_EQ(set.GetItemCount(), 2);
    EXPECT_EQ(set.GetItemAt(0)->m_id, "AB8100010002");
    EXPECT_EQ(set.GetItemAt(1)->m_x, 3);
    set.GetItemAt(1)->m_x = 9;  // the pointer reaches the stored item
    EXPECT_EQ(set.m_items[1].m_x, 9);
}

TEST(MapModelTest, BuildingCopyIsDeep)
{
    MapBuilding source;
    source.m_floors.resize(2);
    MapDataSetTempl<MapBeacon> set;
    set.Add(Beacon("AB8100010002", 1, 5, 6));
    source.m_floors[1].m_beaconSets.push_back(set);
    source.m_prefixes.insert("AB81");
    source.m_dataVersion = 2;

    MapBuilding copy = source;
    // Changes the copy at several depths: a beacon, the list of sets, the prefixes and the list of
    // floors. Sharing at one of them would show in the source.
    copy.m_floors[1].m_beaconSets[0].GetItemAt(0)->m_id = "000000000000";
    copy.m_floors[1].m_beaconSets.push_back(set);
    copy.m_prefixes.insert("0000");
    copy.m_floors.emplace_back();

    EXPECT_EQ(source.m_floors.size(), 2u);
    ASSERT_EQ(source.m_floors[1].m_beaconSets.size(), 1u);
    EXPECT_EQ(source.m_floors[1].m_beaconSets[0].GetItemAt(0)->m_id, "AB8100010002");
    EXPECT_EQ(source.m_prefixes.size(), 1u);
    EXPECT_EQ(copy.m_dataVersion, 2);
    EXPECT_TRUE(copy.m_floors[1].m_geofences.m_items.empty());

    // Assignment is separate from copy construction, so it gets its own check.
    MapBuilding assigned;
    assigned = source;
    EXPECT_EQ(assigned.m_floors[1].m_beaconSets[0].GetItemAt(0)->m_y, 6);
}

TEST(MapModelTest, MovedBeaconKeepsNumbers)
{
    // Each number differs from the others and from zero, so a lost or swapped field shows.
    MapBeacon source = Beacon("AB8100010002", 3, -7, 8);
    MapBeacon moved(std::move(source));
    EXPECT_EQ(moved.m_id, "AB8100010002");
    EXPECT_EQ(moved.m_kind, 10);
    EXPECT_EQ(moved.m_floor, 3);
    EXPECT_EQ(moved.m_x, -7);
    EXPECT_EQ(moved.m_y, 8);
}
