/*
 * Checks a dense matrix of doubles and its LU and QR solvers, from construction and value
 * semantics through arithmetic, pivoting and least squares to the debug log and the aborts on
 * broken preconditions. Results that are exact in binary are mostly compared exactly, those of the
 * solvers within a tolerance. The last tests ask for equal bits: products are held against a plain
 * reference loop, and the 2 x 2 factorization against the general loops, reached by embedding the
 * matrix in a larger one. A change to an unrolled form must therefore keep the order of its
 * operations.
 */
#include "LocationEngine/Wayfix_MatrixMxN.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "sitepos_android_log.h"

using namespace tarvo;

namespace {

typedef MatrixMxN::Rows Rows;

// Gives the elements as nested vectors, which EXPECT_EQ compares whole and exactly.
Rows RowsOf(const MatrixMxN& m)
{
    return m.getArrayCopy();
}

// A wrong shape ends only this helper; the calling test goes on. With no expected rows the column
// count is not checked. A tolerance of 0.0 asks for equal values but does not tell 0.0 from -0.0.
void ExpectNear(const MatrixMxN& actual, const Rows& expected, double tolerance)
{
    ASSERT_EQ(actual.getRowDimension(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(actual.getColumnDimension(), static_cast<int>(expected[i].size()));
        for (size_t j = 0; j < expected[i].size(); ++j) {
            EXPECT_NEAR(actual.get(static_cast<int>(i), static_cast<int>(j)), expected[i][j], tolerance)
                << "at (" << i << ", " << j << ")";
        }
    }
}

} // namespace

TEST(MatrixMxNTest, ConstructorsBuildTheStatedShapes)
{
    double values[6] = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* name;
        MatrixMxN matrix;
        int m, n;
        Rows rows;
    };
    // Packed values are read row by row, so element (1, 0) of the 2 x 3 matrix is values[3], which
    // is 4. A negative row count becomes 0 while the column count of 2 is kept.
    const Case cases[] = {
        {"default", MatrixMxN(), 0, 0, {}},
        {"zeros", MatrixMxN(2, 3), 2, 3, {{0, 0, 0}, {0, 0, 0}}},
        {"filled", MatrixMxN(2, 2, 7.5), 2, 2, {{7.5, 7.5}, {7.5, 7.5}}},
        {"packed row-major", MatrixMxN(2, 3, values), 2, 3, {{1, 2, 3}, {4, 5, 6}}},
        {"rows", MatrixMxN(Rows{{1, 2}, {3, 4}, {5, 6}}), 3, 2, {{1, 2}, {3, 4}, {5, 6}}},
        {"no rows", MatrixMxN(Rows{}), 0, 0, {}},
        {"identity 2x3", MatrixMxN::identity(2, 3), 2, 3, {{1, 0, 0}, {0, 1, 0}}},
        {"identity 3x2", MatrixMxN::identity(3, 2), 3, 2, {{1, 0}, {0, 1}, {0, 0}}},
        {"negative size", MatrixMxN(-1, 2), 0, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.matrix.getRowDimension(), c.m);
        EXPECT_EQ(c.matrix.getColumnDimension(), c.n);
        EXPECT_EQ(RowsOf(c.matrix), c.rows);
    }

    // The dimensions given with rows are taken as they are.
    MatrixMxN sized(Rows{{1, 2, 3}, {4, 5, 6}}, 1, 2);
    EXPECT_EQ(sized.getRowDimension(), 1);
    EXPECT_EQ(sized.getColumnDimension(), 2);
    // The stored array is not cut down to the stated dimensions: it still has two rows although
    // the matrix reports one.
    EXPECT_EQ(sized.getArray().size(), 2u);

    EXPECT_EQ(MatrixMxN::createMatrix(2, 1), (Rows{{0}, {0}}));
}

