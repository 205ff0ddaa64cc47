/*
 * Drives the beacon fingerprint evaluation from raw input to reported fix on a small test
 * building. Scans and headings go straight into the evaluation, host steps pass through a
 * SensorManager that has it as a listener, and the resulting fixes land in a recorder. Time is a
 * plain variable behind a clock hook, so scan ages, step intervals and floor scores repeat exactly
 * from run to run. A test calls Launch first; those that need tracking then warm up with two scans
 * before stepping. Configuration, clock and log sink are process-wide, so TearDown puts them back.
 */
#include "LocationEngine/Wayfix_BeaconFingerprintLocalizationEvaluation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_ConfigOptions.h"
#include "LocationEngine/Wayfix_FingerprintDataSet.h"
#include "LocationEngine/Wayfix_RSSBuildingFloorDetermine.h"
#include "LocationEngine/Wayfix_LocalizationHelper.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "LocationEngine/Wayfix_SensorManager.h"
#include "LocationEngine/Wayfix_TargetState.h"
#include "Utility/TarvoUtility_OS.h"
#include "sitepos_android_log.h"
#include "support/EvaluationStandIns.h"
#include "support/BuildingFixture.h"
#include "support/FingerprintBuildingFixture.h"
#include "support/PositioningBuildingFixture.h"
#include "support/ReplayLines.h"

using namespace tarvo;
using sitepos_test::FingerprintBuilding;

namespace {

using FakeFramework = sitepos_test::StateFramework;

using sitepos_test::FixRecorder;

void QuietLog(int, const char*, const char*) {}

// Milliseconds. Tests move it by hand and use it to stamp scans and steps, so the code under test
// and its input share one time base.
double g_now = 0.0;
double TestClock()
{
    return g_now;
}

// The pointer leads to the one process-wide object: a write through it is seen by the code under
// test and lasts until TearDown copies the saved values back.
LocationConfig* Config()
{
    return Singleton<LocationConfig>::Instance();
}

// Takes longitude before latitude. The result has no sign, which is why EastOf works out the side
// for itself.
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
        // Copied before the first change below, so that TearDown restores the values found here
        // and not this fixture's own setting.
        m_savedConfig = *Config();
        // The beacon ids that these tests expect to be known start with 0000, such as
        // 000001000001; AB8101000001 counts as unknown.
        Config()->ZERO_BEACON_PREFIX = true;  // as the engine launches this mode
        g_now = 1.0e6;
        // The hook goes in before Launch creates any engine object, so none of them starts on real
        // time and then sees g_now jump in.
        TVO_SetTestClock(&TestClock);
        sitepos_log_set_sink(&QuietLog);
        m_building = FingerprintBuilding::Default();
    }

    void TearDown() override
    {
        // Launch can stop at a failed assertion after creating the evaluation but before creating
        // the SensorManager, so each pointer is tested on its own.
        if (m_eval != nullptr) {
            m_eval->Finalize();
            m_eval->Release();
        }
        if (m_sensors != nullptr) {
            m_sensors->Release();
        }
        *Config() = m_savedConfig;
        // Null takes the hook out again; g_now keeps its last value until the next SetUp resets it
        // to 1.0e6.
        TVO_SetTestClock(nullptr);
        sitepos_log_set_sink(nullptr);
    }

    // With writeFiles false the data set is left out, and Data() then returns null after the
    // launch. The caller has to create the building's directory itself in that case.
    void Launch(bool writeFiles = true)
    {
        if (writeFiles) {
            m_building.WriteFiles(m_dir.Path());
        }
        // Building id and resource directory together lead to the files written above, so the
        // options must be complete before Launch is called with them.
        m_options.SetOptionAsText("bdid", m_building.buildingId);
        m_options.SetOptionAsText("resDir", m_dir.Path());
        m_options.SetOptionAsText("zonalType", "ble_fp");

        m_eval = new BeaconFingerprintLocalizationEvaluation();
        m_eval->SetFramework(&m_framework);
        ASSERT_EQ(0, m_eval->Initialize());
        ASSERT_EQ(0, m_eval->Launch(&m_options));
        // The recorder is attached after the launch, so the counts in the tests start with the
        // first input a test delivers.
        m_eval->AddLocalizationEventsListener(&m_recorder);

        m_sensors = new SensorManager();
        m_sensors->SetFramework(&m_framework);
        // From here a pedometer update given to m_sensors reaches the evaluation as a detected
        // step. Scans and orientations do not take this road.
        m_sensors->AddWalkingStateEventListener(m_eval);
    }

    // Looked up anew on each call, because the data set belongs to the MapData singleton and
    // exists only after a launch that found its files.
    BTRssData* Data() { return Singleton<MapData>::Ptr()->GetFingerprintData(); }
    const RSSFingerPrintPoint* Point(int floor, int index)
    {
        // Points of the first way lie 2 m apart from the origin eastward, so index 8 is the point
        // at 16 m and index 2 the one at 4 m.
        return Data()->m_floors[static_cast<size_t>(floor)]->m_ways[0]->m_points[static_cast<size_t>(index)];
    }

    // This is the recorder's live vector. A reference to one of its elements may dangle as soon as
    // another fix is recorded, so tests take back() again after new input.
    std::vector<LocalizationEventArgs>& Fixes() { return m_recorder.m_fixes; }

    // A scan at (east, 0) taken now, delivered as the engine delivers it.
    void ScanAt(double east, int floor, double age = 0.0)
    {
        // The age is in milliseconds and moves only the samples' timestamps back; the clock stays
        // at g_now, which makes the scan arrive late.
        std::vector<BeaconScanInfo> scans =
            m_building.Scan(east, 0.0, floor, static_cast<long long>(g_now - age));
        // Samples are sorted by strength, and two equal ones could come out in either order, so a
        // scan with a tie is refused before it can blur a result.
        ASSERT_FALSE(sitepos_test::HasEqualRssi(scans));
        // The vector is filtered and sorted in place, so each call builds a new one.
        m_eval->OnBLEScanUpdated(scans);
    }

    // One host pedometer step, every 500 ms.
    void Step(double heading)
    {
        // The clock moves before the update, so the step's timestamp and the time read through the
        // hook agree. The count passed on is a running total that grows by one per call.
        g_now += 500.0;
        m_sensors->OnPedDataUpdate(heading, ++m_steps, static_cast<long long>(g_now));
    }

    // Metres east of the origin along the way.
    double EastOf(const LocalizationEventArgs& fix) const
    {
        // Gives positions west of the origin a negative value, so that differences between two
        // results stay right across it.
        const double sign = fix.m_position.x < m_building.originLon ? -1.0 : 1.0;
        // The fix's own latitude stands on both sides, so a north-south error does not enter the
        // result; the walking test checks that separately.
        return sign * Metres(m_building.originLon, fix.m_position.y, fix.m_position.x, fix.m_position.y);
    }

    // Two scans at one place: the coarse fix, then the fine fix that starts tracking.
    void WarmUpAt(double east)
    {
        ScanAt(east, 0);
        g_now += 1000.0;
        ScanAt(east, 0);
        g_now += 1000.0;
        // Phase 4 is the tracking state that the step tests rely on. The clock is now 1000 ms past
        // the second scan, so a following Step is dated 1500 ms after it.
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
    // Running step total handed to the SensorManager. Tests that call OnPedDataUpdate directly
    // must advance it too, or the update brings no new step.
    int m_steps = 0;
};

} // namespace

