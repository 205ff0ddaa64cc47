/*
 * Provides the millisecond clock, which tests can replace through an atomic function pointer, and
 * a sleep that ignores the replacement and waits in real time.
 */
#include "Utility/TarvoUtility_OS.h"

#include <sys/time.h>
#include <time.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<double (*)(void)> g_testClock{nullptr};

} // namespace

extern "C" void TVO_SetTestClock(double (*clock)(void))
{
    g_testClock.store(clock);
}

double tarvo::TVO_TimeGetTime()
{
    double (*clock)(void) = g_testClock.load();
    if (clock != nullptr) {
        return clock();
    }
    struct timeval now;
    gettimeofday(&now, nullptr);
    // Integer division drops the fraction: 12 s and 345678 us give 12345.
    int64_t ms = static_cast<int64_t>(now.tv_sec) * 1000 + static_cast<int64_t>(now.tv_usec) / 1000;
    return static_cast<double>(ms);
}

extern "C" void TVO_Sleep(int milliseconds)
{
    if (milliseconds <= 0) {
        return;
    }
    struct timespec left;
    // Split because tv_nsec must stay below one second: 2500 ms becomes 2 s and 500000000 ns.
    left.tv_sec = milliseconds / 1000;
    left.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    // A signal must not cut the sleep short.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
