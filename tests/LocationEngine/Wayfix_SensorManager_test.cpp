/*
 * Drives SensorManager with made-up accelerometer, orientation and host pedometer input and checks
 * what it reports. Steps reach the walking listeners as start, step and stop events, whether they
 * come from the host's count or are detected in the samples. Headings go to the framework's target
 * state and to the localization listeners. Time is whatever the input carries, so the tests can
 * put exact gaps between calls, move the clock back and replay a whole walk.
 */
#include "LocationEngine/Wayfix_SensorManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_TargetState.h"
#include "Utility/TarvoUtility_Object.h"

#include "support/EvaluationStandIns.h"

using namespace tarvo;

namespace {

// Standard gravity in m/s2, the level around which the simulated samples swing.
const double kG = 9.80665;

using FakeFramework = sitepos_test::StateFramework;

// Logs walking events as "start", "stop", "step <heading> <time>".
class Recorder : public IWalkingStateEventListener, public ILocalizationEventsListener {
public:
    void OnStartWalking() override { m_log.push_back("start"); }
    void OnStopWalking() override { m_log.push_back("stop"); }
    void OnStepsDetected(float heading, double time) override
    {
        m_log.push_back("step " + Number(heading) + " " + Number(time));
        // The exact time is kept as well, because the log text is rounded.
        m_stepTimes.push_back(time);
    }
    void OnLocalizationUpdated(const LocalizationEventArgs& e) override { m_records.push_back(e); }

    static std::string Number(double v)
    {
        char buffer[64];
        // %g keeps six significant digits: 200167 is printed in full, but 1234567 would become
        // 1.23457e+06. Times that are compared as text must therefore stay below a million.
        std::snprintf(buffer, sizeof buffer, "%g", v);
        return buffer;
    }

    // Compares the beginning of each entry, so "step" counts every step line whatever its heading
    // and time. Neither "start" nor "stop" begins with it.
    int Count(const std::string& entry) const
    {
        int n = 0;
        for (const std::string& s : m_log) {
            n += s.compare(0, entry.size(), entry) == 0 ? 1 : 0;
        }
        return n;
    }

    std::vector<std::string> m_log;
    std::vector<double> m_stepTimes;
    std::vector<LocalizationEventArgs> m_records;
};

void Accel(SensorManager& manager, long long t, double z)
{
    std::vector<AccelerometerScanInfo> batch(1);
    batch[0].m_timestamp = t;
    // The small sideways parts are fixed and hardly matter: at rest the vector's length is about
    // 9.813 instead of 9.807.
    batch[0].m_values = Vector3<float>(0.3f, 0.2f, static_cast<float>(z));
    manager.OnAccelerometerUpdated(batch);
}

// Walking-like vertical swing at 2 Hz, 60 samples a second; returns the
// time after the last sample.
long long Walk(SensorManager& manager, long long t0, double seconds, double amplitude = 3.0)
{
    // Five seconds make 300 samples. The last is at t0 + 4983 and the result is t0 + 5000, one
    // sample interval later, so calls can be chained without a gap. The swing starts again from
    // zero at each t0.
    const int n = static_cast<int>(seconds * 60.0);
    long long t = t0;
    for (int i = 0; i < n; ++i) {
        t = t0 + static_cast<long long>(i * 16.666 + 0.5);
        Accel(manager, t, kG + amplitude * std::sin(2.0 * 3.141592653589793 * 2.0 * (t - t0) / 1000.0));
    }
    return t + 17;
}

class SensorManagerTest : public testing::Test {
protected:
    // The recorder is registered for walking events only; tests that check localization records
    // add it themselves.
    void SetUp() override
    {
        m_manager.SetFramework(&m_framework);
        m_manager.AddWalkingStateEventListener(&m_recorder);
    }

    // Declared before the manager, so that it still exists when the manager is destroyed.
    FakeFramework m_framework;
    SensorManager m_manager;
    Recorder m_recorder;
};

// Sets DETECT_ACTION_TIME for one scope.
class DetectTime {
public:
    explicit DetectTime(int64_t ms) : m_saved(Singleton<LocationConfig>::Instance()->DETECT_ACTION_TIME)
    {
        Singleton<LocationConfig>::Instance()->DETECT_ACTION_TIME = ms;
    }
    ~DetectTime() { Singleton<LocationConfig>::Instance()->DETECT_ACTION_TIME = m_saved; }

private:
    int64_t m_saved;
};

} // namespace

