/*
 * Exercises the conversions between longitude/latitude/radius, degree-based geographic points and
 * geocentric Cartesian vectors, then the poses and matrices built on them. Points are row vectors,
 * so p * M applies M and matrices chain from left to right; a local-to-world matrix holds east,
 * north, up and position in rows 0 to 3. The first tests fix the conversions and the local frame,
 * and the later ones use those as the reference for the transforms. Expected values are
 * hand-computed at longitude and latitude zero, where east is +y, north is +z and up is +x;
 * elsewhere two independent routes to one result are compared.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/TarvoMathPrinters.h"
#include "Utility/TarvoUtility_Geodesy.h"

using namespace tarvo;
using V3d = Vector3<double>;
using V3f = Vector3<float>;
using M4d = Matrix4x4<double>;
using MathD = TarvoMath<double>;

// Reading the members inside static_assert compiles only while they are constant expressions, so a
// change to run-time initialisation breaks the build here instead of leaving an
// order-of-initialisation dependency.
static_assert(CartesianCoords::s_reference_position_geo.x == 0.0 && CartesianCoords::s_reference_position_geo.y == 0.0 &&
                  CartesianCoords::s_reference_position_geo.z == 0.0,
              "reference positions are compile-time copies of the zero vector");
static_assert(CartesianCoords::s_reference_position_sphr.x == 0.0 &&
                  CartesianCoords::s_reference_position_sphr.y == 0.0 &&
                  CartesianCoords::s_reference_position_sphr.z == 0.0,
              "");

namespace {

// Neighbouring doubles near 6.4e6 lie about 9.3e-10 apart. That spacing sets the floor for the
// tolerances below: 1e-9 on a coordinate of this size allows about one rounding step, while
// direction vectors of length 1 can be held to 1e-12 or tighter.
const double kR = 6378137.0;
const double kPi = MathD::s_pi;
const double kDeg = MathD::s_deg_to_rad;

// Drops the fourth column. Rows 0 to 2 give the local axes in geocentric coordinates and row 3
// gives the translation, because vectors multiply from the left.
V3d Row(const M4d& m, int r)
{
    return V3d(m(r, 0), m(r, 1), m(r, 2));
}

// Spherical points (lon, lat, r) away from the poles.
const V3d kSpherical[] = {
    V3d(0, 0, kR),
    V3d(116.3 * kDeg, 39.9 * kDeg, kR),
    V3d(-73.98 * kDeg, 40.75 * kDeg, kR + 120),
    V3d(151.2 * kDeg, -33.86 * kDeg, kR - 30),
    V3d(179.9 * kDeg, 0.5 * kDeg, kR),
    V3d(-179.9 * kDeg, -89.0 * kDeg, 2.0),
};

} // namespace

TEST(GeodesyTest, ReferencePositionsAreZeroAfterLoading)
{
    // Checks the stored objects at run time, after static initialisation has finished; the
    // static_asserts above only cover what the compiler sees.
    EXPECT_EQ(CartesianCoords::s_reference_position_geo, V3d(0, 0, 0));
    EXPECT_EQ(CartesianCoords::s_reference_position_sphr, V3d(0, 0, 0));
}

TEST(GeodesyTest, SphericalToCartesianKnownPoints)
{
    // Exact equality works here because cos(0) is exactly 1 and sin(0) exactly 0. At kPi / 2 the
    // cosine of the rounded constant is about 6e-17, which the radius scales to about 4e-10, so
    // the next lines need a tolerance.
    EXPECT_EQ(SphericalToCartesian(0, 0, kR), V3d(kR, 0, 0));
    ExpectNear(SphericalToCartesian(kPi / 2, 0, kR), V3d(0, kR, 0), 1e-8);
    ExpectNear(SphericalToCartesian(0, kPi / 2, kR), V3d(0, 0, kR), 1e-8);
    ExpectNear(SphericalToCartesian(kPi, 0, 2), V3d(-2, 0, 0), 1e-15);
    ExpectNear(SphericalToCartesian(kPi / 2, -kPi / 2, 3), V3d(0, 0, -3), 1e-15);

    for (const V3d& s : kSpherical) {
        V3d expected = SphericalToCartesian(s.x, s.y, s.z);
        V3d out1, out2, out3;
        SphericalPoint p;
        p.longitude = s.x;
        p.latitude = s.y;
        p.radius = s.z;
        // The remaining overloads must match the three-argument form bit for bit. Those with an
        // output argument are compared through the value they return.
        EXPECT_EQ(SphericalToCartesian(s), expected);
        EXPECT_EQ(SphericalToCartesian(out1, s.x, s.y, s.z), expected);
        EXPECT_EQ(SphericalToCartesian(out2, p), expected);
        EXPECT_EQ(GeocentricCoords::FromSpherical_d(s), expected);
        EXPECT_EQ(GeocentricCoords::FromSpherical_d(out3, s.x, s.y, s.z), expected);
        EXPECT_EQ(CartesianCoords::FromSpherical_d(s), expected);
        // The radius survives as the vector length, since the squared sines and cosines sum to
        // one.
        EXPECT_NEAR(expected.Length(), s.z, 1e-9);
    }
}

TEST(GeodesyTest, SphericalGeocentricRoundTrips)
{
    for (const V3d& s : kSpherical) {
        SCOPED_TRACE(testing::PrintToString(s));
        V3d g = GeocentricCoords::FromSpherical_d(s);
        // One tolerance serves both the angles and the radius, so it grows with the radius: about
        // 6.4e-6 at kR but 3e-12 for the point of radius 2. The longitudes stay inside -180 to 180
        // degrees, so the result can be compared without wrapping.
        ExpectNear(SphericalCoords::FromGeocentric_d(g), s, 1e-12 * (1 + s.z));
        ExpectNear(CartesianToSpherical(g), s, 1e-12 * (1 + s.z));
        SphericalPoint p;
        CartesianToSpherical(p, g);
        ExpectNear(V3d(p.longitude, p.latitude, p.radius), s, 1e-12 * (1 + s.z));
    }
}

TEST(GeodesyTest, GeographicRoundTrips)
{
    const GeographicPoint points[] = {
        {0.0, 0.0, 0.0}, {116.3, 39.9, 45.5}, {-73.98, 40.75, -12.0}, {151.2, -33.86, 3000.0}, {-179.5, 88.0, 1.0},
    };
    for (const GeographicPoint& g : points) {
        SCOPED_TRACE(testing::Message() << g.longitude << ", " << g.latitude << ", " << g.height);
        SphericalPoint s;
        // Geographic points use degrees and a height above the given sphere, spherical ones
        // radians and a distance from the centre. A height of 45.5 therefore becomes the radius
        // 6378182.5, and the same kR has to be passed on the way back.
        GeographicToSpherical(s, g, kR);
        EXPECT_DOUBLE_EQ(s.longitude, g.longitude * kDeg);
        EXPECT_DOUBLE_EQ(s.latitude, g.latitude * kDeg);
        EXPECT_DOUBLE_EQ(s.radius, g.height + kR);
        GeographicPoint back;
        SphericalToGeographic(back, s, kR);
        EXPECT_NEAR(back.longitude, g.longitude, 1e-12);
        EXPECT_NEAR(back.latitude, g.latitude, 1e-12);
        // Adding kR and subtracting it again rounds the height to the coarser spacing of numbers
        // near 6.4e6, an error of up to about 5e-10. Exact equality would fail for a height such
        // as 0.1.
        EXPECT_NEAR(back.height, g.height, 1e-9);

        V3d c;
        GeographicToCartesian(c, g, kR);
        // On a sphere the distance from the centre is just radius plus height, whatever the
        // latitude; an ellipsoid would break this line.
        EXPECT_NEAR(c.Length(), kR + g.height, 1e-6);
        GeographicPoint viaCartesian;
        CartesianToGeographic(viaCartesian, c, kR);
        EXPECT_NEAR(viaCartesian.longitude, g.longitude, 1e-9);
        EXPECT_NEAR(viaCartesian.latitude, g.latitude, 1e-9);
        EXPECT_NEAR(viaCartesian.height, g.height, 1e-6);
    }
}

TEST(GeodesyTest, FloatVariantsMatchDouble)
{
    for (const V3d& s : kSpherical) {
        V3d d = CartesianCoords::FromSpherical_d(s);
        V3f f = CartesianCoords::FromSpherical_f(s);
        // Exact comparison demands that the float form computes in double and narrows at the end.
        // Doing the trigonometry in float would give different last bits.
        EXPECT_EQ(f.x, static_cast<float>(d.x));
        EXPECT_EQ(f.y, static_cast<float>(d.y));
        EXPECT_EQ(f.z, static_cast<float>(d.z));
        V3f g = CartesianCoords::FromGeocentric_f(d);
        EXPECT_EQ(g.x, f.x);
        EXPECT_EQ(g.z, f.z);
        // Geocentric to Cartesian without a frame is the identity in double; only the _f form
        // changes the value, by narrowing it.
        EXPECT_EQ(CartesianCoords::FromGeocentric_d(d), d);

        Matrix4x4<float> mf = CartesianCoords::TransformFromGeocentric_f(s.x, s.y, s.z);
        M4d md = CartesianCoords::TransformFromGeocentric_d(s.x, s.y, s.z);
        for (int i = 0; i < 16; ++i) {
            // The streamed index names the element that differs when this fails.
            EXPECT_EQ(mf.m[i], static_cast<float>(md.m[i])) << i;
        }
    }
}

TEST(GeodesyTest, GeocentricOfZeroAndPoleVectors)
{
    // The clamping asin keeps the latitude finite where the plain one does not.
    V3d pole = SphericalCoords::FromGeocentric_d(V3d(0, 0, kR));
    EXPECT_EQ(pole, V3d(0, MathD::s_half_pi, kR));
    // With x and y zero the ratio of z to length is 1 or -1, the very edge of the domain of asin,
    // so both ends are checked at a second length.
    EXPECT_EQ(SphericalCoords::FromGeocentric_d(V3d(0, 0, 5)).y, MathD::s_half_pi);
    EXPECT_EQ(SphericalCoords::FromGeocentric_d(V3d(0, 0, -5)).y, -MathD::s_half_pi);
    // The zero vector has no direction and its ratio is 0 / 0. FromGeocentric_d still gives a
    // finite latitude, -pi/2, with longitude and radius 0, whereas CartesianToSpherical lets the
    // NaN through. Callers of the latter have to rule out a zero vector themselves.
    V3d zero = SphericalCoords::FromGeocentric_d(V3d(0, 0, 0));
    EXPECT_EQ(zero, V3d(0, -MathD::s_half_pi, 0));
    EXPECT_TRUE(std::isnan(CartesianToSpherical(V3d(0, 0, 0)).y));
}

TEST(GeodesyTest, LocalFrameAtAPoint)
{
    M4d atOrigin = GeocentricCoords::TransformFromCartesian_d(V3d(kR, 0, 0));
    // Read the sixteen numbers four at a time: east (0,1,0), north (0,0,1), up (1,0,0), then the
    // position (kR,0,0). The zero tolerance requires an exact frame at this point.
    ExpectNear(atOrigin, M4d(0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, kR, 0, 0, 1), 0);

    for (const V3d& s : kSpherical) {
        SCOPED_TRACE(testing::PrintToString(s));
        V3d p = GeocentricCoords::FromSpherical_d(s);
        M4d frame = GeocentricCoords::TransformFromCartesian_d(p);
        V3d east = Row(frame, 0), north = Row(frame, 1), up = Row(frame, 2);
        EXPECT_NEAR(east.Length(), 1.0, 1e-12);
        EXPECT_NEAR(north.Length(), 1.0, 1e-12);
        // East, north and up form a right-handed set in this order. Swapping two rows, or
        // reversing one, would still pass the length checks but fail here.
        ExpectNear(east.Cross(north), up, 1e-12);
        // Up is the direction away from the centre, which on a sphere is simply the normalised
        // position.
        ExpectNear(up, V3d::Normalize(p), 1e-15);
        // North points towards the pole: a step north raises z.
        EXPECT_GT(north.z, 0.0);
        // A local point (0,0,10) has to land ten units further out along up, which checks the
        // rotation rows and the translation row together.
        ExpectNear(V3d(0, 0, 10) * frame, p + up * 10.0, 1e-8);

        // The spherical form agrees away from the poles.
        ExpectNear(GeocentricCoords::TransformFromCartesian_d(s.x, s.y, s.z), frame, 1e-9);

        // The world-to-local matrix undoes it.
        M4d toLocal = CartesianCoords::TransformFromGeocentric_d(p);
        // Row vectors meet the left factor first, so this product goes from local to world and
        // back again.
        ExpectNear(frame * toLocal, M4d::s_identity, 1e-8);
        ExpectNear(CartesianCoords::TransformFromGeocentric_d(s.x, s.y, s.z), toLocal, 1e-8);
    }
}

TEST(GeodesyTest, LocalFrameAtThePole)
{
    // The position alone does not determine an east direction on the polar axis, so the vector
    // form leaves the east and north rows zero. Such a matrix is singular: it flattens local x and
    // y and cannot be inverted.
    M4d cart = GeocentricCoords::TransformFromCartesian_d(V3d(0, 0, kR));
    EXPECT_EQ(Row(cart, 0), V3d(0, 0, 0));
    EXPECT_EQ(Row(cart, 1), V3d(0, 0, 0));

    // The spherical form still knows the longitude, 0.3 here, and can derive unit east and north
    // vectors from it. Use this form when a frame is needed at a pole.
    M4d sphr = GeocentricCoords::TransformFromCartesian_d(0.3, MathD::s_half_pi, kR);
    EXPECT_NEAR(Row(sphr, 0).Length(), 1.0, 1e-12);
    EXPECT_NEAR(Row(sphr, 1).Length(), 1.0, 1e-12);
    ExpectNear(Row(sphr, 2), V3d(0, 0, 1), 1e-12);
}

TEST(GeodesyTest, CalcLocalOrientationFormsAgreeWithTheFrame)
{
    for (const V3d& s : kSpherical) {
        SCOPED_TRACE(testing::PrintToString(s));
        M4d frame = GeocentricCoords::TransformFromCartesian_d(GeocentricCoords::FromSpherical_d(s));
        SphericalPoint sp;
        sp.longitude = s.x;
        sp.latitude = s.y;
        sp.radius = s.z;
        GeographicPoint gp;
        gp.longitude = s.x * MathD::s_rad_to_deg;
        gp.latitude = s.y * MathD::s_rad_to_deg;
        // Deliberately unrelated to the radius s.z: the orientation depends on longitude and
        // latitude only, so the results must agree despite the different height.
        gp.height = 99.0;

        V3d e, n, u, ref;
        CalcLocalOrientation(e, n, u, sp, ref);
        ExpectNear(e, Row(frame, 0), 1e-12);
        ExpectNear(n, Row(frame, 1), 1e-12);
        ExpectNear(u, Row(frame, 2), 1e-12);
        // The last argument is an output too, and for the spherical point it receives exactly the
        // north vector.
        EXPECT_EQ(ref, n);

        V3d e2, n2, u2, ref2;
        CalcLocalOrientation(e2, n2, u2, gp, ref2);
        ExpectNear(n2, n, 1e-12);
        V3d e3, n3, u3, ref3;
        CalcLocalOrientation(e3, n3, u3, GeocentricCoords::FromSpherical_d(s), ref3);
        ExpectNear(e3, e, 1e-12);

        V3f ef, nf, uf, reff;
        CalcLocalOrientation(ef, nf, uf, sp, reff);
        // Float results are widened before comparing; 1e-6 leaves several float rounding steps for
        // components of at most 1.
        ExpectNear(V3d(ef.x, ef.y, ef.z), e, 1e-6);
        ExpectNear(V3d(nf.x, nf.y, nf.z), n, 1e-6);
        V3f eg, ng, ug, refg;
        CalcLocalOrientation(eg, ng, ug, gp, refg);
        ExpectNear(V3d(ug.x, ug.y, ug.z), u, 1e-6);
    }
}

TEST(GeodesyTest, GeodeticCircleAndParallel)
{
    struct Case {
        double lon1, lat1, lon2, lat2, expected;
    };
    // The result is the angle at the centre in radians, so no radius enters. The rows cover
    // coincident points, which must give 0 and not NaN, antipodes on the equator, pole to pole
    // where the two longitudes have no influence, and two points on one meridian, where the answer
    // is the latitude difference 0.3 - 0.1 = 0.2.
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {0.123456789, 0.987654321, 0.123456789, 0.987654321, 0},
        {0, 0, kPi, 0, kPi},
        {0, 0, kPi / 2, 0, kPi / 2},
        {0.4, kPi / 2, -1.0, -kPi / 2, kPi},
        {2.0, 0.3, 2.0, 0.1, 0.2},
    };
    for (const auto& c : cases) {
        double d = GeodeticCircleRadians(c.lon1, c.lat1, c.lon2, c.lat2);
        EXPECT_NEAR(d, c.expected, 1e-7) << c.lon1 << " " << c.lat1 << " " << c.lon2 << " " << c.lat2;
        EXPECT_EQ(SphericalCoords::GeodeticCircleRadians(c.lon1, c.lat1, c.lon2, c.lat2), d);
    }
    // The length shrinks with the cosine of the latitude: 2 * cos(60 degrees) * 3 = 3, while on
    // the equator the cosine is 1 and the result is 2 * 3 = 6.
    EXPECT_DOUBLE_EQ(GeodeticParallelLength(2.0, kPi / 3, 3.0), 3.0);
    EXPECT_DOUBLE_EQ(SphericalCoords::GeodeticParallelLength(2.0, 0.0, 3.0), 6.0);
}

TEST(SphericalTransformTest, DefaultsAreIdentity)
{
    SphericalTransform t;
    // Zero tolerance: a default transform has to be exactly the identity in both directions, not
    // merely close to it.
    ExpectNear(t.GetLToWTransform_d(), M4d::s_identity, 0);
    ExpectNear(t.GetWToLTransform_d(), M4d::s_identity, 0);
    EXPECT_EQ(t.GetScale(), V3d(1, 1, 1));
    EXPECT_EQ(t.GetPivot(), V3d(0, 0, 0));
    EXPECT_EQ(t.m_distance, 1.0);
}

TEST(SphericalTransformTest, EastNorthUpAtLongitudeZero)
{
    SphericalTransform t;
    // The order is longitude, latitude, radius, then the rotations about z, x and y, and last the
    // distance to the target. SetRotate takes its vector as x, y, z instead.
    t.CreateFromSphr(0, 0, kR, 0, 0, 0, 1);
    const M4d ltow = t.GetLToWTransform_d();
    const M4d wtol = t.GetWToLTransform_d();
    struct Case {
        V3d local;
        V3d world;
    };
    // Each unit step along a local axis moves one world coordinate: local x goes to world y, local
    // y to world z and local z to world x.
    const Case cases[] = {
        {V3d(0, 0, 0), V3d(kR, 0, 0)},
        {V3d(1, 0, 0), V3d(kR, 1, 0)},
        {V3d(0, 1, 0), V3d(kR, 0, 1)},
        {V3d(0, 0, 1), V3d(kR + 1, 0, 0)},
    };
    for (const auto& c : cases) {
        ExpectNear(c.local * ltow, c.world, 1e-9);
        ExpectNear(M4d::TransformCoord(c.local, ltow), c.world, 1e-9);
        ExpectNear(c.world * wtol, c.local, 1e-8);
    }
    // With no rotation the pose looks along local y with local z as up. m_direction and m_up hold
    // these in geocentric axes, the m_local_ fields in the frame's own axes.
    ExpectNear(t.m_direction, V3d(0, 0, 1), 1e-15);
    ExpectNear(t.m_up, V3d(1, 0, 0), 1e-15);
    ExpectNear(t.m_local_direction, V3d(0, 1, 0), 1e-15);
    ExpectNear(t.m_local_up, V3d(0, 0, 1), 1e-15);
    // The target is position + direction * distance: (kR,0,0) + (0,0,1) * 1 = (kR,0,1).
    ExpectNear(t.m_target, V3d(kR, 0, 1), 1e-9);
    EXPECT_EQ(t.GetPosition(), V3d(kR, 0, 0));
}

TEST(SphericalTransformTest, ZeroRotationFrameIsTheLocalFrame)
{
    for (const V3d& s : kSpherical) {
        SCOPED_TRACE(testing::PrintToString(s));
        SphericalTransform t(s.x, s.y, s.z, 0, 0, 0);
        V3d p = GeocentricCoords::FromSpherical_d(s);
        ExpectNear(t.GetLToWTransform_d(), GeocentricCoords::TransformFromCartesian_d(p), 1e-9);
        ExpectNear(t.GetLToWTransform_d() * t.GetWToLTransform_d(), M4d::s_identity, 1e-8);

        Matrix4x4<float> f = t.GetLToWTransform_f();
        // Element 12 is the first of the translation row. Floats near 6.4e6 are 0.5 apart, so the
        // test compares with the narrowed double instead of allowing a tolerance.
        EXPECT_EQ(f.m[12], static_cast<float>(p.x));
        EXPECT_EQ(t.GetPosition_f().y, static_cast<float>(p.y));
        EXPECT_EQ(t.GetPosition_d(), p);
    }
}

TEST(SphericalTransformTest, LocalStepsMoveEastAndNorth)
{
    SphericalTransform t;
    t.CreateFromSphr(116.3 * kDeg, 39.9 * kDeg, kR, 0, 0, 0, 1);
    V3d east = SphericalCoords::FromGeocentric_d(V3d(100, 0, 0) * t.GetLToWTransform_d());
    V3d north = SphericalCoords::FromGeocentric_d(V3d(0, 100, 0) * t.GetLToWTransform_d());
    // A longitude difference turns into a length only after scaling by the radius of the parallel,
    // kR * cos(latitude). For 100 units the step along the tangent departs from that arc by far
    // less than 1e-3.
    EXPECT_NEAR((east.x - 116.3 * kDeg) * kR * std::cos(39.9 * kDeg), 100.0, 1e-3);
    // A straight step east leaves the parallel slightly: the latitude drops by about (100 / kR)^2
    // * tan(39.9 degrees) / 2, roughly 1e-10 radians, which the 1e-9 tolerance absorbs.
    EXPECT_NEAR(east.y, 39.9 * kDeg, 1e-9);
    EXPECT_NEAR((north.y - 39.9 * kDeg) * kR, 100.0, 1e-3);
    EXPECT_NEAR(north.x, 116.3 * kDeg, 1e-12);
}

TEST(SphericalTransformTest, HeadingTurnsTheLocalAxes)
{
    // A quarter turn about up points the local y axis west and x north.
    SphericalTransform t;
    t.CreateFromSphr(0, 0, kR, MathD::s_half_pi, 0, 0, 1);
    // Positive angles turn counter-clockwise seen from above, so the local direction is (-sin,
    // cos, 0) of the angle: (-1, 0, 0) at pi/2.
    ExpectNear(t.m_local_direction, V3d(-1, 0, 0), 1e-15);
    ExpectNear(V3d(1, 0, 0) * t.GetLToWTransform_d(), V3d(kR, 0, 1), 1e-9);
    ExpectNear(V3d(0, 1, 0) * t.GetLToWTransform_d(), V3d(kR, -1, 0), 1e-9);
}

TEST(SphericalPoseTest, VectorFormsRecoverTheRotations)
{
    struct Case {
        double rz, rx, ry;
    };
    // At most one angle is non-zero per row. The value 4.0 lies beyond pi and must come back as
    // 4.0, not as 4.0 - 2 pi; the x rotation keeps its sign, and 2.5 about y lies past a quarter
    // turn.
    const Case cases[] = {
        {0, 0, 0}, {1.0, 0, 0}, {4.0, 0, 0}, {0, 0.6, 0}, {0, -0.6, 0}, {0, 0, 0.8}, {0, 0, 2.5},
    };
    const V3d where(116.3 * kDeg, 39.9 * kDeg, kR);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rz << " " << c.rx << " " << c.ry);
        SphericalPose fromSphr;
        fromSphr.CreateFromSphr(where.x, where.y, where.z, c.rz, c.rx, c.ry, 5.0);

        SphericalPose fromGeo;
        // CreateFromGeo takes direction and up in geocentric axes, CreateFromCart in local ones,
        // and both take a geocentric position. The distance must be the same 5.0 in all three
        // calls, or the targets compared below would differ.
        fromGeo.CreateFromGeo(fromSphr.m_position, fromSphr.m_direction, fromSphr.m_up, 5.0);
        SphericalPose fromCart;
        fromCart.CreateFromCart(fromSphr.m_position, fromSphr.m_local_direction, fromSphr.m_local_up, 5.0);
        for (const SphericalPose* p : {&fromGeo, &fromCart}) {
            EXPECT_NEAR(p->m_rotate_z, c.rz, 1e-7);
            EXPECT_NEAR(p->m_rotate_x, c.rx, 1e-7);
            EXPECT_NEAR(p->m_rotate_y, c.ry, 1e-7);
            EXPECT_NEAR(p->m_longitude, where.x, 1e-12);
            EXPECT_NEAR(p->m_latitude, where.y, 1e-12);
            EXPECT_NEAR(p->m_radius, where.z, 1e-6);
            ExpectNear(p->m_direction, fromSphr.m_direction, 1e-9);
            ExpectNear(p->m_local_direction, fromSphr.m_local_direction, 1e-9);
            ExpectNear(p->m_local_up, fromSphr.m_local_up, 1e-9);
            ExpectNear(p->m_target, fromSphr.m_target, 1e-6);
            ExpectNear(p->m_target_sphr, fromSphr.m_target_sphr, 1e-6);
        }
        // The pose constructors take the same roads.
        SphericalPose built(where.x, where.y, where.z, c.rz, c.rx, c.ry);
        // These constructors take no distance, so the comparison is limited to the direction and
        // the angle, which do not depend on it.
        ExpectNear(built.m_direction, fromSphr.m_direction, 1e-12);
        SphericalPose builtGeo(fromSphr.m_position, fromSphr.m_direction, fromSphr.m_up);
        EXPECT_NEAR(builtGeo.m_rotate_z, c.rz, 1e-7);
    }
}

TEST(SphericalPoseTest, TargetFormsPlaceThePositionBehindTheTarget)
{
    const V3d target(10 * kDeg, 20 * kDeg, kR + 50);
    SphericalPose sphr;
    // Here longitude, latitude and radius describe the target. The position follows from it as
    // target - direction * 40, and the pose's own spherical coordinates are then those of that
    // position, not the arguments.
    sphr.CreateFromTargetSphr(target.x, target.y, target.z, 0.3, 0.2, 0.1, 40.0);
    V3d t = GeocentricCoords::FromSpherical_d(target);
    ExpectNear(sphr.m_target, t, 1e-9);
    EXPECT_EQ(sphr.m_target_sphr, target);
    ExpectNear(sphr.m_position, t - sphr.m_direction * 40.0, 1e-9);
    // Zero tolerance ties the three spherical fields to m_position: they have to be the result of
    // this very conversion, or the two descriptions of the place would drift apart.
    ExpectNear(V3d(sphr.m_longitude, sphr.m_latitude, sphr.m_radius), SphericalCoords::FromGeocentric_d(sphr.m_position),
               0);
    EXPECT_NEAR(sphr.m_direction.Length(), 1.0, 1e-12);
    EXPECT_NEAR(sphr.m_up.Length(), 1.0, 1e-12);
    EXPECT_NEAR(sphr.m_direction.Dot(sphr.m_up), 0.0, 1e-12);

    SphericalPose geo;
    // The vectors produced by the spherical form are fed back through the other two target forms,
    // which must reach the same position and axes.
    geo.CreateFromTargetGeo(t, sphr.m_direction, sphr.m_up, 40.0);
    ExpectNear(geo.m_position, sphr.m_position, 1e-6);
    ExpectNear(geo.m_local_direction, sphr.m_local_direction, 1e-9);
    ExpectNear(geo.m_local_up, sphr.m_local_up, 1e-9);

    SphericalPose cart;
    cart.CreateFromTargetCart(t, sphr.m_local_direction, sphr.m_local_up, 40.0);
    ExpectNear(cart.m_direction, sphr.m_direction, 1e-9);
    ExpectNear(cart.m_up, sphr.m_up, 1e-9);
    ExpectNear(cart.m_position, sphr.m_position, 1e-6);
    EXPECT_NEAR(cart.m_rotate_x, geo.m_rotate_x, 1e-9);
    EXPECT_NEAR(cart.m_rotate_z, geo.m_rotate_z, 1e-9);
}

TEST(SphericalPoseTest, InequalityToleratesTinyRotationDifferences)
{
    SphericalPose a(0.5, 0.5, kR, 0.1, 0.2, 0.3);
    SphericalPose b = a;
    EXPECT_FALSE(a != b);
    // The cut-off for angles lies between the two steps: a difference of 5e-11 still counts as
    // equal, the accumulated 2.5e-10 does not.
    b.m_rotate_y += 5e-11;
    EXPECT_FALSE(a != b);
    b.m_rotate_y += 2e-10;
    EXPECT_TRUE(a != b);
    SphericalPose c = a;
    // Positions get no such slack. This coordinate is about 4.9e6, where adding 1e-9 moves it by a
    // single rounding step, and that is already enough to make the poses unequal.
    c.m_position.x += 1e-9;
    EXPECT_TRUE(a != c);
}

TEST(SphericalTransformTest, ScaleAndPivot)
{
    SphericalTransform t(0, 0, kR, 0, 0, 0);
    t.SetScale(V3d(2, 3, 4));
    // Scaling happens in local axes before the frame is applied: (1,1,1) becomes (2,3,4), that is
    // 2 east, 3 north and 4 up, hence (kR + 4, 2, 3).
    ExpectNear(V3d(1, 1, 1) * t.GetLToWTransform_d(), V3d(kR + 4, 2, 3), 1e-9);
    ExpectNear(V3d(kR + 4, 2, 3) * t.GetWToLTransform_d(), V3d(1, 1, 1), 1e-8);

    SphericalTransform p(0, 0, kR, 0, 0, 0);
    // The pivot is subtracted in local axes but added back in geocentric ones. The local origin
    // becomes (-1,0,0), maps to (kR,-1,0) and is then moved by (1,0,0) to (kR + 1,-1,0).
    p.SetPivot(V3d(1, 0, 0));
    // Local points are taken relative to the pivot and the result moved by it:
    // the origin lands one metre west of the pivot's own world point.
    ExpectNear(V3d(0, 0, 0) * p.GetLToWTransform_d(), V3d(kR + 1, -1, 0), 1e-9);
    ExpectNear(V3d(1, 0, 0) * p.GetLToWTransform_d(), V3d(kR + 1, 0, 0), 1e-9);
    ExpectNear(p.GetLToWTransform_d() * p.GetWToLTransform_d(), M4d::s_identity, 1e-8);
}

TEST(SphericalTransformTest, SettersRebuildPoseAndMatrices)
{
    const V3d where(116.3 * kDeg, 39.9 * kDeg, kR);
    SphericalTransform t(where.x, where.y, where.z, 0, 0, 0);
    // The vector is ordered x, y, z, so the matching CreateFromSphr call below passes 1.0, 0.2,
    // 0.3. Each setter is checked against a transform built afresh from the same values, which
    // would expose a matrix left stale.
    t.SetRotate(V3d(0.2, 0.3, 1.0));
    EXPECT_EQ(t.GetRotate(), V3d(0.2, 0.3, 1.0));
    SphericalTransform direct;
    direct.CreateFromSphr(where.x, where.y, where.z, 1.0, 0.2, 0.3, 1.0);
    ExpectNear(t.GetLToWTransform_d(), direct.GetLToWTransform_d(), 1e-9);

    const V3d moved(-73.98 * kDeg, 40.75 * kDeg, kR);
    // Moving the transform keeps its three angles, which now apply to the local frame of the new
    // place; the geocentric direction therefore changes.
    t.SetPositionSphr(moved);
    direct.CreateFromSphr(moved.x, moved.y, moved.z, 1.0, 0.2, 0.3, 1.0);
    ExpectNear(t.GetLToWTransform_d(), direct.GetLToWTransform_d(), 1e-9);

    // Writing the field directly does not touch the matrices; UpdateTNB has to follow before they
    // are read.
    t.m_rotate_z = 2.0;
    t.UpdateTNB();
    direct.CreateFromSphr(moved.x, moved.y, moved.z, 2.0, 0.2, 0.3, 1.0);
    ExpectNear(t.GetLToWTransform_d(), direct.GetLToWTransform_d(), 1e-9);

    V3d target = t.m_position + V3d(3, 4, 5);
    // The position moves with the target, while direction and distance stay as they are.
    t.SetTargetGeo(target);
    ExpectNear(t.m_position, target - t.m_direction * t.m_distance, 1e-9);
    ExpectNear(Row(t.GetLToWTransform_d(), 3), t.m_position, 1e-9);

    V3d newPosition = GeocentricCoords::FromSpherical_d(10 * kDeg, 20 * kDeg, kR);
    t.SetPosition(newPosition);
    EXPECT_EQ(t.GetPosition(), newPosition);
    ExpectNear(Row(t.GetLToWTransform_d(), 3), newPosition, 1e-9);
    ExpectNear(t.GetLToWTransform_d() * t.GetWToLTransform_d(), M4d::s_identity, 1e-8);

    SphericalTransform d(where.x, where.y, where.z, 0, 0, 0);
    V3d east = Row(d.GetLToWTransform_d(), 0);
    // Takes a geocentric direction and turns the frame until its y axis, row 1, points along it.
    d.SetDirectionGeo(east);
    ExpectNear(Row(d.GetLToWTransform_d(), 1), east, 1e-9);
    // Angles run counter-clockwise from north, so west is a quarter turn and east three quarters,
    // 1.5 pi.
    EXPECT_NEAR(d.m_rotate_z, 1.5 * kPi, 1e-7);
}

TEST(SphericalTransformTest, BoxOfTransformedCornersEnclosesEveryCorner)
{
    SphericalTransform t(116.3 * kDeg, 39.9 * kDeg, kR, 0, 0, 0);
    V3d centre = t.GetPosition();
    V3d corners[8];
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the sign on x, y and z, so i = 5 gives (50,-50,50), corner 0 is the
        // minimum and corner 7 the maximum.
        corners[i] = centre + V3d(i & 1 ? 50 : -50, i & 2 ? 50 : -50, i & 4 ? 50 : -50);
    }
    V3d lo, hi;
    t.LocalBoxOfCorners(corners, 8, lo, hi);
    // The frame is rotated against the geocentric axes, so the box is larger
    // than the cube and every local corner lies inside it.
    for (const V3d& c : corners) {
        V3d local = c * t.GetWToLTransform_d();
        EXPECT_LE(lo.x, local.x);
        EXPECT_LE(lo.y, local.y);
        EXPECT_LE(lo.z, local.z);
        EXPECT_GE(hi.x, local.x);
        EXPECT_GE(hi.y, local.y);
        EXPECT_GE(hi.z, local.z);
    }
    EXPECT_GT(hi.x - lo.x, 100.0);
    EXPECT_LT(lo.x, hi.x);
    EXPECT_LT(lo.y, hi.y);
    EXPECT_LT(lo.z, hi.z);

    // Transforming only the two extreme corners of the geocentric box would
    // miss most of the cube along north.
    V3d minOnly = corners[0] * t.GetWToLTransform_d();
    V3d maxOnly = corners[7] * t.GetWToLTransform_d();
    // Along north the corners 0 and 7 reach only about 23.8 to either side, whereas the whole cube
    // reaches about 81.3, so the margin of 10 is met with room to spare.
    EXPECT_LT(lo.y, std::fmin(minOnly.y, maxOnly.y) - 10.0);
    EXPECT_GT(hi.y, std::fmax(minOnly.y, maxOnly.y) + 10.0);
}

TEST(SphericalTransformTest, ToAABBIsTheTightLocalBoxOfAllEightBoxCorners)
{
    SphericalTransform t(0.2, 0.7, kR, 0.3, 0, 0);
    // The box takes latitudes before longitudes, the transform longitude first. It spans 0.69 to
    // 0.71 in latitude and 0.19 to 0.21 in longitude, around the transform's own 0.7 and 0.2.
    LonLatBox box(0.71, 0.69, 0.21, 0.19, kR, kR + 500.0);
    AxisAlignedBox3<double> local = t.ToAABB(&box);
    // Every corner inside, and each face touched by one of them.
    bool touches[6] = {false, false, false, false, false, false};
    for (const V3d& corner : box.m_corners) {
        V3d p = corner * t.GetWToLTransform_d();
        const double c[3] = {p.x, p.y, p.z};
        const double lo[3] = {local.m_min.x, local.m_min.y, local.m_min.z};
        const double hi[3] = {local.m_max.x, local.m_max.y, local.m_max.z};
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_LE(lo[axis], c[axis]);
            EXPECT_GE(hi[axis], c[axis]);
            // Slot 2 * axis records the lower face and 2 * axis + 1 the upper. The exact
            // comparison works only while ToAABB maps the corners with the same arithmetic as the
            // product above.
            touches[2 * axis] = touches[2 * axis] || c[axis] == lo[axis];
            touches[2 * axis + 1] = touches[2 * axis + 1] || c[axis] == hi[axis];
        }
    }
    for (bool touched : touches) {
        EXPECT_TRUE(touched);
    }
    // Mapping only the geocentric box's extreme corners would miss corners.
    AxisAlignedBox3<double> world = box.GetAABB();
    V3d a = world.m_min * t.GetWToLTransform_d();
    V3d b = world.m_max * t.GetWToLTransform_d();
    EXPECT_LT(local.m_min.y, std::fmin(a.y, b.y) - 1.0);

    const SpatialTransform& base = t;
    // A null box gives an inverted result, minimum above maximum. Taking minima and maxima with
    // any ordinary point replaces both ends, so it behaves as an empty box.
    AxisAlignedBox3<double> none = base.ToAABB(nullptr);
    EXPECT_EQ(none.m_min.x, TarvoMath<double>::s_max_real);
    EXPECT_EQ(none.m_max.x, -TarvoMath<double>::s_max_real);
}

TEST(SphericalTransformTest, MatrixBetweenTransformsMapsLocalToLocal)
{
    SphericalTransform a(116.3 * kDeg, 39.9 * kDeg, kR, 0.4, 0, 0);
    SphericalTransform b(116.31 * kDeg, 39.905 * kDeg, kR, 0, 0, 0);
    M4d between = SphericalTransform::MatrixBetweenSphericalTransforms(a, b);
    const V3d points[] = {V3d(0, 0, 0), V3d(10, -20, 3), V3d(-500, 250, 0)};
    for (const V3d& p : points) {
        // The product runs from a's local space to the world and on into b's. Going through world
        // coordinates near 6.4e6 costs digits, hence the tolerance of 1e-6.
        V3d expected = p * a.GetLToWTransform_d() * b.GetWToLTransform_d();
        ExpectNear(p * between, expected, 1e-6);
    }

    // The outputs start with values that are wrong for the answer, so one left unwritten would
    // fail the checks.
    V3d t(9, 9, 9), s(0, 0, 0);
    Quaternion<double> q(0, 0, 0, 0);
    SphericalTransform::SpatialRelationBetweenSphericalTransforms(a, a, t, q, s);
    ExpectNear(t, V3d(0, 0, 0), 1e-8);
    // A quaternion and its negative describe the same rotation, so identity means w is 1 or -1.
    EXPECT_NEAR(std::fabs(q.w), 1.0, 1e-9);
    EXPECT_EQ(s, V3d(1, 1, 1));
}
