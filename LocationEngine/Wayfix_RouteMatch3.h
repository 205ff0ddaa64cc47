#ifndef WAYFIX_ROUTEMATCH3_H
#define WAYFIX_ROUTEMATCH3_H

#include "LocationEngine/Wayfix_KalmanFilter.h"
#include "LocationEngine/Wayfix_RouteMatch.h"

namespace tarvo {

bool Comp3(const MatchPos& a, const MatchPos& b);
double getAngle3(const Vector3<double>& a, const Vector3<double>& b);

// The route matcher in use. Takes the floor from the fix's z; during the
// first four Updata calls after a floor switch a fix of accuracy 3 (a fix
// after a filter reset) keeps the glide's key; glides in five steps.
class RouteMatch3 : public RouteMatch {
public:
    RouteMatch3();
    ~RouteMatch3() override;

    bool MatchLocationEx(const LocationResult& fix, float speed, Vector3<double>& out) override;
    bool GetNextMatchPosition(Vector3<double>& out) override;
    void Updata(const LocationResult& fix) override;
    // Null unless started.
    RoutePolyline* findRoutePolyline(int floor) override;

    int32_t GetUpdateCounter() const { return m_updateCounter; }

protected:
    KalmenFilterForSnapline* m_filter;  // reset on every floor switch; nothing reads it
    int32_t m_updateCounter = 0;        // Updata calls since the last floor switch
};

} // namespace tarvo

#endif
