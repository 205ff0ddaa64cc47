#ifndef WAYFIX_ROUTEMATCH_H
#define WAYFIX_ROUTEMATCH_H

#include <cstdint>
#include <vector>

#include "LocationEngine/Wayfix_LocationResult.h"
#include "LocationEngine/Wayfix_RawRoute.h"
#include "LocationEngine/Wayfix_RoutePolyline.h"
#include "Utility/TarvoUtility_Geodesy.h"
#include "Utility/TarvoUtility_OS.h"
#include "Utility/TarvoUtility_Vector3.h"

namespace tarvo {

// One projection of a fix onto one segment of a polyline.
struct MatchPos {
    Vector3<double> m_point;       // local metres
    double m_distanceAlong = 0.0;  // from the polyline's first point to m_point
    double m_distance = 0.0;       // from the fix to m_point, rounded to float precision
    int32_t m_segmentIndex = 0;
    double m_t = 0.0;  // 0 at the segment's start, 1 at its end
};

// Orders candidates by distance from the route.
bool Comp(const MatchPos& a, const MatchPos& b);

// Bearing of b seen from a in the plane, measured from -y: 0 towards -y,
// 90 towards +x, 180 towards +y, 270 towards -x.
double getAngle(const Vector3<double>& a, const Vector3<double>& b);

// Snaps fixes onto a route handed in as JSON. Every floor's segment becomes a
// polyline in the east-north-up plane at the route's start; a fix is matched
// on the polyline of its floor, kept as a key (the fraction of the
// polyline's length), and implausible jumps along the route are bounded.
// Between fixes the shown point glides from the previous key to the new one.
//
// Updata and GetNextMatchPosition may run on two threads: the critical
// section guards the polyline switch, the key commit and the glide.
// StartRouteMatch and StopRouteMatch take no lock and must not overlap them.
//
// This base takes the fix's int32 floor; RouteMatch3 is the one in use.
class RouteMatch {
public:
    RouteMatch();
    RouteMatch(const RouteMatch&) = delete;
    RouteMatch& operator=(const RouteMatch&) = delete;
    virtual ~RouteMatch();

    // False (out unchanged) without a current polyline; else out.x, out.y
    // the matched longitude and latitude in degrees, out.z the point's
    // distance from the earth's centre.
    virtual bool MatchLocationEx(const LocationResult& fix, float speed, Vector3<double>& out);
    // The next glide position's longitude and latitude into out.x, out.y;
    // false (out unchanged) without a current polyline.
    virtual bool GetNextMatchPosition(Vector3<double>& out);
    // Matches one fix: route point [0] is the raw fix, [1] the matched
    // position (the raw fix when nothing matched).
    virtual void Updata(const LocationResult& fix);
    // Moves point onto the segment a-b, t clamped to [0, 1]; returns the
    // distance it moved.
    virtual double GetNearestPoint(Vector3<double>& point, double& t, const Vector3<double>& a,
                                   const Vector3<double>& b);
    // t = the projection parameter of p on a-b; whether it lies in [0, 1].
    // A segment of no length returns false and leaves t unchanged.
    virtual bool pointTosegment(double& t, const Vector3<double>& p, const Vector3<double>& a,
                                const Vector3<double>& b);
    // The first polyline of that floor, in route order, or null.
    virtual RoutePolyline* findRoutePolyline(int floor);
    // True without a second candidate; else the second at more than twice
    // the best's distance, the best segment within 45 degrees of the fix's
    // heading and within 100 of the current key's segment, and the best
    // within a metre. Angles are compared without wrapping at 360.
    virtual bool isPerfectMatch(const MatchPos* best, const MatchPos* second, const LocationResult& fix);

    // Loads a route; text that holds none changes nothing. A route already
    // held is stopped first. Segments without two points or without length
    // get no polyline, so their floor matches nothing.
    void StartRouteMatch(const char* text);
    void StopRouteMatch();

