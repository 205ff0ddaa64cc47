/*
 * Establishes the conventions of the 4x4 matrix, the quaternion and the Euler angle conversions,
 * and checks that they agree with each other. Points are row vectors multiplied from the left, so
 * the rows are the transformed axes, elements 12 to 14 hold the translation, and in a product the
 * left matrix acts first. Conversions are mostly tested as round trips: matrix times inverse,
 * quaternion to matrix and back, angles to matrix and back. Inversion and multiplication exist as
 * members and as free functions, which differ for singular input and may write into their own
 * operands.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/TarvoMathPrinters.h"
#include "Utility/TarvoUtility_Matrix4x4.h"

using tarvo::Matrix4x4;
using tarvo::Quaternion;
using M4d = Matrix4x4<double>;
using M4f = Matrix4x4<float>;
using V3d = tarvo::Vector3<double>;
using V3f = tarvo::Vector3<float>;
using Qd = Quaternion<double>;

static_assert(M4d::s_identity.m[0] == 1.0 && M4d::s_identity.m[5] == 1.0 && M4d::s_identity.m[10] == 1.0 &&
                  M4d::s_identity.m[15] == 1.0 && M4d::s_identity.m[1] == 0.0 && M4d::s_identity.m[12] == 0.0,
              "identity is a compile-time constant");
// These checks fail the build, not the test run, if the constants stop being usable in constant
// expressions.
static_assert(M4d::s_zero.m[0] == 0.0 && M4d::s_zero.m[15] == 0.0, "");
static_assert(M4f::s_identity.m[15] == 1.0f && M4f::s_zero.m[5] == 0.0f, "");

namespace {

const double kPi = 3.14159265358979323846;

// Scales the four numbers to length 1, as a quaternion must have to stand for a pure rotation.
// They must not all be zero, or the division by n yields NaN.
Qd Normalized(double x, double y, double z, double w)
{
    double n = std::sqrt(x * x + y * y + z * z + w * w);
    return Qd(x / n, y / n, z / n, w / n);
}

// A general invertible matrix with shear, translation and a projective column.
const M4d kGeneral(2, 1, 0, 0.1, -1, 3, 0.5, 0, 0.25, 0, 1.5, 0.2, 4, -7, 9, 1);

} // namespace

TEST(Matrix4x4Test, LayoutIsRowMajorAndDefaultIsIdentity)
{
    M4d m(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    // The index is row * 4 + column, so (1, 2) is element 6 and (3, 0) is element 12.
    EXPECT_EQ(m(1, 2), 6.0);
    EXPECT_EQ(m(3, 0), 12.0);
    EXPECT_EQ(m.m[13], 13.0);
    EXPECT_EQ(M4d().m[0] + M4d().m[5] + M4d().m[10] + M4d().m[15], 4.0);
    m.Identity();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m.m[i], M4d::s_identity.m[i]);
    }
}

TEST(Matrix4x4Test, MultiplyIsThisTimesOther)
{
    // Order matters: a translation followed by a scaling scales the offset.
    M4d ts = M4d::Translation(1, 0, 0) * M4d::Scaling(2, 2, 2);
    // Here the scaling acts first and the later offset stays 1, while the product above doubles it
    // to 2.
    M4d st = M4d::Scaling(2, 2, 2) * M4d::Translation(1, 0, 0);
    EXPECT_EQ(ts(3, 0), 2.0);
    EXPECT_EQ(st(3, 0), 1.0);
    EXPECT_EQ(st(0, 0), 2.0);

    M4d a(1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    M4d b(1, 0, 0, 0, 3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    M4d ab = a * b;
    // Row 0 of a times column 0 of b is 1 * 1 + 2 * 3 = 7. With the operands swapped this element
    // would be 1, so the check settles the order.
    EXPECT_EQ(ab(0, 0), 7.0);
    EXPECT_EQ(ab(0, 1), 2.0);
    EXPECT_EQ(ab(1, 0), 3.0);
    ExpectNear(M4d::Translation(1, 2, 3) * M4d::Translation(4, 5, 6), M4d::Translation(5, 7, 9), 0);
}

// The output may be the left operand, the right one, or both input and output of the SSE2 form.
// Writing an element before its old value has been used would spoil the later sums. All entries
// are small integers, whose products and sums are exact in float, so the variants must agree to
// the last bit whatever order they add in.
TEST(Matrix4x4Test, FreeMultiplyToleratesAliasing)
{
    M4f a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    M4f b(2, 0, 1, 0, 0, 1, 0, 3, 1, 0, 2, 0, 0, 4, 0, 1);
    M4f expected = a * b;

    M4f intoA = a;
    tarvo::Matrix4x4Multiply(intoA, intoA, b);
    M4f intoB = b;
    tarvo::Matrix4x4Multiply(intoB, a, intoB);
    M4f viaSse = a;
    tarvo::Matrix4x4MultiplySSE2(&viaSse, &viaSse, &b);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(intoA.m[i], expected.m[i]) << i;
        EXPECT_EQ(intoB.m[i], expected.m[i]) << i;
        EXPECT_EQ(viaSse.m[i], expected.m[i]) << i;
    }
}

TEST(Matrix4x4Test, PointTransforms)
{
    M4d t = M4d::Translation(10, 20, 30);
    EXPECT_EQ(V3d(1, 2, 3) * t, V3d(11, 22, 33));
    EXPECT_EQ(M4d::TransformCoord(V3d(1, 2, 3), t), V3d(11, 22, 33));
    EXPECT_EQ(M4d::RotateNormal(V3d(1, 2, 3), t), V3d(1, 2, 3));
    // Only the upper three rows and columns act on a normal: the scaling gives (2, 6, 12) and the
    // offset of 10, 20, 30 is ignored.
    EXPECT_EQ(M4d::RotateNormal(V3d(1, 2, 3), M4d::Scaling(2, 3, 4) * t), V3d(2, 6, 12));

    // w = 2: only TransformCoord divides.
    M4d projective = t;
    // The element (3, 3) feeds straight into w. The translated point (11, 22, 33) is halved to
    // (5.5, 11, 16.5) by TransformCoord, while the plain product leaves w out.
    projective(3, 3) = 2.0;
    EXPECT_EQ(V3d(1, 2, 3) * projective, V3d(11, 22, 33));
    EXPECT_EQ(M4d::TransformCoord(V3d(1, 2, 3), projective), V3d(5.5, 11, 16.5));
}

TEST(Matrix4x4Test, FrameConstructors)
{
    // The four vectors become the rows in argument order, the last one as translation, and the
    // fourth column is filled with 0, 0, 0, 1.
    M4d f = M4d::FromTNBP(V3d(1, 2, 3), V3d(4, 5, 6), V3d(7, 8, 9), V3d(10, 11, 12));
    const double expected[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(f.m[i], expected[i]) << i;
    }
    EXPECT_EQ(V3d(1, 1, 1) * M4d::Scaling(2, 3, 4), V3d(2, 3, 4));
}

TEST(Matrix4x4Test, InverseUndoesTheMatrix)
{
    // The last case has determinant 1e-9 and must still be inverted, whereas 1e-11 in the next
    // test counts as singular; the tolerance lies between the two.
    const M4d cases[] = {
        M4d::Translation(1, 2, 3),
        M4d::Scaling(2, -4, 0.5),
        M4d::FromQuaternion(Normalized(0.3, -0.2, 0.9, 0.4)) * M4d::Translation(6378137, 1000, -50),
        kGeneral,
        M4d::Scaling(1e-9, 1, 1),
    };
    for (const M4d& m : cases) {
        SCOPED_TRACE(testing::PrintToString(m));
        M4d inv = M4d::Inverse(m);
        ExpectNear(m * inv, M4d::s_identity, 1e-9);
        ExpectNear(inv * m, M4d::s_identity, 1e-9);
        M4d free;
        tarvo::Matrix4x4Inverse(free, m);
        // The permitted difference grows with the offset of the inverse. In the third case that
        // offset is about 3.5 million, where two ways of computing it cannot agree to 1e-9, so
        // about 0.0035 is accepted.
        ExpectNear(free, inv, 1e-9 * (1 + std::fabs(inv.m[12])));
    }
    ExpectNear(M4d::Inverse(M4d::Translation(1, 2, 3)), M4d::Translation(-1, -2, -3), 0);
}

TEST(Matrix4x4Test, InverseOfSingularMatrix)
{
    // |det| at or below the tolerance gives the zero matrix...
    M4d nearlySingular = M4d::Scaling(1e-11, 1, 1);
    ExpectNear(M4d::Inverse(nearlySingular), M4d::s_zero, 0);
    ExpectNear(M4d::Inverse(M4d::s_zero), M4d::s_zero, 0);
    // ...while the free form divides anyway.
    M4d out;
    tarvo::Matrix4x4Inverse(out, M4d::s_zero);
    // Dividing by a zero determinant leaves infinity or NaN, so callers of the free form have to
    // rule out singular input themselves.
    EXPECT_FALSE(std::isfinite(out.m[0]));
}

TEST(Matrix4x4Test, FreeInverseInPlace)
{
    M4d m = kGeneral;
    M4d expected = M4d::Inverse(kGeneral);
    // Source and destination are the same object, so each element of the result has to come from
    // the original values and not from ones already overwritten.
    tarvo::Matrix4x4Inverse(m, m);
    ExpectNear(m, expected, 1e-12);
}

TEST(Matrix4x4Test, AssignConvertsToFloat)
{
    M4f f;
    tarvo::Matrix4x4Assign(f, kGeneral);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(f.m[i], static_cast<float>(kGeneral.m[i])) << i;
    }
}

TEST(Matrix4x4DeathTest, TransformCoordWithZeroWAborts)
{
    // The zero matrix makes w zero, which would be the divisor. The pattern is a regular
    // expression, hence the escaped brackets and dot; the second check wants the source path in
    // the message as well.
    EXPECT_DEATH(M4d::TransformCoord(V3d(1, 2, 3), M4d::s_zero), "det != N\\(0\\.0\\)");
    EXPECT_DEATH(M4d::TransformCoord(V3d(1, 2, 3), M4d::s_zero), "Utility/TarvoUtility_Matrix4x4");
}

TEST(QuaternionTest, FromEulerOfZeroIsIdentity)
{
    Qd q = Qd::FromEuler(0, 0, 0);
    EXPECT_EQ(q.x, 0.0);
    EXPECT_EQ(q.y, 0.0);
    EXPECT_EQ(q.z, 0.0);
    EXPECT_EQ(q.w, 1.0);
    ExpectNear(M4d::FromQuaternion(q), M4d::s_identity, 0);
}

TEST(QuaternionTest, FromEulerSingleAxes)
{
    // a, b and c turn about x, y and z; the rows are the rotated unit axes.
    const double c = 0.7;
    M4d aboutX = M4d::FromQuaternion(Qd::FromEuler(c, 0, 0));
    M4d aboutY = M4d::FromQuaternion(Qd::FromEuler(0, c, 0));
    M4d aboutZ = M4d::FromQuaternion(Qd::FromEuler(0, 0, c));
    // A positive angle turns y towards z, z towards x, and y towards negative x, which is
    // counter-clockwise when looking against the axis.
    ExpectNear(M4d::RotateNormal(V3d::s_unit_y, aboutX), V3d(0, std::cos(c), std::sin(c)), 1e-15);
    ExpectNear(M4d::RotateNormal(V3d::s_unit_z, aboutY), V3d(std::sin(c), 0, std::cos(c)), 1e-15);
    ExpectNear(M4d::RotateNormal(V3d::s_unit_y, aboutZ), V3d(-std::sin(c), std::cos(c), 0), 1e-15);
}

TEST(QuaternionTest, FromMatrixRecoversTheQuaternion)
{
    // Covers the positive-trace branch and each largest-diagonal branch.
    const Qd cases[] = {
        Normalized(0.1, 0.2, 0.3, 0.9),  Qd(1, 0, 0, 0),
        Qd(0, 1, 0, 0),                  Qd(0, 0, 1, 0),
        Normalized(0.8, 0.3, 0.4, 0.2),  Normalized(0.3, 0.8, 0.4, 0.33),
        Normalized(-0.2, 0.4, 0.85, 0.1), Normalized(0.5, 0.5, 0.5, 0.5),
    };
    for (const Qd& q : cases) {
        Qd back = Qd::FromMatrix(M4d::FromQuaternion(q));
        // A quaternion and its negative describe the same rotation, so either may come back. A
        // negative dot product with the original reveals the flipped one, and the sign corrects
        // it.
        double sign = (back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w) < 0 ? -1.0 : 1.0;
        EXPECT_NEAR(sign * back.x, q.x, 1e-12) << q.x << " " << q.y << " " << q.z << " " << q.w;
        EXPECT_NEAR(sign * back.y, q.y, 1e-12);
        EXPECT_NEAR(sign * back.z, q.z, 1e-12);
        EXPECT_NEAR(sign * back.w, q.w, 1e-12);
    }
}

TEST(Matrix4x4Test, RotateAxisAboutAnOffsetAxis)
{
    ExpectNear(M4d::RotateAxisLH(V3d(1, 2, 3), V3d(4, 5, 6), 0.0), M4d::s_identity, 0);

    // Quarter turn about the vertical line through (1, 0, 0).
    M4d r = M4d::RotateAxisLH(V3d(1, 0, 0), V3d(1, 0, 5), kPi / 2);
    // Relative to the axis, (1, 0) turns into (0, 1) and (0, -3) into (3, 0), which gives (1, 1,
    // 0) and (4, 0, 2). A point on the axis stays put, which fails if the axis is not first moved
    // to the origin.
    ExpectNear(V3d(2, 0, 0) * r, V3d(1, 1, 0), 1e-15);
    ExpectNear(V3d(1, 0, 7) * r, V3d(1, 0, 7), 1e-15);
    ExpectNear(V3d(1, -3, 2) * r, V3d(4, 0, 2), 1e-15);
}

TEST(EulerAngleTest, MatrixRoundTrip)
{
    // Taken as radians, each y stays within a quarter turn and each x and z within a half turn.
    // Inside those limits the same three angles come back, not another triple for the same
    // rotation.
    const V3f cases[] = {V3f(0, 0, 0), V3f(0.3f, -0.2f, 1.1f), V3f(-2.5f, 1.2f, -0.4f), V3f(3.0f, -1.5f, 2.0f)};
    for (const V3f& a : cases) {
        M4f m;
        tarvo::EularAngleToMatrix(m, a);
        // A rotation: rows orthonormal.
        M4f mmT;
        // The transpose is written out by hand; a matrix times its transpose is the identity
        // exactly when its rows are orthonormal.
        M4f t(m.m[0], m.m[4], m.m[8], 0, m.m[1], m.m[5], m.m[9], 0, m.m[2], m.m[6], m.m[10], 0, 0, 0, 0, 1);
        tarvo::Matrix4x4Multiply(mmT, m, t);
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(mmT.m[i], M4f::s_identity.m[i], 1e-6f) << i;
        }
        V3f back;
        tarvo::MatrixToEularAngle(back, m);
        EXPECT_NEAR(back.x, a.x, 1e-5f);
        EXPECT_NEAR(back.y, a.y, 1e-5f);
        EXPECT_NEAR(back.z, a.z, 1e-5f);
    }

    // The EularAngle overloads work in degrees, and the looser tolerance of 1e-3 suits that larger
    // unit.
    tarvo::EularAngle deg;
    deg.x = 30.0f;
    deg.y = -45.0f;
    deg.z = 120.0f;
    M4f m;
    tarvo::EularAngleToMatrix(m, deg);
    tarvo::EularAngle back;
    tarvo::MatrixToEularAngle(back, m);
    EXPECT_NEAR(back.x, 30.0f, 1e-3f);
    EXPECT_NEAR(back.y, -45.0f, 1e-3f);
    EXPECT_NEAR(back.z, 120.0f, 1e-3f);
}

TEST(EulerAngleTest, NormalizeDegree)
{
    struct Case {
        float x;
        int low;
        int high;
        float expected;
    };
    // Both ends of the range are valid results, so values already inside are returned as they are,
    // 360 included. Outside it whole turns are removed or added: 1000.25 - 720 = 280.25, 720 ends
    // at 0, and -360 comes up to 360 instead of 0. All inputs are exact in float, which permits
    // exact comparison.
    const Case cases[] = {
        {-30.0f, 0, 360, 330.0f},
        {400.0f, 0, 360, 40.0f},
        {-360.0f, 0, 360, 360.0f},
        {360.0f, 0, 360, 360.0f},
        {720.0f, 0, 360, 0.0f},
        {-0.5f, 0, 360, 359.5f},
        {1000.25f, 0, 360, 280.25f},
        {190.0f, -180, 180, -170.0f},
        {-180.0f, -180, 180, -180.0f},
        {12.5f, 0, 360, 12.5f},
        // An empty range leaves the value alone instead of dividing by zero.
        {10.0f, 5, 5, 10.0f},
        {-10.0f, 0, 0, -10.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tarvo::NormalizeDegree(c.x, c.low, c.high), c.expected) << c.x << " in " << c.low << ".." << c.high;
    }
}

TEST(EulerAngleTest, NormalizeDegreeBeyondIntRange)
{
    // No integer conversion of values that do not fit.
    EXPECT_TRUE(std::isfinite(tarvo::NormalizeDegree(1e30f, 0, 360)));
    // Minus three billion lies below the smallest 32-bit int, so converting it directly would be
    // undefined behaviour, although the number of turns in it would fit.
    EXPECT_TRUE(std::isfinite(tarvo::NormalizeDegree(-3e9f, 0, 360)));
    EXPECT_TRUE(std::isnan(tarvo::NormalizeDegree(std::numeric_limits<float>::quiet_NaN(), 0, 360)));
    EXPECT_EQ(tarvo::NormalizeDegree(std::numeric_limits<float>::infinity(), 0, 360),
              std::numeric_limits<float>::infinity());
}
