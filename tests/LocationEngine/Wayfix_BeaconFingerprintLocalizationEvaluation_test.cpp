#include "LocationEngine/Wayfix_BeaconFingerprintLocalizationEvaluation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_ConfigOptions.h"
#include "LocationEngine/Wayfix_FingerprintDataSet.h"
#include "LocationEngine/Wayfix_LocalizationHelper.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "LocationEngine/Wayfix_SensorManager.h"
#include "LocationEngine/Wayfix_TargetState.h"
#include "Utility/TarvoUtility_OS.h"
#include "sitepos_android_log.h"
#include "support/BuildingFixture.h"
#include "support/FingerprintBuildingFixture.h"
#include "support/PositioningBuildingFixture.h"

using namespace tarvo;
using sitepos_test::FingerprintBuilding;

namespace {

class FakeFramework
    : public RuntimeExtensionImpl<SensorEventsSourceImpl<SharedObjectImpl<ILocalizationFramework>>> {
public:
    ILocalizationTargetState* GetCurrentTargetState() override { return &m_state; }
    IConfigOptions* GetConfigOptions() override { return nullptr; }

    LocalizationTargetState m_state;
};

class FixRecorder : public ILocalizationEventsListener {
public:
    void OnLocalizationUpdated(const LocalizationEventArgs& e) override { m_fixes.push_back(e); }

    std::vector<LocalizationEventArgs> m_fixes;
};

void QuietLog(int, const char*, const char*) {}

double g_now = 0.0;
double TestClock()
{
    return g_now;
}

LocationConfig* Config()
{
    return Singleton<LocationConfig>::Instance();
}

double Metres(double lon1, double lat1, double lon2, double lat2)
{
    return LocalizationHelper::getMapDistanceByLngLat(lon1, lat1, lon2, lat2);
}

// The evaluation wired by hand as the engine wires it in mode "ble_fp": to a
// framework stand-in with its target state and to a SensorManager whose host
// pedometer road brings the steps.
class FingerprintEvaluationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedConfig = *Config();
        Config()->ZERO_BEACON_PREFIX = true;  // as the engine launches this mode
        g_now = 1.0e6;
        TVO_SetTestClock(&TestClock);
        sitepos_log_set_sink(&QuietLog);
        m_building = FingerprintBuilding::Default();
    }

    void TearDown() override
    {
        if (m_eval != nullptr) {
            m_eval->Finalize();
            m_eval->Release();
        }
        if (m_sensors != nullptr) {
            m_sensors->Release();
        }
        *Config() = m_savedConfig;
        TVO_SetTestClock(nullptr);
        sitepos_log_set_sink(nullptr);
    }

    void Launch(bool writeFiles = true)
    {
        if (writeFiles) {
            m_building.WriteFiles(m_dir.Path());
        }
        m_options.SetOptionAsText("bdid", m_building.buildingId);
        m_options.SetOptionAsText("resDir", m_dir.Path());
        m_options.SetOptionAsText("zonalType", "ble_fp");

        m_eval = new BeaconFingerprintLocalizationEvaluation();
        m_eval->SetFramework(&m_framework);
        ASSERT_EQ(0, m_eval->Initialize());
        ASSERT_EQ(0, m_eval->Launch(&m_options));
        m_eval->AddLocalizationEventsListener(&m_recorder);

        m_sensors = new SensorManager();
        m_sensors->SetFramework(&m_framework);
        m_sensors->AddWalkingStateEventListener(m_eval);
    }

    BTRssData* Data() { return Singleton<MapData>::Ptr()->GetFingerprintData(); }
    const RSSFingerPrintPoint* Point(int floor, int index)
    {
        return Data()->m_floors[static_cast<size_t>(floor)]->m_ways[0]->m_points[static_cast<size_t>(index)];
    }

    std::vector<LocalizationEventArgs>& Fixes() { return m_recorder.m_fixes; }

    // A scan at (east, 0) taken now, delivered as the engine delivers it.
    void ScanAt(double east, int floor, double age = 0.0)
    {
        std::vector<BeaconScanInfo> scans =
            m_building.Scan(east, 0.0, floor, static_cast<long long>(g_now - age));
        ASSERT_FALSE(sitepos_test::HasEqualRssi(scans));
        m_eval->OnBLEScanUpdated(scans);
    }

    // One host pedometer step, every 500 ms.
    void Step(double heading)
    {
        g_now += 500.0;
        m_sensors->OnPedDataUpdate(heading, ++m_steps, static_cast<long long>(g_now));
    }

    // Metres east of the origin along the way.
    double EastOf(const LocalizationEventArgs& fix) const
    {
        const double sign = fix.m_position.x < m_building.originLon ? -1.0 : 1.0;
        return sign * Metres(m_building.originLon, fix.m_position.y, fix.m_position.x, fix.m_position.y);
    }

    // Two scans at one place: the coarse fix, then the fine fix that starts tracking.
    void WarmUpAt(double east)
    {
        ScanAt(east, 0);
        g_now += 1000.0;
        ScanAt(east, 0);
        g_now += 1000.0;
        ASSERT_EQ(m_eval->GetEngine()->GetMatcher()->m_phase, 4);
    }

    LocationConfig m_savedConfig;
    sitepos_test::TempDir m_dir;
    FingerprintBuilding m_building;
    ConfigOptionsAsJSON m_options;
    FakeFramework m_framework;
    FixRecorder m_recorder;
    BeaconFingerprintLocalizationEvaluation* m_eval = nullptr;
    SensorManager* m_sensors = nullptr;
    int m_steps = 0;
};

} // namespace

