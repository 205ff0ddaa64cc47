/*
 * Provides 4x4 matrices and quaternions for row vectors, with conversions between them and Euler
 * angles. Because vectors stand on the left, a product a * b applies a first, and every builder
 * here lays out its elements for that order. Both inverses share Adjugate and differ only in how
 * they treat a determinant near zero. The Euler functions declared at the end work in float only
 * and use other axes than Quaternion::FromEuler, so their angle triples are not interchangeable.
 */
#ifndef TARVOUTILITY_MATRIX4X4_H
#define TARVOUTILITY_MATRIX4X4_H

#include <cmath>

#include "Utility/TarvoUtility_Assert.h"
#include "Utility/TarvoUtility_Math.h"
#include "Utility/TarvoUtility_Vector3.h"

namespace tarvo {

// Declared ahead because Quaternion::FromMatrix names the matrix before its definition.
template <typename T>
class Matrix4x4;

// Components are stored as given, without normalising. FromQuaternion needs unit length: (0, 0, 2,
// 0) would give 1 - 2 * 4 = -7 on the diagonal where a half turn has -1.
template <typename T>
class Quaternion {
public:
    T x;
    T y;
    T z;
    T w;

    Quaternion(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}
    ~Quaternion() {}

    // Angles in radians.
    static Quaternion FromEuler(T a, T b, T c);
    static Quaternion FromMatrix(const Matrix4x4<T>& m);
};

// Row-major 4x4 matrix for row vectors: p' = p x M, translation in row 3.
template <typename T>
class Matrix4x4 {
public:
    // Element (row, col) is m[4 * row + col], so the translation sits in m[12] to m[14].
    T m[16];

    // The default is the identity; Translation and Scaling rely on this and write just three
    // elements.
    constexpr Matrix4x4()
        : m{T(1), T(0), T(0), T(0), T(0), T(1), T(0), T(0), T(0), T(0), T(1), T(0), T(0), T(0), T(0), T(1)}
    {
    }
    constexpr Matrix4x4(T m00, T m01, T m02, T m03, T m10, T m11, T m12, T m13, T m20, T m21, T m22, T m23, T m30,
                        T m31, T m32, T m33)
        : m{m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33}
    {
    }

    // Constant-initialised like the vector constants.
    static const Matrix4x4 s_zero;
    static const Matrix4x4 s_identity;

    T& operator()(int row, int col) { return m[4 * row + col]; }
    const T& operator()(int row, int col) const { return m[4 * row + col]; }

    Matrix4x4& Identity()
    {
        *this = Matrix4x4();
        return *this;
    }

