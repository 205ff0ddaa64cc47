/*
 * Checks the three-component vector template for double and float, along with the plane projection
 * built on it. The constants are tested first, at compile time and during dynamic initialisation,
 * because later tests use them as inputs and expected values. Where an operation exists as a
 * member, a static and a free function, the same input goes through the different forms so that
 * they cannot drift apart. Inputs are mostly small integers, which keeps exact comparison valid.
 */
#include <gtest/gtest.h>

#include "support/TarvoMathPrinters.h"
#include "Utility/TarvoUtility_Vector3.h"

using tarvo::Plane;
using tarvo::Vector3;
using V3d = Vector3<double>;
using V3f = Vector3<float>;

// The constants are compile-time values, so no static initialiser of another
// translation unit can observe them unset.
static_assert(V3d::s_zero.x == 0.0 && V3d::s_zero.y == 0.0 && V3d::s_zero.z == 0.0, "");
static_assert(V3d::s_unit_x.x == 1.0 && V3d::s_unit_x.y == 0.0 && V3d::s_unit_x.z == 0.0, "");
static_assert(V3d::s_unit_y.y == 1.0 && V3d::s_unit_y.x == 0.0 && V3d::s_unit_y.z == 0.0, "");
static_assert(V3d::s_unit_z.z == 1.0 && V3d::s_unit_z.x == 0.0 && V3d::s_unit_z.y == 0.0, "");
static_assert(V3f::s_unit_x.x == 1.0f && V3f::s_unit_y.y == 1.0f && V3f::s_unit_z.z == 1.0f, "");
static_assert(V3f::s_zero.x == 0.0f && V3f::s_zero.y == 0.0f && V3f::s_zero.z == 0.0f, "");
static_assert(sizeof(V3f) == 3 * sizeof(float), "three contiguous floats");

namespace {

// Read during dynamic initialisation of this translation unit.
const V3d g_sum_at_load = V3d::s_unit_x + V3d::s_unit_y + V3d::s_unit_z;

} // namespace

TEST(Vector3Test, ConstantsAreSetBeforeDynamicInitialisers)
{
    EXPECT_EQ(g_sum_at_load, V3d(1, 1, 1));
}

