#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_BeaconLocalizationEvaluation.h"
#include "LocationEngine/Wayfix_ConfigOptions.h"
#include "LocationEngine/Wayfix_KalmanFilter.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "LocationEngine/Wayfix_TargetState.h"
#include "Result_generated.h"
#include "bridge/wayfix_framework.h"
#include "support/BuildingFixture.h"
#include "support/EngineRoadFixture.h"
#include "support/EvaluationStandIns.h"

using namespace tarvo;

namespace {

const int kFloors = 4;
const double kWest = 116.30, kEast = 116.31, kSouth = 39.90, kNorth = 39.91;
const uint32_t kGrid = 1000000;

using Framework = sitepos_test::StateFramework;

class Sink : public ILocalizationEventsListener {
public:
    void OnLocalizationUpdated(const LocalizationEventArgs& e) override { benchmark::DoNotOptimize(e.m_position.x); }
};

std::string BeaconId(int index)
{
    char text[16];
    std::snprintf(text, sizeof text, "BE%010X", static_cast<unsigned>(index));
    return text;
}

// A version-2 beacon map of count beacons spread over the floors on a grid.
sitepos_test::Bytes BeaconMap(int count)
{
    sitepos_test::BeaconMapFile file;
    file.buildingId = 4242;
    file.west = kWest;
    file.north = kNorth;
    file.east = kEast;
    file.south = kSouth;
    file.gridColumns = kGrid;
    file.gridRows = kGrid;
    file.floors.resize(kFloors);
    for (int i = 0; i < count; ++i) {
        const std::string id = BeaconId(i);
        sitepos_test::PsfBeacon beacon{};
        for (int b = 0; b < 6; ++b) {
            beacon.id[static_cast<size_t>(b)] = static_cast<uint8_t>(std::stoul(id.substr(2 * b, 2), nullptr, 16));
        }
        beacon.kind = 1;
        beacon.gridX = 100000 + static_cast<uint32_t>(i % 100) * 40;  // ~3 m apart
        beacon.gridY = 100000 + static_cast<uint32_t>(i / 100 % 100) * 40;
        file.floors[static_cast<size_t>(i % kFloors)].beacons.push_back(beacon);
    }
    return sitepos_test::WriteBeaconMap(file, 2, false);
}

// Sightings of beacons that lie near each other on floor 0, strongest last.
std::vector<BeaconScanInfo> Sightings(int count, int mapSize)
{
    std::vector<BeaconScanInfo> scans;
    for (int k = 0; k < count; ++k) {
        BeaconScanInfo scan;
        scan.m_beaconId = BeaconId((k * kFloors) % mapSize);
        scan.m_rssi = -89 + k;  // distinct values
        scan.m_timestamp = 1000 + k;
        scans.push_back(scan);
    }
    return scans;
}

// A temporary resource directory holding the beacon map; empty when none
// could be made.
std::string WriteBuilding(const std::string& building, int mapSize)
{
    char pattern[] = "/tmp/sitepos_bench_XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr) {
        return std::string();
    }
    std::filesystem::create_directories(std::string(dir) + "/" + building);
    sitepos_test::WriteFileBytes(std::string(dir) + "/" + building + "/" + building + ".psf", BeaconMap(mapSize));
    return dir;
}

// Time of one scan through the evaluation: matching, floor vote, centroid,
// smoothing and filter.
void BM_BeaconScan(benchmark::State& state)
{
    const int sightings = static_cast<int>(state.range(0));
    const int mapSize = static_cast<int>(state.range(1));

    LocationConfig* config = Singleton<LocationConfig>::Instance();
    const LocationConfig saved = *config;
    config->MIN_BLE_SCAN_RSSI = -100;  // every sighting goes through the matching

    const std::string building = "4242";
    const std::string dir = WriteBuilding(building, mapSize);
    if (dir.empty()) {
        state.SkipWithError("no temporary directory");
        return;
    }

    ConfigOptionsAsJSON options;
    options.SetOptionAsText("bdid", building);
    options.SetOptionAsText("resDir", dir + "/");
    Framework framework;
    Sink sink;
    BeaconLocalizationEvaluation* eval = new BeaconLocalizationEvaluation();
    eval->SetFramework(&framework);
    eval->Initialize();
    eval->Launch(&options);
    eval->AddLocalizationEventsListener(&sink);
    if (Singleton<MapData>::Ptr()->GetBuildingCount() != 1) {
        state.SkipWithError("the beacon map did not load");
    }

    const std::vector<BeaconScanInfo> scans = Sightings(sightings, mapSize);
    for (auto _ : state) {
        std::vector<BeaconScanInfo> copy = scans;
        eval->OnBLEScanUpdated(copy);
    }
    state.SetItemsProcessed(state.iterations() * sightings);

    eval->Finalize();
    eval->Release();
    Singleton<KalmanFilter>::Destroy();
    *config = saved;
    std::filesystem::remove_all(dir);
}

