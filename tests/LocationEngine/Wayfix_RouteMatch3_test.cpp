#include "LocationEngine/Wayfix_RouteMatch3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "support/RouteFixture.h"
#include "support/TarvoMathPrinters.h"

using namespace tarvo;
using sitepos_test::RouteFixture;

namespace {

const double kMetreTolerance = 1e-3;

LocationResult Fix(double east, double north, float floor, double time, int accuracy = 5, float heading = 0.0f)
{
    LocationResult fix;
    sitepos_test::RouteMetresToDegrees(east, north, fix.m_x, fix.m_y);
    fix.m_z = floor;
    fix.m_floor = static_cast<int32_t>(floor);
    fix.m_time = time;
    fix.m_accuracy = accuracy;
    fix.m_heading = heading;
    return fix;
}

// Route point [1] in metres east and north of the route's start.
Vector3<double> MatchedMetres(const RouteMatch& matcher)
{
    Vector3<double> metres;
    sitepos_test::RouteDegreesToMetres(matcher.GetRoutePoints()[1].x, matcher.GetRoutePoints()[1].y, metres.x,
                                       metres.y);
    return metres;
}

struct Started {
    explicit Started(const RouteFixture& route) { matcher.StartRouteMatch(route.Json().c_str()); }
    RouteMatch3 matcher;
};

RouteFixture OneFloor(int floor, std::vector<sitepos_test::RouteMetres> points)
{
    RouteFixture route;
    route.floors.push_back({floor, std::move(points)});
    return route;
}

} // namespace

TEST(RouteMatch3Test, BuildsOnePolylinePerFloorInTheLocalPlane)
{
    Started s(RouteFixture::Default());
    EXPECT_TRUE(s.matcher.IsStarted());
    ASSERT_EQ(s.matcher.GetPolylines().size(), 3u);
    const RoutePolyline* u = s.matcher.GetPolylines()[2];
    EXPECT_EQ(u->GetFloorIndex(), 3);
    EXPECT_NEAR(u->GetTotalLength(), 30.0, kMetreTolerance);
    ExpectNear(u->GetPoints()[2], Vector3<double>(10, 10, 0), kMetreTolerance);
    EXPECT_EQ(s.matcher.GetCurrentPolyline(), nullptr);  // until a fix picks a floor
}

// From a fresh start each: a fix off the L snaps onto the nearest segment.
TEST(RouteMatch3Test, SnapsAFixOntoTheNearestSegment)
{
    const struct {
        double east, north;
        Vector3<double> matched;
        double key;
    } cases[] = {
        {3, 10, {0, 10, 0}, 0.25},
        {-3, 10, {0, 10, 0}, 0.25},
        {10, 23, {10, 20, 0}, 0.75},
        // On the vertex: two candidates at equal distance and equal distance along.
        {-3, 23, {0, 20, 0}, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.east << ", " << c.north);
        Started s(RouteFixture::Default());
        const LocationResult fix = Fix(c.east, c.north, 1, 1000);
        s.matcher.Updata(fix);
        EXPECT_EQ(s.matcher.GetRoutePoints()[0], Vector3<double>(fix.m_x, fix.m_y, 0));
        const Vector3<double> matched = MatchedMetres(s.matcher);
        EXPECT_NEAR(matched.x, c.matched.x, kMetreTolerance);
        EXPECT_NEAR(matched.y, c.matched.y, kMetreTolerance);
        EXPECT_NEAR(s.matcher.GetCurrentKey(), c.key, 1e-4);
        EXPECT_TRUE(std::isfinite(s.matcher.GetRoutePoints()[1].z));
    }
}