TEST(Vector3Test, Arithmetic)
{
    V3d a(1, 2, 3), b(4, -5, 6);
    EXPECT_EQ(V3d(), V3d::s_zero);
    EXPECT_EQ(a + b, V3d(5, -3, 9));
    EXPECT_EQ(a - b, V3d(-3, 7, -3));
    EXPECT_EQ(-a, V3d(-1, -2, -3));
    EXPECT_EQ(a * 2.0, V3d(2, 4, 6));
    EXPECT_EQ(2.0 * a, V3d(2, 4, 6));
    // Division works per component: 8/2, 9/3 and -10/-5.
    EXPECT_EQ(V3d(8, 9, -10) / V3d(2, 3, -5), V3d(4, 3, 2));
    a += b;
    EXPECT_EQ(a, V3d(5, -3, 9));
    // A difference of 1e-7 must count as unequal, so comparison may not use a tolerance that wide.
    EXPECT_TRUE(V3d(1, 2, 3) != V3d(1, 2, 3.0000001));
    // 1*4 + 2*(-5) + 3*6 = 12.
    EXPECT_EQ(V3d(1, 2, 3).Dot(V3d(4, -5, 6)), 12.0);
    EXPECT_EQ(V3d::Dot(V3d(1, 2, 3), V3d(4, -5, 6)), 12.0);
    EXPECT_EQ(tarvo::Vector3Dot(V3d(1, 2, 3), V3d(4, -5, 6)), 12.0);
    EXPECT_EQ(V3d(2, 3, 6).Length(), 7.0);
    EXPECT_EQ(tarvo::Vector3LengthSquare(V3d(2, 3, 6)), 49.0);

    V3f f = V3f(1, 2, 3) - V3f(0.5f, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ((2.0f * f).z, 5.0f);
    EXPECT_FLOAT_EQ(tarvo::Vector3Length(V3f(2, 3, 6)), 7.0f);
}

TEST(Vector3Test, CrossProductFormsAgreeAndAreRightHanded)
{
    V3d out;
    EXPECT_EQ(V3d::s_unit_x.Cross(V3d::s_unit_y), V3d::s_unit_z);
    EXPECT_EQ(V3d::Cross(V3d::s_unit_x, V3d::s_unit_y), V3d::s_unit_z);
    EXPECT_EQ(tarvo::Vector3Cross(out, V3d::s_unit_x, V3d::s_unit_y), V3d::s_unit_z);
    EXPECT_EQ(V3d::Cross(V3d::s_unit_y, V3d::s_unit_z), V3d::s_unit_x);
    // Swapping the operands flips the sign. The negated constant holds -0.0 in x and y, which
    // still compares equal to 0.0.
    EXPECT_EQ(V3d::Cross(V3d::s_unit_y, V3d::s_unit_x), -V3d::s_unit_z);
    EXPECT_EQ(V3d::Cross(V3d(1, 2, 3), V3d(4, 5, 6)), V3d(-3, 6, -3));

    V3f of;
    tarvo::Vector3Cross(of, V3f::s_unit_x, V3f::s_unit_y);
    EXPECT_EQ(of.z, 1.0f);
    EXPECT_EQ(V3f::s_unit_z.Cross(V3f::s_unit_x).y, 1.0f);
}

TEST(Vector3Test, NormalizeLeavesTooShortVectorsUnchanged)
{
    struct Case {
        V3d in;
        V3d expected;
    };
    // (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). The 1e-17 vector must come back as it is,
    // not scaled up to (1, 0, 0).
    const Case cases[] = {
        {V3d(3, 0, 4), V3d(0.6, 0, 0.8)},
        {V3d(0, 0, 0), V3d(0, 0, 0)},
        {V3d(1e-17, 0, 0), V3d(1e-17, 0, 0)},
        {V3d(0, -2, 0), V3d(0, -1, 0)},
    };
    for (const auto& c : cases) {
        V3d inPlace = c.in;
        inPlace.Normalize();
        V3d out;
        tarvo::Vector3Normalize(out, c.in);
        EXPECT_EQ(inPlace, c.expected);
        EXPECT_EQ(V3d::Normalize(c.in), c.expected);
        EXPECT_EQ(tarvo::Vector3Normalize(c.in), c.expected);
        EXPECT_EQ(out, c.expected);
    }
    V3f f(0, 3, 4);
    f.Normalize();
    EXPECT_FLOAT_EQ(f.y, 0.6f);
    V3f zero;
    tarvo::Vector3Normalize(zero, V3f());
    EXPECT_EQ(zero.x, 0.0f);
}

TEST(Vector3Test, MinimizeMaximizeAssignAndRawAccess)
{
    V3d lo, hi;
    // Each component is chosen on its own, so the minimum takes x from the first vector but y and
    // z from the second.
    tarvo::Vector3Minimize(lo, V3d(1, 5, -2), V3d(3, -1, -4));
    tarvo::Vector3Maximize(hi, V3d(1, 5, -2), V3d(3, -1, -4));
    EXPECT_EQ(lo, V3d(1, -1, -4));
    EXPECT_EQ(hi, V3d(3, 5, -2));

    V3f f;
    tarvo::Vector3Assign(f, V3d(0.1, 2.5, -3));
    EXPECT_EQ(f.x, 0.1f);
    EXPECT_EQ(f.y, 2.5f);
    // The vector converts to a pointer to its own x, not to a copy; raw[2] reaches z only because
    // the three floats are contiguous.
    float* raw = f;
    EXPECT_EQ(raw, &f.x);
    EXPECT_EQ(raw[2], -3.0f);
}

TEST(Vector3Test, PlaneProjectionUsesTheNormalAsStored)
{
    // The distance 5 has no effect on the result: v.n is 3, and removing 3n clears z.
    Plane<double> plane(V3d::s_unit_z, 5.0);
    EXPECT_EQ(plane.Projection(V3d(1, 2, 3)), V3d(1, 2, 0));
    // Not normalised: v - (v.n) n with n = (0, 0, 2).
    EXPECT_EQ(Plane<double>(V3d(0, 0, 2), 0).Projection(V3d(1, 2, 3)), V3d(1, 2, -9));
}

TEST(Vector3DeathTest, DivisionByZeroComponentAborts)
{
    // The pattern is a regular expression matched against the dying child's stderr, hence the
    // escaped dot and parentheses. Each case zeroes a different divisor component and expects that
    // one to be named.
    EXPECT_DEATH(V3d(1, 1, 1) / V3d(0, 1, 1), "vec\\.x != N\\(0\\)");
    EXPECT_DEATH(V3d(1, 1, 1) / V3d(1, 0, 1), "vec\\.y != N\\(0\\)");
    EXPECT_DEATH(V3d(1, 1, 1) / V3d(1, 1, 0), "vec\\.z != N\\(0\\)");
    EXPECT_DEATH(V3d(1, 1, 1) / V3d(1, 1, 0), "Utility/TarvoUtility_Vector3");
}
