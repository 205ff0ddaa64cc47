#ifndef TARVOUTILITY_TRUNCATE_H
#define TARVOUTILITY_TRUNCATE_H

#include <cstdint>
#include <limits>

namespace tarvo {

// Truncation toward zero that is defined for every input: NaN gives 0 and
// values beyond the int32 range stop at its ends (a plain cast would be
// undefined there, and these values can come straight from a host or a file).
inline int32_t TruncateToInt32(double value)
{
    if (!(value == value)) {
        return 0;
    }
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

// megabytes << 20, held at the ends of the int range instead of overflowing.
inline int32_t MegabytesToBytes(int megabytes)
{
    return TruncateToInt32(static_cast<double>(megabytes) * 1048576.0);
}

// The same for 64-bit results (times in milliseconds handed in as doubles).
inline int64_t TruncateToInt64(double value)
{
    if (!(value == value)) {
        return 0;
    }
    // 2^63 is exact as a double; the largest int64 is not.
    if (value >= 9223372036854775808.0) {
        return std::numeric_limits<int64_t>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int64_t>::min())) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(value);
}

// Narrowing to float that keeps finite values finite: values beyond the
// float range stop at its ends (a plain cast would give an infinity, or be
// undefined); NaN stays NaN.
inline float NarrowToFloat(double value)
{
    if (value > static_cast<double>(std::numeric_limits<float>::max())) {
        return std::numeric_limits<float>::max();
    }
    if (value < -static_cast<double>(std::numeric_limits<float>::max())) {
        return -std::numeric_limits<float>::max();
    }
    return static_cast<float>(value);
}

} // namespace tarvo

#endif