// Bytes in use from the heap, large blocks that malloc maps included.
double HeapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
}

// Heap bytes that a loaded building holds with its beacon index (counter
// "bytes"); the time is that of the whole load.
void BM_BuildingMemory(benchmark::State& state)
{
    const std::string dir = WriteBuilding("4242", static_cast<int>(state.range(0)));
    if (dir.empty()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    ConfigOptionsAsJSON options;
    options.SetOptionAsText("bdid", "4242");
    options.SetOptionAsText("resDir", dir + "/");
    MapData* map = Singleton<MapData>::Ptr();
    static double bytes = -1.0;  // the framework calls this function more than once
    for (auto _ : state) {
        const double before = HeapBytes();
        map->Launch(&options);
        map->FindBeacons(std::string("BE0000000000"));  // an index made at the first lookup counts too
        // The first load only: what a dropped building leaves behind must not hide in the baseline.
        if (bytes < 0.0) {
            bytes = HeapBytes() - before;
        }
        state.PauseTiming();
        map->Finalize();
        state.ResumeTiming();
    }
    state.counters["bytes"] = bytes;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BuildingMemory)->Arg(10000)->ArgName("beacons");

BENCHMARK(BM_BeaconScan)->ArgsProduct({{5, 20, 50}, {100, 1000, 10000}})->ArgNames({"sightings", "beacons"});

// The whole road of a host in mode "ble_tri": a FlatBuffer scan in through
// the exported dispatch, one update cycle, the Result table out. Compared
// with BM_BeaconScan at the same sizes, the ratio is the interface's cost.
void BM_WholeRoad(benchmark::State& state)
{
    const int sightings = static_cast<int>(state.range(0));
    const int mapSize = static_cast<int>(state.range(1));

    LocationConfig* config = Singleton<LocationConfig>::Instance();
    const LocationConfig saved = *config;
    config->MIN_BLE_SCAN_RSSI = -100;

    const std::string building = "4242";
    const std::string dir = WriteBuilding(building, mapSize);
    if (dir.empty()) {
        state.SkipWithError("no temporary directory");
        return;
    }

    wayfix_config_options_initialize("bench", "");
    wayfix_set_config_options_as_text("bench", "bdid", building.c_str());
    wayfix_set_config_options_as_text("bench", "resDir", (dir + "/").c_str());
    if (wayfix_framework_initialize() != 0 || wayfix_framework_launch("bench") != 0 || wayfix_framework_start() != 0) {
        state.SkipWithError("the engine did not launch");
    }

    std::vector<uint8_t> scan = sitepos_test::BeaconBatch(Sightings(sightings, mapSize));
    std::vector<uint8_t> table = sitepos_test::ResultTable();
    for (auto _ : state) {
        wayfix_framework_dispatch_inputs(2, 1, scan.data(), static_cast<unsigned>(scan.size()), 2);
        wayfix_framework_update();
        wayfix_framework_get_localization_result_flat_buffer(0, table.data(), static_cast<int>(table.size()));
        benchmark::DoNotOptimize(table.data());
    }
    state.SetItemsProcessed(state.iterations() * sightings);
    if (Result::GetLocalizationResult(table.data())->X() == 0.0) {
        state.SkipWithError("no fix was published");
    }

    wayfix_framework_stop();
    wayfix_framework_shutdown();
    wayfix_framework_finalize();
    *config = saved;
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_WholeRoad)->ArgsProduct({{5, 20, 50}, {100, 1000, 10000}})->ArgNames({"sightings", "beacons"});

} // namespace
