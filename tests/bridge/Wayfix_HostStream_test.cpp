#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/HostStream.h"
#include "support/ScratchFolder.h"

// Long streams of ordinary host input in each mode: every published fix is
// sound. The seeds are fixed, so a failure repeats.

using sitepos_test::RunHostStream;

namespace {

class HostStreamTest : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(HostStreamTest, EveryPublishedFixIsFiniteAndOnAFloor)
{
    const std::string sample = std::string(SITEPOS_SOURCE_DIR) + "/examples";
    // The sample building refuses sightings below -86 dBm; this copy takes
    // them down to -120.
    sitepos_test::ScratchFolder weak("hoststream");
    ASSERT_TRUE(sitepos_test::CopySampleBuilding(sample, weak.Path(), -120));
    for (const std::string& resDir : {sample, weak.Path()}) {
        for (const unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(resDir + " seed " + std::to_string(seed));
            std::mt19937 generator(seed);
            const sitepos_test::NumberSource next = [&generator](uint32_t& value) {
                value = static_cast<uint32_t>(generator());
                return true;
            };
            EXPECT_EQ(RunHostStream(resDir, GetParam(), next, 20000), "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, HostStreamTest,
                         ::testing::Values("ble_tri", "ble_fp", "ble_cp", "ble_cp_tri", "ble_cp_fusion"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
