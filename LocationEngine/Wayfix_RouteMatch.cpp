/*
 * Snaps position fixes onto the floor polylines of a route and eases the shown point between
 * matches. StartRouteMatch has to succeed first: it parses the route, lays a tangent frame at its
 * start point and builds the polylines. Updata then selects a polyline by floor, projects the fix
 * onto its segments, limits implausible jumps and commits the result as a key.
 * GetNextMatchPosition turns the previous and current keys into intermediate positions. Both sides
 * share the current polyline, the keys and the step counter, which is why these change under one
 * critical section.
 */
#include "LocationEngine/Wayfix_RouteMatch.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

#include "LocationEngine/Wayfix_DebugTrace.h"
#include "LocationEngine/Wayfix_RawRouteJsonParser.h"
#include "Utility/TarvoUtility_Math.h"
#include "Utility/TarvoUtility_Matrix4x4.h"
#include "Utility/TarvoUtility_Truncate.h"

namespace tarvo {

namespace {

using MathD = TarvoMath<double>;

// Metres. The local frame and the points converted into it must use the same radius, otherwise
// local coordinates would be shifted by the difference.
const double kEarthRadius = 6378137.0;

// Holds the section for a scope, so the early returns in the glide methods release it too. Copying
// is disabled because a copy would leave the section a second time.
class SectionLock {
public:
    explicit SectionLock(TVO_CRITICAL_SECTION& section) : m_section(section) { TVO_EnterCriticalSection(&m_section); }
    ~SectionLock() { TVO_LeaveCriticalSection(&m_section); }
    SectionLock(const SectionLock&) = delete;
    SectionLock& operator=(const SectionLock&) = delete;

private:
    TVO_CRITICAL_SECTION& m_section;
};

// num / den > limit for non-negative distances, without dividing by zero:
// a zero denominator counts as an infinite ratio unless the numerator is 0.
bool RatioAbove(double num, double den, double limit)
{
    if (den == 0.0) {
        return num > 0.0;
    }
    return num / den > limit;
}

} // namespace

// The comparison must stay strict: std::sort requires that equal distances compare false both
// ways.
bool Comp(const MatchPos& a, const MatchPos& b)
{
    return a.m_distance < b.m_distance;
}

// The arc cosine only covers 0 to 180, so a negative dx mirrors the result. From (0,0) to (-1,-1)
// the cosine is 0.707, the angle 45, and the result 315.
double getAngle(const Vector3<double>& a, const Vector3<double>& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = MathD::sqrt_(dx * dx + dy * dy);
    // Coinciding points have no direction: acos_ turns the NaN into 180.
    const double cosine = length > 0.0 ? -dy / length : std::numeric_limits<double>::quiet_NaN();
    const double angle = MathD::acos_(cosine) * MathD::s_rad_to_deg;
    return dx < 0.0 ? 360.0 - angle : angle;
}

// Two route points exist from the start, so MatchIntoRoutePoints can assign [0] and [1] without
// resizing.
RouteMatch::RouteMatch() : m_routePoints(2)
{
    TVO_InitializeCriticalSection(&m_section);
}

RouteMatch::~RouteMatch()
{
    // StopRouteMatch takes no lock, so it can still run after the section is deleted.
    TVO_DeleteCriticalSection(&m_section);
    StopRouteMatch();
}

void RouteMatch::StartRouteMatch(const char* text)
{
    RawRouteJsonParser parser;
    RawRoute* route = parser.ParseFromString(text);
    if (route == nullptr) {
        return;
    }
    // A fresh start: nothing of the old route stays in use.
    StopRouteMatch();
    // Takes over the parser's reference; StopRouteMatch releases it.
    m_route = route;

    const Vector3<double>& start = route->m_startPoint.m_position;
    m_localFrame.CreateFromSphr(start.x * MathD::s_deg_to_rad, start.y * MathD::s_deg_to_rad, kEarthRadius, 0.0, 0.0,
                                0.0, 1.0);
    for (const RawRouteSegment* segment : route->m_segments) {
        std::vector<Vector3<double>> points;
        points.reserve(segment->m_geometry.size());
        for (const Vector3<double>& vertex : segment->m_geometry) {
            const Vector3<double> local = ToLocal(vertex.x, vertex.y);
            // The height is dropped to flatten the route into the tangent plane. A vertex 1 km
            // from the start lies about 8 cm below that plane because of the earth's curvature.
            points.push_back(Vector3<double>(local.x, local.y, 0.0));
        }
        RoutePolyline* polyline = new RoutePolyline(std::move(points), segment->m_innerFloorIndex);
        // The matchers rely on this filter: they read candidates[0] and divide by the total length
        // without checking either.
        if (!polyline->IsUsable()) {
            delete polyline;
            continue;
        }
        m_polylines.push_back(polyline);
    }
    m_started = true;
}

void RouteMatch::StopRouteMatch()
{
    SafeReleaseSetNull(m_route);
    m_started = false;
    for (RoutePolyline*& polyline : m_polylines) {
        SafeDeleteSetNull(polyline);
    }
    m_polylines.clear();
    // This pointer only borrows from m_polylines, whose objects were just deleted. Null makes the
    // matchers and glides return false until a floor is selected again.
    m_currentPolyline = nullptr;
    m_currentFloor = -1;
    m_hasCurrentFloor = false;
    // A negative time means no match yet, so the first fix of the next route counts as 200 ms
    // after its predecessor.
    m_lastMatchTime = -1.0;
    m_interpolatedKey = 0.0;
    m_previousKey = 0.0;
    m_currentKey = 0.0;
}

Vector3<double> RouteMatch::ToLocal(double longitude, double latitude) const
{
    const Vector3<double> world = GeocentricCoords::FromSpherical_d(longitude * MathD::s_deg_to_rad,
                                                                    latitude * MathD::s_deg_to_rad, kEarthRadius);
    return world * m_localFrame.GetWToLTransform_d();
}

Vector3<double> RouteMatch::ToDegrees(const Vector3<double>& local) const
{
    const Vector3<double> sphr = SphericalCoords::FromGeocentric_d(local * m_localFrame.GetLToWTransform_d());
    return Vector3<double>(sphr.x * MathD::s_rad_to_deg, sphr.y * MathD::s_rad_to_deg, sphr.z);
}

void RouteMatch::OutputKey(const RoutePolyline* polyline, double key, Vector3<double>& out) const
{
    out = ToDegrees(polyline->GetPosition(key));
}

RoutePolyline* RouteMatch::FindPolyline(int floor, bool onlyStarted) const
{
    if (onlyStarted && !m_started) {
        return nullptr;
    }
    for (RoutePolyline* polyline : m_polylines) {
        if (polyline->GetFloorIndex() == floor) {
            return polyline;
        }
    }
    return nullptr;
}

RoutePolyline* RouteMatch::findRoutePolyline(int floor)
{
    return FindPolyline(floor, false);
}

void RouteMatch::SwitchPolyline(RoutePolyline* polyline, bool clearInterpolated)
{
    SectionLock lock(m_section);
    m_currentPolyline = polyline;
    // Keys are fractions of one polyline's length and mean nothing on another, so both restart at
    // its first point.
    m_previousKey = 0.0;
    m_currentKey = 0.0;
    if (clearInterpolated) {
        m_interpolatedKey = 0.0;
    }
    m_interpolationCounter = 0;
}

double RouteMatch::CommitKey(double key, bool previousFromInterpolated, bool keepInterpolated)
{
    SectionLock lock(m_section);
    // The glide thread writes the interpolated key, so it is read here.
    if (keepInterpolated) {
        key = m_interpolatedKey;
    }
    // The previous key must be taken before m_currentKey is overwritten. Starting from the
    // interpolated key continues from where the glide stands, even if it had not finished. With
    // both flags set the two keys are equal and the glide stands still.
    m_previousKey = previousFromInterpolated ? m_interpolatedKey : m_currentKey;
    m_currentKey = key;
    m_interpolationCounter = 0;
    return key;
}

bool RouteMatch::pointTosegment(double& t, const Vector3<double>& p, const Vector3<double>& a,
                                const Vector3<double>& b)
{
    const Vector3<double> ab = b - a;
    const double squared = ab.SquaredLength();
    if (MathD::fabs_(squared) <= MathD::s_zero_tolerance) {
        return false;
    }
    // t is stored even when it lies outside the segment, so the caller can clamp it. For a=(0,0),
    // b=(10,0), p=(12,5) it is 1.2 and the result is false.
    t = (p - a).Dot(ab) / squared;
    return t >= 0.0 && t <= 1.0;
}

double RouteMatch::GetNearestPoint(Vector3<double>& point, double& t, const Vector3<double>& a,
                                   const Vector3<double>& b)
{
    // The return value is not needed, since clamping covers projections beyond the ends: t 1.2
    // becomes 1 and the nearest point is b. On a segment of no length t keeps the caller's value,
    // so it must be initialised.
    pointTosegment(t, point, a, b);
    t = MathD::clamp(t, 0.0, 1.0);
    const Vector3<double> nearest = a + (b - a) * t;
    const double distance = (point - nearest).Length();
    point = nearest;
    return distance;
}

void RouteMatch::CollectCandidates(const LocationResult& fix, bool (*order)(const MatchPos&, const MatchPos&),
                                   std::vector<MatchPos>& candidates)
{
    const RoutePolyline* polyline = m_currentPolyline;
    const std::vector<Vector3<double>>& points = polyline->GetPoints();
    const Vector3<double> p = ToLocal(fix.m_x, fix.m_y);
    const int count = polyline->GetSegmentCount();
    candidates.clear();
    candidates.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const Vector3<double> a(points[i].x, points[i].y, 0.0);
        const Vector3<double> b(points[i + 1].x, points[i + 1].y, 0.0);
        double t = 0.0;
        // GetNearestPoint moves its argument, so it gets a copy and p stays intact for the next
        // segment.
        Vector3<double> q = p;
        const double distance = GetNearestPoint(q, t, a, b);
        MatchPos candidate;
        // Length up to this segment plus the part within it. With segments of 10 m and 5 m, t 0.4
        // on the second gives 12 m, which the matchers turn into key 12 / 15 = 0.8.
        candidate.m_point = a + (b - a) * t;
        candidate.m_distanceAlong =
            (i > 0 ? polyline->GetSegmentSumLength(i - 1) : 0.0) + (points[i] - candidate.m_point).Length();
        candidate.m_distance = static_cast<double>(static_cast<float>(distance));
        candidate.m_segmentIndex = i;
        candidate.m_t = t;
        candidates.push_back(candidate);
    }
    // std::sort does not preserve the order of ties, so near a shared vertex either neighbouring
    // segment may come first.
    std::sort(candidates.begin(), candidates.end(), order);
}

