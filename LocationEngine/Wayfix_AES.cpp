/*
 * Implements AES-256 on single blocks, CBC chaining over them, and two wrappers that use the
 * configured key and IV. The field arithmetic feeds the S-box, which serves both the rounds and
 * the key expansion. aes256_init must run before any block: it stores the cipher key and the last
 * expanded key, from which encryption walks the schedule forward and decryption walks it back.
 * Both directions work in the context's shared working key, so one context can process only one
 * block at a time.
 */
#include "LocationEngine/Wayfix_AES.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "LocationEngine/Wayfix_CipherSettings.h"

// Each byte takes two hex digits and the literal adds a closing zero, so 32 bytes give a size of
// 65. A setting of another length stops the build.
static_assert(sizeof(SITEPOS_AES_256_KEY_HEX) == 2 * 32 + 1, "SITEPOS_AES_256_KEY must be 32 bytes");
static_assert(sizeof(SITEPOS_AES_256_IV_HEX) == 2 * 16 + 1, "SITEPOS_AES_256_IV must be 16 bytes");

namespace {

// The shift works on a promoted int, so the cast has to drop the bits above the eighth: 0x81
// rotated by 1 gives 0x103, cut to 0x03.
uint8_t Rotl8(uint8_t x, unsigned n)
{
    return static_cast<uint8_t>((x << n) | (x >> (8 - n)));
}

// In this field 3x is 2x plus x, and adding is XOR. The powers of 3 run through all nonzero bytes,
// which is what gf_log and gf_alog depend on.
uint8_t Mul3(uint8_t x)
{
    return static_cast<uint8_t>(x ^ rj_xtime(x));
}

// Inverse of rj_xtime, to walk the round constant back during decryption.
uint8_t XtimeInv(uint8_t x)
{
    // Doubling shifts a zero into bit 0, so an odd value shows that 0x1b was applied and the top
    // bit was lost. Both are undone: 0x1b goes back to 0x80.
    return static_cast<uint8_t>((x & 1) ? (((x ^ 0x1b) >> 1) | 0x80) : (x >> 1));
}

} // namespace

extern "C" {

// Doubles in GF(2^8). If the top bit is shifted out, the result is reduced by XOR with 0x1b, so
// 0x80 becomes 0x1b.
uint8_t rj_xtime(uint8_t x)
{
    return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

// 3^x.
uint8_t gf_alog(uint8_t x)
{
    uint8_t y = 1;
    while (x-- > 0) {
        y = Mul3(y);
    }
    return y;
}

// Discrete log to base 3; 0 for 0, which has none.
uint8_t gf_log(uint8_t x)
{
    if (x == 0) {
        return 0;
    }
    uint8_t y = 1;
    uint8_t i = 0;
    // The exponents 0 to 254 reach each nonzero byte exactly once, so the search always ends on a
    // match.
    while (y != x && i < 254) {
        y = Mul3(y);
        ++i;
    }
    return i;
}

// Because 3^255 is 1, the inverse of 3^n is 3^(255-n). For 1 the log is 0, and gf_alog(255) gives
// 1 again. Zero has no inverse and maps to 0, as the S-box requires.
uint8_t gf_mulinv(uint8_t x)
{
    return x != 0 ? gf_alog(static_cast<uint8_t>(255 - gf_log(x))) : 0;
}

// Field inverse followed by the affine step. For 1 the inverse is 1, the rotations combine to
// 0x1f, and XOR with 0x63 gives 0x7c.
uint8_t rj_sbox(uint8_t x)
{
    const uint8_t y = gf_mulinv(x);
    return static_cast<uint8_t>(y ^ Rotl8(y, 1) ^ Rotl8(y, 2) ^ Rotl8(y, 3) ^ Rotl8(y, 4) ^ 0x63);
}

// Undoes the affine step first and inverts afterwards, the reverse order of rj_sbox: 0x63 leads to
// 0 and so back to 0.
uint8_t rj_sbox_inv(uint8_t x)
{
    return gf_mulinv(static_cast<uint8_t>(Rotl8(x, 1) ^ Rotl8(x, 3) ^ Rotl8(x, 6) ^ 0x05));
}

void aes_subBytes(uint8_t* buf)
{
    for (int i = 0; i < 16; ++i) {
        buf[i] = rj_sbox(buf[i]);
    }
}

void aes_subBytes_inv(uint8_t* buf)
{
    for (int i = 0; i < 16; ++i) {
        buf[i] = rj_sbox_inv(buf[i]);
    }
}

// The state is column-major: byte r + 4c is row r of column c.
void aes_shiftRows(uint8_t* buf)
{
    uint8_t t[16];
    std::memcpy(t, buf, 16);
    for (int r = 1; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Row r moves left by r columns, so buf[1] takes the old byte 5. The copy in t is
            // needed because sources would otherwise be overwritten before they are read.
            buf[r + 4 * c] = t[r + 4 * ((c + r) & 3)];
        }
    }
}

void aes_shiftRows_inv(uint8_t* buf)
{
    uint8_t t[16];
    std::memcpy(t, buf, 16);
    for (int r = 1; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            buf[r + 4 * ((c + r) & 3)] = t[r + 4 * c];
        }
    }
}

