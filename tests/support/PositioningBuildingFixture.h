#ifndef SITEPOS_TEST_POSITIONINGBUILDINGFIXTURE_H
#define SITEPOS_TEST_POSITIONINGBUILDINGFIXTURE_H

// A synthetic three-floor building for the positioning scenarios: beacons and
// regions are placed in metres east and north of an origin, written as a
// beacon map (".psf", version 2) and a "config_region.json", and sighted with
// noise-free RSSI from a path-loss model.
//
// Default() (metres; floors are beacon-map floor indexes and region floor numbers):
// - floor 0: corridor region 101 (type 1) x -2..50, y -3..3 with beacons along
//   it, a reduced-weight beacon (kind 10) at (20, -2.5); room 102 (type 5,
//   blocks steps) x 10..20, y 3..12; lobby 103 (type 50, holds the position,
//   region configuration 7) x -14..-2 with a beacon at (-8, 0); stairs 104
//   (type 1) x 50..60 with a floor-reset beacon (kind 2) at (55, -2); no region
//   east of x = 60, where two beacons stand.
// - floor 1: corridor 201 and stairs 202 like floor 0, beacons along the
//   corridor and a floor-reset beacon at (57, 1.5); rooms y 3..8 north of the
//   corridor of types -1 (211, x 10..14), 3 (212, x 20..24), 150 (213,
//   x 30..34) and 7 (214, x 40..44).
// - floor 2: beacons only, no region.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_ScanInfo.h"

namespace sitepos_test {

struct PlacedBeacon {
    std::string id;  // 12 upper-case hex characters
    int floor;
    uint8_t kind;
    double east;   // metres
    double north;  // metres
};

struct PlacedRegion {
    std::string floorName;  // root member of "config_region.json"
    int floor;
    int id;
    int type;
    double west, south, east, north;  // metres
    int configId;                     // region configuration, -1 for none
};

// A check point of "check_points.json" on a beacon (which need not be in the
// map): bleuuid and the major#minor label are formed from its identifier.
struct PlacedCheckPoint {
    int id;
    std::string beaconId;  // 12 hex characters
    std::string workPosition;  // JSON string contents, written as they stand
    std::string location;
};

// A region configuration of "geofenceConfigSet": its parameters are those of
// a device model of the same name, given as JSON members ("\"SMOOTH_NEAR\": 0.8").
struct RegionConfig {
    int configId;
    std::string parameters;
};

// Name and description written for a region in place of "r<id>".
struct RegionLabel {
    std::string name;
    std::string description;
};

struct PositioningBuilding {
    std::string buildingId = "2002";
    double originLon = 116.30;
    double originLat = 39.90;
    int floorCount = 3;
    std::vector<PlacedBeacon> beacons;
    std::vector<PlacedRegion> regions;
    std::vector<RegionConfig> regionConfigs;
    std::string osName = "android";  // option "osName" that selects the region configurations
    std::vector<PlacedCheckPoint> checkPoints;  // written only by WriteCheckPointFile

    static PositioningBuilding Default();
    // Check points for Default(), in metres:
    // 1 "Gate1" (Location "north") on A00000000001 at (0, 2) of floor 0;
    // 2 "Gate3" on A00000000003 at (16, 2); 3 "Desk7" ("east") on
    // A00000000007 at (48, 2); 4 "Lift" on B10000000004 at (28, -2.5) of
    // floor 1; 5 "Ghost" on D00000000009, a beacon that is not in the map.
    static std::vector<PlacedCheckPoint> DefaultCheckPoints();

    double Lon(double east) const;
    double Lat(double north) const;

    // <resDir>/<id>/<id>.psf and config_region.json (resDir must exist).
    void WriteFiles(const std::string& resDir) const;
    std::string ConfigRegionJson() const;
    // The root members of a region file, one per floor name of the regions,
    // each starting with a comma; regions in labels get that name and description.
    std::string FloorMembersJson(const std::vector<PlacedRegion>& regions,
                                 const std::map<int, RegionLabel>& labels) const;
    // <resDir>/<id>/check_points.json from checkPoints (the directory must exist).
    void WriteCheckPointFile(const std::string& resDir) const;
    std::string CheckPointsJson() const;
    // The "major#minor" label of a beacon identifier, in decimal.
    static std::string LabelOf(const std::string& beaconId);

    // Path-loss RSSI (dBm, rounded) of a beacon heard at (east, north) on a
    // floor: -59 - 20 log10(d), 15 dB less per floor between.
    static int PathLossRssi(double metres, int floorsBetween);
    // One sighting per beacon heard at -95 dBm or better, in map order; a
    // beacon whose RSSI an earlier one of the scan already has is left out.
    std::vector<tarvo::BeaconScanInfo> Scan(double east, double north, int floor, long long time) const;

    const PlacedBeacon* Find(const std::string& id) const;
};

// True when two sightings share an RSSI (their order after sorting is unspecified).
bool HasEqualRssi(const std::vector<tarvo::BeaconScanInfo>& scans);

} // namespace sitepos_test

#endif
