/*
 * Does dense matrix arithmetic on rows of doubles and solves linear systems with it. Products run
 * through timesInto or timesTransposedInto, which take an unrolled kernel for common small shapes
 * and general loops otherwise. solve factorizes a square matrix by LU with row exchanges and any
 * other by QR, and inverse is a solve against the identity. The Into forms write to a matrix the
 * caller supplies, so its storage can be reused between calls. Size and rank requirements are
 * tested by assertions in the products, det and the solvers, but not in the element-wise
 * operations.
 */
#include "LocationEngine/Wayfix_MatrixMxN.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "LocationEngine/Wayfix_DebugTrace.h"
#include "Utility/TarvoUtility_Assert.h"

// Failed preconditions report this source, the line, the signature and "0".
#define MATRIX_PRECONDITION(cond)                                    \
    do {                                                             \
        if (!(cond)) {                                               \
            TVO_ASSERT_AT("LocationEngine/Wayfix_MatrixMxN", 0);     \
        }                                                            \
    } while (0)

namespace tarvo {

namespace {

// A negative size would make std::vector throw; treat it as empty.
inline int NonNegative(int v)
{
    return v < 0 ? 0 : v;
}

// out = a * b (or a * b^T) for the small shapes of the position filters,
// with the loops unrolled: each element is still summed from 0.0 in k order,
// so the bits are those of the general loops below.
template <int M, int K, int N, bool Transposed>
void FixedProduct(const MatrixMxN::Rows& a, const MatrixMxN::Rows& b, MatrixMxN::Rows& out)
{
    const double* ar[M];
    double* orow[M];
    for (int i = 0; i < M; ++i) {
        ar[i] = a[static_cast<size_t>(i)].data();
        orow[i] = out[static_cast<size_t>(i)].data();
    }
    // The transposed form reads b as stored, N rows of K values; the plain form reads K rows of N
    // values.
    constexpr int BRows = Transposed ? N : K;
    const double* br[BRows];
    for (int r = 0; r < BRows; ++r) {
        br[r] = b[static_cast<size_t>(r)].data();
    }
    double result[M][N];
    for (int i = 0; i < M; ++i) {
        for (int j = 0; j < N; ++j) {
            double s = 0.0;
            for (int k = 0; k < K; ++k) {
                s += ar[i][k] * (Transposed ? br[j][k] : br[k][j]);
            }
            result[i][j] = s;
        }
    }
    // Written after every read, so an out that shares rows with an operand
    // would still see only old values.
    for (int i = 0; i < M; ++i) {
        for (int j = 0; j < N; ++j) {
            orow[i][j] = result[i][j];
        }
    }
}

// True when the shape had a fixed kernel and out holds the product.
template <bool Transposed>
bool TryFixedProduct(int m, int k, int n, const MatrixMxN::Rows& a, const MatrixMxN::Rows& b, MatrixMxN::Rows& out)
{
    // The three sizes become decimal digits: 2x4 times 4x1 gives 241. This is unambiguous only
    // while each size is a single digit, which is why the callers test for at most 4 first; sizes
    // 4, 3 and 14 would also give 444.
    switch (m * 100 + k * 10 + n) {
    case 441:
        FixedProduct<4, 4, 1, Transposed>(a, b, out);
        return true;
    case 444:
        FixedProduct<4, 4, 4, Transposed>(a, b, out);
        return true;
    case 442:
        FixedProduct<4, 4, 2, Transposed>(a, b, out);
        return true;
    case 244:
        FixedProduct<2, 4, 4, Transposed>(a, b, out);
        return true;
    case 242:
        FixedProduct<2, 4, 2, Transposed>(a, b, out);
        return true;
    case 241:
        FixedProduct<2, 4, 1, Transposed>(a, b, out);
        return true;
    case 422:
        FixedProduct<4, 2, 2, Transposed>(a, b, out);
        return true;
    case 421:
        FixedProduct<4, 2, 1, Transposed>(a, b, out);
        return true;
    case 424:
        FixedProduct<4, 2, 4, Transposed>(a, b, out);
        return true;
    default:
        return false;
    }
}

} // namespace

MatrixMxN::MatrixMxN() : m_m(0), m_n(0) {}

MatrixMxN::MatrixMxN(int m, int n) : m_data(createMatrix(m, n)), m_m(NonNegative(m)), m_n(NonNegative(n)) {}

MatrixMxN::MatrixMxN(int m, int n, double value) : MatrixMxN(m, n)
{
    for (std::vector<double>& row : m_data) {
        std::fill(row.begin(), row.end(), value);
    }
}

// Reads values row by row, so element (1, 2) of a 2x3 matrix is values[5]. The array must hold at
// least m * n numbers; a null pointer leaves the matrix at zero.
MatrixMxN::MatrixMxN(int m, int n, double* values) : MatrixMxN(m, n)
{
    if (values == nullptr) {
        return;
    }
    for (int i = 0; i < m_m; ++i) {
        for (int j = 0; j < m_n; ++j) {
            m_data[i][j] = values[i * m_n + j];
        }
    }
}

// The width comes from the first row, so the other rows must be at least as long: the loops index
// each row up to that width.
MatrixMxN::MatrixMxN(const Rows& rows)
    : m_data(rows), m_m(static_cast<int>(rows.size())), m_n(rows.empty() ? 0 : static_cast<int>(rows[0].size()))
{
}

// Takes the sizes as given; they must not exceed what rows really holds.
MatrixMxN::MatrixMxN(const Rows& rows, int m, int n) : m_data(rows), m_m(m), m_n(n) {}

MatrixMxN::Rows MatrixMxN::createMatrix(int m, int n)
{
    // Rows sized in place: copying a prototype row costs one allocation more
    // per matrix, and the filters build dozens of small matrices per fix.
    Rows rows(static_cast<size_t>(NonNegative(m)));
    for (std::vector<double>& row : rows) {
        row.assign(static_cast<size_t>(NonNegative(n)), 0.0);
    }
    return rows;
}

// A non-square shape gets ones only as far as its shorter side: 2x3 has them at (0, 0) and (1, 1).
MatrixMxN MatrixMxN::identity(int m, int n)
{
    MatrixMxN r(m, n);
    for (int i = 0; i < r.m_m && i < r.m_n; ++i) {
        r.m_data[i][i] = 1.0;
    }
    return r;
}

MatrixMxN::Rows MatrixMxN::getArrayCopy() const
{
    Rows c = createMatrix(m_m, m_n);
    for (int i = 0; i < m_m; ++i) {
        for (int j = 0; j < m_n; ++j) {
            c[i][j] = m_data[i][j];
        }
    }
    return c;
}

// Both bounds are inclusive: rows 1 to 2 give two rows, and an end one below its start gives none.
// The bounds must lie within this matrix, as they are used as indices without a check.
MatrixMxN MatrixMxN::getMatrix(int i0, int i1, int j0, int j1) const
{
    MatrixMxN x(i1 - i0 + 1, j1 - j0 + 1);
    for (int i = i0; i <= i1; ++i) {
        for (int j = j0; j <= j1; ++j) {
            x.m_data[i - i0][j - j0] = m_data[i][j];
        }
    }
    return x;
}

// Rows are taken in the order listed, so the list can reorder or repeat them. A pivot order passed
// here gives the permuted matrix.
MatrixMxN MatrixMxN::getMatrix(const std::vector<int>& rows, int j0, int j1) const
{
    MatrixMxN x(static_cast<int>(rows.size()), j1 - j0 + 1);
    for (size_t i = 0; i < rows.size(); ++i) {
        for (int j = j0; j <= j1; ++j) {
            x.m_data[i][j - j0] = m_data[rows[i]][j];
        }
    }
    return x;
}

MatrixMxN MatrixMxN::transpose() const
{
    MatrixMxN x(m_n, m_m);
    for (int i = 0; i < m_m; ++i) {
        for (int j = 0; j < m_n; ++j) {
            x.m_data[j][i] = m_data[i][j];
        }
    }
    return x;
}

// The loops run over this matrix's size and index b with it, so b must be at least as large. The
// same holds for minus, plusInPlace and subtractFrom.
MatrixMxN MatrixMxN::plus(const MatrixMxN& b) const
{
    MatrixMxN x(m_m, m_n);
    for (int i = 0; i < m_m; ++i) {
        for (int j = 0; j < m_n; ++j) {
            x.m_data[i][j] = m_data[i][j] + b.m_data[i][j];
        }
    }
    return x;
}

MatrixMxN MatrixMxN::minus(const MatrixMxN& b) const
{
    MatrixMxN x(m_m, m_n);
    for (int i = 0; i < m_m; ++i) {
        for (int j = 0; j < m_n; ++j) {
            x.m_data[i][j] = m_data[i][j] - b.m_data[i][j];
        }
    }
    return x;
}

MatrixMxN MatrixMxN::times(const MatrixMxN& b) const
{
    MatrixMxN x;
    timesInto(b, x);
    return x;
}

// Changes the size but is no reset: values inside both the old and the new shape stay, and only
// added elements are zero. Growing 2x3 to 3x3 keeps two rows and adds a row of zeros. Callers that
// need a cleared matrix must fill it themselves.
void MatrixMxN::reshape(int m, int n)
{
    m = NonNegative(m);
    n = NonNegative(n);
    // The row count is compared as well because the sizes are stored apart from the rows and a
    // constructor accepts them separately.
    if (m != m_m || n != m_n || static_cast<int>(m_data.size()) != m) {
        m_data.resize(static_cast<size_t>(m));
        for (std::vector<double>& row : m_data) {
            row.resize(static_cast<size_t>(n), 0.0);
        }
        m_m = m;
        m_n = n;
    }
}

// out must be neither this matrix nor b: it is resized before the operands are read, and the
// general loops write to it while they still read them.
void MatrixMxN::timesInto(const MatrixMxN& b, MatrixMxN& out) const
{
    MATRIX_PRECONDITION(b.m_m == m_n);
    out.resize(m_m, b.m_n);
    if (m_m <= 4 && m_n <= 4 && b.m_n <= 4 && TryFixedProduct<false>(m_m, m_n, b.m_n, m_data, b.m_data, out.m_data)) {
        return;
    }
    // Column j of b is read in place (same sums in the same order as a
    // scratch copy of the column).
    for (int j = 0; j < b.m_n; ++j) {
        for (int i = 0; i < m_m; ++i) {
            const std::vector<double>& row = m_data[i];
            double s = 0.0;
            for (int k = 0; k < m_n; ++k) {
                s += row[k] * b.m_data[k][j];
            }
            out.m_data[i][j] = s;
        }
    }
}

// Gives this * b^T without building the transpose, so the column counts must agree and the result
// is as wide as b is tall. As in timesInto, out must be a separate matrix.
void MatrixMxN::timesTransposedInto(const MatrixMxN& b, MatrixMxN& out) const
{
    MATRIX_PRECONDITION(b.m_n == m_n);
    out.resize(m_m, b.m_m);
    if (m_m <= 4 && m_n <= 4 && b.m_m <= 4 && TryFixedProduct<true>(m_m, m_n, b.m_m, m_data, b.m_data, out.m_data)) {
        return;
    }
    // Column j of b^T is row j of b.
    for (int j = 0; j < b.m_m; ++j) {
        const std::vector<double>& column = b.m_data[j];
        for (int i = 0; i < m_m; ++i) {
            const std::vector<double>& row = m_data[i];
            double s = 0.0;
            for (int k = 0; k < m_n; ++k) {
                s += row[k] * column[k];
            }
            out.m_data[i][j] = s;
        }
    }
}

void MatrixMxN::plusInPlace(const MatrixMxN& b)
{
    for (int i = 0; i < m_m; ++i) {
        double* row = m_data[i].data();
        const double* other = b.m_data[i].data();
        for (int j = 0; j < m_n; ++j) {
            row[j] = row[j] + other[j];
        }
    }
}

// Computes a - this and stores it here, the reverse of the usual operand order: 2 here and 5 in a
// leave 3.
void MatrixMxN::subtractFrom(const MatrixMxN& a)
{
    for (int i = 0; i < m_m; ++i) {
        double* row = m_data[i].data();
        const double* other = a.m_data[i].data();
        for (int j = 0; j < m_n; ++j) {
            row[j] = other[j] - row[j];
        }
    }
}

// Returns X with this * X = b. With more rows than columns there is usually no exact answer, and
// QR gives the one with the smallest squared error.
MatrixMxN MatrixMxN::solve(const MatrixMxN& b) const
{
    // The factorizations read the matrix and work on their own copy.
    MatrixMxN* self = const_cast<MatrixMxN*>(this);
    if (m_m == m_n) {
        return LUDecomposition(self).solve(b);
    }
    return QRDecomposition(self).solve(b);
}

// The identity has as many rows as this matrix, so a tall matrix of full rank gets its
// least-squares pseudo-inverse, with rows and columns swapped in size.
MatrixMxN MatrixMxN::inverse() const
{
    return solve(identity(m_m, m_m));
}

void Debug(MatrixMxN& matrix, std::string name)
{
    DebugTrace("%s\n", name.c_str());
    for (int i = 0; i < matrix.getRowDimension(); ++i) {
        for (int j = 0; j < matrix.getColumnDimension(); ++j) {
            DebugTrace("%f ", matrix.get(i, j));
        }
        DebugTrace("\n");
    }
}

LUDecomposition::LUDecomposition(MatrixMxN* a) : m_m(0), m_n(0), m_pivsign(1)
{
    if (a != nullptr) {
        factorize(*a);
    }
}

LUDecomposition::LUDecomposition() : m_m(0), m_n(0), m_pivsign(1) {}

// Factors the row-permuted matrix into L * U, packed into m_LU: U on and above the diagonal, L
// below it with its unit diagonal implied. m_piv[i] names the original row now at position i. The
// object can be reused, since sign, pivots and elements are all set afresh.
void LUDecomposition::factorize(const MatrixMxN& a)
{
    m_m = a.getRowDimension();
    m_n = a.getColumnDimension();
    m_pivsign = 1;
    if (m_m == 2 && m_n == 2) {
        factorize2(a);
        return;
    }
    m_LU.resize(static_cast<size_t>(NonNegative(m_m)));
    for (int i = 0; i < m_m; ++i) {
        m_LU[i].resize(static_cast<size_t>(NonNegative(m_n)));
        for (int j = 0; j < m_n; ++j) {
            m_LU[i][j] = a.get(i, j);
        }
    }
    m_piv.resize(static_cast<size_t>(NonNegative(m_m)));
    for (int i = 0; i < m_m; ++i) {
        m_piv[i] = i;
    }

    // The column is updated in place: the entries above row i that the sum
    // reads are the ones already written back, as a scratch copy would hold.
    for (int j = 0; j < m_n; ++j) {
        for (int i = 0; i < m_m; ++i) {
            std::vector<double>& row = m_LU[i];
            // L has entries only left of the diagonal and U only down to it, so the sum stops at
            // whichever index comes first.
            const int kmax = std::min(i, j);
            double s = 0.0;
            for (int k = 0; k < kmax; ++k) {
                s += row[k] * m_LU[k][j];
            }
            row[j] -= s;
        }

        // Taking the largest remaining entry as pivot keeps the factors in L at magnitude 1 or
        // less, which limits rounding error. On a tie the upper row stays.
        int p = j;
        for (int i = j + 1; i < m_m; ++i) {
            if (std::fabs(m_LU[i][j]) > std::fabs(m_LU[p][j])) {
                p = i;
            }
        }
        // Whole rows are exchanged, including the L factors already stored, and m_piv with them;
        // each exchange flips the sign of the determinant.
        if (p != j) {
            std::swap(m_LU[p], m_LU[j]);
            std::swap(m_piv[p], m_piv[j]);
            m_pivsign = -m_pivsign;
        }

        // A pivot still zero after the search is not divided by. It stays on the diagonal, where
        // isNonsingular finds it.
        if (j < m_m && m_LU[j][j] != 0.0) {
            for (int i = j + 1; i < m_m; ++i) {
                m_LU[i][j] /= m_LU[j][j];
            }
        }
    }
}

// The steps of factorize written out for 2x2. It only flips m_pivsign, so the caller must have set
// it to 1. For rows (1, 2) and (3, 4) the rows are swapped, giving U = 3, 4, 2/3, the factor 1/3,
// pivots 1 and 0, and sign -1.
void LUDecomposition::factorize2(const MatrixMxN& a)
{
    double l00 = a.get(0, 0);
    double l01 = a.get(0, 1);
    double l10 = a.get(1, 0);
    double l11 = a.get(1, 1);
    int p0 = 0;
    int p1 = 1;

    // Column 0: nothing above the diagonal to subtract (an empty sum).
    l00 -= 0.0;
    l10 -= 0.0;
    if (std::fabs(l10) > std::fabs(l00)) {
        std::swap(l00, l10);
        std::swap(l01, l11);
        std::swap(p0, p1);
        m_pivsign = -m_pivsign;
    }
    if (l00 != 0.0) {
        l10 /= l00;
    }
    // Column 1.
    l01 -= 0.0;
    // Starting from 0.0 as the general loop does turns a product of -0.0 into +0.0, so a zero
    // result gets the same sign on both paths.
    double s = 0.0;
    s += l10 * l01;
    l11 -= s;

    m_LU.resize(2);
    m_LU[0].resize(2);
    m_LU[1].resize(2);
    m_LU[0][0] = l00;
    m_LU[0][1] = l01;
    m_LU[1][0] = l10;
    m_LU[1][1] = l11;
    m_piv.resize(2);
    m_piv[0] = p0;
    m_piv[1] = p1;
}

// Expects factors from a non-singular 2x2 matrix. With rows (1, 2) and (3, 4) and b = (5, 11),
// pivot order gives a = 11 and c = 5; c becomes (5 - 11/3) / (2/3) = 2, then a becomes (11 - 2 *
// 4) / 3 = 1. c must be finished first because a depends on it.
void LUDecomposition::solveInto2(const MatrixMxN& b, MatrixMxN& xm) const
{
    const int nx = b.getColumnDimension();
    xm.resize(2, nx);
    MatrixMxN::Rows& x = xm.getArray();
    double* x0 = x[0].data();
    double* x1 = x[1].data();
    const double l01 = m_LU[0][1];
    const double l10 = m_LU[1][0];
    const double l00 = m_LU[0][0];
    const double l11 = m_LU[1][1];
    for (int j = 0; j < nx; ++j) {
        double a = b.get(m_piv[0], j);
        double c = b.get(m_piv[1], j);
        c -= a * l10;
        c /= l11;
        a -= c * l01;
        a /= l00;
        x0[j] = a;
        x1[j] = c;
    }
}

// Compares with exact zero, so a nearly singular matrix passes and its solution can be very
// inaccurate.
bool LUDecomposition::isNonsingular() const
{
    for (int j = 0; j < m_n; ++j) {
        // A wider than tall matrix has no diagonal entry here: singular.
        if (j >= m_m || m_LU[j][j] == 0.0) {
            return false;
        }
    }
    return true;
}

// The product of U's diagonal, with the sign correcting for row exchanges: the 2x2 example in
// factorize2 gives -1 * 3 * 2/3 = -2. A 0x0 matrix gives 1.
double LUDecomposition::det() const
{
    MATRIX_PRECONDITION(m_m == m_n);
    double d = static_cast<double>(m_pivsign);
    for (int j = 0; j < m_n; ++j) {
        d *= m_LU[j][j];
    }
    return d;
}

MatrixMxN LUDecomposition::solve(const MatrixMxN& b) const
{
    MatrixMxN xm;
    solveInto(b, xm);
    return xm;
}

void LUDecomposition::solveInto(const MatrixMxN& b, MatrixMxN& xm) const
{
    MATRIX_PRECONDITION(b.getRowDimension() == m_m);
    MATRIX_PRECONDITION(isNonsingular());
    if (m_m == 2 && m_n == 2) {
        solveInto2(b, xm);
        return;
    }

    // The rows of b in pivot order.
    const int nx = b.getColumnDimension();
    xm.resize(m_m, nx);
    MatrixMxN::Rows& x = xm.getArray();
    // xm must not be b itself: rows are copied in pivot order, so a write could overwrite a row of
    // b that is still to be read.
    for (int i = 0; i < m_m; ++i) {
        for (int j = 0; j < nx; ++j) {
            x[i][j] = b.get(m_piv[i], j);
        }
    }

    // Forward substitution with L. Its diagonal is an implied 1, so nothing is divided here.
    for (int k = 0; k < m_n; ++k) {
        for (int i = k + 1; i < m_n; ++i) {
            for (int j = 0; j < nx; ++j) {
                x[i][j] -= x[k][j] * m_LU[i][k];
            }
        }
    }
    // Back substitution with U, from the last row up: row k is final once divided by its pivot,
    // and its share is then removed from the rows above.
    for (int k = m_n - 1; k >= 0; --k) {
        for (int j = 0; j < nx; ++j) {
            x[k][j] /= m_LU[k][k];
        }
        for (int i = 0; i < k; ++i) {
            for (int j = 0; j < nx; ++j) {
                x[i][j] -= x[k][j] * m_LU[i][k];
            }
        }
    }
}

// Householder QR on a copy of the matrix. Each column's reflection vector stays in m_QR on and
// below the diagonal and the rest of R lies above it; R's diagonal needs its own m_Rdiag because
// the vector's head takes that place.
QRDecomposition::QRDecomposition(MatrixMxN* a) : m_m(0), m_n(0)
{
    if (a == nullptr) {
        return;
    }
    m_QR = a->getArrayCopy();
    m_m = a->getRowDimension();
    m_n = a->getColumnDimension();
    m_Rdiag.resize(static_cast<size_t>(m_n));

    for (int k = 0; k < m_n; ++k) {
        double nrm = 0.0;
        for (int i = k; i < m_m; ++i) {
            nrm = Maths::hypot(nrm, m_QR[i][k]);
        }
        if (nrm != 0.0) {
            // Giving the norm the sign of the diagonal element makes the scaled element
            // non-negative, so adding 1 cancels nothing and leaves a divisor of at least 1. Column
            // (3, 4) has norm 5, becomes (0.6, 0.8) and then (1.6, 0.8).
            if (m_QR[k][k] < 0.0) {
                nrm = -nrm;
            }
            for (int i = k; i < m_m; ++i) {
                m_QR[i][k] /= nrm;
            }
            m_QR[k][k] += 1.0;
            // Applies the reflection to the columns on the right. Applied to (3, 4) itself it
            // would give s = -8 / 1.6 = -5 and the result (-5, 0), which is why R's diagonal entry
            // is the negated norm.
            for (int j = k + 1; j < m_n; ++j) {
                double s = 0.0;
                for (int i = k; i < m_m; ++i) {
                    s += m_QR[i][k] * m_QR[i][j];
                }
                s = -s / m_QR[k][k];
                for (int i = k; i < m_m; ++i) {
                    m_QR[i][j] += s * m_QR[i][k];
                }
            }
        }
        // A zero column, or one past the last row of a wide matrix, stores -0.0. That compares
        // equal to 0.0, so isFullRank reports false.
        m_Rdiag[k] = -nrm;
    }
}

bool QRDecomposition::isFullRank() const
{
    for (int j = 0; j < m_n; ++j) {
        if (m_Rdiag[j] == 0.0) {
            return false;
        }
    }
    return true;
}

// Works on a copy of b, which keeps its full height until the end. For the single column (3, 4)
// and b = (6, 8), the reflection gives (-10, 0), and dividing by m_Rdiag = -5 gives 2.
MatrixMxN QRDecomposition::solve(const MatrixMxN& b) const
{
    MATRIX_PRECONDITION(b.getRowDimension() == m_m);
    MATRIX_PRECONDITION(isFullRank());

    const int nx = b.getColumnDimension();
    MatrixMxN xm(b);
    MatrixMxN::Rows& x = xm.getArray();

    // Apply the Householder reflections: X = Q^T B.
    for (int k = 0; k < m_n; ++k) {
        for (int j = 0; j < nx; ++j) {
            double s = 0.0;
            for (int i = k; i < m_m; ++i) {
                s += m_QR[i][k] * x[i][j];
            }
            // This divisor is non-zero only for a column whose norm was not zero, so the rank test
            // has to come first.
            s = -s / m_QR[k][k];
            for (int i = k; i < m_m; ++i) {
                x[i][j] += s * m_QR[i][k];
            }
        }
    }
    // R X = Q^T B.
    for (int k = m_n - 1; k >= 0; --k) {
        for (int j = 0; j < nx; ++j) {
            x[k][j] /= m_Rdiag[k];
        }
        for (int i = 0; i < k; ++i) {
            for (int j = 0; j < nx; ++j) {
                x[i][j] -= x[k][j] * m_QR[i][k];
            }
        }
    }
    // Only the first m_n rows are the solution; in a tall system the rows below hold what the fit
    // could not match.
    return xm.getMatrix(0, m_n - 1, 0, nx - 1);
}

// Dividing by the larger magnitude keeps the ratio at 1 or less, so squaring it cannot overflow
// where a * a might. For 3 and 4 the ratio is 0.75 and the result 4 * 1.25 = 5. Two zeros return 0
// without a division.
double Maths::hypot(double a, double b)
{
    if (std::fabs(a) > std::fabs(b)) {
        const double r = b / a;
        return std::fabs(a) * std::sqrt(1.0 + r * r);
    }
    if (b != 0.0) {
        const double r = a / b;
        return std::fabs(b) * std::sqrt(1.0 + r * r);
    }
    return 0.0;
}

} // namespace tarvo
