#ifndef SITEPOS_TEST_FIFOGUARD_H
#define SITEPOS_TEST_FIFOGUARD_H

#include <functional>
#include <string>

namespace sitepos_test {

// Makes a FIFO at path; false when that fails.
bool MakeFifo(const std::string& path);

// Runs call on a thread of its own and tells whether it returned while nobody
// wrote to the FIFO at fifo. When it is still waiting after a generous grace,
// a writer opens and closes the FIFO so that the call sees an empty stream,
// returns and the test can go on; the result is then false.
bool ReturnsWithoutAWriter(const std::string& fifo, const std::function<void()>& call);

} // namespace sitepos_test

#endif
