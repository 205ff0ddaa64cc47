#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "Utility/TarvoUtility_Thread.h"

using tarvo::EventArgument;
using tarvo::EventHandler;
using tarvo::GenericTaskThread;

namespace {

int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

template <typename Pred>
bool WaitFor(Pred pred)
{
    for (int i = 0; i < 2000; ++i) {
        if (pred()) {
            return true;
        }
        TVO_Sleep(1);
    }
    return pred();
}

// Counts the passes of a task thread; optional actions run on the worker.
struct PassCounter {
    std::atomic<int> passes{0};
    std::atomic<bool> suspendOnFirst{false};
    std::atomic<bool> destroyOnFirst{false};
    std::atomic<bool> holdFirst{false};  // first pass waits for release
    std::atomic<bool> release{false};
    GenericTaskThread* thread = nullptr;  // set before the handler can run

    void OnPass(EventArgument* argument)
    {
        EXPECT_NE(argument, nullptr);
        EXPECT_EQ(argument->m_value, 0);
        int n = ++passes;
        while (n == 1 && holdFirst.load() && !release.load()) {
            TVO_Sleep(1);
        }
        if (n == 1 && suspendOnFirst.load()) {
            thread->SuspendThread();
        }
        if (n == 1 && destroyOnFirst.load()) {
            thread->DestroyThread();
        }
    }
};

// A task thread, parked before the counter is registered so that the
// registration does not race with the worker's passes.
class TaskThreadTest : public ::testing::Test {
protected:
    void Start(int period)
    {
        m_thread.reset(new GenericTaskThread(period));
        m_counter.thread = m_thread.get();
        m_thread->SuspendThread();
        ASSERT_TRUE(m_thread->WaitForSuspended(2000));
        m_thread->m_event += EventHandler(&m_counter, &PassCounter::OnPass);
    }

    PassCounter m_counter;
    std::unique_ptr<GenericTaskThread> m_thread;
};

} // namespace

TEST_F(TaskThreadTest, FiresEachPassAndPausesWhileSuspended)
{
    Start(5);
    TVO_Sleep(30);
    EXPECT_EQ(m_counter.passes.load(), 0);  // registered while parked

    m_thread->ResumeThread();
    ASSERT_TRUE(WaitFor([&] { return m_counter.passes.load() >= 3; }));

    // Without waiting for the park, at most the pass under way completes.
    m_thread->SuspendThread();
    int atSuspend = m_counter.passes.load();
    TVO_Sleep(40);
    EXPECT_LE(m_counter.passes.load(), atSuspend + 1);
    ASSERT_TRUE(m_thread->WaitForSuspended(2000));
    int parked = m_counter.passes.load();
    TVO_Sleep(30);
    EXPECT_EQ(m_counter.passes.load(), parked);

    m_thread->ResumeThread();
    ASSERT_TRUE(WaitFor([&] { return m_counter.passes.load() >= parked + 2; }));
}

TEST_F(TaskThreadTest, DestroyingASuspendedThreadEndsItWithoutAnotherPass)
{
    Start(0);
    m_thread->ResumeThread();
    ASSERT_TRUE(WaitFor([&] { return m_counter.passes.load() >= 1; }));
    m_thread->SuspendThread();
    ASSERT_TRUE(m_thread->WaitForSuspended(2000));
    int parked = m_counter.passes.load();
    int64_t start = SteadyMs();
    m_thread->DestroyThread();
    EXPECT_LT(SteadyMs() - start, 1000);
    EXPECT_EQ(m_counter.passes.load(), parked);
    EXPECT_FALSE(m_thread->IsRunning());

    // Destroying again, suspending, resuming or creating afterwards is safe.
    m_thread->DestroyThread();
    m_thread->SuspendThread();
    m_thread->ResumeThread();
    EXPECT_FALSE(m_thread->WaitForSuspended(0));
    m_thread.reset();
    EXPECT_EQ(m_counter.passes.load(), parked);
}

