/*
 * Checks the wall clock, the replaceable test clock, sleeping and the current-clock pointer. Real
 * readings cannot be predicted, so they are bracketed between two outside readings; exact values
 * are checked with a fake clock. That replacement also reaches the shared runtime clock, so the
 * fixture takes it out after each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>

#include "Utility/TarvoUtility_OS.h"
#include "Utility/TarvoUtility_Thread.h"

namespace {

int64_t WallMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The hook takes a plain function, so the time it reports sits in a global that the test changes
// directly.
double g_fakeNow = 0.0;
double FakeClock()
{
    return g_fakeNow;
}

// Leaves the wall clock in place whatever a test does.
class TestClockTest : public ::testing::Test {
protected:
    void TearDown() override { TVO_SetTestClock(nullptr); }
};

} // namespace

TEST(OSTimeTest, WallClockInWholeMilliseconds)
{
    int64_t before = WallMs();
    double now = tarvo::TVO_TimeGetTime();
    int64_t after = WallMs();
    EXPECT_EQ(now, std::floor(now));
    EXPECT_GE(static_cast<int64_t>(now), before);
    EXPECT_LE(static_cast<int64_t>(now), after);

    tarvo::RuntimeClock clock;
    int64_t uptime = clock.UptimeMills();
    // The uptime is compared with wall time, not with the age of the clock object.
    EXPECT_GE(uptime, after);
    EXPECT_LE(uptime, WallMs());
}

TEST_F(TestClockTest, DrivesTheEngineClockAndRuntimeClock)
{
    TVO_SetTestClock(FakeClock);
    g_fakeNow = 1234567.0;
    EXPECT_EQ(tarvo::TVO_TimeGetTime(), 1234567.0);
    g_fakeNow = 1500.75;
    EXPECT_EQ(tarvo::TVO_TimeGetTime(), 1500.75);
    // Whole milliseconds by truncation.
    tarvo::RuntimeClock clock;
    EXPECT_EQ(clock.UptimeMills(), 1500);
    EXPECT_EQ(tarvo::Singleton<tarvo::RuntimeClock>::Ptr()->UptimeMills(), 1500);

    TVO_SetTestClock(nullptr);
    // One second of tolerance covers the gap between the two readings.
    EXPECT_NEAR(tarvo::TVO_TimeGetTime(), static_cast<double>(WallMs()), 1000.0);
}

TEST(OSTimeTest, SleepLasts)
{
    struct Case {
        int ms;
        int64_t atLeast;
        int64_t below;
    };
    // A negative duration behaves like 0 and returns promptly.
    const Case cases[] = {{0, 0, 50}, {-5, 0, 50}, {30, 30, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        int64_t start = SteadyMs();
        TVO_Sleep(c.ms);
        int64_t elapsed = SteadyMs() - start;
        EXPECT_GE(elapsed, c.atLeast);
        EXPECT_LT(elapsed, c.below);
    }
}

TEST(ClockTest, CurrentClockIsNullUntilSet)
{
    EXPECT_EQ(tarvo::Clock::GetCurrentClock(), nullptr);
    tarvo::Clock clock;
    tarvo::Clock::SetCurrentClock(&clock);
    EXPECT_EQ(tarvo::Clock::GetCurrentClock(), &clock);
    // Cleared before the local clock goes out of scope, or the pointer would outlive it.
    tarvo::Clock::SetCurrentClock(nullptr);
    EXPECT_EQ(tarvo::Clock::GetCurrentClock(), nullptr);
}
