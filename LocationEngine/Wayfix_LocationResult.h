#ifndef WAYFIX_LOCATIONRESULT_H
#define WAYFIX_LOCATIONRESULT_H

#include <cstdint>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_ScanInfo.h"
#include "Utility/TarvoUtility_Vector3.h"

namespace tarvo {

// Codes carried in both fix records.
enum LocationStateCode : int32_t {
    LocationStateSearching = 0,
    LocationStateLocated = 1,
    LocationStateLost = 2,
    LocationStateNoEngine = 3,  // answered by the exported interface only
};

enum TriggerStateCode : int32_t {
    TriggerStateNone = 0,
    TriggerStateEntered = 4,  // in a trigger geofence other than the previous one
    TriggerStateOutside = 5,  // in no trigger geofence
};

enum LocalizationEventType : int32_t {
    EventTypeNone = 0,
    EventTypeFix = 1,
    EventTypeFixWithAuxiliary = 2,
    EventTypeFixAfterReset = 3,
};

enum LocalizationSourceCode : int32_t {
    SourceStepOrSensor = 1,
    SourceBLEOrHost = 2,
};

// One fix as it travels from an evaluation to its listeners.
struct LocalizationEventArgs {
    Vector3<double> m_position;  // x longitude, y latitude (degrees), z floor
    float m_heading = 0.0f;      // degrees clockwise from north
    int32_t m_accuracy = 5;
    float m_velocity = 5.0f;
    int32_t m_weight = 5;
    int32_t m_floor = 0;
    int32_t m_building = 0;
    int32_t m_source = 0;
    int32_t m_eventType = EventTypeNone;
    double m_time = 0.0;                       // milliseconds
    std::vector<Vector3<double>> m_routePoints;  // [0] handed to the matcher, [1] matched
    std::vector<Vector3<double>> m_auxPoints;    // extra points of an event of type 2
    int32_t m_locationState = LocationStateSearching;
    int32_t m_triggerState = TriggerStateNone;
    double m_lastBLETime = 0.0;  // milliseconds
};

// The fix as the engine stores and publishes it.
struct LocationResult {
    LocationResult();

    // Scalar defaults back, geofence text length 0, two route points kept;
    // auxiliary points, geofence bytes and check-point text stay.
    void reset();

    double m_x = 0.0;  // longitude, degrees
    double m_y = 0.0;  // latitude, degrees
    float m_z = -1.0f;
    int32_t m_accuracy = 5;  // after a conversion from an event: its event type
    float m_heading = 0.0f;
    int32_t m_floor = -1;
    int32_t m_building = 0;
    uint8_t m_source = 0;  // the event's source cut to 8 bits
    int32_t m_locationState = LocationStateSearching;
    double m_time = 0.0;
    double m_lastBLETime = 0.0;
    int32_t m_weight = 5;
    float m_velocity = 5.0f;
    int32_t m_environmentState = 1;
    int32_t m_triggerState = TriggerStateNone;
    std::vector<Vector3<double>> m_routePoints;
    std::vector<Vector3<double>> m_auxPoints;
    char m_geofenceText[256] = {};  // JSON text, zero-filled behind it
    int32_t m_geofenceTextLength = 0;
    std::string m_checkPointResult;
};

// The result's accuracy receives the event type (the route matcher reads 3
// there as a fix after a filter reset); the event's accuracy is dropped.
void LocalizationEventArgsToLocationResult(const LocalizationEventArgs& event, LocationResult& result);
// The event's type and time are left as they are.
void LocationResultToLocalizationEventArgs(const LocationResult& result, LocalizationEventArgs& event);

// Collector of parsed samples.
class LocationData {
public:
    static LocationData* GetInstance();

    virtual ~LocationData() = default;

    virtual void StartParsing();
    virtual void FinishParsing();
    virtual void OnBeaconParsed(std::string id, int rssi);
    virtual void OnAccelerometerParsed(std::vector<float>& values);
    virtual void OnPressureParsed(float pressure);
    virtual void OnOrientationParsed(std::vector<float>& values);
    virtual void OnMagneticParsed(std::vector<float>& values);

    std::vector<MagneticScanInfo> m_magnetics;
    std::vector<PressureScanInfo> m_pressures;
    std::vector<OrientationScanInfo> m_orientations;
    std::vector<AccelerometerScanInfo> m_accelerometers;
    std::vector<BeaconScanInfo> m_beacons;

private:
    static LocationData* s_instance;
};

} // namespace tarvo

#endif