TEST_F(TaskThreadTest, SecondSuspendBlocksTheOwnerUntilAResume)
{
    Start(0);
    m_thread->ResumeThread();
    m_thread->SuspendThread();
    ASSERT_TRUE(m_thread->WaitForSuspended(2000));

    std::atomic<bool> returned{false};
    std::thread owner([&] {
        m_thread->SuspendThread();  // gate already clear: blocks
        returned = true;
    });
    TVO_Sleep(30);
    EXPECT_FALSE(returned.load());
    // Set before or after the owner starts waiting, it lets the owner go.
    m_thread->ResumeThread();
    owner.join();
    EXPECT_TRUE(returned.load());
    // The owner cleared the gate again: the worker parks once more.
    EXPECT_TRUE(m_thread->WaitForSuspended(2000));
}

TEST_F(TaskThreadTest, WorkerCanSuspendItself)
{
    Start(0);
    m_counter.suspendOnFirst = true;
    m_thread->ResumeThread();
    ASSERT_TRUE(WaitFor([&] { return m_counter.passes.load() >= 1; }));
    ASSERT_TRUE(m_thread->WaitForSuspended(2000));
    TVO_Sleep(20);
    EXPECT_EQ(m_counter.passes.load(), 1);
}

// The owner's destroy has already set the gate when the worker clears it
// again: the worker must still see the stop instead of parking for good.
TEST_F(TaskThreadTest, DestroyWhileTheWorkerSuspendsItselfEnds)
{
    Start(0);
    m_counter.holdFirst = true;
    m_counter.suspendOnFirst = true;
    m_thread->ResumeThread();
    ASSERT_TRUE(WaitFor([&] { return m_counter.passes.load() >= 1; }));

    std::atomic<bool> destroyed{false};
    std::thread owner([&] {
        m_thread->DestroyThread();
        destroyed = true;
    });
    TVO_Sleep(50);  // the owner is joining by now
    m_counter.release = true;
    bool ended = WaitFor([&] { return destroyed.load(); });
    if (!ended) {
        m_thread->ResumeThread();  // unstick the worker so the test can end
    }
    owner.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(m_counter.passes.load(), 1);
}

TEST_F(TaskThreadTest, WorkerCanStopItselfAndIsJoinedLater)
{
    Start(0);
    m_counter.destroyOnFirst = true;
    m_thread->ResumeThread();
    ASSERT_TRUE(WaitFor([&] { return m_counter.passes.load() >= 1; }));
    TVO_Sleep(20);
    EXPECT_EQ(m_counter.passes.load(), 1);
    m_thread.reset();  // joins the ended worker
}

TEST(ThreadBaseTest, LifeCycleOfACustomBody)
{
    struct Body : tarvo::ThreadBase {
        ~Body() override { DestroyThread(); }  // before passes goes away
        std::atomic<int> passes{0};
        void Running(void* param) override
        {
            EXPECT_EQ(param, this);
            while (IsRunning()) {
                ++passes;
                Sleep(1);
            }
        }
    };
    Body body;
    EXPECT_FALSE(body.IsRunning());  // idle
    ASSERT_TRUE(body.CreateThread());
    EXPECT_FALSE(body.CreateThread());  // one worker at a time
    ASSERT_TRUE(WaitFor([&] { return body.passes.load() >= 2; }));
    body.DestroyThread();
    int ended = body.passes.load();
    TVO_Sleep(10);
    EXPECT_EQ(body.passes.load(), ended);

    // The object can run again after a destroy.
    ASSERT_TRUE(body.CreateThread());
    ASSERT_TRUE(WaitFor([&] { return body.passes.load() > ended; }));
    // The destructor stops and joins it.
}

TEST(ThreadBaseTest, DefaultBodyEndsAtOnce)
{
    tarvo::ThreadBase base;
    EXPECT_FALSE(base.WaitForSuspended(0));  // no worker
    ASSERT_TRUE(base.CreateThread());
    base.SuspendThread();
    EXPECT_TRUE(base.WaitForSuspended(2000));  // an ended worker counts as parked
    base.DestroyThread();
    base.DestroyThread();
}

