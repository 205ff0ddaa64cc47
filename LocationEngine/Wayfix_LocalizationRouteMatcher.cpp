/*
 * Feeds single positions from a caller through a RouteMatch3 and keeps the outcome in one reusable
 * result record. StartRouteMatch hands over the route text first, and each MatchLocationPoint then
 * overwrites the record that GetMatchResult exposes, so a caller reads it before matching the next
 * position.
 */
#include "LocationEngine/Wayfix_LocalizationRouteMatcher.h"

#include "LocationEngine/Wayfix_RouteMatch3.h"
#include "Utility/TarvoUtility_Truncate.h"

namespace tarvo {

LocalizationRouteMatcher::LocalizationRouteMatcher() : m_routeMatch(new RouteMatch3()) {}

LocalizationRouteMatcher::~LocalizationRouteMatcher()
{
    SafeDeleteSetNull(m_routeMatch);
}

void LocalizationRouteMatcher::StartRouteMatch(const char* text, int unused)
{
    (void)unused;
    if (m_routeMatch != nullptr) {
        m_routeMatch->StartRouteMatch(text);
    }
}

void LocalizationRouteMatcher::StopRouteMatch()
{
    if (m_routeMatch != nullptr) {
        m_routeMatch->StopRouteMatch();
    }
}

void LocalizationRouteMatcher::MatchLocationPoint(double longitude, double latitude, double floor, double heading,
                                                  double accuracy, long long time)
{
    // Narrowed with saturation: a finite argument never becomes an infinity
    // or an undefined integer.
    const float z = NarrowToFloat(floor);
    const int32_t floorIndex = TruncateToInt32(floor);
    const float narrowHeading = NarrowToFloat(heading);
    const double when = static_cast<double>(time);

    LocationResult fix;
    fix.m_x = longitude;
    fix.m_y = latitude;
    fix.m_z = z;
    fix.m_floor = floorIndex;
    fix.m_heading = narrowHeading;
    fix.m_accuracy = TruncateToInt32(accuracy);
    fix.m_time = when;

    // Without a matcher the record keeps the values of the previous call.
    if (m_routeMatch == nullptr) {
        return;
    }
    m_routeMatch->Updata(fix);

    const std::vector<Vector3<double>>& routePoints = m_routeMatch->GetRoutePoints();
    // Element 1 is the matched point, so the matcher must leave at least two points in its list.
    m_result.m_x = routePoints[1].x;
    m_result.m_y = routePoints[1].y;
    // Matching moves longitude and latitude; the rest comes from the arguments. A floor of 3.7
    // gives m_z 3.7 and m_floor 3.
    m_result.m_z = z;
    m_result.m_floor = floorIndex;
    m_result.m_heading = narrowHeading;
    m_result.m_time = when;
    m_result.m_routePoints = routePoints;
}

} // namespace tarvo
