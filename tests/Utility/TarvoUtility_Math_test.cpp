/*
 * Fixes the numeric constants and the guarded helper functions of the float and double math
 * classes. Constants are compared with exact equality, so a change in the last digit fails the
 * test. The inverse sine and cosine are checked to return the boundary angle for input outside -1
 * to 1, where the standard functions would give NaN. Equality with a tolerance and clamping are
 * checked at their limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Utility/TarvoUtility_Math.h"

using tarvo::TarvoMath;
using MathF = TarvoMath<float>;
using MathD = TarvoMath<double>;

namespace {

template <typename T>
struct ConstantCase {
    // Printed on a mismatch, since the loop shares a single expectation between all rows.
    const char* name;
    T actual;
    T expected;
};

} // namespace

// Stored data and filter thresholds depend on these exact values.
TEST(TarvoMathTest, FloatConstantsAreTheRoundedValues)
{
    // Each literal carries enough digits to select one float. The rounded s_pi, for instance, is
    // 3.14159274 and lies slightly above the true value.
    const ConstantCase<float> cases[] = {
        {"s_epsilon", MathF::s_epsilon, 1.1920929e-07f},
        {"s_zero_tolerance", MathF::s_zero_tolerance, 9.99999997e-07f},
        {"s_min_real", MathF::s_min_real, 1.17549435e-38f},
        {"s_max_real", MathF::s_max_real, 3.40282347e+38f},
        {"s_pi", MathF::s_pi, 3.14159274f},
        {"s_two_pi", MathF::s_two_pi, 6.28318548f},
        {"s_half_pi", MathF::s_half_pi, 1.57079637f},
        {"s_deg_to_rad", MathF::s_deg_to_rad, 0.0174532924f},
        {"s_rad_to_deg", MathF::s_rad_to_deg, 57.2957802f},
        {"s_sec_to_rad", MathF::s_sec_to_rad, 4.848137e-06f},
        {"s_rad_to_sec", MathF::s_rad_to_sec, 206264.8125f},
        {"s_nan", MathF::s_nan, 2.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.actual, c.expected) << c.name;
    }
}

TEST(TarvoMathTest, DoubleConstantsAreTheRoundedValues)
{
    // A double literal with 16 or 17 significant digits likewise identifies one value, so exact
    // comparison is sound here too.
    const ConstantCase<double> cases[] = {
        {"s_epsilon", MathD::s_epsilon, 2.220446049250313e-16},
        {"s_zero_tolerance", MathD::s_zero_tolerance, 1e-10},
        {"s_min_real", MathD::s_min_real, 2.2250738585072014e-308},
        {"s_max_real", MathD::s_max_real, 1.7976931348623157e+308},
        {"s_pi", MathD::s_pi, 3.141592653589793},
        {"s_two_pi", MathD::s_two_pi, 6.283185307179586},
        {"s_half_pi", MathD::s_half_pi, 1.5707963267948966},
        {"s_deg_to_rad", MathD::s_deg_to_rad, 0.017453292519943295},
        {"s_rad_to_deg", MathD::s_rad_to_deg, 57.29577951308232},
        // The arc-second factors are the float values widened, not the exact ones.
        {"s_sec_to_rad", MathD::s_sec_to_rad, 4.848136995860841e-06},
        {"s_rad_to_sec", MathD::s_rad_to_sec, 206264.8125},
        {"s_nan", MathD::s_nan, 2.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.actual, c.expected) << c.name;
    }
}

TEST(TarvoMathTest, NanMarkerIsANumberAndIsnanNeverFires)
{
    // The marker equals itself, unlike a real NaN, so code can find it by comparing with s_nan.
    // isnan_ cannot serve for that: it answers false for the marker, a real NaN and infinity
    // alike.
    EXPECT_EQ(MathD::s_nan, 2.0);
    EXPECT_FALSE(MathD::isnan_(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(MathD::isnan_(MathD::s_nan));
    EXPECT_FALSE(MathD::isnan_(std::numeric_limits<double>::infinity()));
}

TEST(TarvoMathTest, AsinAcosGiveBoundaryAnglesOutsideTheDomain)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        double asin;
        double acos;
    };
    // Anything at or beyond a limit gets that limit's angle, so 1.5 behaves as 1.0. NaN takes the
    // lower side, giving -pi/2 and pi, and therefore does not travel on into later results.
    const Case cases[] = {
        {-inf, -MathD::s_half_pi, MathD::s_pi},
        {-2.0, -MathD::s_half_pi, MathD::s_pi},
        {-1.0, -MathD::s_half_pi, MathD::s_pi},
        {1.0, MathD::s_half_pi, 0.0},
        {1.5, MathD::s_half_pi, 0.0},
        {inf, MathD::s_half_pi, 0.0},
        {nan, -MathD::s_half_pi, MathD::s_pi},
        {0.0, 0.0, MathD::s_half_pi},
        {0.5, std::asin(0.5), std::acos(0.5)},
        {-0.5, std::asin(-0.5), std::acos(-0.5)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MathD::asin_(c.x), c.asin) << "asin_ " << c.x;
        EXPECT_EQ(MathD::acos_(c.x), c.acos) << "acos_ " << c.x;
    }
}

TEST(TarvoMathTest, FloatAsinClampsLikeDouble)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(MathF::asin_(-1.0f), -MathF::s_half_pi);
    EXPECT_EQ(MathF::asin_(-3.0f), -MathF::s_half_pi);
    EXPECT_EQ(MathF::asin_(nan), -MathF::s_half_pi);
    EXPECT_EQ(MathF::asin_(1.0f), MathF::s_half_pi);
    EXPECT_EQ(MathF::asin_(1.0001f), MathF::s_half_pi);
    // The float result has to equal the double result rounded once to float.
    EXPECT_EQ(MathF::asin_(0.5f), static_cast<float>(std::asin(0.5)));
}

TEST(TarvoMathTest, ComparisonHelpers)
{
    EXPECT_TRUE(MathD::equal(1.0, 1.0 + 1e-11, 1e-10));
    // The limit is inclusive: a difference of exactly 0.5 passes with tolerance 0.5, and a
    // difference of 1 does not. All three numbers are exact in binary, so rounding plays no part.
    EXPECT_TRUE(MathD::equal(1.0, 1.5, 0.5));
    EXPECT_FALSE(MathD::equal(1.0, 2.0, 0.5));
    EXPECT_EQ(MathD::clamp(5.0, 0.0, 3.0), 3.0);
    EXPECT_EQ(MathD::clamp(-1.0, 0.0, 3.0), 0.0);
    EXPECT_EQ(MathD::clamp(2.0, 0.0, 3.0), 2.0);
}
