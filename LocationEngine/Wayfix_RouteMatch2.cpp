/*
 * Turns a position fix into a key along the current polyline and that key into an output point.
 * The candidates are reduced to one bounded key, which is fed to the filter and committed before
 * it is output. Updata settles the floor first, so the fix is matched against the right line.
 */
#include "LocationEngine/Wayfix_RouteMatch2.h"

#include <vector>

namespace tarvo {

bool Comp2(const MatchPos& a, const MatchPos& b)
{
    return Comp(a, b);
}

double getAngle2(const Vector3<double>& a, const Vector3<double>& b)
{
    return getAngle(a, b);
}

RouteMatch2::RouteMatch2() : m_filter(new KalmenFilterForSnapline())
{
    m_interpolationSteps = 5;
}

RouteMatch2::~RouteMatch2()
{
    SafeDeleteSetNull(m_filter);
}

bool RouteMatch2::MatchLocationEx(const LocationResult& fix, float speed, Vector3<double>& out)
{
    const RoutePolyline* polyline = m_currentPolyline;
    if (polyline == nullptr) {
        return false;
    }
    const double time = fix.m_time;
    // The interval is taken before m_lastMatchTime moves on to this fix's time below.
    const double dt = TimeSinceLastMatch(time);
    std::vector<MatchPos> candidates;
    CollectCandidates(fix, Comp2, candidates);
    double key = BoundedKey(candidates, fix, speed, dt);
    if (m_filter != nullptr) {
        m_filter->Update(key, 0.0, 0.0);
    }
    key = CommitKey(key, true, false);
    OutputKey(polyline, key, out);
    m_lastMatchTime = time;
    return true;
}

bool RouteMatch2::GetNextMatchPosition(Vector3<double>& out)
{
    return GlideWithRetreat(out);
}

void RouteMatch2::Updata(const LocationResult& fix)
{
    bool switched = false;
    // The call comes first in the condition because it is what fills in switched.
    if (SwitchFloorFromZ(fix, switched) && switched && m_filter != nullptr) {
        m_filter->Reset(0.0, 0.0);
    }
    MatchIntoRoutePoints(fix, 1.3f);
}

RoutePolyline* RouteMatch2::findRoutePolyline(int floor)
{
    return FindPolyline(floor, true);
}

} // namespace tarvo
