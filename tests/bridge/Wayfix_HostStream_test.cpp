#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/HostStream.h"

// Long streams of ordinary host input in each mode: every published fix is
// sound. The seeds are fixed, so a failure repeats.

using sitepos_test::RunHostStream;

namespace {

class HostStreamTest : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(HostStreamTest, EveryPublishedFixIsFiniteAndOnAFloor)
{
    const std::string resDir = std::string(SITEPOS_SOURCE_DIR) + "/examples";
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 generator(seed);
        const sitepos_test::NumberSource next = [&generator](uint32_t& value) {
            value = static_cast<uint32_t>(generator());
            return true;
        };
        EXPECT_EQ(RunHostStream(resDir, GetParam(), next, 20000), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, HostStreamTest,
                         ::testing::Values("ble_tri", "ble_fp", "ble_cp", "ble_cp_tri", "ble_cp_fusion"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