TEST_F(SensorManagerTest, IsTheSensorManagerExtension)
{
    EXPECT_EQ(m_manager.GetExtensionName(), "SensorManager");
    EXPECT_EQ(SensorManager::s_windowLength, 120);
    EXPECT_EQ(m_manager.Initialize(), 0);
    EXPECT_EQ(m_manager.Start(), 0);
    EXPECT_EQ(m_manager.Reset(), 0);
    EXPECT_EQ(m_manager.getStepData(), 0);
    EXPECT_FALSE(m_manager.IsWalking());
}

TEST_F(SensorManagerTest, FirstAccelerometerBatchOnlyCreatesTheWindows)
{
    Accel(m_manager, 1000, kG);
    const StepCounter* counter = m_manager.GetStepCounter();
    EXPECT_EQ(counter->getNormTable().size(), 120u);
    EXPECT_EQ(counter->getMarkTable().size(), 120u);
    EXPECT_EQ(counter->getFilter().m_x, 2.0);  // the sample itself was not used
    EXPECT_TRUE(m_recorder.m_log.empty());

    // With the windows in place, the second sample is the first to move the filter from its
    // starting value of 2.
    Accel(m_manager, 1016, kG);
    EXPECT_NE(counter->getFilter().m_x, 2.0);
}

TEST_F(SensorManagerTest, EmptyBatchesAreIgnored)
{
    std::vector<AccelerometerScanInfo> noAccel;
    std::vector<OrientationScanInfo> noOrientation;
    // A non-zero heading, so that an empty orientation batch that wrote a zero would be noticed.
    m_framework.m_state.SetHeading(12.0f);
    m_manager.AddLocalizationEventsListener(&m_recorder);

    m_manager.OnAccelerometerUpdated(noAccel);
    EXPECT_TRUE(m_manager.GetStepCounter()->getNormTable().empty());
    m_manager.OnOrientationUpdated(noOrientation);

    Accel(m_manager, 1000, kG);
    // An empty batch is tried before and after the windows exist: it must neither create them nor
    // feed the filter.
    m_manager.OnAccelerometerUpdated(noAccel);
    EXPECT_EQ(m_manager.GetStepCounter()->getFilter().m_x, 2.0);

    EXPECT_EQ(m_framework.m_state.GetHeading(), 12.0f);
    EXPECT_TRUE(m_recorder.m_log.empty());
    EXPECT_TRUE(m_recorder.m_records.empty());
}

TEST_F(SensorManagerTest, HostPedometerSendsOneStepEventPerIncrease)
{
    // The first count of 7 gives one event, not seven, with the start event ahead of it. The rise
    // from 7 to 10 also gives one.
    m_manager.OnPedDataUpdate(90.0, 7, 1000);
    EXPECT_EQ(m_recorder.m_log, (std::vector<std::string>{"start", "step 90 1000"}));
    m_manager.OnPedDataUpdate(90.0, 10, 1500);
    m_manager.OnPedDataUpdate(90.0, 10, 2000);  // repeated count
    m_manager.OnPedDataUpdate(90.0, 9, 2500);   // fewer
    EXPECT_EQ(m_recorder.m_log, (std::vector<std::string>{"start", "step 90 1000", "step 90 1500"}));
    // The lower count of 9 is ignored: the total stays 10 and the last step time stays that of the
    // last rise.
    EXPECT_EQ(m_manager.getStepData(), 10);
    EXPECT_EQ(m_manager.GetLastStepTime(), 1500);
    EXPECT_EQ(m_manager.GetStepCounter()->getLastStepTime(), 1500);
    EXPECT_TRUE(m_manager.IsWalking());
}

