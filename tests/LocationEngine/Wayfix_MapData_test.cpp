/*
 * Launches the map object against building 1001, written to a temporary directory, and checks
 * which beacons, check points, regions, triggers and fingerprint data its getters then reach. The
 * map and the location configuration are mostly the process-wide singletons, so the fixture resets
 * both before a test and cleans up after it. A test builds launch options, may pick a mode, calls
 * Launch and reads the getters; some then call Shutdown, Finalize or Launch again to see what
 * survives. Launch returns 0 even when data files are missing or unreadable, so its result alone
 * does not tell what was loaded.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_CheckPoint.h"
#include "LocationEngine/Wayfix_ConfigOptions.h"
#include "LocationEngine/Wayfix_FingerprintDataSet.h"
#include "LocationEngine/Wayfix_Geofence.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "LocationEngine/Wayfix_SensorEvents.h"
#include "LocationEngine/Wayfix_TargetState.h"
#include "platform/sitepos_android_log.h"
#include "platform/sitepos_asset_manager.h"
#include "support/BuildingFixture.h"
#include "support/BuildingJsonFixture.h"
#include "support/FifoGuard.h"

using sitepos_test::BuildingFixture;
using sitepos_test::BuildingJsonFixture;
using sitepos_test::TempDir;
using sitepos_test::WriteTextFile;
using tarvo::CheckPoint;
using tarvo::CheckPointManager;
using tarvo::ConfigDataObject;
using tarvo::ConfigOptionsAsJSON;
using tarvo::Geofence;
using tarvo::GeofenceBuildingObject;
using tarvo::LocationConfig;
using tarvo::MapBeacon;
using tarvo::MapBuilding;
using tarvo::MapData;
using tarvo::Singleton;

namespace {

// Launch writes into this shared configuration while it reads the building's files, for example
// moving MIN_BLE_SCAN_RSSI from -86 to -80, so its values have to be saved and put back around a
// test.
LocationConfig* Global()
{
    return Singleton<LocationConfig>::Instance();
}

// One instance serves the fixture's tests, so whatever a launch leaves in it is visible to the
// next launch until it is finalized.
MapData* Map()
{
    return Singleton<MapData>::Ptr();
}

// Just enough engine to hand out a target state.
class StubFramework : public tarvo::RuntimeExtensionImpl<
                          tarvo::SensorEventsSourceImpl<tarvo::SharedObjectImpl<tarvo::ILocalizationFramework>>> {
public:
    // Hands out the stub's own member, so a test can set geofences on m_state and later see
    // whether the map cleared them. The pointer is valid only as long as the stub.
    tarvo::ILocalizationTargetState* GetCurrentTargetState() override { return &m_state; }
    // The tests pass their options straight to Launch, so the stub has none to offer.
    tarvo::IConfigOptions* GetConfigOptions() override { return nullptr; }

    tarvo::LocalizationTargetState m_state;
};

// The test building with its JSON files in <dir>/1001, launched from a
// resource directory given with its trailing separator.
class MapDataTest : public ::testing::Test {
protected:
    // The configuration is saved before it is overwritten with default values, which gives a
    // launch a known start such as the RSSI limit of -86. Finalize then drops what an earlier
    // launch left, and both fixtures write their files afresh.
    void SetUp() override
    {
        m_saved.CopyFrom(Global());
        ConfigDataObject defaults;
        Global()->CopyFrom(&defaults);
        Map()->Finalize();
        m_building.WriteFiles(m_dir.Path());
        BuildingJsonFixture::Default().WriteFiles(BuildingDir());
    }
    void TearDown() override
    {
        // A failed test may leave a framework behind that no longer exists.
        Map()->SetFramework(nullptr);
        // Finalize clears geofence pointers in the state of an attached framework, which is why
        // the detach has to come before it.
        Map()->Finalize();
        Global()->CopyFrom(&m_saved);
    }

    std::string BuildingDir() const { return m_building.BuildingDir(m_dir.Path()); }

    // An empty mode leaves zonalType unset instead of storing an empty text, and Launch then reads
    // the map file. Tests change single entries afterwards by setting the same key again.
    ConfigOptionsAsJSON Options(const std::string& mode = "") const
    {
        ConfigOptionsAsJSON options;
        options.SetOptionAsText("bdid", m_building.buildingId);
        options.SetOptionAsText("resDir", m_dir.Path() + "/");
        options.SetOptionAsText("osName", "android");
        options.SetOptionAsText("deviceName", "Pixel 7");
        if (!mode.empty()) {
            options.SetOptionAsText("zonalType", mode);
        }
        return options;
    }

    BuildingFixture m_building = BuildingFixture::Default();
    TempDir m_dir;
    // The shared configuration as it was before the test; TearDown copies it back.
    ConfigDataObject m_saved;
};

// Flattens floors, and the beacon sets within them, into one list in storage order, so that tests
// can compare it by index with a table. The pointers lead into the building and must not be used
// once its data is dropped.
std::vector<const MapBeacon*> Beacons(MapBuilding* building)
{
    std::vector<const MapBeacon*> beacons;
    for (tarvo::MapFloor& floor : building->m_floors) {
        for (auto& set : floor.m_beaconSets) {
            for (const MapBeacon& beacon : set.m_items) {
                beacons.push_back(&beacon);
            }
        }
    }
    return beacons;
}

// Kept at file scope because the log sink is a plain function without a context argument. It only
// grows, so it has to be cleared before a capture.
std::vector<std::string> g_traces;

// Copies the text into a string, so the list does not depend on how long the logger keeps its
// buffer. The other two arguments are ignored.
void CaptureTrace(int, const char*, const char* text)
{
    g_traces.push_back(text);
}

} // namespace

// Follows one default launch through its data: beacons from the map, check points that take floor
// and position from those beacons, then regions and triggers.
TEST_F(MapDataTest, LaunchLoadsTheTestBuilding)
{
    ConfigOptionsAsJSON options = Options();
    ASSERT_EQ(Map()->Launch(&options), 0);
    EXPECT_EQ(Map()->GetExtensionName(), "Map");
    EXPECT_EQ(Map()->GetBuildingId(), "1001");

    ASSERT_EQ(Map()->GetBuildingCount(), 1);
    MapBuilding* building = Map()->GetBuilding(0);
    ASSERT_NE(building, nullptr);
    EXPECT_EQ(building->m_buildingId, 1001u);
    EXPECT_EQ(building->m_dataVersion, 2u);
    ASSERT_EQ(building->m_floors.size(), 2u);
    // A prefix is the first four characters of a beacon id. AB8100010002 and AB8100010003 share
    // AB81, so four beacons give three prefixes.
    EXPECT_EQ(building->m_prefixes, (std::set<std::string>{"0A1B", "AB81", "F0E1"}));
    EXPECT_FALSE(Global()->DESCRAMBLE_BEACON_ID);
    EXPECT_FALSE(Global()->ZERO_BEACON_MAJOR);
    EXPECT_FALSE(Global()->MAP_BOUNDS_IN_DEGREES);

    // Positions are degrees times 1,000,000: x 116312500 stands for 116.3125, the value the check
    // point on the same beacon reports further down.
    const struct {
        const char* id;
        int kind;
        int floor;
        int x;
        int y;
    } expected[] = {
        {"0A1B2C3D4E5F", 1, 0, 116250000, 39875000},
        {"AB8100010002", 2, 0, 116312500, 39906250},
        {"AB8100010003", 10, 1, 116375000, 40000000},
        // Bytes above 0x7F are hex of the unsigned byte; positions are truncated.
        {"F0E1D2C3B4A5", 1, 1, 116251000, 39877000},
    };
    const std::vector<const MapBeacon*> beacons = Beacons(building);
    // This has to stop the test on a mismatch, because a longer list would index past the four
    // expected rows.
    ASSERT_EQ(beacons.size(), 4u);
    for (size_t i = 0; i < beacons.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(beacons[i]->m_id, expected[i].id);
        EXPECT_EQ(beacons[i]->m_kind, expected[i].kind);
        EXPECT_EQ(beacons[i]->m_floor, expected[i].floor);
        EXPECT_EQ(beacons[i]->m_x, expected[i].x);
        EXPECT_EQ(beacons[i]->m_y, expected[i].y);
    }

    // Check points were placed on the loaded beacons.
    CheckPointManager* checkPoints = Map()->GetCheckPoints();
    ASSERT_NE(checkPoints, nullptr);
    EXPECT_EQ(checkPoints->m_checkPoints.size(), 4u);
    const CheckPoint* gateA = checkPoints->Find("AB8100010002");
    ASSERT_NE(gateA, nullptr);
    EXPECT_EQ(gateA->floor, 0);
    EXPECT_DOUBLE_EQ(gateA->x, 116.3125);
    // This check point names a beacon the map does not hold. It stays in the list and keeps floor
    // -1 instead of being dropped.
    EXPECT_EQ(checkPoints->Find("AB8100090009")->floor, -1);

    // Regions and triggers, with the device configuration applied first.
    GeofenceBuildingObject* regions = Map()->GetRegions();
    ASSERT_NE(regions, nullptr);
    ASSERT_EQ(regions->m_floors.size(), 2u);
    EXPECT_EQ(regions->m_floors[0]->m_name, "Lobby");
    EXPECT_EQ(regions->m_floors[1]->m_name, "Deck");
    // The lookup takes degrees, unlike the scaled integers stored in the beacons.
    const Geofence* gate = regions->GetGeofencesByPoint(116.26, 39.88, 0);
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->m_name, "Gate");
    EXPECT_EQ(Global()->MIN_BLE_SCAN_RSSI, -80);
    EXPECT_EQ(Global()->CONFIG_MODEL_NAME, "ModelB");

    ASSERT_NE(Map()->GetTriggers(), nullptr);
    const Geofence* entrance = Map()->GetTriggers()->GetGeofencesByPoint(116.255, 39.88, 0);
    ASSERT_NE(entrance, nullptr);
    EXPECT_EQ(entrance->m_name, "Entrance");
    // The point that found Entrance, one floor up: the null result shows that the floor takes part
    // in the match, not only the position.
    EXPECT_EQ(Map()->GetTriggers()->GetGeofencesByPoint(116.255, 39.88, 1), nullptr);

    // One below the first index and one past the last both give null.
    EXPECT_EQ(Map()->GetBuilding(-1), nullptr);
    EXPECT_EQ(Map()->GetBuilding(Map()->GetBuildingCount()), nullptr);
}

// In ble_fp mode the building is made from the fingerprint survey and not from the map file, which
// shows in its three beacons, where the map has four, and in its different prefixes.
TEST_F(MapDataTest, FingerprintModeLoadsTheSurveyBuilding)
{
    ConfigOptionsAsJSON options = Options("ble_fp");
    ASSERT_EQ(Map()->Launch(&options), 0);

    ASSERT_NE(Map()->GetFingerprintData(), nullptr);
    EXPECT_EQ(Map()->GetFingerprintData()->m_floors.size(), 2u);
    ASSERT_EQ(Map()->GetBuildingCount(), 1);
    MapBuilding* building = Map()->GetBuilding(0);
    EXPECT_EQ(building->m_dataVersion, 2u);
    EXPECT_EQ(building->m_prefixes, (std::set<std::string>{"1A2B", "AB81"}));

    // Survey beacons keep their degrees truncated to whole numbers.
    const struct {
        const char* id;
        int floor;
        int x;
        int y;
    } expected[] = {
        {"1A2B000300FF", 0, 116, 39},
        {"AB8100010002", 0, 116, 40},
        {"AB8100010003", 1, 116, 39},
    };
    const std::vector<const MapBeacon*> beacons = Beacons(building);
    ASSERT_EQ(beacons.size(), 3u);
    for (size_t i = 0; i < beacons.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(beacons[i]->m_id, expected[i].id);
        // Survey beacons have kind 2 throughout, even AB8100010003, which the map file lists with
        // kind 10.
        EXPECT_EQ(beacons[i]->m_kind, 2);
        EXPECT_EQ(beacons[i]->m_floor, expected[i].floor);
        EXPECT_EQ(beacons[i]->m_x, expected[i].x);
        EXPECT_EQ(beacons[i]->m_y, expected[i].y);
    }

    ASSERT_NE(Map()->GetCheckPoints(), nullptr);
    const CheckPoint* gateB = Map()->GetCheckPoints()->Find("AB8100010003");
    ASSERT_NE(gateB, nullptr);
    EXPECT_EQ(gateB->floor, 1);
    // Check points divide the stored position by 1,000,000 whichever source the beacon came from.
    // The survey beacon holds 116 whole degrees, so the check point's x becomes 0.000116.
    EXPECT_DOUBLE_EQ(gateB->x, 116 / 1000000.0);
    EXPECT_NE(Map()->GetRegions(), nullptr);
    EXPECT_NE(Map()->GetTriggers(), nullptr);
}

// The logged value reveals the order of the steps: it still shows the default -86, although the
// configuration reads -80 once Launch has returned.
TEST_F(MapDataTest, MapLoadTracesTheMinimumRssiBeforeTheJsonConfiguration)
{
    struct Case {
        const char* mode;
        std::string resDirSuffix;  // appended to the test directory
        std::vector<std::string> traces;
        // Rows that leave this out expect -80. The last row finds no building configuration and
        // therefore stays at the default.
        int rssiAfter = -80;  // the building configuration's, when it is found
    };
    // The trace comes after the map read (found or not) and before the
    // building configuration sets -80; the fingerprint road has none.
    const Case cases[] = {
        {"", "/", {"1best_rssi=-86"}},
        {"ble_cp", "", {"1best_rssi=-86"}},
        {"ble_fp", "/", {}},
        // No map here, and no configuration either: the path is logged.
        {"ble_tri", "/none", {"no beacon map read from " + m_dir.Path() + "/none/1001/1001.psf", "1best_rssi=-86"},
         -86},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.resDirSuffix);
        // Without this reset the second case would start from the -80 that the first launch left
        // behind, and the trace would print that value.
        ConfigDataObject defaults;
        Global()->CopyFrom(&defaults);
        ConfigOptionsAsJSON options = Options(c.mode);
        options.SetOptionAsText("resDir", m_dir.Path() + c.resDirSuffix);
        g_traces.clear();
        // The sink is installed around Launch alone, and the result is held in a variable, so
        // logging is back to normal before the checks run.
        sitepos_log_set_sink(CaptureTrace);
        const int result = Map()->Launch(&options);
        sitepos_log_set_sink(nullptr);
        // This holds for the folder without data too: finding no files is logged but is not a
        // failed launch.
        EXPECT_EQ(result, 0);
        EXPECT_EQ(g_traces, c.traces);
        EXPECT_EQ(Global()->MIN_BLE_SCAN_RSSI, c.rssiAfter);
        Map()->Finalize();
    }
}

// The id is used as a folder name and as a file name below the resource directory, so Launch
// returns 1 for an id that is empty, is one or two dots, or contains a path separator.
TEST_F(MapDataTest, BuildingIdMustBeOnePathComponent)
{
    EXPECT_EQ(Map()->Launch(nullptr), 1);

    // A building reachable from <dir>/res/ only by climbing out of it.
    std::filesystem::create_directories(m_dir.Path() + "/res");
    const std::string resDir = m_dir.Path() + "/res/";
    {
        // A successful launch comes first so that the refusals below have an id and check points
        // to leave alone. Shutdown keeps those two while it drops the buildings and regions.
        ConfigOptionsAsJSON options = Options();
        ASSERT_EQ(Map()->Launch(&options), 0);
        Map()->Shutdown();
    }
    const std::string idBefore = Map()->GetBuildingId();
    CheckPointManager* checkPointsBefore = Map()->GetCheckPoints();
    ASSERT_NE(checkPointsBefore, nullptr);
    // The last entry passes its length of 7 explicitly. Built from the literal alone, the string
    // would end at the NUL byte and become 1001, which is an accepted id.
    const std::string refused[] = {
        "", ".", "..", "../1001", "1001/..", "res/../1001", "..\\1001", "/1001", std::string("1001\0/x", 7),
    };
    for (const std::string& id : refused) {
        SCOPED_TRACE(id);
        ConfigOptionsAsJSON options = Options();
        options.SetOptionAsText("bdid", id);
        options.SetOptionAsText("resDir", resDir);
        // The refusal has to come before Launch changes any of this state: the check points are
        // still the same object and the id is still the one from the earlier launch.
        EXPECT_EQ(Map()->Launch(&options), 1);
        EXPECT_EQ(Map()->GetBuildingCount(), 0);
        EXPECT_EQ(Map()->GetCheckPoints(), checkPointsBefore);
        EXPECT_EQ(Map()->GetRegions(), nullptr);
        EXPECT_EQ(Map()->GetBuildingId(), idBefore);
    }

    // Only the first id has a folder on disk; the others launch with 0 and no building. Three dots
    // are an ordinary file name, unlike one or two.
    const struct {
        const char* id;
        int buildings;
    } accepted[] = {{"1001", 1}, {"bldg.2", 0}, {"...", 0}, {"b-1_x y", 0}};
    for (const auto& c : accepted) {
        SCOPED_TRACE(c.id);
        // Buildings add up over launches, so without this the one loaded for 1001 would be counted
        // again in the following rows.
        Map()->Finalize();
        ConfigOptionsAsJSON options = Options();
        options.SetOptionAsText("bdid", c.id);
        EXPECT_EQ(Map()->Launch(&options), 0);
        EXPECT_EQ(Map()->GetBuildingCount(), c.buildings);
        // The id is recorded even when no data was found for it.
        EXPECT_EQ(Map()->GetBuildingId(), c.id);
    }
}

TEST_F(MapDataTest, ResourceDirectorySeparatorAndCryptFlag)
{
    // With or without its trailing separator, on disk and among the assets,
    // the folder reaches the map, the fingerprint file and the JSON files.
    const std::filesystem::path dir(m_dir.Path());
    // The asset root is the parent of the temporary directory, so an asset path has to start with
    // that directory's own name to reach the same files as the path on disk.
    sitepos_asset_set_root(dir.parent_path().c_str());
    const std::string assets = "assets://" + dir.filename().string();
    const std::string folders[] = {m_dir.Path() + "/", m_dir.Path(), assets + "/", assets};
    for (const std::string& folder : folders) {
        for (const char* mode : {"ble_tri", "ble_fp"}) {
            SCOPED_TRACE(folder + " " + mode);
            ConfigOptionsAsJSON options = Options(mode);
            options.SetOptionAsText("resDir", folder);
            ASSERT_EQ(Map()->Launch(&options), 0);
            EXPECT_EQ(Map()->GetBuildingCount(), 1);
            if (std::string(mode) == "ble_fp") {
                EXPECT_NE(Map()->GetFingerprintData(), nullptr);
            }
            EXPECT_NE(Map()->GetRegions(), nullptr);
            EXPECT_NE(Map()->GetTriggers(), nullptr);
            ASSERT_NE(Map()->GetCheckPoints(), nullptr);
            ASSERT_NE(Map()->GetCheckPoints()->Find("AB8100010003"), nullptr);
            // A floor other than -1 shows that the check point found its beacon. Map and survey
            // both put this beacon on floor 1, so one value serves both modes.
            EXPECT_EQ(Map()->GetCheckPoints()->Find("AB8100010003")->floor, 1);
            // Brings the building count back to 0; otherwise the next pass would find 2 where it
            // expects 1.
            Map()->Finalize();
        }
    }
    sitepos_asset_set_root(nullptr);

    // Only the exact text "true" reads the encrypted map.
    ASSERT_EQ(std::remove((BuildingDir() + "/1001.psf").c_str()), 0);
    // The plain map has just been removed, so a count of 1 can only come from the encrypted file,
    // and a count of 0 means the plain one was looked for.
    const struct {
        const char* flag;
        int buildings;
    } cases[] = {{"true", 1}, {"TRUE", 0}, {"1", 0}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        ConfigOptionsAsJSON options = Options();
        options.SetOptionAsText("isCryptData", c.flag);
        ASSERT_EQ(Map()->Launch(&options), 0);
        EXPECT_EQ(Map()->GetBuildingCount(), c.buildings);
        Map()->Finalize();
    }
}

// Each row spoils one file and expects at most the data of that file to be missing, with Launch
// still returning 0.
TEST_F(MapDataTest, UnreadableFilesLeaveTheRestLoaded)
{
    struct Case {
        const char* file;
        const char* text;  // null: the file is removed
        int buildings;
        bool checkPoints, regions, triggers;
    };
    // The first row shows that JSON files load without a map: check points exist although there is
    // no beacon to place them on. The wrongly typed value in the second row costs none of the
    // objects. The rows after it cover a wrong shape, a wrong type, incomplete JSON and a missing
    // file.
    const Case cases[] = {
        {"1001.psf", "not a map", 0, true, true, true},
        {"device_config.json", R"({"configSet": {"deviceConfigSet": {"ModelB": {"BLE_MAX_DIS": "far"}}}})", 1, true,
         true, true},
        {"check_points.json", R"({"ID": 1})", 1, false, true, true},
        {"check_points.json", R"([{"ID": {}}])", 1, false, true, true},
        {"config_region.json", R"({"F": {"geofences": {"floorNumber": "one"}}})", 1, true, false, true},
        {"config_region.json", "[1, 2", 1, true, false, true},
        {"trigger.json", nullptr, 1, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + (c.text != nullptr ? c.text : "(missing)"));
        // Writing both sets of files again repairs what the previous row damaged, so only one file
        // is bad at a time.
        m_building.WriteFiles(m_dir.Path());
        BuildingJsonFixture::Default().WriteFiles(BuildingDir());
        const std::string path = BuildingDir() + "/" + c.file;
        if (c.text != nullptr) {
            ASSERT_TRUE(WriteTextFile(path, c.text));
        } else {
            ASSERT_EQ(std::remove(path.c_str()), 0);
        }
        ConfigOptionsAsJSON options = Options();
        ASSERT_EQ(Map()->Launch(&options), 0);
        EXPECT_EQ(Map()->GetBuildingCount(), c.buildings);
        // Check points outlive the Finalize of the previous pass. Null here therefore means that
        // Launch put the old set out of reach even though the new file could not be used.
        EXPECT_EQ(Map()->GetCheckPoints() != nullptr, c.checkPoints);
        EXPECT_EQ(Map()->GetRegions() != nullptr, c.regions);
        EXPECT_EQ(Map()->GetTriggers() != nullptr, c.triggers);
        Map()->Finalize();
    }
}

// A FIFO where a JSON file belongs reads as a missing file and does not hold
// the launch up waiting for a writer.
TEST_F(MapDataTest, FifoInTheBuildingFolderDoesNotBlockTheLaunch)
{
    const std::string fifo = BuildingDir() + "/check_points.json";
    // A FIFO cannot be created at a path that already exists, so the regular file has to go first.
    ASSERT_EQ(std::remove(fifo.c_str()), 0);
    ASSERT_TRUE(sitepos_test::MakeFifo(fifo));
    ConfigOptionsAsJSON options = Options();
    // Starting at -1 keeps a launch that never finished from looking like a result of 0.
    int result = -1;
    // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody
    // does so here.
    EXPECT_TRUE(sitepos_test::ReturnsWithoutAWriter(fifo, [&] { result = Map()->Launch(&options); }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Map()->GetBuildingCount(), 1);
    EXPECT_EQ(Map()->GetCheckPoints(), nullptr);
    EXPECT_NE(Map()->GetTriggers(), nullptr);
}

TEST_F(MapDataTest, ShutdownAndFinalizeDropRegionsAndTheStatePointersIntoThem)
{
    for (const bool finalize : {false, true}) {
        SCOPED_TRACE(finalize ? "Finalize" : "Shutdown");
        StubFramework framework;
        // Repeated in each pass because both Shutdown and Finalize drop the link to the framework.
        Map()->SetFramework(&framework);
        ConfigOptionsAsJSON options = Options("ble_fp");
        ASSERT_EQ(Map()->Launch(&options), 0);
        ASSERT_NE(Map()->GetRegions(), nullptr);
        CheckPointManager* checkPoints = Map()->GetCheckPoints();
        tarvo::BTRssData* data = Map()->GetFingerprintData();
        ASSERT_NE(checkPoints, nullptr);
        ASSERT_NE(data, nullptr);

        // Points the state at geofences the map owns, the situation in which dropping the regions
        // would leave dangling pointers behind.
        framework.m_state.SetGeofence(Map()->GetRegions()->GetGeofencesByPoint(116.26, 39.88, 0));
        framework.m_state.SetTriggerGeofence(Map()->GetTriggers()->GetGeofencesByPoint(116.255, 39.88, 0));
        // Without these two checks, a lookup that found nothing would make the null checks after
        // the shutdown pass for the wrong reason.
        ASSERT_NE(framework.m_state.GetGeofence(), nullptr);
        ASSERT_NE(framework.m_state.GetTriggerGeofence(), nullptr);

        EXPECT_EQ(finalize ? Map()->Finalize() : Map()->Shutdown(), 0);
        EXPECT_EQ(Map()->GetAttachedFramework(), nullptr);  // the link goes with the regions
        EXPECT_EQ(framework.m_state.GetGeofence(), nullptr);
        EXPECT_EQ(framework.m_state.GetTriggerGeofence(), nullptr);
        EXPECT_EQ(Map()->GetRegions(), nullptr);
        EXPECT_EQ(Map()->GetTriggers(), nullptr);
        EXPECT_EQ(Map()->GetBuildingCount(), 0);
        // Check points, fingerprint data and the building id stay reachable.
        EXPECT_EQ(Map()->GetCheckPoints(), checkPoints);
        EXPECT_EQ(Map()->GetFingerprintData(), data);
        // Reads through pointers taken before the call, so the objects themselves must still be
        // alive, not merely have their addresses returned.
        EXPECT_EQ(checkPoints->m_checkPoints.size(), 4u);
        EXPECT_EQ(data->m_floors.size(), 2u);
        EXPECT_EQ(Map()->GetBuildingId(), "1001");
        // Completes the Shutdown pass; in the Finalize pass it is a second Finalize in a row.
        Map()->Finalize();
    }
}

TEST_F(MapDataTest, OnlyTheAttachedFrameworkDetachesAndReadersKeepTheBeaconIndex)
{
    StubFramework first;
    StubFramework second;
    // The second attach replaces the first. A later detach by the first must then be ignored, or a
    // framework on its way out would cut off its successor.
    Map()->AttachFramework(&first);
    Map()->AttachFramework(&second);
    Map()->DetachFramework(&first);
    EXPECT_EQ(Map()->GetAttachedFramework(), &second);
    Map()->DetachFramework(nullptr);
    EXPECT_EQ(Map()->GetAttachedFramework(), &second);
    Map()->DetachFramework(&second);
    EXPECT_EQ(Map()->GetAttachedFramework(), nullptr);

    ConfigOptionsAsJSON options = Options();
    ASSERT_EQ(Map()->Launch(&options), 0);
    // The run points into the map's own beacon index. The non-const GetBuilding in the argument is
    // evaluated before the lookup, and from there on only GetBuildingConst is used until the run
    // is read again.
    const tarvo::MapBeaconRun found = Map()->FindBeacons(Beacons(Map()->GetBuilding(0)).at(0)->m_id);
    ASSERT_FALSE(found.empty());
    const tarvo::MapData* reader = Map();
    ASSERT_NE(reader->GetBuildingConst(0), nullptr);
    EXPECT_EQ(reader->GetBuildingConst(-1), nullptr);
    EXPECT_EQ(reader->GetBuildingConst(1), nullptr);
    // The index was not rebuilt: the run is still alive (AddressSanitizer
    // would see a freed one) and is handed out again.
    EXPECT_EQ(found.end() - found.begin(), 1);
    const tarvo::MapBeaconRun again = Map()->FindBeacons((*found.begin())->m_id);
    // Equal iterators mean the same storage was handed out, which is more than equal contents.
    EXPECT_EQ(again.begin(), found.begin());
    EXPECT_EQ(again.end(), found.end());
}

TEST_F(MapDataTest, RelaunchReplacesDataSafely)
{
    StubFramework framework;
    Map()->SetFramework(&framework);
    ConfigOptionsAsJSON options = Options("ble_fp");
    ASSERT_EQ(Map()->Launch(&options), 0);
    CheckPointManager* firstCheckPoints = Map()->GetCheckPoints();
    tarvo::BTRssData* firstData = Map()->GetFingerprintData();
    GeofenceBuildingObject* firstRegions = Map()->GetRegions();
    ASSERT_NE(firstRegions, nullptr);

    // A geofence that is not the map's stays in the state.
    Geofence own;
    framework.m_state.SetGeofence(firstRegions->GetGeofencesByPoint(116.26, 39.88, 0));
    framework.m_state.SetTriggerGeofence(&own);
    ASSERT_NE(framework.m_state.GetGeofence(), nullptr);

    // With no Shutdown in between, Launch itself has to clear the state's pointer into the regions
    // it replaces, and leave the one that points elsewhere.
    ASSERT_EQ(Map()->Launch(&options), 0);
    EXPECT_EQ(framework.m_state.GetGeofence(), nullptr);
    EXPECT_EQ(framework.m_state.GetTriggerGeofence(), &own);
    EXPECT_NE(Map()->GetRegions(), nullptr);
    // Buildings accumulate without a shutdown in between.
    EXPECT_EQ(Map()->GetBuildingCount(), 2);

    // Evaluations of the running engine may still read what was replaced.
    ASSERT_NE(Map()->GetCheckPoints(), firstCheckPoints);
    // Different addresses show that the second launch built new objects beside the old ones
    // instead of refilling them, so the old pointers can still be read below.
    ASSERT_NE(Map()->GetFingerprintData(), firstData);
    EXPECT_EQ(firstCheckPoints->m_checkPoints.size(), 4u);
    EXPECT_EQ(firstData->m_floors.size(), 2u);
    // The local geofence is destroyed before the framework because it was declared later, so the
    // state lets go of it first. Finalize then runs while the framework still exists.
    framework.m_state.SetTriggerGeofence(nullptr);
    Map()->Finalize();
}

TEST_F(MapDataTest, ReplacedDataIsFreed)
{
    // Leaks show under the leak checker of the sanitizer build.
    ConfigOptionsAsJSON tri = Options();
    ConfigOptionsAsJSON fingerprint = Options("ble_fp");
    {
        // A local map is destroyed at the end of this block, so data it fails to free is lost
        // within the test.
        MapData map;
        // The second pass adds the switch from fingerprint back to map, which a single pass would
        // not reach.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(map.Launch(&tri), 0);
            EXPECT_EQ(map.Launch(&fingerprint), 0);
            EXPECT_EQ(map.Launch(&fingerprint), 0);
        }
        EXPECT_EQ(map.Finalize(), 0);
        EXPECT_EQ(map.Launch(&fingerprint), 0);
        EXPECT_EQ(map.Launch(&tri), 0);
        // The last launch was not in ble_fp mode, yet the fingerprint data of the one before is
        // still held, leaving it for the destructor to free.
        EXPECT_NE(map.GetFingerprintData(), nullptr);
        EXPECT_NE(map.GetCheckPoints(), nullptr);
    }
    MapData* heap = new MapData();
    EXPECT_EQ(heap->Launch(&fingerprint), 0);
    // A map made with new is given back through Release and not delete. The 0 shows that no
    // reference remains, so the pointer must not be used afterwards.
    EXPECT_EQ(heap->Release(), 0);
}
