#include "LocationEngine/Wayfix_RSSLocationEngine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

#include "LocationEngine/Wayfix_FingerprintDataSet.h"
#include "LocationEngine/Wayfix_LocalizationHelper.h"
#include "Utility/TarvoUtility_OS.h"
#include "sitepos_android_log.h"

using namespace tarvo;

namespace {

void QuietLog(int, const char*, const char*) {}

// Shared by the whole file and read by TestClock() at each call. SetUp puts it back to 1.0e6, so a
// test that advances it does not shift the next one.
double g_now = 0.0;
double TestClock()
{
    return g_now;
}

class Receiver : public RSSLocalizationInterface {
public:
    // Stores a copy, so the results can be checked after the callback has returned.
    void onRSSLocalizationSucceed(RSSLocalizationResult& r) override { m_results.push_back(r); }
    std::vector<RSSLocalizationResult> m_results;
};

// One floor, one point at (116.3, 39.9) hearing A and B; A scores floor 0.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_now = 1.0e6;
        TVO_SetTestClock(&TestClock);
        sitepos_log_set_sink(&QuietLog);
        FloorObject* floor = new FloorObject();
        RSSFingerPrintWay* way = new RSSFingerPrintWay();
        RSSFingerPrintPoint* point = new RSSFingerPrintPoint();
        point->m_longitude = 116.3;
        point->m_latitude = 39.9;
        for (const char* id : {"A", "B"}) {
            RSSFingerPrintAPRecord* r = new RSSFingerPrintAPRecord();
            r->m_id = id;
            // The same strengths that Scan() reports, so an unchanged scan fits this point
            // exactly.
            r->m_avgRssi = id[0] == 'A' ? -60.0 : -70.0;
            point->m_records.push_back(r);
        }
        way->m_points.push_back(point);
        floor->m_ways.push_back(way);
        m_data.m_floors.push_back(floor);
        BTRssFloorScoreMapEntity* score = new BTRssFloorScoreMapEntity();
        // B gets no entry in the map. A scan that hears only B therefore finds no floor, which one
        // of the tests relies on.
        score->m_floorScores[0] = 10;
        m_data.m_floorScores.m_scoreMap["A"] = score;

        m_engine.init();
        m_engine.SetResultReceiver(&m_receiver);
        m_engine.loadJSONBuildingRSS(&m_data);
    }
    void TearDown() override
    {
        // The clock and the sink are set outside the fixture object and would outlast it; clearing
        // them keeps them from later tests in the same program.
        TVO_SetTestClock(nullptr);
        sitepos_log_set_sink(nullptr);
    }

    std::vector<BeaconScanInfo> Scan(long long time)
    {
        std::vector<BeaconScanInfo> scans(2);
        scans[0].m_beaconId = "A";
        scans[0].m_rssi = -60;
        scans[0].m_timestamp = time;
        scans[1].m_beaconId = "B";
        scans[1].m_rssi = -70;
        scans[1].m_timestamp = time;
        return scans;
    }

    // Declared before the engine, so it is destroyed after it: the engine was given a pointer to
    // this data.
    BTRssData m_data;
    RSSLocationEngine m_engine{nullptr};
    Receiver m_receiver;
};

} // namespace

TEST_F(EngineTest, AfterInit)
{
    EXPECT_EQ(m_engine.GetFloor(), -1);
    EXPECT_EQ(m_engine.getRealBeaconScanCount(), 0);
    EXPECT_EQ(m_engine.GetConfig()->m_param1, -100);
    EXPECT_EQ(m_engine.GetConfig()->m_param4, -70);
    EXPECT_EQ(m_engine.GetConfig()->m_headingOffset, 0);
    EXPECT_FALSE(m_engine.GetAPI()->GetCore()->m_restart);  // cleared by the load
    EXPECT_EQ(m_engine.getLocation().m_x, 0.0);
    m_engine.init();  // a second init replaces what the first built
    // The building loaded in SetUp does not survive, so the data has to be loaded again after each
    // init.
    EXPECT_EQ(m_engine.GetMatcher()->getDataBase(), nullptr);
}

TEST_F(EngineTest, ScanGivesAFixAtTheMatchedPointWithTheWallClockTime)
{
    std::vector<BeaconScanInfo> scans = Scan(static_cast<long long>(g_now));
    EXPECT_EQ(m_engine.checkInScanResult(scans), 0);
    ASSERT_EQ(m_receiver.m_results.size(), 1u);
    const RSSLocalizationResult& r = m_receiver.m_results[0];
    // m_x carries the longitude and m_y the latitude.
    EXPECT_EQ(r.m_x, 116.3);
    EXPECT_EQ(r.m_y, 39.9);
    EXPECT_EQ(r.m_floor, 0);
    EXPECT_EQ(r.m_time, g_now);
    EXPECT_TRUE(m_engine.GetAPI()->GetCore()->m_restart);  // the coarse fix restarted the fusion
    EXPECT_EQ(m_engine.GetAPI()->GetCore()->m_variance, 0.5);
}

