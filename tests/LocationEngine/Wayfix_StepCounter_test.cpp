#include "LocationEngine/Wayfix_StepCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <deque>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "LocationEngine/Wayfix_LocationConfig.h"
#include "Utility/TarvoUtility_Memory.h"
#include "Utility/TarvoUtility_Object.h"

using namespace tarvo;

namespace {

const double kG = 9.80665;

// A 120-value window with the range [0.75, 1.25] (threshold 1.0, swing 0.5)
// whose statistic lies in the step band; previous and newest are the two
// values the crossing test looks at. Every value is multiplied by scale.
std::deque<double> Window(double previous, double newest, double scale = 1.0)
{
    std::deque<double> w(120, 0.9375 * scale);
    w[0] = 0.75 * scale;
    w[1] = 1.25 * scale;
    w[118] = previous * scale;
    w[119] = newest * scale;
    return w;
}

// A window of values near 1 whose swing is below the sensitivity.
std::deque<double> NarrowWindow()
{
    std::deque<double> w(120, 1.0);
    w[0] = 0.96875;
    w[1] = 1.03125;
    w[118] = 0.984375;
    w[119] = 1.015625;
    return w;
}

std::deque<double> Crossing()
{
    return Window(0.9375, 1.125);
}

std::deque<double> Flat()
{
    return Window(0.9375, 0.9375);
}

// Walking-like signal: gravity plus a vertical swing, 60 samples a second.
int CountSteps(StepCounter& counter, double amplitude, double hz, double seconds, long long t0)
{
    const int n = static_cast<int>(seconds * 60.0);
    for (int i = 0; i < n; ++i) {
        const long long t = t0 + static_cast<long long>(i * 16.666 + 0.5);
        const double z = kG + amplitude * std::sin(2.0 * 3.141592653589793 * hz * (t - t0) / 1000.0);
        counter.update(0.3, 0.2, z, t);
    }
    return counter.getCountStep();
}

} // namespace

