#include "LocationEngine/Wayfix_RouteMatch.h"

#include <gtest/gtest.h>

#include "support/RouteFixture.h"

using namespace tarvo;
using sitepos_test::RouteFixture;

namespace {

const double kMetreTolerance = 1e-3;

double MatchedNorth(const RouteMatch& matcher)
{
    double east = 0.0;
    double north = 0.0;
    sitepos_test::RouteDegreesToMetres(matcher.GetRoutePoints()[1].x, matcher.GetRoutePoints()[1].y, east, north);
    return north;
}

} // namespace

// The base matcher takes the int floor field and bounds every match by a
// step that grows with the time since the last one. Fixes lie 2 m beside the
// L's first segment, too far for a perfect match.
TEST(RouteMatchTest, BoundsTheStepByTheTimeSinceTheLastMatch)
{
    RouteMatch matcher;
    matcher.StartRouteMatch(RouteFixture::Default().Json().c_str());
    const struct {
        double north;
        double time;
        double matchedNorth;
    } steps[] = {
        {10, 1000, 0.2},   // first match: 200 ms at 1 m/s, at most 0.4 m
        {0.5, 2000, 0.5},  // 0.3 m within the 2 m allowed
        {0.1, 3000, 0.1},  // backwards is not bounded
        {10, 7000, 2.6},   // 4 s since the last: no allowance, 2.5 m forwards
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.time);
        LocationResult fix;
        sitepos_test::RouteMetresToDegrees(2.0, step.north, fix.m_x, fix.m_y);
        fix.m_floor = 1;
        fix.m_z = 7.0f;  // not read
        fix.m_time = step.time;
        matcher.Updata(fix);
        EXPECT_NEAR(MatchedNorth(matcher), step.matchedNorth, kMetreTolerance);
    }
    // The previous key is the key matched before.
    EXPECT_NEAR(matcher.GetPreviousKey() * 40.0, 0.1, kMetreTolerance);
}

TEST(RouteMatchTest, GlidesInTwoStepsFromThePreviousKey)
{
    RouteMatch matcher;
    matcher.StartRouteMatch(RouteFixture::Default().Json().c_str());
    LocationResult fix;
    sitepos_test::RouteMetresToDegrees(2.0, 10.0, fix.m_x, fix.m_y);
    fix.m_floor = 1;
    fix.m_time = 1000;
    matcher.Updata(fix);  // key at 0.2 m
    // The counter moves after the position: the first call shows the start.
    for (double north : {0.0, 0.1, 0.2, 0.2}) {
        Vector3<double> out;
        ASSERT_TRUE(matcher.GetNextMatchPosition(out));
        double east = 0.0;
        double shown = 0.0;
        sitepos_test::RouteDegreesToMetres(out.x, out.y, east, shown);
        EXPECT_NEAR(shown, north, kMetreTolerance);
    }
}
