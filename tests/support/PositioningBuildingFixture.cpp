/*
 * Describes a test building in metres around an origin and turns that one description into both
 * the files an engine loads and the scans a phone there would hear. Default supplies the layout,
 * which a test may alter before writing it. Lon and Lat convert metres to degrees for the map
 * bounds and region corners, while beacons are stored as grid cells between those bounds. Scan
 * works from the same beacon list and reads no file, so changing beacons after WriteFiles makes
 * the scans disagree with the written map.
 */
#include "support/PositioningBuildingFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "support/BuildingFixture.h"
#include "support/BuildingJsonFixture.h"

namespace sitepos_test {

namespace {

const double kMetresPerDegreeLat = 110540.0;
const double kMetresPerDegreeLonAtEquator = 111320.0;
// Beacons must stay within this distance of the origin on both axes, since WriteFiles scales them
// to unsigned grid cells without clamping.
const double kHalfSpan = 200.0;     // metres from the origin to each map bound
const uint64_t kGridSteps = 4000000;  // 0.1 mm cells

// Ten decimals of a degree are about 0.01 mm, whereas the six that std::to_string gives would move
// region edges by up to several centimetres.
std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.10f", v);
    return text;
}

// Byte i is the pair of hex digits at 2 * i: for "A0000000000B", i = 5 reads "0B" and gives 11.
// std::stoul throws when the pair does not start with a hex digit.
uint8_t HexByte(const std::string& id, size_t i)
{
    return static_cast<uint8_t>(std::stoul(id.substr(2 * i, 2), nullptr, 16));
}

} // namespace

// A degree of longitude shrinks with the cosine of the latitude, to about 85.4 km at 39.90. The
// origin's latitude is used for every point, so rectangles in metres stay rectangles in degrees.
double PositioningBuilding::Lon(double east) const
{
    return originLon + east / (kMetresPerDegreeLonAtEquator * std::cos(originLat * M_PI / 180.0));
}

double PositioningBuilding::Lat(double north) const
{
    return originLat + north / kMetresPerDegreeLat;
}

// The order of the beacons matters: Scan keeps the earlier of two with equal RSSI. checkPoints
// stays empty here, so a test that needs them assigns DefaultCheckPoints itself.
PositioningBuilding PositioningBuilding::Default()
{
    PositioningBuilding b;
    b.beacons = {
        // floor 0: corridor, lobby, stairs and the stretch without regions
        {"A00000000001", 0, 1, 0.0, 2.0},
        {"A00000000002", 0, 1, 8.0, 2.5},
        {"A00000000003", 0, 1, 16.0, 2.0},
        {"A00000000004", 0, 1, 24.0, 2.5},
        {"A00000000005", 0, 1, 32.0, 2.0},
        {"A00000000006", 0, 1, 40.0, 2.5},
        {"A00000000007", 0, 1, 48.0, 2.0},
        {"A0000000000A", 0, 10, 20.0, -2.5},
        {"A0000000000B", 0, 1, -8.0, 0.0},
        {"A0000000000C", 0, 2, 55.0, -2.0},
        {"A0000000000D", 0, 1, 70.0, 0.0},
        {"A0000000000E", 0, 1, 78.0, 1.0},
        // floor 1
        {"B10000000001", 1, 1, 4.0, -2.0},
        {"B10000000002", 1, 1, 12.0, -2.5},
        {"B10000000003", 1, 1, 20.0, -2.0},
        {"B10000000004", 1, 1, 28.0, -2.5},
        {"B10000000005", 1, 1, 36.0, -2.0},
        {"B10000000006", 1, 1, 44.0, -2.5},
        {"B1000000000C", 1, 2, 57.0, 1.5},
        // floor 2
        {"C20000000001", 2, 1, 2.0, 0.5},
        {"C20000000002", 2, 1, 10.0, 1.0},
        {"C20000000003", 2, 1, 18.0, 0.5},
        {"C20000000004", 2, 1, 26.0, 1.0},
        {"C20000000005", 2, 1, 34.0, 0.5},
    };
    b.regions = {
        {"F0", 0, 101, 1, -2.0, -3.0, 50.0, 3.0, -1},
        {"F0", 0, 102, 5, 10.0, 3.0, 20.0, 12.0, -1},
        {"F0", 0, 103, 50, -14.0, -3.0, -2.0, 3.0, 7},
        {"F0", 0, 104, 1, 50.0, -3.0, 60.0, 3.0, -1},
        {"F1", 1, 201, 1, -2.0, -3.0, 50.0, 3.0, -1},
        {"F1", 1, 202, 1, 50.0, -3.0, 60.0, 3.0, -1},
        // rooms north of the floor-1 corridor, one per region type
        {"F1", 1, 211, -1, 10.0, 3.0, 14.0, 8.0, -1},
        {"F1", 1, 212, 3, 20.0, 3.0, 24.0, 8.0, -1},
        {"F1", 1, 213, 150, 30.0, 3.0, 34.0, 8.0, -1},
        {"F1", 1, 214, 7, 40.0, 3.0, 44.0, 8.0, -1},
    };
    // The 7 matches the configId of region 103, the one region here that names a configuration.
    // The text holds bare members because ConfigRegionJson adds the braces.
    b.regionConfigs = {{7, "\"SMOOTH_NEAR\": 0.75, \"KALMAN_RESET_FREQ\": 6000"}};
    return b;
}

