#ifndef SITEPOS_TEST_FINGERPRINTBUILDINGFIXTURE_H
#define SITEPOS_TEST_FINGERPRINTBUILDINGFIXTURE_H

// A synthetic surveyed building for the fingerprint scenarios: beacons and
// surveyed ways placed in metres east and north of an origin, written as a
// "btrssData.fpt" whose readings come from the same noise-free path-loss
// model that Scan uses (PositioningBuilding::PathLossRssi). The RSSI range of
// the file is -100..0 dBm, so every reading is stored exactly.
//
// Default() (metres; floors are data-set floor indexes):
// - floor 0: one way along y = 0 from x = 0 to x = 40, a point every 2 m;
//   six beacons beside it (major 0x0100).
// - floor 1: the same way one floor up, five beacons of its own (major 0x0101).
// Every beacon scores 10 for its own floor.
// Keys are formed with ZERO_BEACON_PREFIX set, as the engine launches this mode.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "LocationEngine/Wayfix_ScanInfo.h"
#include "support/BuildingFixture.h"

namespace sitepos_test {

struct SurveyBeacon {
    uint16_t major;
    uint16_t minor;
    int floor;
    double east;   // metres
    double north;  // metres
};

struct SurveyWay {
    int floor;
    std::vector<std::pair<double, double>> points;  // east, north in metres, walking order
};

struct FingerprintBuilding {
    std::string buildingId = "3003";
    double originLon = 116.30;
    double originLat = 39.90;
    double spanDegrees = 0.01;  // both coordinate ranges of the file start at the origin
    int floorCount = 2;
    std::vector<SurveyBeacon> beacons;
    std::vector<SurveyWay> ways;

    static FingerprintBuilding Default();

    double Lon(double east) const;
    double Lat(double north) const;
    // "0000", major and minor as upper-case hex.
    static std::string Key(const SurveyBeacon& beacon);

    // Readings of a surveyed point, strongest first.
    std::vector<FptReading> Readings(double east, double north, int floor) const;
    FingerprintFile File() const;
    // <resDir>/<id>/btrssData.fpt (resDir must exist).
    void WriteFiles(const std::string& resDir) const;

    // One sighting per beacon heard at -95 dBm or better, in beacon order; a
    // beacon whose RSSI an earlier one already has is left out.
    std::vector<tarvo::BeaconScanInfo> Scan(double east, double north, int floor, long long time) const;
};

} // namespace sitepos_test

#endif
