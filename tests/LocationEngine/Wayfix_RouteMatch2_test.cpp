#include "LocationEngine/Wayfix_RouteMatch2.h"

#include <gtest/gtest.h>

#include "support/RouteFixture.h"

using namespace tarvo;

// Against RouteMatch3: the floor comes from z as well, but a fix after a
// reset (accuracy 3) is matched at once, and the glide is the same.
TEST(RouteMatch2Test, MatchesAFixAfterAResetAtOnceAndGlidesInFiveSteps)
{
    sitepos_test::RouteFixture route;
    route.floors.push_back({2, {{0, 0}, {0, 100}}});
    RouteMatch2 matcher;
    matcher.StartRouteMatch(route.Json().c_str());

    LocationResult fix;
    sitepos_test::RouteMetresToDegrees(0.0, 20.0, fix.m_x, fix.m_y);
    fix.m_z = 2.0f;
    fix.m_floor = 0;  // not read
    fix.m_accuracy = 3;
    fix.m_time = 1000;
    matcher.Updata(fix);
    EXPECT_EQ(matcher.GetCurrentFloor(), 2);
    EXPECT_NEAR(matcher.GetCurrentKey(), 0.2, 1e-6);

    Vector3<double> out;
    for (double key : {0.04, 0.08}) {
        ASSERT_TRUE(matcher.GetNextMatchPosition(out));
        EXPECT_NEAR(matcher.GetInterpolatedKey(), key, 1e-6);
    }
    // The commit starts the next glide where this one stands.
    fix.m_time = 2000;
    matcher.Updata(fix);
    EXPECT_NEAR(matcher.GetPreviousKey(), 0.08, 1e-6);
}