TEST_F(EngineTest, ScansWithoutAFloorOrWithoutAPositionReportNothing)
{
    std::vector<BeaconScanInfo> empty;
    m_engine.checkInScanResult(empty);
    std::vector<BeaconScanInfo> unscored = Scan(1000);
    unscored.erase(unscored.begin());  // only B, which scores no floor
    m_engine.checkInScanResult(unscored);
    // Neither the empty scan nor the one without a floor moved the matcher on.
    EXPECT_EQ(m_engine.GetMatcher()->m_phase, 0);

    // Floor 0 from A, but the strongest beacon is not among the point's records.
    std::vector<BeaconScanInfo> scans = Scan(1000);
    // The copy has to come before slot 0 is changed. It drops B and leaves C at -50 followed by A
    // at -60, so A still gives the floor while C is the strongest.
    scans[1] = scans[0];
    scans[0].m_beaconId = "C";
    scans[0].m_rssi = -50;
    m_engine.checkInScanResult(scans);
    EXPECT_EQ(m_engine.GetFloor(), 0);
    EXPECT_TRUE(m_receiver.m_results.empty());
}

TEST_F(EngineTest, HugeScanAgeSaturatesTheDelay)
{
    std::vector<BeaconScanInfo> first = Scan(static_cast<long long>(g_now));
    m_engine.checkInScanResult(first);
    g_now += 1000.0;
    std::vector<BeaconScanInfo> second = Scan(static_cast<long long>(g_now));
    m_engine.checkInScanResult(second);
    for (int i = 0; i < 3; ++i) {
        g_now += 500.0;
        m_engine.checkInOneTraceStep(g_now);
    }
    // A scan stamped at the most negative time: its delay does not fit an int32.
    std::vector<BeaconScanInfo> old = Scan(std::numeric_limits<int64_t>::min() / 2);
    // Half the minimum is about -4.6e18. The clock stands at 1002500, so the difference still fits
    // an int64 but is far beyond the 2.1e9 an int32 can hold.
    m_engine.checkInScanResult(old);
    const RSSLocationCore* core = m_engine.GetAPI()->GetCore();
    EXPECT_TRUE(std::isfinite(core->m_traceLatitude));
    EXPECT_TRUE(std::isfinite(core->m_traceLongitude));
    EXPECT_TRUE(std::isfinite(core->m_variance));
}

// A replay sets the engine's clock (getNow) far from the system time: the
// delay of a scan and the steps follow the replayed time, the reported fix
// times the system clock.
TEST_F(EngineTest, DelayAndStepsReadTheReplayedClockResultsTheSystemClock)
{
    struct Replay {
        explicit Replay(long long t)
        {
            LocalizationHelper::setIsSimulate(true);
            LocalizationHelper::updateCurrentTime(t);
        }
        ~Replay()
        {
            LocalizationHelper::setIsSimulate(false);
            LocalizationHelper::updateCurrentTime(0);
        }
    };
    long long replayed = 5000000000000LL;
    Replay replay(replayed);
    auto scanNow = [&]() {
        std::vector<BeaconScanInfo> scans = Scan(replayed);
        m_engine.checkInScanResult(scans);
    };
    scanNow();  // coarse fix
    replayed += 1000;
    LocalizationHelper::updateCurrentTime(replayed);
    scanNow();  // fine fix: tracking from the next scan on
    ASSERT_EQ(m_receiver.m_results.size(), 2u);
    EXPECT_EQ(m_receiver.m_results[1].m_time, g_now);

    for (int i = 0; i < 8; ++i) {
        replayed += 500;
        LocalizationHelper::updateCurrentTime(replayed);
        m_engine.checkInOneTraceStep(static_cast<double>(replayed));
    }
    const std::deque<StepInfo> steps = m_engine.GetAPI()->GetCore()->GetSteps();
    ASSERT_EQ(steps.size(), 8u);
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].m_time, static_cast<double>(replayed) - 500.0 * static_cast<double>(7 - i));
    }
    EXPECT_DOUBLE_EQ(steps.back().m_length, 0.5228355704);  // 500 ms apart on the replayed clock

    // Processed as it is heard (no delay), the scan is dated 2500 ms back:
    // it corrects the trace at the step taken then.
    scanNow();
    const std::deque<StepInfo>& corrected = m_engine.GetAPI()->GetCore()->GetSteps();
    ASSERT_EQ(corrected.size(), 8u);
    EXPECT_EQ(corrected[2].m_time, static_cast<double>(replayed) - 2500.0);
    EXPECT_LT(corrected[2].m_variance, steps[2].m_variance);
    EXPECT_EQ(corrected[1].m_variance, steps[1].m_variance);
    ASSERT_EQ(m_receiver.m_results.size(), 11u);
    EXPECT_EQ(m_receiver.m_results.back().m_time, g_now);
}