TEST(LocationThreadTest, IdlesUntilDestroyed)
{
    tarvo::LocationThread thread(nullptr);
    EXPECT_EQ(thread.m_framework, nullptr);
    EXPECT_TRUE(thread.IsRunning());
    int64_t start = SteadyMs();
    thread.DestroyThread();
    EXPECT_LT(SteadyMs() - start, 2000);  // at most one 500 ms idle pass
}

TEST(LockTest, MutexAndAutoLockExclude)
{
    tarvo::Mutex mutex;
    int64_t plain = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int r = 0; r < 10000; ++r) {
                tarvo::AutoLock<tarvo::Mutex> lock(mutex);
                ++plain;
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(plain, 40000);
}

TEST(LockTest, SpinLockStates)
{
    tarvo::SpinLock lock;
    EXPECT_FALSE(lock.IsLocked());
    lock.Lock(0, 0);
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_FALSE(lock.TryLock());
    lock.Unlock();
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_TRUE(lock.TryLock());
    lock.Unlock();
}

TEST(LockTest, SpinLockExcludesUnderContention)
{
    struct Case {
        unsigned spin;
        unsigned yield;
    };
    // Spinning, yielding, and straight to the 1 ms sleep.
    const Case cases[] = {{64, 4}, {0, 8}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.spin << "/" << c.yield);
        tarvo::SpinLock lock;
        int64_t plain = 0;
        std::vector<std::thread> threads;
        for (int i = 0; i < 3; ++i) {
            threads.emplace_back([&] {
                for (int r = 0; r < 300; ++r) {
                    lock.Lock(c.spin, c.yield);
                    ++plain;
                    lock.Unlock();
                }
            });
        }
        for (std::thread& t : threads) {
            t.join();
        }
        EXPECT_EQ(plain, 900);
        EXPECT_FALSE(lock.IsLocked());
    }
}

TEST(LockTest, ReadWriteLockCounter)
{
    const int64_t bias = tarvo::ReadWriteLock::kWriterBias;
    EXPECT_EQ(bias, 268435455);
    tarvo::ReadWriteLock lock;
    EXPECT_TRUE(lock.TryReadLock());
    EXPECT_TRUE(lock.TryReadLock());
    EXPECT_EQ(lock.GetCounter(), 2);
    EXPECT_FALSE(lock.TryWriteLock());
    EXPECT_EQ(lock.GetCounter(), 2 - bias);
    EXPECT_FALSE(lock.TryReadLock());
    lock.ReadUnlock();
    EXPECT_EQ(lock.GetCounter(), 2 - bias);
    lock.WriteUnlock();
    lock.ReadUnlock();
    lock.ReadUnlock();
    EXPECT_EQ(lock.GetCounter(), 0);

    EXPECT_TRUE(lock.TryWriteLock());
    EXPECT_FALSE(lock.TryReadLock());
    lock.ReadUnlock();
    lock.WriteUnlock();
    lock.ReadLock(0, 0);
    EXPECT_EQ(lock.GetCounter(), 1);
    lock.ReadUnlock();
}

TEST(LockTest, ReadWriteLockKeepsWritersAlone)
{
    tarvo::ReadWriteLock lock;
    int64_t a = 0;
    int64_t b = 0;  // a writer keeps a == b
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&] {
            for (int r = 0; r < 500; ++r) {
                while (!lock.TryWriteLock()) {
                    lock.WriteUnlock();
                    TVO_Sleep(0);
                }
                ++a;
                ++b;
                lock.WriteUnlock();
            }
        });
        threads.emplace_back([&] {
            for (int r = 0; r < 500; ++r) {
                lock.ReadLock(16, 4);
                if (a != b) {
                    torn = true;
                }
                lock.ReadUnlock();
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_FALSE(torn.load());
    EXPECT_EQ(a, 1000);
    EXPECT_EQ(lock.GetCounter(), 0);
}
