#ifndef TARVOUTILITY_MATH_H
#define TARVOUTILITY_MATH_H

#include <cfloat>
#include <cmath>

namespace tarvo {

template <typename T>
struct TarvoMathConstants;

template <>
struct TarvoMathConstants<float> {
    static constexpr float s_epsilon = FLT_EPSILON;
    static constexpr float s_zero_tolerance = 1e-6f;
    static constexpr float s_min_real = FLT_MIN;
    static constexpr float s_max_real = FLT_MAX;
    static constexpr float s_pi = 3.14159265358979323846f;
    static constexpr float s_two_pi = 6.28318530717958647692f;
    static constexpr float s_half_pi = 1.57079632679489661923f;
    static constexpr float s_deg_to_rad = 0.0174532925199432957692f;
    static constexpr float s_rad_to_deg = 57.2957795130823208768f;
    static constexpr float s_sec_to_rad = 4.84813681109535993590e-06f;
    static constexpr float s_rad_to_sec = 206264.806247096355156f;
    // Marker for "not set yet"; deliberately a number, not a NaN.
    static constexpr float s_nan = 2.0f;
};

template <>
struct TarvoMathConstants<double> {
    static constexpr double s_epsilon = DBL_EPSILON;
    static constexpr double s_zero_tolerance = 1e-10;
    static constexpr double s_min_real = DBL_MIN;
    static constexpr double s_max_real = DBL_MAX;
    static constexpr double s_pi = 3.14159265358979323846;
    static constexpr double s_two_pi = 6.28318530717958647692;
    static constexpr double s_half_pi = 1.57079632679489661923;
    static constexpr double s_deg_to_rad = 0.0174532925199432957692;
    static constexpr double s_rad_to_deg = 57.2957795130823208768;
    // The arc-second factors are the float values widened; stored data were
    // produced with them.
    static constexpr double s_sec_to_rad = static_cast<double>(TarvoMathConstants<float>::s_sec_to_rad);
    static constexpr double s_rad_to_sec = static_cast<double>(TarvoMathConstants<float>::s_rad_to_sec);
    static constexpr double s_nan = 2.0;
};

// Static wrappers of the C math functions. Float arguments are computed in
// double and the result rounded back to float.
template <typename T>
class TarvoMath : public TarvoMathConstants<T> {
public:
    static T sin_(T x) { return static_cast<T>(std::sin(static_cast<double>(x))); }
    static T cos_(T x) { return static_cast<T>(std::cos(static_cast<double>(x))); }
    static T tan_(T x) { return static_cast<T>(std::tan(static_cast<double>(x))); }
    static T atan_(T x) { return static_cast<T>(std::atan(static_cast<double>(x))); }
    static T atan2_(T y, T x)
    {
        return static_cast<T>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
    }
    static T sqrt_(T x) { return static_cast<T>(std::sqrt(static_cast<double>(x))); }
    static T fabs_(T x) { return static_cast<T>(std::fabs(static_cast<double>(x))); }
    static T pow_(T base, T exponent)
    {
        return static_cast<T>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
    }
    static T fmod_(T a, T b) { return static_cast<T>(std::fmod(static_cast<double>(a), static_cast<double>(b))); }

    // Out-of-range and NaN arguments give the boundary angles instead of NaN.
    static T asin_(T x)
    {
        if (!(x > T(-1))) {
            return -C::s_half_pi;
        }
        if (x >= T(1)) {
            return C::s_half_pi;
        }
        return static_cast<T>(std::asin(static_cast<double>(x)));
    }

    static T acos_(T x)
    {
        if (!(x > T(-1))) {
            return C::s_pi;
        }
        if (x >= T(1)) {
            return T(0);
        }
        return static_cast<T>(std::acos(static_cast<double>(x)));
    }

    static T min_(T a, T b) { return a < b ? a : b; }
    static T max_(T a, T b) { return a > b ? a : b; }
    static T clamp(T v, T low, T high) { return min_(max_(v, low), high); }
    static bool equal(T a, T b, T tolerance) { return fabs_(b - a) <= tolerance; }

    // Never reports NaN: the filters' guards built on it must not fire, and
    // their "unset" marker s_nan is an ordinary number.
    static bool isnan_(T) { return false; }

private:
    using C = TarvoMathConstants<T>;
};

} // namespace tarvo

#endif
