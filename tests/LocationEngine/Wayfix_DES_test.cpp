/*
 * Checks DesCode against published DES vectors and fixes its rules for padding, lengths, chaining
 * and missing keys. Two routes are used: processData handles a single 8-byte block with an
 * explicit chain value and no padding, while des_encrypt and des_decrypt work on whole buffers
 * with the stored IV and add or strip the pad. The Des helper keys a cipher and turns the returned
 * heap arrays into vectors, so most tests can compare values directly. A key has to be set first,
 * as the test without one shows.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_DES.h"

using tarvo::DesCode;

namespace {

// Takes two digits per byte, so "0123" gives 0x01 and 0x23. Writing the bound as i + 1 < size
// drops an odd last digit and avoids the unsigned wrap that size - 1 would give for an empty
// string.
std::vector<unsigned char> FromHex(const std::string& hex)
{
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// Copies the range, so the result stays valid after the source array is freed; n = 0 gives an
// empty vector.
std::vector<unsigned char> Bytes(const unsigned char* p, unsigned n)
{
    return std::vector<unsigned char>(p, p + n);
}

// A cipher keyed with key and iv, both 8 bytes.
struct Des {
    DesCode code;
    Des(std::vector<unsigned char> key, std::vector<unsigned char> iv)
    {
        // The lengths are fixed at 8 whatever the vectors hold, so shorter vectors would be read
        // past their end. Short keys are therefore tested on DesCode directly.
        code.setKeyWithIV(key.data(), 8, iv.data(), 8);
    }
    // The parameter is a copy, which gives des_encrypt a writable buffer without touching the
    // caller's vector.
    std::vector<unsigned char> Encrypt(std::vector<unsigned char> in)
    {
        unsigned n = 0;
        unsigned char* out = code.des_encrypt(in.data(), static_cast<unsigned>(in.size()), n);
        std::vector<unsigned char> r = Bytes(out, n);
        // The returned array belongs to the caller and comes from new[]; its bytes have to be
        // copied out before this.
        delete[] out;
        return r;
    }
    std::vector<unsigned char> Decrypt(std::vector<unsigned char> in)
    {
        unsigned n = 0;
        unsigned char* out = code.des_decrypt(in.data(), static_cast<unsigned>(in.size()), n);
        std::vector<unsigned char> r = Bytes(out, n);
        delete[] out;
        return r;
    }
};

const std::vector<unsigned char> kZero8(8, 0);

} // namespace

// Single-block known answers (FIPS 46-3 / SP 800-17 / FIPS 81 ECB) through
// one CBC step with a zero chain. The zero key shows the parity bits are ignored.
TEST(DesTest, KnownAnswerBlocks)
{
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
        {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
        {"0e329232ea6d0d73", "8787878787878787", "0000000000000000"},
        {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
        {"0101010101010101", "0000000000000000", "8ca64de9c1b123a7"},
        {"0000000000000000", "0000000000000000", "8ca64de9c1b123a7"},
    };
    for (const Case& c : cases) {
        Des des(FromHex(c.key), kZero8);
        const std::vector<unsigned char> plain = FromHex(c.plain);
        unsigned char out[8];
        // A direct block call involves no padding, so the 8 output bytes can be compared with the
        // published block as they are.
        des.code.processData(DesCode::ENCRYPTION, plain.data(), kZero8.data(), out);
        EXPECT_EQ(Bytes(out, 8), FromHex(c.cipher)) << c.key << " " << c.plain;
        des.code.processData(DesCode::DECRYPTION, out, kZero8.data(), out); // in place
        EXPECT_EQ(Bytes(out, 8), plain) << c.key << " " << c.plain;
    }
}

// FIPS 81 CBC example; the fourth block is the PKCS#5 pad block.
TEST(DesTest, CbcKnownAnswerWithPadBlock)
{
    Des des(FromHex("0123456789abcdef"), FromHex("1234567890abcdef"));
    const std::string text = "Now is the time for all ";
    const std::vector<unsigned char> plain(text.begin(), text.end());
    std::vector<unsigned char> cipher = des.Encrypt(plain);
    // The text is 24 bytes, exactly three blocks, so a fourth block of padding makes 32. The test
    // stops here on a mismatch because the next check takes iterators up to byte 24.
    ASSERT_EQ(cipher.size(), 32u);
    EXPECT_EQ(std::vector<unsigned char>(cipher.begin(), cipher.begin() + 24),
              FromHex("e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6"));
    EXPECT_EQ(des.Decrypt(cipher), plain);
}

// The pad fills up to the next multiple of 8 and is never empty: 13 bytes gain 3 and become 16,
// while 8 bytes gain a whole block and also become 16. Decryption relies on this, since it reads
// the last byte as a pad count.
TEST(DesTest, EncryptAlwaysAddsPadding)
{
    Des des(FromHex("133457799bbcdff1"), FromHex("0102030405060708"));
    struct Case {
        unsigned in;
        unsigned out;
    } cases[] = {{0, 8}, {1, 8}, {7, 8}, {8, 16}, {13, 16}, {16, 24}};
    for (const Case& c : cases) {
        std::vector<unsigned char> plain(c.in, 'x');
        std::vector<unsigned char> cipher = des.Encrypt(plain);
        EXPECT_EQ(cipher.size(), c.out) << c.in;
        EXPECT_EQ(des.Decrypt(cipher), plain) << c.in;
    }
}

TEST(DesTest, DecryptLengthRules)
{
    Des des(FromHex("133457799bbcdff1"), FromHex("0102030405060708"));
    const std::vector<unsigned char> plain = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<unsigned char> cipher = des.Encrypt(plain);

    // Bytes after the last whole block count in the length and come back as zeros.
    std::vector<unsigned char> longer = cipher;
    // The 8 plain bytes encrypt to 16, and three more make 19. Removing the pad of 8 leaves 11:
    // the plain bytes and three zeros.
    longer.insert(longer.end(), {0xAA, 0xBB, 0xCC});
    std::vector<unsigned char> expected = plain;
    expected.insert(expected.end(), {0, 0, 0});
    EXPECT_EQ(des.Decrypt(longer), expected);

    // Fewer than 8 bytes: nothing decrypted, n zero bytes.
    EXPECT_EQ(des.Decrypt({9, 9, 9, 9, 9}), std::vector<unsigned char>(5, 0));
    EXPECT_TRUE(des.Decrypt({}).empty());
}

TEST(DesTest, PadValueAboveEightFailsAndZeroRemovesNothing)
{
    const std::vector<unsigned char> iv = FromHex("0102030405060708");
    Des des(FromHex("133457799bbcdff1"), iv);
    // Each row sets the last plain byte, which des_decrypt takes as the pad count. A value of 1
    // leaves 7 bytes and 8 leaves none; 0 keeps all 8, and anything above 8 in the table yields an
    // empty result.
    struct Case {
        unsigned char last;
        size_t outLength;
    } cases[] = {{9, 0}, {0xFF, 0}, {0, 8}, {8, 0}, {1, 7}};
    for (const Case& c : cases) {
        unsigned char block[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', c.last};
        unsigned char cipher[8];
        // Encrypting through processData leaves the chosen last byte in place, where des_encrypt
        // would append a pad of its own. Using the same iv as the chain makes the block what
        // des_decrypt expects first.
        des.code.processData(DesCode::ENCRYPTION, block, iv.data(), cipher);
        std::vector<unsigned char> plain = des.Decrypt(Bytes(cipher, 8));
        EXPECT_EQ(plain.size(), c.outLength) << int(c.last);
        EXPECT_EQ(plain, Bytes(block, static_cast<unsigned>(c.outLength))) << int(c.last);
    }
}

TEST(DesTest, OtherIvSpoilsOnlyTheFirstBlock)
{
    const std::vector<unsigned char> key = FromHex("133457799bbcdff1");
    const std::vector<unsigned char> ivA = FromHex("0102030405060708");
    const std::vector<unsigned char> ivB = FromHex("1111111111111111");
    Des a(key, ivA);
    Des b(key, ivB);
    const std::string text = "sixteen bytes!!!";
    const std::vector<unsigned char> plain(text.begin(), text.end());
    std::vector<unsigned char> back = b.Decrypt(a.Encrypt(plain));
    // The 16 bytes are followed by a pad block, the third, which the IV does not affect, so the
    // length survives the wrong IV. The indexing below depends on that.
    ASSERT_EQ(back.size(), plain.size());
    for (size_t i = 0; i < 8; ++i) {
        // CBC decryption xors the first block with the IV, so swapping IVs leaves exactly ivA ^
        // ivB in the result. For i = 0, 's' is 0x73, and 0x73 ^ 0x01 ^ 0x11 = 0x63. Later blocks
        // are chained to ciphertext, which is the same for both ciphers.
        EXPECT_EQ(back[i], plain[i] ^ ivA[i] ^ ivB[i]) << i;
    }
    EXPECT_EQ(std::vector<unsigned char>(back.begin() + 8, back.end()),
              std::vector<unsigned char>(plain.begin() + 8, plain.end()));
}

// Short keys and IVs are completed with zeros instead of reading past them.
TEST(DesTest, ShortKeyAndIvAreZeroPadded)
{
    // Heap arrays of exactly the passed lengths let a memory checker notice a read beyond the
    // third key byte or the fourth IV byte.
    unsigned char* key = new unsigned char[3]{0x13, 0x34, 0x57};
    unsigned char* iv = new unsigned char[4]{1, 2, 3, 4};
    DesCode shortCode;
    shortCode.setKeyWithIV(key, 3, iv, 4);
    Des full(FromHex("1334570000000000"), FromHex("0102030400000000"));
    unsigned char plain[5] = {'h', 'e', 'l', 'l', 'o'};
    unsigned n = 0;
    unsigned char* out = shortCode.des_encrypt(plain, 5, n);
    EXPECT_EQ(Bytes(out, n), full.Encrypt(Bytes(plain, 5)));
    delete[] out;
    delete[] key;
    delete[] iv;
}

TEST(DesTest, WithoutKeyNothingIsProduced)
{
    DesCode code;
    unsigned char data[8] = {0};
    // Starts at a value that cannot be mistaken for a result, so the 0 after des_encrypt must have
    // been written by the call.
    unsigned n = 99;
    unsigned char* out = code.des_encrypt(data, 8, n);
    EXPECT_EQ(n, 0u);
    // Works for a null pointer as well as for an allocated array, so the test does not depend on
    // which one is returned.
    delete[] out;
    out = code.des_decrypt(data, 8, n);
    EXPECT_EQ(n, 0u);
    delete[] out;
}

TEST(DesTest, XorbufSameAtEveryAlignment)
{
    unsigned char a[40];
    unsigned char b[40];
    for (int i = 0; i < 40; ++i) {
        a[i] = static_cast<unsigned char>(i * 7 + 1);
        b[i] = static_cast<unsigned char>(i * 13 + 5);
    }
    for (int offset = 0; offset < 4; ++offset) {
        unsigned char out[40] = {0};
        // 33 bytes are eight 4-byte words and one byte over, so an implementation that works in
        // words also has to handle a tail. The offsets 0 to 3 move all three pointers through the
        // alignments of a 4-byte word, and the largest index touched is 36, inside the 40-byte
        // arrays.
        tarvo::xorbuf(out + offset, a + offset, b + offset, 33);
        for (int i = 0; i < 33; ++i) {
            EXPECT_EQ(out[offset + i], a[offset + i] ^ b[offset + i]) << offset << " " << i;
        }
        // The byte just after the range must keep its initial zero, which catches a final write
        // that is too wide.
        EXPECT_EQ(out[offset + 33], 0);
    }
}
