/*
 * Drives a check-point evaluation through the test building in simulated time. SetUp installs a
 * test clock, a silent log sink and the default building; Launch writes the building files, starts
 * the evaluation on them and connects a sensor manager to it. After that, scans and sensor samples
 * stamped with s_now can be fed in, and ReplayFixedWalk turns the outcome of a whole walk into
 * text lines. Configuration, clock, log sink and Kalman filter are process-wide, so TearDown puts
 * them back or drops them for the next test.
 */
#include "support/CheckPointEvaluationFixture.h"

#include <cmath>
#include <filesystem>

#include "LocationEngine/Wayfix_KalmanFilter.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "Utility/TarvoUtility_OS.h"
#include "sitepos_android_log.h"
#include "support/ReplayLines.h"

namespace sitepos_test {

double CheckPointEvaluationFixture::s_now = 0.0;

namespace {

// The clock hook is a plain function without access to the fixture object, which is why s_now is
// static.
double FixtureClock()
{
    return CheckPointEvaluationFixture::s_now;
}

// The map loading and the check-point modes log lines of their own.
void QuietLog(int, const char*, const char*) {}

const double kG = 9.80665;

} // namespace

tarvo::LocationConfig* CheckPointEvaluationFixture::Config()
{
    return tarvo::Singleton<tarvo::LocationConfig>::Instance();
}

void CheckPointEvaluationFixture::SetUp()
{
    m_savedConfig = *Config();
    // Drops the shared filter so that state left by an earlier test cannot influence this one.
    tarvo::Singleton<tarvo::KalmanFilter>::Destroy();
    s_now = 1.0e6;
    TVO_SetTestClock(&FixtureClock);
    sitepos_log_set_sink(&QuietLog);
    m_building = PositioningBuilding::Default();
    m_building.checkPoints = PositioningBuilding::DefaultCheckPoints();
}

void CheckPointEvaluationFixture::TearDown()
{
    // Both pointers may be null here, when a test never called Launch or Launch stopped early.
    if (m_eval != nullptr) {
        m_eval->Finalize();
        m_eval->Release();
        m_eval = nullptr;
    }
    if (m_sensors != nullptr) {
        m_sensors->Release();
        m_sensors = nullptr;
    }
    *Config() = m_savedConfig;
    TVO_SetTestClock(nullptr);
    sitepos_log_set_sink(nullptr);
    tarvo::Singleton<tarvo::KalmanFilter>::Destroy();
}

void CheckPointEvaluationFixture::Launch(tarvo::BeaconEvaluationBase* eval, bool withCheckPoints, bool withRegions)
{
    // Stored before the first ASSERT, so TearDown releases the object even if Launch stops half
    // way. A failed ASSERT leaves only this function; the calling test goes on unless it checks
    // for the failure.
    m_eval = eval;
    m_building.WriteFiles(m_dir.Path());
    const std::string dir = m_dir.Path() + "/" + m_building.buildingId;
    if (withCheckPoints) {
        m_building.WriteCheckPointFile(m_dir.Path());
    } else {
        // Makes sure the file is absent whatever WriteFiles wrote; removing a missing file is not
        // an error.
        std::filesystem::remove(dir + "/check_points.json");
    }
    if (!withRegions) {
        std::filesystem::remove(dir + "/config_region.json");
    }
    m_options.SetOptionAsText("bdid", m_building.buildingId);
    m_options.SetOptionAsText("resDir", m_dir.Path() + "/");
    m_options.SetOptionAsText("osName", m_building.osName);
    m_options.SetOptionAsText("deviceName", "test phone");

    eval->SetFramework(&m_framework);
    ASSERT_EQ(0, eval->Initialize());
    ASSERT_EQ(0, eval->Launch(&m_options));
    ASSERT_EQ(1, tarvo::Singleton<tarvo::MapData>::Ptr()->GetBuildingCount());
    // The check-point table must exist exactly when its file was written.
    ASSERT_EQ(withCheckPoints, tarvo::Singleton<tarvo::MapData>::Ptr()->GetCheckPoints() != nullptr);
    // Added after the launch, so the recorder sees only events from then on.
    eval->AddLocalizationEventsListener(&m_recorder);

    m_sensors = new tarvo::SensorManager();
    m_sensors->SetFramework(&m_framework);
    m_sensors->AddWalkingStateEventListener(eval);
}

std::vector<tarvo::BeaconScanInfo> CheckPointEvaluationFixture::ScanAt(double east, double north, int floor)
{
    std::vector<tarvo::BeaconScanInfo> scans = m_building.Scan(east, north, floor, static_cast<long long>(s_now));
    // With equal RSSI values the ranking of beacons by strength would be open, and so would
    // results that depend on it.
    EXPECT_FALSE(HasEqualRssi(scans));
    return scans;
}

void CheckPointEvaluationFixture::ScanOnce(double east, double north, int floor)
{
    std::vector<tarvo::BeaconScanInfo> scans = ScanAt(east, north, floor);
    m_eval->OnBLEScanUpdated(scans);
}

// Plays one scripted walk and returns a line for each fix and a "cp" line for each change of
// result text or validity. The script draws no random numbers; changing the order or number of its
// steps changes the log.
std::vector<std::string> CheckPointEvaluationFixture::ReplayFixedWalk()
{
    std::vector<std::string> log;
    size_t logged = 0;
    std::string text = Result();
    bool valid = State()->GetLastCheckPointValid();
    // Fixes not yet logged come first, then OnUpdate runs and the check-point state is compared
    // with the last one seen. A fix raised inside OnUpdate gets its line at the next flush.
    auto flush = [&]() {
        for (; logged < Fixes().size(); ++logged) {
            log.push_back(FixLine(Fixes()[logged]));
        }
        m_eval->OnUpdate();
        if (Result() != text || State()->GetLastCheckPointValid() != valid) {
            text = Result();
            valid = State()->GetLastCheckPointValid();
            log.push_back(std::string("cp ") + (valid ? "1 " : "0 ") + text);
        }
    };
    int scanCount = 0;
    auto scan = [&](double east, double north, int floor) {
        std::vector<tarvo::BeaconScanInfo> scans = m_building.Scan(east, north, floor, static_cast<long long>(s_now));
        ++scanCount;
        // The conditions repeat every 3, 2 and 4 scans, so the pattern as a whole repeats after
        // 12. Counting starts at 1: scan 1 passes only the last id, scan 6 the flag and the first
        // id.
        RoughenScan(scans, scanCount % 3 == 0, scanCount % 2 == 0 ? "FFFF0000AB12" : "",
                    scanCount % 4 == 1 ? "C20000000003" : "");
        m_eval->OnBLEScanUpdated(scans);
        flush();
    };
    // Samples 17, 17 and 16 ms apart: 60 a second. Walking swings the
    // vertical axis at a cadence between 1.6 and 2.4 Hz with a strength that
    // comes and goes, under a 7.3 Hz ripple that makes false crossings near
    // the threshold; a heading comes every 200 ms, wobbling.
    double phase = 0.0;
    // sample and phase live outside move, so the waves continue without a jump from one call to
    // the next.
    long long sample = 0;
    auto move = [&](bool walking, double heading) {
        for (int i = 0; i < 60; ++i, ++sample) {
            const long long t = static_cast<long long>(s_now);
            const double seconds = static_cast<double>(sample) / 60.0;
            // The varying cadence is summed up sample by sample; multiplying it by the elapsed
            // time would make the phase leap as the cadence changes.
            phase += 2.0 * M_PI * (2.0 + 0.4 * std::sin(2.0 * M_PI * 0.23 * seconds)) / 60.0;
            // Walking strength runs from 0.8 to 3.6. When standing it is 0.05, but the 0.6 ripple
            // added below remains.
            const double strength = walking ? 2.2 + 1.4 * std::sin(2.0 * M_PI * 0.11 * seconds) : 0.05;
            const double swing = strength * std::sin(phase) + 0.6 * std::sin(2.0 * M_PI * 7.3 * seconds);
            std::vector<tarvo::AccelerometerScanInfo> accel(1);
            accel[0].m_timestamp = t;
            accel[0].m_values = tarvo::Vector3<float>(static_cast<float>(0.3 + 0.2 * std::sin(phase * 0.5)), 0.2f,
                                                      static_cast<float>(kG + swing));
            m_sensors->OnAccelerometerUpdated(accel);
            if (i % 12 == 0) {
                std::vector<tarvo::OrientationScanInfo> orientation(1);
                orientation[0].m_timestamp = t;
                // Five headings a call, at samples 0, 12, 24, 36 and 48, alternate between 91.25
                // and 89.25 for a heading of 90.
                orientation[0].m_values = tarvo::Vector3<float>(
                    static_cast<float>(heading + (i % 24 == 0 ? 1.25 : -0.75)), 0.0f, 0.0f);
                m_sensors->OnOrientationUpdated(orientation);
            }
            // Three samples take 50 ms, so the 60 of one call add up to exactly 1000 ms.
            Advance(i % 3 == 2 ? 16.0 : 17.0);
        }
    };

    // East from (10, 1) at 1.2 m/s, a scan a second.
    scan(10.0, 1.0, 0);
    // The last scan is at 10 + 1.2 * 12 = 24.4 east.
    for (int s = 1; s <= 12; ++s) {
        move(true, 90.0);
        scan(10.0 + 1.2 * s, 1.0, 0);
    }
    // Standing: walking stops, then every decision and reset times out.
    for (int s = 0; s < 36; ++s) {
        // No scans arrive for these 36 seconds; flush still calls OnUpdate each second, so
        // timeouts can take effect.
        move(false, 90.0);
        flush();
    }
    // An empty scan is passed on as well, and flush logs any change it causes.
    std::vector<tarvo::BeaconScanInfo> none;
    m_eval->OnBLEScanUpdated(none);
    flush();
    // At the stairs beside the floor-reset beacon, then one floor up.
    for (int s = 0; s < 2; ++s) {
        // No sensor samples are sent here, so the clock is moved by hand.
        Advance(1000);
        scan(55.0, -1.0, 0);
    }
    for (int s = 0; s < 3; ++s) {
        Advance(1000);
        scan(57.0, 1.0, 1);
    }
    // West along the floor-1 corridor at 1.6 m/s.
    for (int s = 1; s <= 10; ++s) {
        // Scans run from 54.4 down to 40 east, each after a second of walking samples.
        move(true, 270.0);
        scan(56.0 - 1.6 * s, 0.0, 1);
    }
    return log;
}

} // namespace sitepos_test
