#ifndef TARVOUTILITY_VECTOR3_H
#define TARVOUTILITY_VECTOR3_H

#include <cmath>
#include <type_traits>

#include "Utility/TarvoUtility_Assert.h"
#include "Utility/TarvoUtility_Math.h"

namespace tarvo {

// Three contiguous components; geographic positions use x = longitude,
// y = latitude (degrees), z = floor.
template <typename T>
class Vector3 {
public:
    T x;
    T y;
    T z;

    constexpr Vector3() : x(0), y(0), z(0) {}
    constexpr Vector3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

    // Class constants are constant-initialised, so they are valid in any
    // translation unit's static initialisers.
    static const Vector3 s_zero;
    static const Vector3 s_unit_x;
    static const Vector3 s_unit_y;
    static const Vector3 s_unit_z;

    Vector3 operator+(const Vector3& v) const { return Vector3(x + v.x, y + v.y, z + v.z); }
    Vector3 operator-(const Vector3& v) const { return Vector3(x - v.x, y - v.y, z - v.z); }
    Vector3 operator-() const { return Vector3(-x, -y, -z); }
    Vector3& operator+=(const Vector3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vector3 operator*(T s) const { return Vector3(x * s, y * s, z * s); }

    Vector3 operator/(const Vector3& vec) const
    {
        using N = T;
        TVO_ASSERT(vec.x != N(0));
        TVO_ASSERT(vec.y != N(0));
        TVO_ASSERT(vec.z != N(0));
        return Vector3(x / vec.x, y / vec.y, z / vec.z);
    }

    bool operator==(const Vector3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3& v) const { return !(*this == v); }

    T Dot(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
    static T Dot(const Vector3& a, const Vector3& b) { return a.Dot(b); }

    Vector3 Cross(const Vector3& v) const { return Vector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x); }
    static Vector3 Cross(const Vector3& a, const Vector3& b) { return a.Cross(b); }

    T Length() const { return std::sqrt(SquaredLength()); }
    T SquaredLength() const { return x * x + y * y + z * z; }

    // A vector too short to have a direction is left as it is.
    Vector3& Normalize()
    {
        T length = Length();
        if (length > TarvoMath<T>::s_epsilon) {
            x /= length;
            y /= length;
            z /= length;
        }
        return *this;
    }
    static Vector3 Normalize(const Vector3& v)
    {
        Vector3 r(v);
        r.Normalize();
        return r;
    }

    // Raw access for float vectors handed to float* interfaces.
    template <typename U = T, typename = std::enable_if_t<std::is_same<U, float>::value>>
    operator U*()
    {
        return &x;
    }
};

// Explicit specialisations (float and double are the instances): unlike a
// member template definition they are usable in constant expressions on every
// compiler, so copies of them are constant-initialised too.
template <>
inline constexpr Vector3<float> Vector3<float>::s_zero(0.0f, 0.0f, 0.0f);
template <>
inline constexpr Vector3<float> Vector3<float>::s_unit_x(1.0f, 0.0f, 0.0f);
template <>
inline constexpr Vector3<float> Vector3<float>::s_unit_y(0.0f, 1.0f, 0.0f);
template <>
inline constexpr Vector3<float> Vector3<float>::s_unit_z(0.0f, 0.0f, 1.0f);
template <>
inline constexpr Vector3<double> Vector3<double>::s_zero(0.0, 0.0, 0.0);
template <>
inline constexpr Vector3<double> Vector3<double>::s_unit_x(1.0, 0.0, 0.0);
template <>
inline constexpr Vector3<double> Vector3<double>::s_unit_y(0.0, 1.0, 0.0);
template <>
inline constexpr Vector3<double> Vector3<double>::s_unit_z(0.0, 0.0, 1.0);

template <typename T>
inline Vector3<T> operator*(T s, const Vector3<T>& v)
{
    return v * s;
}

template <typename T>
inline T Vector3Dot(const Vector3<T>& a, const Vector3<T>& b)
{
    return a.Dot(b);
}

template <typename T>
inline Vector3<T>& Vector3Cross(Vector3<T>& out, const Vector3<T>& a, const Vector3<T>& b)
{
    out = a.Cross(b);
    return out;
}

template <typename T>
inline T Vector3Length(const Vector3<T>& v)
{
    return v.Length();
}

template <typename T>
inline T Vector3LengthSquare(const Vector3<T>& v)
{
    return v.SquaredLength();
}

template <typename T>
inline Vector3<T>& Vector3Normalize(Vector3<T>& out, const Vector3<T>& v)
{
    out = Vector3<T>::Normalize(v);
    return out;
}

template <typename T>
inline Vector3<T> Vector3Normalize(const Vector3<T>& v)
{
    return Vector3<T>::Normalize(v);
}

template <typename T>
inline Vector3<T>& Vector3Minimize(Vector3<T>& out, const Vector3<T>& a, const Vector3<T>& b)
{
    out = Vector3<T>(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
    return out;
}

template <typename T>
inline Vector3<T>& Vector3Maximize(Vector3<T>& out, const Vector3<T>& a, const Vector3<T>& b)
{
    out = Vector3<T>(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
    return out;
}

inline Vector3<float>& Vector3Assign(Vector3<float>& out, const Vector3<double>& v)
{
    out = Vector3<float>(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
    return out;
}

// Plane given by a normal and a distance. Projection ignores the distance and
// uses the normal as stored (callers pass unit normals).
template <typename T>
class Plane {
public:
    Vector3<T> normal;
    T distance;

    Plane(const Vector3<T>& n, T d) : normal(n), distance(d) {}

    Vector3<T> Projection(const Vector3<T>& v) const { return v - normal * v.Dot(normal); }
};

} // namespace tarvo

#endif
