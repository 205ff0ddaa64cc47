#ifndef TARVOUTILITY_MEMORY_H
#define TARVOUTILITY_MEMORY_H

#include <cstddef>
#include <cstdint>

// The library allocator. The global allocation operators forward here so that
// buffers from new[] and from malloc can be released by the same call.
extern "C" {
void* TarvoNew(uint64_t size);
void TarvoDelete(void* p);

// Tests count the library's allocations with this: the hook sees the size of
// every TarvoNew; null removes it.
void TarvoSetAllocationHook(void (*hook)(uint64_t size));

// Blocks aligned to a power of two (at least 16); null for size 0, an
// alignment that is not a power of two, or no memory. Release with
// TarvoFreeAlignedMemory only.
void* TarvoAllocAlignedMemory(uint64_t size, uint64_t alignment);
void TarvoFreeAlignedMemory(void* p);
}

#endif
