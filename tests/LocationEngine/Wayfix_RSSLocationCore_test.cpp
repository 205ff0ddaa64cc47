#include "LocationEngine/Wayfix_RSSLocationCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "LocationEngine/Wayfix_RSSLocationDetermine.h"
#include "Utility/TarvoUtility_Math.h"
#include "Utility/TarvoUtility_OS.h"

using namespace tarvo;

namespace {

// As a trace variance this value means that there is no position yet.
const double kMax = TarvoMath<double>::s_max_real;
// Latitude change of one 0.5228 m step due north, degrees.
const double kStepNorth = 4.69671183971668e-06;

// Milliseconds. It is a global because the clock hook is a plain function pointer and cannot carry
// state.
double g_now = 0.0;
double TestClock()
{
    return g_now;
}

class CoreTest : public ::testing::Test {
protected:
    // Setting the time again here keeps the tests independent of the order they run in.
    void SetUp() override
    {
        g_now = 1.0e6;
        TVO_SetTestClock(&TestClock);
    }
    // Takes the hook out, so that the frozen clock does not reach tests outside this fixture.
    void TearDown() override { TVO_SetTestClock(nullptr); }

    // A trace at (lon, lat) with variance v, the last step long ago.
    void StartAt(double lon, double lat, double v)
    {
        // The core takes latitude before longitude, the reverse of this helper's own order.
        m_core.checkInLocationOnTimeStamp(g_now, lat, lon, v);
    }

    // Steps 500 ms apart: 0.5228 m each after the first.
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i) {
            // The clock moves before the step, so the newest step is always dated g_now. The first
            // gap is counted from time 0 and is therefore very long, which makes that step
            // shorter.
            g_now += 500.0;
            m_core.checkInOneTraceStep();
        }
    }

    // Declared before the core, which holds its address, so it is built first and destroyed last.
    RSSLocationDetermine m_matcher;
    RSSLocationCore m_core{&m_matcher};
};

} // namespace

TEST_F(CoreTest, CleanWaitsForAMeasurement)
{
    m_core.m_lastStepTime = 5.0;
    m_core.m_stepCount = 3;
    m_core.m_floor = 2;
    m_core.m_restart = false;
    m_core.m_outputX = 1.0;
    // Drops the position but keeps the step time, step count and floor, so counting goes on across
    // a restart.
    m_core.clean();
    EXPECT_EQ(m_core.m_variance, kMax);
    EXPECT_TRUE(m_core.m_restart);
    EXPECT_EQ(m_core.m_outputX, 0.0);
    EXPECT_EQ(m_core.m_lastStepTime, 5.0);
    EXPECT_EQ(m_core.m_stepCount, 3);
    EXPECT_EQ(m_core.m_floor, 2);
    m_core.cjb();
    EXPECT_FALSE(m_core.m_restart);

    m_core.checkInOneTraceStep();  // no trace yet
    EXPECT_TRUE(m_core.GetSteps().empty());
    EXPECT_EQ(m_core.m_stepCount, 3);
}

TEST_F(CoreTest, StepLengthFollowsTheStepFrequency)
{
    StartAt(116.3, 39.9, 1.0);
    EXPECT_EQ(m_core.m_outputX, 116.3);
    EXPECT_EQ(m_core.m_traceLatitude, 39.9);
    m_core.checkInDirection(0.0);

    struct Case {
        double gap;  // ms since the previous step
        double length;
    };
    const Case cases[] = {
        {1.0e6, 0.22065873439999997},  // the first step: previous time 0
        {500.0, 0.5228355704},
        {0.0, 0.5228355704},       // no frequency: the previous length stays
        {-3000.0, 0.5228355704},   // clock went back
        {500.0, 0.5228355704},
        // Steps closer than the pedometer's shortest interval walk as if 333 ms apart.
        {1.0, 0.6744535163459459},
        {100.0, 0.6744535163459459},
        {332.0, 0.6744535163459459},
        {334.0, 0.6730943967473053},
        {400.0, 0.5984175704},
    };
    double lat = 39.9;
    double variance = 1.0;
    double total = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        g_now += c.gap == 1.0e6 ? 0.0 : c.gap;
        m_core.checkInOneTraceStep();
        const StepInfo& step = m_core.GetSteps().back();
        EXPECT_DOUBLE_EQ(step.m_length, c.length);
        EXPECT_EQ(step.m_latitude, lat);
        EXPECT_EQ(step.m_variance, variance);
        EXPECT_EQ(step.m_time, g_now);
        EXPECT_EQ(m_core.m_lastStepTime, g_now);
        lat = m_core.m_traceLatitude;
        total += c.length;
        variance += 0.5;
        EXPECT_EQ(m_core.m_variance, variance);
        EXPECT_EQ(m_core.m_traceLongitude, 116.3);
    }
    EXPECT_NEAR(m_core.m_traceLatitude - 39.9, total / 0.5228355704 * kStepNorth, 1e-12);
    EXPECT_EQ(m_core.m_stepCount, 10);
    EXPECT_DOUBLE_EQ(m_core.m_totalLength, total);
}

