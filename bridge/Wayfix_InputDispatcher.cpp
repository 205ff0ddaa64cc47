#include "bridge/Wayfix_InputDispatcher.h"

#include <flatbuffers/flatbuffers.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "Beacon_generated.h"
#include "LocationEngine/Wayfix_LocalizationFramework.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "Result_generated.h"
#include "Sensors_generated.h"
#include "Utility/TarvoUtility_LocationMath.h"
#include "Utility/TarvoUtility_Thread.h"
#include "bridge/Wayfix_FrameworkExports.h"
#include "bridge/Wayfix_LentBatch.h"

namespace tarvo {

namespace {

const size_t kScalarAlignment = 8;  // the widest scalar of the schemas
// Caps the point count reported to the host: 250 points in the result are reported, and written,
// as 100.
const int kMaxAuxPoints = 100;
const size_t kGeofenceBytes = sizeof(LocationResult::m_geofenceText);

// A copy of the bytes on an 8-byte boundary: on the stack for the usual
// sizes, on the heap beyond. Not zeroed first: the copy overwrites every byte
// that is read.
class AlignedCopy {
public:
    // Rounds the length up to whole words: 13 bytes take 2 words. 4096 bytes make exactly 512
    // words and still fit on the stack; 4097 need 513 and go to the heap.
    AlignedCopy(const void* bytes, size_t length) : m_data(m_local)
    {
        const size_t words = (length + kScalarAlignment - 1) / kScalarAlignment;
        if (words > kLocalWords) {
            m_heap.reset(new uint64_t[words]);
            m_data = m_heap.get();
        }
        std::memcpy(m_data, bytes, length);
    }
    // m_data may point into the object's own m_local, so a memberwise copy would keep pointing
    // into the original.
    AlignedCopy(const AlignedCopy&) = delete;
    AlignedCopy& operator=(const AlignedCopy&) = delete;

    uint8_t* Data() { return reinterpret_cast<uint8_t*>(m_data); }

private:
    static constexpr size_t kLocalWords = 512;  // 4 KB
    uint64_t m_local[kLocalWords];
    std::unique_ptr<uint64_t[]> m_heap;
    uint64_t* m_data;
};

// FlatBuffers reads scalars in place. The verifier checks their alignment
// relative to the buffer's start only, so a host buffer that does not start
// on an 8-byte boundary is read from an aligned copy.
class AlignedBuffer {
public:
    AlignedBuffer(void* bytes, size_t length) : m_length(length), m_data(static_cast<uint8_t*>(bytes))
    {
        // An aligned buffer is used in place, without a copy, so the host's bytes must stay valid
        // and unchanged while this object is read.
        if (reinterpret_cast<uintptr_t>(bytes) % kScalarAlignment != 0) {
            // emplace builds the copy inside the optional, which is needed because AlignedCopy can
            // be neither copied nor moved. Its heap block and local words then last as long as
            // this object.
            m_data = m_copy.emplace(bytes, length).Data();
        }
    }

    uint8_t* Data() { return m_data; }
    size_t Length() const { return m_length; }

private:
    size_t m_length;
    uint8_t* m_data;
    std::optional<AlignedCopy> m_copy;
};

// Writes scalars into the host's table at the positions they have in the
// verified image of it; absent fields are skipped, nothing is added or
// resized. Byte copies, so the host's buffer needs no alignment.
class ResultTableWriter {
public:
    ResultTableWriter(uint8_t* host, const uint8_t* image)
        : m_host(host), m_image(image), m_table(flatbuffers::GetRoot<flatbuffers::Table>(image))
    {
    }

    // T has to match the schema's type for the field: sizeof(T) bytes are written, and a wider
    // type would spill into whatever lies next to it.
    template <typename T>
    void Scalar(flatbuffers::voffset_t field, T value)
    {
        if (const uint8_t* at = m_table->GetAddressOf(field)) {
            At<T>(at, value);
        }
    }

    // The position carries over as an offset: a field 40 bytes into the image is written 40 bytes
    // into the host's buffer. at must therefore point into the image, never into the host's
    // memory. FlatBuffers stores scalars little-endian, hence the conversion first.
    template <typename T>
    void At(const uint8_t* at, T value)
    {
        const T little = flatbuffers::EndianScalar(value);
        std::memcpy(m_host + (at - m_image), &little, sizeof little);
    }

