#ifndef WAYFIX_GEOFENCE_H
#define WAYFIX_GEOFENCE_H

#include <cstdint>
#include <string>
#include <vector>

#include "Utility/TarvoUtility_Object.h"
#include "Utility/TarvoUtility_Vector3.h"

namespace tarvo {

class ConfigDataObject;

template <typename T>
class Vector2 {
public:
    T x;
    T y;

    Vector2() : x(0), y(0) {}
    Vector2(T x_, T y_) : x(x_), y(y_) {}
};

template <typename T>
class Rect {
public:
    T m_left;
    T m_top;
    T m_right;
    T m_bottom;

    // Zeroed so that copying a never-set rectangle reads defined values.
    Rect() : m_left(0), m_top(0), m_right(0), m_bottom(0) {}
    Rect(T left, T top, T right, T bottom) : m_left(left), m_top(top), m_right(right), m_bottom(bottom) {}

    void Set(const Rect& other) { *this = other; }
};

template <typename T>
class Polygon2 {
public:
    std::vector<Vector2<T>> m_vertices;
    Rect<T> m_bounds;  // not maintained by any operation
};

// Nearest crossing of a segment with a polygon edge.
class IntersectResult {
public:
    Vector3<double> m_point;      // z = 0
    Vector3<double> m_edgeStart;  // z = 0
    Vector3<double> m_edgeEnd;    // z = 0
    double m_distance = 0.0;      // m
};

// A region polygon on one floor, with the parameters that apply inside it.
class Geofence : public Object {
public:
    Geofence();
    // Copies own their parameter record: each Geofence deletes its own.
    Geofence(const Geofence& other);
    Geofence& operator=(const Geofence& other);
    ~Geofence() override;

    // Always false; region tests go through GeofenceBuildingObject.
    bool IsPointInPolygon(Vector3<double>& point);

    Polygon2<double> m_polygon;  // arc-seconds, x from longitude, y from latitude; all rings in one list
    int32_t m_type = 0;
    int32_t m_id = 0;
    std::string m_name;  // the region's own name; hides Object::m_name, which stays unused
    std::string m_description;
    std::string m_featureId;
    ConfigDataObject* m_config;  // owned; the constructor makes one with the defaults
};

// A floor's regions. Regions are held by pointer so that references to them
// (the target state keeps some) survive additions.
class GeofenceFloorObject : public Object {
public:
    GeofenceFloorObject();
    GeofenceFloorObject(const GeofenceFloorObject&) = delete;
    GeofenceFloorObject& operator=(const GeofenceFloorObject&) = delete;
    ~GeofenceFloorObject() override;

    std::vector<Geofence*> m_geofences;  // owned
    std::string m_name;                  // hides Object::m_name, which stays unused
    int32_t m_floorNumber = 0;
    ConfigDataObject* m_config;  // owned; the constructor makes one with the defaults
};

// The regions of one building and the plane geometry used on them.
class GeofenceBuildingObject : public Object {
public:
    GeofenceBuildingObject() = default;
    GeofenceBuildingObject(const GeofenceBuildingObject&) = delete;
    GeofenceBuildingObject& operator=(const GeofenceBuildingObject&) = delete;
    ~GeofenceBuildingObject() override;

    // First region, in list order, of the last floor numbered floor that
    // contains (x, y) in degrees of longitude and latitude; null when none.
    Geofence* GetGeofencesByPoint(double x, double y, int floor);

    // Even-odd rule with a ray toward increasing x: a point on a left or
    // lower edge counts as inside, one on a right or upper edge as outside.
    static bool PointInPolygon(const Vector2<double>& point, const std::vector<Vector2<double>>& vertices);

    // 0 when p lies within tolerance of the line through a and b, otherwise
    // -1 or +1 for the two sides (-1 to the left of a->b).
    static int judgeSide(const Vector2<double>& p, const Vector2<double>& a, const Vector2<double>& b,
                         double tolerance);

    // Intersection of segments p1-p2 and q1-q2: 0 none, 1 proper crossing,
    // 2 or 3 p1 or p2 on the other segment, 4 or 5 q1 or q2 on the first one.
    // out is written for every non-zero result.
    static int lineLineIntersect(const Vector2<double>& p1, const Vector2<double>& p2, const Vector2<double>& q1,
                                 const Vector2<double>& q2, Vector2<double>& out, double tolerance);

    // Records the nearest crossing of p1-p2 with the polygon's edges (all in
    // arc-seconds) in result, left untouched when both ends are inside or
    // nothing crosses. Always returns -1, so Collide never projects.
    static int segmentInterectPolygon(const Vector2<double>& p1, const Vector2<double>& p2,
                                      const std::vector<Vector2<double>>& vertices, IntersectResult& result);

    // out = to: the projection onto a crossed edge is kept but never reached,
    // as segmentInterectPolygon reports no crossing to handle. Returns 1.
    static int Collide(Geofence* geofence, Vector3<double>& from, Vector3<double>& to, Vector3<double>& out);

    std::vector<GeofenceFloorObject*> m_floors;  // owned
    std::string m_name;                          // hides Object::m_name, which stays unused
};

} // namespace tarvo

#endif