std::vector<PlacedCheckPoint> PositioningBuilding::DefaultCheckPoints()
{
    return {
        {1, "A00000000001", "Gate1", "north"},
        {2, "A00000000003", "Gate3", ""},
        {3, "A00000000007", "Desk7", "east"},
        {4, "B10000000004", "Lift", ""},
        {5, "D00000000009", "Ghost", ""},
    };
}

// The label takes hex digits 4 to 7 and 8 to 11, each group turned into decimal: "B1000000000C"
// gives "0#12". The first four digits are left out, and CheckPointsJson writes them as bleuuid.
std::string PositioningBuilding::LabelOf(const std::string& beaconId)
{
    return std::to_string(std::stoul(beaconId.substr(4, 4), nullptr, 16)) + "#" +
           std::to_string(std::stoul(beaconId.substr(8, 4), nullptr, 16));
}

// Every check point gets the origin as its coordinates, not its beacon's position, so a beacon
// missing from the map needs no special case. Without check points the result is an empty array.
std::string PositioningBuilding::CheckPointsJson() const
{
    std::string json = "[";
    for (size_t i = 0; i < checkPoints.size(); ++i) {
        const PlacedCheckPoint& c = checkPoints[i];
        json += std::string(i ? "," : "") + "\n  { \"ID\": " + std::to_string(c.id) + ", \"bleuuid\": \"" +
                c.beaconId.substr(0, 4) + "\", \"EMarkLabelCode\": \"" + LabelOf(c.beaconId) +
                "\", \"WorkPosition\": \"" + c.workPosition + "\", \"Location\": \"" + c.location +
                "\", \"Floor\": \"F\", \"isCenterPoint\": 0, \"emarkLng\": " + Number(originLon) +
                ", \"emarkLat\": " + Number(originLat) + " }";
    }
    json += "\n]\n";
    return json;
}

void PositioningBuilding::WriteCheckPointFile(const std::string& resDir) const
{
    const std::string dir = resDir + "/" + buildingId;
    std::filesystem::create_directories(dir);
    WriteTextFile(dir + "/check_points.json", CheckPointsJson());
}

// The pointer refers into beacons, so adding or removing beacons can leave it dangling. An unknown
// id gives null.
const PlacedBeacon* PositioningBuilding::Find(const std::string& id) const
{
    for (const PlacedBeacon& beacon : beacons) {
        if (beacon.id == id) {
            return &beacon;
        }
    }
    return nullptr;
}

std::string PositioningBuilding::ConfigRegionJson() const
{
    // A configuration is written twice and joined by name: number 7 becomes the parameter block
    // "model7", and the entry with config_id 7 points to "model7" under the osName key.
    std::string json = "{\n  \"configSet\": {\n    \"deviceConfigSet\": {";
    for (size_t i = 0; i < regionConfigs.size(); ++i) {
        json += (i ? ", " : "") + std::string("\"model") + std::to_string(regionConfigs[i].configId) + "\": { " +
                regionConfigs[i].parameters + " }";
    }
    json += "},\n    \"geofenceConfigSet\": [";
    for (size_t i = 0; i < regionConfigs.size(); ++i) {
        const std::string id = std::to_string(regionConfigs[i].configId);
        json += (i ? ", " : "") + std::string("{ \"config_id\": ") + id + ", \"config_name\": \"c" + id +
                "\", \"" + osName + "\": { \"default\": \"model" + id + "\" } }";
    }
    json += "]\n  }";

    // Each floor member brings its own leading comma, so this must follow the configSet member;
    // with no regions it adds nothing and the JSON still closes correctly.
    json += FloorMembersJson(regions, {});
    json += "\n}\n";
    return json;
}

