#ifndef WAYFIX_SCANINFO_H
#define WAYFIX_SCANINFO_H

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "Utility/TarvoUtility_Vector3.h"

namespace tarvo {

// Kind codes carried in every sample record.
enum ScanInfoKind : int32_t {
    ScanKindWifi = 0,
    ScanKindBLE = 1,
    ScanKindSensor = 2,
    ScanKindAccelerometer = 3,
    ScanKindOrientation = 4,
    ScanKindMagnetic = 5,
    ScanKindPressure = 6,
    ScanKindGPS = 7,
};

// Common head of every sample record. The records are plain values without
// virtual functions: a heterogeneous list must delete each record as its own
// class (see OwnedScanInfo).
struct ScanInfo {
    int32_t m_id = 0;
    int32_t m_sourceValue1 = 0;  // carried unchanged from the producer
    int64_t m_timestamp = 0;     // milliseconds
    int32_t m_sourceValue2 = 0;  // carried unchanged from the producer
    int32_t m_kind = 0;

protected:
    void CopyHead(const ScanInfo& other, int32_t kind)
    {
        m_id = other.m_id;
        m_sourceValue1 = other.m_sourceValue1;
        m_timestamp = other.m_timestamp;
        m_sourceValue2 = other.m_sourceValue2;
        m_kind = kind;
    }
};

// One BLE sighting. The raw bytes are never owned: copies share them.
struct BeaconScanInfo : ScanInfo {
    BeaconScanInfo() { m_kind = ScanKindBLE; }

    // Replay copy: everything but the sample count; the kind is forced.
    void Copy(const BeaconScanInfo* other)
    {
        if (other == nullptr) {
            return;
        }
        CopyHead(*other, ScanKindBLE);
        m_name = other->m_name;
        m_key = other->m_key;
        m_beaconId = other->m_beaconId;
        m_rssi = other->m_rssi;
        m_reserved = other->m_reserved;
        m_rawBytes = other->m_rawBytes;
        m_idMode = other->m_idMode;
        m_fingerprintIndex = other->m_fingerprintIndex;
    }

    std::string m_name;      // advertiser name (recordings only)
    std::string m_key;       // key into the fingerprint data set
    std::string m_beaconId;  // 12 hex digits normally; compared byte for byte
    int32_t m_rssi = 0;      // dBm
    int32_t m_reserved = 0;
    float m_sampleCount = 0.0f;           // sightings summed into rssi by the BLE aggregation
    unsigned char* m_rawBytes = nullptr;  // owned by the producer
    int32_t m_idMode = 0;
    int32_t m_fingerprintIndex = -9999;  // -9999: not in the fingerprint data set
};

struct WifiScanInfo : ScanInfo {
    WifiScanInfo() { m_kind = ScanKindWifi; }

    void Copy(const WifiScanInfo* other)
    {
        if (other == nullptr) {
            return;
        }
        CopyHead(*other, ScanKindWifi);
        m_rawData = other->m_rawData;
    }

    std::string m_rawData;
};

// Base of the motion and position records; its values stay zero unless a
// producer writes them (pressure goes into x as well).
struct SensorScanInfo : ScanInfo {
    SensorScanInfo() { m_kind = ScanKindSensor; }

    Vector3<float> m_sensorValues;
};

struct AccelerometerScanInfo : SensorScanInfo {
    AccelerometerScanInfo() { m_kind = ScanKindAccelerometer; }

    void Copy(const AccelerometerScanInfo* other)
    {
        if (other == nullptr) {
            return;
        }
        CopyHead(*other, ScanKindAccelerometer);
        m_values = other->m_values;
    }

    Vector3<float> m_values;  // acceleration x, y, z
};

struct OrientationScanInfo : SensorScanInfo {
    OrientationScanInfo() { m_kind = ScanKindOrientation; }

    void Copy(const OrientationScanInfo* other)
    {
        if (other == nullptr) {
            return;
        }
        CopyHead(*other, ScanKindOrientation);
        m_values = other->m_values;
    }

    Vector3<float> m_values;  // x is the heading in degrees
};

struct MagneticScanInfo : SensorScanInfo {
    MagneticScanInfo() { m_kind = ScanKindMagnetic; }

    void Copy(const MagneticScanInfo* other)
    {
        if (other == nullptr) {
            return;
        }
        CopyHead(*other, ScanKindMagnetic);
        m_values = other->m_values;
    }

    Vector3<float> m_values;
};

struct PressureScanInfo : SensorScanInfo {
    PressureScanInfo() { m_kind = ScanKindPressure; }

    void Copy(const PressureScanInfo* other)
    {
        if (other == nullptr) {
            return;
        }
        CopyHead(*other, ScanKindPressure);
        m_pressure = other->m_pressure;
    }

    float m_pressure = 0.0f;
};

struct GPSScanInfo : SensorScanInfo {
    GPSScanInfo() { m_kind = ScanKindGPS; }
    explicit GPSScanInfo(const GPSScanInfo* other) : GPSScanInfo() { Copy(other); }

    void Copy(const GPSScanInfo* other)
    {
        if (other == nullptr) {
            return;
        }
        CopyHead(*other, ScanKindGPS);
        m_values = other->m_values;
        m_locationType = other->m_locationType;
    }

    Vector3<float> m_values;
    int32_t m_locationType = 0;
};

// A heap record held through its head. The records have no virtual
// destructor and their kind field is writable, so the deleter for the
// record's own class is fixed when the owner is made, from the static type.
using OwnedScanInfo = std::unique_ptr<ScanInfo, void (*)(ScanInfo*)>;

template <typename Record>
void DeleteScanInfoAs(ScanInfo* info)
{
    delete static_cast<Record*>(info);
}

template <typename Record>
OwnedScanInfo OwnScanInfo(Record* record)
{
    static_assert(std::is_base_of<ScanInfo, Record>::value, "a sample record");
    return OwnedScanInfo(record, &DeleteScanInfoAs<Record>);
}

} // namespace tarvo

#endif
