/*
 * Checks the AES-256 code at three levels: the byte substitution, single blocks and CBC against
 * published vectors, and the two wrappers that pad, encrypt and allocate their result. A context
 * is set up by aes256_init before use and wiped by aes256_done. The wrappers take key and IV from
 * global arrays, and the caller frees what they return.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_AES.h"

namespace {

// Each pair of digits gives one byte, so 1f becomes 31; a single digit left at the end is dropped.
std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

const char kSp80038aKey[] = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
const char kSp80038aIv[] = "000102030405060708090a0b0c0d0e0f";
const char kSp80038aPlain[] =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const char kSp80038aCipher[] =
    "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
    "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";

} // namespace

// FIPS-197 appendix C.3.
TEST(AesTest, Fips197Aes256Example)
{
    aes256_context ctx;
    const std::vector<uint8_t> key = FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    aes256_init(&ctx, key.data());
    std::vector<uint8_t> block = FromHex("00112233445566778899aabbccddeeff");
    aes256_encrypt(&ctx, block.data());
    EXPECT_EQ(block, FromHex("8ea2b7ca516745bfeafc49904b496089"));
    // No new init in between: encrypting a block must leave the context ready to decrypt it.
    aes256_decrypt(&ctx, block.data());
    EXPECT_EQ(block, FromHex("00112233445566778899aabbccddeeff"));

    aes256_done(&ctx);
    const aes256_context zero = {};
    EXPECT_EQ(0, std::memcmp(&ctx, &zero, sizeof(ctx)));
}

// SP 800-38A F.2.5 / F.2.6.
TEST(AesTest, Sp80038aCbcAes256)
{
    aes256_context ctx;
    const std::vector<uint8_t> key = FromHex(kSp80038aKey);
    const std::vector<uint8_t> iv = FromHex(kSp80038aIv);
    const std::vector<uint8_t> plain = FromHex(kSp80038aPlain);
    aes256_init(&ctx, key.data());

    std::vector<uint8_t> out(plain.size());
    aes256_encrypt_cbc(&ctx, plain.data(), static_cast<unsigned>(plain.size()), iv.data(), out.data());
    EXPECT_EQ(out, FromHex(kSp80038aCipher));
    EXPECT_EQ(iv, FromHex(kSp80038aIv)); // the IV is not changed

    std::vector<uint8_t> back(out.size());
    aes256_decrypt_cbc(&ctx, out.data(), static_cast<unsigned>(out.size()), iv.data(), back.data());
    EXPECT_EQ(back, plain);

    // In place, both ways.
    std::vector<uint8_t> inPlace = plain;
    aes256_encrypt_cbc(&ctx, inPlace.data(), 64, iv.data(), inPlace.data());
    EXPECT_EQ(inPlace, FromHex(kSp80038aCipher));
    // Undoing CBC front to back needs the previous cipher block, which in place has been
    // overwritten by plain text, so it has to be kept aside first.
    aes256_decrypt_cbc(&ctx, inPlace.data(), 64, iv.data(), inPlace.data());
    EXPECT_EQ(inPlace, plain);
}

TEST(AesTest, CbcLeavesBytesAfterLastWholeBlockAlone)
{
    aes256_context ctx;
    const std::vector<uint8_t> key = FromHex(kSp80038aKey);
    const std::vector<uint8_t> iv = FromHex(kSp80038aIv);
    aes256_init(&ctx, key.data());
    std::vector<uint8_t> in = FromHex(kSp80038aPlain);
    // 25 bytes: one whole block and 9 loose ones. The first CBC block depends only on key, IV and
    // its own 16 bytes, so it equals the start of the four-block vector.
    in.resize(16 + 9, 0x5A);
    // The filler shows whether anything is written after byte 15.
    std::vector<uint8_t> out(in.size(), 0xEE);
    aes256_encrypt_cbc(&ctx, in.data(), static_cast<unsigned>(in.size()), iv.data(), out.data());
    const std::vector<uint8_t> cipher = FromHex(kSp80038aCipher);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 16), std::vector<uint8_t>(cipher.begin(), cipher.begin() + 16));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 16, out.end()), std::vector<uint8_t>(9, 0xEE));
}

TEST(AesTest, ComputedSboxMatchesStandard)
{
    struct Case {
        uint8_t in;
        uint8_t out;
    } cases[] = {{0x00, 0x63}, {0x01, 0x7c}, {0x53, 0xed}, {0xff, 0x16}, {0x10, 0xca}};
    for (const Case& c : cases) {
        EXPECT_EQ(rj_sbox(c.in), c.out) << int(c.in);
    }
    // Zero has no inverse in the field; AES maps it to itself, which is what makes the substitute
    // of 0x00 come out as 0x63.
    EXPECT_EQ(gf_mulinv(0), 0);
    // An int counter, as a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int x = 0; x < 256; ++x) {
        const uint8_t b = static_cast<uint8_t>(x);
        EXPECT_EQ(rj_sbox_inv(rj_sbox(b)), b) << x;
    }
}

TEST(AesTest, EncryptAesPadsToWholeBlocks)
{
    // The size is (in / 16 + 1) * 16, so whole-block input grows by a full block: 16 gives 32.
    struct Case {
        unsigned in;
        unsigned out;
    } cases[] = {{0, 16}, {5, 16}, {15, 16}, {16, 32}, {31, 32}, {32, 48}};
    for (const Case& c : cases) {
        std::vector<unsigned char> plain(c.in, 'k');
        unsigned char* cipher = nullptr;
        unsigned n = 0;
        EXPECT_EQ(tarvo::encrypt_aes(plain.data(), c.in, &cipher, n), 1);
        EXPECT_EQ(n, c.out) << c.in;

        unsigned char* back = nullptr;
        unsigned m = 0;
        EXPECT_EQ(tarvo::decrypt_aes(cipher, n, &back, m), 1);
        EXPECT_EQ(m, c.in); // the zero padding is cut off
        EXPECT_EQ(std::vector<unsigned char>(back, back + m), plain);
        // The two buffers are freed differently: delete[] for encrypt_aes, free for decrypt_aes.
        delete[] cipher;
        std::free(back);
    }
}

// The buffer of the library key and IV holds what the deployment configured.
TEST(AesTest, KeyAndIvComeFromSettings)
{
    EXPECT_EQ(std::vector<uint8_t>(tarvo::aes_256_key, tarvo::aes_256_key + 32), FromHex(SITEPOS_AES_256_KEY_HEX));
    EXPECT_EQ(std::vector<uint8_t>(tarvo::aes_256_iv, tarvo::aes_256_iv + 16), FromHex(SITEPOS_AES_256_IV_HEX));

    // encrypt_aes is plain CBC under them.
    unsigned char plain[16] = "fifteen chars..";
    unsigned char* cipher = nullptr;
    unsigned n = 0;
    tarvo::encrypt_aes(plain, 15, &cipher, n);
    aes256_context ctx;
    aes256_init(&ctx, tarvo::aes_256_key);
    uint8_t block[16];
    std::memcpy(block, cipher, 16);
    // One raw block decryption followed by XOR with the IV is how the first CBC block is undone.
    aes256_decrypt(&ctx, block);
    for (int i = 0; i < 16; ++i) {
        block[i] ^= tarvo::aes_256_iv[i];
    }
    EXPECT_EQ(0, std::memcmp(block, plain, 16)); // plain's last byte is the zero pad
    delete[] cipher;
}

TEST(AesTest, DecryptAesOfPartialBlockGivesNothing)
{
    unsigned char in[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    unsigned char* out = nullptr;
    // Starts non-zero to show that the length is written. The call reports 1 and still hands out a
    // buffer to free, though it gives no data.
    unsigned n = 99;
    EXPECT_EQ(tarvo::decrypt_aes(in, 10, &out, n), 1);
    EXPECT_EQ(n, 0u);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out[9], 0);
    std::free(out);
}
