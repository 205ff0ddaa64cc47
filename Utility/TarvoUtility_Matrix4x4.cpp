#include "Utility/TarvoUtility_Matrix4x4.h"

#include <cmath>

namespace tarvo {

namespace {
using MathF = TarvoMath<float>;
}

void EularAngleToMatrix(Matrix4x4<float>& out, const Vector3<float>& radians)
{
    float sx = MathF::sin_(radians.x), cx = MathF::cos_(radians.x);
    float sy = MathF::sin_(radians.y), cy = MathF::cos_(radians.y);
    float sz = MathF::sin_(radians.z), cz = MathF::cos_(radians.z);
    out = Matrix4x4<float>(cz * cx - sz * sy * sx, cz * sx + sz * sy * cx, -sz * cy, 0.0f,
                           -cy * sx, cy * cx, sy, 0.0f,
                           sz * cx + cz * sy * sx, sz * sx - cz * sy * cx, cz * cy, 0.0f,
                           0.0f, 0.0f, 0.0f, 1.0f);
}

void EularAngleToMatrix(Matrix4x4<float>& out, const EularAngle& degrees)
{
    EularAngleToMatrix(out, Vector3<float>(degrees.x * MathF::s_deg_to_rad, degrees.y * MathF::s_deg_to_rad,
                                           degrees.z * MathF::s_deg_to_rad));
}

void MatrixToEularAngle(Vector3<float>& radians, const Matrix4x4<float>& m)
{
    // The threshold is above 1, so for a rotation matrix only the second
    // branch is taken; kept for compatibility of the results.
    if (MathF::fabs_(m(1, 2)) > 9.99999f) {
        radians.y = m(1, 2) * MathF::s_pi * 0.5f;
        radians.x = MathF::atan2_(m(0, 1), m(0, 0));
        radians.z = 0.0f;
    } else {
        radians.x = MathF::atan2_(-m(1, 0), m(1, 1));
        radians.y = MathF::asin_(m(1, 2));
        radians.z = MathF::atan2_(-m(0, 2), m(2, 2));
    }
}

void MatrixToEularAngle(EularAngle& degrees, const Matrix4x4<float>& m)
{
    Vector3<float> r;
    MatrixToEularAngle(r, m);
    degrees.x = r.x * MathF::s_rad_to_deg;
    degrees.y = r.y * MathF::s_rad_to_deg;
    degrees.z = r.z * MathF::s_rad_to_deg;
}

float NormalizeDegree(float x, int low, int high)
{
    // Worked in double: the same truncating steps as integer arithmetic for
    // every int-sized value, without overflow or a division by an empty range.
    double range = static_cast<double>(high) - static_cast<double>(low);
    if (range == 0.0 || !std::isfinite(x)) {
        return x;
    }
    double t = std::trunc(static_cast<double>(x));
    if (x < static_cast<float>(low)) {
        double k = std::trunc((static_cast<double>(low) - t) / range) + 1.0;
        return x + static_cast<float>(k * range);
    }
    if (x > static_cast<float>(high)) {
        double k = std::trunc((t - static_cast<double>(high)) / range) + 1.0;
        return x - static_cast<float>(k * range);
    }
    return x;
}

} // namespace tarvo
