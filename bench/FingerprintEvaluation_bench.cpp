/*
 * Measures how long the fingerprint evaluation takes per scan as the number of surveyed points
 * grows. One signal model, Rssi, feeds both sides: Fingerprint uses it through Heard to build the
 * survey file, and Sightings uses it to make the scan that is matched against that file. The
 * benchmark writes the file to a temporary directory, launches the evaluation on it and then times
 * repeated deliveries of the same scan. The configuration and log sink are process-wide, so they
 * are changed before the launch and put back after the evaluation is released.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "LocationEngine/Wayfix_BeaconFingerprintLocalizationEvaluation.h"
#include "LocationEngine/Wayfix_ConfigOptions.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "LocationEngine/Wayfix_TargetState.h"
#include "sitepos_android_log.h"
#include "support/BuildingFixture.h"
#include "support/EvaluationStandIns.h"

using namespace tarvo;

namespace {

// A 100 m square with a beacon every 10 m; surveyed points spread over it
// in ways of 100 points, each with the readings of its 20 strongest beacons.
const double kWest = 116.30, kSouth = 39.90, kSpan = 0.01;
// A degree of longitude shrinks with the cosine of the latitude, so near 39.9 degrees north it is
// the shorter of the two.
const double kMetresPerDegreeLat = 110540.0;
const double kMetresPerDegreeLon = 85398.0;
const int kGridBeacons = 10;
const double kSide = 100.0;

using Framework = sitepos_test::StateFramework;

class Sink : public ILocalizationEventsListener {
public:
    void OnLocalizationUpdated(const LocalizationEventArgs& e) override { benchmark::DoNotOptimize(e.m_position.x); }
};

void QuietLog(int, const char*, const char*) {}

// Turns metres from the west or south edge into ten-thousandths of kSpan, that is, steps of a
// millionth of a degree. 100 m gives 1171 in longitude and 905 in latitude, well inside 16 bits.
uint16_t Quantum(double metres, double metresPerDegree)
{
    return static_cast<uint16_t>(std::lround(metres / metresPerDegree / kSpan * 10000.0));
}

double BeaconX(int i)
{
    return 5.0 + 10.0 * (i % kGridBeacons);
}

double BeaconY(int i)
{
    // The integer division picks the row and must happen before the multiplication: beacon 23 lies
    // at x = 35, y = 25.
    return 5.0 + 10.0 * (i / kGridBeacons);
}

int Rssi(double x, double y, int beacon)
{
    // The 0.5 m floor keeps log10 away from zero and caps the result at -53. At 10 m the model
    // gives -79.
    const double d = std::max(0.5, std::hypot(BeaconX(beacon) - x, BeaconY(beacon) - y));
    return static_cast<int>(std::lround(-59.0 - 20.0 * std::log10(d)));
}

// The 20 strongest beacons at (x, y), strongest first.
std::vector<std::pair<int, int>> Heard(double x, double y)
{
    std::vector<std::pair<int, int>> heard;  // rssi, beacon
    for (int b = 0; b < kGridBeacons * kGridBeacons; ++b) {
        heard.emplace_back(Rssi(x, y, b), b);
    }
    // Rounding to whole numbers makes ties common; the stable sort keeps tied beacons in index
    // order, so the choice of 20 is repeatable.
    std::stable_sort(heard.begin(), heard.end(),
                     [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first > b.first; });
    heard.resize(20);
    return heard;
}

sitepos_test::Bytes Fingerprint(int points)
{
    using namespace sitepos_test;
    const int beacons = kGridBeacons * kGridBeacons;
    FingerprintFile file;
    // Beacons and points share one box because Quantum measures both from the same corner with the
    // same kSpan.
    file.beaconMinLon = file.pointMinLon = kWest;
    file.beaconMinLat = file.pointMinLat = kSouth;
    file.beaconMaxLon = file.pointMaxLon = kWest + kSpan;
    file.beaconMaxLat = file.pointMaxLat = kSouth + kSpan;
    file.minRssi = -100.0f;
    file.maxRssi = 0.0f;
    file.floors.resize(1);
    FptFloor& floor = file.floors[0];
    for (int b = 0; b < beacons; ++b) {
        floor.beacons.push_back(FptBeacon{Quantum(BeaconX(b), kMetresPerDegreeLon),
                                          Quantum(BeaconY(b), kMetresPerDegreeLat), 0xAB81, 1,
                                          static_cast<uint16_t>(b + 1), -59});
    }
    const int perWay = 100;
    // Rounds up, so a last way may be shorter: 250 points would give ways of 100, 100 and 50. The
    // ways are spread evenly over the side, 10 m apart for 1000 points.
    const int ways = (points + perWay - 1) / perWay;
    for (int w = 0; w < ways; ++w) {
        const int count = std::min(perWay, points - w * perWay);
        const double y = (w + 0.5) * kSide / ways;
        FptWay way;
        for (int p = 0; p < count; ++p) {
            const double x = (p + 0.5) * kSide / perWay;
            FptPoint point{Quantum(x, kMetresPerDegreeLon), Quantum(y, kMetresPerDegreeLat), 0, {}};
            for (const auto& h : Heard(x, y)) {
                // A reading names its beacon by index from 0, while the beacon's record carries b
                // + 1. Adding 100 makes the value non-negative: near a corner the 20th beacon is
                // some 49 m away, at -93, and is stored as 7.
                point.readings.push_back(
                    FptReading{static_cast<uint16_t>(h.second), static_cast<uint16_t>(h.first + 100)});
            }
            way.points.push_back(point);
        }
        floor.ways.push_back(way);
    }
    for (int b = 0; b < beacons; ++b) {
        file.scores.push_back(FptScore{static_cast<uint16_t>(b), {{0, 10}}});
    }
    return WriteFingerprint(file);
}

std::vector<BeaconScanInfo> Sightings(double x, double y)
{
    std::vector<BeaconScanInfo> scans;
    for (const auto& h : Heard(x, y)) {
        BeaconScanInfo scan;
        char key[16];
        // The last eight digits repeat the 1 and b + 1 of the beacon's record in the file: beacon
        // 23 becomes 000000010018.
        std::snprintf(key, sizeof key, "00000001%04X", static_cast<unsigned>(h.second + 1));
        scan.m_beaconId = key;
        scan.m_rssi = h.first;
        scan.m_timestamp = 1000;
        scans.push_back(scan);
    }
    return scans;
}

// Time of one scan through the "ble_fp" evaluation: filtering, floor
// scores, matching against every surveyed point of the floor, selection,
// trust machine and fusion.
void BM_FingerprintScan(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    LocationConfig* config = Singleton<LocationConfig>::Instance();
    const LocationConfig saved = *config;
    config->ZERO_BEACON_PREFIX = true;
    sitepos_log_set_sink(&QuietLog);

    char pattern[] = "/tmp/sitepos_bench_XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string building = "4343";
    std::filesystem::create_directories(std::string(dir) + "/" + building);
    sitepos_test::WriteFileBytes(std::string(dir) + "/" + building + "/btrssData.fpt", Fingerprint(points));

    ConfigOptionsAsJSON options;
    options.SetOptionAsText("bdid", building);
    options.SetOptionAsText("resDir", dir);
    options.SetOptionAsText("zonalType", "ble_fp");
    Framework framework;
    Sink sink;
    BeaconFingerprintLocalizationEvaluation* eval = new BeaconFingerprintLocalizationEvaluation();
    eval->SetFramework(&framework);
    eval->Initialize();
    eval->Launch(&options);
    eval->AddLocalizationEventsListener(&sink);
    if (Singleton<MapData>::Ptr()->GetFingerprintData() == nullptr) {
        // No return here: a skipped benchmark does not enter the timing loop, and the cleanup
        // below still runs.
        state.SkipWithError("the fingerprint file did not load");
    }

    // This position falls between surveyed points at the sizes run here, so the scan is not taken
    // exactly at one of them.
    const std::vector<BeaconScanInfo> scans = Sightings(47.0, 52.0);
    for (auto _ : state) {
        // Every pass starts from an untouched scan, whatever the evaluation does to its vector.
        // The copy is part of the measured time.
        std::vector<BeaconScanInfo> copy = scans;
        eval->OnBLEScanUpdated(copy);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scans.size()));

    // The evaluation was given pointers to the local framework and sink, so it is shut down before
    // they go out of scope.
    eval->Finalize();
    eval->Release();
    *config = saved;
    sitepos_log_set_sink(nullptr);
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_FingerprintScan)->Arg(100)->Arg(1000)->Arg(10000)->ArgName("points");

} // namespace