TEST_F(FingerprintEvaluationTest, IsFiledUnderTheDefaultEvaluationsName)
{
    Launch();
    // The name expected is that of the default evaluation, not of this class, so a lookup by the
    // default name finds this one.
    EXPECT_EQ(m_eval->GetExtensionName(), "BeaconLocalizationEvaluation");
    EXPECT_EQ(m_eval->GetMatcher()->getDataBase(), Data());
    // The evaluation's matcher and the engine's matcher must point at the same data set object,
    // not at two loaded copies.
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
    // Exact equality holds because the fix takes over the surveyed point's coordinates; a weighted
    // mean of the five neighbours would differ in the last bits.
    EXPECT_EQ(fix.m_position.x, point->m_longitude);
    EXPECT_EQ(fix.m_position.y, point->m_latitude);
    EXPECT_EQ(fix.m_position.z, 0.0);
    EXPECT_EQ(fix.m_floor, 0);
    EXPECT_EQ(fix.m_eventType, 3);
    EXPECT_EQ(fix.m_source, 2);
    EXPECT_EQ(fix.m_time, g_now);
    // No step or orientation has arrived yet, so the heading is still zero.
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
    // Of the five, 4 m is the middle: its distances to the others add up to 4 + 2 + 2 + 4 = 12 m,
    // against 14 m for the points at 2 and 6 m. The fix therefore lies 4 m from where the scan was
    // taken.
    EXPECT_EQ(Fixes()[0].m_position.x, point->m_longitude);
    EXPECT_EQ(Fixes()[0].m_position.y, point->m_latitude);
}