bool RouteMatch::isPerfectMatch(const MatchPos* best, const MatchPos* second, const LocationResult& fix)
{
    if (m_currentPolyline == nullptr) {
        return false;
    }
    if (second == nullptr) {
        return true;
    }
    // The best match must stand out clearly: 0.4 m against 1.0 m passes with a ratio of 2.5. A fix
    // exactly on a vertex shared by two segments has distance 0 to both and does not pass.
    const double bestAngle = m_currentPolyline->GetSegmentAngleFromIndex(best->m_segmentIndex);
    // Plain differences: 350 and 10 degrees are 340 apart here.
    return RatioAbove(second->m_distance, best->m_distance, 2.0) &&
           MathD::fabs_(bestAngle - static_cast<double>(fix.m_heading)) < 45.0 &&
           MathD::fabs_(m_currentPolyline->GetSegmentAngleFromKey(m_currentKey) - bestAngle) < 100.0 &&
           best->m_distance < 1.0;
}

double RouteMatch::BoundedKey(const std::vector<MatchPos>& candidates, const LocationResult& fix, float speed,
                              double dt)
{
    const RoutePolyline* polyline = m_currentPolyline;
    const MatchPos& best = candidates[0];
    const MatchPos* second = candidates.size() > 1 ? &candidates[1] : nullptr;
    const double newKey = best.m_distanceAlong / polyline->GetTotalLength();
    const int jump = std::abs(polyline->GetSegmentIndex(newKey) - polyline->GetSegmentIndex(m_currentKey));
    const double turn =
        MathD::fabs_(polyline->GetSegmentAngleFromKey(m_currentKey) - polyline->GetSegmentAngleFromKey(newKey));

    double key = newKey;
    // One condition is enough to accept the new key whole. Otherwise it only sets the direction:
    // at speed 1 and 1000 ms the key moves 1 m forwards or 0.5 m backwards, and never more than
    // 2.5 m.
    if (!(isPerfectMatch(&best, second, fix) || jump <= 1 || turn <= 110.0)) {
        double step = MathD::min_(static_cast<double>(speed) * dt / 1000.0, 2.5);
        if (newKey < m_currentKey) {
            step = step * -0.5;
        }
        key = MathD::clamp(polyline->GetKey(polyline->GetLength(0.0, m_currentKey) + step), 0.0, 1.0);
    }
    return MathD::clamp(key, 0.0, 1.0);
}

