/*
 * Encrypts and decrypts byte buffers with single DES in cipher block chaining mode, padded to
 * whole 8-byte blocks. setKeyWithIV has to come first, as it builds the two key schedules and
 * stores the IV; des_encrypt and des_decrypt then split the data and let processData chain the
 * blocks. Both directions run the same rounds and differ only in the order of the round keys. The
 * stored IV is not changed by a call, so each buffer starts a new chain. Returned buffers belong
 * to the caller and are released with delete[].
 */
#include "LocationEngine/Wayfix_DES.h"

#include <cstring>

namespace tarvo {

namespace {

// Bit positions count from 1 at the most significant bit, as in FIPS 46-3.
const unsigned char kIP[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

// The inverse of kIP: kIP moves input bit 58 to position 1, and entry 58 here is 1, which moves it
// back.
const unsigned char kFP[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

const unsigned char kP[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// Picks 56 of the 64 key bits. Bits 8, 16 and so on up to 64, the lowest of each key byte, do not
// appear, so they have no effect on the schedule.
const unsigned char kPC1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

// The first 24 entries take bits 1 to 28, the C half, and the last 24 take bits 29 to 56, the D
// half.
const unsigned char kPC2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// The shifts add up to 28, so both 28-bit halves are back at their starting position after the
// last round.
const unsigned char kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// S-boxes as printed: row = outer bits, column = middle four bits.
const unsigned char kS[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// Output bit i of a width-bit result is input bit table[i] of an inWidth-bit value.
uint64_t Permute(uint64_t in, const unsigned char* table, int width, int inWidth)
{
    uint64_t out = 0;
    for (int i = 0; i < width; ++i) {
        // Table entries count from the top, hence the subtraction: with inWidth 64, entry 1 shifts
        // by 63 and reads the highest bit, and entry 57 shifts by 7.
        out = (out << 1) | ((in >> (inWidth - table[i])) & 1u);
    }
    return out;
}

// S-box i followed by P, for each 6-bit input: one lookup per S-box per round.
struct SpTables {
    unsigned value[8][64];
    SpTables()
    {
        for (int box = 0; box < 8; ++box) {
            for (int x = 0; x < 64; ++x) {
                // For x = 44 (binary 101100) the outer bits 1 and 0 give row 2 and the middle bits
                // 0110 give column 6, which is 2 in the first box.
                const int row = ((x >> 4) & 2) | (x & 1);
                const int col = (x >> 1) & 0xF;
                // Box 0 lands in the top four bits and box 7 in the lowest four. P then only moves
                // bits, so the results of different boxes never overlap and Feistel can join them
                // with OR.
                const uint64_t s = static_cast<uint64_t>(kS[box][row][col]) << (28 - 4 * box);
                value[box][x] = static_cast<unsigned>(Permute(s, kP, 32, 32));
            }
        }
    }
};

const SpTables& Sp()
{
    // Built on the first call and only read afterwards; the language makes this initialization
    // happen once even when threads race for it.
    static const SpTables tables;
    return tables;
}

// Round function; the round key holds its eight 6-bit groups one per byte.
unsigned Feistel(unsigned r, unsigned k0, unsigned k1)
{
    const SpTables& sp = Sp();
    unsigned out = 0;
    for (unsigned i = 0; i < 8; ++i) {
        // Expansion: group i is bits 4i .. 4i + 5 of R (from 1), wrapping around.
        const unsigned group = rotlFixed(r, (4 * i + 5) & 31) & 0x3F;
        // Groups 0 to 3 come from k0 and 4 to 7 from k1, highest byte first; this must match the
        // packing in rawSetKey.
        const unsigned key = ((i < 4 ? k0 : k1) >> (24 - 8 * (i & 3))) & 0x3F;
        out |= sp.value[i][group ^ key];
    }
    return out;
}

unsigned LoadBigEndian(const unsigned char* p)
{
    // The first byte goes on top so that bit 1 of the tables is the highest bit of the block,
    // whatever the byte order of the machine.
    return (static_cast<unsigned>(p[0]) << 24) | (static_cast<unsigned>(p[1]) << 16) |
           (static_cast<unsigned>(p[2]) << 8) | p[3];
}

void StoreBigEndian(unsigned char* p, unsigned v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

void CryptBlock(const unsigned char* in, unsigned char* out, unsigned* schedule)
{
    // Both halves are loaded before anything is stored, so in and out may be the same block.
    unsigned left = LoadBigEndian(in);
    unsigned right = LoadBigEndian(in + 4);
    DesCode::IPERM(left, right);
    DesCode::rawProcessBlock(left, right, schedule);
    DesCode::FPERM(left, right);
    StoreBigEndian(out, left);
    StoreBigEndian(out + 4, right);
}

} // namespace

void xorbuf(unsigned char* out, const unsigned char* a, const unsigned char* b, size_t n)
{
    // Aligned buffers go four bytes at a time, and the byte loop below takes what is left: for n =
    // 10 that is two words and two bytes. Unaligned buffers go through the byte loop entirely.
    if (IsAligned<uint32_t>(out) && IsAligned<uint32_t>(a) && IsAligned<uint32_t>(b)) {
        while (n >= 4) {
            uint32_t x;
            uint32_t y;
            std::memcpy(&x, a, 4);
            std::memcpy(&y, b, 4);
            x ^= y;
            std::memcpy(out, &x, 4);
            out += 4;
            a += 4;
            b += 4;
            n -= 4;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        out[i] = static_cast<unsigned char>(a[i] ^ b[i]);
    }
}

DesCode::DesCode() : m_encKey(nullptr), m_decKey(nullptr), m_iv(nullptr) {}

DesCode::~DesCode()
{
    delete[] m_encKey;
    delete[] m_decKey;
    if (m_iv != nullptr) {
        std::memset(m_iv, 0, 8);
    }
    delete[] m_iv;
}

void DesCode::setKeyWithIV(unsigned char* key, unsigned keyLength, unsigned char* iv, unsigned ivLength)
{
    // Fixed 8-byte copies: the caller's lengths never decide how far we read
    // or write beyond what they hold.
    unsigned char k[8] = {0};
    // A key shorter than eight bytes is filled up with zero bytes at its end, and a longer one is
    // cut after eight; the IV below is treated the same way.
    if (key != nullptr) {
        std::memcpy(k, key, keyLength < 8 ? keyLength : 8);
    }
    if (m_iv == nullptr) {
        m_iv = new unsigned char[8];
    }
    std::memset(m_iv, 0, 8);
    if (iv != nullptr) {
        std::memcpy(m_iv, iv, ivLength < 8 ? ivLength : 8);
    }
    // Setting a new key replaces both schedules, while the IV buffer is allocated once and reused.
    delete[] m_encKey;
    delete[] m_decKey;
    m_encKey = rawSetKey(ENCRYPTION, k);
    m_decKey = rawSetKey(DECRYPTION, k);
    std::memset(k, 0, sizeof(k));
}

unsigned* DesCode::rawSetKey(CipherDir dir, const unsigned char* key)
{
    uint64_t k = 0;
    for (int i = 0; i < 8; ++i) {
        k = (k << 8) | key[i];
    }
    const uint64_t cd = Permute(k, kPC1, 56, 64);
    // The upper 28 bits of the selected key are C and the lower 28 are D; each is kept in the low
    // bits of its own word.
    unsigned c = static_cast<unsigned>(cd >> 28) & 0x0FFFFFFF;
    unsigned d = static_cast<unsigned>(cd) & 0x0FFFFFFF;
    unsigned* schedule = new unsigned[32];
    for (int round = 0; round < 16; ++round) {
        const unsigned s = kShifts[round];
        // A rotation within 28 bits: the mask removes the bits pushed above bit 27, which the
        // right shift has already brought in at the bottom.
        c = ((c << s) | (c >> (28 - s))) & 0x0FFFFFFF;
        d = ((d << s) | (d >> (28 - s))) & 0x0FFFFFFF;
        const uint64_t sub = Permute((static_cast<uint64_t>(c) << 28) | d, kPC2, 48, 56);
        unsigned words[2] = {0, 0};
        for (int g = 0; g < 8; ++g) {
            const unsigned group = static_cast<unsigned>(sub >> (42 - 6 * g)) & 0x3F;
            // Group 5, for example, is read with a shift of 12 and stored in the second word with
            // a shift of 16, leaving each 6-bit group in its own byte for Feistel.
            words[g / 4] |= group << (24 - 8 * (g % 4));
        }
        // For decryption the round keys are stored in reverse, the first in slot 15, so that
        // rawProcessBlock undoes an encryption without knowing the direction.
        const int slot = dir == ENCRYPTION ? round : 15 - round;
        schedule[2 * slot] = words[0];
        schedule[2 * slot + 1] = words[1];
    }
    return schedule;
}

void DesCode::rawProcessBlock(unsigned& left, unsigned& right, unsigned* schedule)
{
    unsigned l = left;
    unsigned r = right;
    for (int round = 0; round < 16; ++round) {
        const unsigned next = l ^ Feistel(r, schedule[2 * round], schedule[2 * round + 1]);
        l = r;
        r = next;
    }
    // The last round does not exchange the halves.
    left = r;
    right = l;
}

void DesCode::IPERM(unsigned& left, unsigned& right)
{
    const uint64_t v = Permute((static_cast<uint64_t>(left) << 32) | right, kIP, 64, 64);
    left = static_cast<unsigned>(v >> 32);
    right = static_cast<unsigned>(v);
}

void DesCode::FPERM(unsigned& left, unsigned& right)
{
    const uint64_t v = Permute((static_cast<uint64_t>(left) << 32) | right, kFP, 64, 64);
    left = static_cast<unsigned>(v >> 32);
    right = static_cast<unsigned>(v);
}

void DesCode::processData(CipherDir dir, const unsigned char* in, const unsigned char* chain, unsigned char* out)
{
    unsigned char block[8];
    if (dir == ENCRYPTION) {
        // The plaintext is mixed with the previous ciphertext block, or the IV for the first one,
        // before the cipher; decryption does the same two steps in reverse order.
        xorbuf(block, in, chain, 8);
        CryptBlock(block, out, m_encKey);
    } else {
        // chain may be the block being overwritten: keep a copy first.
        unsigned char c[8];
        std::memcpy(c, chain, 8);
        CryptBlock(in, block, m_decKey);
        xorbuf(out, block, c, 8);
    }
}

unsigned char* DesCode::des_encrypt(unsigned char* data, unsigned length, unsigned& outLength)
{
    outLength = 0;
    // Without a key, past the largest paddable length, or without data there
    // is nothing to encrypt.
    if (m_encKey == nullptr || length > 0xFFFFFFFFu - 8 || (data == nullptr && length > 0)) {
        return new unsigned char[1]();
    }
    const unsigned blocks = length / 8;
    // There is always one block more than the full ones, so that padding is present: 13 bytes
    // become 16, and 16 become 24.
    const unsigned size = (blocks + 1) * 8;
    unsigned char* out = new unsigned char[size];
    const unsigned char* chain = m_iv;
    for (unsigned i = 0; i < blocks; ++i) {
        processData(ENCRYPTION, data + 8 * i, chain, out + 8 * i);
        chain = out + 8 * i;
    }
    const unsigned rest = length % 8;
    unsigned char last[8];
    // Each padding byte holds the number of padding bytes. With 5 bytes left over the block ends
    // in three bytes of 3; with none left over it is eight bytes of 8.
    std::memset(last, static_cast<int>(8 - rest), 8);
    if (rest > 0) {
        std::memcpy(last, data + 8 * blocks, rest);
    }
    processData(ENCRYPTION, last, chain, out + 8 * blocks);
    outLength = size;
    return out;
}

unsigned char* DesCode::des_decrypt(unsigned char* data, unsigned length, unsigned& outLength)
{
    outLength = 0;
    if (m_decKey == nullptr || (data == nullptr && length > 0)) {
        return new unsigned char[1]();
    }
    unsigned char* work = new unsigned char[length > 0 ? length : 1]();
    unsigned size = length;
    const unsigned blocks = length / 8;
    for (unsigned i = 0; i < blocks; ++i) {
        unsigned char plain[8];
        // The chain is the previous ciphertext block, read from data. The plaintext goes to a
        // separate buffer, so that block is still intact when it is needed.
        processData(DECRYPTION, data + 8 * i, i == 0 ? m_iv : data + 8 * (i - 1), plain);
        if (i + 1 < blocks) {
            std::memcpy(work + 8 * i, plain, 8);
            continue;
        }
        const unsigned pad = plain[7];
        // des_encrypt writes counts from 1 to 8, so a larger one means a wrong key or damaged
        // data. Stopping here also keeps 8 - pad from wrapping in the copy below.
        if (pad > 8) {
            delete[] work;
            return new unsigned char[1]();
        }
        // With 16 bytes and a count of 3, the size becomes 13 and five bytes of the last block are
        // copied.
        size = length - pad;
        std::memcpy(work + 8 * i, plain, 8 - pad);
    }
    // The result is copied into a buffer of its exact size. For an encrypted empty message the
    // size is 0 and the buffer still has one byte.
    unsigned char* out = new unsigned char[size > 0 ? size : 1]();
    std::memcpy(out, work, size);
    delete[] work;
    outLength = size;
    return out;
}

} // namespace tarvo
