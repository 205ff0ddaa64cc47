/*
 * Integrates a callback over an interval in two ways: by halving the step and extrapolating, or by
 * five fixed weighted samples. Neither method estimates its error, so accuracy rests on the order
 * or interval the caller picks. Swapped limits negate the result in both. The instantiations at
 * the end supply the float and double code that the header declares extern.
 */
#include "Utility/TarvoUtility_Integrate1.h"

#include "Utility/TarvoUtility_Assert.h"

namespace tarvo {

template <typename real>
real Integrate1<real>::romberg_integral(int iOrder, real a, real b, real (*f)(real, void*), void* data)
{
    TVO_ASSERT(iOrder > 0);
    // Deeper orders would need a factor beyond an int; 16 already halves the
    // step 15 times, so the clamped value is as good an answer.
    if (iOrder > s_max_romberg_order) {
        iOrder = s_max_romberg_order;
    }
    real** rom;
    Allocate<real>(iOrder, 2, rom);

    real h = b - a;
    rom[0][0] = static_cast<real>(0.5) * h * (f(a, data) + f(b, data));
    // Row 0 holds the previous refinement, row 1 the new one. h is the spacing of the samples
    // taken so far and p0 the number of midpoints between them, so old samples are reused.
    for (int i0 = 2, p0 = 1; i0 <= iOrder; ++i0, p0 *= 2, h *= static_cast<real>(0.5)) {
        real sum = 0;
        for (int i1 = 1; i1 <= p0; ++i1) {
            sum += f(a + h * (static_cast<real>(i1) - static_cast<real>(0.5)), data);
        }
        rom[1][0] = static_cast<real>(0.5) * (rom[0][0] + h * sum);
        // The factor grows only when it is needed next, so 4^i never overflows.
        for (int i2 = 1, m = 4; i2 < i0; ++i2) {
            // For x squared on 0 to 1 with order 2, the trapezoid values 0.5 and 0.375 give (4 *
            // 0.375 - 0.5) / 3 = 1/3.
            rom[1][i2] = (static_cast<real>(m) * rom[1][i2 - 1] - rom[0][i2 - 1]) / static_cast<real>(m - 1);
            if (i2 + 1 < i0) {
                m *= 4;
            }
        }
        for (int i1 = 0; i1 < i0; ++i1) {
            rom[0][i1] = rom[1][i1];
        }
    }
    real result = rom[0][iOrder - 1];
    Deallocate<real>(rom);
    return result;
}

template <typename real>
real Integrate1<real>::gaussian_quadrature(real a, real b, real (*f)(real, void*), void* data)
{
    static const real root[5] = {static_cast<real>(-0.9061798459), static_cast<real>(-0.5384693101),
                                 static_cast<real>(0.0), static_cast<real>(0.5384693101),
                                 static_cast<real>(0.9061798459)};
    static const real coeff[5] = {static_cast<real>(0.236926885), static_cast<real>(0.4786286705),
                                  static_cast<real>(0.5688888889), static_cast<real>(0.4786286705),
                                  static_cast<real>(0.236926885)};
    real radius = static_cast<real>(0.5) * (b - a);
    real center = static_cast<real>(0.5) * (b + a);
    real result = 0;
    // The abscissas are mapped from -1..1 onto a..b.
    for (int i = 0; i < 5; ++i) {
        result += coeff[i] * f(radius * root[i] + center, data);
    }
    return radius * result;
}

template class Integrate1<float>;
template class Integrate1<double>;

} // namespace tarvo
