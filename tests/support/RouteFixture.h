#ifndef SITEPOS_TEST_ROUTEFIXTURE_H
#define SITEPOS_TEST_ROUTEFIXTURE_H

// Routes written by the tests, drawn in metres east and north of the route's
// start and turned into the route JSON a host hands in.
//
// Default() holds three floors:
// - floor 1, an L: (0,0) -> (0,20) -> (20,20), north then east;
// - floor -1, one segment: (0,0) -> (0,100), north;
// - floor 3, a U of three segments: (0,0) -> (0,10) -> (10,10) -> (10,0),
//   north, east, then south (a turn of 180 degrees from the first).

#include <string>
#include <vector>

namespace sitepos_test {

// The start of every fixture route, in degrees.
constexpr double kRouteStartLongitude = 116.3;
constexpr double kRouteStartLatitude = 39.9;

struct RouteMetres {
    double east;
    double north;
};

struct RouteFloor {
    int floor;
    std::vector<RouteMetres> points;
};

struct RouteFixture {
    std::vector<RouteFloor> floors;

    static RouteFixture Default();

    // The route JSON: "route" holds one route whose path starts at the
    // fixture start and lists one "naviInfoList" entry per floor.
    std::string Json() const;
};

// Longitude and latitude of a point east and north of the fixture start
// (the matcher's tangent plane agrees to well under a millimetre within a
// few hundred metres).
void RouteMetresToDegrees(double east, double north, double& longitude, double& latitude);
void RouteDegreesToMetres(double longitude, double latitude, double& east, double& north);

} // namespace sitepos_test

#endif
