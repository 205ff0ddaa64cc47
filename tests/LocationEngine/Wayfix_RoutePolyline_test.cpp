/*
 * Pins down how RoutePolyline turns a key, the fraction of the line's total length, into a
 * segment, a length, a position and a bearing. The lines are short enough to work out by hand, and
 * the later tests move to the shapes where a plain division would fail: a segment without length
 * and a line without length.
 */
#include "LocationEngine/Wayfix_RoutePolyline.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/TarvoMathPrinters.h"

using namespace tarvo;

namespace {

typedef std::vector<Vector3<double>> Points;

// (0,0) -> (3,4) -> (3,10): lengths 5 and 6.
RoutePolyline Bent()
{
    return RoutePolyline(Points{{0, 0, 0}, {3, 4, 0}, {3, 10, 0}}, 2);
}

} // namespace

TEST(RoutePolylineTest, KeysLengthsAndPositions)
{
    const RoutePolyline line = Bent();
    EXPECT_TRUE(line.IsUsable());
    EXPECT_EQ(line.GetFloorIndex(), 2);
    EXPECT_EQ(line.GetSegmentCount(), 2);
    EXPECT_DOUBLE_EQ(line.GetTotalLength(), 11.0);
    EXPECT_DOUBLE_EQ(line.GetSegmentSumLength(0), 5.0);
    EXPECT_DOUBLE_EQ(line.GetSegmentSumLength(1), 11.0);
    EXPECT_DOUBLE_EQ(line.GetKey(5.5), 0.5);
    // The order of the keys does not matter: (0.9 - 0.2) * 11 = 7.7.
    EXPECT_DOUBLE_EQ(line.GetLength(0.9, 0.2), 7.7);
    EXPECT_DOUBLE_EQ(line.GetLength(-1.0, 2.0), 11.0);  // keys clamped

    // Key 0.5 is 5.5 along the line, 0.5 past the corner at 5, hence (3, 4.5) on segment 1. The
    // corner's own key belongs to the later segment, but key 1 stays on the last one. Before the
    // start the index is -1, so callers must check it before using it.
    const struct {
        double key;
        int segment;
        Vector3<double> position;
    } cases[] = {
        {0.0, 0, {0, 0, 0}},
        {5.0 / 11.0, 1, {3, 4, 0}},
        {0.5, 1, {3, 4.5, 0}},
        {1.0, 1, {3, 10, 0}},
        {1.5, 1, {3, 10, 0}},   // past the end: the last point
        {-0.5, -1, {0, 0, 0}},  // before the start: the first point
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(line.GetSegmentIndex(c.key), c.segment);
        ExpectNear(line.GetPosition(c.key), c.position, 1e-12);
    }
}

TEST(RoutePolylineTest, BearingsAreClockwiseFromNorth)
{
    // Height counts for length but not for bearing: the segments measure 1, 1, 5.1, 5.1 and 0.
    const RoutePolyline square(Points{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 5}, {0, 0, 0}, {0, 0, 0}}, 0);
    const double bearings[] = {0.0, 90.0, 180.0, 270.0, 90.0};  // the last has no length
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(square.GetSegmentAngleFromIndex(i), bearings[i], 1e-12);
    }
    EXPECT_NEAR(square.GetSegmentAngleFromKey(0.1), 90.0, 1e-12);  // 1.22 m of 12.2
    // Out-of-range indexes take the nearest segment.
    EXPECT_NEAR(square.GetSegmentAngleFromIndex(-1), 0.0, 1e-12);
    EXPECT_NEAR(square.GetSegmentAngleFromIndex(9), 90.0, 1e-12);
    // Plain sums of the changes: 90 + 90 + 90.
    EXPECT_NEAR(square.GetDeltaHeading(0, 3), 270.0, 1e-12);
    EXPECT_EQ(square.GetDeltaHeading(2, 2), 0.0);
}

TEST(RoutePolylineTest, ZeroLengthSegmentKeepsItsStartPoint)
{
    const RoutePolyline line(Points{{0, 0, 0}, {0, 4, 0}, {0, 4, 0}, {0, 8, 0}}, 0);
    EXPECT_DOUBLE_EQ(line.GetTotalLength(), 8.0);
    EXPECT_EQ(line.GetSegmentIndex(0.5), 2);  // keys 0, 0.5, 0.5, 1: the largest
    ExpectNear(line.GetPosition(0.5), Vector3<double>(0, 4, 0), 1e-12);
    EXPECT_DOUBLE_EQ(line.GetSegmentAngleFromIndex(1), 90.0);
}

// Lines the matcher refuses: lookups stay inside the points and finite.
TEST(RoutePolylineTest, LinesWithoutLengthAreNotUsable)
{
    const Points shapes[] = {{}, {{1, 2, 0}}, {{1, 2, 0}, {1, 2, 0}}};
    for (const Points& points : shapes) {
        SCOPED_TRACE(points.size());
        const RoutePolyline line(points, 0);
        EXPECT_FALSE(line.IsUsable());
        // With a total of 0, a plain division would give infinity or NaN, which these exact
        // comparisons reject.
        EXPECT_EQ(line.GetKey(3.0), 0.0);
        EXPECT_EQ(line.GetLength(0.0, 1.0), 0.0);
        const Vector3<double> expected = points.empty() ? Vector3<double>() : points[0];
        EXPECT_EQ(line.GetPosition(0.5), expected);
        EXPECT_EQ(line.GetSegmentAngleFromKey(0.5), 90.0);
    }
}
