#include "Utility/TarvoUtility_Memory.h"

#include <cstdio>
#include <cstdlib>
#include <new>

extern "C" void* TarvoNew(uint64_t size)
{
    return std::malloc(static_cast<size_t>(size));
}

extern "C" void TarvoDelete(void* p)
{
    std::free(p);
}

namespace {

// A constructor must never run on a null pointer: an exhausted heap ends the
// process with a message instead of returning null from the throwing forms.
void* AllocateOrAbort(std::size_t size)
{
    void* p = TarvoNew(size == 0 ? 1 : size);
    if (p == nullptr) {
        std::fprintf(stderr, "libsitepos: out of memory allocating %zu bytes\n", size);
        std::abort();
    }
    return p;
}

void* AllocateOrNull(std::size_t size) noexcept
{
    return TarvoNew(size == 0 ? 1 : size);
}

} // namespace

void* operator new(std::size_t size)
{
    return AllocateOrAbort(size);
}

void* operator new[](std::size_t size)
{
    return AllocateOrAbort(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size);
}

void operator delete(void* p) noexcept
{
    TarvoDelete(p);
}

void operator delete[](void* p) noexcept
{
    TarvoDelete(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    TarvoDelete(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    TarvoDelete(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    TarvoDelete(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    TarvoDelete(p);
}