TEST_F(FingerprintEvaluationTest, ScanIsFilteredToKnownBeaconsAndSortedStrongestFirst)
{
    Launch();
    std::vector<BeaconScanInfo> scans(5);
    // The two strongest entries are the ones to be dropped: FFFF00000001 at -50 is unknown, and
    // the -40 entry is a known id with one character too many, so a prefix match is not enough.
    const char* ids[] = {"000001000001", "FFFF00000001", "000001010002", "000001000003", "000001000003X"};
    const int rssi[] = {-80, -50, -60, -70, -40};
    for (int i = 0; i < 5; ++i) {
        scans[static_cast<size_t>(i)].m_beaconId = ids[i];
        scans[static_cast<size_t>(i)].m_rssi = rssi[i];
    }
    m_eval->OnBLEScanUpdated(scans);
    // The caller's own vector shrinks from five to three, ordered -60, -70, -80. The fingerprint
    // index is 1 for the 00000101 id and 0 for the two that start with 00000100.
    ASSERT_EQ(scans.size(), 3u);
    EXPECT_EQ(scans[0].m_beaconId, "000001010002");
    EXPECT_EQ(scans[0].m_fingerprintIndex, 1);
    EXPECT_EQ(scans[1].m_beaconId, "000001000003");
    EXPECT_EQ(scans[1].m_fingerprintIndex, 0);
    EXPECT_EQ(scans[2].m_beaconId, "000001000001");
    EXPECT_EQ(scans[2].m_fingerprintIndex, 0);
}

TEST_F(FingerprintEvaluationTest, TheStrongestSampleDatesTheScan)
{
    Launch();
    // Weakest first, the strongest heard a second after the others.
    std::vector<BeaconScanInfo> scans = m_building.Scan(16.0, 0.0, 0, static_cast<long long>(g_now));
    ASSERT_GE(scans.size(), 2u);
    // Weakest first puts the strongest sample at the back, so code that dated the scan by its
    // first entry as delivered would be caught.
    std::sort(scans.begin(), scans.end(),
              [](const BeaconScanInfo& a, const BeaconScanInfo& b) { return a.m_rssi < b.m_rssi; });
    scans.back().m_timestamp += 1000;
    m_eval->OnBLEScanUpdated(scans);
    // The pointer is kept across both scans; the running scores change inside the same object.
    const RSSBuildingFloorDetermine* floors = m_eval->GetEngine()->GetFloorDetermine();
    ASSERT_EQ(floors->GetRunningScores().size(), 1u);
    EXPECT_EQ(floors->GetRunningScores()[0].m_score, 3.0);

    // Three seconds after the first scan's weakest samples, two after its strongest.
    std::vector<BeaconScanInfo> later = m_building.Scan(16.0, 0.0, 0, static_cast<long long>(g_now) + 3000);
    m_eval->OnBLEScanUpdated(later);
    ASSERT_EQ(floors->GetRunningScores().size(), 1u);
    // The running score grows by 1.5 per second between scan dates. Dated by the strongest sample,
    // the scans are 3000 - 1000 = 2000 ms apart, giving 3 + 3 = 6; dated by the weakest it would
    // be 3 + 4.5 = 7.5.
    EXPECT_DOUBLE_EQ(floors->GetRunningScores()[0].m_score, 3.0 + 1.5 * 2.0);
}

TEST_F(FingerprintEvaluationTest, ScansOfUnknownBeaconsOnlyOrEmptyProduceNothing)
{
    Launch();
    std::vector<BeaconScanInfo> scans(2);
    scans[0].m_beaconId = "AB8101000001";  // the uuid part is not zeroed in the data set
    // This one has the zero prefix but names no surveyed beacon, so it is the lookup that rejects
    // it, not the prefix.
    scans[1].m_beaconId = "0000010000FF";
    m_eval->OnBLEScanUpdated(scans);
    EXPECT_TRUE(scans.empty());
    std::vector<BeaconScanInfo> none;
    m_eval->OnBLEScanUpdated(none);
    std::vector<OrientationScanInfo> noHeadings;
    m_eval->OnOrientationUpdated(noHeadings);
    EXPECT_TRUE(Fixes().empty());
    // A scan that is empty after filtering must not count for or against a floor, nor move the
    // matcher out of its starting phase.
    EXPECT_TRUE(m_eval->GetEngine()->GetFloorDetermine()->GetRunningScores().empty());
    EXPECT_EQ(m_eval->GetEngine()->GetMatcher()->m_phase, 0);
}

