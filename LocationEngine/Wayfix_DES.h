#ifndef WAYFIX_DES_H
#define WAYFIX_DES_H

#include <cstddef>
#include <cstdint>

namespace tarvo {

// Word helpers used by the cipher.
template <typename T>
inline T rotlFixed(T x, unsigned int y)
{
    const unsigned int bits = sizeof(T) * 8;
    y %= bits;
    return y == 0 ? x : static_cast<T>((x << y) | (x >> (bits - y)));
}

template <typename T>
inline T rotrFixed(T x, unsigned int y)
{
    const unsigned int bits = sizeof(T) * 8;
    y %= bits;
    return y == 0 ? x : static_cast<T>((x >> y) | (x << (bits - y)));
}

template <typename T>
inline bool IsPowerOf2(const T& n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

template <typename T1, typename T2>
inline T1 ModPowerOf2(const T1& a, const T2& b)
{
    return static_cast<T1>(a & static_cast<T1>(b - 1));
}

template <typename T1, typename T2>
inline T1 SaturatingSubtract(const T1& a, const T2& b)
{
    return a > b ? static_cast<T1>(a - b) : 0;
}

inline bool IsAlignedOn(const void* p, unsigned int alignment)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if (alignment <= 1) {
        return true;
    }
    return IsPowerOf2(alignment) ? ModPowerOf2(address, alignment) == 0 : address % alignment == 0;
}

template <typename T>
inline bool IsAligned(const void* p)
{
    return IsAlignedOn(p, alignof(T));
}

// out := a XOR b over n bytes; out may be a or b.
void xorbuf(unsigned char* out, const unsigned char* a, const unsigned char* b, size_t n);

// DES in CBC mode with PKCS#5 padding. Blocks are two big-endian 32-bit halves.
class DesCode {
public:
    enum CipherDir { ENCRYPTION = 0, DECRYPTION = 1 };

    DesCode();
    ~DesCode();
    DesCode(const DesCode&) = delete;
    DesCode& operator=(const DesCode&) = delete;

    // Uses the first 8 key bytes (parity ignored) and 8 IV bytes; a shorter
    // key or IV is completed with zero bytes.
    void setKeyWithIV(unsigned char* key, unsigned keyLength, unsigned char* iv, unsigned ivLength);

    // New[] buffer of (length / 8 + 1) * 8 bytes: there is always a pad.
    unsigned char* des_encrypt(unsigned char* data, unsigned length, unsigned& outLength);
    // New[] buffer, not terminated; outLength is length minus the pad value,
    // 0 when the pad value is above 8. Bytes after the last whole block are
    // not decrypted and come back as zeros.
    unsigned char* des_decrypt(unsigned char* data, unsigned length, unsigned& outLength);

    // One CBC step: encrypt(in ^ chain), or decrypt(in) ^ chain. in may be out.
    void processData(CipherDir dir, const unsigned char* in, const unsigned char* chain, unsigned char* out);

    // New[] schedule of 16 round keys, two words each, in the order of dir.
    static unsigned* rawSetKey(CipherDir dir, const unsigned char* key);
    static void rawProcessBlock(unsigned& left, unsigned& right, unsigned* schedule);
    static void IPERM(unsigned& left, unsigned& right);
    static void FPERM(unsigned& left, unsigned& right);

private:
    unsigned* m_encKey;
    unsigned* m_decKey;
    unsigned char* m_iv;
};

} // namespace tarvo

#endif
