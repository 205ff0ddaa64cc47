/*
 * Packs plain test values into finished FlatBuffers and unpacks a result table again, so that a
 * test can cross a byte-buffer interface in both directions. The batch functions write each item
 * into a builder, collect the item offsets, wrap them in one root table and copy the bytes out.
 * ResultTable makes a buffer to be overwritten in place and ReadResult turns such a buffer into
 * plain fields. TriggerJson stands apart: it writes regions given in metres as JSON, using the
 * building's own conversion to degrees.
 */
#include "support/EngineRoadFixture.h"

#include <flatbuffers/flatbuffers.h>

#include <cstdio>
#include <map>
#include <utility>

#include "Beacon_generated.h"
#include "Result_generated.h"
#include "Sensors_generated.h"

namespace sitepos_test {

namespace {

// Copies the bytes because the builder owns its buffer and frees it when the calling function
// returns. The data starts at GetBufferPointer, since a builder fills its memory from the end.
FlatBytes Finish(flatbuffers::FlatBufferBuilder& builder)
{
    return FlatBytes(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
}

// Ten decimals of a degree are about 0.01 mm on the ground, so rounding does not shift a region
// edge noticeably.
std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.10f", v);
    return text;
}

} // namespace

FlatBytes BeaconBatch(const std::vector<BeaconSighting>& sightings)
{
    flatbuffers::FlatBufferBuilder builder;
    std::vector<flatbuffers::Offset<Beacon::BeaconScanData>> items;
    for (const BeaconSighting& s : sightings) {
        // The string is an argument, so it is complete before the item's table is begun;
        // FlatBuffers does not allow one object to be built inside another.
        items.push_back(Beacon::CreateBeaconScanData(builder, s.time, builder.CreateString(s.mac), s.rssi));
    }
    builder.Finish(Beacon::CreateBeaconScanDataArray(builder, builder.CreateVector(items)));
    return Finish(builder);
}

FlatBytes BeaconBatch(const std::vector<tarvo::BeaconScanInfo>& scans)
{
    std::vector<BeaconSighting> sightings;
    for (const tarvo::BeaconScanInfo& scan : scans) {
        // Pads a twelve-digit id to sixteen digits: "A00000000001" goes out as "A000000000010000".
        sightings.push_back({scan.m_beaconId + "0000", scan.m_rssi, scan.m_timestamp});
    }
    return BeaconBatch(sightings);
}

FlatBytes MotionBatch(const std::vector<MotionSample>& samples)
{
    flatbuffers::FlatBufferBuilder builder;
    std::vector<flatbuffers::Offset<Sensors::SensorData>> items;
    for (const MotionSample& s : samples) {
        items.push_back(Sensors::CreateSensorData(builder, s.time, Sensors::CreateVector3(builder, s.x, s.y, s.z)));
    }
    builder.Finish(Sensors::CreateSensorDataArray(builder, builder.CreateVector(items)));
    return Finish(builder);
}

FlatBytes ResultTable(int auxDoubles, int nameLength)
{
    flatbuffers::FlatBufferBuilder builder;
    builder.ForceDefaults(true);  // every scalar present, so that it can be overwritten
    // The vector and the string must exist before the table builder starts, as neither can be
    // created while a table is open. Both lengths must be zero or more, because a negative one
    // becomes huge in the cast.
    const auto aux = builder.CreateVector(std::vector<double>(static_cast<size_t>(auxDoubles), -1.0));
    const auto name = builder.CreateString(std::string(static_cast<size_t>(nameLength), ' '));
    Result::LocalizationResultBuilder table(builder);
    table.add_Time(0);
    table.add_X(0);
    table.add_Y(0);
    table.add_Z(0);
    table.add_BuildingId(0);
    table.add_FloorId(0);
    table.add_Accuracy(0);
    table.add_Heading(0);
    table.add_Velocity(0);
    table.add_Weight(0);
    table.add_ErrorCode(-7);
    table.add_EnvironmentState(0);
    table.add_Source(0);
    table.add_RealX(0);
    table.add_RealY(0);
    table.add_TargetX(0);
    table.add_TargetY(0);
    table.add_LocationState(0);
    table.add_TriggerState(0);
    table.add_LastBleUpateTimeStamp(0);
    table.add_AuxPointArray(aux);
    table.add_AuxPointArrayCount(0);
    table.add_GeofenceName(name);
    builder.Finish(table.Finish());
    return Finish(builder);
}

// Reads without verifying, so the bytes must be a complete buffer with this root type. Every
// scalar of f is assigned here; only aux and name can keep their empty start value.
ResultFields ReadResult(const FlatBytes& bytes)
{
    const Result::LocalizationResult* r = Result::GetLocalizationResult(bytes.data());
    ResultFields f;
    f.time = r->Time();
    f.x = r->X();
    f.y = r->Y();
    f.z = r->Z();
    f.building = r->BuildingId();
    f.floor = r->FloorId();
    f.accuracy = r->Accuracy();
    f.heading = r->Heading();
    f.velocity = r->Velocity();
    f.weight = r->Weight();
    f.errorCode = r->ErrorCode();
    f.environmentState = r->EnvironmentState();
    f.source = r->Source();
    f.realX = r->RealX();
    f.realY = r->RealY();
    f.targetX = r->TargetX();
    f.targetY = r->TargetY();
    f.locationState = r->LocationState();
    f.triggerState = r->TriggerState();
    f.lastBleTime = r->LastBleUpateTimeStamp();
    if (r->AuxPointArray() != nullptr) {
        f.aux.assign(r->AuxPointArray()->begin(), r->AuxPointArray()->end());
    }
    // Taken from its own field and independent of aux.size(): aux holds the whole vector even when
    // the count says that fewer entries are in use.
    f.auxCount = r->AuxPointArrayCount();
    if (r->GeofenceName() != nullptr) {
        f.name = r->GeofenceName()->str();
    }
    return f;
}

std::string TriggerJson(const PositioningBuilding& building, const std::vector<TriggerRegion>& regions)
{
    // One floor object per floor name, holding that floor's regions in order.
    std::map<std::string, std::pair<int, std::string>> floors;
    // Ids run over the whole list and not per floor. Regions on F1, F0, F1 get 1, 2, 3, and the
    // output then shows F0 with 2 before F1 with 1 and 3, since the map sorts by name.
    int id = 1;
    for (const TriggerRegion& r : regions) {
        const std::string w = Number(building.Lon(r.west));
        const std::string e = Number(building.Lon(r.east));
        const std::string s = Number(building.Lat(r.south));
        const std::string n = Number(building.Lat(r.north));
        std::pair<int, std::string>& floor = floors[r.floorName];
        // The last region of a floor name sets the number, so regions sharing a name should share
        // the floor too.
        floor.first = r.floor;
        // Names and descriptions are inserted without escaping and must not contain quotes or
        // backslashes. The ring lists four corners from the south-west and does not repeat the
        // first.
        floor.second += std::string(floor.second.empty() ? "" : ", ") + "{ \"properties\": { \"id\": " +
                        std::to_string(id++) + ", \"type\": 1, \"name\": \"" + r.name + "\", \"descriptio\": \"" +
                        r.description + "\" }, \"geometry\": { \"coordinates\": [[[" + w + ", " + s + "], [" + e +
                        ", " + s + "], [" + e + ", " + n + "], [" + w + ", " + n + "]]] } }";
    }
    std::string json = "{";
    for (const auto& floor : floors) {
        // A length of 1 means that only the opening brace is there, so the first floor gets no
        // comma.
        json += std::string(json.size() == 1 ? "" : ",") + "\n  \"" + floor.first +
                "\": { \"geofences\": { \"floorNumber\": " + std::to_string(floor.second.first) +
                ", \"features\": [ " + floor.second.second + " ] } }";
    }
    json += "\n}\n";
    return json;
}

} // namespace sitepos_test