    // The left factor acts first: Scaling(2, 2, 2) * Translation(1, 0, 0) takes x = 3 to 7, the
    // reverse order takes it to 8.
    Matrix4x4 operator*(const Matrix4x4& b) const
    {
        Matrix4x4 r(s_zero);
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                T sum = T(0);
                for (int k = 0; k < 4; ++k) {
                    sum += m[4 * i + k] * b.m[4 * k + j];
                }
                r.m[4 * i + j] = sum;
            }
        }
        return r;
    }

    static Matrix4x4 Translation(T x, T y, T z)
    {
        Matrix4x4 r;
        r.m[12] = x;
        r.m[13] = y;
        r.m[14] = z;
        return r;
    }
    static Matrix4x4 Translation(const Vector3<T>& v) { return Translation(v.x, v.y, v.z); }

    static Matrix4x4 Scaling(T x, T y, T z)
    {
        Matrix4x4 r;
        r.m[0] = x;
        r.m[5] = y;
        r.m[10] = z;
        return r;
    }
    static Matrix4x4 Scaling(const Vector3<T>& v) { return Scaling(v.x, v.y, v.z); }

    // Frame from tangent, normal, binormal and position rows.
    static Matrix4x4 FromTNBP(const Vector3<T>& t, const Vector3<T>& n, const Vector3<T>& b, const Vector3<T>& p)
    {
        // The origin maps to p and the local point (1, 0, 0) to p + t. The rows are taken as they
        // are, neither normalised nor made orthogonal.
        return Matrix4x4(t.x, t.y, t.z, T(0), n.x, n.y, n.z, T(0), b.x, b.y, b.z, T(0), p.x, p.y, p.z, T(1));
    }

    static Matrix4x4 FromQuaternion(const Quaternion<T>& q)
    {
        T x = q.x, y = q.y, z = q.z, w = q.w;
        // A quarter turn about z has z = w = sqrt(0.5), so row 0 becomes (0, 1, 0) and the x axis
        // turns onto y. FromMatrix reads the same sign layout; change them together.
        return Matrix4x4(T(1) - T(2) * (y * y + z * z), T(2) * (x * y + z * w), T(2) * (x * z - y * w), T(0),
                         T(2) * (x * y - z * w), T(1) - T(2) * (x * x + z * z), T(2) * (y * z + x * w), T(0),
                         T(2) * (x * z + y * w), T(2) * (y * z - x * w), T(1) - T(2) * (x * x + y * y), T(0),
                         T(0), T(0), T(0), T(1));
    }

    // Direction through the rotation part only.
    static Vector3<T> RotateNormal(const Vector3<T>& v, const Matrix4x4& a)
    {
        // Row 3 is left out, so translation has no effect. The result is not renormalised, and any
        // scale in the matrix shows in its length.
        const T* e = a.m;
        return Vector3<T>(v.x * e[0] + v.y * e[4] + v.z * e[8], v.x * e[1] + v.y * e[5] + v.z * e[9],
                          v.x * e[2] + v.y * e[6] + v.z * e[10]);
    }

    // Point through a projective matrix; w must not be 0.
    static Vector3<T> TransformCoord(const Vector3<T>& v, const Matrix4x4& a)
    {
        using N = T;
        const T* e = a.m;
        // This is the transformed w, not a determinant. With a last column of (0, 0, 0, 1) it is 1
        // and the result equals v * a.
        T det = v.x * e[3] + v.y * e[7] + v.z * e[11] + e[15];
        TVO_ASSERT(det != N(0.0));
        return Vector3<T>((v.x * e[0] + v.y * e[4] + v.z * e[8] + e[12]) / det,
                          (v.x * e[1] + v.y * e[5] + v.z * e[9] + e[13]) / det,
                          (v.x * e[2] + v.y * e[6] + v.z * e[10] + e[14]) / det);
    }

    // A (nearly) singular matrix gives s_zero.
    static Matrix4x4 Inverse(const Matrix4x4& a)
    {
        Matrix4x4 adj;
        T det = Adjugate(a, adj);
        // The limit is absolute, so it depends on scale: a uniform scale of 0.001 has determinant
        // 1e-9, which gives s_zero in float (limit 1e-6) but is inverted in double (limit 1e-10).
        if (TarvoMath<T>::fabs_(det) <= TarvoMath<T>::s_zero_tolerance) {
            return s_zero;
        }
        T inv = T(1) / det;
        for (T& e : adj.m) {
            e *= inv;
        }
        return adj;
    }

    // Rotation by angle (radians) about the axis through p1 and p2.
    static Matrix4x4 RotateAxisLH(const Vector3<T>& p1, const Vector3<T>& p2, T angle)
    {
        // A zero angle returns before the axis is used, so p1 and p2 may then coincide. For other
        // angles they must differ, because the direction is divided by its length.
        if (TarvoMath<T>::fabs_(angle) < TarvoMath<T>::s_min_real) {
            return Matrix4x4();
        }
        Vector3<T> d = p2 - p1;
        T len = d.Length();
        T r = d.x / len, f = d.y / len, h = d.z / len;
        T c = std::cos(angle), s = std::sin(angle), k = T(1) - c;
        Matrix4x4 rot(r * r * k + c, r * f * k + h * s, r * h * k - f * s, T(0),
                      r * f * k - h * s, f * f * k + c, f * h * k + r * s, T(0),
                      r * h * k + f * s, f * h * k - r * s, h * h * k + c, T(0),
                      T(0), T(0), T(0), T(1));
        // Read left to right: p1 moves to the origin, the turn is applied, and p1 moves back.
        // Swapping p1 and p2 reverses the direction of the turn.
        return Translation(-p1) * rot * Translation(p1);
    }

    // Adjugate from the 2x2 minors of rows 0-1 and 2-3; returns the determinant.
    static T Adjugate(const Matrix4x4& a, Matrix4x4& out)
    {
        const T* e = a.m;
        T s0 = e[0] * e[5] - e[1] * e[4];
        T s1 = e[0] * e[6] - e[2] * e[4];
        T s2 = e[0] * e[7] - e[3] * e[4];
        T s3 = e[1] * e[6] - e[2] * e[5];
        T s4 = e[1] * e[7] - e[3] * e[5];
        T s5 = e[2] * e[7] - e[3] * e[6];
        T c0 = e[8] * e[13] - e[9] * e[12];
        T c1 = e[8] * e[14] - e[10] * e[12];
        T c2 = e[8] * e[15] - e[11] * e[12];
        T c3 = e[9] * e[14] - e[10] * e[13];
        T c4 = e[9] * e[15] - e[11] * e[13];
        T c5 = e[10] * e[15] - e[11] * e[14];
        // Each s minor is paired with the c minor of the two remaining columns. Scaling(2, 3, 4)
        // has s0 = 6 and c5 = 4, so det = 24; element (0, 0) of out is 3 * 4 = 12, and 12 / 24 is
        // the expected 1/2. It is computed before out is written, so out may be a itself.
        T det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
        out = Matrix4x4(e[5] * c5 - e[6] * c4 + e[7] * c3, -e[1] * c5 + e[2] * c4 - e[3] * c3,
                        e[13] * s5 - e[14] * s4 + e[15] * s3, -e[9] * s5 + e[10] * s4 - e[11] * s3,
                        -e[4] * c5 + e[6] * c2 - e[7] * c1, e[0] * c5 - e[2] * c2 + e[3] * c1,
                        -e[12] * s5 + e[14] * s2 - e[15] * s1, e[8] * s5 - e[10] * s2 + e[11] * s1,
                        e[4] * c4 - e[5] * c2 + e[7] * c0, -e[0] * c4 + e[1] * c2 - e[3] * c0,
                        e[12] * s4 - e[13] * s2 + e[15] * s0, -e[8] * s4 + e[9] * s2 - e[11] * s0,
                        -e[4] * c3 + e[5] * c1 - e[6] * c0, e[0] * c3 - e[1] * c1 + e[2] * c0,
                        -e[12] * s3 + e[13] * s1 - e[14] * s0, e[8] * s3 - e[9] * s1 + e[10] * s0);
        return det;
    }
};

