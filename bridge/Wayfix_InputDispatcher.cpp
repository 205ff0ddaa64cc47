#include "bridge/Wayfix_InputDispatcher.h"

#include <flatbuffers/flatbuffers.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Beacon_generated.h"
#include "LocationEngine/Wayfix_Interim.h"
#include "LocationEngine/Wayfix_LocalizationFramework.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "Result_generated.h"
#include "Sensors_generated.h"
#include "Utility/TarvoUtility_Thread.h"
#include "bridge/Wayfix_FrameworkExports.h"

namespace tarvo {

namespace {

const size_t kScalarAlignment = 8;  // the widest scalar of the schemas
const int kMaxAuxPoints = 100;
const size_t kGeofenceBytes = sizeof(LocationResult::m_geofenceText);

// FlatBuffers reads and writes scalars in place. The verifier checks their
// alignment relative to the buffer's start only, so a host buffer that does
// not start on an 8-byte boundary is worked on in an aligned copy (written
// back by Commit for the result table).
class AlignedBuffer {
public:
    AlignedBuffer(void* bytes, size_t length) : m_host(static_cast<uint8_t*>(bytes)), m_length(length)
    {
        if (reinterpret_cast<uintptr_t>(bytes) % kScalarAlignment == 0) {
            m_data = m_host;
        } else {
            m_copy.resize((length + kScalarAlignment - 1) / kScalarAlignment);
            std::memcpy(m_copy.data(), bytes, length);
            m_data = reinterpret_cast<uint8_t*>(m_copy.data());
        }
    }

    uint8_t* Data() { return m_data; }
    size_t Length() const { return m_length; }