TEST_F(FingerprintEvaluationTest, IsFiledUnderTheDefaultEvaluationsName)
{
    Launch();
    EXPECT_EQ(m_eval->GetExtensionName(), "BeaconLocalizationEvaluation");
    EXPECT_EQ(m_eval->GetMatcher()->getDataBase(), Data());
    EXPECT_EQ(m_eval->GetEngine()->GetMatcher()->getDataBase(), Data());
    EXPECT_EQ(0, m_eval->Shutdown());
}

TEST_F(FingerprintEvaluationTest, StandingOnAPointInTheMiddleOfItsNeighboursGivesThatPoint)
{
    Launch();
    // The five best points lie at 16, 14, 18, 12 and 20 m.
    ScanAt(16.0, 0);
    ASSERT_EQ(Fixes().size(), 1u);
    const LocalizationEventArgs& fix = Fixes()[0];
    const RSSFingerPrintPoint* point = Point(0, 8);
    EXPECT_EQ(fix.m_position.x, point->m_longitude);
    EXPECT_EQ(fix.m_position.y, point->m_latitude);
    EXPECT_EQ(fix.m_position.z, 0.0);
    EXPECT_EQ(fix.m_floor, 0);
    EXPECT_EQ(fix.m_eventType, 3);
    EXPECT_EQ(fix.m_source, 2);
    EXPECT_EQ(fix.m_time, g_now);
    EXPECT_EQ(fix.m_heading, 0.0f);
}

TEST_F(FingerprintEvaluationTest, AtTheEndOfAWayANeighbourIsPicked)
{
    Launch();
    ScanAt(0.0, 0);
    ASSERT_EQ(Fixes().size(), 1u);
    // The five best points are those at 0, 2, 4, 6 and 8 m: the one at 4 m
    // agrees best with the others.
    const RSSFingerPrintPoint* point = Point(0, 2);
    EXPECT_EQ(Fixes()[0].m_position.x, point->m_longitude);
    EXPECT_EQ(Fixes()[0].m_position.y, point->m_latitude);
}

TEST_F(FingerprintEvaluationTest, ScanIsFilteredToKnownBeaconsAndSortedStrongestFirst)
{
    Launch();
    std::vector<BeaconScanInfo> scans(5);
    const char* ids[] = {"000001000001", "FFFF00000001", "000001010002", "000001000003", "000001000003X"};
    const int rssi[] = {-80, -50, -60, -70, -40};
    for (int i = 0; i < 5; ++i) {
        scans[static_cast<size_t>(i)].m_beaconId = ids[i];
        scans[static_cast<size_t>(i)].m_rssi = rssi[i];
    }
    m_eval->OnBLEScanUpdated(scans);
    ASSERT_EQ(scans.size(), 3u);
    EXPECT_EQ(scans[0].m_beaconId, "000001010002");
    EXPECT_EQ(scans[0].m_fingerprintIndex, 1);
    EXPECT_EQ(scans[1].m_beaconId, "000001000003");
    EXPECT_EQ(scans[1].m_fingerprintIndex, 0);
    EXPECT_EQ(scans[2].m_beaconId, "000001000001");
    EXPECT_EQ(scans[2].m_fingerprintIndex, 0);
}

