#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Utility/TarvoUtility_Thread.h"

namespace {

void* Nothing(void*)
{
    return nullptr;
}

struct Counting : tarvo::ThreadBase {
    void Running(void*) override { ++runs; }
    int runs = 0;
};

struct Counter {
    void OnPass(tarvo::EventArgument*) { ++passes; }
    int passes = 0;
};

// Leaves about 1 MiB of address space: less than any thread stack.
bool LimitAddressSpace()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) {
        return false;
    }
    unsigned long pages = 0;
    int got = std::fscanf(f, "%lu", &pages);
    std::fclose(f);
    if (got != 1) {
        return false;
    }
    struct rlimit limit;
    limit.rlim_cur = pages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) + (1u << 20);
    limit.rlim_max = RLIM_INFINITY;
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

// Runs in a child whose threads cannot start; the exit code names the first
// check that failed (77: the limit did not stop threads here).
int ChildChecks()
{
    if (!LimitAddressSpace()) {
        return 77;
    }
    pthread_t probe;
    if (pthread_create(&probe, nullptr, Nothing, nullptr) == 0) {
        pthread_join(probe, nullptr);
        return 77;
    }
    {
        Counting thread;
        if (thread.CreateThread()) {
            return 1;
        }
        if (thread.IsRunning()) {
            return 2;
        }
        // Nothing was started, so nothing may be joined.
        thread.DestroyThread();
        thread.DestroyThread();
        if (thread.WaitForSuspended(0)) {
            return 3;
        }
    }
    {
        Counter counter;
        tarvo::GenericTaskThread task(0);
        task.m_event += tarvo::EventHandler(&counter, &Counter::OnPass);
        task.SuspendThread();  // no gate: returns at once
        task.ResumeThread();
        if (counter.passes != 0) {
            return 4;
        }
    }
    if (TVO_BeginThreadEx(Nothing, 0, nullptr, 0, 0, nullptr) != nullptr) {
        return 5;
    }
    return 0;
}

} // namespace

TEST(ThreadStartFailureTest, FailedStartIsReportedAndNeverJoined)
{
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        _exit(ChildChecks());
    }
    int status = 0;
    // Bounded: a join on a thread that never started would hang the child.
    for (int i = 0; i < 500; ++i) {
        if (waitpid(child, &status, WNOHANG) == child) {
            break;
        }
        usleep(10000);
        if (i == 499) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "child hung";
        }
    }
    ASSERT_TRUE(WIFEXITED(status)) << "child died with signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "address-space limit does not stop thread creation here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
