/*
 * Keeps longitude/latitude extents and derives from them the eight Cartesian corners of a shell
 * segment. Every LonLatBox change made here ends in the six-argument SetExtent, which writes
 * bounds, radii and corners together. GetCenterCartesian and both GetAABB versions read only the
 * corners, while GetCenter, Contain and Intersect read the bounds, so assigning a public bound
 * directly leaves the corners stale.
 */
#include "Utility/TarvoUtility_LonLatRect.h"

#include <cmath>

#include "Utility/TarvoUtility_Geodesy.h"

namespace tarvo {

// Until the first Combine no point is inside, since x would have to be >= 180 and <= -180 at once.
// Combining with an east of 10 then gives max(-180, 10) = 10.
void LonLatRect::MakeInvalid()
{
    m_east = -180.0;
    m_west = 180.0;
    m_north = -90.0;
    m_south = 90.0;
}

void LonLatRect::Combine(const LonLatRect* other)
{
    if (other == nullptr) {
        return;
    }
    // Plain minimum and maximum without wrapping at the antimeridian: in degrees, 170 to 180
    // combined with -180 to -170 gives -180 to 180.
    m_east = m_east > other->m_east ? m_east : other->m_east;
    m_north = m_north > other->m_north ? m_north : other->m_north;
    m_west = m_west < other->m_west ? m_west : other->m_west;
    m_south = m_south < other->m_south ? m_south : other->m_south;
}

bool LonLatRect::Contain(const LonLatRect* other) const
{
    if (other == nullptr) {
        return false;
    }
    return m_west <= other->m_west && m_east >= other->m_east && m_south <= other->m_south &&
           m_north >= other->m_north;
}

bool LonLatRect::Contain(const Vector3<double>& point) const
{
    // All four edges are included, so a point on a border shared by two rectangles is in both; z
    // is ignored.
    return m_west <= point.x && point.x <= m_east && m_south <= point.y && point.y <= m_north;
}

bool LonLatRect::Intersect(const LonLatRect& other) const
{
    return !(other.m_south > m_north || other.m_north < m_south || other.m_west > m_east || other.m_east < m_west);
}

Vector3<double> LonLatRect::GetCenter() const
{
    return Vector3<double>((m_east + m_west) / 2.0, (m_north + m_south) / 2.0, 0.0);
}

LonLatBox::LonLatBox(LonLatRect& rect)
{
    SetExtent(rect);
}

LonLatBox::LonLatBox(LonLatRect& rect, double inner, double outer)
{
    SetExtent(rect, inner, outer);
}

LonLatBox::LonLatBox(double north, double south, double east, double west, double inner, double outer)
{
    SetExtent(north, south, east, west, inner, outer);
}

void LonLatBox::SetExtent(LonLatRect& rect)
{
    SetExtent(rect, s_default_inner_radius, s_default_outer_radius);
}

void LonLatBox::SetExtent(LonLatRect& rect, double inner, double outer)
{
    SetExtent(rect.m_north, rect.m_south, rect.m_east, rect.m_west, inner, outer);
}

void LonLatBox::SetExtent(double north, double south, double east, double west, double inner, double outer)
{
    m_east = east;
    m_west = west;
    m_north = north;
    m_south = south;
    m_inner_radius = inner;
    m_outer_radius = outer;
    // The outer face is a chord plane; scaled out so that it still encloses
    // the shell at mid-width.
    double k = outer / (inner * std::cos((east - west) / 2.0));
    // Each inner corner comes first because its outer partner is that point times k. On the
    // equator the outer corners lie at outer / cos(half width): for a half width of pi/3 that is 2
    // * outer, and the middle of their chord is back at outer.
    m_corners[0] = SphericalToCartesian(west, south, inner);
    m_corners[1] = m_corners[0] * k;
    m_corners[3] = SphericalToCartesian(east, south, inner);
    m_corners[2] = m_corners[3] * k;
    m_corners[6] = SphericalToCartesian(west, north, inner);
    m_corners[5] = m_corners[6] * k;
    m_corners[7] = SphericalToCartesian(east, north, inner);
    m_corners[4] = m_corners[7] * k;
}

void LonLatBox::MakeInvalid()
{
    SetExtent(-90.0, 90.0, -180.0, 180.0, 99999.0, -99999.0);
}

void LonLatBox::Combine(LonLatBox* other)
{
    if (other == nullptr) {
        return;
    }
    double east = m_east > other->m_east ? m_east : other->m_east;
    double north = m_north > other->m_north ? m_north : other->m_north;
    double west = m_west < other->m_west ? m_west : other->m_west;
    double south = m_south < other->m_south ? m_south : other->m_south;
    double inner = m_inner_radius > other->m_inner_radius ? m_inner_radius : other->m_inner_radius;
    double outer = m_outer_radius < other->m_outer_radius ? m_outer_radius : other->m_outer_radius;
    // Going through SetExtent rebuilds the corners for the merged bounds.
    SetExtent(north, south, east, west, inner, outer);
}

bool LonLatBox::Contain(LonLatBox* other) const
{
    if (other == nullptr) {
        return false;
    }
    return m_west >= other->m_west && m_east <= other->m_east && m_inner_radius >= other->m_inner_radius &&
           m_outer_radius <= other->m_outer_radius && m_south <= other->m_south && m_north >= other->m_north;
}

bool LonLatBox::Intersect(const LonLatBox& other) const
{
    // Radii are not compared: boxes above the same ground intersect even when their radius bands
    // are apart.
    return m_north >= other.m_south && m_south <= other.m_north && m_east >= other.m_west &&
           m_west <= other.m_east;
}

Vector3<double> LonLatBox::GetCenter() const
{
    return Vector3<double>((m_east + m_west) / 2.0, (m_north + m_south) / 2.0, 0.0);
}

Vector3<double> LonLatBox::GetCenterCartesian() const
{
    Vector3<double> sum;
    for (const Vector3<double>& corner : m_corners) {
        sum += corner;
    }
    return sum * 0.125;
}

AxisAlignedBox3<double> LonLatBox::GetAABB() const
{
    AxisAlignedBox3<double> box;
    // Starting inverted lets the first Merge set both limits; otherwise the box's earlier content
    // would stay enclosed.
    box.MakeInvalid();
    for (const Vector3<double>& corner : m_corners) {
        box.Merge(corner);
    }
    return box;
}

AxisAlignedBox3<double> LonLatBox::GetAABB(Matrix4x4<double>& transform) const
{
    AxisAlignedBox3<double> box;
    box.MakeInvalid();
    for (const Vector3<double>& corner : m_corners) {
        // Each corner is transformed before merging, which gives a tighter box than transforming
        // the finished one.
        box.Merge(corner * transform);
    }
    return box;
}

} // namespace tarvo