bool RouteMatch::MatchLocationEx(const LocationResult& fix, float speed, Vector3<double>& out)
{
    const RoutePolyline* polyline = m_currentPolyline;
    if (polyline == nullptr) {
        return false;
    }
    const double time = fix.m_time;
    const double dt = TimeSinceLastMatch(time);

    std::vector<MatchPos> candidates;
    CollectCandidates(fix, Comp, candidates);
    const MatchPos& best = candidates[0];
    const MatchPos* second = candidates.size() > 1 ? &candidates[1] : nullptr;
    const double newKey = best.m_distanceAlong / polyline->GetTotalLength();

    // Twice the distance covered at this speed, with dt in milliseconds. From 3000 ms on the
    // allowance is 0, so a forward move is taken whole only on a perfect match.
    const double maxStep = dt < 3000.0 ? dt * static_cast<double>(speed) * 2.0 / 1000.0 : 0.0;
    // A backward move counts as distance 0, so only the turn test can limit it.
    const double distance = newKey < m_currentKey ? 0.0 : polyline->GetLength(m_currentKey, newKey);
    const double turn =
        MathD::fabs_(polyline->GetSegmentAngleFromKey(m_currentKey) - polyline->GetSegmentAngleFromKey(newKey));
    double key = newKey;
    // At speed 1 and 1000 ms the allowance is 2 m; an imperfect match 5 m ahead is therefore
    // replaced by a 1 m step.
    if (!isPerfectMatch(&best, second, fix) && (distance > maxStep || turn > 90.0)) {
        // Forwards only, and not clamped.
        key = polyline->GetKey(polyline->GetLength(0.0, m_currentKey) +
                               MathD::min_(static_cast<double>(speed) * dt / 1000.0, 2.5));
    }

    key = CommitKey(key, false, false);
    OutputKey(polyline, key, out);
    m_lastMatchTime = time;
    return true;
}