    // Does no range check of its own; the caller keeps count within the verified field that at
    // points to.
    void Bytes(const uint8_t* at, const void* bytes, size_t count)
    {
        std::memcpy(m_host + (at - m_image), bytes, count);
    }

private:
    uint8_t* m_host;
    const uint8_t* m_image;
    const flatbuffers::Table* m_table;
};

// A null buffer, a length of 0 and one beyond what FlatBuffers can address
// are refused before the verifier sees them.
bool UsableInput(const void* bytes, size_t length)
{
    return bytes != nullptr && length > 0 && length < FLATBUFFERS_MAX_BUFFER_SIZE;
}

// Reads the value table without a test, so DecodeMotion must have ruled out a null one before
// calling.
template <typename Record>
void FillMotion(Record& record, const Sensors::SensorData& element)
{
    const Sensors::Vector3* value = element.value();
    record.m_timestamp = element.time();
    record.m_values = Vector3<float>(value->x(), value->y(), value->z());
}

// A pressure reading travels in the x component of the same table as the other sensors; y and z
// are ignored. It is stored twice, as the pressure and as x of the sensor values.
template <>
void FillMotion<PressureScanInfo>(PressureScanInfo& record, const Sensors::SensorData& element)
{
    record.m_timestamp = element.time();
    record.m_pressure = element.value()->x();
    record.m_sensorValues.x = record.m_pressure;
}

// NaN or infinity in a sample would become the published heading or spread
// through the filters.
template <typename Record>
bool FiniteMotion(const Record& record)
{
    return std::isfinite(record.m_values.x) && std::isfinite(record.m_values.y) && std::isfinite(record.m_values.z);
}

template <>
bool FiniteMotion<PressureScanInfo>(const PressureScanInfo& record)
{
    return std::isfinite(record.m_pressure);
}

// Types 1, 3, 4 and 5: every element and its value table must be there, or
// nothing of the buffer is delivered. Samples with values that are not
// finite are left out.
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
    LentBatch<Record> batch;
    std::vector<Record>& samples = batch.Get();
    samples.reserve(items->size());
    for (flatbuffers::uoffset_t i = 0; i < items->size(); ++i) {
        const Sensors::SensorData* element = items->Get(i);
        if (element == nullptr || element->value() == nullptr) {
            return 1;
        }
        Record record;
        FillMotion(record, *element);
        if (FiniteMotion(record)) {
            samples.push_back(record);
        }
    }
    return deliver(samples);
}


// The Send methods are inherited from this base template, and a pointer to an inherited member has
// the base's type; that is why the parameter names the base and not LocalizationFramework.
template <typename Record>
int Deliver(std::vector<Record>& samples,
            void (SensorEventsSourceImpl<SharedObjectImpl<ILocalizationFramework>>::*send)(std::vector<Record>&))
{
    // Looked up for each batch and not kept, since finalize deletes the engine and a later
    // initialize makes another.
    LocalizationFramework* framework = ExportedFramework();
    if (framework == nullptr) {
        return 1;
    }
    (framework->*send)(samples);
    return 0;
}

} // namespace

// Indexed by version, then by type - 1. Row 0 only fills the place of version 0, so callers must
// refuse that version, and types outside 1 to 5, before they index. The order of row 1 defines the
// type numbers.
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

// Differs from the motion decoders in that a weak sighting is skipped while the rest goes on; a
// null element still refuses the whole buffer. If all sightings are weak, an empty batch is
// delivered.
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
    // Read once before the loop, so one floor holds for the whole buffer.
    const int rssiFloor = Singleton<LocationConfig>::Instance()->MIN_BLE_SCAN_RSSI;
    LentBatch<BeaconScanInfo> batch;
    std::vector<BeaconScanInfo>& scans = batch.Get();
    scans.reserve(items->size());
    for (flatbuffers::uoffset_t i = 0; i < items->size(); ++i) {
        const Beacon::BeaconScanData* element = items->Get(i);
        if (element == nullptr) {
            return 1;
        }
        // Tested before the record is added, so a skipped sighting leaves no blank entry. A
        // reading equal to the floor is kept, as in the scalar beacon calls.
        if (element->rssi() < rssiFloor) {
            continue;
        }
        scans.emplace_back();
        BeaconScanInfo& scan = scans.back();
        // The address is an optional field. Without it the sighting is still delivered, with the
        // id that GetBeaconMac makes of no text.
        const flatbuffers::String* mac = element->mac();
        // Cut straight from the buffer: no copy of the text first.
        scan.m_beaconId = mac != nullptr ? LocationMath::GetBeaconMac(mac->c_str(), mac->size(), idMode)
                                         : LocationMath::GetBeaconMac(nullptr, 0, idMode);
        // The buffer form takes the id as key as well, like the raw-byte scalar call.
        scan.m_key = scan.m_beaconId;
        scan.m_rssi = element->rssi();
        scan.m_timestamp = element->time();
    }
    return inner_update_beacons(scans);
}