TEST(RouteMatch3Test, AFloorWithoutPolylineKeepsTheRawFix)
{
    RouteMatch3 idle;
    const LocationResult before = Fix(3, 10, 1, 0);
    idle.Updata(before);  // not started
    EXPECT_EQ(idle.GetRoutePoints()[1], Vector3<double>(before.m_x, before.m_y, 0));

    Started s(RouteFixture::Default());
    const LocationResult elsewhere = Fix(3, 10, 7, 0);
    s.matcher.Updata(elsewhere);
    EXPECT_EQ(s.matcher.GetRoutePoints()[1], Vector3<double>(elsewhere.m_x, elsewhere.m_y, 0));
    Vector3<double> out(9, 9, 9);
    EXPECT_FALSE(s.matcher.GetNextMatchPosition(out));
    EXPECT_EQ(out, Vector3<double>(9, 9, 9));

    // Once a floor matched, a fix on a floor without polyline stays on it.
    s.matcher.Updata(Fix(3, 10, 1, 1000));
    s.matcher.Updata(Fix(3, 12, 7, 2000));
    EXPECT_NEAR(MatchedMetres(s.matcher).y, 12.0, kMetreTolerance);
    EXPECT_EQ(s.matcher.GetCurrentFloor(), 1);
}

TEST(RouteMatch3Test, FixesAfterAResetStayAtTheGlideKeyRightAfterAFloorSwitch)
{
    Started s(RouteFixture::Default());
    for (int call = 1; call <= 5; ++call) {
        SCOPED_TRACE(call);
        s.matcher.Updata(Fix(0, 50, -1, 1000.0 * call, 3));
        EXPECT_EQ(s.matcher.GetUpdateCounter(), call);
        EXPECT_NEAR(MatchedMetres(s.matcher).y, call < 5 ? 0.0 : 50.0, kMetreTolerance);
    }
    // Other accuracies match at once.
    Started t(RouteFixture::Default());
    t.matcher.Updata(Fix(0, 50, -1, 1000, 5));
    EXPECT_NEAR(MatchedMetres(t.matcher).y, 50.0, kMetreTolerance);
}

// Floor -1 is a floor like any other: the second fix on it is no floor switch.
TEST(RouteMatch3Test, GlidesTowardTheNewKeyAndBackOnOneSegment)
{
    for (int floor : {-1, 2}) {
        SCOPED_TRACE(floor);
        Started s(OneFloor(floor, {{0, 0}, {0, 100}}));
        const struct {
            double north;
            double keys[6];
        } steps[] = {
            {20, {0.04, 0.08, 0.12, 0.16, 0.2, 0.2}},
            {70, {0.3, 0.4, 0.5, 0.6, 0.7, 0.7}},
            {20, {0.67, 0.64, 0.61, 0.58, 0.55, 0.55}},  // back at 30 %
        };
        double time = 0.0;
        for (const auto& step : steps) {
            s.matcher.Updata(Fix(0, step.north, static_cast<float>(floor), time += 1000.0));
            for (double key : step.keys) {
                Vector3<double> out;
                ASSERT_TRUE(s.matcher.GetNextMatchPosition(out));
                EXPECT_NEAR(s.matcher.GetInterpolatedKey(), key, 1e-6);
                double east = 0.0;
                double north = 0.0;
                sitepos_test::RouteDegreesToMetres(out.x, out.y, east, north);
                EXPECT_NEAR(north, key * 100.0, kMetreTolerance);
            }
        }
    }
}