TEST_F(FingerprintEvaluationTest, ScansOfUnknownBeaconsOnlyOrEmptyProduceNothing)
{
    Launch();
    std::vector<BeaconScanInfo> scans(2);
    scans[0].m_beaconId = "AB8101000001";  // the uuid part is not zeroed in the data set
    scans[1].m_beaconId = "0000010000FF";
    m_eval->OnBLEScanUpdated(scans);
    EXPECT_TRUE(scans.empty());
    std::vector<BeaconScanInfo> none;
    m_eval->OnBLEScanUpdated(none);
    std::vector<OrientationScanInfo> noHeadings;
    m_eval->OnOrientationUpdated(noHeadings);
    EXPECT_TRUE(Fixes().empty());
    EXPECT_TRUE(m_eval->GetEngine()->GetFloorDetermine()->GetRunningScores().empty());
    EXPECT_EQ(m_eval->GetEngine()->GetMatcher()->m_phase, 0);
}

TEST_F(FingerprintEvaluationTest, WithoutADataSetScansAreIgnoredButStepsReportTheEmptyTrace)
{
    std::filesystem::create_directories(m_dir.Path() + "/" + m_building.buildingId);
    Launch(false);
    ASSERT_EQ(Data(), nullptr);
    std::vector<BeaconScanInfo> scans = m_building.Scan(20.0, 0.0, 0, 1000);
    const size_t count = scans.size();
    m_eval->OnBLEScanUpdated(scans);
    EXPECT_EQ(scans.size(), count);  // untouched
    Step(90.0);
    ASSERT_EQ(Fixes().size(), 1u);
    EXPECT_EQ(Fixes()[0].m_position.x, 0.0);
    EXPECT_EQ(Fixes()[0].m_position.y, 0.0);
    EXPECT_EQ(Fixes()[0].m_position.z, -1.0);
    EXPECT_EQ(Fixes()[0].m_heading, 90.0f);
    EXPECT_EQ(Fixes()[0].m_time, g_now);
}

TEST_F(FingerprintEvaluationTest, WalkingAlongTheWayWithStepsFollowsIt)
{
    Launch();
    WarmUpAt(16.0);
    ASSERT_EQ(Fixes().size(), 2u);
    EXPECT_EQ(Fixes().back().m_position.x, Point(0, 8)->m_longitude);

    // The walker's steps are as long as the fusion takes them (500 ms apart:
    // 0.5228 m); a scan after every four. Each scan pulls the trace toward
    // the matched point, which may be a surveyed neighbour up to 2 m off.
    double truth = 16.0;
    double previous = EastOf(Fixes().back());
    for (int leg = 0; leg < 6; ++leg) {
        for (int s = 0; s < 4; ++s) {
            Step(90.0);
            // The first step after start-up follows a step time of 0: the slowest step.
            const double length = leg == 0 && s == 0 ? 0.2205 : 0.5228;
            truth += length;
            const LocalizationEventArgs& fix = Fixes().back();
            EXPECT_EQ(fix.m_eventType, 3);
            EXPECT_EQ(fix.m_time, g_now);
            EXPECT_EQ(fix.m_heading, 90.0f);
            EXPECT_NEAR(EastOf(fix) - previous, length, 1e-3) << "leg " << leg << " step " << s;
            EXPECT_NEAR(EastOf(fix), truth, 2.0) << "leg " << leg << " step " << s;
            EXPECT_NEAR(Metres(m_building.originLon, m_building.originLat, m_building.originLon, fix.m_position.y),
                        0.0, 0.1);
            previous = EastOf(fix);
        }
        const size_t before = Fixes().size();
        ScanAt(truth, 0);
        ASSERT_EQ(Fixes().size(), before + 1) << "leg " << leg;
        EXPECT_NEAR(EastOf(Fixes().back()), truth, 2.0) << "leg " << leg;
        EXPECT_EQ(Fixes().back().m_position.z, 0.0);
        previous = EastOf(Fixes().back());
    }
    EXPECT_EQ(m_eval->GetEngine()->GetMatcher()->m_misses, 0);
}

TEST_F(FingerprintEvaluationTest, LateMeasurementIsBlendedIntoTheTraceAtItsStep)
{
    Launch();
    WarmUpAt(16.0);
    for (int s = 0; s < 10; ++s) {
        Step(90.0);
    }
    RSSLocationCore* core = m_eval->GetEngine()->GetAPI()->GetCore();
    const std::deque<StepInfo> before = core->GetSteps();
    ASSERT_EQ(before.size(), 10u);
    const double deadReckoned = EastOf(Fixes().back());

    // Collected 1 s ago and processed now: dated 1000 + 1000 + 2500 ms back,
    // the time of the first of the ten steps.
    ScanAt(22.0, 0, 1000.0);
    const std::deque<StepInfo>& after = core->GetSteps();
    ASSERT_EQ(after.size(), 10u);
    ASSERT_EQ(before[0].m_time, g_now - 4500.0);
    EXPECT_GT(after[0].m_longitude, before[0].m_longitude);  // pulled east, toward the measurement
    EXPECT_LT(after[0].m_variance, before[0].m_variance);
    for (size_t i = 1; i < after.size(); ++i) {
        EXPECT_DOUBLE_EQ(after[i].m_variance, after[i - 1].m_variance + 0.5);
        EXPECT_GT(after[i].m_longitude, before[i].m_longitude);
    }
    const double blended = EastOf(Fixes().back());
    EXPECT_GT(blended, deadReckoned);
    EXPECT_LT(blended, 22.0);
    EXPECT_EQ(Fixes().back().m_position.x, core->m_traceLongitude);
}

