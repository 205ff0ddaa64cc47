/*
 * Feeds FlatBuffers byte buffers through the exported dispatch call and checks which record
 * batches reach the engine's listeners, then checks the opposite direction, where a published fix
 * is written into a result table owned by the host. The fixture starts the engine and registers
 * one recorder on five sources, so a test dispatches bytes and reads the copied batches back. The
 * engine is shared process state: fixture tests initialize and finalize it, and the one test
 * outside the fixture depends on none being left. A return of 0 means accepted and 1 refused, and
 * several refusals are also checked for leaving no trace.
 */
#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_LocalizationFramework.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "Beacon_generated.h"
#include "Result_generated.h"
#include "Sensors_generated.h"
#include "bridge/Wayfix_FrameworkExports.h"
#include "bridge/Wayfix_InputDispatcher.h"
#include "bridge/wayfix_framework.h"
#include "support/EngineRoadFixture.h"

using namespace tarvo;
using sitepos_test::BeaconBatch;
using sitepos_test::FlatBytes;
using sitepos_test::MotionBatch;
using sitepos_test::ReadResult;
using sitepos_test::ResultFields;
using sitepos_test::ResultTable;

namespace {

// Codes for the first argument of the dispatch call. The enum is unscoped over unsigned, so its
// values convert to that parameter without a cast; 0 and 6, just outside the range, serve as
// refused types below.
enum InputType : unsigned { kAccelerometer = 1, kBeacon = 2, kOrientation = 3, kBarometer = 4, kMagnetic = 5 };

// Records every batch that reaches the engine's sources.
class Recorder : public IBLEScanEventsListener,
                 public IAccelerometerEventsListener,
                 public IOrientationEventsListener,
                 public IBarometerEventsListener,
                 public IMagneticsEventsListener {
public:
    // The callbacks get a reference to the dispatcher's batch, so each one stores a copy that can
    // still be read after the delivery has returned.
    void OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans) override { beacons.push_back(scans); }
    void OnAccelerometerUpdated(std::vector<AccelerometerScanInfo>& s) override { accelerometer.push_back(s); }
    void OnOrientationUpdated(std::vector<OrientationScanInfo>& s) override { orientation.push_back(s); }
    void OnBarometerUpdated(std::vector<PressureScanInfo>& s) override { pressure.push_back(s); }
    void OnMagneticsUpdated(std::vector<MagneticScanInfo>& s) override { magnetic.push_back(s); }

    // Counts deliveries, not records: an empty batch adds one. A total of 0 therefore means that
    // none of the five callbacks ran.
    size_t Batches() const
    {
        return beacons.size() + accelerometer.size() + orientation.size() + pressure.size() + magnetic.size();
    }

    // The outer index is the delivery in order of arrival, the inner index the record within it.
    std::vector<std::vector<BeaconScanInfo>> beacons;
    std::vector<std::vector<AccelerometerScanInfo>> accelerometer;
    std::vector<std::vector<OrientationScanInfo>> orientation;
    std::vector<std::vector<PressureScanInfo>> pressure;
    std::vector<std::vector<MagneticScanInfo>> magnetic;
};

// An engine that is initialized but not launched, with the recorder on every source.
class InputDispatcherTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, so no test runs against an engine that
    // did not start.
    void SetUp() override
    {
        ASSERT_EQ(wayfix_framework_initialize(), 0);
        LocalizationFramework* engine = ExportedFramework();
        engine->AddBLEScanEventsListener(&m_recorder);
        engine->AddAccelerometerEventsListener(&m_recorder);
        engine->AddOrientationEventsListener(&m_recorder);
        engine->AddBarometerEventsListener(&m_recorder);
        engine->AddMagneticsEventsListener(&m_recorder);
    }
    // Runs before the fixture's members are destroyed, so the engine is finalized while the
    // recorder it points to still exists. It also leaves no engine behind, which the test without
    // one needs.
    void TearDown() override { wayfix_framework_finalize(); }

    // Takes the bytes by value: the exported call wants a mutable pointer, and a copy lets a
    // caller pass a const batch and use it again for the next type. Version 1 and the full length
    // are fixed here; tests that vary them call the export directly.
    static int Dispatch(unsigned type, FlatBytes bytes, int idMode = 2)
    {
        return wayfix_framework_dispatch_inputs(type, 1, bytes.data(), static_cast<unsigned>(bytes.size()), idMode);
    }

    Recorder m_recorder;
};

} // namespace

