#include "LocationEngine/Wayfix_RouteMatch3.h"

#include <cmath>
#include <vector>

namespace tarvo {

bool Comp3(const MatchPos& a, const MatchPos& b)
{
    return Comp(a, b);
}

namespace {

bool HasPosition(const LocationResult& fix)
{
    return std::isfinite(fix.m_x) && std::isfinite(fix.m_y);
}

} // namespace

double getAngle3(const Vector3<double>& a, const Vector3<double>& b)
{
    return getAngle(a, b);
}

RouteMatch3::RouteMatch3() : m_filter(new KalmenFilterForSnapline())
{
    m_interpolationSteps = 5;
}

RouteMatch3::~RouteMatch3()
{
    SafeDeleteSetNull(m_filter);
}

bool RouteMatch3::MatchLocationEx(const LocationResult& fix, float speed, Vector3<double>& out)
{
    const RoutePolyline* polyline = m_currentPolyline;
    // A fix without a position would snap to the route's start.
    if (polyline == nullptr || !HasPosition(fix)) {
        return false;
    }
    const double time = fix.m_time;
    double key = 0.0;
    // Right after a floor switch a fix after a filter reset stays where the
    // glide stands.
    const bool early = m_updateCounter < 5 && fix.m_accuracy == 3;
    if (!early) {
        std::vector<MatchPos> candidates;
        CollectCandidates(fix, Comp3, candidates);
        key = BoundedKey(candidates, fix, speed, TimeSinceLastMatch(time));
    }
    key = CommitKey(key, true, early);
    OutputKey(polyline, key, out);
    m_lastMatchTime = time;
    return true;
}

bool RouteMatch3::GetNextMatchPosition(Vector3<double>& out)
{
    return GlideWithRetreat(out);
}

void RouteMatch3::Updata(const LocationResult& fix)
{
    // Such a fix switches no floor and counts as no update either.
    if (!HasPosition(fix)) {
        MatchIntoRoutePoints(fix, 1.3f);
        return;
    }
    bool switched = false;
    if (SwitchFloorFromZ(fix, switched)) {
        if (switched && m_filter != nullptr) {
            m_filter->Reset(0.0, 0.0);
        }
        m_updateCounter = 0;
    }
    ++m_updateCounter;
    MatchIntoRoutePoints(fix, 1.3f);
}

RoutePolyline* RouteMatch3::findRoutePolyline(int floor)
{
    return FindPolyline(floor, true);
}

} // namespace tarvo