TEST(MatrixMxNTest, CopiesAreDeepAndOnlySetChangesAMatrix)
{
    MatrixMxN a(Rows{{1, 2}, {3, 4}});
    MatrixMxN copy(a);
    // From here on the copy, the copied array and the discarded results of four operations each
    // get a chance to change the original, which must still hold 1 to 4 afterwards.
    copy.set(0, 0, 9);
    Rows array = a.getArrayCopy();
    array[1][1] = 9;
    a.transpose();
    a.plus(copy);
    a.times(copy);
    a.inverse();
    EXPECT_EQ(RowsOf(a), (Rows{{1, 2}, {3, 4}}));
    EXPECT_EQ(copy.get(0, 0), 9);

    a.getArray()[0][1] = -2;  // the array is the matrix's own
    EXPECT_EQ(a.get(0, 1), -2);

    MatrixMxN moved;
    // The dimensions have to move along with the elements: the target starts as 0 x 0.
    moved = std::move(copy);
    EXPECT_EQ(moved.getRowDimension(), 2);
    EXPECT_EQ(moved.get(0, 0), 9);
}

TEST(MatrixMxNTest, SubMatricesTransposeSumDifferenceAndProduct)
{
    double values[6] = {1, 2, 3, 4, 5, 6};
    const MatrixMxN a(2, 3, values);

    EXPECT_EQ(RowsOf(a.transpose()), (Rows{{1, 4}, {2, 5}, {3, 6}}));
    // The bounds are first row, last row, first column, last column, all inclusive: rows 0 to 1
    // and columns 1 to 2 give {2, 3} and {5, 6}.
    EXPECT_EQ(RowsOf(a.getMatrix(0, 1, 1, 2)), (Rows{{2, 3}, {5, 6}}));
    EXPECT_EQ(RowsOf(a.getMatrix(1, 1, 0, 0)), (Rows{{4}}));
    // A list of row indexes may reorder and repeat rows.
    EXPECT_EQ(RowsOf(a.getMatrix(std::vector<int>{1, 0, 1}, 0, 1)), (Rows{{4, 5}, {1, 2}, {4, 5}}));

    const MatrixMxN b(Rows{{6, 5, 4}, {3, 2, 1}});
    EXPECT_EQ(RowsOf(a + b), (Rows{{7, 7, 7}, {7, 7, 7}}));
    EXPECT_EQ(RowsOf(a - b), (Rows{{-5, -3, -1}, {1, 3, 5}}));
    EXPECT_EQ(RowsOf(a.plus(b)), RowsOf(a + b));
    EXPECT_EQ(RowsOf(a.minus(b)), RowsOf(a - b));

    // 2x3 times 3x2.
    EXPECT_EQ(RowsOf(a * a.transpose()), (Rows{{14, 32}, {32, 77}}));
    // With the operands the other way round the result is 3 x 3; its first element is 1 * 1 + 4 *
    // 4 = 17.
    EXPECT_EQ(RowsOf(a.transpose().times(a)), (Rows{{17, 22, 27}, {22, 29, 36}, {27, 36, 45}}));
    EXPECT_EQ(RowsOf(MatrixMxN::identity(2, 2).times(a)), RowsOf(a));
}

// The in-place forms write into matrices of any earlier shape and reuse a
// factorization's storage for a matrix of another size.
TEST(MatrixMxNTest, InPlaceFormsReshapeTheirTargets)
{
    double a[6] = {1, 2, 3, 4, 5, 6};
    double b[6] = {7, 8, 9, 10, 11, 12};
    const MatrixMxN A(2, 3, a);
    const MatrixMxN B(3, 2, b);
    // Starts with the wrong shape and filled with 99, so that an old size or a value that was not
    // overwritten shows in the results.
    MatrixMxN out(3, 3, 99.0);

    A.timesInto(B, out);
    // The first element is 1 * 7 + 2 * 9 + 3 * 11 = 58.
    ExpectNear(out, Rows{{58, 64}, {139, 154}}, 0.0);
    A.timesTransposedInto(A, out);  // A A^T
    ExpectNear(out, Rows{{14, 32}, {32, 77}}, 0.0);
    B.timesTransposedInto(B, out);  // 3 x 3 again
    ExpectNear(out, Rows{{113, 143, 173}, {143, 181, 219}, {173, 219, 265}}, 0.0);

    MatrixMxN sum(2, 3, a);
    sum.plusInPlace(A);
    ExpectNear(sum, Rows{{2, 4, 6}, {8, 10, 12}}, 0.0);
    MatrixMxN difference(2, 3, 1.0);
    // The target is the subtrahend here: it becomes A minus its own earlier value, not the
    // reverse.
    difference.subtractFrom(A);  // A - 1
    ExpectNear(difference, Rows{{0, 1, 2}, {3, 4, 5}}, 0.0);

    LUDecomposition lu;
    double big[9] = {2, 0, 0, 0, 3, 0, 0, 0, 4};
    lu.factorize(MatrixMxN(3, 3, big));
    EXPECT_EQ(lu.det(), 24.0);
    double small[4] = {4, 7, 2, 6};
    // Reuses the object that has just held a 3 x 3 factorization. The determinant has to come from
    // the new size alone: 4 * 6 - 7 * 2 = 10.
    lu.factorize(MatrixMxN(2, 2, small));
    EXPECT_EQ(lu.det(), 10.0);
    // Deliberately 3 x 1, so that solveInto has to reshape it to 2 x 2.
    MatrixMxN inverse(3, 1);
    lu.solveInto(MatrixMxN::identity(2, 2), inverse);
    ExpectNear(inverse, Rows{{0.6, -0.7}, {-0.2, 0.4}}, 1e-15);
}

