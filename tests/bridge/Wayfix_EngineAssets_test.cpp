#include <gtest/gtest.h>

#include <string>

#include "Utility/TarvoUtility_OS.h"
#include "bridge/wayfix_framework.h"
#include "support/BuildingFixture.h"
#include "support/EngineRoadFixture.h"
#include "support/FingerprintBuildingFixture.h"
#include "support/PositioningBuildingFixture.h"

// A native host keeps its buildings among the assets: it names their folder
// with sitepos_asset_set_root and launches from "assets://...", with or
// without the trailing separator, through the exported functions only.

using namespace sitepos_test;

namespace {

double g_now = 4000000.0;
double TestClock()
{
    return g_now;
}

std::string Uuids()
{
    char* text = wayfix_framework_get_beacon_uuids();
    const std::string copy = text;
    wayfix_framework_free_buffer(text);
    return copy;
}

void Launch(const std::string& name, const std::string& buildingId, const std::string& resDir, const char* mode)
{
    wayfix_config_options_initialize(name.c_str(), "");
    wayfix_set_config_options_as_text(name.c_str(), "bdid", buildingId.c_str());
    wayfix_set_config_options_as_text(name.c_str(), "resDir", resDir.c_str());
    wayfix_set_config_options_as_text(name.c_str(), "osName", "android");
    wayfix_set_config_options_as_text(name.c_str(), "zonalType", mode);
    ASSERT_EQ(wayfix_framework_initialize(), 0);
    ASSERT_EQ(wayfix_framework_launch(name.c_str()), 0);
    ASSERT_EQ(wayfix_framework_start(), 0);
}

} // namespace

TEST(EngineAssetsTest, BuildingsAmongTheAssetsLoadWithEitherSpellingOfTheFolder)
{
    TVO_SetTestClock(TestClock);
    TempDir dir;
    PositioningBuilding building = PositioningBuilding::Default();
    building.checkPoints = PositioningBuilding::DefaultCheckPoints();
    building.WriteFiles(dir.Path() + "/res");
    building.WriteCheckPointFile(dir.Path() + "/res");
    const FingerprintBuilding survey = FingerprintBuilding::Default();
    survey.WriteFiles(dir.Path() + "/res");

    struct Case {
        const char* root;  // below the test folder
        const char* resDir;
    };
    const Case cases[] = {
        {"/res", "assets://"},
        {"", "assets://res"},
        {"", "assets://res/"},
    };
    int launch = 0;
    // The beacon map and the check points.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resDir);
        sitepos_asset_set_root((dir.Path() + c.root).c_str());
        Launch("cp" + std::to_string(++launch), building.buildingId, c.resDir, "ble_cp");
        EXPECT_NE(Uuids(), "");
        for (int i = 0; i < 3; ++i) {
            g_now += 1000.0;
            FlatBytes scan = BeaconBatch(building.Scan(0.0, 1.0, 0, static_cast<long long>(g_now)));
            ASSERT_EQ(wayfix_framework_dispatch_inputs(2, 1, scan.data(), static_cast<unsigned>(scan.size()), 2), 0);
            ASSERT_EQ(wayfix_framework_update(), 0);
        }
        EXPECT_STREQ(wayfix_framework_get_check_point_result(), R"({"cp":"Gate1_north","label":"0#1"})");
        EXPECT_EQ(wayfix_framework_finalize(), 0);
    }
    // The fingerprint file, after the other mode: this one leaves its
    // identifier setting behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resDir);
        sitepos_asset_set_root((dir.Path() + c.root).c_str());
        Launch("fp" + std::to_string(++launch), survey.buildingId, c.resDir, "ble_fp");
        EXPECT_NE(Uuids(), "");
        EXPECT_EQ(wayfix_framework_finalize(), 0);
    }
    sitepos_asset_set_root(nullptr);
    TVO_SetTestClock(nullptr);
}
