/*
 * Tests the curve base class with small curves whose values are known in closed form. The curves
 * supply position, derivatives, arc length, its inverse and a variation, and the base class
 * derives the frame, curvature, torsion and subdivisions from them. A subdivision hands back its
 * points in an array that the caller must release with delete[]. Expected numbers can therefore be
 * worked out by hand from the formulas in the test curves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Utility/TarvoUtility_Curve3.h"

using Point = tarvo::Vector3<double>;

namespace {

// The helix (cos t, sin t, t): curvature and torsion are both 1/2.
class Helix : public tarvo::Curve3<double> {
public:
    Helix() : tarvo::Curve3<double>(0.0, 4.0) {}
    Point get_position(double t) const override { return Point(std::cos(t), std::sin(t), t); }
    Point get_first_derivative(double t) const override { return Point(-std::sin(t), std::cos(t), 1.0); }
    Point get_second_derivative(double t) const override { return Point(-std::cos(t), -std::sin(t), 0.0); }
    Point get_third_derivative(double t) const override { return Point(std::sin(t), -std::cos(t), 0.0); }
    // The speed is sqrt(sin^2 + cos^2 + 1) = sqrt(2) at every t, so length is that factor times
    // the elapsed time.
    double get_length(double t0, double t1) const override { return std::sqrt(2.0) * (t1 - t0); }
    // Inverts get_length measured from m_tmin. The two unnamed parameters go unused because the
    // inverse is exact.
    double get_time(double length, int, double) const override { return m_tmin + length / std::sqrt(2.0); }
    double get_variation(double, double, const Point*, const Point*) const override { return 0; }
};

// x = t^2 on [0, 1] with a variation chosen by the test; at t = 0 it stands
// still, and its arc length is t^2, so equal lengths are not equal times.
class Parabola : public tarvo::Curve3<double> {
public:
    explicit Parabola(double variation) : tarvo::Curve3<double>(0.0, 1.0), m_variation(variation) {}
    Point get_position(double t) const override { return Point(t * t, 0, 0); }
    Point get_first_derivative(double t) const override { return Point(2 * t, 0, 0); }
    Point get_second_derivative(double) const override { return Point(2, 0, 0); }
    Point get_third_derivative(double) const override { return Point(0, 0, 0); }
    // The speed is 2t for t >= 0, and its integral from t0 to t1 is t1^2 - t0^2.
    double get_length(double t0, double t1) const override { return t1 * t1 - t0 * t0; }
    // Holds for lengths measured from t = 0, the start set in the constructor; another start would
    // need its square added under the root.
    double get_time(double length, int, double) const override { return std::sqrt(length); }
    // Ignores the interval, so a subdivision sees the same variation at every depth and only the
    // level limit can end it once the minimum is exceeded.
    double get_variation(double, double, const Point*, const Point*) const override { return m_variation; }
    double m_variation;
};

// The tolerance absorbs rounding from the square roots and trigonometric functions.
void ExpectPoint(const Point& actual, const Point& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.z, expected.z, 1e-12);
}

// Parabola points lie on the x axis, so x alone identifies them.
std::vector<double> Xs(const Point* points, int count)
{
    std::vector<double> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(points[i].x);
    }
    return out;
}

} // namespace

TEST(Curve3Test, HelixFrameCurvatureAndTorsion)
{
    Helix helix;
    // At t = 0 the first derivative is (0, 1, 1) with length sqrt(2), which gives the tangent (0,
    // h, h). The second derivative (-1, 0, 0) gives the normal, and tangent x normal is (0, -h,
    // h).
    const double h = 1.0 / std::sqrt(2.0);
    Point position, tangent, normal, binormal;
    helix.get_frame(0.0, position, tangent, normal, binormal);
    ExpectPoint(position, Point(1, 0, 0));
    ExpectPoint(tangent, Point(0, h, h));
    ExpectPoint(normal, Point(-1, 0, 0));
    ExpectPoint(binormal, Point(0, -h, h));
    ExpectPoint(helix.get_binormal(0.0), Point(0, -h, h));
    EXPECT_NEAR(helix.get_speed(1.0), std::sqrt(2.0), 1e-12);
    // The cross product of the first two derivatives has length sqrt(2), and dividing by the cubed
    // speed 2 * sqrt(2) gives 1/2. Its dot product with the third derivative is 1, and dividing by
    // the squared length 2 gives the torsion 1/2.
    EXPECT_NEAR(helix.get_curvature(1.0), 0.5, 1e-12);
    EXPECT_NEAR(helix.get_torsion(1.0), 0.5, 1e-12);
    EXPECT_NEAR(helix.get_total_length(), 4.0 * std::sqrt(2.0), 1e-12);
}

TEST(Curve3Test, StandingStillHasNoCurvatureOrTorsion)
{
    Parabola still(0);
    // The speed is 0 here, so the usual quotient would be 0/0; the result must be 0 and not NaN.
    EXPECT_EQ(still.get_curvature(0.0), 0.0);
    EXPECT_EQ(still.get_torsion(0.5), 0.0);  // a straight line does not twist
    // A zero derivative has no direction, and normalising it must yield the zero vector.
    ExpectPoint(still.get_tangent(0.0), Point(0, 0, 0));
}

TEST(Curve3Test, SubdivisionByTimeAndByLength)
{
    Parabola curve(0);
    Point* points = nullptr;
    curve.subdivide_by_time(2, points);
    EXPECT_EQ(Xs(points, 2), (std::vector<double>{0.0, 1.0}));
    delete[] points;
    curve.subdivide_by_time(3, points);
    // The times are 0, 0.5 and 1, and x is their square.
    EXPECT_EQ(Xs(points, 3), (std::vector<double>{0.0, 0.25, 1.0}));
    delete[] points;
    // Equal arc lengths along x = t^2 are equal steps of x.
    curve.subdivide_by_length(5, points);
    std::vector<double> xs = Xs(points, 5);
    delete[] points;
    // The total length 1 is cut into four steps of 0.25. The first inner point has time sqrt(0.25)
    // = 0.5 and so x = 0.25.
    const double expected[] = {0.0, 0.25, 0.5, 0.75, 1.0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(xs[i], expected[i], 1e-12);
    }

    tarvo::Curve3<double>& base = curve;
    base.set_time_interval(0.5, 1.0);
    EXPECT_EQ(base.get_min_time(), 0.5);
    EXPECT_EQ(base.get_max_time(), 1.0);
}

TEST(Curve3Test, SubdivisionByVariationListsEndsBackwards)
{
    struct Case {
        double variation;
        int maxLevel;
        std::vector<double> xs;
    };
    // The two ends come first, then the inner points from late to early: the later half is listed
    // before the middle and the earlier half after it. Two levels give the middle 0.5 and the half
    // middles 0.75 and 0.25.
    const Case cases[] = {
        {1.0, 0, {0.0, 1.0}},                          // no level left
        {0.5, 3, {0.0, 1.0}},                          // not above the minimum
        {1.0, 1, {0.0, 1.0, 0.25}},                    // tmin, tmax, middle
        {1.0, 2, {0.0, 1.0, 0.5625, 0.25, 0.0625}},  // t = 0, 1, 0.75, 0.5, 0.25
    };
    for (const Case& c : cases) {
        Parabola curve(c.variation);
        Point* points = nullptr;
        int count = 0;
        curve.subdivide_by_variation(0.5, c.maxLevel, count, points);
        EXPECT_EQ(Xs(points, count), c.xs) << "level " << c.maxLevel << " variation " << c.variation;
        delete[] points;
    }
}

TEST(Curve3DeathTest, RefusedArguments)
{
    Parabola curve(0);
    Point* points = nullptr;
    EXPECT_DEATH(curve.set_time_interval(1.0, 1.0), "min_t < max_t");
    // The first and last points are the interval's ends, so fewer than two points leave no step to
    // compute.
    EXPECT_DEATH(curve.subdivide_by_time(1, points), "in_point_count >= 2");
    EXPECT_DEATH(curve.subdivide_by_length(1, points), "in_point_count >= 2");
}

TEST(Curve3Test, FloatInstanceAgrees)
{
    class Line : public tarvo::Curve3<float> {
    public:
        Line() : tarvo::Curve3<float>(0.0f, 2.0f) {}
        tarvo::Vector3<float> get_position(float t) const override { return tarvo::Vector3<float>(t, 2 * t, 0); }
        tarvo::Vector3<float> get_first_derivative(float) const override { return tarvo::Vector3<float>(1, 2, 0); }
        tarvo::Vector3<float> get_second_derivative(float) const override { return tarvo::Vector3<float>(0, 0, 0); }
        tarvo::Vector3<float> get_third_derivative(float) const override { return tarvo::Vector3<float>(0, 0, 0); }
        float get_length(float t0, float t1) const override { return t1 - t0; }
        float get_time(float length, int, float) const override { return length; }
        float get_variation(float, float, const tarvo::Vector3<float>*, const tarvo::Vector3<float>*) const override
        {
            return 0;
        }
    } line;
    EXPECT_EQ(line.get_curvature(1.0f), 0.0f);
    tarvo::Vector3<float>* points = nullptr;
    line.subdivide_by_time(3, points);
    // Three points on [0, 2] put the middle one at t = 1, where y = 2t = 2.
    EXPECT_EQ(points[1].y, 2.0f);
    delete[] points;
}