TEST(MatrixMxNTest, InverseAndSquareSolveGoThroughLU)
{
    const MatrixMxN a(Rows{{4, 7}, {2, 6}});
    ExpectNear(a.inverse(), {{0.6, -0.7}, {-0.2, 0.4}}, 1e-12);

    const MatrixMxN c(Rows{{2, 1, 1}, {4, -6, 0}, {-2, 7, 2}});
    const MatrixMxN b(Rows{{5, 1}, {-2, 0}, {9, 1}});
    const MatrixMxN x = c.solve(b);
    // Checked by putting the solution back into the equations, which covers both right-hand sides.
    // The first column is known as well: x = (1, 1, 2) gives 2 + 1 + 2 = 5 in the first row.
    ExpectNear(c.times(x), RowsOf(b), 1e-12);
    ExpectNear(x.getMatrix(0, 2, 0, 0), {{1}, {1}, {2}}, 1e-12);
    ExpectNear(c.times(c.inverse()), RowsOf(MatrixMxN::identity(3, 3)), 1e-12);
}

TEST(MatrixMxNTest, LUPivotsOnTheStrictlyLargerMagnitude)
{
    struct Case {
        const char* name;
        Rows a;
        std::vector<int> pivot;
        double det;
    };
    // Entry i of the pivot names the original row that ended up in place i, and each swap turns
    // the sign of the determinant. In the 3x3 case 4 wins the first column. Elimination then
    // leaves 4 and 4 in the second, so the upper row stays and the last pivot is 1: -(4 * 4 * 1) =
    // -16.
    const Case cases[] = {
        {"larger on top: no swap", {{4, 7}, {2, 6}}, {0, 1}, 10},
        {"equal magnitudes keep the upper row", {{1, 2}, {-1, 3}}, {0, 1}, 5},
        {"one swap", {{0, 1}, {1, 0}}, {1, 0}, -1},
        {"larger below: swap", {{1, 2}, {3, 4}}, {1, 0}, -2},
        {"3x3, later tie keeps the upper row", {{2, 1, 1}, {4, -6, 0}, {-2, 7, 2}}, {1, 0, 2}, -16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatrixMxN a(c.a);
        LUDecomposition lu(&a);
        EXPECT_EQ(lu.getPivot(), c.pivot);
        EXPECT_NEAR(lu.det(), c.det, 1e-12);
        EXPECT_TRUE(lu.isNonsingular());
    }
}

TEST(MatrixMxNTest, SingularAndRankDeficientMatricesAreRecognised)
{
    MatrixMxN singular(Rows{{1, 2}, {2, 4}});
    LUDecomposition lu(&singular);
    EXPECT_FALSE(lu.isNonsingular());
    // An exact comparison works because the elimination has no rounding here: with {2, 4} on top,
    // the last pivot is 2 - 0.5 * 4 = 0.
    EXPECT_EQ(lu.det(), 0.0);

    // The second column is zero, so the rank is 1 although there are more rows than columns.
    MatrixMxN deficient(Rows{{1, 0}, {2, 0}, {3, 0}});
    EXPECT_FALSE(QRDecomposition(&deficient).isFullRank());

    MatrixMxN full(Rows{{1, 0}, {0, 1}, {1, 1}});
    EXPECT_TRUE(QRDecomposition(&full).isFullRank());

    // Wider than tall: no LU diagonal for every column.
    MatrixMxN wide(Rows{{1, 2, 3}});
    // One row gives a single diagonal entry for three columns.
    EXPECT_FALSE(LUDecomposition(&wide).isNonsingular());
}

TEST(MatrixMxNTest, NonSquareSolveIsTheLeastSquaresSolution)
{
    const MatrixMxN a(Rows{{1, 0}, {0, 1}, {1, 1}});
    const MatrixMxN b(Rows{{1, 2}, {2, 0}, {4, 2}});
    // For the first column A^T A is {{2, 1}, {1, 2}} and A^T b is (5, 6), which gives x = ((10 -
    // 6) / 3, (12 - 5) / 3) = (4/3, 7/3).
    const MatrixMxN x = a.solve(b);
    // Normal equations: (A^T A) x = A^T b.
    ExpectNear(x, {{4.0 / 3.0, 2.0}, {7.0 / 3.0, 0.0}}, 1e-12);

    // An exactly consistent tall system is solved exactly.
    const MatrixMxN exact(Rows{{1, 1}, {1, 2}, {1, 3}, {1, 4}});
    const MatrixMxN y(Rows{{3}, {5}, {7}, {9}});
    ExpectNear(exact.solve(y), {{1}, {2}}, 1e-12);
}

TEST(MatrixMxNTest, HypotAvoidsOverflow)
{
    struct Case {
        double a, b, expected;
    };
    // Squaring 1e308 overflows to infinity and squaring 1e-310 underflows to zero, so a plain root
    // of the sum of squares would fail the last two rows although both results can be represented.
    const Case cases[] = {
        {3, 4, 5},
        {-3, 4, 5},
        {4, -3, 5},
        {0, 0, 0},
        {0, -2, 2},
        {1e308, 1e308, 1e308 * std::sqrt(2.0)},
        {1e-310, 1e-310, 1e-310 * std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        const double r = Maths::hypot(c.a, c.b);
        EXPECT_TRUE(std::isfinite(r));
        // The tolerance scales with the expected value. It is 0 for the zero case and also rounds
        // to 0 for the 1e-310 case, so those two have to match exactly.
        EXPECT_NEAR(r, c.expected, std::fabs(c.expected) * 1e-15);
    }
}

namespace {

// Points to a list local to the running test, so it is valid only while that test has its sink
// installed.
std::vector<std::string>* g_lines = nullptr;

void Capture(int, const char*, const char* text)
{
    g_lines->push_back(text);
}

} // namespace

TEST(MatrixMxNTest, DebugLogsNameThenEachElementAndRowEnd)
{
    std::vector<std::string> lines;
    g_lines = &lines;
    sitepos_log_set_sink(Capture);
    MatrixMxN a(Rows{{1, -2.5}, {0.125, 4}});
    Debug(a, "P");
    // The sink goes first, because Capture uses the pointer without a check.
    sitepos_log_set_sink(nullptr);
    g_lines = nullptr;
    // Each element is a log call of its own with six decimals and a trailing space, and each row
    // ends with a separate line break.
    EXPECT_EQ(lines, (std::vector<std::string>{"P\n", "1.000000 ", "-2.500000 ", "\n", "0.125000 ", "4.000000 ",
                                               "\n"}));
}

// EXPECT_DEATH runs its statement in a child process, so the abort does not end the test, and
// matches the pattern against what the child wrote to stderr.
TEST(MatrixMxNDeathTest, FailedPreconditionsStopWithSourceAndExpression)
{
    // Source path, line, signature of the failing function, expression "0".
    const char* where = "LocationEngine/Wayfix_MatrixMxN:[0-9]+: .*%s.*: Assertion `0' failed";
    auto pattern = [where](const char* function) {
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, where, function);
        return std::string(buffer);
    };

    const MatrixMxN a2x3(2, 3, 1.0);
    // The inner dimensions do not agree: 3 columns against 2 rows.
    EXPECT_DEATH(a2x3.times(a2x3), pattern("times"));

    MatrixMxN tall(Rows{{1, 0}, {0, 1}, {1, 1}});
    EXPECT_DEATH(LUDecomposition(&tall).det(), pattern("det"));

    MatrixMxN singular(Rows{{1, 2}, {2, 4}});
    // The pattern names the solver and not inverse, because the inverse is computed by solving
    // against the identity and the check sits there.
    EXPECT_DEATH(singular.inverse(), pattern("LUDecomposition::solve"));

    MatrixMxN square(Rows{{4, 7}, {2, 6}});
    // The right-hand side has 3 rows for a matrix of 2.
    EXPECT_DEATH(square.solve(MatrixMxN(3, 1)), pattern("LUDecomposition::solve"));

    MatrixMxN deficient(Rows{{1, 0}, {2, 0}, {3, 0}});
    // The first call fails on the rank, the second, with a matrix of full rank, on the row count
    // of the right-hand side.
    EXPECT_DEATH(deficient.solve(MatrixMxN(3, 1)), pattern("QRDecomposition::solve"));
    EXPECT_DEATH(tall.solve(MatrixMxN(2, 1)), pattern("QRDecomposition::solve"));
}

namespace {

// Element (i, j) of a * b (or a * b^T) summed from 0.0 in k order: the
// definition that every product, unrolled or not, has to give to the bit.
Rows ReferenceProduct(const Rows& a, const Rows& b, bool transposed)
{
    const size_t m = a.size();
    // The inner dimension comes from the first row, so the rows must all have the same length.
    const size_t k = a.empty() ? 0 : a[0].size();
    const size_t n = transposed ? b.size() : (b.empty() ? 0 : b[0].size());
    Rows out(m, std::vector<double>(n));
    for (size_t i = 0; i < m; ++i) {
        for (size_t j = 0; j < n; ++j) {
            // Starting from 0.0 matters for the sign of zero: 0.0 + -0.0 is 0.0, whereas a sum
            // that started with its first term could stay -0.0.
            double s = 0.0;
            for (size_t x = 0; x < k; ++x) {
                s += a[i][x] * (transposed ? b[j][x] : b[x][j]);
            }
            out[i][j] = s;
        }
    }
    return out;
}

Rows Filled(int m, int n, int salt)
{
    // Mixed magnitudes, signs, a negative zero, an infinity and a NaN, so
    // that a changed order or a skipped term shows in the bits.
    const double values[] = {1.0 / 3.0, -2.5e-3, 7.0e5, -0.0, 3.141592653589793, -1.0 / 7.0, 1e-310, 12.25,
                             -4.75, 0.1, 6.02e23, -9.9};
    Rows out(static_cast<size_t>(m), std::vector<double>(static_cast<size_t>(n)));
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            // A fixed pattern, so each run sees the same numbers: row 1, column 1 with salt 0
            // gives index 8, which is -4.75. The salt shifts the pattern, so that the operands
            // differ.
            out[i][j] = values[(i * 5 + j * 3 + salt) % 12];
        }
    }
    // Only salt 7 adds the infinity and the NaN, and only where there are at least two rows and
    // two columns.
    if (salt == 7 && m > 1 && n > 1) {
        out[1][1] = INFINITY;
        out[0][1] = NAN;
    }
    return out;
}

