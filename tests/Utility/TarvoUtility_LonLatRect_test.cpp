/*
 * Pins down how longitude-latitude rectangles, the shells built from them and plain axis-aligned
 * boxes store their bounds, merge and test against each other. Bounds are passed as north, south,
 * east, west; a shell adds an inner and an outer radius, from which its eight Cartesian corners
 * follow. Merging widens the angular and Cartesian bounds by minimum and maximum, so a box that
 * starts out inverted takes over the first thing merged into it. Touching edges count as contained
 * and as intersecting.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/TarvoMathPrinters.h"
#include "Utility/TarvoUtility_LonLatRect.h"

using namespace tarvo;
using V3d = Vector3<double>;

namespace {

const double kHalfPi = 1.5707963267948966;

TEST(LonLatRectTest, ConstructorTakesNorthSouthEastWest)
{
    LonLatRect r(1, -1, 2, -2);
    EXPECT_EQ(r.m_east, 2);
    EXPECT_EQ(r.m_west, -2);
    EXPECT_EQ(r.m_north, 1);
    EXPECT_EQ(r.m_south, -1);
    EXPECT_EQ(r.GetWidth(), 4);
    EXPECT_EQ(r.GetHeight(), 2);
    EXPECT_EQ(r.GetCenter(), V3d(0, 0, 0));
    // Longitude is x and latitude is y: (20 + 15) / 2 = 17.5 and (10 + 5) / 2 = 7.5. The rectangle
    // above is centred on zero and could not reveal a swap.
    EXPECT_EQ(LonLatRect(10, 5, 20, 15).GetCenter(), V3d(17.5, 7.5, 0));
}

TEST(LonLatRectTest, InvalidRectangleCombinesIntoTheOther)
{
    LonLatRect r;
    r.MakeInvalid();
    // East below west is the empty state. A longitude between -180 and 180 wins both the maximum
    // against -180 and the minimum against 180, so nothing of the start values survives the first
    // merge.
    EXPECT_EQ(r.m_east, -180);
    EXPECT_EQ(r.m_west, 180);
    LonLatRect other(10, 5, 20, 15);
    r.Combine(&other);
    EXPECT_EQ(r.m_north, 10);
    EXPECT_EQ(r.m_south, 5);
    EXPECT_EQ(r.m_east, 20);
    EXPECT_EQ(r.m_west, 15);

    LonLatRect more(12, 6, 18, 11);
    r.Combine(&more);
    // Each side is settled on its own: north rises from 10 to 12 and west falls from 15 to 11,
    // while south 5 and east 20 already lie further out than 6 and 18.
    EXPECT_EQ(r.m_north, 12);
    EXPECT_EQ(r.m_south, 5);
    EXPECT_EQ(r.m_east, 20);
    EXPECT_EQ(r.m_west, 11);
}

TEST(LonLatRectTest, ContainmentAndIntersectionIncludeEdges)
{
    LonLatRect r(10, 0, 10, 0);
    struct PointCase {
        V3d p;
        bool inside;
    };
    const PointCase points[] = {
        {V3d(5, 5, 0), true},   {V3d(0, 0, 0), true},    {V3d(10, 10, 0), true},
        {V3d(10, 5, 0), true},  {V3d(10.5, 5, 0), false}, {V3d(5, -0.1, 0), false},
    };
    for (const PointCase& c : points) {
        EXPECT_EQ(r.Contain(c.p), c.inside) << c.p.x << "," << c.p.y;
    }
    struct RectCase {
        LonLatRect other;
        bool contains;
        bool intersects;
    };
    // The last row is a line of zero width running from latitude -1 to 11. It intersects although
    // neither of its end points lies inside, so testing corners alone would miss it.
    const RectCase rects[] = {
        {LonLatRect(9, 1, 9, 1), true, true},
        {LonLatRect(10, 0, 10, 0), true, true},
        {LonLatRect(20, 10, 10, 0), false, true},   // shares the north edge
        {LonLatRect(5, 0, 15, 10), false, true},    // shares the east edge
        {LonLatRect(5, 0, 15, 10.1), false, false},
        {LonLatRect(11, -1, 5, 5), false, true},
    };
    for (const RectCase& c : rects) {
        SCOPED_TRACE(testing::Message() << c.other.m_north << " " << c.other.m_south << " " << c.other.m_east << " "
                                        << c.other.m_west);
        EXPECT_EQ(r.Contain(&c.other), c.contains);
        EXPECT_EQ(r.Intersect(c.other), c.intersects);
    }
}

TEST(AxisAlignedBoxTest, InvalidBoxMergedWithPointsSpansThem)
{
    AxisAlignedBox3<double> box;
    EXPECT_EQ(box.m_min, V3d(0, 0, 0));
    EXPECT_EQ(box.m_max, V3d(0, 0, 0));
    // A default box is the single point at the origin, and merging straight into it would keep the
    // origin inside. Once invalidated, the box takes the first point as both minimum and maximum.
    box.MakeInvalid();
    box.Merge(V3d(1, 2, 3));
    EXPECT_EQ(box.m_min, V3d(1, 2, 3));
    EXPECT_EQ(box.m_max, V3d(1, 2, 3));
    box.Merge(V3d(-1, 5, 0));
    EXPECT_EQ(box.m_min, V3d(-1, 2, 0));
    EXPECT_EQ(box.m_max, V3d(1, 5, 3));
}

TEST(LonLatBoxTest, CornersOfAZeroWidthBoxLieOnBothRadii)
{
    // east = west: k is outer / inner, so the outer corners are on the outer radius.
    LonLatBox box(kHalfPi, 0, 0, 0, 1, 2);
    // Latitude 0 falls on the x axis and latitude pi/2 on the z axis, so corners 0 to 3 are the
    // south side and 4 to 7 the north side.
    ExpectNear(box.m_corners[0], V3d(1, 0, 0), 1e-15);
    ExpectNear(box.m_corners[1], V3d(2, 0, 0), 1e-15);
    ExpectNear(box.m_corners[2], V3d(2, 0, 0), 1e-15);
    ExpectNear(box.m_corners[3], V3d(1, 0, 0), 1e-15);
    ExpectNear(box.m_corners[4], V3d(0, 0, 2), 1e-15);
    ExpectNear(box.m_corners[5], V3d(0, 0, 2), 1e-15);
    ExpectNear(box.m_corners[6], V3d(0, 0, 1), 1e-15);
    ExpectNear(box.m_corners[7], V3d(0, 0, 1), 1e-15);
    for (int i : {1, 2, 4, 5}) {
        V3d c = box.m_corners[i];
        EXPECT_NEAR(std::sqrt(c.Dot(c)), 2.0, 1e-15) << "corner " << i;
    }
    // This matches the mean of the eight corners, (1 + 2 + 2 + 1) / 8 = 0.75 on x and on z, not a
    // point at the middle radius 1.5.
    ExpectNear(box.GetCenterCartesian(), V3d(0.75, 0, 0.75), 1e-15);

    AxisAlignedBox3<double> aabb = box.GetAABB();
    ExpectNear(aabb.m_min, V3d(0, 0, 0), 1e-15);
    ExpectNear(aabb.m_max, V3d(2, 0, 2), 1e-15);
    Matrix4x4<double> shift = Matrix4x4<double>::s_identity;
    // Element 12 is the x offset, as points are row vectors multiplied from the left; the x range
    // 0 to 2 becomes 10 to 12.
    shift.m[12] = 10;
    AxisAlignedBox3<double> moved = box.GetAABB(shift);
    ExpectNear(moved.m_min, V3d(10, 0, 0), 1e-15);
    ExpectNear(moved.m_max, V3d(12, 0, 2), 1e-15);
}

TEST(LonLatBoxTest, OuterCornersAreScaledToEncloseTheShellAtMidWidth)
{
    // Width 2a: k = outer / (inner cos a).
    const double a = 0.25;
    LonLatBox box(0, 0, a, -a, 100, 110);
    V3d outer = box.m_corners[1];
    EXPECT_NEAR(std::sqrt(outer.Dot(outer)), 110 / std::cos(a), 1e-12);
    // The chord through corners 1 and 2 passes the mid-width at the outer radius.
    V3d mid = (box.m_corners[1] + box.m_corners[2]) * 0.5;
    // With corners on the radius itself the chord would cut inside the sphere, at 110 cos 0.25,
    // about 106.6. Pushed out to about 113.5, its middle just reaches 110.
    EXPECT_NEAR(mid.x, 110, 1e-12);
}

TEST(LonLatBoxTest, DefaultsInvalidCombineAndContainment)
{
    LonLatRect rect(0.2, 0.1, 0.4, 0.3);
    LonLatBox standard(rect);
    EXPECT_EQ(standard.m_inner_radius, 6378137.0);
    EXPECT_EQ(standard.m_outer_radius, 6378145.85);
    // The expected value repeats the subtraction because 0.4 - 0.3 in doubles is not exactly 0.1.
    EXPECT_EQ(standard.GetWidth(), 0.4 - 0.3);
    EXPECT_EQ(standard.GetHeight(), 0.2 - 0.1);

    LonLatBox combined;
    combined.MakeInvalid();
    EXPECT_EQ(combined.m_inner_radius, 99999);
    EXPECT_EQ(combined.m_outer_radius, -99999);
    LonLatBox a(0.2, 0.1, 0.4, 0.3, 10, 20);
    LonLatBox b(0.5, 0.0, 0.35, 0.1, 12, 30);
    a.Combine(&b);
    EXPECT_EQ(a.m_north, 0.5);
    EXPECT_EQ(a.m_south, 0.0);
    EXPECT_EQ(a.m_east, 0.4);
    EXPECT_EQ(a.m_west, 0.1);
    // The band narrows to the larger inner and the smaller outer radius.
    EXPECT_EQ(a.m_inner_radius, 12);
    EXPECT_EQ(a.m_outer_radius, 20);

    LonLatBox inner(0.2, 0.1, 0.4, 0.3, 10, 20);
    // The two boxes meet only at longitude 0.4 and latitude 0.2, which is enough to intersect; a
    // south side of 0.21 leaves a gap.
    LonLatBox touching(0.3, 0.2, 0.5, 0.4, 10, 20);
    LonLatBox apart(0.3, 0.21, 0.5, 0.4, 10, 20);
    EXPECT_TRUE(inner.Intersect(touching));
    EXPECT_FALSE(inner.Intersect(apart));
    LonLatBox wide(0.15, 0.12, 0.5, 0.2, 5, 25);
    EXPECT_TRUE(inner.Contain(&wide));
    EXPECT_FALSE(wide.Contain(&inner));
}

} // namespace
