/*
 * Checks geofence geometry, region lookup and the ownership of parameter records. The geometry
 * calls get bare vertex lists whose results can be worked out by hand, while the lookup tests
 * build a small building with regions held in arc-seconds and queried in degrees. Where an output
 * must stay unwritten, it starts from a marker value that would show a write. The last tests copy
 * and assign regions, singly and inside a container, and compare record pointers, since two
 * regions sharing one record would change each other's settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "LocationEngine/Wayfix_Geofence.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_MapModel.h"

using tarvo::Geofence;
using tarvo::GeofenceBuildingObject;
using tarvo::GeofenceFloorObject;
using tarvo::IntersectResult;
using tarvo::MapDataSetTempl;

using V2 = tarvo::Vector2<double>;
using V3 = tarvo::Vector3<double>;

constexpr double kPi = 3.14159265358979323846;

namespace {

// Counter-clockwise, without a repeated closing vertex: the edge from (0, 1) back to (0, 0) is
// implied by the list order.
std::vector<V2> UnitSquare()
{
    return {V2(0, 0), V2(1, 0), V2(1, 1), V2(0, 1)};
}

// Axis-aligned rectangle in arc-seconds from corners given in degrees.
Geofence* MakeRegion(int id, double west, double south, double east, double north)
{
    Geofence* g = new Geofence();
    g->m_id = id;
    // The corners go south-west, south-east, north-east, north-west. A west limit of 116.0 degrees
    // becomes 417600 arc-seconds.
    g->m_polygon.m_vertices = {V2(west * 3600, south * 3600), V2(east * 3600, south * 3600),
                               V2(east * 3600, north * 3600), V2(west * 3600, north * 3600)};
    return g;
}

GeofenceFloorObject* MakeFloor(int number, std::vector<Geofence*> regions)
{
    GeofenceFloorObject* floor = new GeofenceFloorObject();
    floor->m_floorNumber = number;
    floor->m_geofences = regions;
    return floor;
}

} // namespace

TEST(GeofenceGeometryTest, PointInPolygonCountsLeftAndLowerEdgesAsInside)
{
    struct Case {
        double x, y;
        bool inside;
    };
    // A half-open rule: x = 0 and y = 0 belong to the square, x = 1 and y = 1 do not. Two such
    // squares side by side therefore never both claim a point on their common edge.
    const Case square[] = {
        {0.5, 0.5, true},   {1.5, 0.5, false}, {-0.5, 0.5, false}, {0.0, 0.5, true},
        {1.0, 0.5, false},  {0.5, 0.0, true},  {0.5, 1.0, false},  {0.0, 0.0, true},
        {1.0, 1.0, false},  {0.5, -0.1, false}, {0.5, 1.1, false},
    };
    const std::vector<V2> v = UnitSquare();
    for (const Case& c : square) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_EQ(GeofenceBuildingObject::PointInPolygon(V2(c.x, c.y), v), c.inside);
    }

    // Concave U shape: the notch between the arms is outside; the ray from
    // a point left of the notch crosses the polygon several times.
    const std::vector<V2> u = {V2(0, 0), V2(3, 0), V2(3, 3), V2(2, 3), V2(2, 1), V2(1, 1), V2(1, 3), V2(0, 3)};
    // At y = 2 the outline is met at x = 0, 1, 2 and 3. Counting to the right, x = 0.5 has three
    // crossings and is inside, x = 1.5 has two and is outside, x = 2.5 has one and is inside.
    EXPECT_TRUE(GeofenceBuildingObject::PointInPolygon(V2(0.5, 2), u));
    EXPECT_FALSE(GeofenceBuildingObject::PointInPolygon(V2(1.5, 2), u));
    EXPECT_TRUE(GeofenceBuildingObject::PointInPolygon(V2(2.5, 2), u));
    EXPECT_TRUE(GeofenceBuildingObject::PointInPolygon(V2(1.5, 0.5), u));

    // The ray passing exactly through a vertex toggles once, not twice.
    const std::vector<V2> diamond = {V2(0, -1), V2(1, 0), V2(0, 1), V2(-1, 0)};
    // To the right of the centre lies the vertex (1, 0), where two edges join; counting both would
    // put the centre outside. From (-2, 0) the ray meets (-1, 0) and (1, 0), two toggles, hence
    // outside.
    EXPECT_TRUE(GeofenceBuildingObject::PointInPolygon(V2(0, 0), diamond));
    EXPECT_FALSE(GeofenceBuildingObject::PointInPolygon(V2(-2, 0), diamond));

    EXPECT_FALSE(GeofenceBuildingObject::PointInPolygon(V2(0, 0), {}));
    EXPECT_FALSE(GeofenceBuildingObject::PointInPolygon(V2(0, 0), {V2(0, 0)}));
}

TEST(GeofenceGeometryTest, JudgeSide)
{
    struct Case {
        V2 p;
        int side;
    };
    const V2 a(0, 0);
    const V2 b(1, 0);
    // The line has length 1, so the tolerance of 1e-8 can be read as a distance from it: 1e-9
    // counts as on the line, 1e-7 does not. The position along the line has no influence, as x = 5
    // and x = -3 show.
    const Case cases[] = {
        {V2(0, 1), -1},      // left of a->b
        {V2(0, -1), 1},      // right
        {V2(5, 2), -1},      // beyond b, still by side
        {V2(0.5, 0), 0},     // on the segment
        {V2(-3, 0), 0},      // on the line, outside the segment
        {V2(0.5, 1e-9), 0},  // within the tolerance
        {V2(0, 1e-9), 0},
        {V2(0.5, 1e-7), -1},
        {V2(0, 0), 0},  // p = a
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.p.x << ", " << c.p.y << ")");
        EXPECT_EQ(GeofenceBuildingObject::judgeSide(c.p, a, b, 1e-8), c.side);
    }
    // Reversing the line reverses the side.
    EXPECT_EQ(GeofenceBuildingObject::judgeSide(V2(0, 1), b, a, 1e-8), 1);
}

TEST(GeofenceGeometryTest, LineLineIntersect)
{
    struct Case {
        const char* what;
        V2 p1, p2, q1, q2;
        int code;
        V2 out;
    };
    // Codes 2 and 3 mean that an end of the first segment lies on the second, 4 and 5 the
    // converse, 1 an inner crossing and 0 none. In the overlapping case q1 = (1, 0) lies on the
    // first segment and p2 = (2, 0) on the second; the answer 4 shows that q1 takes precedence. In
    // the two "lines cross beyond" cases the lines meet at (2, 2), past (1, 1), and at (0.5, 0.5),
    // past (0.4, 0.6).
    const Case cases[] = {
        {"proper crossing", V2(0, 0), V2(2, 2), V2(0, 2), V2(2, 0), 1, V2(1, 1)},
        {"q1 on first", V2(0, 0), V2(2, 0), V2(1, 0), V2(1, 5), 4, V2(1, 0)},
        {"q2 on first", V2(0, 0), V2(2, 0), V2(1, 5), V2(1, 0), 5, V2(1, 0)},
        {"p1 on second", V2(1, 0), V2(1, 5), V2(0, 0), V2(2, 0), 2, V2(1, 0)},
        {"p2 on second", V2(1, 5), V2(1, 0), V2(0, 0), V2(2, 0), 3, V2(1, 0)},
        {"parallel", V2(0, 0), V2(2, 0), V2(0, 1), V2(2, 1), 0, V2(-7, -7)},
        {"collinear, apart", V2(0, 0), V2(1, 0), V2(2, 0), V2(3, 0), 0, V2(-7, -7)},
        {"collinear, overlapping", V2(0, 0), V2(2, 0), V2(1, 0), V2(3, 0), 4, V2(1, 0)},
        {"lines cross beyond the first", V2(0, 0), V2(1, 1), V2(0, 4), V2(4, 0), 0, V2(-7, -7)},
        {"lines cross beyond the second", V2(0, 0), V2(4, 4), V2(0, 1), V2(0.4, 0.6), 0, V2(-7, -7)},
        {"q1 on the line beyond p2", V2(0, 0), V2(2, 0), V2(3, 0), V2(3, 5), 0, V2(-7, -7)},
        {"vertical first segment", V2(1, -1), V2(1, 1), V2(0, 0), V2(2, 0.5), 1, V2(1, 0.25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew for each row, so the rows with code 0 prove that the output is left alone
        // without an intersection.
        V2 out(-7, -7);
        EXPECT_EQ(GeofenceBuildingObject::lineLineIntersect(c.p1, c.p2, c.q1, c.q2, out, 1e-8), c.code);
        EXPECT_NEAR(out.x, c.out.x, 1e-12);
        EXPECT_NEAR(out.y, c.out.y, 1e-12);
    }
}

TEST(GeofenceGeometryTest, SegmentAgainstPolygonRecordsTheNearestCrossing)
{
    // A square of 10 x 10 arc-seconds near 116.5 E, 39.9 N.
    const double x0 = 116.5 * 3600;
    const double y0 = 39.9 * 3600;
    const std::vector<V2> square = {V2(x0, y0), V2(x0 + 10, y0), V2(x0 + 10, y0 + 10), V2(x0, y0 + 10)};

    // The distance -5 is a marker: while it stands, no crossing has been written. The next two
    // segments, one wholly inside and one wholly west of the square, must leave it.
    IntersectResult untouched;
    untouched.m_distance = -5.0;
    IntersectResult result = untouched;
    EXPECT_EQ(GeofenceBuildingObject::segmentInterectPolygon(V2(x0 + 2, y0 + 2), V2(x0 + 8, y0 + 8), square, result),
              -1);
    EXPECT_EQ(result.m_distance, -5.0);
    EXPECT_EQ(result.m_point, V3());

    EXPECT_EQ(GeofenceBuildingObject::segmentInterectPolygon(V2(x0 - 5, y0 - 5), V2(x0 - 1, y0 + 20), square, result),
              -1);
    EXPECT_EQ(result.m_distance, -5.0);

    // Through the whole square from the west: the west edge is the nearer
    // crossing and is recorded, yet the result still says nothing to handle.
    ASSERT_EQ(GeofenceBuildingObject::segmentInterectPolygon(V2(x0 - 2, y0 + 5), V2(x0 + 14, y0 + 5), square, result),
              -1);
    EXPECT_DOUBLE_EQ(result.m_point.x, x0);
    EXPECT_DOUBLE_EQ(result.m_point.y, y0 + 5);
    EXPECT_EQ(result.m_point.z, 0.0);
    // The west edge runs from the last vertex back to the first, so this also shows that the
    // closing edge is tested and that edge ends are given in list order.
    EXPECT_EQ(result.m_edgeStart, V3(x0, y0 + 10, 0));
    EXPECT_EQ(result.m_edgeEnd, V3(x0, y0, 0));
    EXPECT_GT(result.m_distance, 0.0);

    // From inside to outside: only the east edge is crossed.
    ASSERT_EQ(GeofenceBuildingObject::segmentInterectPolygon(V2(x0 + 5, y0 + 5), V2(x0 + 14, y0 + 5), square, result),
              -1);
    // The result still held the previous crossing, 2 arc-seconds from its segment's start, while
    // this one is 5 away. That the farther one replaces it shows that a call makes its own search
    // and ignores what the caller passes in.
    EXPECT_DOUBLE_EQ(result.m_point.x, x0 + 10);
    EXPECT_EQ(result.m_edgeStart, V3(x0 + 10, y0, 0));
    EXPECT_EQ(result.m_edgeEnd, V3(x0 + 10, y0 + 10, 0));
}

TEST(GeofenceGeometryTest, CollideLeavesTheStepAsItIs)
{
    Geofence region;
    region.m_polygon.m_vertices = {V2(0, 0), V2(10, 0), V2(10, 10), V2(0, 10)};

    struct Case {
        const char* what;
        V3 from, to;
    };
    const Case cases[] = {
        {"inside", V3(2, 2, 3), V3(4, 5, 3)},
        {"outside, no crossing", V3(20, 0, 3), V3(20, 5, 3)},
        {"through the east wall", V3(8, 5, 3), V3(12, 7, 3)},
        {"through the north wall", V3(5, 8, 1), V3(3, 13, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        V3 from = c.from;
        V3 to = c.to;
        V3 out(-1, -1, -1);
        EXPECT_EQ(GeofenceBuildingObject::Collide(&region, from, to, out), 1);
        // Compared with the table entry rather than the local variable, so a change made to the
        // argument itself could not pass unnoticed.
        EXPECT_EQ(out, c.to);
    }

    V3 from(1, 1, 0);
    V3 to(2, 2, 0);
    V3 out;
    EXPECT_EQ(GeofenceBuildingObject::Collide(nullptr, from, to, out), 1);
    EXPECT_EQ(out, to);
}

class GeofenceLookupTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Floor 1: two overlapping regions; floor 2 appears twice.
        m_first = MakeRegion(1, 116.0, 39.0, 116.2, 39.2);
        m_first->m_type = 50;
        m_building.m_floors = {MakeFloor(1, {m_first, MakeRegion(2, 116.1, 39.1, 116.3, 39.3)}),
                               MakeFloor(2, {MakeRegion(3, 116.0, 39.0, 116.3, 39.3)}),
                               MakeFloor(2, {MakeRegion(4, 116.2, 39.2, 116.3, 39.3)})};
    }

    GeofenceBuildingObject m_building;
    Geofence* m_first = nullptr;
};

TEST_F(GeofenceLookupTest, FindsTheFirstContainingRegionOfTheLastMatchingFloor)
{
    struct Case {
        double x, y;
        int floor;
        int id;  // 0: none
    };
    // (116.25, 39.25) on floor 2 lies in regions 3 and 4; 4 is found because its floor object
    // comes later in the list. (116.05, 39.05) lies in region 3 alone and gives none: the search
    // does not fall back on the earlier floor of the same number.
    const Case cases[] = {
        {116.05, 39.05, 1, 1},
        {116.15, 39.15, 1, 1},  // in both: list order, type ignored
        {116.25, 39.25, 1, 2},
        {116.25, 39.25, 2, 4},
        {116.05, 39.05, 2, 0},  // only the earlier floor 2 holds it
        {116.05, 39.05, 3, 0},  // no such floor
        {117.0, 39.05, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " floor " << c.floor);
        Geofence* found = m_building.GetGeofencesByPoint(c.x, c.y, c.floor);
        EXPECT_EQ(found != nullptr ? found->m_id : 0, c.id);
    }
}

TEST_F(GeofenceLookupTest, ToleratesNullEntries)
{
    m_building.m_floors.insert(m_building.m_floors.begin(), nullptr);
    // The null floor has moved floor 1 to index 1. The null region now precedes m_first, so the
    // search must step over both to reach it.
    m_building.m_floors[1]->m_geofences.insert(m_building.m_floors[1]->m_geofences.begin(), nullptr);
    EXPECT_EQ(m_building.GetGeofencesByPoint(116.05, 39.05, 1), m_first);

    GeofenceBuildingObject empty;
    EXPECT_EQ(empty.GetGeofencesByPoint(0, 0, 0), nullptr);
}

TEST(GeofenceTest, OwnsARecordWithTheDefaults)
{
    Geofence g;
    ASSERT_NE(g.m_config, nullptr);
    EXPECT_EQ(g.m_config->LOCATION_ALGORITHM, "ble_cp_tri");
    EXPECT_EQ(g.m_type, 0);
    EXPECT_EQ(g.m_id, 0);
    V3 p(0, 0, 0);
    EXPECT_FALSE(g.IsPointInPolygon(p));

    GeofenceFloorObject floor;
    ASSERT_NE(floor.m_config, nullptr);
    EXPECT_EQ(floor.m_floorNumber, 0);
    EXPECT_NE(floor.m_config, g.m_config);
}

TEST(GeofenceTest, CopiesOwnTheirParameterRecord)
{
    Geofence source;
    source.m_polygon.m_vertices = UnitSquare();
    source.m_type = 5;
    source.m_id = 9;
    source.m_name = "hall";
    source.m_description = "east hall";
    source.m_featureId = "ft-1";
    source.m_config->STEPLENGTH = 0.8f;
    source.m_config->LOCATION_ALGORITHM = "ble_cp";

    Geofence copy(source);
    ASSERT_NE(copy.m_config, nullptr);
    EXPECT_NE(copy.m_config, source.m_config);
    EXPECT_EQ(copy.m_config->STEPLENGTH, 0.8f);
    EXPECT_EQ(copy.m_config->LOCATION_ALGORITHM, "ble_cp");
    EXPECT_EQ(copy.m_polygon.m_vertices.size(), 4u);
    EXPECT_EQ(copy.m_type, 5);
    EXPECT_EQ(copy.m_id, 9);
    EXPECT_EQ(copy.m_name, "hall");
    EXPECT_EQ(copy.m_description, "east hall");
    EXPECT_EQ(copy.m_featureId, "ft-1");

    copy.m_config->STEPLENGTH = 0.6f;
    // With a shared record the source would now read 0.6.
    EXPECT_EQ(source.m_config->STEPLENGTH, 0.8f);

    Geofence assigned;  // its own record is freed by the assignment
    assigned = source;
    EXPECT_NE(assigned.m_config, source.m_config);
    EXPECT_NE(assigned.m_config, nullptr);
    EXPECT_EQ(assigned.m_config->LOCATION_ALGORITHM, "ble_cp");
    EXPECT_EQ(assigned.m_name, "hall");

    Geofence& self = assigned;
    // Source and target are one object: an assignment that freed its record before copying from it
    // would read freed memory here.
    assigned = self;
    EXPECT_EQ(assigned.m_config->LOCATION_ALGORITHM, "ble_cp");
}

TEST(GeofenceTest, SurvivesTheByValueMapSet)
{
    // The map floor's geofence set copies and moves regions by value.
    MapDataSetTempl<Geofence> set;
    Geofence g;
    g.m_config->BLE_MAX_DIS = 4;
    for (int i = 0; i < 9; ++i) {
        set.Add(g);
    }
    MapDataSetTempl<Geofence> copy = set;
    // The target is already filled, so this has to replace nine regions that own records, unlike
    // the construction above, which starts from nothing.
    copy = set;
    ASSERT_EQ(copy.GetItemCount(), 9);
    EXPECT_EQ(copy.GetItemAt(8)->m_config->BLE_MAX_DIS, 4);
    EXPECT_NE(copy.GetItemAt(0)->m_config, set.GetItemAt(0)->m_config);
}