void aes_mixColumns(uint8_t* buf)
{
    for (int c = 0; c < 16; c += 4) {
        const uint8_t a0 = buf[c], a1 = buf[c + 1], a2 = buf[c + 2], a3 = buf[c + 3];
        // With the sum of the column at hand, each output needs only one doubling: a0 ^ all ^ 2(a0
        // ^ a1) equals 2a0 ^ 3a1 ^ a2 ^ a3. The old bytes are saved first because each output
        // depends on all four.
        const uint8_t all = static_cast<uint8_t>(a0 ^ a1 ^ a2 ^ a3);
        buf[c] = static_cast<uint8_t>(a0 ^ all ^ rj_xtime(static_cast<uint8_t>(a0 ^ a1)));
        buf[c + 1] = static_cast<uint8_t>(a1 ^ all ^ rj_xtime(static_cast<uint8_t>(a1 ^ a2)));
        buf[c + 2] = static_cast<uint8_t>(a2 ^ all ^ rj_xtime(static_cast<uint8_t>(a2 ^ a3)));
        buf[c + 3] = static_cast<uint8_t>(a3 ^ all ^ rj_xtime(static_cast<uint8_t>(a3 ^ a0)));
    }
}

// The inverse matrix {0e 0b 0d 09} is {02 03 01 01} times {05 00 04 00}:
// premultiply each column, then mix forward.
void aes_mixColumns_inv(uint8_t* buf)
{
    for (int c = 0; c < 16; c += 4) {
        // u is 4(a0 ^ a2), so adding it turns a0 into 5a0 ^ 4a2, the first row of the
        // premultiplying matrix.
        const uint8_t u = rj_xtime(rj_xtime(static_cast<uint8_t>(buf[c] ^ buf[c + 2])));
        const uint8_t v = rj_xtime(rj_xtime(static_cast<uint8_t>(buf[c + 1] ^ buf[c + 3])));
        buf[c] ^= u;
        buf[c + 1] ^= v;
        buf[c + 2] ^= u;
        buf[c + 3] ^= v;
    }
    aes_mixColumns(buf);
}

void aes_addRoundKey(uint8_t* buf, const uint8_t* key)
{
    for (int i = 0; i < 16; ++i) {
        buf[i] ^= key[i];
    }
}

// First round key, while loading the whole 32-byte key into the working key.
void aes_addRoundKey_cpy(uint8_t* buf, const uint8_t* key, uint8_t* cpk)
{
    std::memcpy(cpk, key, 32);
    // Only the first 16 bytes are mixed in here; the rest waits in cpk.
    aes_addRoundKey(buf, key);
}

// k holds eight key words (two round keys); replace them by the next eight.
void aes_expandEncKey(uint8_t* k, uint8_t* rc)
{
    // The last word enters rotated by one byte, hence the indices 29, 30, 31, 28. These bytes must
    // still be the old ones, so this step comes before the loops that change them.
    k[0] ^= static_cast<uint8_t>(rj_sbox(k[29]) ^ *rc);
    k[1] ^= rj_sbox(k[30]);
    k[2] ^= rj_sbox(k[31]);
    k[3] ^= rj_sbox(k[28]);
    *rc = rj_xtime(*rc);
    for (int i = 4; i < 16; ++i) {
        k[i] ^= k[i - 4];
    }
    // The fifth word takes the S-box of the fourth new word, without rotation or round constant.
    for (int i = 16; i < 20; ++i) {
        k[i] ^= rj_sbox(k[i - 4]);
    }
    for (int i = 20; i < 32; ++i) {
        k[i] ^= k[i - 4];
    }
}

