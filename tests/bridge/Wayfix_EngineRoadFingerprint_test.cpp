#include <gtest/gtest.h>

#include <string>

#include "Utility/TarvoUtility_OS.h"
#include "bridge/wayfix_framework.h"
#include "support/BuildingFixture.h"
#include "support/EngineRoadFixture.h"
#include "support/FingerprintBuildingFixture.h"

// A native host drives the engine in mode "ble_fp" through the exported
// functions only, on the surveyed test building.

using namespace sitepos_test;

namespace {

double g_now = 2000000.0;
double TestClock()
{
    return g_now;
}

ResultFields Published()
{
    FlatBytes table = ResultTable();
    EXPECT_EQ(wayfix_framework_get_localization_result_flat_buffer(0, table.data(), static_cast<int>(table.size())), 0);
    return ReadResult(table);
}

void ScanAt(const FingerprintBuilding& building, double east)
{
    g_now += 1000.0;
    FlatBytes scan = BeaconBatch(building.Scan(east, 0.0, 0, static_cast<long long>(g_now)));
    ASSERT_EQ(wayfix_framework_dispatch_inputs(2, 1, scan.data(), static_cast<unsigned>(scan.size()), 2), 0);
    ASSERT_EQ(wayfix_framework_update(), 0);
}

} // namespace

TEST(EngineRoadFingerprintTest, SurveyedWayGivesFixesAndHostPositionsAreNotTaken)
{
    TVO_SetTestClock(TestClock);
    TempDir dir;
    const FingerprintBuilding building = FingerprintBuilding::Default();
    building.WriteFiles(dir.Path());
    ASSERT_EQ(wayfix_config_options_initialize("fp", ""), 0);
    wayfix_set_config_options_as_text("fp", "bdid", building.buildingId.c_str());
    wayfix_set_config_options_as_text("fp", "resDir", dir.Path().c_str());
    wayfix_set_config_options_as_text("fp", "zonalType", "ble_fp");

    ASSERT_EQ(wayfix_framework_initialize(), 0);
    ASSERT_EQ(wayfix_framework_launch("fp"), 0);
    ASSERT_EQ(wayfix_framework_start(), 0);
    // Headings reach the evaluation as well as the sensor manager.
    FlatBytes heading = MotionBatch({{static_cast<long long>(g_now), 90.0f, 0.0f, 0.0f}});
    EXPECT_EQ(wayfix_framework_dispatch_inputs(3, 1, heading.data(), static_cast<unsigned>(heading.size()), 0), 0);

    ScanAt(building, 20.0);
    ScanAt(building, 20.0);
    ResultFields fix = Published();
    EXPECT_EQ(fix.locationState, 1);
    EXPECT_NEAR(fix.x, building.Lon(20.0), 3.0 / 85000.0);
    EXPECT_NEAR(fix.y, building.Lat(0.0), 3.0 / 110000.0);

    // The default mode's entry for host positions reaches nothing here,
    // although the evaluation carries the same name.
    EXPECT_EQ(wayfix_framework_put_position_data(building.Lon(200.0), building.Lat(200.0), 0.0, 1.0f, 0,
                                                 static_cast<long long>(g_now)),
              0);
    g_now += 16000.0;  // past the heartbeat: the fix is published again
    ASSERT_EQ(wayfix_framework_update(), 0);
    EXPECT_NEAR(Published().x, building.Lon(20.0), 3.0 / 85000.0);

    EXPECT_EQ(wayfix_framework_stop(), 0);
    EXPECT_EQ(wayfix_framework_shutdown(), 0);
    EXPECT_EQ(wayfix_framework_finalize(), 0);
    TVO_SetTestClock(nullptr);
}