void ExpectSameBits(const MatrixMxN& actual, const Rows& expected)
{
    ASSERT_EQ(actual.getRowDimension(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(actual.getColumnDimension(), static_cast<int>(expected[i].size()));
        for (size_t j = 0; j < expected[i].size(); ++j) {
            const double a = actual.get(static_cast<int>(i), static_cast<int>(j));
            // The sign is compared separately because 0.0 == -0.0 holds, so the equality check
            // below would miss a lost sign.
            EXPECT_EQ(std::signbit(a), std::signbit(expected[i][j])) << "at (" << i << ", " << j << ")";
            // A NaN is unequal even to itself, so it gets its own check; its sign counts, its
            // payload does not.
            if (std::isnan(expected[i][j])) {
                EXPECT_TRUE(std::isnan(a)) << "at (" << i << ", " << j << ")";
            } else {
                EXPECT_EQ(a, expected[i][j]) << "at (" << i << ", " << j << ")";
            }
        }
    }
}

} // namespace

// The filters' shapes have unrolled products; they and the shapes around
// them give the general loop's bits, into a fresh or a reused target.
TEST(MatrixMxNTest, SmallProductsGiveTheBitsOfTheGeneralLoop)
{
    // Each entry is m, k, n for an m x k matrix times a k x n one.
    const int shapes[][3] = {{4, 4, 1}, {4, 4, 4}, {4, 4, 2}, {2, 4, 4}, {2, 4, 2}, {2, 4, 1}, {4, 2, 2},
                             {4, 2, 1}, {4, 2, 4}, {3, 3, 3}, {1, 4, 4}, {4, 1, 4}, {5, 4, 4}};
    for (const auto& shape : shapes) {
        // The right-hand operands get salt + 1 and salt + 2, so the infinity and the NaN occur
        // only in the left one.
        for (int salt : {0, 7}) {
            const int m = shape[0];
            const int k = shape[1];
            const int n = shape[2];
            SCOPED_TRACE(testing::Message() << m << "x" << k << " by " << k << "x" << n << " salt " << salt);
            const Rows a = Filled(m, k, salt);
            const Rows b = Filled(k, n, salt + 1);
            // Stored as n x k, so that multiplying by its transpose gives m x n again.
            const Rows bt = Filled(n, k, salt + 2);
            MatrixMxN out(m, n, 99.0);  // reused storage of the right shape
            MatrixMxN(a).timesInto(MatrixMxN(b), out);
            ExpectSameBits(out, ReferenceProduct(a, b, false));
            MatrixMxN fresh;
            MatrixMxN(a).timesTransposedInto(MatrixMxN(bt), fresh);
            ExpectSameBits(fresh, ReferenceProduct(a, bt, true));
        }
    }
}