std::string PositioningBuilding::FloorMembersJson(const std::vector<PlacedRegion>& regions,
                                                  const std::map<int, RegionLabel>& labels) const
{
    std::string json;
    // The set gives one root member per floor name, in sorted order, however the regions are
    // interleaved in the list.
    std::set<std::string> floorNames;
    for (const PlacedRegion& r : regions) {
        floorNames.insert(r.floorName);
    }
    for (const std::string& name : floorNames) {
        int number = 0;
        std::string features;
        for (const PlacedRegion& r : regions) {
            if (r.floorName != name) {
                continue;
            }
            // The last region of a name decides floorNumber, so regions that share a floor name
            // must share the floor too.
            number = r.floor;
            const std::string w = Number(Lon(r.west));
            const std::string e = Number(Lon(r.east));
            const std::string s = Number(Lat(r.south));
            const std::string n = Number(Lat(r.north));
            const auto label = labels.find(r.id);
            // The text fills the value of "name" and, for a labelled region, goes on with a second
            // member. Labels are not escaped, so they must already be valid JSON string contents.
            const std::string named = label == labels.end()
                                          ? "\"r" + std::to_string(r.id) + "\""
                                          : "\"" + label->second.name + "\", \"descriptio\": \"" +
                                                label->second.description + "\"";
            // The ring lists four corners from the south-west through the south-east and does not
            // repeat the first. A negative configId leaves the config_id member out altogether.
            features += std::string(features.empty() ? "" : ",\n") + "      { \"properties\": { \"id\": " +
                        std::to_string(r.id) + ", \"type\": " + std::to_string(r.type) + ", \"name\": " + named +
                        (r.configId >= 0 ? ", \"config_id\": " + std::to_string(r.configId) : std::string()) +
                        " },\n        \"geometry\": { \"coordinates\": [[[" + w + ", " + s + "], [" + e + ", " + s +
                        "], [" + e + ", " + n + "], [" + w + ", " + n + "]]] } }";
        }
        json += ",\n  \"" + name + "\": { \"geofences\": { \"floorNumber\": " + std::to_string(number) +
                ", \"features\": [\n" + features + "\n    ] } }";
    }
    return json;
}

void PositioningBuilding::WriteFiles(const std::string& resDir) const
{
    BeaconMapFile map;
    // The id must be a decimal number, as it is stored as an integer here and also names the
    // directory and the map file.
    map.buildingId = std::stoull(buildingId);
    map.west = Lon(-kHalfSpan);
    map.east = Lon(kHalfSpan);
    map.south = Lat(-kHalfSpan);
    map.north = Lat(kHalfSpan);
    map.gridColumns = kGridSteps;
    map.gridRows = kGridSteps;
    // Floors are created before the beacons are sorted into them by an unchecked index, so each
    // beacon's floor must lie in 0 to floorCount - 1. A floor without beacons is still written.
    map.floors.resize(static_cast<size_t>(floorCount));
    for (const PlacedBeacon& beacon : beacons) {
        PsfBeacon record;
        for (size_t i = 0; i < 6; ++i) {
            record.id[i] = HexByte(beacon.id, i);
        }
        record.kind = beacon.kind;
        // East 8 m gives (8 + 200) / 400 * 4000000 = cell 2080000. Rounding instead of truncating
        // keeps the error within half a cell.
        record.gridX = static_cast<uint32_t>(std::llround((beacon.east + kHalfSpan) / (2 * kHalfSpan) * kGridSteps));
        record.gridY = static_cast<uint32_t>(std::llround((beacon.north + kHalfSpan) / (2 * kHalfSpan) * kGridSteps));
        map.floors[static_cast<size_t>(beacon.floor)].beacons.push_back(record);
    }

    const std::string dir = resDir + "/" + buildingId;
    std::filesystem::create_directories(dir);
    WriteFileBytes(dir + "/" + buildingId + ".psf", WriteBeaconMap(map, 2, false));
    WriteTextFile(dir + "/config_region.json", ConfigRegionJson());
}

int PositioningBuilding::PathLossRssi(double metres, int floorsBetween)
{
    // The qualifier is needed: the bare name would find this member and recurse without end.
    return sitepos_files::PathLossRssi(metres, floorsBetween);
}

// At (8, 2) on floor 0 of Default(), the beacons at x = 0 and x = 16 are both 8 m away and come to
// -77 dBm, so the second is left out. A beacon 10 m away and one floor apart comes to -94 and is
// kept; at 12 m it comes to -96 and is dropped.
std::vector<tarvo::BeaconScanInfo> PositioningBuilding::Scan(double east, double north, int floor,
                                                              long long time) const
{
    std::vector<tarvo::BeaconScanInfo> scans;
    std::set<int> taken;
    for (const PlacedBeacon& beacon : beacons) {
        const double d = std::hypot(beacon.east - east, beacon.north - north);
        // The weakness test runs first, so a beacon too faint to be heard never reserves an RSSI
        // value.
        const int rssi = PathLossRssi(d, std::abs(beacon.floor - floor));
        // Equal RSSIs would leave the order after sorting unspecified.
        if (rssi < -95 || !taken.insert(rssi).second) {
            continue;
        }
        tarvo::BeaconScanInfo scan;
        scan.m_beaconId = beacon.id;
        scan.m_rssi = rssi;
        scan.m_timestamp = time;
        scans.push_back(scan);
    }
    return scans;
}

// Lets a test check scans it has altered or merged, as Scan alone cannot return a tie. An empty
// list gives false.
bool HasEqualRssi(const std::vector<tarvo::BeaconScanInfo>& scans)
{
    std::set<int> seen;
    for (const tarvo::BeaconScanInfo& scan : scans) {
        if (!seen.insert(scan.m_rssi).second) {
            return true;
        }
    }
    return false;
}

} // namespace sitepos_test