TEST_F(EngineTest, StepsAreReportedAlsoBeforeTheFirstFix)
{
    m_engine.checkInDirection(90.0);
    // The core holds the heading with 0.0001 added, while the engine and its results keep the
    // plain 90.
    EXPECT_DOUBLE_EQ(m_engine.GetAPI()->GetCore()->m_heading, 90.0001);
    m_engine.checkInOneTraceStep(1234.0);
    ASSERT_EQ(m_receiver.m_results.size(), 1u);
    EXPECT_EQ(m_receiver.m_results[0].m_x, 0.0);
    EXPECT_EQ(m_receiver.m_results[0].m_y, 0.0);
    // Without a fix the step is reported at position 0, 0 on floor -1, which stands for no floor.
    EXPECT_EQ(m_receiver.m_results[0].m_floor, -1);
    EXPECT_EQ(m_receiver.m_results[0].m_heading, 90.0);
    // The time is the argument of the step, not the test clock, which stands at 1.0e6.
    EXPECT_EQ(m_receiver.m_results[0].m_time, 1234.0);

    m_engine.checkInDirection(std::numeric_limits<double>::quiet_NaN());
    // The NaN is ignored and the last good heading stays.
    EXPECT_EQ(m_engine.GetHeading(), 90.0);
}

TEST_F(EngineTest, OwnFixTakesTheFloorAndIsReported)
{
    RSSLocationResultArgs args;
    args.m_x = 116.5;
    args.m_y = 0.0;
    m_engine.onDataUpdate(&args);
    // A latitude of 0 keeps the fix from being reported, although the longitude is set.
    EXPECT_TRUE(m_receiver.m_results.empty());
    args.m_y = 39.5;
    args.m_floor = 2;
    args.m_heading = 45.0;
    m_engine.onDataUpdate(&args);
    ASSERT_EQ(m_receiver.m_results.size(), 1u);
    EXPECT_EQ(m_engine.getLocation().m_x, 116.5);
    EXPECT_EQ(m_engine.GetFloor(), 2);
    // The arguments were given no time here; the result carries that of the clock.
    EXPECT_EQ(m_receiver.m_results[0].m_time, g_now);

    // A floor change with an own fix restarts the fusion there.
    m_engine.setFloor(3);
    // The restart uses the own fix at 116.5, not the building's point at 116.3.
    EXPECT_EQ(m_engine.GetAPI()->GetCore()->m_traceLongitude, 116.5);
    EXPECT_EQ(m_engine.GetAPI()->GetCore()->m_variance, 0.5);
    EXPECT_TRUE(m_engine.GetAPI()->GetMatcher()->m_floorChanged);
}

TEST(RSSLocationEngineBearingTest, BearingDifference)
{
    struct Case {
        double a, b, diff;
    };
    // The result is the shorter way round, from 0 to 180. For 350 and 10 the plain difference is
    // 340, which gives 360 - 340 = 20; for -200 and 200 it is 400, more than a full turn, which
    // gives 40.
    const Case cases[] = {{350, 10, 20}, {90, 270, 180}, {10, 350, 20}, {-170, 170, 20}, {0, 0, 0}, {-200, 200, 40}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(RSSLocationEngine::bearingDiff(c.a, c.b), c.diff) << c.a << " " << c.b;
    }
}

TEST(RSSLocationAPITest, FloorAndMatchRoadsReachTheListener)
{
    class Listener : public RSSLocationListener {
    public:
        void onDataUpdate(RSSLocationResultArgs*) override {}
        void onFloorDetermine(RSSFloorDetermineResult* r) override { m_floor = r->m_floor; }
        void onRSSUpdate(RSSBtleInfo* info) override { m_accuracy = info->m_accuracy; }
        // Both starting values differ from the expected 1 and 3000, so a callback that never came
        // would fail the checks.
        int m_floor = -5;
        double m_accuracy = 0.0;
    };
    RSSLocationAPI api;
    std::vector<BeaconScanInfo> scans(1);
    api.bf(scans);
    api.ri(scans, nullptr);
    Listener listener;
    api.setLocationListener(&listener);
    api.bf(scans);
    EXPECT_EQ(listener.m_floor, 1);
    api.ri(scans, nullptr);
    EXPECT_EQ(listener.m_accuracy, 3000.0);
}
