#ifndef SITEPOS_TEST_SMALLSTACK_H
#define SITEPOS_TEST_SMALLSTACK_H

#include <cstddef>
#include <functional>

namespace sitepos_test {

// About the stack of an Android thread.
const size_t kPhoneThreadStack = 1024 * 1024;

// Runs body on a new thread with a stack of the given size and waits for it.
// False when the thread could not be started.
bool RunOnStack(size_t bytes, const std::function<void()>& body);

} // namespace sitepos_test

#endif
