/*
 * Runs the same scenario once per check-point mode: building files are written, a named option set
 * selects the mode, and the engine is launched and fed three scans on a simulated clock. The
 * check-point text is read before the scans, after them and once the engine is finalized. Each
 * parameter pairs a mode with the text it must publish.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Utility/TarvoUtility_OS.h"
#include "bridge/wayfix_framework.h"
#include "support/BuildingFixture.h"
#include "support/EngineRoadFixture.h"
#include "support/PositioningBuildingFixture.h"

// A native host drives the engine in each check-point mode through the
// exported functions only, on the positioning building with its check
// points, and reads the check-point text back. Each mode is its own test,
// so under ctest its own process.

using namespace sitepos_test;

namespace {

// Simulated time in milliseconds. It is a global because the clock is installed as a plain
// function, and the scans are stamped from it so that engine and data agree on the time.
double g_now = 3000000.0;
double TestClock()
{
    return g_now;
}

struct ModeCase {
    const char* mode;
    const char* text;  // the check-point text after three scans beside Gate1's beacon
};

class EngineRoadCheckPointTest : public ::testing::TestWithParam<ModeCase> {};

} // namespace

TEST_P(EngineRoadCheckPointTest, ScansBesideACheckPointPublishItsText)
{
    const ModeCase c = GetParam();
    TVO_SetTestClock(TestClock);
    TempDir dir;
    PositioningBuilding building = PositioningBuilding::Default();
    building.checkPoints = PositioningBuilding::DefaultCheckPoints();
    building.WriteFiles(dir.Path());
    building.WriteCheckPointFile(dir.Path());
    // A name already in use is refused, so the mode is part of it, as in cp-ble_cp. The cases then
    // get along even when they run in one process.
    const std::string name = std::string("cp-") + c.mode;
    ASSERT_EQ(wayfix_config_options_initialize(name.c_str(), ""), 0);
    wayfix_set_config_options_as_text(name.c_str(), "bdid", building.buildingId.c_str());
    wayfix_set_config_options_as_text(name.c_str(), "resDir", (dir.Path() + "/").c_str());
    wayfix_set_config_options_as_text(name.c_str(), "osName", building.osName.c_str());
    wayfix_set_config_options_as_text(name.c_str(), "zonalType", c.mode);

    ASSERT_EQ(wayfix_framework_initialize(), 0);
    ASSERT_EQ(wayfix_framework_launch(name.c_str()), 0);
    ASSERT_EQ(wayfix_framework_start(), 0);
    // Before any scan the answer is an empty JSON object, not null or an empty string.
    EXPECT_STREQ(wayfix_framework_get_check_point_result(), "{}");

    for (int i = 0; i < 3; ++i) {
        // The clock moves before the scan is built, so the scan carries the time the engine will
        // see in the update.
        g_now += 1000.0;
        FlatBytes scan = BeaconBatch(building.Scan(0.0, 1.0, 0, static_cast<long long>(g_now)));
        ASSERT_EQ(wayfix_framework_dispatch_inputs(2, 1, scan.data(), static_cast<unsigned>(scan.size()), 2), 0);
        ASSERT_EQ(wayfix_framework_update(), 0);
    }
    EXPECT_STREQ(wayfix_framework_get_check_point_result(), c.text);
    wayfix_location_result* copy = nullptr;
    ASSERT_EQ(wayfix_framework_query_localization_result(&copy), 0);
    EXPECT_EQ(copy->m_checkPointResult, c.text);
    EXPECT_EQ(wayfix_framework_location_state(), 1);
    wayfix_framework_reset_check_point();  // reaches the strongest-beacon mode only; harmless elsewhere

    EXPECT_EQ(wayfix_framework_stop(), 0);
    EXPECT_EQ(wayfix_framework_shutdown(), 0);
    EXPECT_EQ(wayfix_framework_finalize(), 0);
    // Finalizing must drop the published text, although the getter can still be called.
    EXPECT_STREQ(wayfix_framework_get_check_point_result(), "{}");
    TVO_SetTestClock(nullptr);
}

// The mode doubles as the test name suffix, where GoogleTest accepts only letters, digits and
// underscores. Only the fusion text has an algr entry, which names the mode ble_cp_tri.
INSTANTIATE_TEST_SUITE_P(Modes, EngineRoadCheckPointTest,
                         ::testing::Values(ModeCase{"ble_cp", R"({"cp":"Gate1_north","label":"0#1"})"},
                                           ModeCase{"ble_cp_tri", R"({"cp":"Gate1_north","label":"0#1"})"},
                                           ModeCase{"ble_cp_fusion",
                                                    R"({"cp":"Gate1_north","algr":"ble_cp_tri","label":"0#1"})"}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.mode); });
