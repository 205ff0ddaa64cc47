/*
 * Turns a surveyed building described in metres into a fingerprint file and into live scans. File
 * places beacons and way points on a coordinate grid and asks Readings what each point hears,
 * while Scan answers the same question for any place. Both rest on one path-loss function and one
 * hearing limit, so a scan taken at a surveyed point agrees with the stored readings, apart from
 * the equal values that Scan drops.
 */
#include "support/FingerprintBuildingFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

#include "support/PositioningBuildingFixture.h"

namespace sitepos_test {

namespace {

const double kMetresPerDegreeLat = 110540.0;
const double kMetresPerDegreeLonAtEquator = 111320.0;
// Shared by Readings and Scan, which must cut off at the same level. With the path-loss model it
// reaches about 67 m on the beacon's own floor and about 12 m one floor away.
const int kHeardRssi = -95;

// Maps min..min+span to 0..10000. With a span of 0.01 degrees one step is 0.000001 degree, about
// 0.11 m northwards: 100 m north is 0.00090465 degrees and becomes 905.
uint16_t Quantize(double value, double min, double span)
{
    const double q = std::lround((value - min) / span * 10000.0);
    // Clamps before the cast, as a value outside the target type would not convert. Places west or
    // south of the origin therefore land on 0.
    return static_cast<uint16_t>(std::min(10000.0, std::max(0.0, q)));
}

} // namespace

FingerprintBuilding FingerprintBuilding::Default()
{
    FingerprintBuilding b;
    b.beacons = {
        {0x0100, 1, 0, 0.0, 3.0},   {0x0100, 2, 0, 7.0, -4.0},  {0x0100, 3, 0, 15.0, 3.5},
        {0x0100, 4, 0, 22.0, -3.0}, {0x0100, 5, 0, 31.0, 4.0},  {0x0100, 6, 0, 40.0, -3.5},
        {0x0101, 1, 1, 3.0, -3.0},  {0x0101, 2, 1, 11.0, 4.0},  {0x0101, 3, 1, 19.0, -3.5},
        {0x0101, 4, 1, 27.0, 3.0},  {0x0101, 5, 1, 35.0, -4.0},
    };
    for (int floor = 0; floor < 2; ++floor) {
        SurveyWay way{floor, {}};
        // The end is included, which gives 21 points per way.
        for (int x = 0; x <= 40; x += 2) {
            way.points.emplace_back(static_cast<double>(x), 0.0);
        }
        b.ways.push_back(way);
    }
    return b;
}

double FingerprintBuilding::Lon(double east) const
{
    return originLon + east / (kMetresPerDegreeLonAtEquator * std::cos(originLat * M_PI / 180.0));
}

double FingerprintBuilding::Lat(double north) const
{
    return originLat + north / kMetresPerDegreeLat;
}

std::string FingerprintBuilding::Key(const SurveyBeacon& beacon)
{
    char text[16];
    // Always twelve digits: major 0x0100 with minor 2 gives "000001000002".
    std::snprintf(text, sizeof text, "0000%04X%04X", beacon.major, beacon.minor);
    return text;
}

// The beacon numbers returned here index the beacons vector; File translates them into file
// indexes. Unlike Scan, this keeps beacons with equal RSSI.
std::vector<FptReading> FingerprintBuilding::Readings(double east, double north, int floor) const
{
    std::vector<std::pair<int, uint16_t>> heard;  // rssi, beacon index
    for (size_t i = 0; i < beacons.size(); ++i) {
        const SurveyBeacon& beacon = beacons[i];
        const double d = std::hypot(beacon.east - east, beacon.north - north);
        const int rssi = PositioningBuilding::PathLossRssi(d, std::abs(beacon.floor - floor));
        if (rssi >= kHeardRssi) {
            heard.emplace_back(rssi, static_cast<uint16_t>(i));
        }
    }
    // A stable sort leaves equal RSSIs in beacon order, so the output is the same on every run.
    std::stable_sort(heard.begin(), heard.end(),
                     [](const std::pair<int, uint16_t>& a, const std::pair<int, uint16_t>& b) {
                         return a.first > b.first;
                     });
    std::vector<FptReading> readings;
    for (const auto& h : heard) {
        // Stored as the distance above the file's minimum of -100: a beacon 10 m away on the same
        // floor has -79 and is stored as 21. The hearing limit keeps the sum at 5 or more.
        readings.push_back(FptReading{h.second, static_cast<uint16_t>(h.first + 100)});
    }
    return readings;
}

FingerprintFile FingerprintBuilding::File() const
{
    FingerprintFile file;
    file.beaconMinLon = file.pointMinLon = originLon;
    file.beaconMinLat = file.pointMinLat = originLat;
    file.beaconMaxLon = file.pointMaxLon = originLon + spanDegrees;
    file.beaconMaxLat = file.pointMaxLat = originLat + spanDegrees;
    file.minRssi = -100;
    file.maxRssi = 0;
    file.floors.resize(static_cast<size_t>(floorCount));

    // Beacon indexes of the file run over the floors in order.
    std::vector<uint16_t> fileIndex(beacons.size());
    // Counts on across floors without restarting. Each beacon's floor must lie in 0..floorCount-1;
    // one outside would be skipped and leave its fileIndex at 0, which is another beacon's number.
    uint16_t next = 0;
    for (int floor = 0; floor < floorCount; ++floor) {
        for (size_t i = 0; i < beacons.size(); ++i) {
            const SurveyBeacon& b = beacons[i];
            if (b.floor != floor) {
                continue;
            }
            file.floors[static_cast<size_t>(floor)].beacons.push_back(
                FptBeacon{Quantize(Lon(b.east), originLon, spanDegrees), Quantize(Lat(b.north), originLat, spanDegrees),
                          0xAB81, b.major, b.minor, -59});
            fileIndex[i] = next++;
            file.scores.push_back(FptScore{fileIndex[i], {{static_cast<int16_t>(floor), 10}}});
        }
    }
    for (const SurveyWay& way : ways) {
        FptWay out;
        for (const auto& p : way.points) {
            FptPoint point{Quantize(Lon(p.first), originLon, spanDegrees),
                           Quantize(Lat(p.second), originLat, spanDegrees), 0, Readings(p.first, p.second, way.floor)};
            for (FptReading& r : point.readings) {
                // The order of beacons need not follow the floors, so the position in the vector
                // can differ from the position in the file. The map must be complete before this
                // loop, which is why the ways come after all beacons.
                r.beacon = fileIndex[r.beacon];
            }
            out.points.push_back(point);
        }
        // The floor is used as an index unchecked and must be below floorCount.
        file.floors[static_cast<size_t>(way.floor)].ways.push_back(out);
    }
    return file;
}

void FingerprintBuilding::WriteFiles(const std::string& resDir) const
{
    const std::string dir = resDir + "/" + buildingId;
    std::filesystem::create_directories(dir);
    WriteFileBytes(dir + "/btrssData.fpt", WriteFingerprint(File()));
}

std::vector<tarvo::BeaconScanInfo> FingerprintBuilding::Scan(double east, double north, int floor,
                                                             long long time) const
{
    std::vector<tarvo::BeaconScanInfo> scans;
    std::set<int> taken;
    for (const SurveyBeacon& beacon : beacons) {
        const double d = std::hypot(beacon.east - east, beacon.north - north);
        const int rssi = PositioningBuilding::PathLossRssi(d, std::abs(beacon.floor - floor));
        // The set is touched only for a beacon that is heard. Of several with one RSSI the first
        // in the list stays, so no two sightings tie when they are sorted by strength.
        if (rssi < kHeardRssi || !taken.insert(rssi).second) {
            continue;
        }
        tarvo::BeaconScanInfo scan;
        scan.m_beaconId = Key(beacon);
        scan.m_key = scan.m_beaconId;
        scan.m_rssi = rssi;
        scan.m_timestamp = time;
        scans.push_back(scan);
    }
    return scans;
}

} // namespace sitepos_test