// Exact inverse of aes_expandEncKey; *rc is the constant after that step.
void aes_expandDecKey(uint8_t* k, uint8_t* rc)
{
    // Runs downwards so that k[i - 4] still holds the expanded value that was XORed in. For the
    // same reason bytes 16 to 19 are restored before the loop over 15 to 4.
    for (int i = 31; i >= 20; --i) {
        k[i] ^= k[i - 4];
    }
    for (int i = 16; i < 20; ++i) {
        k[i] ^= rj_sbox(k[i - 4]);
    }
    for (int i = 15; i >= 4; --i) {
        k[i] ^= k[i - 4];
    }
    *rc = XtimeInv(*rc);
    // Bytes 28 to 31 are back to their old values by now and *rc has been stepped back, so this
    // XOR cancels the one made in the expansion.
    k[0] ^= static_cast<uint8_t>(rj_sbox(k[29]) ^ *rc);
    k[1] ^= rj_sbox(k[30]);
    k[2] ^= rj_sbox(k[31]);
    k[3] ^= rj_sbox(k[28]);
}

// XOR is its own inverse, so the same step serves before encryption and after decryption.
void aes_cbc(uint8_t* buf, const uint8_t* iv)
{
    for (int i = 0; i < 16; ++i) {
        buf[i] ^= iv[i];
    }
}

void aes256_init(aes256_context* ctx, const uint8_t* key)
{
    std::memcpy(ctx->enckey, key, 32);
    std::memcpy(ctx->deckey, key, 32);
    uint8_t rcon = 1;
    // A 32-byte state holds two round keys. Seven steps move from keys 0 and 1 to the state whose
    // lower half is key 14, where decryption begins.
    for (int i = 0; i < 7; ++i) {
        aes_expandEncKey(ctx->deckey, &rcon);
    }
}

void aes256_done(aes256_context* ctx)
{
    // volatile so that clearing the keys is not optimised away.
    volatile uint8_t* p = reinterpret_cast<volatile uint8_t*>(ctx);
    // Wipes all three key arrays, so the context needs aes256_init before it can be used again.
    for (size_t i = 0; i < sizeof(*ctx); ++i) {
        p[i] = 0;
    }
}

void aes256_encrypt(aes256_context* ctx, uint8_t* block)
{
    uint8_t rcon = 1;
    aes_addRoundKey_cpy(block, ctx->enckey, ctx->key);
    for (int round = 1; round < 14; ++round) {
        aes_subBytes(block);
        aes_shiftRows(block);
        aes_mixColumns(block);
        // One expansion yields two round keys. Round 1 uses the upper half of the loaded key,
        // round 2 expands and uses the lower half, round 3 the upper half of that, and so on.
        if (round & 1) {
            aes_addRoundKey(block, &ctx->key[16]);
        } else {
            aes_expandEncKey(ctx->key, &rcon);
            aes_addRoundKey(block, ctx->key);
        }
    }
    // The last round has no column mixing. Its expansion is the seventh, after those of the even
    // rounds 2 to 12.
    aes_subBytes(block);
    aes_shiftRows(block);
    aes_expandEncKey(ctx->key, &rcon);
    aes_addRoundKey(block, ctx->key);
}

void aes256_decrypt(aes256_context* ctx, uint8_t* block)
{
    // The forward expansion stopped after the constant 0x40; 0x80 is next.
    uint8_t rcon = 0x80;
    aes_addRoundKey_cpy(block, ctx->deckey, ctx->key);
    // Row shifting only moves bytes and the S-box acts on each byte alone, so these two steps may
    // run in either order.
    aes_shiftRows_inv(block);
    aes_subBytes_inv(block);
    for (int round = 13; round > 0; --round) {
        // Mirrors encryption: an odd round steps the schedule back and uses the upper half, and
        // the even round after it uses the lower half of the same state.
        if (round & 1) {
            aes_expandDecKey(ctx->key, &rcon);
            aes_addRoundKey(block, &ctx->key[16]);
        } else {
            aes_addRoundKey(block, ctx->key);
        }
        aes_mixColumns_inv(block);
        aes_shiftRows_inv(block);
        aes_subBytes_inv(block);
    }
    // Round 1 made the seventh step back, so the working key is the cipher key again and its lower
    // half is round key 0.
    aes_addRoundKey(block, ctx->key);
}

