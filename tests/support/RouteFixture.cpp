/*
 * Writes routes drawn in metres as route JSON in degrees, with Json sending each point through
 * RouteMetresToDegrees, and offers the way back in RouteDegreesToMetres.
 */
#include "support/RouteFixture.h"

#include <cmath>
#include <cstdio>

namespace sitepos_test {

namespace {

const double kRadius = 6378137.0;
const double kDegToRad = 0.0174532925199432957692;

std::string Number(double value)
{
    char text[64];
    // A step of 1e-12 degrees is about a tenth of a micrometre on the ground, so printing adds no
    // error that matters.
    std::snprintf(text, sizeof(text), "%.12f", value);
    return text;
}

} // namespace

RouteFixture RouteFixture::Default()
{
    RouteFixture fixture;
    fixture.floors = {
        {1, {{0, 0}, {0, 20}, {20, 20}}},
        {-1, {{0, 0}, {0, 100}}},
        {3, {{0, 0}, {0, 10}, {10, 10}, {10, 0}}},
    };
    return fixture;
}

std::string RouteFixture::Json() const
{
    std::string segments;
    for (const RouteFloor& floor : floors) {
        std::string geometry;
        for (const RouteMetres& point : floor.points) {
            double lon = 0.0;
            double lat = 0.0;
            RouteMetresToDegrees(point.east, point.north, lon, lat);
            geometry += (geometry.empty() ? "" : ",") + std::string("{\"x\":") + Number(lon) + ",\"y\":" +
                        Number(lat) + "}";
        }
        // The floor number is written as a JSON string, so floor -1 becomes "-1" in quotes.
        segments += (segments.empty() ? "" : ",") + std::string("{\"innerFloorIndex\":\"") +
                    std::to_string(floor.floor) + "\",\"geometry\":[" + geometry + "]}";
    }
    return "{\"route\":[{\"status\":\"0\",\"path\":{\"start\":{\"x\":" + Number(kRouteStartLongitude) +
           ",\"y\":" + Number(kRouteStartLatitude) + "},\"naviInfoList\":[" + segments + "]}}]}";
}

void RouteMetresToDegrees(double east, double north, double& longitude, double& latitude)
{
    // asin undoes the sin of RouteDegreesToMetres; 20 m north adds about 0.00018 degrees.
    latitude = kRouteStartLatitude + std::asin(north / kRadius) / kDegToRad;
    // The cosine is that of the start latitude, not the point's own, which keeps the two
    // conversions inverse to each other.
    longitude = kRouteStartLongitude + std::asin(east / (kRadius * std::cos(kRouteStartLatitude * kDegToRad))) /
                                           kDegToRad;
}

void RouteDegreesToMetres(double longitude, double latitude, double& east, double& north)
{
    north = kRadius * std::sin((latitude - kRouteStartLatitude) * kDegToRad);
    east = kRadius * std::cos(kRouteStartLatitude * kDegToRad) * std::sin((longitude - kRouteStartLongitude) * kDegToRad);
}

} // namespace sitepos_test