TEST_F(SensorManagerTest, StepHeadingIsTruncatedAndFoldedWhenNegative)
{
    struct Case {
        float heading;
        float sent;
    };
    // The heading is cut towards zero first and folded only if negative: -30.7 becomes -30 and
    // then 330, while -0.5 becomes 0. Values of 360 and more pass unchanged, so 370 stays 370. NaN
    // is sent as 0.
    const Case cases[] = {
        {-30.7f, 330.0f}, {370.0f, 370.0f}, {59.9f, 59.0f},  {-0.5f, 0.0f},
        {-360.0f, 0.0f},  {-361.0f, 359.0f}, {-720.2f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        // Each case needs a new manager, because an event is sent only when the count rises and
        // every case sends a count of 1.
        SensorManager manager;
        FakeFramework framework;
        Recorder recorder;
        manager.SetFramework(&framework);
        manager.AddWalkingStateEventListener(&recorder);
        manager.OnPedDataUpdate(c.heading, 1, 1000);
        ASSERT_EQ(recorder.m_log.size(), 2u);
        EXPECT_EQ(recorder.m_log[1], "step " + Recorder::Number(c.sent) + " 1000");
        // NaN never equals itself, so the comparison would fail even if the state had kept it.
        if (!std::isnan(c.heading)) {
            EXPECT_EQ(framework.m_state.GetHeading(), c.heading);  // the state keeps the raw heading
        }
    }

    // A heading beyond the int range still gives a folded, finite value.
    SensorManager manager;
    Recorder recorder;
    manager.AddWalkingStateEventListener(&recorder);
    manager.OnPedDataUpdate(-1e30, 1, 1000);
    ASSERT_EQ(recorder.m_log.size(), 2u);
    // Skips "step " and reads up to the next space, which leaves the heading.
    const double sent = std::stod(recorder.m_log[1].substr(5));
    EXPECT_GE(sent, 0.0);
    EXPECT_LT(sent, 360.0);
}

TEST_F(SensorManagerTest, WalkingStopsAfterTheDetectTimeWithoutSteps)
{
    struct Case {
        int64_t detect;
        long long gap;
        bool stops;
    };
    // The limit is inclusive: with 5000 ms, a gap of 4999 keeps walking and one of 5000 stops it.
    // The second call repeats the count, so it brings no step that would restart the wait.
    const Case cases[] = {{5000, 4999, false}, {5000, 5000, true}, {1000, 999, false}, {1000, 1000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.detect << " ms, gap " << c.gap);
        DetectTime detect(c.detect);
        SensorManager manager;
        Recorder recorder;
        manager.AddWalkingStateEventListener(&recorder);
        manager.OnPedDataUpdate(0.0, 1, 1000);
        manager.OnPedDataUpdate(0.0, 1, 1000 + c.gap);
        EXPECT_EQ(recorder.Count("stop"), c.stops ? 1 : 0);
        EXPECT_EQ(manager.IsWalking(), !c.stops);
    }
}

TEST_F(SensorManagerTest, AccelerometerSamplesApplyTheStopRuleToo)
{
    m_manager.OnPedDataUpdate(0.0, 1, 1000);
    Accel(m_manager, 3000, kG);  // creates the windows; 2000 ms without a step
    EXPECT_TRUE(m_manager.IsWalking());
    // This is 5000 ms after the step at 1000. The test does not set DETECT_ACTION_TIME, so it
    // relies on a configured value of at most 5000.
    Accel(m_manager, 6000, kG);
    EXPECT_FALSE(m_manager.IsWalking());
    Accel(m_manager, 12000, kG);  // already stopped: no second event
    EXPECT_EQ(m_recorder.m_log, (std::vector<std::string>{"start", "step 0 1000", "stop"}));
}

TEST_F(SensorManagerTest, ClockGoingBackwardsDoesNotStopWalking)
{
    m_manager.OnPedDataUpdate(0.0, 1, 100000);
    // The time since the last step would be -98000 ms here. It must not be taken for a long pause,
    // as it would be if the difference were unsigned.
    m_manager.OnPedDataUpdate(0.0, 1, 2000);
    Accel(m_manager, 2016, kG);
    Accel(m_manager, 2032, kG);
    EXPECT_TRUE(m_manager.IsWalking());
    EXPECT_EQ(m_recorder.Count("stop"), 0);
}

TEST_F(SensorManagerTest, HostClockSetBackStillStopsWalkingAfterTheDetectTime)
{
    m_manager.OnPedDataUpdate(0.0, 1, 100000);
    m_manager.OnPedDataUpdate(0.0, 1, 2000);  // the host clock went back
    // The step time moves back with the clock, and the wait runs from there: 6999 is 4999 ms later
    // and 7000 is 5000. If it stayed at 100000, walking would not end until the clock had passed
    // that time again.
    EXPECT_EQ(m_manager.GetLastStepTime(), 2000);
    EXPECT_EQ(m_manager.GetStepCounter()->getLastStepTime(), 2000);
    m_manager.OnPedDataUpdate(0.0, 1, 6999);
    EXPECT_TRUE(m_manager.IsWalking());
    m_manager.OnPedDataUpdate(0.0, 1, 7000);
    EXPECT_FALSE(m_manager.IsWalking());
    EXPECT_EQ(m_recorder.m_log, (std::vector<std::string>{"start", "step 0 100000", "stop"}));
}

TEST(SensorManagerPedometerTest, StandAloneManagerCountsAccelerometerSteps)
{
    // Like the exported pedometer: no framework, no Initialize.
    SensorManager manager;
    Recorder recorder;
    manager.AddWalkingStateEventListener(&recorder);
    // Eight seconds at 2 Hz are 16 swings, of which 12 are counted. The number belongs to this
    // rate and amplitude, so changing Walk's defaults changes it.
    Walk(manager, 100000, 8.0);

    const int steps = manager.getStepData();
    EXPECT_EQ(steps, 12);
    EXPECT_EQ(steps, manager.GetStepCounter()->getCountStep());
    EXPECT_EQ(recorder.Count("step"), steps);
    EXPECT_EQ(recorder.m_log.front(), "start");
    EXPECT_EQ(recorder.Count("start"), 1);
    EXPECT_EQ(recorder.m_stepTimes.back(), static_cast<double>(manager.GetStepCounter()->getLastStepTime()));
    // Swings are 500 ms apart. One counted twice would split that into two gaps, and the shorter
    // would be 250 ms or less.
    for (size_t i = 1; i < recorder.m_stepTimes.size(); ++i) {
        EXPECT_GT(recorder.m_stepTimes[i] - recorder.m_stepTimes[i - 1], 333.0);
    }
}

TEST_F(SensorManagerTest, ResetDoesNotReportOldStepsAgain)
{
    const long long t = Walk(m_manager, 100000, 5.0);
    ASSERT_GT(m_manager.getStepData(), 0);

    // Both calls must clear the step state in the same way, so they get the same sequence.
    for (int road = 0; road < 2; ++road) {
        SCOPED_TRACE(road == 0 ? "Reset" : "Start");
        // The second round starts 20 s later. The first uses times up to about 8.2 s after its
        // base, so time keeps moving forward.
        const long long base = t + road * 20000;
        Walk(m_manager, base, 5.0);
        EXPECT_EQ(road == 0 ? m_manager.Reset() : m_manager.Start(), 0);
        EXPECT_EQ(m_manager.getStepData(), 0);
        // Cleared after the reset, so that the logged steps can be compared with a count that
        // starts at zero.
        m_recorder.m_log.clear();

        // The next sample may bring a step of its own, but never the old ones.
        Accel(m_manager, base + 5100, kG);
        EXPECT_LE(m_manager.getStepData(), 1);
        EXPECT_EQ(m_recorder.Count("step"), m_manager.getStepData());

        // Counting starts again from the first new step.
        Walk(m_manager, base + 5200, 3.0);
        EXPECT_GT(m_manager.getStepData(), 0);
        EXPECT_EQ(m_recorder.Count("step"), m_manager.getStepData());
    }
    EXPECT_EQ(m_manager.Reset(), 0);
    EXPECT_EQ(m_manager.GetHeading(), 0.0f);
    EXPECT_FALSE(m_manager.IsWalking());
    EXPECT_EQ(m_manager.GetLastStepTime(), 0);
}

TEST_F(SensorManagerTest, HeadingsReachTheTargetStateAndTheLocalizationListeners)
{
    Recorder second;
    m_manager.AddLocalizationEventsListener(&m_recorder);
    m_manager.AddLocalizationEventsListener(&second);
    m_framework.m_state.SetPosition(Vector3<double>(116.4, 39.9, 2.0));

    // Only the first record of the batch is used: the 200 in the second one appears nowhere below.
    std::vector<OrientationScanInfo> batch(2);
    batch[0].m_timestamp = 777;
    batch[0].m_values = Vector3<float>(45.5f, 1.0f, 2.0f);
    batch[1].m_values = Vector3<float>(200.0f, 0.0f, 0.0f);
    m_manager.OnOrientationUpdated(batch);
    EXPECT_EQ(m_manager.GetHeading(), 45.5f);
    EXPECT_EQ(m_framework.m_state.GetHeading(), 45.5f);

    // A count of 0 brings no step, but the heading is still passed on, and unfolded: -10.25 stays
    // as it is, unlike in a step event.
    m_manager.OnPedDataUpdate(-10.25, 0, 900);
    EXPECT_EQ(m_framework.m_state.GetHeading(), -10.25f);

    ASSERT_EQ(m_recorder.m_records.size(), 2u);
    ASSERT_EQ(second.m_records.size(), 2u);
    const double times[] = {777.0, 900.0};
    const float headings[] = {45.5f, -10.25f};
    for (int i = 0; i < 2; ++i) {
        const LocalizationEventArgs& r = m_recorder.m_records[i];
        // The position is the target state's own; the manager adds heading and time, which come
        // from the sensor record or the pedometer call.
        EXPECT_EQ(r.m_position.x, 116.4);
        EXPECT_EQ(r.m_position.y, 39.9);
        EXPECT_EQ(r.m_heading, headings[i]);
        EXPECT_EQ(r.m_source, 1);
        EXPECT_EQ(r.m_eventType, 0);
        EXPECT_EQ(r.m_time, times[i]);
        EXPECT_EQ(r.m_accuracy, LocalizationEventArgs().m_accuracy);
    }
}

TEST(SensorManagerPedometerTest, WorksWithoutAFramework)
{
    SensorManager manager;
    Recorder recorder;
    manager.AddWalkingStateEventListener(&recorder);
    manager.AddLocalizationEventsListener(&recorder);
    std::vector<OrientationScanInfo> batch(1);
    batch[0].m_values = Vector3<float>(30.0f, 0.0f, 0.0f);
    manager.OnOrientationUpdated(batch);
    manager.OnPedDataUpdate(31.0, 2, 500);
    EXPECT_EQ(recorder.m_log, (std::vector<std::string>{"start", "step 31 500"}));
    ASSERT_EQ(recorder.m_records.size(), 2u);
    // Without a framework there is no target state to ask, so the record goes out with position 0.
    EXPECT_EQ(recorder.m_records[1].m_position.x, 0.0);
}

// A fixed replay through the manager in one-sample batches, as the engine
// delivers them: walking starts, every step event's time and the pause that
// stops walking, bit for bit as recorded from a known-good build.
TEST(SensorManagerPedometerTest, FixedReplayGivesTheRecordedStepEvents)
{
    SensorManager manager;
    Recorder recorder;
    manager.AddWalkingStateEventListener(&recorder);
    // The walks start at 200000, 205000 and 215000. The last step before the pause is at 208600,
    // so the first sample after it comes 6400 ms later and ends walking before new steps start it
    // again.
    long long t = Walk(manager, 200000, 5.0, 2.5);
    t = Walk(manager, t, 4.0, 4.0);
    t = Walk(manager, t + 6000, 3.0, 3.0);
    EXPECT_EQ(20, manager.getStepData());
    // The 14 steps before the stop and the 6 after it make the 20 above. Headings are 0 because no
    // orientation is ever sent.
    EXPECT_EQ((std::vector<std::string>{"start",         "step 0 200167", "step 0 202583", "step 0 203100",
                                        "step 0 203600", "step 0 204100", "step 0 204600", "step 0 205067",
                                        "step 0 205600", "step 0 206100", "step 0 206600", "step 0 207100",
                                        "step 0 207600", "step 0 208100", "step 0 208600", "stop",
                                        "start",         "step 0 215100", "step 0 215600", "step 0 216100",
                                        "step 0 216600", "step 0 217083", "step 0 217600"}),
              recorder.m_log);
}
