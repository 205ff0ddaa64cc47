#ifndef SITEPOS_TESTS_TARVOMATHPRINTERS_H
#define SITEPOS_TESTS_TARVOMATHPRINTERS_H

#include <ostream>

#include <gtest/gtest.h>

#include "Utility/TarvoUtility_Matrix4x4.h"
#include "Utility/TarvoUtility_Vector3.h"

// Readable GoogleTest failure messages for the math value types.
namespace tarvo {

template <typename T>
void PrintTo(const Vector3<T>& v, std::ostream* os)
{
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

template <typename T>
void PrintTo(const Matrix4x4<T>& m, std::ostream* os)
{
    *os << "[";
    for (int i = 0; i < 16; ++i) {
        *os << m.m[i] << (i == 15 ? "]" : (i % 4 == 3 ? "; " : ", "));
    }
}

// Component-wise closeness, printing both values on failure. In namespace
// tarvo so that unqualified calls find them by argument type.
inline void ExpectNear(const Vector3<double>& a, const Vector3<double>& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol) << testing::PrintToString(a) << " vs " << testing::PrintToString(b);
    EXPECT_NEAR(a.y, b.y, tol) << testing::PrintToString(a) << " vs " << testing::PrintToString(b);
    EXPECT_NEAR(a.z, b.z, tol) << testing::PrintToString(a) << " vs " << testing::PrintToString(b);
}

inline void ExpectNear(const Matrix4x4<double>& a, const Matrix4x4<double>& b, double tol)
{
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i << ": " << testing::PrintToString(a) << " vs "
                                         << testing::PrintToString(b);
    }
}

} // namespace tarvo

#endif