// The U: north, east, south. A fix beside the third segment while the key
// is on the first is two segments away with a turn of 180 degrees.
TEST(RouteMatch3Test, AJumpAcrossTwoSegmentsMovesOnlyByTheBoundedStep)
{
    const struct {
        const char* name;
        double firstNorth;  // < 0: no fix before
        double dt;
        double north;  // where the key lands on the first segment
        bool restart;  // stopped and started again after the first fix
    } cases[] = {
        {"first match after the start: 200 ms", -1, 0, 1.3f * 0.2, false},
        {"one second", 5, 1000, 5 + 1.3f * 1.0, false},
        {"ten seconds: capped at 2.5 m", 5, 10000, 7.5, false},
        {"ten seconds, but a stop forgot the match: 200 ms", 5, 10000, 1.3f * 0.2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Started s(RouteFixture::Default());
        if (c.firstNorth >= 0) {
            s.matcher.Updata(Fix(0, c.firstNorth, 3, 1000));
        }
        if (c.restart) {
            s.matcher.StopRouteMatch();
            s.matcher.StartRouteMatch(RouteFixture::Default().Json().c_str());
        }
        s.matcher.Updata(Fix(13, 2, 3, 1000 + c.dt));
        const Vector3<double> matched = MatchedMetres(s.matcher);
        EXPECT_NEAR(matched.x, 0.0, kMetreTolerance);
        EXPECT_NEAR(matched.y, c.north, kMetreTolerance);
    }

    // Walking the U step by step is accepted; jumping back moves half a step back.
    Started s(RouteFixture::Default());
    const double walk[][2] = {{0, 5}, {5, 10}, {10, 5}};
    double time = 0.0;
    for (const auto& point : walk) {
        s.matcher.Updata(Fix(point[0], point[1], 3, time += 1000));
    }
    EXPECT_NEAR(MatchedMetres(s.matcher).y, 5.0, kMetreTolerance);
    s.matcher.Updata(Fix(-3, 2, 3, time += 1000));
    const Vector3<double> back = MatchedMetres(s.matcher);
    EXPECT_NEAR(back.x, 10.0, kMetreTolerance);
    EXPECT_NEAR(back.y, 5.0 + 0.5 * 1.3f, kMetreTolerance);
}

TEST(RouteMatch3Test, PerfectMatchNeedsAllFourTests)
{
    // One segment with bearing 10 degrees.
    const double rad = 10.0 * 0.0174532925199432957692;
    Started s(OneFloor(0, {{0, 0}, {10 * std::sin(rad), 10 * std::cos(rad)}}));
    MatchPos best;
    MatchPos second;
    const LocationResult start = Fix(0, 0, 0, 0);
    EXPECT_FALSE(s.matcher.isPerfectMatch(&best, &second, start));  // no current polyline
    s.matcher.Updata(start);

    const struct {
        double best, second;
        float heading;
        bool perfect;
    } cases[] = {
        {0.5, 1.2, 20, true},
        {0.5, 1.2, 54.9f, true},   // the heading within 45 degrees of the segment
        {0.5, 1.2, 55.1f, false},
        {0.5, 1.2, 350, false},  // 340 degrees apart: not wrapped
        {0.5, 0.9, 20, false},   // second not twice as far
        {1.0, 3.0, 20, false},   // not within a metre
        {0.0, 0.5, 20, true},
        {0.0, 0.0, 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.best << " " << c.second << " " << c.heading);
        best.m_distance = c.best;
        second.m_distance = c.second;
        EXPECT_EQ(s.matcher.isPerfectMatch(&best, &second, Fix(0, 0, 0, 0, 5, c.heading)), c.perfect);
    }
    EXPECT_TRUE(s.matcher.isPerfectMatch(&best, nullptr, start));
}

// East, south, then a segment whose bearing lies just within or just beyond
// 110 degrees of the first: a fix beside it while the key is on the first
// segment is two segments away and no perfect match (it turns 100 or more).
TEST(RouteMatch3Test, ATurnOf110DegreesOrLessIsFollowed)
{
    const double rad = 0.0174532925199432957692;
    const struct {
        double bearing;
        bool followed;
    } cases[] = {{90 + 109.5, true}, {90 + 110.5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bearing);
        const double midEast = 10 + 5 * std::sin(c.bearing * rad);
        const double midNorth = -10 + 5 * std::cos(c.bearing * rad);
        Started s(OneFloor(0, {{0, 0}, {10, 0}, {10, -10}, {10 + 10 * std::sin(c.bearing * rad),
                                                              -10 + 10 * std::cos(c.bearing * rad)}}));
        s.matcher.Updata(Fix(2, 0.5, 0, 1000));
        s.matcher.Updata(Fix(midEast, midNorth, 0, 2000));
        const Vector3<double> matched = MatchedMetres(s.matcher);
        EXPECT_NEAR(matched.x, c.followed ? midEast : 2 + 1.3f, kMetreTolerance);
        EXPECT_NEAR(matched.y, c.followed ? midNorth : 0.0, kMetreTolerance);
    }
}

TEST(RouteMatch3Test, EveryFloorChangeRestartsTheUpdateCountFoundOrNot)
{
    Started s(RouteFixture::Default());
    const struct {
        float floor;
        int count;
        int currentFloor;
    } steps[] = {
        {1, 1, 1}, {1, 2, 1}, {1, 3, 1},
        {7, 1, 1},  // no polyline: the count starts over, the floor stays
        {7, 1, 1},  // still another floor than the current one
        {1, 2, 1},
        {3, 1, 3},
    };
    double time = 0.0;
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "floor " << step.floor << " at " << time);
        s.matcher.Updata(Fix(0, 5, step.floor, time += 1000));
        EXPECT_EQ(s.matcher.GetUpdateCounter(), step.count);
        EXPECT_EQ(s.matcher.GetCurrentFloor(), step.currentFloor);
    }
}

