/*
 * Runs a callable on a new pthread whose stack size is set through a thread attribute, and blocks
 * until that thread has ended.
 */
#include "support/SmallStack.h"

#include <pthread.h>

namespace sitepos_test {

namespace {

void* Run(void* body)
{
    (*static_cast<const std::function<void()>*>(body))();
    return nullptr;
}

} // namespace

bool RunOnStack(size_t bytes, const std::function<void()>& body)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    pthread_t thread;
    // body is handed over by address, not copied; the join below keeps the caller's object alive
    // while the thread uses it.
    const bool started = pthread_attr_setstacksize(&attributes, bytes) == 0 &&
                         pthread_create(&thread, &attributes, Run, const_cast<std::function<void()>*>(&body)) == 0;
    pthread_attr_destroy(&attributes);
    if (started) {
        pthread_join(thread, nullptr);
    }
    return started;
}

} // namespace sitepos_test
