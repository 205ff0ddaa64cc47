/*
 * Takes the engine through its whole life twice in one process and checks return codes, published
 * fixes, geofence text, route matching and listener calls at each stage. Scans made from the test
 * building go in through Dispatch, an update turns them into a fix, and the fix is read back
 * through the result table, the result struct and the listener. The global clock drives both the
 * engine and the scan times. The calls follow a fixed order: options, initialize, launch, start,
 * stop, shutdown, finalize. A separate test fixes the binary layout of the listener interface.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Utility/TarvoUtility_OS.h"
#include "bridge/wayfix_framework.h"
#include "support/BuildingFixture.h"
#include "support/BuildingJsonFixture.h"
#include "support/EngineRoadFixture.h"
#include "support/PositioningBuildingFixture.h"
#include "support/RouteFixture.h"

// A native host drives the engine in mode "ble_tri" through the exported
// functions only, on the positioning test building. One scenario per
// process: the option sets, the engine and the map data are process-wide.

using namespace sitepos_test;

namespace {

// Milliseconds, and only ever moved forward, so that later scans are also newer ones. The second
// engine carries on from where the first left the clock.
double g_now = 1000000.0;
double TestClock()
{
    return g_now;
}

// Built the way a host builds its listener: derived from the library's
// interface, nothing else virtual.
class HostListener : public tarvo::ILocalizationEventsListener {
public:
    // Stores a copy of each fix, so the test can look at it after the callback has returned.
    void OnLocalizationUpdated(const tarvo::LocalizationEventArgs& fix) override { fixes.push_back(fix); }
    std::vector<tarvo::LocalizationEventArgs> fixes;
};

// Sends one batch. Type 2 goes with beacon batches, types 1 and 3 with motion batches. Taking
// bytes by value keeps the buffer alive until the call returns, even when the caller passes a
// temporary.
int Dispatch(unsigned type, FlatBytes bytes, int idMode = 2)
{
    return wayfix_framework_dispatch_inputs(type, 1, bytes.data(), static_cast<unsigned>(bytes.size()), idMode);
}

// The caller provides the table and the engine fills it in place. The check is an EXPECT because
// GoogleTest's ASSERT macros return without a value and so cannot be used in a function that
// returns one.
ResultFields Published()
{
    FlatBytes table = ResultTable();
    EXPECT_EQ(wayfix_framework_get_localization_result_flat_buffer(0, table.data(), static_cast<int>(table.size())), 0);
    return ReadResult(table);
}

// Scans heard at (east, north) on floor 0, one every five seconds, each
// followed by an update.
void WalkTo(const PositioningBuilding& building, double east, double north, int scans)
{
    // A failing ASSERT leaves only this helper and not the calling test, so later checks in the
    // test still run and may fail as a consequence.
    for (int i = 0; i < scans; ++i) {
        g_now += 5000.0;
        const long long t = static_cast<long long>(g_now);
        ASSERT_EQ(Dispatch(2, BeaconBatch(building.Scan(east, north, 0, t))), 0);
        ASSERT_EQ(wayfix_framework_update(), 0);
    }
}

// The answers a host gets while no engine exists. It runs before the first initialize and after
// each finalize, so a finished engine must leave the same answers as none at all. The step count
// is checked by the callers instead, because it differs: -1 before the first engine, 0 after one.
void ExpectNoEngineCodes()
{
    EXPECT_EQ(wayfix_framework_launch("tri"), 1);
    EXPECT_EQ(wayfix_framework_start(), 1);
    EXPECT_EQ(wayfix_framework_stop(), 1);
    EXPECT_EQ(wayfix_framework_shutdown(), 1);
    EXPECT_EQ(wayfix_framework_relocation(), 1);
    EXPECT_EQ(wayfix_framework_update(), 1);
    EXPECT_EQ(wayfix_framework_finalize(), 1);
    EXPECT_EQ(wayfix_framework_location_state(), 3);
    EXPECT_STREQ(wayfix_framework_get_check_point_result(), "{}");
    EXPECT_STREQ(wayfix_framework_get_last_geofence_name(), "");
    // The address of g_now serves as a recognizable non-null marker and is never read through. The
    // query returns 0 yet leaves the pointer alone, so a host cannot take 0 as proof that it
    // received a result.
    wayfix_location_result* untouched = reinterpret_cast<wayfix_location_result*>(&g_now);
    EXPECT_EQ(wayfix_framework_query_localization_result(&untouched), 0);
    EXPECT_EQ(untouched, reinterpret_cast<wayfix_location_result*>(&g_now));
    EXPECT_EQ(wayfix_framework_query_localization_result(nullptr), 0);
    double x = 7, y = 7, z = 7;
    EXPECT_EQ(wayfix_framework_get_position(&x, &y, &z), 1);
    // A refused call must leave the caller's output as it was.
    EXPECT_EQ(x, 7.0);
    EXPECT_EQ(wayfix_framework_set_position(1, 2, 3), 1);
    FlatBytes motion = MotionBatch({{1, 1, 2, 3}});
    EXPECT_EQ(Dispatch(1, motion), 1);
    EXPECT_EQ(wayfix_framework_update_accelerometer(1, 0, 0, 9.8f), 1);
    EXPECT_EQ(wayfix_framework_update_orientation(1, 0, 0, 0), 1);
    const unsigned char bytes[6] = {0xA0, 0, 0, 0, 0, 1};
    EXPECT_EQ(wayfix_framework_update_beacon_scan(nullptr, -60, bytes, 6, 1.0, 2), 1);
    EXPECT_EQ(wayfix_framework_update_beacon_scan2("A00000000001", -60, "A00000000001", 1.0, 0), 1);
    EXPECT_EQ(wayfix_framework_end_update_beacon_scan(), 1);
    EXPECT_EQ(wayfix_framework_put_position_data(1, 2, 3, 4, 0, 5), 1);
    EXPECT_EQ(wayfix_framework_put_ped_data(1, 2, 3), 1);
    EXPECT_EQ(wayfix_framework_push_localization_updated_listener(nullptr), 1);
    EXPECT_EQ(wayfix_framework_pop_localization_updated_listener(), 1);
    EXPECT_EQ(wayfix_framework_start_route_match("{}"), 1);
    EXPECT_EQ(wayfix_framework_stop_route_match(), 1);
    EXPECT_EQ(wayfix_framework_match_location_point(1, 2, 3, 4, 5), 1);
    EXPECT_EQ(wayfix_framework_update_imu_result(1, 2, 3, 4, 5, 6), 1);
    // These two return nothing to compare; the check is that they can be called with no engine.
    wayfix_framework_reset_check_point();
    ResetFrameworkState();
    // Calls that need no engine.
    EXPECT_EQ(wayfix_framework_parse_device_config(nullptr, nullptr, nullptr), 0);
    // The return value 0 from these calls does not show that an engine received the data.
    EXPECT_EQ(wayfix_framework_update_pressure(1013.0f, nullptr), 0);
    EXPECT_EQ(wayfix_framework_update_gps(1, 2, 3, 4, 5), 0);
    EXPECT_EQ(wayfix_framework_start_update_beacon_scan(nullptr), 0);
    EXPECT_EQ(wayfix_framework_get_current_time(), 0);
    wayfix_framework_free_buffer(nullptr);
}

std::string Uuids()
{
    // The text belongs to the caller and has to go back through the library's own free function.
    // The copy is made first, because the buffer is gone afterwards. A string cannot be built from
    // null, so an empty text is required even with no engine.
    char* text = wayfix_framework_get_beacon_uuids();
    const std::string copy = text;
    wayfix_framework_free_buffer(text);
    return copy;
}

} // namespace

TEST(EngineRoadTriTest, AHostDrivesTheWholeEngineThroughTheExportedFunctions)
{
    TVO_SetTestClock(TestClock);
    TempDir dir;
    const PositioningBuilding building = PositioningBuilding::Default();
    building.WriteFiles(dir.Path());
    // The hall holds the beacon at (24, 2.5); the name needs escaping.
    ASSERT_TRUE(WriteTextFile(dir.Path() + "/" + building.buildingId + "/trigger.json",
                              TriggerJson(building, {{"G0", 0, "Ha\\\"ll", "main hall", 10, -5, 40, 5}})));

    // Before any engine.
    EXPECT_EQ(wayfix_framework_get_step_data(), -1);
    EXPECT_EQ(Uuids(), "");
    EXPECT_EQ(wayfix_framework_get_beacon_version(), 0);
    ExpectNoEngineCodes();

    // Option sets.
    EXPECT_EQ(wayfix_config_options_initialize("tri", "ignored"), 0);
    // A second set under the same name is refused with 1, as is a null name.
    EXPECT_EQ(wayfix_config_options_initialize("tri", ""), 1);
    EXPECT_EQ(wayfix_config_options_initialize(nullptr, ""), 1);
    EXPECT_EQ(wayfix_set_config_options_as_text("tri", "bdid", building.buildingId.c_str()), 0);
    EXPECT_EQ(wayfix_set_config_options_as_text("tri", "resDir", (dir.Path() + "/").c_str()), 0);
    EXPECT_EQ(wayfix_set_config_options_as_text("tri", "osName", "android"), 0);
    EXPECT_EQ(wayfix_set_config_options_as_integer("tri", "answer", 42), 0);
    EXPECT_EQ(wayfix_set_config_options_as_float64("tri", "ratio", 0.5), 0);
    // An unknown set, a null key, a null value and a null set name are each refused with 1.
    EXPECT_EQ(wayfix_set_config_options_as_text("nobody", "bdid", "1"), 1);
    EXPECT_EQ(wayfix_set_config_options_as_integer("nobody", "a", 1), 1);
    EXPECT_EQ(wayfix_set_config_options_as_float64("nobody", "a", 1), 1);
    EXPECT_EQ(wayfix_set_config_options_as_text("tri", nullptr, "1"), 1);
    EXPECT_EQ(wayfix_set_config_options_as_text("tri", "bdid", nullptr), 1);
    EXPECT_EQ(wayfix_set_config_options_as_integer(nullptr, "a", 1), 1);

    // The option set and the building files are made once and serve both rounds, so the second
    // round shows that finalizing an engine does not use them up.
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle == 0 ? "first engine" : "second engine");
        ASSERT_EQ(wayfix_framework_initialize(), 0);
        // Only one engine can exist at a time; the refusal leaves the first one usable.
        EXPECT_EQ(wayfix_framework_initialize(), 1);
        EXPECT_EQ(wayfix_framework_get_step_data(), 0);
        // Failed launches do not use up the single launch: after an unknown and a null name, tri
        // still succeeds.
        EXPECT_EQ(wayfix_framework_launch("nobody"), 1);
        EXPECT_EQ(wayfix_framework_launch(nullptr), 1);
        ASSERT_EQ(wayfix_framework_launch("tri"), 0);
        EXPECT_EQ(wayfix_framework_launch("tri"), 1);  // one launch per engine
        ASSERT_EQ(wayfix_framework_start(), 0);
        // Each entry ends in a semicolon, the last one included.
        EXPECT_EQ(Uuids(), "A000;B100;C200;");
        EXPECT_EQ(wayfix_framework_get_beacon_version(), 2);

        // The engine is given the address of this local, so it has to be popped before the round
        // ends, as happens further down.
        HostListener host;
        ASSERT_EQ(wayfix_framework_push_localization_updated_listener(&host), 0);

        // Motion samples reach the sensor manager without harm.
        EXPECT_EQ(Dispatch(1, MotionBatch({{1, 0.1f, 0.2f, 9.8f}, {20, 0.1f, 0.3f, 9.7f}})), 0);
        EXPECT_EQ(Dispatch(3, MotionBatch({{1, 90.0f, 0, 0}})), 0);

        // Into the hall: trigger state 4 with the geofence text.
        WalkTo(building, 24.0, 2.0, 3);
        ResultFields fix = Published();
        // The tolerances are in the units of Lon and Lat, not of the east and north arguments:
        // 10.0 / 110000.0 is about 0.00009.
        EXPECT_NEAR(fix.x, building.Lon(24.0), 10.0 / 85000.0);
        EXPECT_NEAR(fix.y, building.Lat(2.5), 10.0 / 110000.0);
        EXPECT_EQ(fix.z, 0.0f);
        EXPECT_EQ(fix.locationState, 1);
        EXPECT_EQ(fix.triggerState, 4);
        EXPECT_EQ(fix.accuracy, 0);
        EXPECT_EQ(fix.errorCode, 0);
        const std::string text = R"({"name":"Ha\"ll","desc":"main hall"})";
        // The name is a fixed field of 256 bytes filled up with zero bytes. This text has 36
        // characters, so 220 zero bytes follow it, and the comparison covers them too.
        EXPECT_EQ(fix.name, text + std::string(256 - text.size(), '\0'));
        EXPECT_EQ(wayfix_framework_get_last_geofence_name(), text);
        EXPECT_EQ(wayfix_framework_location_state(), 1);
        EXPECT_STREQ(wayfix_framework_get_check_point_result(), "{}");
        ASSERT_FALSE(host.fixes.empty());
        EXPECT_EQ(host.fixes.back().m_triggerState, 4);

        wayfix_location_result* copy = nullptr;
        ASSERT_EQ(wayfix_framework_query_localization_result(&copy), 0);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->m_x, fix.x);
        EXPECT_EQ(std::string(copy->m_geofenceText), text);
        // The length counts the characters without the terminator, 36 here.
        EXPECT_EQ(copy->m_geofenceTextLength, static_cast<int>(text.size()));
        // With an engine a null output pointer is refused with 1, whereas without one the same
        // call returns 0.
        EXPECT_EQ(wayfix_framework_query_localization_result(nullptr), 1);
        double x = 0, y = 0, z = 0;
        EXPECT_EQ(wayfix_framework_get_position(&x, &y, &z), 0);
        EXPECT_EQ(x, fix.x);
        EXPECT_EQ(wayfix_framework_get_position(nullptr, &y, &z), 1);

        // A route along the corridor's centre line: fixes are snapped onto it.
        RouteFixture route;
        // The line runs at north 0 from east 20 to 60. The beacon at (24, 2.5) lies beside it, so
        // snapping shows in the north value while the east value stays near 24.
        route.floors = {{0, {{20.0, 0.0}, {60.0, 0.0}}}};
        EXPECT_EQ(wayfix_framework_start_route_match(route.Json().c_str()), 0);
        EXPECT_EQ(wayfix_framework_start_route_match(nullptr), 1);
        WalkTo(building, 24.0, 2.0, 2);
        fix = Published();
        EXPECT_NEAR(fix.targetY, building.Lat(0.0), 0.1 / 110000.0);  // the matched point
        EXPECT_NEAR(fix.realY, building.Lat(2.5), 10.0 / 110000.0);   // the fix as it came
        // While matching is on, the main position is the matched point, and the raw fix remains
        // available only in the real fields.
        EXPECT_EQ(fix.y, fix.targetY);
        EXPECT_NEAR(fix.x, building.Lon(24.0), 10.0 / 85000.0);
        EXPECT_EQ(wayfix_framework_stop_route_match(), 0);

        // Out past the trigger region: trigger state 5, no text.
        WalkTo(building, 77.0, 1.0, 3);
        // The hall ends at east 40, so being beyond that edge is enough here; the exact position
        // is not checked.
        fix = Published();
        EXPECT_GT(fix.x, building.Lon(40.0));
        EXPECT_EQ(fix.triggerState, 5);
        EXPECT_EQ(fix.name, std::string(256, '\0'));
        EXPECT_STREQ(wayfix_framework_get_last_geofence_name(), "");

        // The scalar sighting road: one batch per end call.
        const size_t before = host.fixes.size();
        g_now += 5000.0;
        EXPECT_EQ(wayfix_framework_start_update_beacon_scan(nullptr), 0);
        // The sightings go in once as raw bytes with id mode 2 and once as hex text with id mode
        // 0, and both join the same batch.
        const unsigned char strongest[8] = {0xA0, 0x00, 0x00, 0x00, 0x00, 0x0E, 0xFF, 0xFF};
        EXPECT_EQ(wayfix_framework_update_beacon_scan(nullptr, -60, strongest, 8, g_now, 2), 0);
        EXPECT_EQ(wayfix_framework_update_beacon_scan(nullptr, -87, strongest, 8, g_now, 2), 1);  // below -86
        EXPECT_EQ(wayfix_framework_update_beacon_scan(nullptr, -60, nullptr, 8, g_now, 2), 1);
        EXPECT_EQ(wayfix_framework_update_beacon_scan2("A0000000000D", -70, "A0000000000D", g_now, 0), 0);
        EXPECT_EQ(wayfix_framework_update_beacon_scan2(nullptr, -70, "A0000000000D", g_now, 0), 1);
        // Refused sightings do not spoil the batch: ending it still returns 0, and the accepted
        // ones lead to a new fix on the next update.
        EXPECT_EQ(wayfix_framework_end_update_beacon_scan(), 0);
        EXPECT_EQ(wayfix_framework_update(), 0);
        EXPECT_GT(host.fixes.size(), before);

        // The host pops its listener; fixes no longer reach it.
        EXPECT_EQ(wayfix_framework_pop_localization_updated_listener(), 0);
        // The count is taken after the pop, so a fix delivered during the following walk would
        // show as a difference.
        const size_t popped = host.fixes.size();
        WalkTo(building, 77.0, 1.0, 1);
        EXPECT_EQ(host.fixes.size(), popped);

        EXPECT_EQ(wayfix_framework_relocation(), 0);
        EXPECT_EQ(wayfix_framework_stop(), 0);
        EXPECT_EQ(wayfix_framework_shutdown(), 0);
        // Nothing of the dropped building is read any more.
        EXPECT_EQ(Uuids(), "");
        EXPECT_STREQ(wayfix_framework_get_last_geofence_name(), "");
        // Between shutdown and finalize the engine still exists, so scans and updates return 0
        // although the building is gone. Only finalize brings back the codes for no engine.
        WalkTo(building, 24.0, 2.0, 1);
        EXPECT_EQ(wayfix_framework_finalize(), 0);
        ExpectNoEngineCodes();
        EXPECT_EQ(wayfix_framework_get_step_data(), 0);  // the pedometer outlives the engine
    }
    TVO_SetTestClock(nullptr);
}

#if defined(__x86_64__) || defined(__i386__)
// Hosts call through the table by position, so a virtual function placed ahead of this one would
// break them without a compile error. The test is limited to x86 because ARM variants of this ABI
// keep the virtual flag in adj and not in ptr.
TEST(EngineRoadTriTest, TheLocalizationListenerHasItsOperationInSlotZero)
{
    // Itanium C++ ABI: a pointer to a virtual member function holds 1 plus
    // the byte offset of its slot in the table.
    void (tarvo::ILocalizationEventsListener::*operation)(const tarvo::LocalizationEventArgs&) =
        &tarvo::ILocalizationEventsListener::OnLocalizationUpdated;
    struct {
        uintptr_t ptr;
        ptrdiff_t adj;
    } raw;
    static_assert(sizeof raw == sizeof operation, "Itanium member-function pointer");
    // A member-function pointer cannot be cast to an integer, so its bytes are copied into a
    // struct of the same layout.
    std::memcpy(&raw, &operation, sizeof raw);
    // Slot 0 has byte offset 0, which gives 0 + 1 = 1. The next slot would give 9 with 8-byte
    // pointers.
    EXPECT_EQ(raw.ptr, 1u);
    EXPECT_EQ(sizeof(tarvo::ILocalizationEventsListener), sizeof(void*));  // the table pointer only
}
#endif
