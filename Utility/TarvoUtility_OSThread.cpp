/*
 * Implements threads, locks, atomic updates, semaphores and events over pthreads and POSIX
 * semaphores. Mutexes, semaphores and events are heap objects behind opaque pointers, to be closed
 * only when no thread uses them any more; critical sections live in their owner's memory. Event
 * calls work on a shared EventObject whose flag, generation and waiter count change under its
 * mutex, which lets a waiter notice a set that was already followed by a reset.
 */
#include "Utility/TarvoUtility_OS.h"

#include <semaphore.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>

namespace {

// Heap record returned as the thread's handle. The thread is detached, so the id cannot be joined;
// TVO_EndThreadex frees the record.
struct ThreadHandle {
    pthread_t thread;
};

// Manual-reset event. The generation counts set transitions so that every
// thread waiting when the event is set is released, even if the event is
// cleared again before that thread gets to run.
struct EventObject {
    pthread_cond_t cond;
    pthread_mutex_t mutex;
    // 0 or 1; while it is 1, waits return at once.
    int32_t signalled;
    // Moves only when signalled goes from 0 to 1, so setting an event that is already set leaves
    // it alone.
    uint64_t generation;
    int32_t waiters;  // threads blocked in TVO_WaitEvent since the last set
};

// Gives an absolute time, as pthread_cond_timedwait expects; milliseconds must not be negative.
// From 10.4 s, 2750 ms first gives 12 s and 1150000000 ns, which the carry turns into 13 s and
// 150000000 ns.
struct timespec DeadlineAfter(int milliseconds)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += milliseconds / 1000;
    t.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

int64_t AtomicAdd(int64_t* target, int64_t addend, pthread_mutex_t* mutex)
{
    // The update is atomic even under the mutex, so callers with and without
    // a mutex stay indivisible with respect to each other.
    if (mutex != nullptr) {
        pthread_mutex_lock(mutex);
    }
    int64_t before = __atomic_fetch_add(target, addend, __ATOMIC_SEQ_CST);
    if (mutex != nullptr) {
        pthread_mutex_unlock(mutex);
    }
    return before;
}

} // namespace

extern "C" uint64_t TVO_GetCurrentThreadId(void)
{
    return static_cast<uint64_t>(pthread_self());
}

extern "C" void* TVO_BeginThreadEx(TVO_THREAD_START start, int, void* argument, uint64_t, int, void*)
{
    if (start == nullptr) {
        return nullptr;
    }
    // Allocated before the thread starts, so running out of memory cannot leave a thread without a
    // handle.
    ThreadHandle* handle = static_cast<ThreadHandle*>(std::calloc(1, sizeof(ThreadHandle)));
    if (handle == nullptr) {
        return nullptr;
    }
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        std::free(handle);
        return nullptr;
    }
    // Nobody can join a detached thread: the system reclaims it at exit, and an owner that must
    // know when it has finished needs a signal of its own.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attr, 1048576);
    int rc = pthread_create(&handle->thread, &attr, start, argument);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // A handle for a thread that never ran would be reported as success.
        std::free(handle);
        return nullptr;
    }
    return handle;
}

extern "C" int TVO_CloseHandle(void*)
{
    return 1;
}

extern "C" int TVO_EndThreadex(void* handle)
{
    // Frees only the record and does not stop the thread. Null is fine, as free ignores it.
    std::free(handle);
    return 1;
}

// ---- critical sections ----

extern "C" void TVO_InitializeCriticalSection(TVO_CRITICAL_SECTION* section)
{
    if (section != nullptr) {
        pthread_mutex_init(section, nullptr);
    }
}

extern "C" void TVO_EnterCriticalSection(TVO_CRITICAL_SECTION* section)
{
    if (section != nullptr) {
        pthread_mutex_lock(section);
    }
}

extern "C" void TVO_LeaveCriticalSection(TVO_CRITICAL_SECTION* section)
{
    if (section != nullptr) {
        pthread_mutex_unlock(section);
    }
}

extern "C" void TVO_DeleteCriticalSection(TVO_CRITICAL_SECTION* section)
{
    if (section != nullptr) {
        pthread_mutex_destroy(section);
    }
}

// ---- interlocked ----

extern "C" int64_t TVO_InterlockedIncrement(int64_t* target, pthread_mutex_t* mutex)
{
    // Computed from the fetched value rather than by reading target again, which another thread
    // may have changed by then. A target of 4 returns 5.
    return AtomicAdd(target, 1, mutex) + 1;
}

extern "C" int64_t TVO_InterlockedDecrement(int64_t* target, pthread_mutex_t* mutex)
{
    return AtomicAdd(target, -1, mutex) - 1;
}

