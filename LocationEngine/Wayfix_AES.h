#ifndef WAYFIX_AES_H
#define WAYFIX_AES_H

#include <cstdint>

// Compact byte-oriented AES-256: no tables, the S-box is computed per byte
// from the field inverse and round keys are expanded on the fly per block.
extern "C" {

typedef struct {
    uint8_t key[32];    // working round key
    uint8_t enckey[32]; // cipher key
    uint8_t deckey[32]; // cipher key expanded to the last round
} aes256_context;

void aes256_init(aes256_context* ctx, const uint8_t* key);
void aes256_done(aes256_context* ctx);
void aes256_encrypt(aes256_context* ctx, uint8_t* block);
void aes256_decrypt(aes256_context* ctx, uint8_t* block);
// CBC over the length / 16 whole blocks; trailing bytes are left alone and
// the IV is not changed. in may be out.
void aes256_encrypt_cbc(aes256_context* ctx, const uint8_t* in, unsigned length, const uint8_t* iv, uint8_t* out);
void aes256_decrypt_cbc(aes256_context* ctx, const uint8_t* in, unsigned length, const uint8_t* iv, uint8_t* out);

uint8_t gf_alog(uint8_t x);
uint8_t gf_log(uint8_t x);
uint8_t gf_mulinv(uint8_t x);
uint8_t rj_sbox(uint8_t x);
uint8_t rj_sbox_inv(uint8_t x);
uint8_t rj_xtime(uint8_t x);

void aes_subBytes(uint8_t* buf);
void aes_subBytes_inv(uint8_t* buf);
void aes_shiftRows(uint8_t* buf);
void aes_shiftRows_inv(uint8_t* buf);
void aes_mixColumns(uint8_t* buf);
void aes_mixColumns_inv(uint8_t* buf);
void aes_addRoundKey(uint8_t* buf, const uint8_t* key);
void aes_addRoundKey_cpy(uint8_t* buf, const uint8_t* key, uint8_t* cpk);
void aes_expandEncKey(uint8_t* k, uint8_t* rc);
void aes_expandDecKey(uint8_t* k, uint8_t* rc);
void aes_cbc(uint8_t* buf, const uint8_t* iv);
}

namespace tarvo {

// Deployment settings (never logged).
extern const unsigned char aes_256_key[32];
extern const unsigned char aes_256_iv[16];

// Zero-pads to whole blocks (always more than length, at least 16) and
// encrypts with the library key and IV into a new[] buffer. 1 on success, 0
// when the input is missing or too long to pad.
int encrypt_aes(unsigned char* in, unsigned length, unsigned char** out, unsigned& outLength);
// Decrypts the whole blocks into a zero-filled malloc'd buffer of length
// bytes; outLength is the length before the first zero byte. 1 on success, 0
// when there is no output buffer.
int decrypt_aes(unsigned char* in, unsigned length, unsigned char** out, unsigned& outLength);

} // namespace tarvo

#endif
