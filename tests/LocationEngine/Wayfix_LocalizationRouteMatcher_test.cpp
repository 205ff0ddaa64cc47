/*
 * Checks that a position passes through unchanged while no route is active and is moved onto the
 * route once one has been started. Each test drives a matcher of its own through StartRouteMatch,
 * then MatchLocationPoint, then GetMatchResult. Two helpers convert between metres in the route
 * fixture's frame and the degrees the matcher works in, so expected positions can be written as
 * plain distances.
 */
#include "LocationEngine/Wayfix_LocalizationRouteMatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/RouteFixture.h"

using namespace tarvo;
using sitepos_test::RouteFixture;

namespace {

// One millimetre, enough to absorb rounding in the conversion to degrees and back.
const double kMetreTolerance = 1e-3;

// The heading is fixed at 45 degrees, as the tests that use this helper do not check it.
void MatchMetres(LocalizationRouteMatcher& matcher, double east, double north, double floor, double accuracy,
                 long long time)
{
    double lon = 0.0;
    double lat = 0.0;
    sitepos_test::RouteMetresToDegrees(east, north, lon, lat);
    matcher.MatchLocationPoint(lon, lat, floor, 45.0, accuracy, time);
}

double ResultNorth(const LocalizationRouteMatcher& matcher)
{
    double east = 0.0;
    double north = 0.0;
    sitepos_test::RouteDegreesToMetres(matcher.GetMatchResult().m_x, matcher.GetMatchResult().m_y, east, north);
    return north;
}

} // namespace

// Neither a null route nor text that is not JSON may activate matching, so both calls must leave
// the matcher passing positions through. The floor is cut, not rounded: 2.9 gives m_floor 2 while
// m_z keeps the fraction.
TEST(LocalizationRouteMatcherTest, WithoutARouteTheResultIsTheGivenPosition)
{
    LocalizationRouteMatcher matcher;
    EXPECT_EQ(matcher.Initialize(), 0);
    EXPECT_EQ(matcher.GetMatchResult().m_accuracy, 5);
    matcher.StartRouteMatch(nullptr, 0);
    matcher.StartRouteMatch("no route", 0);
    matcher.MatchLocationPoint(116.5, 39.5, 2.9, 270.5, 3.0, 123456789012LL);
    const LocationResult& result = matcher.GetMatchResult();
    EXPECT_EQ(result.m_x, 116.5);
    EXPECT_EQ(result.m_y, 39.5);
    EXPECT_EQ(result.m_z, 2.9f);
    EXPECT_EQ(result.m_floor, 2);
    EXPECT_EQ(result.m_heading, 270.5f);
    EXPECT_EQ(result.m_time, 123456789012.0);
    EXPECT_EQ(result.m_accuracy, 5);  // never the given accuracy
    EXPECT_EQ(matcher.Finalize(), 0);
}

TEST(LocalizationRouteMatcherTest, SnapsOntoTheStartedRouteUntilStopped)
{
    LocalizationRouteMatcher matcher;
    matcher.StartRouteMatch(RouteFixture::Default().Json().c_str(), 7);
    // The fix lies 3 m east of the line, so snapping must bring east to 0 and leave north at 10.
    // The accuracy of 9.7 differs from the fixed 5 expected below.
    MatchMetres(matcher, 3, 10, 1, 9.7, 1000);
    double east = 0.0;
    double north = 0.0;
    sitepos_test::RouteDegreesToMetres(matcher.GetMatchResult().m_x, matcher.GetMatchResult().m_y, east, north);
    EXPECT_NEAR(east, 0.0, kMetreTolerance);
    EXPECT_NEAR(north, 10.0, kMetreTolerance);
    EXPECT_EQ(matcher.GetMatchResult().m_accuracy, 5);
    ASSERT_EQ(matcher.GetMatchResult().m_routePoints.size(), 2u);

    matcher.StopRouteMatch();
    matcher.MatchLocationPoint(116.5, 39.5, 1, 0, 5, 2000);
    EXPECT_EQ(matcher.GetMatchResult().m_x, 116.5);
    EXPECT_EQ(matcher.GetMatchResult().m_y, 39.5);
}

// A fractional floor differs from its integer floor at every call, so each
// call is a floor switch: a fix after a reset never leaves key 0.
TEST(LocalizationRouteMatcherTest, AFractionalFloorSwitchesAtEveryCall)
{
    RouteFixture route;
    route.floors.push_back({2, {{0, 0}, {0, 100}}});
    // With 2.9 the fix at 50 m north stays pinned to the route start at north 0, even on the fifth
    // call. With 2.0 the floor stays equal to its integer value, and by the fifth call the result
    // has moved to 50.
    const struct {
        double floor;
        double fifthNorth;
    } cases[] = {{2.9, 0.0}, {2.0, 50.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.floor);
        // A fresh matcher per row keeps the floor and fix history of one case out of the next.
        LocalizationRouteMatcher matcher;
        matcher.StartRouteMatch(route.Json().c_str(), 0);
        for (int call = 1; call <= 5; ++call) {
            MatchMetres(matcher, 0, 50, c.floor, 3, 1000 * call);
        }
        EXPECT_NEAR(ResultNorth(matcher), c.fifthNorth, kMetreTolerance);
        EXPECT_EQ(matcher.GetMatchResult().m_floor, 2);
    }
}

// Converting a double to a narrower type that cannot hold it is undefined in C++, so floor and
// heading must be limited to the target's range first. The sign survives: -1e300 becomes the
// lowest float, not the highest.
TEST(LocalizationRouteMatcherTest, ResultsStayFiniteForHugeArguments)
{
    LocalizationRouteMatcher matcher;
    matcher.StartRouteMatch(RouteFixture::Default().Json().c_str(), 0);
    matcher.MatchLocationPoint(116.3, 39.9, 1e300, -1e300, 1e300, std::numeric_limits<long long>::max());
    const LocationResult& result = matcher.GetMatchResult();
    EXPECT_EQ(result.m_z, std::numeric_limits<float>::max());
    EXPECT_EQ(result.m_floor, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(result.m_heading, -std::numeric_limits<float>::max());
    EXPECT_TRUE(std::isfinite(result.m_x) && std::isfinite(result.m_y));
}
