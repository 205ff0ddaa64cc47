#ifndef TARVOUTILITY_ASSERT_H
#define TARVOUTILITY_ASSERT_H

// Compiled-in precondition check: stops the process with the source path,
// line, function signature and expression text. Active in every build type.
namespace tarvo {
[[noreturn]] void AssertFailed(const char* expr, const char* file, int line, const char* function);
}

#define TVO_ASSERT(expr) \
    ((expr) ? static_cast<void>(0) : ::tarvo::AssertFailed(#expr, __FILE__, __LINE__, __PRETTY_FUNCTION__))

// Same check with an explicit source path, for code whose reported location
// is fixed (for example "LocationEngine/Wayfix_EncryptUtils").
#define TVO_ASSERT_AT(path, expr) \
    ((expr) ? static_cast<void>(0) : ::tarvo::AssertFailed(#expr, path, __LINE__, __PRETTY_FUNCTION__))

#endif
