#ifndef WAYFIX_ROUTEMATCH2_H
#define WAYFIX_ROUTEMATCH2_H

#include "LocationEngine/Wayfix_KalmanFilter.h"
#include "LocationEngine/Wayfix_RouteMatch.h"

namespace tarvo {

bool Comp2(const MatchPos& a, const MatchPos& b);
double getAngle2(const Vector3<double>& a, const Vector3<double>& b);

// RouteMatch3 without the early path after a floor switch; every committed
// key also goes through the snap-line filter, whose result is unused.
class RouteMatch2 : public RouteMatch {
public:
    RouteMatch2();
    ~RouteMatch2() override;

    bool MatchLocationEx(const LocationResult& fix, float speed, Vector3<double>& out) override;
    bool GetNextMatchPosition(Vector3<double>& out) override;
    void Updata(const LocationResult& fix) override;
    // Null unless started.
    RoutePolyline* findRoutePolyline(int floor) override;

protected:
    KalmenFilterForSnapline* m_filter;
};

} // namespace tarvo

#endif