TEST(StepCounterTest, StartsWithTheStatedValues)
{
    StepCounter c;
    EXPECT_EQ(c.getCountStep(), 0);
    EXPECT_EQ(c.getLastStepTime(), 0);
    EXPECT_TRUE(c.getNormTable().empty());
    EXPECT_EQ(c.getMinimum(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(c.getMaximum(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(c.getThreshold(), -std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(c.getSensibility(), 1.0 / 30.0);
    EXPECT_EQ(c.getStepLength(), 50.0);

    const Kalman& k = c.getFilter();
    EXPECT_EQ(k.m_K, 1.0);
    EXPECT_EQ(k.m_R, 1.0);
    EXPECT_EQ(k.m_Q, 9.8065);
    EXPECT_EQ(k.m_A, 1.0);
    EXPECT_EQ(k.m_C, 1.0);
    EXPECT_EQ(k.m_B, 0.0);
    EXPECT_EQ(k.m_P, 2.0);
    EXPECT_EQ(k.m_x, 2.0);
}

TEST(StepCounterTest, FilterStepStartsFromTwo)
{
    Kalman k;
    EXPECT_DOUBLE_EQ(k.onFilteringKalman(kG), 2.0 + (3.0 / (3.0 + 9.8065)) * (kG - 2.0));
    EXPECT_NEAR(k.m_x, 3.829, 1e-3);
    EXPECT_EQ(k.m_z, kG);
    k.setRv(5.0);
    EXPECT_EQ(k.m_Q, 5.0);
}

TEST(StepCounterTest, FirstSampleAfterCreateTable)
{
    StepCounter c;
    c.createTable(120);
    ASSERT_EQ(c.getNormTable().size(), 120u);
    ASSERT_EQ(c.getMarkTable().size(), 120u);
    EXPECT_EQ(c.getNormTable().front(), 1.0);
    EXPECT_EQ(c.getMarkTable().front(), 0);

    c.update(0, 0, kG, 20);
    const double v = (119.0 * 119.0 - 119.0) / 120.0 - 0.5;
    EXPECT_NEAR(c.getVariance(), v, 1e-9);
    EXPECT_NEAR(c.getVariance(), 116.52, 0.01);
    EXPECT_NEAR(c.getSensibility(), static_cast<double>(1.2f) * std::sqrt(v) / (kG * kG), 1e-12);
    EXPECT_NEAR(c.getSensibility(), 0.135, 1e-3);
    EXPECT_EQ(c.getFilter().m_Q, c.getVariance());  // the statistic becomes the measurement noise
    EXPECT_EQ(c.getCountStep(), 0);
    EXPECT_EQ(c.getNormTable().size(), 120u);
    EXPECT_EQ(c.getMarkTable().size(), 120u);
}

TEST(StepCounterTest, SensitivityFollowsTheConfiguredSense)
{
    LocationConfig* config = Singleton<LocationConfig>::Instance();
    const float saved = config->STEP_SENSE;
    config->STEP_SENSE = 2.4f;
    StepCounter c;
    c.createTable(120);
    std::deque<double> w = Flat();
    c.onStep(w, 1000);
    config->STEP_SENSE = saved;
    EXPECT_NEAR(c.getSensibility(), 2.4 * std::sqrt(c.getVariance()) / (kG * kG), 1e-6);
}

TEST(StepCounterTest, StepDecisionConditions)
{
    struct Case {
        const char* name;
        std::deque<double> window;
        bool step;
    };
    const Case cases[] = {
        {"upward crossing", Crossing(), true},
        {"reaching the threshold from below", Window(0.9375, 1.0), true},
        {"starting exactly at the threshold", Window(1.0, 1.125), false},
        {"staying below", Window(0.9375, 0.96875), false},
        {"staying above", Window(1.0625, 1.125), false},
        {"downward", Window(1.125, 0.9375), false},
        {"swing below the sensitivity", NarrowWindow(), false},
        {"statistic below the band", Window(0.9375, 1.125, 0.95), false},
        {"statistic above the band", Window(0.9375, 1.125, 1.6), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepCounter counter;
        counter.createTable(120);
        std::deque<double> w = c.window;
        counter.onStep(w, 1000);
        EXPECT_EQ(counter.getCountStep(), c.step ? 1 : 0);
        EXPECT_EQ(counter.getMarkTable().back(), c.step ? 1 : 0);
        EXPECT_EQ(counter.getMarkTable().size(), 120u);
        EXPECT_EQ(counter.getLastStepTime(), c.step ? 1000 : 0);
        EXPECT_EQ(counter.getThreshold(), (counter.getMinimum() + counter.getMaximum()) * 0.5);
    }
}

// The range and the threshold come from every value but the newest: a newest
// value outside the old range must not move them.
TEST(StepCounterTest, RangeLeavesTheNewestValueOut)
{
    const struct {
        const char* name;
        double newest;
    } cases[] = {{"below the old minimum", 0.5}, {"above the old maximum", 1.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StepCounter counter;
        counter.createTable(120);
        std::deque<double> w = Window(0.9375, c.newest);
        counter.onStep(w, 1000);
        EXPECT_EQ(counter.getMinimum(), 0.75);
        EXPECT_EQ(counter.getMaximum(), 1.25);
        EXPECT_EQ(counter.getThreshold(), 1.0);
    }
}

// Short windows are summed from a copy, long ones in place: both give the
// statistic and range of every value but the newest.
TEST(StepCounterTest, ShortAndLongWindowsGiveTheSameStatistic)
{
    const struct {
        int length;
        double variance;  // (sum^2 - squares) / length - 0.5
    } cases[] = {{120, 115.2875}, {300, 295.265}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::deque<double> w;
        for (int i = 0; i < c.length - 1; ++i) {
            w.push_back(i % 2 == 0 ? 0.5 : 1.5);
        }
        w.push_back(9.0);
        StepCounter counter;
        counter.createTable(c.length);
        counter.onStep(w, 1000);
        EXPECT_DOUBLE_EQ(counter.getVariance(), c.variance);
        EXPECT_EQ(counter.getMinimum(), 0.5);
        EXPECT_EQ(counter.getMaximum(), 1.5);
        EXPECT_EQ(counter.getThreshold(), 1.0);
    }
}

TEST(StepCounterTest, StepsNeedMoreThan333MsAndAQuietSampleBetween)
{
    struct Case {
        long long gap;
        int steps;
    };
    const Case cases[] = {{300, 1}, {333, 1}, {334, 2}, {340, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gap " << c.gap);
        StepCounter counter;
        counter.createTable(120);
        std::deque<double> cross = Crossing(), flat = Flat();
        counter.onStep(cross, 1000);
        counter.onStep(flat, 1016);
        counter.onStep(cross, 1000 + c.gap);
        EXPECT_EQ(counter.getCountStep(), c.steps);
    }

    // Two consecutive samples never both count, however far apart.
    StepCounter counter;
    counter.createTable(120);
    std::deque<double> cross = Crossing(), flat = Flat();
    counter.onStep(cross, 1000);
    counter.onStep(cross, 5000);
    EXPECT_EQ(counter.getCountStep(), 1);
    counter.onStep(flat, 5016);
    counter.onStep(cross, 5032);
    EXPECT_EQ(counter.getCountStep(), 2);
    EXPECT_EQ(counter.getDistance(), 100.0);
}

TEST(StepCounterTest, ClockGoingBackwardsIsNoHugeGap)
{
    StepCounter counter;
    counter.createTable(120);
    std::deque<double> cross = Crossing(), flat = Flat();
    counter.onStep(cross, 100000);
    counter.onStep(flat, 100016);
    // Earlier than the last step: no interval has passed.
    counter.onStep(cross, 40000);
    EXPECT_EQ(counter.getCountStep(), 1);
    // Counting resumes from the new time instead of waiting for the old one.
    counter.onStep(flat, 40016);
    counter.onStep(cross, 40300);
    EXPECT_EQ(counter.getCountStep(), 1);
    counter.onStep(flat, 40316);
    counter.onStep(cross, 40334);
    EXPECT_EQ(counter.getCountStep(), 2);
    EXPECT_EQ(counter.getLastStepTime(), 40334);

    EXPECT_EQ(ElapsedSince(5, 10), 0);
    EXPECT_EQ(ElapsedSince(10, 5), 5);
    EXPECT_EQ(ElapsedSince(std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()),
              std::numeric_limits<int64_t>::max());
}

TEST(StepCounterTest, SpeedOverTheTwoSecondWindow)
{
    StepCounter counter;
    counter.createTable(120);
    std::deque<double> cross = Crossing(), flat = Flat();
    const double expectedMeans[] = {0.25, 0.375, 0.5};
    for (int i = 0; i < 3; ++i) {
        counter.onStep(cross, 1000 + 400 * i);
        counter.onSpeed();
        EXPECT_DOUBLE_EQ(counter.getSpeed(), (i + 1) * 50.0 / 100.0 / 2.0);
        EXPECT_DOUBLE_EQ(counter.getMeanSpeed(), expectedMeans[i]);
        counter.onStep(flat, 1016 + 400 * i);
    }
    EXPECT_EQ(counter.getSpeed(), 0.75);
    EXPECT_EQ(counter.getDistance(), 150.0);
    // A sample without a step leaves the mean alone.
    counter.onSpeed();
    EXPECT_EQ(counter.getMeanSpeed(), 0.5);
}

TEST(StepCounterTest, SettersAndIgnoredValues)
{
    StepCounter c;
    c.setCountStep(7);
    c.setDistance();
    EXPECT_EQ(c.getDistance(), 350.0);
    c.setThreshold(1.0, 2.0);
    EXPECT_EQ(c.getThreshold(), 1.5);
    c.setSensibility(0.5);
    EXPECT_EQ(c.getSensibility(), 0.5);
    c.setWeight(80);
    c.setStepSize(70);
    c.setMeanSpeed(3);
    EXPECT_EQ(c.getMeanSpeed(), 0.0);
    EXPECT_EQ(c.getStepLength(), 50.0);
    EXPECT_DOUBLE_EQ(c.computeNorm(3, 4, 0, false), 5.0 / kG);
}

TEST(StepCounterTest, SamplesBeforeTheWindowsExistAreIgnored)
{
    const int sizes[] = {0, 1, -5};
    for (int size : sizes) {
        SCOPED_TRACE(size);
        StepCounter c;
        c.createTable(size);
        EXPECT_EQ(c.getNormTable().size(), size > 0 ? static_cast<size_t>(size) : 0u);
        c.update(0, 0, kG, 1000);
        EXPECT_EQ(c.getCountStep(), 0);
        EXPECT_EQ(c.getFilter().m_x, 2.0);  // the filter did not run
    }
}

TEST(StepCounterTest, CountsAWalkingSignalAndNotARestingOne)
{
    // The filter settles from 2.0 toward 1 g during the first second, which
    // counts one step even for a phone at rest.
    StepCounter resting;
    resting.createTable(120);
    EXPECT_EQ(CountSteps(resting, 0.0, 2.0, 10.0, 100000), 1);

    StepCounter walking;
    walking.createTable(120);
    const int steps = CountSteps(walking, 3.0, 2.0, 10.0, 100000);
    EXPECT_EQ(steps, 16);
}

TEST(StepCounterTest, NonFiniteSamplesDoNotStopCounting)
{
    StepCounter counter;
    counter.createTable(120);
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    for (double v : bad) {
        counter.update(v, 0.0, kG, 99000);
        counter.update(0.0, -v, kG, 99010);
    }
    const int steps = CountSteps(counter, 3.0, 2.0, 10.0, 100000);
    EXPECT_EQ(steps, 16);
}

namespace {

// A fixed mixed signal, 60 samples a second: rest, a slow walk, a brisk walk
// with a heavier swing and a stop, with a small deterministic jitter on every
// axis. Calls sample(x, y, z, t) for each sample.
template <typename Sample>
void MixedWalk(Sample sample)
{
    const struct {
        double seconds, amplitude, hz;
    } segments[] = {{2.0, 0.0, 0.0}, {6.0, 2.0, 1.6}, {6.0, 4.0, 2.4}, {3.0, 0.3, 0.5}, {4.0, 3.0, 2.0}};
    uint32_t seed = 12345;
    auto jitter = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 16) & 0x7FFF) / 32768.0 - 0.5;
    };
    long long t = 50000;
    double phase = 0.0;
    for (const auto& s : segments) {
        const int n = static_cast<int>(s.seconds * 60.0);
        for (int i = 0; i < n; ++i) {
            phase += 2.0 * 3.141592653589793 * s.hz / 60.0;
            const double z = kG + s.amplitude * std::sin(phase) + 0.2 * jitter();
            sample(0.3 + 0.1 * jitter(), 0.2 + 0.1 * jitter(), z, t);
            t += (i % 3 == 2) ? 16 : 17;
        }
    }
}

} // namespace

// Every step of a fixed replay and the counter's final state, bit for bit as
// recorded from a known-good build.
TEST(StepCounterTest, FixedReplayGivesTheRecordedStepsBitForBit)
{
    StepCounter counter;
    counter.createTable(120);
    std::vector<int> stepSamples;
    int index = 0;
    MixedWalk([&](double x, double y, double z, long long t) {
        const int before = counter.getCountStep();
        counter.update(x, y, z, t);
        if (counter.getCountStep() != before) {
            stepSamples.push_back(index);
        }
        ++index;
    });
    EXPECT_EQ((std::vector<int>{12,  164, 201, 239, 275, 313, 350, 388, 425, 463, 493,  519,  544,  569,  594,  619,  644,
                                669, 694, 719, 744, 769, 794, 819, 861, 1038, 1069, 1099, 1129, 1160, 1189, 1220, 1250}),
              stepSamples);
    EXPECT_EQ(33, counter.getCountStep());
    EXPECT_EQ(70834, counter.getLastStepTime());
    EXPECT_EQ(0x1.5bb2880b4881ap+3, counter.getFilter().m_x);
    EXPECT_EQ(0x1.4a2c1deeb9e97p+3, counter.getFilter().m_P);
    EXPECT_EQ(0x1.d2c82f7fb7441p+6, counter.getVariance());
    EXPECT_EQ(0x1.140e4a3430dddp-3, counter.getSensibility());
    EXPECT_EQ(0x1.005cfb188a521p+0, counter.getThreshold());
    EXPECT_EQ(0x1.c1399c786627dp-1, counter.getMinimum());
    EXPECT_EQ(0x1.201d27f4e1904p+0, counter.getMaximum());
    EXPECT_EQ(1.0, counter.getSpeed());
    EXPECT_EQ(0x1.f83e0f83e0f84p-1, counter.getMeanSpeed());
}

namespace {

std::atomic<int> g_allocations{0};
void CountAllocation(uint64_t)
{
    g_allocations.fetch_add(1);
}

} // namespace

// The windows keep their length: samples move them without the heap, also
// across the deque's block boundaries.
TEST(StepCounterTest, SamplesDoNotAllocate)
{
    StepCounter counter;
    counter.createTable(120);
    counter.update(0.0, 0.0, kG, 1000);  // first use creates the parameter record
    g_allocations = 0;
    TarvoSetAllocationHook(&CountAllocation);
    MixedWalk([&](double x, double y, double z, long long t) { counter.update(x, y, z, t); });
    TarvoSetAllocationHook(nullptr);
    EXPECT_EQ(0, g_allocations.load());
    EXPECT_GT(counter.getCountStep(), 20);
}

namespace {

// The statistic, range and threshold that onStep's pass over the window
// gives: the reference for the sums update keeps as samples arrive.
struct WindowState {
    double variance, minimum, maximum, threshold, sensibility;
};

WindowState PassOver(const std::deque<double>& window)
{
    StepCounter reference;
    reference.createTable(static_cast<int>(window.size()));
    std::deque<double> copy = window;
    reference.onStep(copy, 0);
    return {reference.getVariance(), reference.getMinimum(), reference.getMaximum(), reference.getThreshold(),
            reference.getSensibility()};
}

} // namespace

// After every sample the running sums and extremes equal a fresh pass over
// the window, bit for bit: repeated values (ties as the extreme leaves),
// a newest value below the old minimum, the extreme leaving the window and
// the shortest usable window, also when the table is made again mid-way.
TEST(StepCounterTest, RunningStatisticEqualsAPassOverTheWindow)
{
    for (int length : {2, 3, 7, 9, 10, 17, 120}) {
        SCOPED_TRACE(length);
        StepCounter counter;
        counter.createTable(length);
        uint32_t seed = 99;
        long long t = 1000;
        for (int i = 0; i < 700; ++i) {
            if (i == 400) {
                counter.createTable(length + 1);  // the runs start again from ones
            }
            seed = seed * 1103515245u + 12345u;
            const double jitter = static_cast<double>((seed >> 16) & 0xFF) / 256.0;
            // Plateaus of equal values, a deep dip and a spike among them.
            double z = (i / 9) % 3 == 0 ? kG : kG + 4.0 * std::sin(i * 0.35) + jitter;
            if (i % 97 == 50) {
                z = 0.1;
            }
            if (i % 89 == 30) {
                z = 40.0;
            }
            counter.update(0.0, 0.0, z, t);
            t += 17;
            const WindowState pass = PassOver(counter.getNormTable());
            ASSERT_EQ(pass.variance, counter.getVariance()) << "sample " << i;
            ASSERT_EQ(pass.minimum, counter.getMinimum()) << "sample " << i;
            ASSERT_EQ(pass.maximum, counter.getMaximum()) << "sample " << i;
            ASSERT_EQ(pass.threshold, counter.getThreshold()) << "sample " << i;
            ASSERT_EQ(pass.sensibility, counter.getSensibility()) << "sample " << i;
        }
    }
}

// A sample too large to square leaves infinities and then NaN in the window;
// the running range skips NaN as the pass does.
TEST(StepCounterTest, RunningStatisticFollowsAnOverflowingSample)
{
    StepCounter counter;
    counter.createTable(5);
    long long t = 1000;
    for (int i = 0; i < 12; ++i) {
        const double z = i == 3 ? 1e200 : kG;
        counter.update(0.0, 0.0, z, t += 17);
        const WindowState pass = PassOver(counter.getNormTable());
        EXPECT_EQ(std::isnan(pass.variance), std::isnan(counter.getVariance())) << "sample " << i;
        if (!std::isnan(pass.variance)) {
            EXPECT_EQ(pass.variance, counter.getVariance()) << "sample " << i;
        }
        EXPECT_EQ(pass.minimum, counter.getMinimum()) << "sample " << i;
        EXPECT_EQ(pass.maximum, counter.getMaximum()) << "sample " << i;
    }
}

// A copy of a counter goes on with its own windows: samples given to one
// leave the other's windows as they were, and the copy outlives the original.
TEST(StepCounterTest, ACopyKeepsToItsOwnWindows)
{
    auto original = std::make_unique<StepCounter>();
    original->createTable(120);
    long long t = 1000;
    for (int i = 0; i < 150; ++i) {
        original->update(0.3, 0.2, kG + 2.0 * std::sin(i * 0.4), t += 17);
    }
    StepCounter copy = *original;
    const std::deque<double> before = original->getNormTable();
    for (int i = 0; i < 200; ++i) {
        copy.update(0.3, 0.2, kG + 3.0 * std::sin(i * 0.3), t + 17 * i);
    }
    EXPECT_EQ(original->getNormTable(), before);

    StepCounter again = *original;
    original->update(0.3, 0.2, kG + 1.0, t + 5000);
    again.update(0.3, 0.2, kG + 1.0, t + 5000);
    EXPECT_EQ(again.getNormTable(), original->getNormTable());
    EXPECT_EQ(again.getVariance(), original->getVariance());
    EXPECT_EQ(again.getMinimum(), original->getMinimum());
    original.reset();
    for (int i = 0; i < 200; ++i) {
        again.update(0.3, 0.2, kG, t + 6000 + 17 * i);
    }
    const WindowState pass = PassOver(again.getNormTable());
    EXPECT_EQ(pass.variance, again.getVariance());
    EXPECT_EQ(pass.minimum, again.getMinimum());
}
