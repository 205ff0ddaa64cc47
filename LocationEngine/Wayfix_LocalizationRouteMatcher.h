#ifndef WAYFIX_LOCALIZATIONROUTEMATCHER_H
#define WAYFIX_LOCALIZATIONROUTEMATCHER_H

#include "LocationEngine/Wayfix_LocationResult.h"
#include "LocationEngine/Wayfix_RouteMatch.h"

namespace tarvo {

// Snaps positions computed elsewhere onto a route, without an engine,
// building data or sensors. The exported interface keeps one and reads the
// result record after each MatchLocationPoint.
class LocalizationRouteMatcher {
public:
    LocalizationRouteMatcher();
    LocalizationRouteMatcher(const LocalizationRouteMatcher&) = delete;
    LocalizationRouteMatcher& operator=(const LocalizationRouteMatcher&) = delete;
    virtual ~LocalizationRouteMatcher();

    // The integer is not used. A text that holds no route changes nothing.
    virtual void StartRouteMatch(const char* text, int unused);
    virtual void StopRouteMatch();

    int Initialize() { return 0; }
    int Finalize() { return 0; }

    // Matches one position (degrees; floor may be fractional, time in ms).
    // The result then holds the matched longitude and latitude (the given
    // ones when nothing matched), the floor, heading and time; its accuracy
    // stays 5 whatever accuracy is given.
    void MatchLocationPoint(double longitude, double latitude, double floor, double heading, double accuracy,
                            long long time);

    const LocationResult& GetMatchResult() const { return m_result; }
    const RouteMatch* GetRouteMatch() const { return m_routeMatch; }

private:
    RouteMatch* m_routeMatch;  // a RouteMatch3
    LocationResult m_result;
};

} // namespace tarvo

#endif
