/*
 * Exercises the threading layer of the OS wrapper with real threads: events, interlocked
 * arithmetic, critical sections, mutexes, semaphores and thread start. The event tests share a
 * fixture holding one event, which a test creates with the initial state it needs and the teardown
 * closes. Where a wake-up must meet a thread that is already blocked, the test first polls the
 * count of blocked waiters. The exclusion tests update one shared counter from several threads and
 * compare the total, so a lost update shows up as a wrong sum.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "Utility/TarvoUtility_OS.h"

namespace {

// The steady clock never runs backwards, so a change of the system time cannot distort a measured
// wait. Readings are cut to whole milliseconds, yet a true gap of at least 30 ms still gives a
// difference of at least 30, so lower bounds need no slack.
int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Polls until pred holds; false after about two seconds.
template <typename Pred>
bool WaitFor(Pred pred)
{
    // 2000 rounds of a 1 ms sleep make about two seconds, and more when the sleeps overshoot.
    for (int i = 0; i < 2000; ++i) {
        if (pred()) {
            return true;
        }
        TVO_Sleep(1);
    }
    // One last look, so a condition that came true during the final sleep still counts.
    return pred();
}

// One event per test, closed afterwards.
class EventTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A test that never calls Make leaves the pointer null and has nothing to close.
        if (m_event != nullptr) {
            EXPECT_EQ(TVO_CloseEvent(m_event), 1);
        }
    }

    // With initialState 1 the event starts set, with 0 it starts clear.
    void Make(int initialState)
    {
        m_event = TVO_CreateEvent(nullptr, 1, initialState, nullptr);
        ASSERT_NE(m_event, nullptr);
    }

    void* m_event = nullptr;
};

} // namespace

TEST_F(EventTest, WaitTimesOutFromNowWithMillisecondPrecision)
{
    Make(0);
    struct Case {
        int ms;
        int64_t atLeast;
    };
    // A timeout of 0 only polls. The other rows must not return early, and the 500 ms allowance
    // above each limit leaves room for a busy machine: the 30 ms wait has to end below 530 ms.
    const Case cases[] = {{0, 0}, {30, 30}, {120, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        int64_t start = SteadyMs();
        EXPECT_EQ(TVO_WaitEvent(m_event, c.ms), 0);
        int64_t elapsed = SteadyMs() - start;
        EXPECT_GE(elapsed, c.atLeast);
        EXPECT_LT(elapsed, c.atLeast + 500);
    }
}

TEST_F(EventTest, SignalledStaysSignalledUntilReset)
{
    Make(1);
    EXPECT_EQ(TVO_WaitEvent(m_event, 0), 1);
    // -1 waits without limit. It returns here because the wait before it did not use up the
    // signal; if it had, the test would hang.
    EXPECT_EQ(TVO_WaitEvent(m_event, -1), 1);
    EXPECT_EQ(TVO_SetEvent(m_event), 1);  // already set: nothing changes
    EXPECT_EQ(TVO_WaitEvent(m_event, 0), 1);
    EXPECT_EQ(TVO_ResetEvent(m_event), 1);
    EXPECT_EQ(TVO_WaitEvent(m_event, 0), 0);
    EXPECT_EQ(TVO_SetEvent(m_event), 1);
    EXPECT_EQ(TVO_WaitEvent(m_event, 0), 1);
    // Suspending on a set event returns at once and leaves it clear.
    EXPECT_EQ(TVO_SuspendEvent(m_event), 1);
    // A zero timeout reads the state without blocking, so 0 proves the event is clear.
    EXPECT_EQ(TVO_WaitEvent(m_event, 0), 0);
}

TEST_F(EventTest, NullEventFailsEveryCall)
{
    EXPECT_EQ(TVO_SetEvent(nullptr), 0);
    EXPECT_EQ(TVO_ResetEvent(nullptr), 0);
    EXPECT_EQ(TVO_SuspendEvent(nullptr), 0);
    // An unlimited wait on null has to fail at once instead of blocking.
    EXPECT_EQ(TVO_WaitEvent(nullptr, -1), 0);
    EXPECT_EQ(TVO_CloseEvent(nullptr), 0);
    EXPECT_EQ(tarvo::EventBlockedWaiterCount(nullptr), 0);
}

TEST_F(EventTest, UnlimitedWaitEndsOnlyWithSet)
{
    Make(0);
    // -1 is neither of the wait results 0 and 1, so it marks a wait that has not returned yet.
    std::atomic<int> result{-1};
    std::thread waiter([&] { result = TVO_WaitEvent(m_event, -1); });
    // Without this the set could come before the wait, and the thread would pass through without
    // ever having been woken.
    ASSERT_TRUE(WaitFor([&] { return tarvo::EventBlockedWaiterCount(m_event) == 1; }));
    // Gives a wait that returns too early the time to store its result before the check.
    TVO_Sleep(10);
    EXPECT_EQ(result.load(), -1);
    TVO_SetEvent(m_event);
    waiter.join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(tarvo::EventBlockedWaiterCount(m_event), 0);
}

// The reset follows the set directly, so a waiter that merely looked at the state again after
// waking could find it clear and go back to sleep. Waiters blocked at the moment of the set must
// be let go regardless.
TEST_F(EventTest, SetReleasesEveryWaiterEvenIfResetAtOnce)
{
    Make(0);
    const int kWaiters = 4;
    // Each successful wait adds 1 and a timed-out one adds 0, so four released threads give
    // exactly 4.
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        // Bounded, so a lost wake-up fails the test instead of hanging it.
        waiters.emplace_back([&] { released += TVO_WaitEvent(m_event, 5000); });
    }
    // All four must be blocked before the set. A latecomer would find the event already reset and
    // time out.
    ASSERT_TRUE(WaitFor([&] { return tarvo::EventBlockedWaiterCount(m_event) == kWaiters; }));
    TVO_SetEvent(m_event);
    TVO_ResetEvent(m_event);
    for (std::thread& t : waiters) {
        t.join();
    }
    EXPECT_EQ(released.load(), kWaiters);
}

TEST_F(EventTest, SuspendOnAClearEventBlocksUntilSetThenClears)
{
    Make(0);
    std::atomic<bool> returned{false};
    std::thread suspender([&] {
        TVO_SuspendEvent(m_event);
        returned = true;
    });
    // Gives the suspender time to reach its call. If it has not even started by then, the check
    // below still holds, so slow scheduling cannot fail the test.
    TVO_Sleep(20);
    EXPECT_FALSE(returned.load());
    // Set before or after the suspender starts waiting, it lets it go.
    TVO_SetEvent(m_event);
    suspender.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(TVO_WaitEvent(m_event, 0), 0);
}

// Each case runs once without a mutex and once with one, and both ways must agree. Increment and
// decrement return the new value, while the two exchange calls return the value from before:
// adding -1 to 5 returns 5 and stores 4.
TEST(InterlockedTest, ResultsAndStoredValues)
{
    enum Op { kIncrement, kDecrement, kExchangeAdd, kExchange };
    struct Case {
        Op op;
        int64_t initial;
        int64_t argument;
        int64_t result;
        int64_t stored;
    };
    // The rows cover crossing zero (0 down to -1), a large negative argument, exchanging a value
    // for itself, and an increment that lands exactly on INT64_MAX without overflowing.
    const Case cases[] = {
        {kIncrement, 5, 0, 6, 6},
        {kDecrement, 5, 0, 4, 4},
        {kDecrement, 0, 0, -1, -1},
        {kExchangeAdd, 5, -1, 5, 4},
        {kExchangeAdd, 0, -0x0FFFFFFF, 0, -0x0FFFFFFF},
        {kExchange, 0, 1, 0, 1},
        {kExchange, 1, 1, 1, 1},
        {kIncrement, INT64_MAX - 1, 0, INT64_MAX, INT64_MAX},
    };
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    // The cast gives both list elements the same type; a bare nullptr next to &mutex would leave
    // the loop no single element type to deduce.
    for (pthread_mutex_t* m : {static_cast<pthread_mutex_t*>(nullptr), &mutex}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "op " << c.op << " initial " << c.initial << " mutex " << (m != nullptr));
            // A fresh copy for each case, so no result carries over into the next one.
            int64_t target = c.initial;
            int64_t result = 0;
            switch (c.op) {
            case kIncrement:
                result = TVO_InterlockedIncrement(&target, m);
                break;
            case kDecrement:
                result = TVO_InterlockedDecrement(&target, m);
                break;
            case kExchangeAdd:
                result = TVO_InterlockedExchangeAdd(&target, c.argument, m);
                break;
            case kExchange:
                result = TVO_InterlockedExchange(&target, c.argument, m);
                break;
            }
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(target, c.stored);
        }
    }
    pthread_mutex_destroy(&mutex);
}

TEST(InterlockedTest, UpdatesAreIndivisibleAcrossThreads)
{
    const int kThreads = 4;
    const int kRounds = 20000;
    int64_t target = 0;
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // Half the threads go through the mutex, half without: both must
        // stay indivisible with respect to each other.
        pthread_mutex_t* m = (i % 2 == 0) ? nullptr : &mutex;
        // The mutex pointer is captured by value because it belongs to one pass of the loop, while
        // the counter is shared by reference.
        threads.emplace_back([&target, m] {
            for (int r = 0; r < kRounds; ++r) {
                TVO_InterlockedIncrement(&target, m);
                TVO_InterlockedExchangeAdd(&target, 2, m);
                TVO_InterlockedDecrement(&target, m);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    // A round adds 1, adds 2 and takes 1 away, a net 2, so 4 threads with 20000 rounds reach
    // 160000.
    EXPECT_EQ(target, static_cast<int64_t>(kThreads) * kRounds * 2);
    pthread_mutex_destroy(&mutex);
}

TEST(CriticalSectionTest, ExcludesOtherThreads)
{
    TVO_CRITICAL_SECTION section;
    TVO_InitializeCriticalSection(&section);
    int64_t plain = 0;  // deliberately not atomic: the section guards it
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int r = 0; r < 10000; ++r) {
                TVO_EnterCriticalSection(&section);
                ++plain;
                TVO_LeaveCriticalSection(&section);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    // The threads are joined first, so nobody can still be inside the section when it is deleted.
    TVO_DeleteCriticalSection(&section);
    EXPECT_EQ(plain, 40000);
}

TEST(MutexObjectTest, LocksAcrossThreads)
{
    void* mutex = TVO_CreateMutex();
    ASSERT_NE(mutex, nullptr);
    int64_t plain = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int r = 0; r < 5000; ++r) {
                // The four threads compete for the mutex, yet the wait has to return 1 each time.
                // The 0 passed here therefore must not make it give up when another thread holds
                // the lock.
                EXPECT_EQ(TVO_WaitMutex(mutex, 0), 1);
                ++plain;
                EXPECT_EQ(TVO_ReleaseMutex(mutex), 1);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(plain, 20000);
    EXPECT_EQ(TVO_CloseMutex(mutex), 1);
    EXPECT_EQ(TVO_WaitMutex(nullptr, 0), 0);
    EXPECT_EQ(TVO_ReleaseMutex(nullptr), 0);
    EXPECT_EQ(TVO_CloseMutex(nullptr), 0);
}

TEST(SemaphoreTest, CountsAndWakesAWaiter)
{
    // A negative initial count is refused with a null handle.
    EXPECT_EQ(TVO_CreatSemaphore(nullptr, -1, 0, nullptr), nullptr);
    void* s = TVO_CreatSemaphore(nullptr, 1, 10, nullptr);
    ASSERT_NE(s, nullptr);
    // Semaphore waits report 0 for success and -1 for failure, unlike event and mutex waits, where
    // 1 is success.
    EXPECT_EQ(TVO_WaitSemaphore(s, 0), 0);
    EXPECT_EQ(TVO_WaitSemaphore(s, 0), -1);  // count 0: no wait, -1

    // Starts at 1, which is neither wait result, so an unchanged 1 shows that the waiter is still
    // blocked.
    std::atomic<int> result{1};
    // Passing 1 makes the wait block on the empty count, where the 0 above returned at once.
    std::thread waiter([&] { result = TVO_WaitSemaphore(s, 1); });
    TVO_Sleep(10);
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(TVO_ReleaseSemaphore(s), 1);
    waiter.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(TVO_CloseSemaphore(s), 1);

    EXPECT_EQ(TVO_WaitSemaphore(nullptr, 0), -1);
    EXPECT_EQ(TVO_ReleaseSemaphore(nullptr), 0);
    EXPECT_EQ(TVO_CloseSemaphore(nullptr), 0);
}

namespace {

struct StartRecord {
    std::atomic<uint64_t> threadId{0};
    void* semaphore = nullptr;
};

void* RecordStart(void* argument)
{
    StartRecord* record = static_cast<StartRecord*>(argument);
    // The id is stored before the release, so the thread let through by the semaphore is sure to
    // see it.
    record->threadId = TVO_GetCurrentThreadId();
    TVO_ReleaseSemaphore(record->semaphore);
    return nullptr;
}

} // namespace

TEST(BeginThreadTest, RunsTheRoutineOnADetachedThread)
{
    StartRecord record;
    // The count starts at 0, so the wait below cannot pass until the routine has run and released
    // it.
    record.semaphore = TVO_CreatSemaphore(nullptr, 0, 1, nullptr);
    ASSERT_NE(record.semaphore, nullptr);
    void* handle = TVO_BeginThreadEx(RecordStart, 0, &record, 0, 0, nullptr);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(TVO_WaitSemaphore(record.semaphore, 1), 0);
    EXPECT_NE(record.threadId.load(), 0u);
    EXPECT_NE(record.threadId.load(), TVO_GetCurrentThreadId());
    EXPECT_EQ(TVO_GetCurrentThreadId(), TVO_GetCurrentThreadId());
    EXPECT_EQ(TVO_CloseHandle(handle), 1);
    EXPECT_EQ(TVO_EndThreadex(handle), 1);
    TVO_CloseSemaphore(record.semaphore);

    // Without a routine no thread starts and the handle is null.
    EXPECT_EQ(TVO_BeginThreadEx(nullptr, 0, nullptr, 0, 0, nullptr), nullptr);
}