void aes256_encrypt_cbc(aes256_context* ctx, const uint8_t* in, unsigned length, const uint8_t* iv, uint8_t* out)
{
    uint8_t chain[16];
    std::memcpy(chain, iv, 16);
    for (unsigned i = 0; i < length / 16; ++i) {
        uint8_t block[16];
        std::memcpy(block, in + 16 * i, 16);
        aes_cbc(block, chain);
        aes256_encrypt(ctx, block);
        std::memcpy(out + 16 * i, block, 16);
        // The ciphertext just produced is the chain value for the next block, so blocks must be
        // processed in order.
        std::memcpy(chain, block, 16);
    }
}

void aes256_decrypt_cbc(aes256_context* ctx, const uint8_t* in, unsigned length, const uint8_t* iv, uint8_t* out)
{
    uint8_t chain[16];
    std::memcpy(chain, iv, 16);
    for (unsigned i = 0; i < length / 16; ++i) {
        uint8_t cipher[16];
        uint8_t block[16];
        // The ciphertext is saved before out is written, because the next block chains on it and
        // out may be the same buffer as in.
        std::memcpy(cipher, in + 16 * i, 16);
        std::memcpy(block, cipher, 16);
        aes256_decrypt(ctx, block);
        aes_cbc(block, chain);
        std::memcpy(out + 16 * i, block, 16);
        std::memcpy(chain, cipher, 16);
    }
}

} // extern "C"

namespace tarvo {

const unsigned char aes_256_key[32] = {WAYFIX_HEX_BYTES32(SITEPOS_AES_256_KEY_HEX)};
const unsigned char aes_256_iv[16] = {WAYFIX_HEX_BYTES16(SITEPOS_AES_256_IV_HEX)};

int encrypt_aes(unsigned char* in, unsigned length, unsigned char** out, unsigned& outLength)
{
    outLength = 0;
    if (out == nullptr) {
        return 0;
    }
    *out = nullptr;
    // The upper limit keeps the padded length within 32 bits.
    if ((in == nullptr && length > 0) || length > 0xFFFFFFFFu - 16) {
        return 0;
    }
    // Whole blocks still gain a block of zeros: 0 gives 16, 16 gives 32, and 20 gives 32 as well.
    const unsigned padded = length < 16 ? 16 : (length & ~15u) + 16;
    // The trailing parentheses zero the buffer, and those zeros are the padding.
    unsigned char* buffer = new (std::nothrow) unsigned char[padded]();
    unsigned char* result = new (std::nothrow) unsigned char[padded];
    if (buffer == nullptr || result == nullptr) {
        delete[] buffer;
        delete[] result;
        return 0;
    }
    if (length > 0) {
        std::memcpy(buffer, in, length);
    }
    aes256_context ctx;
    aes256_init(&ctx, aes_256_key);
    aes256_encrypt_cbc(&ctx, buffer, padded, aes_256_iv, result);
    aes256_done(&ctx);
    delete[] buffer;
    *out = result;
    outLength = padded;
    return 1;
}

// The caller releases the result with free, whereas the buffer from encrypt_aes needs delete[]. A
// null in still returns 1, with an outLength of 0.
int decrypt_aes(unsigned char* in, unsigned length, unsigned char** out, unsigned& outLength)
{
    outLength = 0;
    if (out == nullptr) {
        return 0;
    }
    *out = nullptr;
    // At least one byte is requested, since calloc may return null for a size of zero and that
    // would read as a failure.
    unsigned char* result = static_cast<unsigned char*>(std::calloc(length > 0 ? length : 1, 1));
    if (result == nullptr) {
        return 0;
    }
    if (in != nullptr) {
        aes256_context ctx;
        aes256_init(&ctx, aes_256_key);
        aes256_decrypt_cbc(&ctx, in, length, aes_256_iv, result);
        aes256_done(&ctx);
    }
    // The zero padding marks the end: 5 text bytes were padded to 16 and come back with outLength
    // 5. A zero byte inside the data ends it in the same way.
    const void* zero = length > 0 ? std::memchr(result, 0, length) : nullptr;
    outLength = zero != nullptr ? static_cast<unsigned>(static_cast<const unsigned char*>(zero) - result) : length;
    *out = result;
    return 1;
}

} // namespace tarvo
