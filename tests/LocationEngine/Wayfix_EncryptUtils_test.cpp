/*
 * Exercises base64 coding and the encrypt/decrypt envelope built on top of it. Encrypting turns
 * the bytes into base64 text and seals that text in 16-byte units; decrypting reverses both steps.
 * Base64 pads decode to counted zero bytes, so an envelope can return slightly more than was put
 * in. The helpers copy results into C++ containers and release the raw buffers, which come from
 * different allocators.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_EncryptUtils.h"

using tarvo::EncryptUtils;

namespace {

std::string Encode(const std::string& in, unsigned* outLength = nullptr)
{
    char* text = nullptr;
    unsigned n = 0;
    EncryptUtils::Base64Encode(in.data(), static_cast<unsigned>(in.size()), &text, &n);
    std::string r(text, n);
    // The terminator lies just past the reported length, so the buffer holds n + 1 characters.
    EXPECT_EQ(text[n], '\0');
    std::free(text);
    if (outLength) {
        *outLength = n;
    }
    return r;
}

std::string Decode(const std::string& text)
{
    char* bytes = nullptr;
    unsigned n = 0;
    EncryptUtils::Base64Decode(text.data(), static_cast<unsigned>(text.size()), &bytes, &n);
    std::string r(bytes, n);
    // Base64 buffers are released with free, unlike the array that encrypt returns.
    std::free(bytes);
    return r;
}

std::vector<unsigned char> RoundTrip(const std::vector<unsigned char>& plain)
{
    unsigned char* sealed = nullptr;
    unsigned sealedLength = 0;
    std::vector<unsigned char> in = plain;
    // Success is 1 here, not 0.
    EXPECT_EQ(EncryptUtils::encrypt(in.data(), static_cast<unsigned>(in.size()), &sealed, sealedLength), 1);
    EXPECT_EQ(sealedLength % 16, 0u);
    unsigned char* opened = nullptr;
    unsigned openedLength = 0;
    EncryptUtils::decrypt(sealed, sealedLength, &opened, openedLength);
    std::vector<unsigned char> r(opened, opened + openedLength);
    // The two results need different deallocators: encrypt's output takes delete[], while
    // decrypt's comes from the base64 decoder and takes free. Swapping them is undefined
    // behaviour.
    delete[] sealed;
    std::free(opened);
    return r;
}

} // namespace

TEST(EncryptUtilsTest, Base64EncodeRfc4648)
{
    struct Case {
        const char* plain;
        const char* text;
    } cases[] = {{"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"}};
    for (const Case& c : cases) {
        unsigned n = 0;
        EXPECT_EQ(Encode(c.plain, &n), c.text);
        EXPECT_EQ(n, std::strlen(c.text)); // terminator not counted
    }
}

// Three bytes per whole group, pads decoding as zero bytes that the length
// counts; a trailing partial group is dropped.
TEST(EncryptUtilsTest, Base64DecodeLengthRules)
{
    // The length is three bytes for each complete group of four characters. "YQ==" therefore
    // reports 3 bytes, 'a' and two zeros, and the six characters of "YWJjYQ" yield only the first
    // group's 3.
    struct Case {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"YWJj", "abc"},
        {"YWI=", std::string("ab\0", 3)},
        {"YQ==", std::string("a\0\0", 3)},
        {"Zm9vYmFy", "foobar"},
        {"YWJjYQ", "abc"},
        {"YWJ", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.text), c.bytes) << c.text;
    }
}

TEST(EncryptUtilsTest, Base64DecodeAcceptsAnyByte)
{
    // Eight characters are two whole groups, hence 6 bytes whatever they contain. Values from 128
    // up become negative where char is signed, which matters to a decoder that uses characters as
    // table indexes.
    for (int b = 0; b < 256; ++b) {
        const std::string text(8, static_cast<char>(b));
        EXPECT_EQ(Decode(text).size(), 6u) << b;
    }
}

// GoogleTest runs suites whose names end in DeathTest before the others. Each statement dies in a
// child process, so out and n stay unchanged here and need no cleanup. Null data and zero length
// are tried separately because either one alone has to trip the assertion.
TEST(EncryptUtilsDeathTest, EmptyInputIsAFailedAssertion)
{
    char* out = nullptr;
    unsigned n = 0;
    EXPECT_DEATH(EncryptUtils::Base64Encode(nullptr, 3, &out, &n),
                 "LocationEngine/Wayfix_EncryptUtils:[0-9]+: .*Base64Encode.*pInData && uLen > 0");
    EXPECT_DEATH(EncryptUtils::Base64Encode("abc", 0, &out, &n), "pInData && uLen > 0");
    EXPECT_DEATH(EncryptUtils::Base64Decode(nullptr, 4, &out, &n),
                 "LocationEngine/Wayfix_EncryptUtils:[0-9]+: .*Base64Decode.*pEncode && uEncLen > 0");
    EXPECT_DEATH(EncryptUtils::Base64Decode("YWJj", 0, &out, &n), "pEncode && uEncLen > 0");
}

// The envelope gives back the bytes followed by the zeros of the padded last
// base64 group: none for 3k bytes, two for 3k + 1, one for 3k + 2.
TEST(EncryptUtilsTest, EnvelopeRoundTripKeepsPadZeros)
{
    struct Case {
        size_t length;
        size_t zeros;
    } cases[] = {{1, 2}, {2, 1}, {3, 0}, {11, 1}, {12, 0}, {13, 2}, {47, 1}, {100, 2}};
    // For 13 bytes one is left over after four groups, so its group carries two pads and the
    // result is 15 bytes long.
    for (const Case& c : cases) {
        std::vector<unsigned char> plain(c.length);
        for (size_t i = 0; i < c.length; ++i) {
            plain[i] = static_cast<unsigned char>(i * 37 + 11); // includes zero bytes
        }
        std::vector<unsigned char> expected = plain;
        expected.insert(expected.end(), c.zeros, 0);
        EXPECT_EQ(RoundTrip(plain), expected) << c.length;
    }
}

TEST(EncryptUtilsTest, EnvelopeSizeFollowsBase64Text)
{
    // Sealing grows the text to the next multiple of 16 strictly above its length. Nine bytes make
    // 12 characters and fit in 16, but 12 bytes make 16 characters, already a full block, and so
    // need 32.
    struct Case {
        unsigned plain;
        unsigned sealed;
    } cases[] = {{5, 16}, {9, 16}, {12, 32}, {24, 48}}; // text of 8, 12, 16, 32 chars
    for (const Case& c : cases) {
        std::vector<unsigned char> in(c.plain, 'p');
        unsigned char* sealed = nullptr;
        unsigned n = 0;
        EncryptUtils::encrypt(in.data(), c.plain, &sealed, n);
        EXPECT_EQ(n, c.sealed) << c.plain;
        delete[] sealed;
    }
}

TEST(EncryptUtilsTest, DecryptOfShortOrDamagedDataIsSafe)
{
    unsigned char shortInput[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Junk starting values prove that decrypt itself resets both outputs when the input is too
    // short for one 16-byte block.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    unsigned n = 7;
    EncryptUtils::decrypt(shortInput, 10, &out, n);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(n, 0u);

    // Garbage decrypts to garbage text; decoding it must stay in bounds.
    std::vector<unsigned char> damaged(64);
    for (size_t i = 0; i < damaged.size(); ++i) {
        damaged[i] = static_cast<unsigned char>(i * 91 + 3);
    }
    EncryptUtils::decrypt(damaged.data(), 64, &out, n);
    // The contents are arbitrary, so only the length is checked: the decoder emits whole groups of
    // 3 bytes, or nothing.
    EXPECT_EQ(n % 3, 0u);
    std::free(out);
}
