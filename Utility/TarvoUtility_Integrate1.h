#ifndef TARVOUTILITY_INTEGRATE1_H
#define TARVOUTILITY_INTEGRATE1_H

namespace tarvo {

// A rows x columns table: rows pointers into one block, row i at i * columns.
template <typename real>
void Allocate(int columns, int rows, real**& matrix)
{
    matrix = new real*[rows];
    matrix[0] = new real[rows * columns];
    for (int i = 1; i < rows; ++i) {
        matrix[i] = &matrix[0][i * columns];
    }
}

template <typename real>
void Deallocate(real**& matrix)
{
    delete[] matrix[0];
    delete[] matrix;
    matrix = nullptr;
}

// One-dimensional integration; f receives data with each abscissa.
// Instantiated for float and double.
template <typename real>
class Integrate1 {
public:
    // The largest order whose factor 4^(order - 1) fits an int; a higher order
    // is computed as this one.
    static const int s_max_romberg_order = 16;

    static real romberg_integral(int iOrder, real a, real b, real (*f)(real, void*), void* data);
    // 5-point Gauss-Legendre.
    static real gaussian_quadrature(real a, real b, real (*f)(real, void*), void* data);
};

extern template class Integrate1<float>;
extern template class Integrate1<double>;

} // namespace tarvo

#endif
