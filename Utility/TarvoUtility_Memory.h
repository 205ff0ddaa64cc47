#ifndef TARVOUTILITY_MEMORY_H
#define TARVOUTILITY_MEMORY_H

#include <cstddef>
#include <cstdint>

// The library allocator. The global allocation operators forward here so that
// buffers from new[] and from malloc can be released by the same call.
extern "C" {
void* TarvoNew(uint64_t size);
void TarvoDelete(void* p);
}

#endif