// With the floor at -86, the sightings at -90, -80, -70 and -86 lose only the first, so the
// records with timestamps 20, 30 and 40 arrive in that order.
TEST_F(InputDispatcherTest, BeaconSightingsBelowTheFloorAreDroppedAndTheRestKeepBufferOrder)
{
    // The expected records depend on this floor. If the configured value changes, the test stops
    // here instead of failing on batch sizes.
    ASSERT_EQ(Singleton<LocationConfig>::Instance()->MIN_BLE_SCAN_RSSI, -86);
    EXPECT_EQ(Dispatch(kBeacon, BeaconBatch({{"A00000000001ffff", -90, 10},
                                             {"A00000000002ffff", -80, 20},
                                             {"A00000000003ffff", -70, 30},
                                             {"A00000000004ffff", -86, 40}})),
              0);
    ASSERT_EQ(m_recorder.beacons.size(), 1u);
    const std::vector<BeaconScanInfo>& batch = m_recorder.beacons[0];
    ASSERT_EQ(batch.size(), 3u);
    // The 16-character text put into the buffer comes out as 12 characters, without its trailing
    // ffff.
    EXPECT_EQ(batch[0].m_beaconId, "A00000000002");
    EXPECT_EQ(batch[0].m_key, "A00000000002");
    EXPECT_EQ(batch[0].m_rssi, -80);
    EXPECT_EQ(batch[0].m_timestamp, 20);
    EXPECT_EQ(batch[0].m_idMode, 0);  // the FlatBuffers road leaves it at 0
    EXPECT_EQ(batch[1].m_beaconId, "A00000000003");
    EXPECT_EQ(batch[2].m_rssi, -86);  // equal to the floor: kept

    // All below the floor: an empty batch is still delivered.
    EXPECT_EQ(Dispatch(kBeacon, BeaconBatch({{"A00000000001ffff", -99, 10}})), 0);
    ASSERT_EQ(m_recorder.beacons.size(), 2u);
    EXPECT_TRUE(m_recorder.beacons[1].empty());

    // A sighting without a mac gives the empty identifier.
    flatbuffers::FlatBufferBuilder builder;
    // An offset of 0 leaves the mac out of the table, so a reader gets a null string. The strength
    // of -60 is above the floor, so the sighting is kept and the missing text is what gets tested.
    std::vector<flatbuffers::Offset<Beacon::BeaconScanData>> items = {
        Beacon::CreateBeaconScanData(builder, 5, 0, -60)};
    builder.Finish(Beacon::CreateBeaconScanDataArray(builder, builder.CreateVector(items)));
    EXPECT_EQ(Dispatch(kBeacon, FlatBytes(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize())),
              0);
    ASSERT_EQ(m_recorder.beacons.size(), 3u);
    ASSERT_EQ(m_recorder.beacons[2].size(), 1u);
    EXPECT_EQ(m_recorder.beacons[2][0].m_beaconId, "");
}