bool RouteMatch::GetNextMatchPosition(Vector3<double>& out)
{
    const RoutePolyline* polyline = nullptr;
    Vector3<double> local;
    {
        SectionLock lock(m_section);
        polyline = m_currentPolyline;
        if (polyline == nullptr) {
            return false;
        }
        // The counter is used before it advances, so the first call after a commit shows the
        // previous key. With two steps, keys 0.2 and 0.4 give 0.2, 0.3, 0.4 and then stay at 0.4.
        const double key =
            m_previousKey + (m_currentKey - m_previousKey) * m_interpolationCounter / m_interpolationSteps;
        m_interpolatedKey = key;
        local = polyline->GetPosition(key);
        if (m_interpolationCounter < m_interpolationSteps) {
            ++m_interpolationCounter;
        }
    }
    DebugTracePosition("GetNextMatchPosition >>>> X:%lf; Y:%lf", local.x, local.y);
    const Vector3<double> degrees = ToDegrees(local);
    out.x = degrees.x;
    out.y = degrees.y;
    return true;
}

bool RouteMatch::GlideWithRetreat(Vector3<double>& out)
{
    const RoutePolyline* polyline = nullptr;
    double key = 0.0;
    {
        SectionLock lock(m_section);
        polyline = m_currentPolyline;
        if (polyline == nullptr) {
            return false;
        }
        // Advancing first means the first call after a commit already moves, unlike in
        // GetNextMatchPosition.
        if (m_interpolationCounter < m_interpolationSteps) {
            ++m_interpolationCounter;
        }
        const double diff = m_currentKey - m_previousKey;
        const double share = static_cast<double>(m_interpolationCounter) / static_cast<double>(m_interpolationSteps);
        key = m_previousKey + diff * share;
        // A retreat stops short of the current key: from 0.4 to 0.2 in two steps it yields 0.37
        // and then 0.34.
        if (diff < 0.0) {
            key = m_previousKey + diff * share * 0.3;
        }
        key = MathD::clamp(key, 0.0, 1.0);
        m_interpolatedKey = key;
    }
    const Vector3<double> degrees = ToDegrees(polyline->GetPosition(key));
    out.x = degrees.x;
    out.y = degrees.y;
    return true;
}

void RouteMatch::MatchIntoRoutePoints(const LocationResult& fix, float speed)
{
    m_routePoints[0] = Vector3<double>(fix.m_x, fix.m_y, 0.0);
    Vector3<double> out(0.0, 0.0, 0.0);
    if (!MatchLocationEx(fix, speed, out)) {
        out = m_routePoints[0];
    }
    m_routePoints[1] = out;
}

bool RouteMatch::SwitchFloorFromZ(const LocationResult& fix, bool& switched)
{
    switched = false;
    if (m_hasCurrentFloor && static_cast<float>(m_currentFloor) == fix.m_z) {
        return false;
    }
    const int32_t floor = TruncateToInt32(fix.m_z);
    RoutePolyline* polyline = findRoutePolyline(floor);
    // Without a polyline for that floor, the old polyline and floor stay current; the result is
    // still true, with switched false.
    if (polyline != nullptr) {
        SwitchPolyline(polyline, true);
        m_currentFloor = floor;
        m_hasCurrentFloor = true;
        switched = true;
    }
    return true;
}

void RouteMatch::Updata(const LocationResult& fix)
{
    if (!m_hasCurrentFloor || m_currentFloor != fix.m_floor) {
        RoutePolyline* polyline = findRoutePolyline(fix.m_floor);
        // When the lookup fails the current polyline stays in use and the floor is not recorded,
        // so the lookup is repeated on the next fix.
        if (polyline != nullptr) {
            SwitchPolyline(polyline, false);
            m_currentFloor = fix.m_floor;
            m_hasCurrentFloor = true;
        }
    }
    // The speed is fixed at 1 m/s, so MatchLocationEx bounds steps by elapsed time alone.
    MatchIntoRoutePoints(fix, 1.0f);
}

} // namespace tarvo
