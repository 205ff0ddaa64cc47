// The stand-alone route matcher of the exported interface: it needs no
// engine, and exists at most once between its initialize and finalize.

#include "LocationEngine/Wayfix_LocalizationRouteMatcher.h"
#include "Utility/TarvoUtility_Object.h"
#include "bridge/wayfix_framework.h"

namespace {

// Null means no matcher; each function below tests this and returns 1 in that case. Nothing here
// locks it, so callers must not finalize while another call is running.
tarvo::LocalizationRouteMatcher* g_routeMatcher = nullptr;

} // namespace

extern "C" {

int wayfix_framework_routematcher_initialize(void* unused1, int unused2)
{
    (void)unused1;
    (void)unused2;
    // A second initialize keeps the existing matcher and any route it has, and reports 1.
    if (g_routeMatcher != nullptr) {
        return 1;
    }
    g_routeMatcher = new tarvo::LocalizationRouteMatcher();
    return 0;
}

int wayfix_framework_routematcher_start_route_match(const char* routeJson, int n)
{
    if (g_routeMatcher == nullptr || routeJson == nullptr) {
        return 1;
    }
    g_routeMatcher->StartRouteMatch(routeJson, n);
    return 0;
}

int wayfix_framework_routematcher_match_location_point(double x, double y, double z, double heading, double accuracy,
                                                       long long time)
{
    if (g_routeMatcher == nullptr) {
        return 1;
    }
    g_routeMatcher->MatchLocationPoint(x, y, z, heading, accuracy, time);
    return 0;
}

// Reports the result of the latest match, so the match call comes first.
int wayfix_framework_routematcher_get_match_result(double* x, double* y, double* z, double* heading,
                                                   double* accuracy)
{
    // All five pointers are checked before the first write, so a refused call leaves every output
    // as the caller set it.
    if (g_routeMatcher == nullptr || x == nullptr || y == nullptr || z == nullptr || heading == nullptr ||
        accuracy == nullptr) {
        return 1;
    }
    // The values are copied out, with the narrower ones widened to double, so the caller keeps
    // nothing that depends on the matcher's life.
    const tarvo::LocationResult& result = g_routeMatcher->GetMatchResult();
    *x = result.m_x;
    *y = result.m_y;
    *z = static_cast<double>(result.m_z);
    *heading = static_cast<double>(result.m_heading);
    *accuracy = static_cast<double>(result.m_accuracy);
    return 0;
}

int wayfix_framework_routematcher_stop_route_match(void)
{
    if (g_routeMatcher == nullptr) {
        return 1;
    }
    g_routeMatcher->StopRouteMatch();
    return 0;
}

int wayfix_framework_routematcher_finalize(void)
{
    if (g_routeMatcher == nullptr) {
        return 1;
    }
    // The pointer must be null again afterwards, because that is what lets the next initialize
    // create a fresh matcher.
    SafeDeleteSetNull(g_routeMatcher);
    return 0;
}

} // extern "C"
