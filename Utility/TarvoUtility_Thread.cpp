#include "Utility/TarvoUtility_Thread.h"

#include <time.h>

namespace tarvo {

namespace {

// The worker a thread runs, so that owner-only calls can tell when they are
// made from the worker itself.
thread_local ThreadBase* t_currentWorker = nullptr;

std::atomic<Clock*> g_currentClock{nullptr};

int64_t MonotonicMs()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Waiting shared by SpinLock and ReadWriteLock between failed attempts.
void Backoff(uint64_t i, unsigned spinCount, unsigned yieldCount)
{
    if (i < spinCount) {
        return;
    }
    if (i < static_cast<uint64_t>(spinCount) + yieldCount) {
        TVO_Sleep(0);
    } else {
        TVO_Sleep(1);
    }
}

} // namespace

void* ThreadProc(void* param)
{
    ThreadBase* self = static_cast<ThreadBase*>(param);
    t_currentWorker = self;
    self->Running(self);
    t_currentWorker = nullptr;
    self->m_finished.store(true);
    return nullptr;
}

// ---- ThreadBase ----

ThreadBase::ThreadBase() : m_running(false), m_thread(), m_gate(nullptr), m_finished(false) {}

ThreadBase::~ThreadBase()
{
    // The gate, not the flag: a worker that asked itself to stop still has
    // to be joined.
    if (m_gate != nullptr) {
        DestroyThread();
    }
}

bool ThreadBase::CreateThread()
{
    if (m_gate != nullptr) {
        return false;
    }
    m_gate = TVO_CreateEvent(nullptr, 1, 1, nullptr);
    if (m_gate == nullptr) {
        return false;
    }
    m_finished.store(false);
    m_running.store(true);
    if (pthread_create(&m_thread, nullptr, ThreadProc, this) != 0) {
        // Nothing to join: back to idle.
        m_running.store(false);
        m_thread = pthread_t();
        TVO_CloseEvent(m_gate);
        m_gate = nullptr;
        return false;
    }
    return true;
}

void ThreadBase::DestroyThread()
{
    if (m_gate == nullptr) {
        return;
    }
    m_running.store(false);
    if (t_currentWorker == this) {
        // A thread cannot join itself; the loop ends at its next check and
        // the owner's destroy joins it.
        return;
    }
    TVO_SetEvent(m_gate);
    // A gate exists only while a started worker is still to be joined.
    pthread_join(m_thread, nullptr);
    m_thread = pthread_t();
    TVO_CloseEvent(m_gate);
    m_gate = nullptr;
}

void ThreadBase::SuspendThread()
{
    if (m_gate != nullptr) {
        TVO_SuspendEvent(m_gate);
    }
}

void ThreadBase::ResumeThread()
{
    if (m_gate != nullptr) {
        TVO_SetEvent(m_gate);
    }
}

void ThreadBase::Running(void*) {}

bool ThreadBase::IsRunning()
{
    // A stop seen first ends the loop without waiting: a worker that cleared
    // the gate after the destroy had set it would otherwise park for good.
    if (!m_running.load()) {
        return false;
    }
    if (m_gate != nullptr) {
        TVO_WaitEvent(m_gate, -1);
    }
    return m_running.load();
}

void ThreadBase::Sleep(int ms)
{
    TVO_Sleep(ms);
}

bool ThreadBase::WaitForSuspended(int ms)
{
    if (m_gate == nullptr || t_currentWorker == this) {
        return false;
    }
    int64_t start = MonotonicMs();
    for (;;) {
        if (m_finished.load() || EventBlockedWaiterCount(m_gate) > 0) {
            return true;
        }
        if (TVO_WaitEvent(m_gate, 0) != 0) {
            return false;
        }
        if (ms >= 0 && MonotonicMs() - start >= ms) {
            return false;
        }
        TVO_Sleep(1);
    }
}

// ---- GenericTaskThread ----

GenericTaskThread::GenericTaskThread(int periodMs) : m_period(periodMs)
{
    m_running.store(false);
    CreateThread();
}

GenericTaskThread::~GenericTaskThread()
{
    DestroyThread();
}

void GenericTaskThread::Running(void*)
{
    while (IsRunning()) {
        EventArgument argument;
        m_event(&argument);
        TVO_Sleep(m_period);
    }
    EventArgument argument;
    m_exitEvent(&argument);
}

// ---- LocationThread ----

LocationThread::LocationThread(LocalizationFramework* framework) : m_framework(framework)
{
    CreateThread();
}

LocationThread::~LocationThread()
{
    DestroyThread();
}

void LocationThread::Running(void*)
{
    while (IsRunning()) {
        TVO_Sleep(500);
    }
}

// ---- Mutex ----

Mutex::Mutex()
{
    TVO_InitializeCriticalSection(&m_section);
}

Mutex::~Mutex()
{
    TVO_DeleteCriticalSection(&m_section);
}

void Mutex::Lock()
{
    TVO_EnterCriticalSection(&m_section);
}

void Mutex::Unlock()
{
    TVO_LeaveCriticalSection(&m_section);
}

// ---- SpinLock ----

SpinLock::SpinLock() : m_lock(0) {}

bool SpinLock::TryLock()
{
    return TVO_InterlockedExchange(&m_lock, 1, nullptr) == 0;
}

void SpinLock::Lock(unsigned spinCount, unsigned yieldCount)
{
    for (uint64_t i = 0;; ++i) {
        if (TryLock()) {
            return;
        }
        Backoff(i, spinCount, yieldCount);
    }
}

void SpinLock::Unlock()
{
    TVO_InterlockedExchange(&m_lock, 0, nullptr);
}

bool SpinLock::IsLocked() const
{
    return __atomic_load_n(&m_lock, __ATOMIC_SEQ_CST) == 1;
}

// ---- ReadWriteLock ----

ReadWriteLock::ReadWriteLock() : m_counter(0) {}

bool ReadWriteLock::TryReadLock()
{
    return TVO_InterlockedExchangeAdd(&m_counter, 1, nullptr) >= 0;
}

void ReadWriteLock::ReadLock(unsigned spinCount, unsigned yieldCount)
{
    for (uint64_t i = 0;; ++i) {
        if (TryReadLock()) {
            return;
        }
        ReadUnlock();
        Backoff(i, spinCount, yieldCount);
    }
}

void ReadWriteLock::ReadUnlock()
{
    TVO_InterlockedExchangeAdd(&m_counter, -1, nullptr);
}

bool ReadWriteLock::TryWriteLock()
{
    return TVO_InterlockedExchangeAdd(&m_counter, -kWriterBias, nullptr) == 0;
}

void ReadWriteLock::WriteUnlock()
{
    TVO_InterlockedExchangeAdd(&m_counter, kWriterBias, nullptr);
}

int64_t ReadWriteLock::GetCounter() const
{
    return __atomic_load_n(&m_counter, __ATOMIC_SEQ_CST);
}

// ---- clocks ----

Clock* Clock::GetCurrentClock()
{
    return g_currentClock.load();
}

void Clock::SetCurrentClock(Clock* clock)
{
    g_currentClock.store(clock);
}

int64_t RuntimeClock::UptimeMills()
{
    // Through the engine clock so that tests can drive it.
    return static_cast<int64_t>(TVO_TimeGetTime());
}

} // namespace tarvo
