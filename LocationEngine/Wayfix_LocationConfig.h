#ifndef WAYFIX_LOCATIONCONFIG_H
#define WAYFIX_LOCATIONCONFIG_H

#include <cstdint>
#include <string>

#include "Utility/TarvoUtility_Object.h"

namespace tarvo {

class IConfigOptions;

// Tuning values of the positioning algorithms. The global record is
// Singleton<LocationConfig>; regions and device models keep their own copies
// which are copied over the global one when they come into force. Field names
// are those of the building configuration files.
class ConfigDataObject : public Object {
public:
    ConfigDataObject() = default;
    ConfigDataObject(const ConfigDataObject&) = default;
    ConfigDataObject& operator=(const ConfigDataObject&) = default;
    ~ConfigDataObject() override {}

    // A plain ConfigDataObject holding this record's values (never a
    // LocationConfig); the caller owns it. The Object part is not carried.
    ConfigDataObject* Clone();

    // Copies every parameter of other; kind, identifier and name stay.
    // A null other changes nothing.
    void CopyFrom(ConfigDataObject* other);

    // Reads the parameters from an option set, but only when its
    // "IsOutConfig" is non-zero.
    void ParseFromConfigOptions(IConfigOptions* options);

    double SMOOTH_NEAR = 0.4;
    double SMOOTH_FAR = 0.3;
    int32_t MIN_BLE_SCAN_RSSI = -86;
    bool HASGEOFENCE = true;
    int32_t BLE_KALMAN_RESET_RSSI = -69;
    int32_t KALMAN_RESET_FREQ = 4000;   // ms
    int64_t DETECT_ACTION_TIME = 5000;  // ms
    double NEARBY_DISTANCE = 100.0;     // m
    int32_t BLE_MAX_DIS = 8;            // m
    bool EKF = true;
    bool SPARE_FLAG_A = true;
    bool USEPDR = true;
    bool SPARE_FLAG_B = false;
    bool SPARE_FLAG_C = false;
    bool SPARE_FLAG_D = false;
    bool SPARE_FLAG_E = false;
    bool SPARE_FLAG_F = false;
    bool DESCRAMBLE_BEACON_ID = false;
    bool ZERO_BEACON_PREFIX = false;
    bool ZERO_BEACON_MAJOR = false;
    bool MAP_BOUNDS_IN_DEGREES = false;
    bool SPARE_FLAG_G = false;
    bool DAMP_SMOOTHING_WHEN_STILL = true;
    float STEPLENGTH = 0.54f;  // m
    std::string LOCATION_ALGORITHM = "ble_cp_tri";
    float SQ = 0.5f;
    float STEP_SENSE = 1.2f;
    std::string CONFIG_MODEL_NAME;
    bool GEOFENCE_COLLIDE = true;
    double NAVI_SNAP_LINE_SQ = 1.0;
    int32_t LOCATION_TIMEOUT_INTERVAL = 999990000;  // ms
    int32_t CHECKPOINT_TIMEOUT = 30000;             // ms
};

// The process-wide record in force: Singleton<LocationConfig>::Instance().
class LocationConfig : public ConfigDataObject {
public:
    LocationConfig() = default;
    ~LocationConfig() override {}
};

} // namespace tarvo

#endif