// Fills a table that the host has built beforehand with all the fields it wants and room for the
// array and the name. A refusal gives 1 before the first write, so the host's buffer is then
// unchanged.
int WriteLocalizationResult(LocalizationFramework* framework, void* buffer, int length)
{
    // The sign is tested first because a negative length would wrap to a huge size in the cast.
    if (length <= 0 || !UsableInput(buffer, static_cast<size_t>(length))) {
        return 1;
    }
    // Field positions come from a copy that stays as verified. Resolved from
    // the host's buffer itself, a crafted table whose fields overlap its own
    // vtable would move the later fields out of bounds with the first writes.
    AlignedCopy copy(buffer, static_cast<size_t>(length));
    const uint8_t* image = copy.Data();
    flatbuffers::Verifier verifier(image, static_cast<size_t>(length));
    if (!Result::VerifyLocalizationResultBuffer(verifier) || framework == nullptr) {
        return 1;
    }
    ResultTableWriter out(static_cast<uint8_t*>(buffer), image);
    const LocationResult& fix = framework->GetLocationResult();
    using R = Result::LocalizationResult;
    // This is the uptime at the moment of writing, not the time of the fix, so two calls on the
    // same fix can differ here.
    out.Scalar<int64_t>(R::VT_TIME, RuntimeClock().UptimeMills());
    out.Scalar<double>(R::VT_X, fix.m_x);
    out.Scalar<double>(R::VT_Y, fix.m_y);
    out.Scalar<float>(R::VT_Z, fix.m_z);
    out.Scalar<int32_t>(R::VT_BUILDINGID, fix.m_building);
    out.Scalar<int32_t>(R::VT_FLOORID, fix.m_floor);
    out.Scalar<int32_t>(R::VT_ACCURACY, fix.m_accuracy);
    out.Scalar<float>(R::VT_HEADING, fix.m_heading);
    out.Scalar<float>(R::VT_VELOCITY, fix.m_velocity);
    out.Scalar<int32_t>(R::VT_WEIGHT, fix.m_weight);
    out.Scalar<int32_t>(R::VT_ERRORCODE, 0);
    out.Scalar<int32_t>(R::VT_ENVIRONMENTSTATE, fix.m_environmentState);
    out.Scalar<int32_t>(R::VT_SOURCE, static_cast<int32_t>(fix.m_source));
    // The first route point fills the REAL pair and the second the TARGET pair. With fewer points
    // the fields keep what the host had in them, so a reused buffer can still show an earlier
    // pair.
    if (fix.m_routePoints.size() > 0) {
        out.Scalar<double>(R::VT_REALX, fix.m_routePoints[0].x);
        out.Scalar<double>(R::VT_REALY, fix.m_routePoints[0].y);
    }
    if (fix.m_routePoints.size() > 1) {
        out.Scalar<double>(R::VT_TARGETX, fix.m_routePoints[1].x);
        out.Scalar<double>(R::VT_TARGETY, fix.m_routePoints[1].y);
    }
    out.Scalar<int32_t>(R::VT_LOCATIONSTATE, fix.m_locationState);
    out.Scalar<int32_t>(R::VT_TRIGGERSTATE, fix.m_triggerState);
    out.Scalar<double>(R::VT_LASTBLEUPATETIMESTAMP, fix.m_lastBLETime);

    const R* table = Result::GetLocalizationResult(image);
    const int count = std::min(static_cast<int>(fix.m_auxPoints.size()), kMaxAuxPoints);
    out.Scalar<int32_t>(R::VT_AUXPOINTARRAYCOUNT, count);
    // The array is laid out flat, three doubles to a point, and is never enlarged. With 7 slots,
    // point 2 covers positions 6 to 8: its x is written at 6, while y and z have no slot and are
    // dropped.
    if (const flatbuffers::Vector<double>* aux = table->AuxPointArray()) {
        for (int i = 0; i < count; ++i) {
            const Vector3<double>& point = fix.m_auxPoints[static_cast<size_t>(i)];
            const double coordinates[3] = {point.x, point.y, point.z};
            for (flatbuffers::uoffset_t k = 0; k < 3; ++k) {
                const flatbuffers::uoffset_t position = static_cast<flatbuffers::uoffset_t>(3 * i) + k;
                if (position < aux->size()) {
                    // Data() is a byte pointer, so the element index has to be scaled by the size
                    // of a double.
                    out.At<double>(aux->Data() + position * sizeof(double), coordinates[k]);
                }
            }
        }
    }
    if (const flatbuffers::String* name = table->GeofenceName()) {
        // Bounded by both sides: the host's string must not be overrun, nor the source array read
        // past its end. The string's stored length is left alone, so the host's placeholder
        // decides how much of the name can fit.
        const flatbuffers::uoffset_t n = std::min<flatbuffers::uoffset_t>(name->size(), kGeofenceBytes);
        out.Bytes(name->Data(), fix.m_geofenceText, n);
    }
    return 0;
}

} // namespace tarvo