    void Commit()
    {
        if (m_data != m_host) {
            std::memcpy(m_host, m_data, m_length);
        }
    }

private:
    uint8_t* m_host;
    size_t m_length;
    uint8_t* m_data;
    std::vector<uint64_t> m_copy;
};

// A null buffer, a length of 0 and one beyond what FlatBuffers can address
// are refused before the verifier sees them.
bool UsableInput(const void* bytes, size_t length)
{
    return bytes != nullptr && length > 0 && length < FLATBUFFERS_MAX_BUFFER_SIZE;
}

template <typename Record>
void FillMotion(Record& record, const Sensors::SensorData& element)
{
    const Sensors::Vector3* value = element.value();
    record.m_timestamp = element.time();
    record.m_values = Vector3<float>(value->x(), value->y(), value->z());
}

template <>
void FillMotion<PressureScanInfo>(PressureScanInfo& record, const Sensors::SensorData& element)
{
    record.m_timestamp = element.time();
    record.m_pressure = element.value()->x();
    record.m_sensorValues.x = record.m_pressure;
}

// Types 1, 3, 4 and 5: every element and its value table must be there, or
// nothing of the buffer is delivered.
template <typename Record>
int DecodeMotion(void* bytes, unsigned length, int (*deliver)(std::vector<Record>&))
{
    if (!UsableInput(bytes, length)) {
        return 1;
    }
    AlignedBuffer input(bytes, length);
    flatbuffers::Verifier verifier(input.Data(), input.Length());
    if (!Sensors::VerifySensorDataArrayBuffer(verifier)) {
        return 1;
    }
    const auto* items = Sensors::GetSensorDataArray(input.Data())->item();
    if (items == nullptr) {
        return 1;
    }
    std::vector<Record> samples;
    samples.reserve(items->size());
    for (flatbuffers::uoffset_t i = 0; i < items->size(); ++i) {
        const Sensors::SensorData* element = items->Get(i);
        if (element == nullptr || element->value() == nullptr) {
            return 1;
        }
        Record record;
        FillMotion(record, *element);
        samples.push_back(record);
    }
    return deliver(samples);
}

template <typename Record>
int Deliver(std::vector<Record>& samples,
            void (SensorEventsSourceImpl<SharedObjectImpl<ILocalizationFramework>>::*send)(std::vector<Record>&))
{
    LocalizationFramework* framework = ExportedFramework();
    if (framework == nullptr) {
        return 1;
    }
    (framework->*send)(samples);
    return 0;
}

} // namespace

const InputDecoder inputs_dispatcher[2][5] = {
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {dispatch_accelerometers_flatbuffers, dispatch_beacons_flatbuffers, dispatch_orientations_flatbuffers,
     dispatch_barometers_flatbuffers, dispatch_magnetics_flatbuffers},
};

int inner_update_beacons(std::vector<BeaconScanInfo>& scans)
{
    return Deliver(scans, &LocalizationFramework::SendBLEScanUpdatedEvents);
}

int inner_update_accelerometer(std::vector<AccelerometerScanInfo>& samples)
{
    return Deliver(samples, &LocalizationFramework::SendAccelerometerUpdatedEvents);
}

int inner_update_orientation(std::vector<OrientationScanInfo>& samples)
{
    return Deliver(samples, &LocalizationFramework::SendOrientationUpdatedEvents);
}

int inner_update_pressure(std::vector<PressureScanInfo>& samples)
{
    return Deliver(samples, &LocalizationFramework::SendBarometerUpdatedEvents);
}

int inner_update_magnetics(std::vector<MagneticScanInfo>& samples)
{
    return Deliver(samples, &LocalizationFramework::SendMagneticsUpdatedEvents);
}

int dispatch_accelerometers_flatbuffers(unsigned version, void* bytes, unsigned length, int idMode)
{
    (void)version;
    (void)idMode;
    return DecodeMotion<AccelerometerScanInfo>(bytes, length, inner_update_accelerometer);
}

int dispatch_orientations_flatbuffers(unsigned version, void* bytes, unsigned length, int idMode)
{
    (void)version;
    (void)idMode;
    return DecodeMotion<OrientationScanInfo>(bytes, length, inner_update_orientation);
}

int dispatch_barometers_flatbuffers(unsigned version, void* bytes, unsigned length, int idMode)
{
    (void)version;
    (void)idMode;
    return DecodeMotion<PressureScanInfo>(bytes, length, inner_update_pressure);
}

int dispatch_magnetics_flatbuffers(unsigned version, void* bytes, unsigned length, int idMode)
{
    (void)version;
    (void)idMode;
    return DecodeMotion<MagneticScanInfo>(bytes, length, inner_update_magnetics);
}

int dispatch_beacons_flatbuffers(unsigned version, void* bytes, unsigned length, int idMode)
{
    (void)version;
    if (!UsableInput(bytes, length)) {
        return 1;
    }
    AlignedBuffer input(bytes, length);
    flatbuffers::Verifier verifier(input.Data(), input.Length());
    if (!Beacon::VerifyBeaconScanDataArrayBuffer(verifier)) {
        return 1;
    }
    const auto* items = Beacon::GetBeaconScanDataArray(input.Data())->item();
    if (items == nullptr) {
        return 1;
    }
    const int rssiFloor = Singleton<LocationConfig>::Instance()->MIN_BLE_SCAN_RSSI;
    std::vector<BeaconScanInfo> scans;
    scans.reserve(items->size());
    for (flatbuffers::uoffset_t i = 0; i < items->size(); ++i) {
        const Beacon::BeaconScanData* element = items->Get(i);
        if (element == nullptr) {
            return 1;
        }
        if (element->rssi() < rssiFloor) {
            continue;
        }
        scans.emplace_back();
        BeaconScanInfo& scan = scans.back();
        const flatbuffers::String* mac = element->mac();
        scan.m_beaconId = InterimBeaconMac(mac != nullptr ? mac->str() : std::string(), idMode);
        scan.m_key = scan.m_beaconId;
        scan.m_rssi = element->rssi();
        scan.m_timestamp = element->time();
    }
    return inner_update_beacons(scans);
}

int WriteLocalizationResult(LocalizationFramework* framework, void* buffer, int length)
{
    if (length <= 0 || !UsableInput(buffer, static_cast<size_t>(length))) {
        return 1;
    }
    AlignedBuffer table(buffer, static_cast<size_t>(length));
    flatbuffers::Verifier verifier(table.Data(), table.Length());
    if (!Result::VerifyLocalizationResultBuffer(verifier) || framework == nullptr) {
        return 1;
    }
    const LocationResult& fix = framework->GetLocationResult();
    Result::LocalizationResult* out = Result::GetMutableLocalizationResult(table.Data());
    // Absent fields are skipped by the mutators: nothing is added or resized.
    out->mutate_Time(RuntimeClock().UptimeMills());
    out->mutate_X(fix.m_x);
    out->mutate_Y(fix.m_y);
    out->mutate_Z(fix.m_z);
    out->mutate_BuildingId(fix.m_building);
    out->mutate_FloorId(fix.m_floor);
    out->mutate_Accuracy(fix.m_accuracy);
    out->mutate_Heading(fix.m_heading);
    out->mutate_Velocity(fix.m_velocity);
    out->mutate_Weight(fix.m_weight);
    out->mutate_ErrorCode(0);
    out->mutate_EnvironmentState(fix.m_environmentState);
    out->mutate_Source(static_cast<int32_t>(fix.m_source));
    if (fix.m_routePoints.size() > 0) {
        out->mutate_RealX(fix.m_routePoints[0].x);
        out->mutate_RealY(fix.m_routePoints[0].y);
    }
    if (fix.m_routePoints.size() > 1) {
        out->mutate_TargetX(fix.m_routePoints[1].x);
        out->mutate_TargetY(fix.m_routePoints[1].y);
    }
    out->mutate_LocationState(fix.m_locationState);
    out->mutate_TriggerState(fix.m_triggerState);
    out->mutate_LastBleUpateTimeStamp(fix.m_lastBLETime);

    const int count = std::min(static_cast<int>(fix.m_auxPoints.size()), kMaxAuxPoints);
    out->mutate_AuxPointArrayCount(count);
    if (flatbuffers::Vector<double>* aux = out->mutable_AuxPointArray()) {
        for (int i = 0; i < count; ++i) {
            const Vector3<double>& point = fix.m_auxPoints[static_cast<size_t>(i)];
            const double coordinates[3] = {point.x, point.y, point.z};
            for (flatbuffers::uoffset_t k = 0; k < 3; ++k) {
                const flatbuffers::uoffset_t position = static_cast<flatbuffers::uoffset_t>(3 * i) + k;
                if (position < aux->size()) {
                    aux->Mutate(position, coordinates[k]);
                }
            }
        }
    }
    if (flatbuffers::String* name = out->mutable_GeofenceName()) {
        const flatbuffers::uoffset_t n = std::min<flatbuffers::uoffset_t>(name->size(), kGeofenceBytes);
        for (flatbuffers::uoffset_t j = 0; j < n; ++j) {
            name->Mutate(j, fix.m_geofenceText[j]);
        }
    }
    table.Commit();
    return 0;
}

} // namespace tarvo
