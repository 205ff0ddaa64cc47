/*
 * Runs the double to int64_t conversion over a table of inputs: fractions drop toward zero,
 * out-of-range values and infinity clamp, and NaN gives 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "Utility/TarvoUtility_Truncate.h"

using tarvo::TruncateToInt64;

TEST(TruncateTest, Int64TruncatesTowardZeroAndSaturates)
{
    struct Case {
        double value;
        int64_t expected;
    };
    const int64_t max = std::numeric_limits<int64_t>::max();
    const int64_t min = std::numeric_limits<int64_t>::min();
    // 2^63 is one past max, so it must clamp, whereas -2^63 is exactly min.
    const Case cases[] = {
        {1234.9, 1234},
        {-1234.9, -1234},
        {1.7e12, 1700000000000},
        {9223372036854775808.0, max},
        {1e300, max},
        {std::numeric_limits<double>::infinity(), max},
        {-9223372036854775808.0, min},
        {-1e300, min},
        {std::nan(""), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TruncateToInt64(c.value), c.expected) << c.value;
    }
}