extern "C" int64_t TVO_InterlockedExchangeAdd(int64_t* target, int64_t addend, pthread_mutex_t* mutex)
{
    // Returns the value before the addition, unlike increment and decrement, which return the new
    // one.
    return AtomicAdd(target, addend, mutex);
}

extern "C" int64_t TVO_InterlockedExchange(int64_t* target, int64_t value, pthread_mutex_t* mutex)
{
    if (mutex != nullptr) {
        pthread_mutex_lock(mutex);
    }
    // Atomic even under the mutex, for the same reason as in AtomicAdd.
    int64_t before = __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
    if (mutex != nullptr) {
        pthread_mutex_unlock(mutex);
    }
    return before;
}

// ---- mutex objects ----

extern "C" void* TVO_CreateMutex(void)
{
    pthread_mutex_t* m = static_cast<pthread_mutex_t*>(std::malloc(sizeof(pthread_mutex_t)));
    if (m == nullptr) {
        return nullptr;
    }
    if (pthread_mutex_init(m, nullptr) != 0) {
        std::free(m);
        return nullptr;
    }
    return m;
}

extern "C" int TVO_CloseMutex(void* mutex)
{
    if (mutex == nullptr) {
        return 0;
    }
    // The mutex must be unlocked and without waiters by now.
    pthread_mutex_destroy(static_cast<pthread_mutex_t*>(mutex));
    std::free(mutex);
    return 1;
}

extern "C" int TVO_WaitMutex(void* mutex, int)
{
    if (mutex == nullptr) {
        return 0;
    }
    // The int argument is ignored, so this blocks for as long as another thread holds the mutex.
    pthread_mutex_lock(static_cast<pthread_mutex_t*>(mutex));
    return 1;
}

extern "C" int TVO_ReleaseMutex(void* mutex)
{
    if (mutex == nullptr) {
        return 0;
    }
    pthread_mutex_unlock(static_cast<pthread_mutex_t*>(mutex));
    return 1;
}

// ---- semaphores ----

extern "C" void* TVO_CreatSemaphore(void*, int initialCount, int, const char*)
{
    // The cast below would turn -1 into a huge count. The maximum is ignored, so releases are not
    // capped by it.
    if (initialCount < 0) {
        return nullptr;
    }
    sem_t* s = static_cast<sem_t*>(std::malloc(sizeof(sem_t)));
    if (s == nullptr) {
        return nullptr;
    }
    // The 0 keeps the semaphore private to the threads of this process.
    if (sem_init(s, 0, static_cast<unsigned int>(initialCount)) != 0) {
        std::free(s);
        return nullptr;
    }
    return s;
}

extern "C" int TVO_CloseSemaphore(void* semaphore)
{
    if (semaphore == nullptr) {
        return 0;
    }
    sem_destroy(static_cast<sem_t*>(semaphore));
    std::free(semaphore);
    return 1;
}

