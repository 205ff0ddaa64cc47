/*
 * Keeps a building's region polygons by floor and answers which region holds a position. A
 * building owns its floors, a floor its regions, and floors and regions their own parameter
 * records, so deleting the building frees the whole tree. GetGeofencesByPoint turns degrees into
 * the arc-seconds the polygons are stored in before testing them. The crossing tests build on each
 * other: judgeSide places a point against a line, lineLineIntersect combines such answers for two
 * segments, and segmentInterectPolygon keeps the crossing nearest to the start.
 */
#include "LocationEngine/Wayfix_Geofence.h"

#include <cfloat>

#include "LocationEngine/Wayfix_LocationConfig.h"
#include "Utility/TarvoUtility_Geodesy.h"
#include "Utility/TarvoUtility_Math.h"

namespace tarvo {

namespace {

using MathD = TarvoMath<double>;

const double kArcSecondsPerDegree = 3600.0;
const double kEarthRadius = 6378137.0;
const double kDegToRad = MathD::s_deg_to_rad;

ConfigDataObject* CloneConfig(ConfigDataObject* config)
{
    return config != nullptr ? config->Clone() : nullptr;
}

Vector3<double> ToVector3(const Vector2<double>& v)
{
    return Vector3<double>(v.x, v.y, 0.0);
}

// Whether q, known to lie on the line through p1 and p2, lies within the
// segment's extent; a zero extent on one axis accepts any value there.
bool WithinSegmentExtent(const Vector2<double>& q, const Vector2<double>& p1, const Vector2<double>& p2)
{
    // The product is zero or negative exactly when q lies between the two ends, ends included: q.x
    // = 3 between 1 and 5 gives 2 * -2 = -4.
    bool inX = p1.x == p2.x || (q.x - p1.x) * (q.x - p2.x) <= 0.0;
    bool inY = p1.y == p2.y || (q.y - p1.y) * (q.y - p2.y) <= 0.0;
    return inX && inY;
}

} // namespace

// ---- Geofence ----

Geofence::Geofence() : m_config(new ConfigDataObject()) {}

Geofence::Geofence(const Geofence& other)
    : Object(other),
      m_polygon(other.m_polygon),
      m_type(other.m_type),
      m_id(other.m_id),
      m_name(other.m_name),
      m_description(other.m_description),
      m_featureId(other.m_featureId),
      m_config(CloneConfig(other.m_config))
{
}

Geofence& Geofence::operator=(const Geofence& other)
{
    if (this == &other) {
        return *this;
    }
    // Cloned before any member changes, so an exception here leaves this geofence as it was.
    ConfigDataObject* config = CloneConfig(other.m_config);
    Object::operator=(other);
    m_polygon = other.m_polygon;
    m_type = other.m_type;
    m_id = other.m_id;
    m_name = other.m_name;
    m_description = other.m_description;
    m_featureId = other.m_featureId;
    SafeDeleteSetNull(m_config);
    m_config = config;
    return *this;
}

Geofence::~Geofence()
{
    SafeDeleteSetNull(m_config);
}

bool Geofence::IsPointInPolygon(Vector3<double>& point)
{
    (void)point;
    return false;
}

// ---- GeofenceFloorObject ----

GeofenceFloorObject::GeofenceFloorObject() : m_config(new ConfigDataObject()) {}

GeofenceFloorObject::~GeofenceFloorObject()
{
    // The vector holds raw pointers, so clearing it alone would free no region.
    for (Geofence*& geofence : m_geofences) {
        SafeDeleteSetNull(geofence);
    }
    m_geofences.clear();
    SafeDeleteSetNull(m_config);
}

// ---- GeofenceBuildingObject ----

GeofenceBuildingObject::~GeofenceBuildingObject()
{
    for (GeofenceFloorObject*& floor : m_floors) {
        SafeDeleteSetNull(floor);
    }
    m_floors.clear();
}

Geofence* GeofenceBuildingObject::GetGeofencesByPoint(double x, double y, int floor)
{
    // With repeated floor numbers the last floor object wins.
    GeofenceFloorObject* found = nullptr;
    for (GeofenceFloorObject* candidate : m_floors) {
        if (candidate != nullptr && candidate->m_floorNumber == floor) {
            found = candidate;
        }
    }
    if (found == nullptr) {
        return nullptr;
    }
    // Polygon vertices are in arc-seconds: 10.5 degrees becomes 37800.
    const Vector2<double> point(x * kArcSecondsPerDegree, y * kArcSecondsPerDegree);
    for (Geofence* geofence : found->m_geofences) {
        if (geofence != nullptr && PointInPolygon(point, geofence->m_polygon.m_vertices)) {
            return geofence;
        }
    }
    return nullptr;
}

bool GeofenceBuildingObject::PointInPolygon(const Vector2<double>& p, const std::vector<Vector2<double>>& v)
{
    bool inside = false;
    const size_t n = v.size();
    // The modulo joins the last vertex to the first. An empty list never enters the loop and
    // counts as outside; a repeated closing vertex makes an edge of no height, which neither
    // branch takes.
    for (size_t i = 0; i < n; ++i) {
        const Vector2<double>& a = v[i];
        const Vector2<double>& b = v[(i + 1) % n];
        // Lower end of an edge included, upper end excluded, so a vertex on
        // the ray is counted once.
        if (b.y > p.y && a.y <= p.y) {
            // An upward edge is crossed when p lies to its left, tested by products so that
            // nothing is divided. For p (1,1) and the edge (4,0) to (4,4), -3 * 4 < 1 * 0 holds
            // and inside flips.
            if ((p.x - a.x) * (b.y - a.y) < (p.y - a.y) * (b.x - a.x)) {
                inside = !inside;
            }
        } else if (b.y <= p.y && a.y > p.y) {
            // On a downward edge b.y - a.y is negative, which turns the comparison round.
            if ((p.y - a.y) * (b.x - a.x) < (p.x - a.x) * (b.y - a.y)) {
                inside = !inside;
            }
        }
    }
    return inside;
}

int GeofenceBuildingObject::judgeSide(const Vector2<double>& p, const Vector2<double>& a, const Vector2<double>& b,
                                      double tolerance)
{
    // The distance to the line is the length of p - a times the sine of its angle to b - a; the
    // cross product then gives the side. For a (0,0), b (4,0) and p (0,3) that is 3 * 1 = 3, and p
    // is on the left, so the result is -1.
    const Vector3<double> d = Vector3Normalize(ToVector3(b) - ToVector3(a));
    const Vector3<double> v = ToVector3(p) - ToVector3(a);
    const double length = Vector3Length(v);
    const Vector3<double> u = Vector3Normalize(v);
    const double distance = length * MathD::sin_(MathD::acos_(Vector3Dot(d, u)));
    if (distance < tolerance) {
        return 0;
    }
    Vector3<double> cross;
    Vector3Cross(cross, u, d);
    return cross.z < 0.0 ? -1 : 1;
}

int GeofenceBuildingObject::lineLineIntersect(const Vector2<double>& p1, const Vector2<double>& p2,
                                              const Vector2<double>& q1, const Vector2<double>& q2,
                                              Vector2<double>& out, double tolerance)
{
    // End points are tested before the general case, so a touch within tolerance is reported as
    // that end and not as a computed point.
    const int s1 = judgeSide(q1, p1, p2, tolerance);
    const int s2 = judgeSide(q2, p1, p2, tolerance);
    if (s1 == 0) {
        // Here q1 is the point where two non-parallel lines meet, so its place along p1-p2 settles
        // the answer.
        if (WithinSegmentExtent(q1, p1, p2)) {
            out = q1;
            return 4;
        }
        return 0;
    }
    if (s2 == 0) {
        if (WithinSegmentExtent(q2, p1, p2)) {
            out = q2;
            return 5;
        }
        return 0;
    }
    if (s1 == s2) {
        return 0;
    }
    const int t1 = judgeSide(p1, q1, q2, tolerance);
    const int t2 = judgeSide(p2, q1, q2, tolerance);
    if (t1 == t2) {
        return 0;
    }
    // No extent check is needed: q1 and q2 lie on opposite sides of the first line, so a p1 on
    // their line falls between them.
    if (t1 == 0) {
        out = p1;
        return 2;
    }
    if (t2 == 0) {
        out = p2;
        return 3;
    }
    const double denominator = (q2.y - q1.y) * (p2.x - p1.x) - (q2.x - q1.x) * (p2.y - p1.y);
    if (denominator == 0.0) {
        // Parallel after all; there is no single crossing point to give.
        return 0;
    }
    // u is the fraction of the way from p1 to p2. For (0,0)-(4,4) against (0,4)-(4,0) the
    // denominator is -32 and the numerator -16, so u = 0.5 and the crossing is (2,2).
    const double u = ((q2.x - q1.x) * (p1.y - q1.y) - (q2.y - q1.y) * (p1.x - q1.x)) / denominator;
    out = Vector2<double>(p1.x + u * (p2.x - p1.x), p1.y + u * (p2.y - p1.y));
    return 1;
}

int GeofenceBuildingObject::segmentInterectPolygon(const Vector2<double>& p1, const Vector2<double>& p2,
                                                   const std::vector<Vector2<double>>& v, IntersectResult& result)
{
    if (PointInPolygon(p1, v) && PointInPolygon(p2, v)) {
        return -1;
    }
    double nearest = static_cast<double>(FLT_MAX);
    const size_t n = v.size();
    for (size_t i = 0; i < n; ++i) {
        const Vector2<double>& a = v[i];
        const Vector2<double>& b = v[(i + 1) % n];
        Vector2<double> c;
        // Any non-zero code counts, so a mere touch of an edge is a candidate too.
        if (lineLineIntersect(p1, p2, a, b, c, 1e-8) == 0) {
            continue;
        }
        // The crossing is measured as if the vertices were degrees; only the
        // nearest-crossing choice depends on it.
        const double distance = GeodeticCircleRadians(c.x * kDegToRad, c.y * kDegToRad,
                                                      p1.x * kDegToRad, p1.y * kDegToRad) *
                                kEarthRadius;
        // Strictly less: at equal distance the earlier edge stays, as when the path goes through a
        // vertex shared by two edges.
        if (distance < nearest) {
            nearest = distance;
            result.m_point = ToVector3(c);
            result.m_edgeStart = ToVector3(a);
            result.m_edgeEnd = ToVector3(b);
            result.m_distance = distance;
        }
    }
    // The crossing stays recorded in the result, but the step is never
    // projected: callers treat any non-zero value as nothing to handle.
    return -1;
}

int GeofenceBuildingObject::Collide(Geofence* geofence, Vector3<double>& from, Vector3<double>& to,
                                    Vector3<double>& out)
{
    // The hit is local, so the caller sees nothing of a recorded crossing, and both paths return
    // 1.
    IntersectResult hit;
    if (geofence == nullptr ||
        segmentInterectPolygon(Vector2<double>(from.x, from.y), Vector2<double>(to.x, to.y),
                               geofence->m_polygon.m_vertices, hit) != 0) {
        out = to;
        return 1;
    }
    // Keep the part of the motion that runs along the crossed edge.
    const Vector3<double> w = Vector3Normalize(hit.m_edgeEnd - hit.m_edgeStart);
    const Vector3<double> target(to.x, to.y, 0.0);
    const Vector3<double> projected = hit.m_point + w * Vector3Dot(target - hit.m_point, w);
    out = Vector3<double>(projected.x, projected.y, to.z);
    return 1;
}

} // namespace tarvo
