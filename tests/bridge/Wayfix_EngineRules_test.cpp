#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_Geofence.h"
#include "LocationEngine/Wayfix_LocalizationFramework.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_TargetState.h"
#include "Utility/TarvoUtility_OS.h"
#include "Utility/TarvoUtility_Thread.h"
#include "bridge/Wayfix_FrameworkExports.h"
#include "bridge/wayfix_framework.h"
#include "support/BuildingFixture.h"
#include "support/BuildingJsonFixture.h"
#include "support/EngineRoadFixture.h"
#include "support/PositioningBuildingFixture.h"

// The engine's rules as a host meets them through the exported interface:
// the records of a scan cycle, the beacon identifiers of each id mode, the
// trigger transitions, the lost state within the lost limit, the pedometer,
// host positions and the result table's time.

using namespace sitepos_test;
using tarvo::LocalizationFramework;

namespace {

double g_now = 6000000.0;
double TestClock()
{
    return g_now;
}

class BleRecorder : public tarvo::IBLEScanEventsListener {
public:
    void OnBLEScanUpdated(std::vector<tarvo::BeaconScanInfo>& scans) override { batches.push_back(scans); }
    std::vector<std::vector<tarvo::BeaconScanInfo>> batches;
};

std::vector<unsigned char> HexBytes(const std::string& hex)
{
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

tarvo::LocationConfig* Config()
{
    return tarvo::Singleton<tarvo::LocationConfig>::Instance();
}

// Saves and restores the process-wide parameters and the clock.
class EngineRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved.CopyFrom(Config());
        TVO_SetTestClock(TestClock);
    }
    void TearDown() override
    {
        wayfix_framework_finalize();
        TVO_SetTestClock(nullptr);
        Config()->CopyFrom(&m_saved);
    }

    // An engine on the positioning building, launched in ble_tri.
    void Launch(const std::string& name, const std::string& triggers)
    {
        m_building.WriteFiles(m_dir.Path());
        if (!triggers.empty()) {
            ASSERT_TRUE(WriteTextFile(m_dir.Path() + "/" + m_building.buildingId + "/trigger.json", triggers));
        }
        wayfix_config_options_initialize(name.c_str(), "");
        wayfix_set_config_options_as_text(name.c_str(), "bdid", m_building.buildingId.c_str());
        wayfix_set_config_options_as_text(name.c_str(), "resDir", m_dir.Path().c_str());
        wayfix_set_config_options_as_text(name.c_str(), "osName", m_building.osName.c_str());
        ASSERT_EQ(wayfix_framework_initialize(), 0);
        ASSERT_EQ(wayfix_framework_launch(name.c_str()), 0);
        ASSERT_EQ(wayfix_framework_start(), 0);
    }

    tarvo::ConfigDataObject m_saved;
    PositioningBuilding m_building = PositioningBuilding::Default();
    TempDir m_dir;
};

tarvo::LocalizationEventArgs FixAt(const PositioningBuilding& building, double east, double north)
{
    tarvo::LocalizationEventArgs fix;
    fix.m_position = tarvo::Vector3<double>(building.Lon(east), building.Lat(north), 0.0);
    fix.m_floor = 0;
    fix.m_eventType = tarvo::EventTypeFix;
    fix.m_time = g_now;
    return fix;
}

} // namespace