// The same bytes go out under four type codes. The layout is shared, so the type argument alone
// decides which record is built and which listener gets it.
TEST_F(InputDispatcherTest, MotionSamplesBecomeRecordsOfTheirKind)
{
    // All values are exact in binary floating point, so the comparisons below need no tolerance.
    const FlatBytes batch = MotionBatch({{100, 1.5f, 7.0f, 9.0f}, {200, -2.0f, 0.5f, 0.25f}});
    for (unsigned type : {kAccelerometer, kOrientation, kBarometer, kMagnetic}) {
        EXPECT_EQ(Dispatch(type, batch), 0) << type;
    }
    ASSERT_EQ(m_recorder.accelerometer.size(), 1u);
    ASSERT_EQ(m_recorder.accelerometer[0].size(), 2u);
    EXPECT_EQ(m_recorder.accelerometer[0][1].m_timestamp, 200);
    EXPECT_EQ(m_recorder.accelerometer[0][1].m_values, Vector3<float>(-2.0f, 0.5f, 0.25f));
    EXPECT_EQ(m_recorder.accelerometer[0][1].m_kind, ScanKindAccelerometer);
    ASSERT_EQ(m_recorder.orientation.size(), 1u);
    EXPECT_EQ(m_recorder.orientation[0][0].m_values, Vector3<float>(1.5f, 7.0f, 9.0f));
    ASSERT_EQ(m_recorder.magnetic.size(), 1u);
    EXPECT_EQ(m_recorder.magnetic[0][0].m_values, Vector3<float>(1.5f, 7.0f, 9.0f));
    // Pressure: x only, also into the base values.
    ASSERT_EQ(m_recorder.pressure.size(), 1u);
    EXPECT_EQ(m_recorder.pressure[0][0].m_pressure, 1.5f);
    // The sample carried 7 and 9 in y and z, so the zeros show that these were dropped, not that
    // they were missing from the input.
    EXPECT_EQ(m_recorder.pressure[0][0].m_sensorValues, Vector3<float>(1.5f, 0.0f, 0.0f));

    // An empty item vector delivers an empty batch.
    EXPECT_EQ(Dispatch(kOrientation, MotionBatch({})), 0);
    // The loop above made the first orientation delivery, so the empty batch is the second.
    // Skipping empty vectors would leave the count at 1.
    ASSERT_EQ(m_recorder.orientation.size(), 2u);
    EXPECT_TRUE(m_recorder.orientation[1].empty());
}