TEST_F(FingerprintEvaluationTest, FloorChangeIsReportedOnceTheNewFloorOutscoresTheOld)
{
    Launch();
    WarmUpAt(16.0);
    // The old floor's running score reaches its cap of 10.
    for (int i = 0; i < 6; ++i) {
        ScanAt(16.0, 0);
        g_now += 1000.0;
    }
    ASSERT_EQ(m_eval->GetEngine()->GetFloorDetermine()->GetRunningScores().front().m_score, 10.0);
    // One scan a second upstairs: 3 against 9, 4.5 against 8, 6 against 7,
    // then 7.5 against 6. While the old floor is searched the scans match no
    // point near the trace: misses, which widen the search radius.
    struct Expected {
        int floor;
        bool fix;
        int misses;
    };
    const Expected expected[] = {{0, false, 1}, {0, false, 2}, {0, false, 3}, {1, true, 0}, {1, true, 0}};
    for (const Expected& e : expected) {
        const size_t before = Fixes().size();
        ScanAt(16.0, 1);
        g_now += 1000.0;
        EXPECT_EQ(m_eval->GetEngine()->GetFloorDetermine()->GetRunningScores().front().m_floor, e.floor);
        EXPECT_EQ(m_eval->GetEngine()->GetMatcher()->m_misses, e.misses);
        ASSERT_EQ(Fixes().size(), before + (e.fix ? 1 : 0));
        if (e.fix) {
            EXPECT_EQ(Fixes().back().m_position.z, 1.0);
        }
    }
    EXPECT_EQ(m_eval->GetEngine()->GetAPI()->GetCore()->m_floor, 1);
    EXPECT_NEAR(EastOf(Fixes().back()), 16.0, 1.0);
}

TEST_F(FingerprintEvaluationTest, HeadingsReachTheFusionAndBadOnesAreIgnored)
{
    Launch();
    WarmUpAt(10.0);
    std::vector<OrientationScanInfo> headings(2);
    headings[0].m_values = Vector3<float>(90.0f, 0.0f, 0.0f);
    headings[1].m_values = Vector3<float>(180.0f, 0.0f, 0.0f);
    m_eval->OnOrientationUpdated(headings);
    RSSLocationCore* core = m_eval->GetEngine()->GetAPI()->GetCore();
    EXPECT_DOUBLE_EQ(core->m_heading, 90.0001);

    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (float h : bad) {
        headings[0].m_values.x = h;
        m_eval->OnOrientationUpdated(headings);
        m_eval->OnStepsDetected(h, g_now);
        EXPECT_DOUBLE_EQ(core->m_heading, 90.0001);
        EXPECT_TRUE(std::isfinite(core->m_traceLongitude));
        EXPECT_TRUE(std::isfinite(core->m_traceLatitude));
        EXPECT_TRUE(std::isfinite(Fixes().back().m_heading));
    }
}

TEST_F(FingerprintEvaluationTest, StepsOnAStoppedClockKeepThePreviousStepLength)
{
    Launch();
    WarmUpAt(10.0);
    Step(90.0);
    Step(90.0);  // 500 ms apart
    RSSLocationCore* core = m_eval->GetEngine()->GetAPI()->GetCore();
    const double length = core->GetSteps().back().m_length;
    EXPECT_NEAR(length, 0.5228, 1e-4);
    // The host clock stands still, then goes back.
    m_sensors->OnPedDataUpdate(90.0, ++m_steps, static_cast<long long>(g_now));
    g_now -= 10000.0;
    m_sensors->OnPedDataUpdate(90.0, ++m_steps, static_cast<long long>(g_now));
    ASSERT_EQ(core->GetSteps().size(), 4u);
    EXPECT_EQ(core->GetSteps()[2].m_length, length);
    EXPECT_EQ(core->GetSteps()[3].m_length, length);
    EXPECT_TRUE(std::isfinite(core->m_totalLength));
    EXPECT_TRUE(std::isfinite(Fixes().back().m_position.x));
}
