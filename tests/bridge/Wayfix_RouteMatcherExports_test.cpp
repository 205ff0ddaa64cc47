/*
 * Drives the route matcher through its life: refused calls before initialize, then positions
 * matched without a route, with one, and after the route is stopped. Each match call is followed
 * by a read of the stored result through Result(). The whole sequence runs twice to show that
 * finalize leaves the matcher ready for a new initialize.
 */
#include <gtest/gtest.h>

#include "bridge/wayfix_framework.h"
#include "support/RouteFixture.h"

// The stand-alone route matcher through its exported functions: no engine,
// no building.

using namespace sitepos_test;

namespace {

struct Match {
    // No expected result is -1, so a field still holding it shows that the call wrote nothing.
    double x = -1, y = -1, z = -1, heading = -1, accuracy = -1;
};

Match Result()
{
    Match m;
    EXPECT_EQ(wayfix_framework_routematcher_get_match_result(&m.x, &m.y, &m.z, &m.heading, &m.accuracy), 0);
    return m;
}

} // namespace

TEST(RouteMatcherExportsTest, OneMatcherSnapsHostPositionsOntoARoute)
{
    Match none;
    EXPECT_EQ(wayfix_framework_routematcher_start_route_match("{}", 0), 1);
    EXPECT_EQ(wayfix_framework_routematcher_match_location_point(1, 2, 3, 4, 5, 6), 1);
    EXPECT_EQ(wayfix_framework_routematcher_get_match_result(&none.x, &none.y, &none.z, &none.heading, &none.accuracy),
              1);
    EXPECT_EQ(none.x, -1.0);
    EXPECT_EQ(wayfix_framework_routematcher_stop_route_match(), 1);
    EXPECT_EQ(wayfix_framework_routematcher_finalize(), 1);

    for (int cycle = 0; cycle < 2; ++cycle) {
        ASSERT_EQ(wayfix_framework_routematcher_initialize(nullptr, 0), 0);
        EXPECT_EQ(wayfix_framework_routematcher_initialize(nullptr, 0), 1);

        // No route yet: the position comes back as given; the accuracy stays 5.
        double lon = 0, lat = 0;
        RouteMetresToDegrees(3.0, 10.0, lon, lat);
        // The arguments end with heading, accuracy and time: the accuracy given is 3.0, yet 5.0 is
        // read back below. Position and heading are compared exactly, since no arithmetic may
        // touch them.
        EXPECT_EQ(wayfix_framework_routematcher_match_location_point(lon, lat, 1.0, 90.0, 3.0, 1000), 0);
        Match m = Result();
        EXPECT_EQ(m.x, lon);
        EXPECT_EQ(m.y, lat);
        EXPECT_EQ(m.z, 1.0);
        EXPECT_EQ(m.heading, 90.0);
        EXPECT_EQ(m.accuracy, 5.0);

        // On floor 1 the fixture route runs north from the start: 3 m east of it snaps back.
        EXPECT_EQ(wayfix_framework_routematcher_start_route_match(RouteFixture::Default().Json().c_str(), 0), 0);
        EXPECT_EQ(wayfix_framework_routematcher_start_route_match(nullptr, 0), 1);
        // The null route just refused must leave the earlier one in force, or this position would
        // not be snapped.
        EXPECT_EQ(wayfix_framework_routematcher_match_location_point(lon, lat, 1.0, 0.0, 1.0, 2000), 0);
        m = Result();
        double east = 0, north = 0;
        RouteDegreesToMetres(m.x, m.y, east, north);
        EXPECT_NEAR(east, 0.0, 0.01);
        EXPECT_GT(north, 0.0);
        // The given point lies 10 m north, so the match may fall anywhere along the route up to
        // there, with 1 cm for rounding.
        EXPECT_LE(north, 10.01);
        EXPECT_EQ(m.accuracy, 5.0);
        EXPECT_EQ(wayfix_framework_routematcher_get_match_result(nullptr, &m.y, &m.z, &m.heading, &m.accuracy), 1);

        EXPECT_EQ(wayfix_framework_routematcher_stop_route_match(), 0);
        EXPECT_EQ(wayfix_framework_routematcher_match_location_point(lon, lat, 1.0, 0.0, 1.0, 3000), 0);
        // With the route stopped, the longitude comes back unsnapped again.
        EXPECT_EQ(Result().x, lon);
        EXPECT_EQ(wayfix_framework_routematcher_finalize(), 0);
        EXPECT_EQ(wayfix_framework_routematcher_finalize(), 1);
    }
}
