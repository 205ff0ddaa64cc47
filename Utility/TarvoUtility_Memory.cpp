/*
 * Sends the replaced global allocation operators through one malloc-based pair. The new forms end
 * in TarvoNew, which reports the size to an optional hook before calling malloc; the delete forms
 * end in TarvoDelete, which is free. On exhaustion the throwing forms abort and the nothrow forms
 * return null. Aligned blocks bypass both the pair and the hook, and need their own release call.
 */
#include "Utility/TarvoUtility_Memory.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

std::atomic<void (*)(uint64_t)> g_allocationHook{nullptr};

} // namespace

extern "C" void TarvoSetAllocationHook(void (*hook)(uint64_t size))
{
    g_allocationHook.store(hook);
}

extern "C" void* TarvoNew(uint64_t size)
{
    // Loaded once into a local, so the pointer tested is the one called even if another thread
    // clears the hook meanwhile.
    void (*hook)(uint64_t) = g_allocationHook.load(std::memory_order_relaxed);
    if (hook != nullptr) {
        hook(size);
    }
    return std::malloc(static_cast<size_t>(size));
}

extern "C" void TarvoDelete(void* p)
{
    std::free(p);
}

extern "C" void* TarvoAllocAlignedMemory(uint64_t size, uint64_t alignment)
{
    // Alignment 0 passes the power-of-two test and is raised to 16 below.
    if ((alignment & (alignment - 1)) != 0 || size == 0) {
        return nullptr;
    }
    if (alignment < 16) {
        alignment = 16;
    }
    if (size > UINT64_MAX - alignment || size + alignment > SIZE_MAX) {
        return nullptr;
    }
    void* block = std::malloc(static_cast<size_t>(size + alignment));
    if (block == nullptr) {
        return nullptr;
    }
    // malloc blocks are 16-byte aligned, so at least 16 bytes lie before the
    // aligned address: room for the word that remembers the block.
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(block) + alignment) & ~static_cast<uintptr_t>(alignment - 1);
    // With block 0x1010 and alignment 64, 0x1050 rounds down to 0x1040, and the block's address
    // goes into 0x1038.
    reinterpret_cast<void**>(aligned)[-1] = block;
    return reinterpret_cast<void*>(aligned);
}

extern "C" void TarvoFreeAlignedMemory(void* p)
{
    if (p != nullptr) {
        std::free(static_cast<void**>(p)[-1]);
    }
}

namespace {

// A constructor must never run on a null pointer: an exhausted heap ends the
// process with a message instead of returning null from the throwing forms.
void* AllocateOrAbort(std::size_t size)
{
    // malloc(0) may return null, which would look like an exhausted heap, so one byte is
    // requested.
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
