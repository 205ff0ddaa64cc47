#ifndef TARVOUTILITY_LONLATRECT_H
#define TARVOUTILITY_LONLATRECT_H

#include "Utility/TarvoUtility_Math.h"
#include "Utility/TarvoUtility_Matrix4x4.h"
#include "Utility/TarvoUtility_Vector3.h"

// Extents in longitude and latitude. The types carry no unit of their own:
// the tile index uses radians, MakeInvalid writes degree values, and the box
// corners are computed as if the angles were radians.
namespace tarvo {

class LonLatRect {
public:
    LonLatRect() = default;
    LonLatRect(double north, double south, double east, double west)
        : m_east(east), m_west(west), m_north(north), m_south(south)
    {
    }
    ~LonLatRect() {}

    // The inverted world: combining it with any rectangle yields that rectangle.
    void MakeInvalid();
    void Combine(const LonLatRect* other);
    bool Contain(const LonLatRect* other) const;
    bool Contain(const Vector3<double>& point) const;
    // Rectangles that only touch intersect.
    bool Intersect(const LonLatRect& other) const;
    Vector3<double> GetCenter() const;
    double GetWidth() const { return m_east - m_west; }
    double GetHeight() const { return m_north - m_south; }

    double m_east = 0.0;
    double m_west = 0.0;
    double m_north = 0.0;
    double m_south = 0.0;
};

template <typename T>
class AxisAlignedBox3 {
public:
    void MakeInvalid()
    {
        const T big = TarvoMath<T>::s_max_real;
        m_min = Vector3<T>(big, big, big);
        m_max = Vector3<T>(-big, -big, -big);
    }
    void Merge(const Vector3<T>& point)
    {
        Vector3Minimize(m_min, m_min, point);
        Vector3Maximize(m_max, m_max, point);
    }

    Vector3<T> m_min;
    Vector3<T> m_max;
};

// A spherical shell segment between two radii over a rectangle, kept as its
// eight earth-centred corners: 0-3 on the south edge, 4-7 on the north edge;
// 0, 3, 6, 7 on the inner radius, 1, 2, 4, 5 on the outer chord plane.
class LonLatBox {
public:
    static constexpr double s_default_inner_radius = 6378137.0;
    static constexpr double s_default_outer_radius = 6378145.85;

    LonLatBox() = default;
    explicit LonLatBox(LonLatRect& rect);
    LonLatBox(LonLatRect& rect, double inner, double outer);
    LonLatBox(double north, double south, double east, double west, double inner, double outer);

    void SetExtent(LonLatRect& rect);
    void SetExtent(LonLatRect& rect, double inner, double outer);
    void SetExtent(double north, double south, double east, double west, double inner, double outer);
    void MakeInvalid();
    // The radius band narrows: the larger inner and the smaller outer radius.
    void Combine(LonLatBox* other);
    // True when this box lies inside the other in longitude and radius and
    // holds the other in latitude; which containment is meant was never settled.
    bool Contain(LonLatBox* other) const;
    bool Intersect(const LonLatBox& other) const;
    Vector3<double> GetCenter() const;
    Vector3<double> GetCenterCartesian() const;
    double GetWidth() const { return m_east - m_west; }
    double GetHeight() const { return m_north - m_south; }
    AxisAlignedBox3<double> GetAABB() const;
    AxisAlignedBox3<double> GetAABB(Matrix4x4<double>& transform) const;

    Vector3<double> m_corners[8];
    double m_east = 0.0;
    double m_west = 0.0;
    double m_north = 0.0;
    double m_south = 0.0;
    double m_inner_radius = 0.0;
    double m_outer_radius = 0.0;
};

} // namespace tarvo

#endif