    const std::vector<Vector3<double>>& GetRoutePoints() const { return m_routePoints; }
    bool IsStarted() const { return m_started; }
    const RawRoute* GetRoute() const { return m_route; }
    const std::vector<RoutePolyline*>& GetPolylines() const { return m_polylines; }
    const RoutePolyline* GetCurrentPolyline() const { return m_currentPolyline; }
    // Meaningful only while HasCurrentFloor().
    int32_t GetCurrentFloor() const { return m_currentFloor; }
    bool HasCurrentFloor() const { return m_hasCurrentFloor; }
    double GetPreviousKey() const { return m_previousKey; }
    double GetCurrentKey() const { return m_currentKey; }
    double GetInterpolatedKey() const { return m_interpolatedKey; }
    int32_t GetInterpolationCounter() const { return m_interpolationCounter; }
    int32_t GetInterpolationSteps() const { return m_interpolationSteps; }

protected:
    // Local plane point of a position in degrees (keeps its local z).
    Vector3<double> ToLocal(double longitude, double latitude) const;
    // (longitude, latitude in degrees, distance from the earth's centre) of
    // a local point.
    Vector3<double> ToDegrees(const Vector3<double>& local) const;
    // Candidates of the fix on every segment of the current polyline, the
    // nearest first.
    void CollectCandidates(const LocationResult& fix, bool (*order)(const MatchPos&, const MatchPos&),
                           std::vector<MatchPos>& candidates);
    // The key rule of the two later matchers: a jump of two or more segments
    // with a turn above 110 degrees that is not a perfect match moves only
    // by a bounded step; the result lies in [0, 1].
    double BoundedKey(const std::vector<MatchPos>& candidates, const LocationResult& fix, float speed, double dt);
    // ms since the last match; 200 before the first.
    double TimeSinceLastMatch(double time) const { return m_lastMatchTime < 0.0 ? 200.0 : time - m_lastMatchTime; }
    // First polyline of the floor, optionally only while started.
    RoutePolyline* FindPolyline(int floor, bool onlyStarted) const;
    // Under the lock: makes polyline current and clears keys and counter
    // (the interpolated key too when asked).
    void SwitchPolyline(RoutePolyline* polyline, bool clearInterpolated);
    // Under the lock: previous key from the interpolated key (or from the
    // current key), then the new current key; counter 0. With
    // keepInterpolated the key is the interpolated key itself. Returns the
    // committed key.
    double CommitKey(double key, bool previousFromInterpolated, bool keepInterpolated);
    // The glide of the later matchers: five equal steps toward the current
    // key, backwards at 30 %, clamped to [0, 1].
    bool GlideWithRetreat(Vector3<double>& out);
    // For the matchers that take the floor from z: when the fix's z differs
    // from the current floor (or there is none), switches to the polyline of
    // the z's floor if there is one, clearing keys, counter and interpolated
    // key. Returns whether the floor differed; switched tells whether a
    // polyline was found.
    bool SwitchFloorFromZ(const LocationResult& fix, bool& switched);
    // Route point [0] = the raw fix, [1] = its match at that speed, or the
    // raw fix when nothing matched.
    void MatchIntoRoutePoints(const LocationResult& fix, float speed);
    // Writes the matched position of key on polyline into out.
    void OutputKey(const RoutePolyline* polyline, double key, Vector3<double>& out) const;

    int32_t m_currentFloor = -1;
    double m_lastMatchTime = -1.0;
    SphericalTransform m_localFrame;
    std::vector<RoutePolyline*> m_polylines;
    RoutePolyline* m_currentPolyline = nullptr;
    std::vector<Vector3<double>> m_routePoints;
    RawRoute* m_route = nullptr;
    double m_previousKey = 0.0;
    double m_currentKey = 0.0;
    int32_t m_interpolationSteps = 2;
    int32_t m_interpolationCounter = 0;
    double m_interpolatedKey = 0.0;
    TVO_CRITICAL_SECTION m_section;
    bool m_started = false;
    // Kept apart from the floor number, so that a real floor -1 is not
    // mistaken for "none yet".
    bool m_hasCurrentFloor = false;
};

} // namespace tarvo

#endif
