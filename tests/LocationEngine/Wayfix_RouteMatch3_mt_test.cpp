#include "LocationEngine/Wayfix_RouteMatch3.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "support/RouteFixture.h"

using namespace tarvo;

// Fixes arrive on one thread (switching floors, so the current polyline
// changes) while another glides; every glide position lies on the route.
TEST(RouteMatch3ThreadTest, GlidingWhileFixesSwitchPolylines)
{
    RouteMatch3 matcher;
    matcher.StartRouteMatch(sitepos_test::RouteFixture::Default().Json().c_str());
    std::atomic<bool> done(false);
    std::atomic<int> offRoute(0);

    std::thread glider([&]() {
        while (!done.load()) {
            Vector3<double> out;
            if (!matcher.GetNextMatchPosition(out)) {
                continue;
            }
            double east = 0.0;
            double north = 0.0;
            sitepos_test::RouteDegreesToMetres(out.x, out.y, east, north);
            // Every fixture polyline lies within [0, 20] x [0, 100].
            if (!(east > -0.01 && east < 20.01 && north > -0.01 && north < 100.01)) {
                ++offRoute;
            }
        }
    });
    const float floors[] = {1.0f, 3.0f, -1.0f};
    for (int i = 0; i < 600; ++i) {
        LocationResult fix;
        sitepos_test::RouteMetresToDegrees(i % 11, i % 37, fix.m_x, fix.m_y);
        fix.m_z = floors[(i / 7) % 3];
        fix.m_time = 100.0 * i;
        matcher.Updata(fix);
    }
    done.store(true);
    glider.join();
    EXPECT_EQ(offRoute.load(), 0);
}
