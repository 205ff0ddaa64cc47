#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "Utility/TarvoUtility_Memory.h"

// Mixing malloc and delete[] is exactly the contract under test.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// The exhaustion tests need a failed malloc to return null, as it does
// without a sanitizer; the sanitizers' default is to stop the process.
// The environment's options still override these.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }

// Buffers from new[] and from the library allocator are interchangeable.
TEST(MemoryTest, NewAndMallocShareOneAllocator)
{
    char* a = new char[16];
    TarvoDelete(a);
    void* b = TarvoNew(32);
    ASSERT_NE(b, nullptr);
    delete[] static_cast<char*>(b);
    void* c = std::malloc(8);
    delete[] static_cast<char*>(c);
    TarvoDelete(nullptr);
}

TEST(MemoryTest, ZeroSizedNewIsDistinctAndNonNull)
{
    char* a = new char[0];
    char* b = new char[0];
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, b);
    delete[] a;
    delete[] b;
    int* n = new (std::nothrow) int(3);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(*n, 3);
    delete n;
}

// Callers that ask for null on failure get it instead of an abort.
TEST(MemoryTest, NothrowFormsReturnNullWhenExhausted)
{
    volatile std::size_t huge = static_cast<std::size_t>(1) << 62;
    char* array = new (std::nothrow) char[huge];
    EXPECT_EQ(array, nullptr);
    void* single = ::operator new(huge, std::nothrow);
    EXPECT_EQ(single, nullptr);
    ::operator delete(single, std::nothrow);
    ::operator delete[](array, std::nothrow);
}

TEST(MemoryDeathTest, ExhaustionAbortsInsteadOfReturningNull)
{
    // The size is small enough to pass the array-length check but no heap
    // can serve it.
    EXPECT_DEATH(
        {
            volatile std::size_t huge = static_cast<std::size_t>(1) << 62;
            char* p = new char[huge];
            p[0] = 1;
        },
        "out of memory");
}