TEST_F(FingerprintEvaluationTest, WithoutADataSetScansAreIgnoredButStepsReportTheEmptyTrace)
{
    // The directory exists but is empty, so the launch succeeds while no data set is loaded.
    std::filesystem::create_directories(m_dir.Path() + "/" + m_building.buildingId);
    Launch(false);
    ASSERT_EQ(Data(), nullptr);
    std::vector<BeaconScanInfo> scans = m_building.Scan(20.0, 0.0, 0, 1000);
    // Taken beforehand because a scan that gets as far as the filter may lose entries; an
    // unchanged count shows that it returned earlier.
    const size_t count = scans.size();
    m_eval->OnBLEScanUpdated(scans);
    EXPECT_EQ(scans.size(), count);  // untouched
    Step(90.0);
    ASSERT_EQ(Fixes().size(), 1u);
    EXPECT_EQ(Fixes()[0].m_position.x, 0.0);
    EXPECT_EQ(Fixes()[0].m_position.y, 0.0);
    // With no trace there is no floor either: z is -1, while x and y stay at zero. Heading and
    // time still come from the step.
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
    // Each step is measured from the last reported fix, not from the true position, because a scan
    // may have shifted the trace in between.
    double previous = EastOf(Fixes().back());
    for (int leg = 0; leg < 6; ++leg) {
        for (int s = 0; s < 4; ++s) {
            Step(90.0);
            // The first step after start-up follows a step time of 0: the slowest step.
            const double length = leg == 0 && s == 0 ? 0.2205 : 0.5228;
            // The true position advances by the same length the fusion uses, so the two do not
            // drift apart: after 24 steps it is 16 + 0.2205 + 23 * 0.5228, about 28.24 m.
            truth += length;
            const LocalizationEventArgs& fix = Fixes().back();
            EXPECT_EQ(fix.m_eventType, 3);
            EXPECT_EQ(fix.m_time, g_now);
            EXPECT_EQ(fix.m_heading, 90.0f);
            // A step alone moves the fix by its length to within a millimetre; the 2 m tolerance
            // below covers what the scans add.
            EXPECT_NEAR(EastOf(fix) - previous, length, 1e-3) << "leg " << leg << " step " << s;
            EXPECT_NEAR(EastOf(fix), truth, 2.0) << "leg " << leg << " step " << s;
            // Heading 90 is due east, so the latitude must stay on the way's line; both longitudes
            // are the origin's, which leaves only the north-south part.
            EXPECT_NEAR(Metres(m_building.originLon, m_building.originLat, m_building.originLon, fix.m_position.y),
                        0.0, 0.1);
            previous = EastOf(fix);
        }
        const size_t before = Fixes().size();
        ScanAt(truth, 0);
        ASSERT_EQ(Fixes().size(), before + 1) << "leg " << leg;
        EXPECT_NEAR(EastOf(Fixes().back()), truth, 2.0) << "leg " << leg;
        EXPECT_EQ(Fixes().back().m_position.z, 0.0);
        // Read again after the scan, as its pull would otherwise be counted as part of the next
        // step.
        previous = EastOf(Fixes().back());
    }
    // A miss is a scan that finds no matching point near the trace; none may be left over at the
    // end of the walk.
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
    // A copy on purpose: the blend rewrites the steps held by the core, and the comparisons below
    // need the old values.
    const std::deque<StepInfo> before = core->GetSteps();
    ASSERT_EQ(before.size(), 10u);
    const double deadReckoned = EastOf(Fixes().back());

    // Collected 1 s ago and processed now: dated 1000 + 1000 + 2500 ms back,
    // the time of the first of the ten steps.
    ScanAt(22.0, 0, 1000.0);
    const std::deque<StepInfo>& after = core->GetSteps();
    ASSERT_EQ(after.size(), 10u);
    // Ten steps 500 ms apart put the first one 9 * 500 = 4500 ms before now, which is the date
    // worked out for the measurement.
    ASSERT_EQ(before[0].m_time, g_now - 4500.0);
    // The first step stands at about 16.2 m and the measurement says 22 m, so the correction has
    // to go east.
    EXPECT_GT(after[0].m_longitude, before[0].m_longitude);  // pulled east, toward the measurement
    EXPECT_LT(after[0].m_variance, before[0].m_variance);
    for (size_t i = 1; i < after.size(); ++i) {
        // Uncertainty grows by 0.5 per step. After the first step is corrected, the later ones
        // must be rebuilt from its smaller variance, not keep their old figures.
        EXPECT_DOUBLE_EQ(after[i].m_variance, after[i - 1].m_variance + 0.5);
        // The correction to the first step carries through to the nine that follow, so the whole
        // trace moves and not just its old end.
        EXPECT_GT(after[i].m_longitude, before[i].m_longitude);
    }
    const double blended = EastOf(Fixes().back());
    EXPECT_GT(blended, deadReckoned);
    // Dead reckoning ends near 20.9 m. The measurement belongs to the first step but only part of
    // its pull is applied, so the newest position still stays short of 22 m.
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
    // A score starts at 3 and gains 1.5 a second: the warm-up brings it to 4.5, the loop to 6, 7.5
    // and 9, and then the cap holds it at 10.
    ASSERT_EQ(m_eval->GetEngine()->GetFloorDetermine()->GetRunningScores().front().m_score, 10.0);
    // One scan a second upstairs: 3 against 9, 4.5 against 8, 6 against 7,
    // then 7.5 against 6. While the old floor is searched the scans match no
    // point near the trace: misses, which widen the search radius.
    struct Expected {
        int floor;
        bool fix;
        int misses;
    };
    // An unheard floor loses 1 a second, so the fourth scan upstairs is the first to win, 7.5
    // against 6. That same scan already gives a fix on the new floor and sets the misses back to
    // 0.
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
    // The core holds a value next to the first sample's 90, not the second's 180.
    EXPECT_DOUBLE_EQ(core->m_heading, 90.0001);

    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (float h : bad) {
        // Only the first sample turns bad while the second still says 180. The heading must stay
        // as it was, so a bad first sample drops the update and does not fall back on the next
        // one.
        headings[0].m_values.x = h;
        m_eval->OnOrientationUpdated(headings);
        // Given straight to the evaluation, so its own check on the step heading is exercised
        // without the SensorManager in front.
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
    // The intervals are now 0 and -10000 ms, from which no walking pace can be derived. Step is
    // not used here because it would move the clock forward.
    g_now -= 10000.0;
    m_sensors->OnPedDataUpdate(90.0, ++m_steps, static_cast<long long>(g_now));
    // Both odd steps are still kept as steps; only their length is carried over unchanged, hence
    // the exact comparison below.
    ASSERT_EQ(core->GetSteps().size(), 4u);
    EXPECT_EQ(core->GetSteps()[2].m_length, length);
    EXPECT_EQ(core->GetSteps()[3].m_length, length);
    EXPECT_TRUE(std::isfinite(core->m_totalLength));
    EXPECT_TRUE(std::isfinite(Fixes().back().m_position.x));
}

// A fixed replay: warm-up, a walk east with host steps and wobbling headings,
// a pause past the floor hold, a climb to floor 1 and a walk west on it.
// Scans bring now and then lower-case ids, an unknown beacon and a weak
// sighting of a floor-1 beacon. Every fix is compared with the lines recorded
// from a known-good build: a change of arithmetic order, of the matching, the
// floor scores or the step fusion shows here first.
TEST_F(FingerprintEvaluationTest, FixedReplayGivesTheRecordedFixesBitForBit)
{
    Launch();
    int scanCount = 0;
    auto scan = [&](double east, int floor) {
        std::vector<BeaconScanInfo> scans = m_building.Scan(east, 0.0, floor, static_cast<long long>(g_now));
        // Counted before use, so the first scan is number 1. The three disturbances have periods
        // 3, 2 and 4, and their mix repeats after 12 scans; adding or removing a scan shifts it
        // for those that follow.
        ++scanCount;
        sitepos_test::RoughenScan(scans, scanCount % 3 == 0, scanCount % 2 == 0 ? "0000abcd0001" : "",
                                  scanCount % 4 == 1 ? "000001010005" : "");
        m_eval->OnBLEScanUpdated(scans);
    };
    auto heading = [&](double degrees) {
        std::vector<OrientationScanInfo> samples(1);
        samples[0].m_timestamp = static_cast<long long>(g_now);
        // The four headings replayed here, 91.25, 88.5, 271.5 and 268.75, fit a float exactly, so
        // the cast adds no rounding to the recorded values.
        samples[0].m_values = Vector3<float>(static_cast<float>(degrees), 0.0f, 0.0f);
        m_eval->OnOrientationUpdated(samples);
    };

    scan(4.0, 0);
    g_now += 1000.0;
    scan(4.0, 0);
    // East at 1 m/s: two steps off the way's line, a heading and a scan a second.
    double truth = 4.0;
    for (int s = 0; s < 12; ++s) {
        Step(87.0);
        Step(93.0);
        // The heading comes before the scan because the scan's fix reports it; swapping the two
        // would change the recorded lines.
        heading(s % 2 == 0 ? 91.25 : 88.5);
        truth += 1.0;
        scan(truth, 0);
    }
    // Standing past the floor hold, then a step after the long pause.
    g_now += 7000.0;
    Step(90.0);
    // Upstairs at the same place: the scores weigh the time since the last
    // scan, so after the pause the first scan there changes the floor.
    for (int s = 0; s < 6; ++s) {
        g_now += 1000.0;
        // The first of these scans is dated 7000 + 500 + 1000 = 8500 ms after the last one
        // downstairs. At 1 a second the old floor falls from 10 to 1.5, below the 3 a newly heard
        // floor starts with.
        scan(truth, 1);
    }
    // West on floor 1.
    for (int s = 0; s < 8; ++s) {
        Step(266.0);
        Step(273.0);
        heading(s % 2 == 0 ? 271.5 : 268.75);
        truth -= 1.0;
        scan(truth, 1);
    }

    // Hexadecimal floats keep every bit, so equal text means equal doubles. Step fixes carry the
    // step's heading (0x1.5cp+6 is 87) and scan fixes the last orientation (0x1.6dp+6 is 91.25).
    // There are 69 lines: 2 from the warm-up, 12 * 3 walking east, 1 after the pause, 6 upstairs
    // and 8 * 3 walking west; heading updates add none.
    const std::vector<std::string> expected = {
        "3 0 2 0x1.d1333f85510d3p+6 0x1.3f33333333333p+5 0x0p+0 h 0x0p+0 t 1000000",
        "3 0 2 0x1.d1333f85510d3p+6 0x1.3f33333333333p+5 0x0p+0 h 0x0p+0 t 1001000",
        "3 0 2 0x1.d133403279bdep+6 0x1.3f3333411f965p+5 0x0p+0 h 0x1.5cp+6 t 1001500",
        "3 0 2 0x1.d13341ccc3966p+6 0x1.3f33332021708p+5 0x0p+0 h 0x1.74p+6 t 1002000",
        "3 0 2 0x1.d13341f269134p+6 0x1.3f33332021709p+5 0x0p+0 h 0x1.6dp+6 t 1002000",
        "3 0 2 0x1.d133438cb2f0cp+6 0x1.3f3333411f03ap+5 0x0p+0 h 0x1.5cp+6 t 1002500",
        "3 0 2 0x1.d1334526fcc94p+6 0x1.3f33332020ddcp+5 0x0p+0 h 0x1.74p+6 t 1003000",
        "3 0 2 0x1.d133454ad7587p+6 0x1.3f33332020ddcp+5 0x0p+0 h 0x1.62p+6 t 1003000",
        "3 0 2 0x1.d13346e52135fp+6 0x1.3f3333411e70dp+5 0x0p+0 h 0x1.5cp+6 t 1003500",
        "3 0 2 0x1.d133487f6b0e7p+6 0x1.3f333320204b1p+5 0x0p+0 h 0x1.74p+6 t 1004000",
        "3 0 2 0x1.d13348a19ab4cp+6 0x1.3f333320204b1p+5 0x0p+0 h 0x1.6dp+6 t 1004000",
        "3 0 2 0x1.d1334a3be4924p+6 0x1.3f3333411ddep+5 0x0p+0 h 0x1.5cp+6 t 1004500",
        "3 0 2 0x1.d1334bd62e6acp+6 0x1.3f3333201fb83p+5 0x0p+0 h 0x1.74p+6 t 1005000",
        "3 0 2 0x1.d1334bfd6b6e8p+6 0x1.3f3333210072bp+5 0x0p+0 h 0x1.62p+6 t 1005000",
        "3 0 2 0x1.d1334d97b54cp+6 0x1.3f333341fe05bp+5 0x0p+0 h 0x1.5cp+6 t 1005500",
        "3 0 2 0x1.d1334f31ff248p+6 0x1.3f333320ffdfdp+5 0x0p+0 h 0x1.74p+6 t 1006000",
        "3 0 2 0x1.d1334f9c52e42p+6 0x1.3f33332234c81p+5 0x0p+0 h 0x1.6dp+6 t 1006000",
        "3 0 2 0x1.d13351369cc1ap+6 0x1.3f333343325bp+5 0x0p+0 h 0x1.5cp+6 t 1006500",
        "3 0 2 0x1.d13352d0e69a2p+6 0x1.3f33332234353p+5 0x0p+0 h 0x1.74p+6 t 1007000",
        "3 0 2 0x1.d13353097dc48p+6 0x1.3f333323a028fp+5 0x0p+0 h 0x1.62p+6 t 1007000",
        "3 0 2 0x1.d13354a3c7a2p+6 0x1.3f3333449dbcp+5 0x0p+0 h 0x1.5cp+6 t 1007500",
        "3 0 2 0x1.d133563e117a8p+6 0x1.3f3333239f962p+5 0x0p+0 h 0x1.74p+6 t 1008000",
        "3 0 2 0x1.d133558c7d6f8p+6 0x1.3f33332526501p+5 0x0p+0 h 0x1.6dp+6 t 1008000",
        "3 0 2 0x1.d1335726c74dp+6 0x1.3f33334623e31p+5 0x0p+0 h 0x1.5cp+6 t 1008500",
        "3 0 2 0x1.d13358c111258p+6 0x1.3f33332525bd4p+5 0x0p+0 h 0x1.74p+6 t 1009000",
        "3 0 2 0x1.d1335a673dac2p+6 0x1.3f333326afa6dp+5 0x0p+0 h 0x1.62p+6 t 1009000",
        "3 0 2 0x1.d1335c018789ap+6 0x1.3f333347ad39cp+5 0x0p+0 h 0x1.5cp+6 t 1009500",
        "3 0 2 0x1.d1335d9bd1622p+6 0x1.3f333326af13fp+5 0x0p+0 h 0x1.74p+6 t 1010000",
        "3 0 2 0x1.d1335ed175e73p+6 0x1.3f3333282adc6p+5 0x0p+0 h 0x1.6dp+6 t 1010000",
        "3 0 2 0x1.d133606bbfc4bp+6 0x1.3f333349286f6p+5 0x0p+0 h 0x1.5cp+6 t 1010500",
        "3 0 2 0x1.d1336206099d3p+6 0x1.3f3333282a499p+5 0x0p+0 h 0x1.74p+6 t 1011000",
        "3 0 2 0x1.d13362bff6faep+6 0x1.3f3333298cc6dp+5 0x0p+0 h 0x1.62p+6 t 1011000",
        "3 0 2 0x1.d133645a40d86p+6 0x1.3f33334a8a59ep+5 0x0p+0 h 0x1.5cp+6 t 1011500",
        "3 0 2 0x1.d13365f48ab0ep+6 0x1.3f3333298c34p+5 0x0p+0 h 0x1.74p+6 t 1012000",
        "3 0 2 0x1.d13366fc95b84p+6 0x1.3f33332acf557p+5 0x0p+0 h 0x1.6dp+6 t 1012000",
        "3 0 2 0x1.d1336896df95dp+6 0x1.3f33334bcce87p+5 0x0p+0 h 0x1.5cp+6 t 1012500",
        "3 0 2 0x1.d1336a31296e4p+6 0x1.3f33332acec2ap+5 0x0p+0 h 0x1.74p+6 t 1013000",
        "3 0 2 0x1.d1336aaefced6p+6 0x1.3f33332bf03b4p+5 0x0p+0 h 0x1.62p+6 t 1013000",
        "3 0 2 0x1.d1336b6c1aac5p+6 0x1.3f33332bf019cp+5 0x0p+0 h 0x1.68p+6 t 1020500",
        "3 0 2 0x1.d1336b64e1db6p+6 0x1.3f33332d227dfp+5 0x1p+0 h 0x1.68p+6 t 1021500",
        "3 0 2 0x1.d1336b5fb43e5p+6 0x1.3f33332dfe2d4p+5 0x1p+0 h 0x1.68p+6 t 1022500",
        "3 0 2 0x1.d1336b445e09ep+6 0x1.3f33332ea36a2p+5 0x1p+0 h 0x1.68p+6 t 1023500",
        "3 0 2 0x1.d1336b2f0f728p+6 0x1.3f33332f24348p+5 0x1p+0 h 0x1.68p+6 t 1024500",
        "3 0 2 0x1.d1336b1dfc7b1p+6 0x1.3f33332f8b68fp+5 0x1p+0 h 0x1.68p+6 t 1025500",
        "3 0 2 0x1.d1336b0fff671p+6 0x1.3f33332fdff6ep+5 0x1p+0 h 0x1.68p+6 t 1026500",
        "3 0 2 0x1.d1336a50e9522p+6 0x1.3f33331b5fa22p+5 0x1p+0 h 0x1.0ap+8 t 1027000",
        "3 0 2 0x1.d13368b69f799p+6 0x1.3f33333c5dc53p+5 0x1p+0 h 0x1.11p+8 t 1027500",
        "3 0 2 0x1.d1336725aaf42p+6 0x1.3f33333ca44fap+5 0x1p+0 h 0x1.0f8p+8 t 1027500",
        "3 0 2 0x1.d133658bd126ap+6 0x1.3f333310ab70ep+5 0x1p+0 h 0x1.0ap+8 t 1028000",
        "3 0 2 0x1.d13363f1874e1p+6 0x1.3f333331a993ep+5 0x1p+0 h 0x1.11p+8 t 1028500",
        "3 0 2 0x1.d133629df0e9fp+6 0x1.3f333331e5527p+5 0x1p+0 h 0x1.0ccp+8 t 1028500",
        "3 0 2 0x1.d1336104171c9p+6 0x1.3f333305ec73bp+5 0x1p+0 h 0x1.0ap+8 t 1029000",
        "3 0 2 0x1.d1335f69cd442p+6 0x1.3f333326ea96cp+5 0x1p+0 h 0x1.11p+8 t 1029500",
        "3 0 2 0x1.d1335e467ea7bp+6 0x1.3f3333271dd6dp+5 0x1p+0 h 0x1.0f8p+8 t 1029500",
        "3 0 2 0x1.d1335caca4da5p+6 0x1.3f3332fb24f83p+5 0x1p+0 h 0x1.0ap+8 t 1030000",
        "3 0 2 0x1.d1335b125b01ep+6 0x1.3f33331c231b3p+5 0x1p+0 h 0x1.11p+8 t 1030500",
        "3 0 2 0x1.d133596c2eaf6p+6 0x1.3f33331b457bcp+5 0x1p+0 h 0x1.0ccp+8 t 1030500",
        "3 0 2 0x1.d13357d254e21p+6 0x1.3f3332ef4c9dp+5 0x1p+0 h 0x1.0ap+8 t 1031000",
        "3 0 2 0x1.d13356380b099p+6 0x1.3f3333104ac01p+5 0x1p+0 h 0x1.11p+8 t 1031500",
        "3 0 2 0x1.d13354ce3417ap+6 0x1.3f3333107dcf2p+5 0x1p+0 h 0x1.0f8p+8 t 1031500",
        "3 0 2 0x1.d13353345a4a6p+6 0x1.3f3332e484f06p+5 0x1p+0 h 0x1.0ap+8 t 1032000",
        "3 0 2 0x1.d133519a1072p+6 0x1.3f33330583137p+5 0x1p+0 h 0x1.11p+8 t 1032500",
        "3 0 2 0x1.d133508df7868p+6 0x1.3f333306f0f7fp+5 0x1p+0 h 0x1.0ccp+8 t 1032500",
        "3 0 2 0x1.d1334ef41db94p+6 0x1.3f3332daf8194p+5 0x1p+0 h 0x1.0ap+8 t 1033000",
        "3 0 2 0x1.d1334d59d3e0fp+6 0x1.3f3332fbf63c4p+5 0x1p+0 h 0x1.11p+8 t 1033500",
        "3 0 2 0x1.d1334cbcaf8dfp+6 0x1.3f3332fea68cdp+5 0x1p+0 h 0x1.0f8p+8 t 1033500",
        "3 0 2 0x1.d1334b22d5c0cp+6 0x1.3f3332d2adae1p+5 0x1p+0 h 0x1.0ap+8 t 1034000",
        "3 0 2 0x1.d13349888be86p+6 0x1.3f3332f3abd11p+5 0x1p+0 h 0x1.11p+8 t 1034500",
        "3 0 2 0x1.d133495f1dfecp+6 0x1.3f3332f78ef38p+5 0x1p+0 h 0x1.0ccp+8 t 1034500",
    };
    std::vector<std::string> actual;
    for (const LocalizationEventArgs& fix : Fixes()) {
        actual.push_back(sitepos_test::FixLine(fix));
    }
    sitepos_test::ExpectSameLines(expected, actual);
}
