#include "support/FifoGuard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace sitepos_test {

bool MakeFifo(const std::string& path)
{
    return ::mkfifo(path.c_str(), 0600) == 0;
}

bool ReturnsWithoutAWriter(const std::string& fifo, const std::function<void()>& call)
{
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    std::thread worker([&] {
        call();
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        returned.notify_all();
    });
    bool inTime = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Far beyond what the call needs on a loaded machine: only a call that
        // waits for a writer gets here.
        inTime = returned.wait_for(lock, std::chrono::seconds(30), [&] { return done; });
    }
    while (!inTime) {
        // A blocked open needs a writer to return; keep offering one until the
        // call is through (it may open the FIFO more than once).
        int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
        }
        std::unique_lock<std::mutex> lock(mutex);
        if (returned.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; })) {
            break;
        }
    }
    worker.join();
    return inTime;
}

} // namespace sitepos_test