// Defined for float and double only; operator* and Inverse need s_zero, so another element type
// needs its own definition. These specialisations must stay ahead of the first use of the
// constants, and inline allows them in a header included by many sources.
template <>
inline constexpr Matrix4x4<float> Matrix4x4<float>::s_zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
template <>
inline constexpr Matrix4x4<float> Matrix4x4<float>::s_identity{};
template <>
inline constexpr Matrix4x4<double> Matrix4x4<double>::s_zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
template <>
inline constexpr Matrix4x4<double> Matrix4x4<double>::s_identity{};

// Row vector times matrix, no perspective division.
template <typename T>
inline Vector3<T> operator*(const Vector3<T>& v, const Matrix4x4<T>& a)
{
    const T* e = a.m;
    return Vector3<T>(v.x * e[0] + v.y * e[4] + v.z * e[8] + e[12], v.x * e[1] + v.y * e[5] + v.z * e[9] + e[13],
                      v.x * e[2] + v.y * e[6] + v.z * e[10] + e[14]);
}

// out = a x b; safe when out is a or b.
template <typename T>
inline Matrix4x4<T>& Matrix4x4Multiply(Matrix4x4<T>& out, const Matrix4x4<T>& a, const Matrix4x4<T>& b)
{
    Matrix4x4<T> r = a * b;
    out = r;
    return out;
}

// Runs the same scalar product as Matrix4x4Multiply. The three pointers are dereferenced and must
// not be null; out may equal a or b.
inline Matrix4x4<float>* Matrix4x4MultiplySSE2(Matrix4x4<float>* out, const Matrix4x4<float>* a,
                                               const Matrix4x4<float>* b)
{
    Matrix4x4Multiply(*out, *a, *b);
    return out;
}

