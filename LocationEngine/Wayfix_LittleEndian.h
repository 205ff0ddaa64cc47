#ifndef WAYFIX_LITTLEENDIAN_H
#define WAYFIX_LITTLEENDIAN_H

#include <cstdint>
#include <cstring>

#include "Utility/TarvoUtility_Stream.h"

namespace tarvo {
namespace le {

// Little-endian fields of the building files, independent of the host's byte order.
inline uint16_t GetU16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t GetU24(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
}

inline uint32_t GetU32(const unsigned char* p)
{
    return GetU24(p) | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t GetU64(const unsigned char* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

inline float GetF32(const unsigned char* p)
{
    const uint32_t bits = GetU32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline double GetF64(const unsigned char* p)
{
    const uint64_t bits = GetU64(p);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The target is zeroed first so that nothing of a failed read is ever used.
inline bool ReadExact(MemoryStream& stream, unsigned char* target, long long count)
{
    std::memset(target, 0, static_cast<size_t>(count));
    return stream.Read(target, count) == count;
}

} // namespace le
} // namespace tarvo

#endif
