// Route JSON on arbitrary bytes: parsed, then started on a matcher that
// matches a few fixes around the route's start and glides after each.
#include <cstddef>
#include <cstdint>
#include <string>

#include "LocationEngine/Wayfix_RawRouteJsonParser.h"
#include "LocationEngine/Wayfix_RouteMatch3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);

    tarvo::RawRouteJsonParser parser;
    tarvo::RawRoute* route = parser.ParseFromString(text.c_str());
    if (route == nullptr) {
        return 0;
    }
    const tarvo::Vector3<double> start = route->m_startPoint.m_position;
    route->Release();

    tarvo::RouteMatch3 matcher;
    matcher.StartRouteMatch(text.c_str());
    for (int i = 0; i < 8; ++i) {
        tarvo::LocationResult fix;
        fix.m_x = start.x + 0.0001 * (i % 3);
        fix.m_y = start.y + 0.0001 * (i % 4);
        fix.m_z = static_cast<float>(i % 3 - 1);
        fix.m_accuracy = i % 2 == 0 ? 3 : 5;
        fix.m_heading = 45.0f * i;
        fix.m_time = 1000.0 * i;
        matcher.Updata(fix);
        tarvo::Vector3<double> glide;
        matcher.GetNextMatchPosition(glide);
    }
    matcher.StartRouteMatch(text.c_str());
    matcher.StopRouteMatch();
    return 0;
}
