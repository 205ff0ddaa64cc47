/*
 * Copies tuning records and fills them from an option set. Clone builds on CopyFrom, which
 * transfers the parameters field by field and leaves the base object's identity alone.
 * ParseFromConfigOptions overwrites a subset of the fields, and it does so only when the option
 * set declares itself in force.
 */
#include "LocationEngine/Wayfix_LocationConfig.h"

#include "LocationEngine/Wayfix_ConfigOptions.h"

namespace tarvo {

ConfigDataObject* ConfigDataObject::Clone()
{
    ConfigDataObject* copy = new ConfigDataObject();
    copy->CopyFrom(this);
    return copy;
}

void ConfigDataObject::CopyFrom(ConfigDataObject* other)
{
    // Copying a record onto itself would change nothing, so it returns early together with null.
    if (other == nullptr || other == this) {
        return;
    }
    // The fields are listed by hand because plain assignment would also carry the Object part. A
    // parameter added to the class has to be added here too, or regions and device models would
    // silently fail to pass it on.
    SMOOTH_NEAR = other->SMOOTH_NEAR;
    SMOOTH_FAR = other->SMOOTH_FAR;
    MIN_BLE_SCAN_RSSI = other->MIN_BLE_SCAN_RSSI;
    HASGEOFENCE = other->HASGEOFENCE;
    BLE_KALMAN_RESET_RSSI = other->BLE_KALMAN_RESET_RSSI;
    KALMAN_RESET_FREQ = other->KALMAN_RESET_FREQ;
    DETECT_ACTION_TIME = other->DETECT_ACTION_TIME;
    NEARBY_DISTANCE = other->NEARBY_DISTANCE;
    BLE_MAX_DIS = other->BLE_MAX_DIS;
    EKF = other->EKF;
    SPARE_FLAG_A = other->SPARE_FLAG_A;
    USEPDR = other->USEPDR;
    SPARE_FLAG_B = other->SPARE_FLAG_B;
    SPARE_FLAG_C = other->SPARE_FLAG_C;
    SPARE_FLAG_D = other->SPARE_FLAG_D;
    SPARE_FLAG_E = other->SPARE_FLAG_E;
    SPARE_FLAG_F = other->SPARE_FLAG_F;
    DESCRAMBLE_BEACON_ID = other->DESCRAMBLE_BEACON_ID;
    ZERO_BEACON_PREFIX = other->ZERO_BEACON_PREFIX;
    ZERO_BEACON_MAJOR = other->ZERO_BEACON_MAJOR;
    MAP_BOUNDS_IN_DEGREES = other->MAP_BOUNDS_IN_DEGREES;
    SPARE_FLAG_G = other->SPARE_FLAG_G;
    DAMP_SMOOTHING_WHEN_STILL = other->DAMP_SMOOTHING_WHEN_STILL;
    STEPLENGTH = other->STEPLENGTH;
    LOCATION_ALGORITHM = other->LOCATION_ALGORITHM;
    SQ = other->SQ;
    STEP_SENSE = other->STEP_SENSE;
    CONFIG_MODEL_NAME = other->CONFIG_MODEL_NAME;
    GEOFENCE_COLLIDE = other->GEOFENCE_COLLIDE;
    NAVI_SNAP_LINE_SQ = other->NAVI_SNAP_LINE_SQ;
    LOCATION_TIMEOUT_INTERVAL = other->LOCATION_TIMEOUT_INTERVAL;
    CHECKPOINT_TIMEOUT = other->CHECKPOINT_TIMEOUT;
}

void ConfigDataObject::ParseFromConfigOptions(IConfigOptions* options)
{
    // A zero flag leaves the record exactly as it was, defaults included.
    if (options == nullptr || options->GetOptionAsInteger32("IsOutConfig") == 0) {
        return;
    }
    // The reading order is kept: the option store inserts a default for every
    // key it is asked for.
    NEARBY_DISTANCE = static_cast<double>(options->GetOptionAsInteger32("NEARBY_DISTANCE"));
    STEPLENGTH = static_cast<float>(options->GetOptionAsFloat64("STEPLENGTH"));
    SMOOTH_NEAR = options->GetOptionAsFloat64("SMOOTH_NEAR");
    SMOOTH_FAR = options->GetOptionAsFloat64("SMOOTH_FAR");
    MIN_BLE_SCAN_RSSI = options->GetOptionAsInteger32("MIN_BLE_SCAN_RSSI");
    // Just the value 1 turns this on, whereas EKF below accepts any non-zero value: an option of 2
    // gives false here and true there.
    HASGEOFENCE = options->GetOptionAsInteger32("HASGEOFENCE") == 1;
    DETECT_ACTION_TIME = options->GetOptionAsInteger32("DETECT_ACTION_TIME");
    BLE_MAX_DIS = options->GetOptionAsInteger32("BLE_MAX_DIS");
    KALMAN_RESET_FREQ = options->GetOptionAsInteger32("KALMAN_RESET_FREQ");
    EKF = options->GetOptionAsInteger32("EKF") != 0;
    LOCATION_ALGORITHM = options->GetOptionAsText("LOCATION_ALGORITHM");
    BLE_KALMAN_RESET_RSSI = options->GetOptionAsInteger32("BLE_KALMAN_RESET_RSSI");
    SQ = static_cast<float>(options->GetOptionAsFloat64("SQ"));
    STEP_SENSE = static_cast<float>(options->GetOptionAsFloat64("STEP_SENSE"));
    LOCATION_TIMEOUT_INTERVAL = options->GetOptionAsInteger32("LOCATION_TIMEOUT_INTERVAL");
    // Parameters without a line in this method, such as USEPDR, GEOFENCE_COLLIDE and
    // NAVI_SNAP_LINE_SQ, keep their earlier values. Those that are read get assigned
    // unconditionally, so a key absent from the options still replaces its field with the store's
    // answer.
    CHECKPOINT_TIMEOUT = options->GetOptionAsInteger32("CHECKPOINT_TIMEOUT");
}

} // namespace tarvo
