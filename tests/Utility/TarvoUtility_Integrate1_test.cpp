#include <gtest/gtest.h>

#include <cmath>

#include "Utility/TarvoUtility_Integrate1.h"

using tarvo::Integrate1;

namespace {

// data points at a scale factor, so the pass-through is seen.
double Line(double x, void* data)
{
    return *static_cast<double*>(data) * (3 * x + 1);
}

double Square(double x, void*)
{
    return x * x;
}

double Exp(double x, void*)
{
    return std::exp(x);
}

double Degree9(double x, void*)
{
    return std::pow(x, 9) + std::pow(x, 8) - 2 * x;
}

float SquareF(float x, void*)
{
    return x * x;
}

} // namespace

TEST(Integrate1Test, Romberg)
{
    double scale = 2.0;
    // Order 1 is the trapezoid: 0.5 * 2 * (0 + 4) for x^2 over [0, 2].
    EXPECT_DOUBLE_EQ(Integrate1<double>::romberg_integral(1, 0.0, 2.0, Square, nullptr), 4.0);
    // Order 2 is Simpson's rule, exact for x^2.
    EXPECT_NEAR(Integrate1<double>::romberg_integral(2, 0.0, 1.0, Square, nullptr), 1.0 / 3.0, 1e-15);
    for (int order = 1; order <= 6; ++order) {
        // 2 * (1.5 x^2 + x) over [1, 3] = 2 * (12 + 2) = 28
        EXPECT_NEAR(Integrate1<double>::romberg_integral(order, 1.0, 3.0, Line, &scale), 28.0, 1e-12) << order;
    }
    EXPECT_NEAR(Integrate1<double>::romberg_integral(6, 0.0, 1.0, Exp, nullptr), std::exp(1.0) - 1.0, 1e-12);
    EXPECT_NEAR(Integrate1<double>::romberg_integral(16, 0.0, 1.0, Exp, nullptr), std::exp(1.0) - 1.0, 1e-12);
    EXPECT_FLOAT_EQ(Integrate1<float>::romberg_integral(1, 0.0f, 2.0f, SquareF, nullptr), 4.0f);
}

namespace {

// Counts the calls in the int behind data.
double CountedExp(double x, void* data)
{
    ++*static_cast<int*>(data);
    return std::exp(x);
}

} // namespace

// Above order 16 the factor 4^(order - 1) no longer fits an int: such orders
// are computed as order 16, which samples f at 2^15 + 1 points.
TEST(Integrate1Test, RombergClampsOrdersAboveSixteen)
{
    for (int order : {16, 17, 40}) {
        SCOPED_TRACE(order);
        int calls = 0;
        const double value = Integrate1<double>::romberg_integral(order, 0.0, 1.0, CountedExp, &calls);
        EXPECT_EQ(calls, (1 << 15) + 1);
        EXPECT_NEAR(value, std::exp(1.0) - 1.0, 1e-12);
    }
    EXPECT_EQ(Integrate1<float>::romberg_integral(40, 0.0f, 1.0f, SquareF, nullptr),
              Integrate1<float>::romberg_integral(16, 0.0f, 1.0f, SquareF, nullptr));
    EXPECT_DEATH(Integrate1<double>::romberg_integral(0, 0.0, 1.0, Exp, nullptr), "iOrder > 0");
}

TEST(Integrate1Test, GaussianQuadratureIsExactToDegreeNine)
{
    // x^9 + x^8 - 2x over [-1, 2]: 1023/10 + 513/9 - 3 = 156.3
    EXPECT_NEAR(Integrate1<double>::gaussian_quadrature(-1.0, 2.0, Degree9, nullptr), 156.3, 1e-6);
    double scale = 1.0;
    EXPECT_NEAR(Integrate1<double>::gaussian_quadrature(1.0, 3.0, Line, &scale), 14.0, 1e-8);
    EXPECT_NEAR(Integrate1<float>::gaussian_quadrature(0.0f, 3.0f, SquareF, nullptr), 9.0f, 1e-4f);
}
