#ifndef SITEPOS_TEST_ENGINEROADFIXTURE_H
#define SITEPOS_TEST_ENGINEROADFIXTURE_H

// What a native host hands the exported interface, built with the generated
// FlatBuffers builders: beacon and motion batches, and a result table with
// every field present (forced defaults, 300 auxiliary doubles, a
// 256-character name) that the library overwrites in place. Also the
// trigger file of the positioning building.

#include <cstdint>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_ScanInfo.h"
#include "support/PositioningBuildingFixture.h"

namespace sitepos_test {

using FlatBytes = std::vector<uint8_t>;

struct BeaconSighting {
    std::string mac;  // advertisement as hexadecimal text
    int rssi;
    long long time;
};

struct MotionSample {
    long long time;
    float x, y, z;
};

FlatBytes BeaconBatch(const std::vector<BeaconSighting>& sightings);
// Sightings of a building scan with the beacon id as the advertisement text
// (id mode 2 takes its first twelve digits).
FlatBytes BeaconBatch(const std::vector<tarvo::BeaconScanInfo>& scans);
FlatBytes MotionBatch(const std::vector<MotionSample>& samples);

// auxDoubles and nameLength size the table's vector and string.
FlatBytes ResultTable(int auxDoubles = 300, int nameLength = 256);

// The fields of a result table read back, -1 and empty for absent ones.
struct ResultFields {
    int64_t time;
    double x, y;
    float z;
    int building, floor, accuracy;
    float heading, velocity;
    int weight, errorCode, environmentState, source;
    double realX, realY, targetX, targetY;
    int locationState, triggerState;
    double lastBleTime;
    std::vector<double> aux;
    int auxCount;
    std::string name;  // the whole string, zeros included
};
ResultFields ReadResult(const FlatBytes& table);

// A trigger region of "trigger.json": a rectangle in metres of the building.
struct TriggerRegion {
    std::string floorName;
    int floor;
    std::string name;
    std::string description;
    double west, south, east, north;
};

std::string TriggerJson(const PositioningBuilding& building, const std::vector<TriggerRegion>& regions);

} // namespace sitepos_test

#endif