// Inverse without a singularity test: a singular matrix gives non-finite
// elements. out may be m.
template <typename T>
inline Matrix4x4<T>& Matrix4x4Inverse(Matrix4x4<T>& out, const Matrix4x4<T>& m)
{
    Matrix4x4<T> adj;
    T det = Matrix4x4<T>::Adjugate(m, adj);
    for (T& e : adj.m) {
        // No tolerance applies, so small scales that Inverse turns into s_zero are still inverted
        // here.
        e /= det;
    }
    out = adj;
    return out;
}

inline Matrix4x4<float>& Matrix4x4Assign(Matrix4x4<float>& out, const Matrix4x4<double>& m)
{
    for (int i = 0; i < 16; ++i) {
        // Narrowing rounds large translations: near 6378137 neighbouring floats are 0.5 apart.
        out.m[i] = static_cast<float>(m.m[i]);
    }
    return out;
}

template <typename T>
Quaternion<T> Quaternion<T>::FromEuler(T a, T b, T c)
{
    // Half angles, as quaternions require. The product turns by a about x first, then by c about
    // z, then by b about y.
    T sa = std::sin(a / T(2)), ca = std::cos(a / T(2));
    T sb = std::sin(b / T(2)), cb = std::cos(b / T(2));
    T sc = std::sin(c / T(2)), cc = std::cos(c / T(2));
    return Quaternion(sa * cb * cc + ca * sb * sc, ca * sb * cc + sa * cb * sc, ca * cb * sc - sa * sb * cc,
                      ca * cb * cc - sa * sb * sc);
}

template <typename T>
Quaternion<T> Quaternion<T>::FromMatrix(const Matrix4x4<T>& a)
{
    Quaternion q(T(0), T(0), T(0), T(1));
    T t = a(0, 0) + a(1, 1) + a(2, 2);
    // For a unit quaternion t = 4 * w * w - 1, so this branch has |w| above 0.5 and the division
    // by s is well conditioned. The upper 3x3 part must be a pure rotation; scale is not removed.
    if (t > T(0)) {
        T s = std::sqrt(t + T(1));
        q.w = s / T(2);
        s = T(0.5) / s;
        q.x = (a(1, 2) - a(2, 1)) * s;
        q.y = (a(2, 0) - a(0, 2)) * s;
        q.z = (a(0, 1) - a(1, 0)) * s;
        return q;
    }
    static const int next[3] = {1, 2, 0};
    // With w small, the largest diagonal element selects the largest of x, y and z, which keeps
    // the root at 1 or more for a rotation. A half turn about z has diagonal (-1, -1, 1): i = 2,
    // the root is sqrt(4) = 2, z = 1 and w = 0.
    int i = 0;
    if (a(1, 1) > a(0, 0)) {
        i = 1;
    }
    if (a(2, 2) > a(i, i)) {
        i = 2;
    }
    int j = next[i];
    int k = next[j];
    T* comp[3] = {&q.x, &q.y, &q.z};
    T s = std::sqrt(a(i, i) - a(j, j) - a(k, k) + T(1));
    *comp[i] = s / T(2);
    // The component just stored is s / 2, so 0.5 / s is 1 / (4 * component), the factor that
    // isolates the other three.
    s = T(0.5) / s;
    q.w = (a(j, k) - a(k, j)) * s;
    *comp[j] = (a(i, j) + a(j, i)) * s;
    *comp[k] = (a(i, k) + a(k, i)) * s;
    return q;
}

// Euler angles in degrees, components in the order of Vector3 x, y, z.
struct EularAngle {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// The component names are not the axes: z turns about the y axis first, then y about the x axis,
// then x about the z axis. With x a quarter turn and the others 0, row 0 is (0, 1, 0).
void EularAngleToMatrix(Matrix4x4<float>& out, const Vector3<float>& radians);
void EularAngleToMatrix(Matrix4x4<float>& out, const EularAngle& degrees);
// The middle angle y comes from an arcsine and stays within a quarter turn of 0. An input y of 120
// degrees returns as 60 with x and z each shifted by half a turn, which is the same rotation.
void MatrixToEularAngle(Vector3<float>& radians, const Matrix4x4<float>& m);
void MatrixToEularAngle(EularAngle& degrees, const Matrix4x4<float>& m);

// Moves x into [low, high] by whole ranges; an empty range leaves x as it is.
float NormalizeDegree(float x, int low, int high);

} // namespace tarvo

#endif