TEST_F(CoreTest, HeadingsThatAreNotNumbersAreIgnored)
{
    m_core.checkInDirection(45.0);
    // Such a heading would pass through sine and cosine into the position, and no later step could
    // repair it.
    for (double h : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        m_core.checkInDirection(h);
        EXPECT_EQ(m_core.m_heading, 45.0);
    }
}

TEST_F(CoreTest, StepEastMovesTheLongitude)
{
    // The fourth argument is the heading, clockwise from north, and the fifth the length in
    // metres. The result holds longitude in x and latitude in y.
    StepInfo step(0.0, 0.0, 0.0, 90.0, 0.5228355704, 0.0);
    const Vector3<double> end = m_core.checkInOneStepOnTimeStamp(step);
    EXPECT_NEAR(end.x, kStepNorth, 1e-15);  // on the equator a degree east is a degree north
    EXPECT_NEAR(end.y, 0.0, 1e-15);
    EXPECT_EQ(end.z, 0.0);
}

TEST_F(CoreTest, MeasurementBlendsByVariance)
{
    StartAt(116.3, 39.9, 3.0);
    // Equal variances meet halfway, and the new variance is 3 * 3 / (3 + 3) = 1.5.
    m_core.checkInLocationOnTimeStamp(g_now, 39.8, 116.2, 3.0);  // no steps: at the present
    EXPECT_DOUBLE_EQ(m_core.m_traceLatitude, 39.85);
    EXPECT_DOUBLE_EQ(m_core.m_traceLongitude, 116.25);
    EXPECT_DOUBLE_EQ(m_core.m_variance, 1.5);
    EXPECT_EQ(m_core.m_outputX, 116.3);  // the output follows only through the engine

    // Two steps add 0.5 each to the variance: 1.5 + 1 = 2.5, so the next measurement meets the
    // trace halfway again.
    Steps(2);
    const double lat = m_core.m_traceLatitude;
    // Dated after the newest step: at the present, d = 2.5, v = 2.5.
    m_core.checkInLocationOnTimeStamp(g_now + 1.0, 39.0, 116.0, 2.5);
    EXPECT_DOUBLE_EQ(m_core.m_traceLatitude, (lat + 39.0) / 2.0);
    EXPECT_DOUBLE_EQ(m_core.m_variance, 1.25);
}

TEST_F(CoreTest, LateMeasurementIsAppliedAtTheNearestStepAndTheLaterStepsWalkedAgain)
{
    StartAt(0.0, 10.0, 1.0);
    m_core.checkInDirection(0.0);
    Steps(4);  // variances 1, 1.5, 2, 2.5
    // A copy, because the late measurement rewrites the stored steps in place.
    const std::deque<StepInfo> before = m_core.GetSteps();

    // Nearest to the second step; v = 1.5 against its 1.5: halfway.
    m_core.checkInLocationOnTimeStamp(before[1].m_time - 100.0, before[1].m_latitude + 0.001, 0.0, 1.5);
    const std::deque<StepInfo>& after = m_core.GetSteps();
    // Steps older than the one corrected are left alone.
    EXPECT_EQ(after[0], before[0]);
    EXPECT_DOUBLE_EQ(after[1].m_latitude, before[1].m_latitude + 0.0005);
    EXPECT_DOUBLE_EQ(after[1].m_variance, 0.75);
    // Walking again starts from the corrected 1.5 * 1.5 / 3 = 0.75 and adds 0.5 per step.
    EXPECT_DOUBLE_EQ(after[2].m_variance, 1.25);
    EXPECT_DOUBLE_EQ(after[3].m_variance, 1.75);
    for (size_t i = 2; i < 4; ++i) {
        EXPECT_NEAR(after[i].m_latitude, before[i].m_latitude + 0.0005, 1e-9);
    }
    EXPECT_NEAR(m_core.m_traceLatitude, before[3].m_latitude + 0.0005 + kStepNorth, 1e-9);
    EXPECT_DOUBLE_EQ(m_core.m_variance, 1.75);

    // Dated before the oldest step: applied there, the whole history walked again.
    m_core.checkInLocationOnTimeStamp(0.0, after[0].m_latitude, 0.0, 1.0);
    EXPECT_DOUBLE_EQ(m_core.GetSteps()[0].m_variance, 0.5);
    EXPECT_DOUBLE_EQ(m_core.GetSteps()[3].m_variance, 2.0);
}

