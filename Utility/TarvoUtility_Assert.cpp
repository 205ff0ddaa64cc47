/*
 * Reports the failed check on stderr and flushes it first, since abort need not flush open
 * streams.
 */
#include "Utility/TarvoUtility_Assert.h"

#include <cstdio>
#include <cstdlib>

namespace tarvo {

void AssertFailed(const char* expr, const char* file, int line, const char* function)
{
    std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", file, line, function, expr);
    std::fflush(stderr);
    std::abort();
}

} // namespace tarvo