// The 2 x 2 factorization has its own unrolled form. Embedded as the top
// left of a 3 x 3 matrix, the general loops make the same operations on
// those entries, so both give the same pivots, determinant and inverse.
TEST(MatrixMxNTest, TwoByTwoLUGivesTheBitsOfTheGeneralLoops)
{
    // The cases cover both pivot decisions: the larger entry on top, a larger one below, a zero on
    // top and a tie in magnitude.
    const Rows cases[] = {{{4.0, 7.0}, {2.0, 6.0}},   {{1.0, 2.0}, {3.0, 4.0}},      {{0.0, 1.0}, {1.0, 0.0}},
                          {{1.0, 2.0}, {-1.0, 3.0}},  {{0.3, -1.7}, {-2.9, 0.11}},  {{1e-8, 5.0}, {3.0, 1e8}},
                          {{2.25, 0.5}, {0.5, 2.25}}};
    for (const Rows& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0][0] << " " << c[0][1] << " / " << c[1][0] << " " << c[1][1]);
        MatrixMxN small(c);
        // The added row and column hold zeros and a final 1, so they never win a pivot over the
        // entries above and only multiply the determinant by 1.
        MatrixMxN big(Rows{{c[0][0], c[0][1], 0.0}, {c[1][0], c[1][1], 0.0}, {0.0, 0.0, 1.0}});
        LUDecomposition smallLU(&small);
        LUDecomposition bigLU(&big);
        EXPECT_EQ(smallLU.getPivot()[0], bigLU.getPivot()[0]);
        EXPECT_EQ(smallLU.getPivot()[1], bigLU.getPivot()[1]);
        EXPECT_EQ(smallLU.det(), bigLU.det());
        const MatrixMxN inverse = smallLU.solve(MatrixMxN::identity(2, 2));
        const MatrixMxN bigInverse = bigLU.solve(MatrixMxN::identity(3, 3));
        // Compares with the top left 2 x 2 part of the larger inverse.
        ExpectSameBits(inverse, {{bigInverse.get(0, 0), bigInverse.get(0, 1)}, {bigInverse.get(1, 0), bigInverse.get(1, 1)}});

        // A factorization reused from a 3 x 3 one into a 2 x 2 one.
        bigLU.factorize(small);
        ExpectSameBits(bigLU.solve(MatrixMxN::identity(2, 2)), RowsOf(inverse));
    }
}