extern "C" int TVO_WaitSemaphore(void* semaphore, int blocking)
{
    if (semaphore == nullptr) {
        return -1;
    }
    sem_t* s = static_cast<sem_t*>(semaphore);
    if (blocking == 0) {
        // With a count of zero this returns -1 at once instead of blocking.
        return sem_trywait(s) == 0 ? 0 : -1;
    }
    int rc;
    do {
        // A signal handler can interrupt the wait without the count being taken, so only EINTR
        // leads to another try.
        rc = sem_wait(s);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : -1;
}

extern "C" int TVO_ReleaseSemaphore(void* semaphore)
{
    if (semaphore == nullptr) {
        return 0;
    }
    sem_post(static_cast<sem_t*>(semaphore));
    return 1;
}

// ---- events ----

extern "C" void* TVO_CreateEvent(void*, int, int initialState, const char*)
{
    // The zero fill provides the starting state: not signalled, generation 0, no waiters.
    EventObject* e = static_cast<EventObject*>(std::calloc(1, sizeof(EventObject)));
    if (e == nullptr) {
        return nullptr;
    }
    if (pthread_mutex_init(&e->mutex, nullptr) != 0) {
        std::free(e);
        return nullptr;
    }
    // Time-outs run on the monotonic clock so a wall-clock jump cannot
    // stretch or cut them.
    pthread_condattr_t attr;
    bool ok = pthread_condattr_init(&attr) == 0;
    if (ok) {
        // The condition variable is created last, so if any step fails only the mutex and the
        // memory remain to be undone. The attributes can go once it exists.
        ok = pthread_condattr_setclock(&attr, CLOCK_MONOTONIC) == 0 && pthread_cond_init(&e->cond, &attr) == 0;
        pthread_condattr_destroy(&attr);
    }
    if (!ok) {
        pthread_mutex_destroy(&e->mutex);
        std::free(e);
        return nullptr;
    }
    // The manualReset argument is ignored; the event stays set until TVO_ResetEvent or
    // TVO_SuspendEvent clears it.
    e->signalled = initialState != 0 ? 1 : 0;
    return e;
}

extern "C" int TVO_CloseEvent(void* event)
{
    EventObject* e = static_cast<EventObject*>(event);
    if (e == nullptr) {
        return 0;
    }
    if (pthread_cond_destroy(&e->cond) != 0) {
        return 0;
    }
    if (pthread_mutex_destroy(&e->mutex) != 0) {
        return 0;
    }
    // Reached only when both destroy calls succeeded; a result of 0 means the memory was not
    // freed.
    std::free(e);
    return 1;
}

extern "C" int TVO_SetEvent(void* event)
{
    EventObject* e = static_cast<EventObject*>(event);
    if (e == nullptr) {
        return 0;
    }
    pthread_mutex_lock(&e->mutex);
    if (e->signalled == 0) {
        e->signalled = 1;
        ++e->generation;
        // The released threads are counted out here, before they run, and the new generation tells
        // them not to subtract themselves again.
        e->waiters = 0;
        pthread_cond_broadcast(&e->cond);
    }
    pthread_mutex_unlock(&e->mutex);
    return 1;
}

extern "C" int TVO_ResetEvent(void* event)
{
    EventObject* e = static_cast<EventObject*>(event);
    if (e == nullptr) {
        return 0;
    }
    pthread_mutex_lock(&e->mutex);
    // The generation stays as it is, so threads released by an earlier set still get out.
    e->signalled = 0;
    pthread_mutex_unlock(&e->mutex);
    return 1;
}

extern "C" int TVO_SuspendEvent(void* event)
{
    EventObject* e = static_cast<EventObject*>(event);
    if (e == nullptr) {
        return 0;
    }
    pthread_mutex_lock(&e->mutex);
    // Noted under the mutex before waiting. If it is 4 and a set and a reset both happen before
    // this thread wakes, signalled is 0 again but the generation is 5, which ends the loop.
    uint64_t generation = e->generation;
    while (e->signalled == 0 && e->generation == generation) {
        if (pthread_cond_wait(&e->cond, &e->mutex) != 0) {
            break;
        }
    }
    // Threads in TVO_WaitEvent released by the same set are unaffected, since they go by the
    // generation.
    e->signalled = 0;
    pthread_mutex_unlock(&e->mutex);
    return 1;
}

extern "C" int TVO_WaitEvent(void* event, int milliseconds)
{
    EventObject* e = static_cast<EventObject*>(event);
    if (e == nullptr) {
        return 0;
    }
    int result = 1;
    pthread_mutex_lock(&e->mutex);
    if (e->signalled == 0) {
        uint64_t generation = e->generation;
        // Computed once, so a spurious wakeup resumes the wait for the remaining time only. For 0
        // ms the deadline is now; for a negative value it goes unused.
        struct timespec deadline = DeadlineAfter(milliseconds < 0 ? 0 : milliseconds);
        ++e->waiters;
        while (e->signalled == 0 && e->generation == generation) {
            // Both calls release the mutex while blocked and hold it again on return, even after a
            // time-out, so the checks below see a consistent state.
            int rc = milliseconds < 0 ? pthread_cond_wait(&e->cond, &e->mutex)
                                      : pthread_cond_timedwait(&e->cond, &e->mutex, &deadline);
            if (rc != 0) {
                // A set that raced with the time-out still counts.
                if (e->signalled == 0 && e->generation == generation) {
                    result = 0;
                }
                break;
            }
        }
        // An unchanged generation means the wait timed out or failed and this thread is still
        // counted. Otherwise TVO_SetEvent already reset the count, and subtracting could remove a
        // newer waiter.
        if (e->generation == generation) {
            --e->waiters;
        }
    }
    pthread_mutex_unlock(&e->mutex);
    return result;
}

int tarvo::EventBlockedWaiterCount(void* event)
{
    EventObject* e = static_cast<EventObject*>(event);
    if (e == nullptr) {
        return 0;
    }
    pthread_mutex_lock(&e->mutex);
    // A snapshot: the count may change as soon as the mutex is released.
    int count = e->signalled == 0 ? e->waiters : 0;
    pthread_mutex_unlock(&e->mutex);
    return count;
}