// A fix whose position is not a number (or not finite) is not matched: it
// would snap to the route's start. It switches no floor and leaves the keys
// and the time of the last match as they were.
TEST(RouteMatch3Test, AFixWithoutAPositionIsNotMatched)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    double lon = 0.0;
    double lat = 0.0;
    sitepos_test::RouteMetresToDegrees(0, 5, lon, lat);
    const struct {
        const char* name;
        double x, y;
        float floor;
    } cases[] = {
        {"longitude not a number", nan, lat, 3},
        {"latitude not a number", lon, nan, 3},
        {"both, on a floor with another polyline", nan, nan, 1},
        {"infinite longitude", inf, lat, 3},
        {"infinite latitude", lon, -inf, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Started s(RouteFixture::Default());
        s.matcher.Updata(Fix(0, 5, 3, 1000));
        const RoutePolyline* polyline = s.matcher.GetCurrentPolyline();
        const double keys[] = {s.matcher.GetPreviousKey(), s.matcher.GetCurrentKey(), s.matcher.GetInterpolatedKey()};
        const int counter = s.matcher.GetInterpolationCounter();

        LocationResult bad = Fix(0, 5, c.floor, 9000);
        bad.m_x = c.x;
        bad.m_y = c.y;
        Vector3<double> out(9, 9, 9);
        EXPECT_FALSE(s.matcher.MatchLocationEx(bad, 1.3f, out));
        EXPECT_EQ(out, Vector3<double>(9, 9, 9));
        s.matcher.Updata(bad);
        const std::vector<Vector3<double>>& points = s.matcher.GetRoutePoints();
        EXPECT_EQ(0, std::memcmp(&points[0], &points[1], sizeof points[0]));
        EXPECT_EQ(0, std::memcmp(&points[0].x, &c.x, sizeof c.x));
        EXPECT_EQ(0, std::memcmp(&points[0].y, &c.y, sizeof c.y));
        EXPECT_EQ(points[0].z, 0.0);
        EXPECT_EQ(s.matcher.GetCurrentPolyline(), polyline);
        EXPECT_EQ(s.matcher.GetCurrentFloor(), 3);
        EXPECT_EQ(s.matcher.GetPreviousKey(), keys[0]);
        EXPECT_EQ(s.matcher.GetCurrentKey(), keys[1]);
        EXPECT_EQ(s.matcher.GetInterpolatedKey(), keys[2]);
        EXPECT_EQ(s.matcher.GetInterpolationCounter(), counter);

        // Two segments away one second after the last match: the bounded step of one second.
        s.matcher.Updata(Fix(13, 2, 3, 2000));
        EXPECT_NEAR(MatchedMetres(s.matcher).y, 5 + 1.3f, kMetreTolerance);
    }
}

