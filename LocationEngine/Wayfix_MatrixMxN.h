#ifndef WAYFIX_MATRIXMXN_H
#define WAYFIX_MATRIXMXN_H

#include <string>
#include <vector>

namespace tarvo {

// Dense matrix of doubles stored as one vector per row. Index and size checks
// are left to the callers, which keep to the dimensions they built; only the
// product, the determinant and the solvers check their preconditions.
class MatrixMxN {
public:
    typedef std::vector<std::vector<double>> Rows;

    MatrixMxN();
    MatrixMxN(int m, int n);
    MatrixMxN(int m, int n, double value);
    // Packed row-major: element (i, j) is values[i * n + j].
    MatrixMxN(int m, int n, double* values);
    // m = number of rows, n = length of the first row (0 without rows).
    explicit MatrixMxN(const Rows& rows);
    // m and n as given, not checked against the rows.
    MatrixMxN(const Rows& rows, int m, int n);

    static Rows createMatrix(int m, int n);
    static MatrixMxN identity(int m, int n);

    Rows& getArray() { return m_data; }
    Rows getArrayCopy() const;
    int getRowDimension() const { return m_m; }
    int getColumnDimension() const { return m_n; }

    double get(int i, int j) const { return m_data[i][j]; }
    void set(int i, int j, double value) { m_data[i][j] = value; }

    // Both ends included.
    MatrixMxN getMatrix(int i0, int i1, int j0, int j1) const;
    MatrixMxN getMatrix(const std::vector<int>& rows, int j0, int j1) const;

    MatrixMxN transpose() const;
    MatrixMxN plus(const MatrixMxN& b) const;
    MatrixMxN minus(const MatrixMxN& b) const;
    MatrixMxN times(const MatrixMxN& b) const;

    // A X = B: LU for a square matrix, least squares through QR otherwise.
    MatrixMxN solve(const MatrixMxN& b) const;
    MatrixMxN inverse() const;

    // In-place forms for code that runs per sample: they write into storage
    // that already exists and give the same bits as the forms above.
    //
    // m x n, reusing the rows when the size stays; elements keep whatever
    // they held, for the caller to overwrite.
    void resize(int m, int n)
    {
        if (m == m_m && n == m_n && m_data.size() == static_cast<size_t>(m)) {
            return;  // the per-sample case
        }
        reshape(m, n);
    }
    // out = this * b, and out = this * b^T (the transpose is not built);
    // out must be neither operand.
    void timesInto(const MatrixMxN& b, MatrixMxN& out) const;
    void timesTransposedInto(const MatrixMxN& b, MatrixMxN& out) const;
    // this = this + b, and this = a - this.
    void plusInPlace(const MatrixMxN& b);
    void subtractFrom(const MatrixMxN& a);

    MatrixMxN operator*(const MatrixMxN& b) const { return times(b); }
    MatrixMxN operator+(const MatrixMxN& b) const { return plus(b); }
    MatrixMxN operator-(const MatrixMxN& b) const { return minus(b); }

private:
    void reshape(int m, int n);

    Rows m_data;
    int m_m;
    int m_n;
};

// Writes the name, then each row on its own, to the library log.
void Debug(MatrixMxN& matrix, std::string name);

// Doolittle LU with partial pivoting.
class LUDecomposition {
public:
    explicit LUDecomposition(MatrixMxN* a);
    // An empty factorization, for factorize() to fill.
    LUDecomposition();

    // Factorizes a copy of a into the storage of the last factorization.
    void factorize(const MatrixMxN& a);

    bool isNonsingular() const;
    double det() const;
    MatrixMxN solve(const MatrixMxN& b) const;
    // solve() into x, reusing x's rows; x must not be b.
    void solveInto(const MatrixMxN& b, MatrixMxN& x) const;

    const std::vector<int>& getPivot() const { return m_piv; }

private:
    // factorize() and solveInto() for 2 x 2, the filters' innovation
    // covariance: the general loops' operations, unrolled.
    void factorize2(const MatrixMxN& a);
    void solveInto2(const MatrixMxN& b, MatrixMxN& x) const;

    MatrixMxN::Rows m_LU;
    int m_m;
    int m_n;
    int m_pivsign;
    std::vector<int> m_piv;
};

// Householder QR.
class QRDecomposition {
public:
    explicit QRDecomposition(MatrixMxN* a);

    bool isFullRank() const;
    // Least-squares solution, n rows.
    MatrixMxN solve(const MatrixMxN& b) const;

private:
    MatrixMxN::Rows m_QR;
    int m_m;
    int m_n;
    std::vector<double> m_Rdiag;
};

class Maths {
public:
    // sqrt(a^2 + b^2) without intermediate overflow or underflow.
    static double hypot(double a, double b);
};

} // namespace tarvo

#endif