TEST_F(CoreTest, HistoryKeepsTheLastFortySteps)
{
    StartAt(0.0, 10.0, 1.0);
    Steps(41);
    ASSERT_EQ(m_core.GetSteps().size(), 40u);
    // The step at 1.0e6 + 500 was dropped as the oldest, while the step count still includes it.
    EXPECT_EQ(m_core.GetSteps().front().m_time, 1.0e6 + 2 * 500.0);
    EXPECT_EQ(m_core.m_stepCount, 41);
    m_core.clearSaveSteps();
    EXPECT_TRUE(m_core.GetSteps().empty());
}

TEST_F(CoreTest, ScanResultIsDatedBeforeItsScan)
{
    StartAt(0.0, 10.0, 1.0);
    Steps(8);  // 500 ms apart, the newest at now
    RSSCheckInScanResultArgs args;
    args.m_floor = 3;
    args.m_btle.m_x = 0.0;
    args.m_btle.m_y = 10.01;
    args.m_btle.m_accuracy = 1.0;
    args.m_btle.m_delay = 500;
    args.m_time = g_now;  // dated 3000 ms back: the second of the eight steps
    const std::deque<StepInfo> before = m_core.GetSteps();
    m_core.checkInScanResult(args);
    EXPECT_EQ(m_core.m_floor, 3);
    EXPECT_EQ(m_core.m_measuredLatitude, 10.01);
    // Guards the set-up: if no step lay exactly 3000 ms back, the checks below would look at the
    // wrong one.
    ASSERT_EQ(before[1].m_time, g_now - 3000.0);
    EXPECT_EQ(m_core.GetSteps()[0], before[0]);
    // The accuracy of the scan result serves as its variance: 1.5 * 1 / 2.5 = 0.6.
    EXPECT_DOUBLE_EQ(m_core.GetSteps()[1].m_variance, 0.6);  // 1.5 against 1
    EXPECT_GT(m_core.GetSteps()[1].m_latitude, before[1].m_latitude);

    // Forced accuracy: v = 100 against the trace's variance.
    m_core.GetParameters()->m_forceAccuracy = true;
    const double d = m_core.m_variance;
    // Even 3000 ms earlier this is 7000 ms past the newest step, so the blend happens at the
    // present and no step is walked again.
    args.m_time = g_now + 10000.0;  // after the newest step
    m_core.checkInScanResult(args);
    EXPECT_DOUBLE_EQ(m_core.m_variance, d * 100.0 / (d + 100.0));
}

TEST_F(CoreTest, FloorChangeRestartsTheTraceAndTellsTheMatcher)
{
    StartAt(0.0, 10.0, 1.0);
    Steps(3);
    // Longitude comes first here. The new position replaces the trace, output and measurement
    // without blending.
    m_core.floorChangeClean(116.1, 39.1, 0.5);
    EXPECT_TRUE(m_core.GetSteps().empty());
    EXPECT_EQ(m_core.m_outputX, 116.1);
    EXPECT_EQ(m_core.m_traceLatitude, 39.1);
    EXPECT_EQ(m_core.m_measuredLongitude, 116.1);
    EXPECT_EQ(m_core.m_variance, 0.5);
    EXPECT_TRUE(m_matcher.m_floorChanged);

    m_matcher.m_phase = 4;
    // With variance 0 the matcher goes back to phase 0 and gets no floor change flag, unlike the
    // call with 0.5 above.
    m_core.floorChangeClean(116.2, 39.2, 0.0);
    EXPECT_EQ(m_matcher.m_phase, 0);
    EXPECT_FALSE(m_matcher.m_floorChanged);

    // A core built without a matcher must still take a floor change.
    RSSLocationCore alone;
    alone.floorChangeClean(1.0, 2.0, 0.0);
    const BTRssLocationInfo info = alone.getLocation();
    EXPECT_EQ(info.m_x, 1.0);
    EXPECT_EQ(info.m_y, 2.0);
}
