/*
 * Checks StringEncoder's "des", "b64" and "jnp" methods, str_replace, and the key, IV and header
 * constants. Enc and Dec make one call on a fresh output string. Raw and Base64 go below them to
 * the bytes of a "des" text, so a test can inspect or alter the tag and pack the result again for
 * Dec. Where it matters whether an existing output is overwritten, the tests call Encode and
 * Decode directly on a string that already holds text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_Base64.h"
#include "LocationEngine/Wayfix_StringEncoder.h"

namespace {

std::string Enc(const std::string& in, const std::string& method)
{
    std::string out;
    StringEncoder::Encode(in, out, method);
    return out;
}

std::string Dec(const std::string& in, const std::string& method)
{
    std::string out;
    StringEncoder::Decode(in, out, method);
    return out;
}

// Decoded bytes of a "des" text (tag and ciphertext), without the trailing zeros.
std::string Raw(const std::string& text, size_t size)
{
    // Callers must ask for no more bytes than the text decodes to: a 16-character "des" text holds
    // 4 + 8 = 12.
    std::string copy = text;
    int n = 0;
    char* raw = tarvo::base64_decode(&copy[0], static_cast<int>(copy.size()), n);
    std::string r(raw, size);
    delete[] raw;
    return r;
}

std::string Base64(const std::string& bytes)
{
    std::string copy = bytes;
    int n = 0;
    char* text = tarvo::base64_encode(&copy[0], static_cast<int>(copy.size()), n);
    std::string r(text);
    // This buffer is released with free, while the one from base64_decode needs delete[]; the two
    // must not be swapped.
    std::free(text);
    return r;
}

std::vector<unsigned char> FromHex(const std::string& hex)
{
    std::vector<unsigned char> out;
    // The bound needs a whole pair, so an odd last digit is dropped: "1a2" gives just 0x1a.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

} // namespace

// Tag (4 bytes) plus the padded ciphertext, in base64.
TEST(StringEncoderTest, DesTextSizesAndTag)
{
    struct Case {
        std::string plain;
        size_t textSize;
    } cases[] = {{"", 16}, {"1234567", 16}, {"12345678", 28}, {"a longer text of 23 chr", 40}};
    // A full block still gets a further block of padding: 7 characters take 4 + 8 = 12 bytes, or
    // 16 in base64, but 8 characters take 4 + 16 = 20 bytes, or 28.
    for (const Case& c : cases) {
        const std::string text = Enc(c.plain, "des");
        EXPECT_EQ(text.size(), c.textSize) << c.plain;
        EXPECT_EQ(Raw(text, 4), std::string("\x61\x19\x05\x8a", 4)) << c.plain;
        EXPECT_EQ(Dec(text, "des"), c.plain) << c.plain;
    }
    // 20 bytes leave a remainder of 2 after groups of three, hence one '=' at the end.
    EXPECT_EQ(Enc("12345678", "des").back(), '=');
}

TEST(StringEncoderTest, DesRoundTripsEveryLength)
{
    std::string plain;
    for (int length = 0; length <= 33; ++length) {
        EXPECT_EQ(Dec(Enc(plain, "des"), "des"), plain) << length;
        plain.push_back(static_cast<char>(0x80 + length * 3)); // bytes above 0x7F too
    }
}

// Line-wrapped base64 is accepted with "\n" breaks only.
TEST(StringEncoderTest, DesDecodeDropsLineFeedsOnly)
{
    const std::string plain = "wrapped across several lines";
    const std::string text = Enc(plain, "des");
    std::string wrapped;
    std::string crlf;
    for (size_t i = 0; i < text.size(); ++i) {
        wrapped += text[i];
        crlf += text[i];
        // Breaking after every seventh character cuts through base64's groups of four, so the
        // breaks have to be removed before the groups are read.
        if (i % 7 == 6) {
            wrapped += "\n";
            crlf += "\r\n";
        }
    }
    EXPECT_EQ(Dec("\n" + wrapped + "\n", "des"), plain);
    EXPECT_NE(Dec(crlf, "des"), plain);
}

TEST(StringEncoderTest, DesTagIsNotChecked)
{
    const std::string plain = "tagless";
    const std::string text = Enc(plain, "des");
    // Seven characters encrypt to one block, so tag plus 8 bytes is the whole text and the
    // ciphertext is repacked unchanged.
    std::string raw = Raw(text, 4 + 8);
    raw[0] = 'X';
    raw[3] = 'Y';
    EXPECT_EQ(Dec(Base64(raw), "des"), plain);
}

// Garbage and short input decode to something without reading out of bounds.
TEST(StringEncoderTest, DesDecodeOfJunkIsSafe)
{
    const std::string junk[] = {"", "A", "AB", "====", "!!!!!!!!", "\xff\xfe\x80\x01", std::string(40, '/'),
                                "YWJj", "YWJjZGVmZ2hpamtsbW5vcA=="};
    for (const std::string& j : junk) {
        // The old text shows that Decode replaces its output even for bad input, such as four
        // characters that decode to less than a tag.
        std::string out = "before";
        StringEncoder::Decode(j, out, "des");
        EXPECT_NE(out, "before") << j;
    }
}

TEST(StringEncoderTest, Base64Method)
{
    EXPECT_EQ(Enc("abc", "b64"), "YWJj");
    EXPECT_EQ(Dec("YWJj", "b64"), "abc");
    // Every input byte is encoded; decoding stops at the first zero.
    EXPECT_EQ(Enc(std::string("a\0b", 3), "b64"), "YQBi");
    EXPECT_EQ(Dec("YQBi", "b64"), "a");
    EXPECT_EQ(Enc("", "b64"), "");
    EXPECT_EQ(Dec("", "b64"), "");
}

TEST(StringEncoderTest, PassThroughAndUnknownMethods)
{
    struct Case {
        const char* method;
        const char* encoded;
        const char* decoded;
    } cases[] = {
        {"jnp", "text", "text"},
        {"none", "text", "kept"},
        {"DES", "text", "kept"}, // names are case-sensitive
        {"", "text", "kept"},
    };
    for (const Case& c : cases) {
        // Seeding the output separates a method that copies from one that leaves it alone, which
        // Enc and Dec would hide by starting empty.
        std::string out = "kept";
        StringEncoder::Encode("text", out, c.method);
        EXPECT_EQ(out, c.encoded) << c.method;
        out = "kept";
        StringEncoder::Decode("text", out, c.method);
        EXPECT_EQ(out, c.decoded) << c.method;
    }
}

TEST(StringEncoderTest, StrReplace)
{
    struct Case {
        std::string text;
        std::string from;
        std::string to;
        std::string result;
    } cases[] = {
        {"a\nb\n\nc", "\n", "", "abc"},
        {"aaa", "a", "aa", "aaaaaa"}, // searches on after each replacement
        {"abc", "", "x", "abc"},
        {"abc", "z", "x", "abc"},
        {"abab", "ab", "b", "bb"},
    };
    for (Case& c : cases) {
        str_replace(c.text, c.from, c.to);
        EXPECT_EQ(c.text, c.result);
    }
}

TEST(StringEncoderTest, KeyAndIvComeFromSettings)
{
    const std::vector<unsigned char> key = FromHex(SITEPOS_DES_KEY_HEX);
    EXPECT_EQ(StringEncoder::DES_KEY, std::string(key.begin(), key.end()));
    EXPECT_EQ(std::vector<unsigned char>(StringEncoder::DESIV, StringEncoder::DESIV + 8), FromHex(SITEPOS_DES_IV_HEX));
    // As unsigned 32 bits this is 0x8a051961, which stored low byte first gives the tag bytes 61
    // 19 05 8a expected above.
    EXPECT_EQ(StringEncoder::HEADER, -1979377311);
}
