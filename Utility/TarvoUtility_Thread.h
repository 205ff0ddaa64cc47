#ifndef TARVOUTILITY_THREAD_H
#define TARVOUTILITY_THREAD_H

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "Utility/TarvoUtility_Callback.h"
#include "Utility/TarvoUtility_OS.h"

namespace tarvo {

class LocalizationFramework;

// Thread entry: runs the object's body, then ends the thread.
void* ThreadProc(void* param);

// Worker thread with a run gate: a manual-reset event that is set while the
// worker may run. The owner's thread creates, suspends, resumes and destroys;
// the worker only runs the body.
class ThreadBase {
public:
    ThreadBase();
    virtual ~ThreadBase();

    // False when the gate cannot be made, the thread cannot start, or a
    // worker already exists; a failed start leaves the object idle.
    virtual bool CreateThread();
    // Stops and joins the worker, then closes the gate. Safe to call again;
    // from the worker itself it only asks the loop to end.
    virtual void DestroyThread();
    // Clears the gate; when it is already clear, blocks until a resume.
    virtual void SuspendThread();
    virtual void ResumeThread();
    virtual void Running(void* param);

    // Called by the body at the top of each pass; blocks while suspended.
    bool IsRunning();
    void Sleep(int ms);

    // After SuspendThread: waits until the worker is blocked at its gate (or
    // has ended), so the owner may touch what the body reads. False when
    // resumed meanwhile, on time-out (ms >= 0), from the worker itself, or
    // without a worker.
    bool WaitForSuspended(int ms = -1);

protected:
    friend void* ThreadProc(void* param);

    std::atomic<bool> m_running;
    pthread_t m_thread;
    void* m_gate;  // non-null exactly while a started worker awaits its join
    std::atomic<bool> m_finished;

private:
    ThreadBase(const ThreadBase&) = delete;
    ThreadBase& operator=(const ThreadBase&) = delete;
};

// Fires m_event once per pass, then sleeps the period. The worker starts in
// the constructor; register handlers while it is suspended.
class GenericTaskThread : public ThreadBase {
public:
    explicit GenericTaskThread(int periodMs);
    ~GenericTaskThread() override;

    void Running(void* param) override;

    Event m_event;
    int m_period;
    // Fired once on the worker after its last pass, just before the thread
    // ends: what a handler tied to the thread (a VM attachment) undoes here.
    Event m_exitEvent;
};

// A worker that only idles; kept for hosts that create one.
class LocationThread : public ThreadBase {
public:
    explicit LocationThread(LocalizationFramework* framework);
    ~LocationThread() override;

    void Running(void* param) override;

    LocalizationFramework* m_framework;
};

// Non-recursive lock over a critical section.
class Mutex {
public:
    Mutex();
    ~Mutex();
    void Lock();
    void Unlock();

private:
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    TVO_CRITICAL_SECTION m_section;
};

template <typename T>
class AutoLock {
public:
    explicit AutoLock(T& lock) : m_lock(lock) { m_lock.Lock(); }
    ~AutoLock() { m_lock.Unlock(); }

private:
    AutoLock(const AutoLock&) = delete;
    AutoLock& operator=(const AutoLock&) = delete;
    T& m_lock;
};

// Lock word: 0 free, 1 held.
class SpinLock {
public:
    SpinLock();
    bool TryLock();
    // Retries at once spinCount times, then yields yieldCount times, then
    // sleeps 1 ms between attempts; no time-out.
    void Lock(unsigned spinCount, unsigned yieldCount);
    void Unlock();
    bool IsLocked() const;

private:
    int64_t m_lock;
};

// Counter: readers when non-negative; a writer subtracts kWriterBias.
class ReadWriteLock {
public:
    static const int64_t kWriterBias = 0x0FFFFFFF;

    ReadWriteLock();
    // A failed try leaves its change in place: undo it with the unlock.
    bool TryReadLock();
    void ReadLock(unsigned spinCount, unsigned yieldCount);
    void ReadUnlock();
    bool TryWriteLock();
    void WriteUnlock();
    int64_t GetCounter() const;

private:
    int64_t m_counter;
};

class Clock {
public:
    virtual ~Clock() {}
    static Clock* GetCurrentClock();
    static void SetCurrentClock(Clock* clock);
};

class RuntimeClock {
public:
    RuntimeClock() {}
    virtual ~RuntimeClock() {}
    // Wall-clock milliseconds since the Unix epoch, truncated.
    virtual int64_t UptimeMills();
};

} // namespace tarvo

#endif
