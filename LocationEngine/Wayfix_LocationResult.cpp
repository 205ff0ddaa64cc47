/*
 * Converts fixes between the event form that evaluations send and the record the engine stores,
 * and collects parsed samples by kind. The two conversions are not exact inverses, because the
 * record's accuracy field carries the event type. The collector is one shared instance whose lists
 * grow with each parsed sample until StartParsing empties them.
 */
#include "LocationEngine/Wayfix_LocationResult.h"

#include <utility>

namespace tarvo {

// Two points exist from the start, so code that reads element 1 is valid before any match.
LocationResult::LocationResult() : m_routePoints(2) {}

void LocationResult::reset()
{
    m_x = 0.0;
    m_y = 0.0;
    m_z = -1.0f;
    m_accuracy = 5;
    m_heading = 0.0f;
    m_floor = -1;
    m_building = 0;
    m_source = 0;
    m_locationState = LocationStateSearching;
    m_time = 0.0;
    m_lastBLETime = 0.0;
    m_weight = 5;
    m_velocity = 5.0f;
    m_environmentState = 1;
    m_triggerState = TriggerStateNone;
    // The text bytes stay, so a reader must go by this length to see that the text is gone.
    m_geofenceTextLength = 0;
    // Trims or extends the list to two points; points already in those places keep their
    // coordinates.
    m_routePoints.resize(2);
}

void LocalizationEventArgsToLocationResult(const LocalizationEventArgs& event, LocationResult& result)
{
    result.m_x = event.m_position.x;
    result.m_y = event.m_position.y;
    result.m_z = static_cast<float>(event.m_position.z);
    result.m_heading = event.m_heading;
    result.m_velocity = event.m_velocity;
    result.m_floor = event.m_floor;
    result.m_building = event.m_building;
    // The cut keeps the low 8 bits: 2 stays 2, while 258 would also become 2.
    result.m_source = static_cast<uint8_t>(event.m_source);
    result.m_locationState = event.m_locationState;
    result.m_weight = event.m_weight;
    result.m_time = event.m_time;
    result.m_routePoints = event.m_routePoints;
    result.m_triggerState = event.m_triggerState;
    result.m_lastBLETime = event.m_lastBLETime;
    result.m_accuracy = event.m_eventType;
}

void LocationResultToLocalizationEventArgs(const LocationResult& result, LocalizationEventArgs& event)
{
    event.m_position.x = result.m_x;
    event.m_position.y = result.m_y;
    event.m_position.z = static_cast<double>(result.m_z);
    event.m_heading = result.m_heading;
    event.m_velocity = result.m_velocity;
    // For a record filled from an event, this is that event's type: type 3 comes back as accuracy
    // 3, and m_eventType is not restored from it.
    event.m_accuracy = result.m_accuracy;
    event.m_floor = result.m_floor;
    event.m_building = result.m_building;
    event.m_source = result.m_source;
    event.m_locationState = result.m_locationState;
    event.m_weight = result.m_weight;
    event.m_routePoints = result.m_routePoints;
    event.m_auxPoints = result.m_auxPoints;
    event.m_triggerState = result.m_triggerState;
    event.m_lastBLETime = result.m_lastBLETime;
}

LocationData* LocationData::s_instance = nullptr;

LocationData* LocationData::GetInstance()
{
    // Created on first use; later calls return the same object, so its lists are shared by all
    // callers.
    if (s_instance == nullptr) {
        s_instance = new LocationData();
    }
    return s_instance;
}

void LocationData::StartParsing()
{
    // Without this, samples of a new parse would be appended to those of the last one.
    m_magnetics.clear();
    m_pressures.clear();
    m_orientations.clear();
    m_accelerometers.clear();
    m_beacons.clear();
}

void LocationData::FinishParsing() {}

void LocationData::OnBeaconParsed(std::string id, int rssi)
{
    BeaconScanInfo info;
    // The id arrives by value, so it can be moved into the record instead of copied again.
    info.m_beaconId = std::move(id);
    info.m_rssi = rssi;
    m_beacons.push_back(info);
}

void LocationData::OnAccelerometerParsed(std::vector<float>& values)
{
    // Anything but exactly three components is dropped without notice, which also keeps the
    // indexing below in range. The orientation and magnetic callbacks apply the same rule, so a
    // list may hold fewer samples than were parsed.
    if (values.size() != 3) {
        return;
    }
    AccelerometerScanInfo info;
    info.m_values = Vector3<float>(values[0], values[1], values[2]);
    m_accelerometers.push_back(info);
}

void LocationData::OnPressureParsed(float pressure)
{
    PressureScanInfo info;
    info.m_pressure = pressure;
    m_pressures.push_back(info);
}

void LocationData::OnOrientationParsed(std::vector<float>& values)
{
    if (values.size() != 3) {
        return;
    }
    OrientationScanInfo info;
    info.m_values = Vector3<float>(values[0], values[1], values[2]);
    m_orientations.push_back(info);
}

void LocationData::OnMagneticParsed(std::vector<float>& values)
{
    if (values.size() != 3) {
        return;
    }
    MagneticScanInfo info;
    info.m_values = Vector3<float>(values[0], values[1], values[2]);
    m_magnetics.push_back(info);
}

} // namespace tarvo
