/*
 * Feeds unusable numbers to the engine's input calls and checks that nothing moves. The first test
 * walks a table of calls: it takes a text snapshot of the engine and of a listening probe, makes
 * the call with each bad value, and compares the snapshots; then it makes the same call with a
 * good value. The engine's state carries over from row to row, so the order of the table matters.
 * The second test sends one batch of good and bad samples as four sensor types and compares the x
 * values that reach the probe.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_LocalizationFramework.h"
#include "LocationEngine/Wayfix_SensorManager.h"
#include "LocationEngine/Wayfix_TargetState.h"
#include "Utility/TarvoUtility_OS.h"
#include "bridge/Wayfix_FrameworkExports.h"
#include "bridge/wayfix_framework.h"
#include "support/EngineRoadFixture.h"

// Every input call of the exported interface refuses NaN and infinity (and a
// host position off the globe) and leaves the engine as it was; the same
// call with a sound value changes what it should.

using namespace sitepos_test;
using tarvo::LocalizationFramework;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Moved on only by Now(), so the test clock and the sample times advance together.
double g_now = 5000000.0;
double TestClock()
{
    return g_now;
}

// Counts what reaches the engine's sample listeners.
class Probe : public tarvo::IBLEScanEventsListener,
              public tarvo::IAccelerometerEventsListener,
              public tarvo::IOrientationEventsListener,
              public tarvo::IBarometerEventsListener,
              public tarvo::IMagneticsEventsListener {
public:
    void OnBLEScanUpdated(std::vector<tarvo::BeaconScanInfo>& scans) override { sightings += scans.size(); }
    void OnAccelerometerUpdated(std::vector<tarvo::AccelerometerScanInfo>& s) override { Count(s, accelerometer); }
    void OnOrientationUpdated(std::vector<tarvo::OrientationScanInfo>& s) override { Count(s, orientation); }
    // A pressure record holds one number instead of a vector, so it cannot go through Count.
    void OnBarometerUpdated(std::vector<tarvo::PressureScanInfo>& s) override
    {
        for (const auto& sample : s) {
            pressure.push_back(sample.m_pressure);
        }
    }
    void OnMagneticsUpdated(std::vector<tarvo::MagneticScanInfo>& s) override { Count(s, magnetic); }

    // Keeps x alone, in order of arrival. That is enough for the batch test to tell which samples
    // came, as its finite x values all differ; Snapshot uses only the sizes.
    template <typename Record>
    static void Count(const std::vector<Record>& samples, std::vector<float>& xs)
    {
        for (const Record& sample : samples) {
            xs.push_back(sample.m_values.x);
        }
    }

    size_t sightings = 0;
    std::vector<float> accelerometer, orientation, pressure, magnetic;
};

// What an input call can change, compared as text so that a NaN that got
// through shows up as a difference.
std::string Snapshot(const Probe& probe)
{
    // Nothing put in this text may follow the clock: many refused calls advance it by 1000 through
    // Now() and must still leave the text the same.
    LocalizationFramework* engine = tarvo::ExportedFramework();
    const tarvo::LocationResult& fix = engine->GetCurrentFix();
    const tarvo::Vector3<double> target = engine->GetCurrentTargetState()->GetPosition();
    auto* sensors = dynamic_cast<tarvo::SensorManager*>(engine->GetExtensionManager()->GetExtension("SensorManager"));
    // A stray 1e300 takes 311 characters under %.9f. snprintf cuts the text at 511 characters, but
    // the first such field already makes it differ. Changes smaller than the printed decimals do
    // not show.
    char text[512];
    std::snprintf(text, sizeof text, "fix %.9f %.9f %.3f %.3f state %d %.0f target %.9f %.9f %.3f heading %.3f "
                  "samples %zu %zu %zu %zu %zu",
                  fix.m_x, fix.m_y, static_cast<double>(fix.m_z), static_cast<double>(fix.m_heading),
                  engine->GetEngineState(), engine->GetStateTime(), target.x, target.y, target.z,
                  static_cast<double>(sensors->GetHeading()), probe.sightings, probe.accelerometer.size(),
                  probe.orientation.size(), probe.pressure.size(), probe.magnetic.size());
    return text;
}

// Takes the buffer by value, so that a temporary from MotionBatch can be passed and lives until
// the call has returned. The type argument, not the buffer, says which sensor the samples belong
// to.
int Dispatch(unsigned type, FlatBytes bytes)
{
    return wayfix_framework_dispatch_inputs(type, 1, bytes.data(), static_cast<unsigned>(bytes.size()), 2);
}

// A double such as 1e300 reaches a float parameter as infinity.
float F(double v)
{
    // Converting a finite double beyond the float range is undefined in C++, so infinity is
    // returned explicitly: 1e300 gives +infinity, -1e300 gives -infinity. NaN and infinity skip
    // this branch and keep their kind in the cast.
    if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()) {
        return v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(v);
}

// Each call is 1000 later than the last, the first giving 5001000, so no two samples share a time.
long long Now()
{
    g_now += 1000.0;
    return static_cast<long long>(g_now);
}

// Ends the scan even after a refusal, so that the next call starts a new one. The result is that
// of the update alone: 0 when taken, 1 when refused.
int Sighting(double time)
{
    const int appended = wayfix_framework_update_beacon_scan2("AB8100010001", -60, "AB8100010001", time, 2);
    wayfix_framework_end_update_beacon_scan();
    return appended;
}

int RawSighting(double time)
{
    // The same hex digits as the text in Sighting, given as six bytes.
    const unsigned char bytes[6] = {0xAB, 0x81, 0x00, 0x01, 0x00, 0x01};
    const int appended = wayfix_framework_update_beacon_scan(nullptr, -60, bytes, 6, time, 2);
    wayfix_framework_end_update_beacon_scan();
    return appended;
}

// One row of the table: call puts its argument into a single parameter and keeps the others sound,
// so a refusal can only come from that value. It returns 0 when the input is taken and 1 when it
// is refused.
struct Call {
    const char* name;
    double good;
    std::function<int(double)> call;
    bool changesSnapshot;  // the pedometer stands outside the engine
    bool reachesFloat;     // so 1e300 is as bad as infinity
};

} // namespace

TEST(NonFiniteInputTest, EveryInputCallRefusesValuesThatAreNotFinite)
{
    TVO_SetTestClock(TestClock);
    ASSERT_EQ(wayfix_config_options_initialize("nonfinite", ""), 0);
    wayfix_set_config_options_as_text("nonfinite", "bdid", "1001");
    // This test writes no building files, and initialize, launch and start must still return 0.
    wayfix_set_config_options_as_text("nonfinite", "resDir", "/nonexistent/");
    ASSERT_EQ(wayfix_framework_initialize(), 0);
    ASSERT_EQ(wayfix_framework_launch("nonfinite"), 0);
    ASSERT_EQ(wayfix_framework_start(), 0);
    Probe probe;
    LocalizationFramework* engine = tarvo::ExportedFramework();
    // The probe listens to three kinds here, so the pressure and magnetic counts in the snapshot
    // stay 0 throughout this test.
    engine->AddBLEScanEventsListener(&probe);
    engine->AddAccelerometerEventsListener(&probe);
    engine->AddOrientationEventsListener(&probe);

    // A good value has to change what the rows before it left, or the snapshot would stay equal.
    // That is why the fixed coordinates vary: the code row uses longitude 116.32 after the matched
    // points at 116.31 and 116.3, and the last row uses 116.33.
    const Call calls[] = {
        {"accelerometer x", 1.0,
         [](double v) { return wayfix_framework_update_accelerometer(Now(), F(v), 0, 9.8f); }, true, true},
        {"accelerometer z", 9.8,
         [](double v) { return wayfix_framework_update_accelerometer(Now(), 0, 0, F(v)); }, true, true},
        {"pedometer accelerometer", 1.0,
         [](double v) { return wayfix_framework_update_accelerometer2(Now(), 0, F(v), 9.8f); }, false, true},
        {"orientation heading", 45.0,
         [](double v) { return wayfix_framework_update_orientation(Now(), F(v), 0, 0); }, true, true},
        {"orientation roll", 1.0,
         [](double v) { return wayfix_framework_update_orientation(Now(), 30, 0, F(v)); }, true, true},
        {"sighting time", 1e6, Sighting, true, false},
        {"raw sighting time", 1e6, RawSighting, true, false},
        {"host position longitude", 116.3,
         [](double v) { return wayfix_framework_put_position_data(v, 39.9, 0, 2.0f, 0, Now()); }, true, true},
        {"host position latitude", 39.8,
         [](double v) { return wayfix_framework_put_position_data(116.3, v, 0, 2.0f, 0, Now()); }, true, true},
        {"host position floor", 1.0,
         [](double v) { return wayfix_framework_put_position_data(116.2, 39.9, v, 2.0f, 0, Now()); }, true, true},
        {"host position accuracy", 3.0,
         [](double v) { return wayfix_framework_put_position_data(116.1, 39.9, 0, F(v), 0, Now()); }, true, true},
        {"pedometer heading", 90.0, [](double v) { return wayfix_framework_put_ped_data(v, 1, Now()); }, true, true},
        // The bounds of the globe are positions.
        {"set position longitude", 180.0,
         [](double v) { return wayfix_framework_set_position(v, 39.9, 0); }, true, true},
        {"set position latitude", -90.0,
         [](double v) { return wayfix_framework_set_position(116.3, v, 0); }, true, true},
        {"set position floor", 2.0, [](double v) { return wayfix_framework_set_position(116.3, 39.9, v); }, true, true},
        {"matched point longitude", 116.31,
         [](double v) { return wayfix_framework_match_location_point(v, 39.9, 0, 10, 1); }, true, true},
        {"matched point latitude", 39.91,
         [](double v) { return wayfix_framework_match_location_point(116.3, v, 0, 10, 1); }, true, true},
        {"matched point floor", 1.0,
         [](double v) { return wayfix_framework_match_location_point(116.3, 39.9, v, 10, 1); }, true, true},
        {"matched point heading", 20.0,
         [](double v) { return wayfix_framework_match_location_point(116.3, 39.9, 0, v, 1); }, true, true},
        {"matched point code", 1.0,
         [](double v) { return wayfix_framework_match_location_point(116.32, 39.9, 0, 10, v); }, true, false},
        {"imu result longitude", 116.33,
         [](double v) { return wayfix_framework_update_imu_result(v, 39.9, 0, 10, 1, 0); }, true, true},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        std::vector<double> bad = {kNaN, kInf, -kInf};
        if (c.reachesFloat) {
            // Finite as a double but beyond the largest float, about 3.4e38, so a check made only
            // on the double would let it through.
            bad.push_back(1e300);
            bad.push_back(-1e300);
        }
        for (const double v : bad) {
            SCOPED_TRACE(v);
            const std::string before = Snapshot(probe);
            EXPECT_EQ(c.call(v), 1);
            EXPECT_EQ(Snapshot(probe), before);
        }
        // The good value comes after the refusals, which also shows that they have not stopped the
        // engine from taking input.
        const std::string before = Snapshot(probe);
        EXPECT_EQ(c.call(c.good), 0);
        if (c.changesSnapshot) {
            EXPECT_NE(Snapshot(probe), before);
        }
    }

    // A host position off the globe, just past each bound.
    const double offGlobe[][2] = {{180.001, 39.9}, {-180.001, 39.9}, {116.3, 90.001}, {116.3, -90.001}};
    // Each point breaks one bound by 0.001 and keeps the other coordinate sound. The table above
    // has 180 and -90 accepted, so the bounds themselves belong to the valid range.
    for (const auto& p : offGlobe) {
        SCOPED_TRACE(testing::Message() << p[0] << " " << p[1]);
        const std::string before = Snapshot(probe);
        EXPECT_EQ(wayfix_framework_set_position(p[0], p[1], 0), 1);
        EXPECT_EQ(wayfix_framework_put_position_data(p[0], p[1], 0, 2.0f, 0, Now()), 1);
        EXPECT_EQ(wayfix_framework_match_location_point(p[0], p[1], 0, 10, 1), 1);
        EXPECT_EQ(Snapshot(probe), before);
    }
    // The engine was given the address of probe, so it is finalized while probe is still in scope.
    wayfix_framework_finalize();
    TVO_SetTestClock(nullptr);
}

TEST(NonFiniteInputTest, FlatBufferBatchesLeaveOutSamplesThatAreNotFinite)
{
    // No launch or start follows: batches must reach the listeners of an engine that is only
    // initialized.
    ASSERT_EQ(wayfix_framework_initialize(), 0);
    Probe probe;
    LocalizationFramework* engine = tarvo::ExportedFramework();
    engine->AddAccelerometerEventsListener(&probe);
    engine->AddOrientationEventsListener(&probe);
    engine->AddBarometerEventsListener(&probe);
    engine->AddMagneticsEventsListener(&probe);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each row is time, x, y, z. Samples 1, 2, 3 and 5 have one bad component each, so three-axis
    // sensors deliver only samples 4 and 6, with x 3 and 6. As pressures only samples 1 and 5 drop
    // out, since a bad y or z does not count there: 1, 2, 3 and 6 arrive.
    const std::vector<MotionSample> batch = {
        {1, nan, 0, 0}, {2, 1, inf, 0}, {3, 2, 0, -inf}, {4, 3, 4, 5}, {5, inf, 1, 1}, {6, 6, 0, 0},
    };
    struct Case {
        unsigned type;
        std::vector<float>* delivered;
        std::vector<float> expected;  // the x values that arrive
    };
    const Case cases[] = {
        {1, &probe.accelerometer, {3, 6}},
        {3, &probe.orientation, {3, 6}},
        {5, &probe.magnetic, {3, 6}},
        // A pressure is its x alone.
        {4, &probe.pressure, {1, 2, 3, 6}},
    };
    // Every type fills a vector of its own and occurs once, so each vector starts empty. The
    // dispatch returns 0 although samples were left out, unlike the single-sample calls, which
    // return 1 for a bad value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(Dispatch(c.type, MotionBatch(batch)), 0);
        EXPECT_EQ(*c.delivered, c.expected);
    }
    wayfix_framework_finalize();
}
