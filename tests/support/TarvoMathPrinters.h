#ifndef SITEPOS_TESTS_TARVOMATHPRINTERS_H
#define SITEPOS_TESTS_TARVOMATHPRINTERS_H

#include <ostream>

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

} // namespace tarvo

#endif