TEST_F(EngineRulesTest, ScalarScanCycleRecords)
{
    ASSERT_EQ(wayfix_framework_initialize(), 0);
    BleRecorder recorder;
    tarvo::ExportedFramework()->AddBLEScanEventsListener(&recorder);
    ASSERT_EQ(Config()->MIN_BLE_SCAN_RSSI, -86);

    const std::string mode0 = "0201061AFF4C000215AB81CDEF0123456789ABCDEF012345670001000AC5";  // 60 digits
    struct Case {
        const char* name;
        bool raw;              // bytes through update_beacon_scan, else update_beacon_scan2
        std::string advertisement;  // hexadecimal for the raw road, the id otherwise
        int rssi;
        double time;
        int idMode;
        int result;
        std::string id, key;
        long long timestamp;
    };
    const Case cases[] = {
        {"raw, mode 2", true, "A0000000000EFFFF", -60, 1234.9, 2, 0, "A0000000000E", "A0000000000E", 1234},
        {"raw, time below zero", true, "A0000000000EFFFF", -60, -1234.9, 2, 0, "A0000000000E", "A0000000000E", -1234},
        {"raw, mode 1", true, "0201061AFF4C00AB8100020003C5FFFF", -70, 10.0, 1, 0, "AB8100020003", "AB8100020003",
         10},
        {"raw, mode 0", true, mode0, -70, 11.0, 0, 0, "AB810001000A", "AB810001000A", 11},
        {"raw, at the floor", true, "A0000000000EFFFF", -86, 12.0, 2, 0, "A0000000000E", "A0000000000E", 12},
        {"raw, below the floor", true, "A0000000000EFFFF", -87, 12.0, 2, 1, "", "", 0},
        {"ids as given", false, "ab81-x", -50, 99.99, 7, 0, "ab81-x", "the key", 99},
        {"given, at the floor", false, "B1", -86, -0.5, 0, 0, "B1", "the key", 0},
        {"given, below the floor", false, "B1", -87, 1.0, 0, 1, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.batches.clear();
        EXPECT_EQ(wayfix_framework_start_update_beacon_scan(nullptr), 0);
        if (c.raw) {
            const std::vector<unsigned char> bytes = HexBytes(c.advertisement);
            EXPECT_EQ(wayfix_framework_update_beacon_scan(nullptr, c.rssi, bytes.data(), static_cast<int>(bytes.size()),
                                                          c.time, c.idMode),
                      c.result);
        } else {
            EXPECT_EQ(wayfix_framework_update_beacon_scan2(c.advertisement.c_str(), c.rssi, "the key", c.time, c.idMode),
                      c.result);
        }
        EXPECT_EQ(wayfix_framework_end_update_beacon_scan(), 0);
        // One batch per end call, empty when the sighting was refused.
        ASSERT_EQ(recorder.batches.size(), 1u);
        ASSERT_EQ(recorder.batches[0].size(), c.result == 0 ? 1u : 0u);
        if (c.result == 0) {
            const tarvo::BeaconScanInfo& scan = recorder.batches[0][0];
            EXPECT_EQ(scan.m_beaconId, c.id);
            EXPECT_EQ(scan.m_key, c.key);
            EXPECT_EQ(scan.m_rssi, c.rssi);
            EXPECT_EQ(scan.m_timestamp, c.timestamp);
            EXPECT_EQ(scan.m_idMode, c.idMode);
        }
    }
}

TEST_F(EngineRulesTest, BeaconDecoderCutsTheIdentifierOfEachIdMode)
{
    ASSERT_EQ(wayfix_framework_initialize(), 0);
    BleRecorder recorder;
    tarvo::ExportedFramework()->AddBLEScanEventsListener(&recorder);
    struct Case {
        int idMode;
        std::string mac;
        std::string id;
    };
    const Case cases[] = {
        // Mode 0: digits 18-21, 50-53 and 54-57, upper-cased.
        {0, "0201061aff4c000215ab81cdef0123456789abcdef012345670001000ac5", "AB810001000A"},
        {0, std::string(40, '1'), ""},
        // Mode 1: digits 14-25 as they stand.
        {1, "0201061aff4c00ab81000200c3c5ffff", "ab81000200c3"},
        {1, "0201061AFF4C00AB81000200C3C5FFFF", "AB81000200C3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mac);
        recorder.batches.clear();
        FlatBytes batch = BeaconBatch({{c.mac, -60, 77}});
        ASSERT_EQ(wayfix_framework_dispatch_inputs(2, 1, batch.data(), static_cast<unsigned>(batch.size()), c.idMode),
                  0);
        ASSERT_EQ(recorder.batches.size(), 1u);
        ASSERT_EQ(recorder.batches[0].size(), 1u);
        EXPECT_EQ(recorder.batches[0][0].m_beaconId, c.id);
        EXPECT_EQ(recorder.batches[0][0].m_key, c.id);
    }
}

TEST_F(EngineRulesTest, TriggerStateChangesOnlyOnEnteringAnotherGeofenceOrLeavingAll)
{
    // Two trigger geofences side by side along the corridor of floor 0.
    Launch("rules-triggers", TriggerJson(m_building, {{"G0", 0, "A", "first", 10, -5, 20, 5},
                                                      {"G0", 0, "B", "second", 20.5, -5, 30, 5}}));
    LocalizationFramework* engine = tarvo::ExportedFramework();
    tarvo::ILocalizationTargetState* state = engine->GetCurrentTargetState();
    struct Step {
        const char* name;
        double east;
        int stateBefore;     // written into the target state before the fix
        int stateAfter;
        const char* geofence;  // name of the trigger geofence after the fix, null for none
    };
    const Step steps[] = {
        {"into A", 15, 0, 4, "A"},
        {"A again", 16, 9, 9, "A"},  // the same geofence: nothing changes
        {"A straight to B", 25, 9, 4, "B"},
        {"B again", 26, 4, 4, "B"},
        {"out of all", 40, 9, 5, nullptr},
        {"still out", 41, 9, 5, nullptr},
        {"back into A", 12, 5, 4, "A"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        state->SetTriggerState(s.stateBefore);
        g_now += 1000.0;
        engine->OnLocalizationUpdated(FixAt(m_building, s.east, 0.0));
        EXPECT_EQ(state->GetTriggerState(), s.stateAfter);
        if (s.geofence == nullptr) {
            EXPECT_EQ(state->GetTriggerGeofence(), nullptr);
        } else {
            ASSERT_NE(state->GetTriggerGeofence(), nullptr);
            EXPECT_EQ(state->GetTriggerGeofence()->m_name, s.geofence);
        }
    }
    wayfix_framework_finalize();

    // A building without trigger geofences keeps whatever the state holds.
    ASSERT_EQ(std::remove((m_dir.Path() + "/" + m_building.buildingId + "/trigger.json").c_str()), 0);
    Launch("rules-no-triggers", "");
    engine = tarvo::ExportedFramework();
    state = engine->GetCurrentTargetState();
    tarvo::Geofence kept;
    for (const int before : {0, 4, 5}) {
        SCOPED_TRACE(before);
        state->SetTriggerState(before);
        state->SetTriggerGeofence(before == 4 ? &kept : nullptr);
        engine->OnLocalizationUpdated(FixAt(m_building, 15, 0.0));
        EXPECT_EQ(state->GetTriggerState(), before);
        EXPECT_EQ(state->GetTriggerGeofence(), before == 4 ? &kept : nullptr);
    }
    state->SetTriggerGeofence(nullptr);
}

TEST_F(EngineRulesTest, NothingPublishedWithinTheLostLimitMarksTheTargetStateLost)
{
    // A limit under the 15 s heartbeat: the target state turns lost before
    // the next publication sets it back to the engine's located state.
    Config()->LOCATION_TIMEOUT_INTERVAL = 10000;
    ASSERT_EQ(wayfix_framework_initialize(), 0);
    LocalizationFramework* engine = tarvo::ExportedFramework();
    engine->OnLocalizationUpdated(FixAt(m_building, 5, 0));
    ASSERT_EQ(wayfix_framework_update(), 0);
    ASSERT_EQ(wayfix_framework_location_state(), 1);
    const double published = g_now;
    struct Case {
        double after;  // ms since the publication
        int state;
    };
    const Case cases[] = {{9999, 1}, {10000, 1}, {10001, 2}, {14999, 2}, {15000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        g_now = published + c.after;
        ASSERT_EQ(wayfix_framework_update(), 0);
        EXPECT_EQ(wayfix_framework_location_state(), c.state);
        EXPECT_EQ(engine->GetEngineState(), 1);  // the engine itself stays located
    }
}

TEST_F(EngineRulesTest, OnlyThePedometerRoadCountsTheStepsThatGetStepDataReads)
{
    ASSERT_EQ(wayfix_framework_initialize(), 0);
    // Gravity plus a vertical swing of 3 m/s² at two steps a second, 60
    // samples a second for ten seconds.
    auto walk = [](int (*road)(long long, float, float, float)) {
        const long long t0 = 100000;
        for (int i = 0; i < 600; ++i) {
            const long long t = t0 + static_cast<long long>(i * 16.666 + 0.5);
            const double z = 9.80665 + 3.0 * std::sin(2.0 * 3.141592653589793 * 2.0 * (t - t0) / 1000.0);
            EXPECT_EQ(road(t, 0.3f, 0.2f, static_cast<float>(z)), 0);
        }
    };
    EXPECT_EQ(wayfix_framework_get_step_data(), 0);
    walk(wayfix_framework_update_accelerometer);  // the engine's own sensor manager
    EXPECT_EQ(wayfix_framework_get_step_data(), 0);
    walk(wayfix_framework_update_accelerometer2);
    EXPECT_EQ(wayfix_framework_get_step_data(), 16);
}

TEST_F(EngineRulesTest, AHostPositionIsWhereTheNextStepStarts)
{
    Launch("rules-position", "");
    LocalizationFramework* engine = tarvo::ExportedFramework();
    const double lon = m_building.Lon(30.0), lat = m_building.Lat(0.0);
    ASSERT_EQ(wayfix_framework_set_position(lon, lat, 0.0), 0);
    EXPECT_EQ(engine->GetCurrentTargetState()->GetPosition(), tarvo::Vector3<double>(lon, lat, 0.0));

    // One step east from there: the fix lies a step length east of it.
    g_now += 1000.0;
    ASSERT_EQ(wayfix_framework_put_ped_data(90.0, 1, static_cast<long long>(g_now)), 0);
    ASSERT_EQ(wayfix_framework_update(), 0);
    double x = 0, y = 0, z = 0;
    ASSERT_EQ(wayfix_framework_get_position(&x, &y, &z), 0);
    EXPECT_NEAR(x, m_building.Lon(30.0 + Config()->STEPLENGTH), 0.05 / 85000.0);
    EXPECT_NEAR(y, lat, 0.05 / 111000.0);
}

TEST_F(EngineRulesTest, ResultTimeIsTheClockAtTheCall)
{
    ASSERT_EQ(wayfix_framework_initialize(), 0);
    tarvo::ExportedFramework()->OnLocalizationUpdated(FixAt(m_building, 5, 0));
    ASSERT_EQ(wayfix_framework_update(), 0);
    // A clock that moves on at every reading: the time written is the one
    // read during the call, after the publication and the reading before.
    TVO_SetTestClock([] { return g_now += 1000.0; });
    FlatBytes table = ResultTable();
    const int64_t before = tarvo::RuntimeClock().UptimeMills();
    ASSERT_EQ(wayfix_framework_get_localization_result_flat_buffer(0, table.data(), static_cast<int>(table.size())),
              0);
    const int64_t after = tarvo::RuntimeClock().UptimeMills();
    const int64_t time = ReadResult(table).time;
    EXPECT_GT(time, before);
    EXPECT_LT(time, after);
}