// Each row differs from acceptable input in one respect, and a single check at the end covers all
// of them.
TEST_F(InputDispatcherTest, InputThatIsRefusedDeliversNothing)
{
    // Missing item vector; an element without its value table in the middle.
    flatbuffers::FlatBufferBuilder noItems;
    // Without an offset argument the vector field is absent. That differs from a vector that is
    // present but empty, which the previous test shows to be accepted.
    noItems.Finish(Sensors::CreateSensorDataArray(noItems));
    const FlatBytes withoutItems(noItems.GetBufferPointer(), noItems.GetBufferPointer() + noItems.GetSize());
    flatbuffers::FlatBufferBuilder holes;
    // The first element is complete and only the second lacks its value. Since nothing may be
    // delivered, a decoder has to check the whole vector before it hands over a record.
    std::vector<flatbuffers::Offset<Sensors::SensorData>> items = {
        Sensors::CreateSensorData(holes, 1, Sensors::CreateVector3(holes, 1, 2, 3)),
        Sensors::CreateSensorData(holes, 2, 0)};
    holes.Finish(Sensors::CreateSensorDataArray(holes, holes.CreateVector(items)));
    const FlatBytes withHole(holes.GetBufferPointer(), holes.GetBufferPointer() + holes.GetSize());
    const FlatBytes good = MotionBatch({{1, 1, 2, 3}});
    FlatBytes truncated = BeaconBatch({{"A00000000001ffff", -60, 1}});
    // Halving the finished buffer leaves its root offset in place while the data further back is
    // gone.
    truncated.resize(truncated.size() / 2);
    FlatBytes garbage(64, 0xFF);

    // The bytes are held by pointer so that a row can pass null, and the length is separate so
    // that a row can claim fewer bytes than the buffer has.
    struct Case {
        const char* what;
        unsigned type;
        unsigned version;
        const FlatBytes* bytes;
        unsigned length;
    };
    const Case cases[] = {
        {"no item vector", kAccelerometer, 1, &withoutItems, static_cast<unsigned>(withoutItems.size())},
        {"element without value", kMagnetic, 1, &withHole, static_cast<unsigned>(withHole.size())},
        {"truncated", kBeacon, 1, &truncated, static_cast<unsigned>(truncated.size())},
        {"garbage", kBeacon, 1, &garbage, static_cast<unsigned>(garbage.size())},
        {"shorter length than the buffer", kOrientation, 1, &good, 8},
        {"length 0", kOrientation, 1, &good, 0},
        {"null bytes", kAccelerometer, 1, nullptr, 16},
        {"version 0", kOrientation, 0, &good, static_cast<unsigned>(good.size())},
        {"version 2", kOrientation, 2, &good, static_cast<unsigned>(good.size())},
        {"type 0", 0, 1, &good, static_cast<unsigned>(good.size())},
        {"type 6", 6, 1, &good, static_cast<unsigned>(good.size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The exported parameter is not const but these buffers are, and several rows share the
        // good one, so the call must only read through this pointer.
        void* bytes = c.bytes != nullptr ? const_cast<uint8_t*>(c.bytes->data()) : nullptr;
        EXPECT_EQ(wayfix_framework_dispatch_inputs(c.type, c.version, bytes, c.length, 2), 1);
    }
    // The sum over all kinds also catches a batch that went to the wrong listener.
    EXPECT_EQ(m_recorder.Batches(), 0u);
}

TEST_F(InputDispatcherTest, AnUnalignedHostBufferIsReadAsWell)
{
    const FlatBytes batch = MotionBatch({{42, 3.0f, 4.0f, 5.0f}});
    // Words of 8 bytes give an aligned start, so adding 1 is sure to be misaligned. The two spare
    // words cover the shift: 50 bytes would get 8 words, or 64 bytes, where 51 are needed.
    std::vector<uint64_t> storage(batch.size() / 8 + 2);
    uint8_t* odd = reinterpret_cast<uint8_t*>(storage.data()) + 1;
    std::memcpy(odd, batch.data(), batch.size());
    EXPECT_EQ(wayfix_framework_dispatch_inputs(kAccelerometer, 1, odd, static_cast<unsigned>(batch.size()), 0), 0);
    ASSERT_EQ(m_recorder.accelerometer.size(), 1u);
    EXPECT_EQ(m_recorder.accelerometer[0][0].m_timestamp, 42);
}

// A plain TEST in a suite of its own, so no fixture starts an engine. The batch and the table are
// both well formed; the missing engine is the reason for each refusal.
TEST(InputDispatcherNoEngineTest, DecodersStillDecodeButDeliveryAndTheWriterRefuse)
{
    ASSERT_EQ(ExportedFramework(), nullptr);
    FlatBytes batch = MotionBatch({{1, 1, 2, 3}});
    EXPECT_EQ(wayfix_framework_dispatch_inputs(kAccelerometer, 1, batch.data(), static_cast<unsigned>(batch.size()), 0),
              1);
    FlatBytes table = ResultTable();
    // Kept to show that a refused write leaves the host's table unchanged byte for byte.
    const FlatBytes before = table;
    EXPECT_EQ(wayfix_framework_get_localization_result_flat_buffer(0, table.data(), static_cast<int>(table.size())),
              1);
    EXPECT_EQ(table, before);
}

// The table is filled in place, so the host's buffer decides what can be stored: an absent field
// stays absent and a vector keeps its length.
TEST_F(InputDispatcherTest, ResultWriterFillsWhatTheHostTableHas)
{
    // A published fix with 150 auxiliary points and a geofence text.
    LocalizationFramework* engine = ExportedFramework();
    LocalizationEventArgs fix;
    fix.m_position = Vector3<double>(116.3, 39.9, 2.0);
    fix.m_floor = 2;
    fix.m_building = 7;
    fix.m_heading = 45.0f;
    fix.m_source = 300;  // cut to 8 bits: 44
    fix.m_eventType = EventTypeFixWithAuxiliary;
    fix.m_time = 1000.0;
    // More points than the 100 the writer hands out. The coordinates i, i + 0.5 and -i make it
    // possible to tell from a value which point and axis it came from.
    for (int i = 0; i < 150; ++i) {
        fix.m_auxPoints.push_back(Vector3<double>(i, i + 0.5, -i));
    }
    engine->OnLocalizationUpdated(fix);
    ASSERT_EQ(engine->Update(), 0);

    FlatBytes table = ResultTable();
    ASSERT_EQ(wayfix_framework_get_localization_result_flat_buffer(0, table.data(), static_cast<int>(table.size())),
              0);
    const ResultFields r = ReadResult(table);
    // Only checked to be positive; the fix's own time of 1000.0 is expected in lastBleTime
    // instead.
    EXPECT_GT(r.time, 0);
    EXPECT_EQ(r.x, 116.3);
    EXPECT_EQ(r.y, 39.9);
    EXPECT_EQ(r.z, 2.0f);
    EXPECT_EQ(r.building, 7);
    EXPECT_EQ(r.floor, 2);
    EXPECT_EQ(r.accuracy, 0);  // the published record's own event type
    EXPECT_EQ(r.heading, 45.0f);
    // The test sets neither velocity nor weight, so these lines pin values that arise without its
    // input.
    EXPECT_EQ(r.velocity, 5.0f);
    EXPECT_EQ(r.weight, 5);
    EXPECT_EQ(r.errorCode, 0);
    EXPECT_EQ(r.environmentState, 1);
    EXPECT_EQ(r.source, 44);
    EXPECT_EQ(r.realX, 116.3);
    EXPECT_EQ(r.targetY, 39.9);
    EXPECT_EQ(r.locationState, 1);
    EXPECT_EQ(r.lastBleTime, 1000.0);
    EXPECT_EQ(r.auxCount, 100);
    // Three doubles for each of 100 points. Point i starts at entry 3i, so point 99 fills 297 to
    // 299 with 99, 99.5 and -99, and points 100 to 149 are left out.
    ASSERT_EQ(r.aux.size(), 300u);
    EXPECT_EQ(r.aux[0], 0.0);
    EXPECT_EQ(r.aux[297], 99.0);
    EXPECT_EQ(r.aux[298], 99.5);
    EXPECT_EQ(r.aux[299], -99.0);
    EXPECT_EQ(r.name, std::string(256, '\0'));  // no trigger geofence: zeros

    // A small table gets what fits; a table without Weight keeps it absent.
    FlatBytes small = ResultTable(4, 3);
    ASSERT_EQ(wayfix_framework_get_localization_result_flat_buffer(0, small.data(), static_cast<int>(small.size())),
              0);
    const ResultFields s = ReadResult(small);
    // The count stays 100 although the vector holds four doubles, which is point 0 and the x of
    // point 1. A host has to bound its reading by the vector's own length, not by this count.
    EXPECT_EQ(s.auxCount, 100);
    EXPECT_EQ(s.aux, (std::vector<double>{0.0, 0.5, 0.0, 1.0}));
    EXPECT_EQ(s.name, std::string(3, '\0'));

    flatbuffers::FlatBufferBuilder builder;
    Result::LocalizationResultBuilder partial(builder);
    // Only a stored field can be overwritten in place, so X is given a value here to reserve its
    // bytes.
    partial.add_X(1.0);
    builder.Finish(partial.Finish());
    FlatBytes sparse(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
    const size_t size = sparse.size();
    ASSERT_EQ(wayfix_framework_get_localization_result_flat_buffer(0, sparse.data(), static_cast<int>(size)), 0);
    EXPECT_EQ(sparse.size(), size);
    const Result::LocalizationResult* back = Result::GetLocalizationResult(sparse.data());
    EXPECT_EQ(back->X(), 116.3);
    EXPECT_EQ(back->Weight(), 0);  // absent: the default
    EXPECT_EQ(back->AuxPointArray(), nullptr);

    // Buffers that do not verify are refused and left alone.
    FlatBytes broken = ResultTable();
    // Cuts the end off a valid table, so the length passed no longer covers everything the table
    // refers to.
    broken.resize(broken.size() - 40);
    const FlatBytes copy = broken;
    EXPECT_EQ(wayfix_framework_get_localization_result_flat_buffer(0, broken.data(), static_cast<int>(broken.size())),
              1);
    EXPECT_EQ(broken, copy);
    EXPECT_EQ(wayfix_framework_get_localization_result_flat_buffer(0, nullptr, 100), 1);
    // The table itself is valid here, so the length alone causes the refusal. The parameter is
    // signed, and -5 converted to an unsigned size would look like an enormous buffer.
    EXPECT_EQ(wayfix_framework_get_localization_result_flat_buffer(0, table.data(), 0), 1);
    EXPECT_EQ(wayfix_framework_get_localization_result_flat_buffer(0, table.data(), -5), 1);
}

// The return value of the crafted call is not checked: a refusal and a partial write both pass, as
// long as the bytes around the table keep their pattern.
TEST_F(InputDispatcherTest, ATableWhoseFieldsOverlapItsVtableIsWrittenOnlyWhereItVerified)
{
    // Found by fuzzing: writing the first fields rewrote the vtable, which
    // then sent a later field's write far outside the buffer.
    const FlatBytes crafted = {
        0x04, 0x00, 0x00, 0x00, 0xd4, 0xff, 0xff, 0xff, 0x10, 0x00, 0x00, 0x00, 0xa6, 0xff, 0xff, 0xff, 0xe9, 0x03,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00, 0x30, 0x32, 0x31, 0x35, 0x41, 0x42, 0x38, 0x31,
        0x30, 0x30, 0x30, 0x31, 0x30, 0x30, 0x30, 0x32, 0x43, 0x35, 0x00, 0x00, 0x0c, 0x00, 0x14, 0x00, 0x2c, 0x00,
        0x00, 0x00, 0x04, 0x00, 0x08, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0xc4, 0xff, 0xff, 0xff,
        0xe8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00};
    // Guard bytes around the table show any write outside it.
    std::vector<uint64_t> storage(crafted.size() / 8 + 4, 0x5A5A5A5A5A5A5A5Aull);
    // Leaves one guard word in front. The 84 crafted bytes get 14 words, or 112 bytes, so 20 guard
    // bytes remain behind the table.
    uint8_t* table = reinterpret_cast<uint8_t*>(storage.data()) + 8;
    std::memcpy(table, crafted.data(), crafted.size());
    wayfix_framework_get_localization_result_flat_buffer(0, table, static_cast<int>(crafted.size()));
    for (size_t i = 0; i < 8; ++i) {
        // Walks backwards from the byte just before the table. The cast keeps the index signed;
        // with size_t the subtraction would wrap.
        EXPECT_EQ(table[-1 - static_cast<std::ptrdiff_t>(i)], 0x5A);
    }
    // The bound is counted from the table's start, so the 8 bytes in front are taken off the
    // storage size.
    for (size_t i = crafted.size(); i < storage.size() * 8 - 8; ++i) {
        EXPECT_EQ(table[i], 0x5A) << i;
    }

    // A well-formed table at an odd address is written as well.
    const FlatBytes good = ResultTable();
    std::vector<uint64_t> odd(good.size() / 8 + 2);
    uint8_t* at = reinterpret_cast<uint8_t*>(odd.data()) + 3;
    std::memcpy(at, good.data(), good.size());
    ASSERT_EQ(wayfix_framework_get_localization_result_flat_buffer(0, at, static_cast<int>(good.size())), 0);
    const FlatBytes back(at, at + good.size());
    EXPECT_EQ(ReadResult(back).velocity, 5.0f);
    EXPECT_EQ(ReadResult(back).errorCode, 0);
}