TEST(RouteMatch3Test, StartingAgainReplacesTheRouteAndARefusedRouteChangesNothing)
{
    Started s(RouteFixture::Default());
    s.matcher.Updata(Fix(3, 10, 1, 1000));
    const RoutePolyline* current = s.matcher.GetCurrentPolyline();
    const RawRoute* route = s.matcher.GetRoute();
    ASSERT_NE(current, nullptr);

    for (const char* refused : {"not json", "{}", R"({"route": []})"}) {
        s.matcher.StartRouteMatch(refused);
        EXPECT_EQ(s.matcher.GetRoute(), route);
        EXPECT_EQ(s.matcher.GetCurrentPolyline(), current);
        EXPECT_NEAR(s.matcher.GetCurrentKey(), 0.25, 1e-4);
    }
    s.matcher.StartRouteMatch(nullptr);
    EXPECT_EQ(s.matcher.GetRoute(), route);

    // A new route: the old one is stopped first, nothing of it stays current.
    s.matcher.StartRouteMatch(OneFloor(1, {{0, 0}, {50, 0}}).Json().c_str());
    EXPECT_TRUE(s.matcher.IsStarted());
    EXPECT_EQ(s.matcher.GetPolylines().size(), 1u);
    EXPECT_EQ(s.matcher.GetCurrentPolyline(), nullptr);
    EXPECT_FALSE(s.matcher.HasCurrentFloor());
    EXPECT_EQ(s.matcher.GetCurrentKey(), 0.0);
    s.matcher.Updata(Fix(10, 3, 1, 2000));
    const Vector3<double> matched = MatchedMetres(s.matcher);
    EXPECT_NEAR(matched.x, 10.0, kMetreTolerance);
    EXPECT_NEAR(matched.y, 0.0, kMetreTolerance);

    s.matcher.StopRouteMatch();
    EXPECT_FALSE(s.matcher.IsStarted());
    EXPECT_EQ(s.matcher.GetRoute(), nullptr);
    EXPECT_TRUE(s.matcher.GetPolylines().empty());
    const LocationResult after = Fix(10, 3, 1, 3000);
    s.matcher.Updata(after);
    EXPECT_EQ(s.matcher.GetRoutePoints()[1], Vector3<double>(after.m_x, after.m_y, 0));
}

// A segment without two points or without length gets no polyline, so its
// floor matches nothing; a zero-length piece inside a line is harmless. (The
// line runs east: a line due north may come out at a bearing just below 360
// in the local plane, and bearings are compared without wrapping.)
TEST(RouteMatch3Test, SegmentsWithoutLengthAreSkipped)
{
    RouteFixture route;
    route.floors = {{4, {{5, 5}}}, {5, {{5, 5}, {5, 5}}}, {6, {{0, 0}, {5, 0}, {5, 0}, {10, 0}}}, {7, {}}};
    Started s(route);
    ASSERT_EQ(s.matcher.GetPolylines().size(), 1u);
    EXPECT_EQ(s.matcher.GetPolylines()[0]->GetFloorIndex(), 6);
    for (float floor : {4.0f, 5.0f, 7.0f}) {
        const LocationResult fix = Fix(5, 2, floor, 0);
        s.matcher.Updata(fix);
        EXPECT_EQ(s.matcher.GetRoutePoints()[1], Vector3<double>(fix.m_x, fix.m_y, 0));
    }
    s.matcher.Updata(Fix(5, 2, 6, 1000));
    const Vector3<double> matched = MatchedMetres(s.matcher);
    EXPECT_NEAR(matched.x, 5.0, kMetreTolerance);
    EXPECT_NEAR(matched.y, 0.0, kMetreTolerance);
}

TEST(RouteMatch3Test, OutputsStayFiniteForExtremeFixes)
{
    Started s(RouteFixture::Default());
    std::vector<LocationResult> fixes;
    LocationResult far = Fix(0, 0, 3, -1e300);
    far.m_x = 1e300;
    far.m_y = -1e300;
    fixes.push_back(far);
    fixes.push_back(Fix(0, 0, 3, 1e300));
    fixes.push_back(Fix(1e6, -1e6, 3, -1e300, 5, 1e30f));
    fixes.push_back(Fix(0, 0, 3e9f, 0));  // beyond the int range
    fixes.push_back(Fix(0, 0, -3e9f, 0, 3));
    for (const LocationResult& fix : fixes) {
        s.matcher.Updata(fix);
        for (const Vector3<double>& point : s.matcher.GetRoutePoints()) {
            EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z));
        }
        Vector3<double> glide;
        if (s.matcher.GetNextMatchPosition(glide)) {
            EXPECT_TRUE(std::isfinite(glide.x) && std::isfinite(glide.y));
        }
        EXPECT_GE(s.matcher.GetCurrentKey(), 0.0);
        EXPECT_LE(s.matcher.GetCurrentKey(), 1.0);
    }
}
