#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_Base64.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SITEPOS_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SITEPOS_TEST_SANITIZED 1
#endif
#endif

namespace {

std::string Encode(const std::string& in, int* outLength = nullptr)
{
    int n = -1;
    char* text = tarvo::base64_encode(const_cast<char*>(in.data()), static_cast<int>(in.size()), n);
    std::string r = text ? std::string(text) : std::string("<null>");
    if (outLength) {
        *outLength = n;
    }
    std::free(text);
    return r;
}

// The whole decode buffer, trailing zeros included.
std::string Decode(const std::string& text)
{
    int n = -1;
    char* raw = tarvo::base64_decode(const_cast<char*>(text.data()), static_cast<int>(text.size()), n);
    std::string r = raw ? std::string(raw, static_cast<size_t>(n)) : std::string("<null>");
    delete[] raw;
    return r;
}

} // namespace

// RFC 4648 section 10, plus the decode buffer rule: (n / 4) * 3 plus 4, 3 or
// 2 bytes for 0-1, 2 or 3 pads, zero after the data.
TEST(Base64Test, Rfc4648VectorsAndBufferLengths)
{
    struct Case {
        std::string plain;
        std::string text;
        size_t decodedSize;
    } cases[] = {
        {"", "", 4},
        {"f", "Zg==", 6},
        {"fo", "Zm8=", 7},
        {"foo", "Zm9v", 7},
        {"foob", "Zm9vYg==", 9},
        {"fooba", "Zm9vYmE=", 10},
        {"foobar", "Zm9vYmFy", 10},
        {"abc", "YWJj", 7},
        {"ab", "YWI=", 7},
        {"a", "YQ==", 6},
    };
    for (const Case& c : cases) {
        int outLength = 0;
        EXPECT_EQ(Encode(c.plain, &outLength), c.text) << c.plain;
        EXPECT_EQ(outLength, static_cast<int>(c.text.size()) + 1) << c.plain;

        std::string decoded = Decode(c.text);
        ASSERT_EQ(decoded.size(), c.decodedSize) << c.text;
        EXPECT_EQ(decoded.substr(0, c.plain.size()), c.plain) << c.text;
        EXPECT_EQ(decoded.substr(c.plain.size()), std::string(c.decodedSize - c.plain.size(), '\0')) << c.text;
    }
}

TEST(Base64Test, EveryByteValueRoundTrips)
{
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all.push_back(static_cast<char>(i));
    }
    const std::string text = Encode(all);
    EXPECT_EQ(text.size(), 344u);
    EXPECT_EQ(Decode(text).substr(0, 256), all);
}

// Any byte anywhere, at every length: no read or write outside the buffers
// (checked by the sanitizer build), the size rule holds and the buffer ends in 0.
TEST(Base64Test, DecodingArbitraryBytesStaysInBounds)
{
    for (int length = 0; length <= 9; ++length) {
        for (int b = 0; b < 256; ++b) {
            std::string text(static_cast<size_t>(length), static_cast<char>(b));
            if (length > 1) {
                text[0] = 'Q';
            }
            int pads = 0;
            for (int i = length < 3 ? 0 : length - 3; i < length; ++i) {
                pads += text[i] == '=';
            }
            const size_t expected = (length / 4) * 3 + (pads <= 1 ? 4 : pads == 2 ? 3 : 2);
            const std::string decoded = Decode(text);
            ASSERT_EQ(decoded.size(), expected) << length << " " << b;
            EXPECT_EQ(decoded.back(), '\0') << length << " " << b;
        }
    }
}

TEST(Base64Test, NoInputGivesNoData)
{
    int n = 5;
    EXPECT_EQ(tarvo::base64_encode(nullptr, 3, n), nullptr);
    EXPECT_EQ(n, 0);
    n = 5;
    char data[4] = "abc";
    EXPECT_EQ(tarvo::base64_encode(data, -1, n), nullptr);
    EXPECT_EQ(n, 0);
    n = 5;
    EXPECT_EQ(tarvo::base64_decode(nullptr, 4, n), nullptr);
    EXPECT_EQ(n, 0);
    n = 5;
    EXPECT_EQ(tarvo::base64_decode(data, INT_MIN, n), nullptr);
    EXPECT_EQ(n, 0);
    // Lengths whose encoded size would not fit an int.
    n = 5;
    EXPECT_EQ(tarvo::base64_encode(data, INT_MAX, n), nullptr);
    EXPECT_EQ(n, 0);
}

// Run in a child whose address space is capped just above what it already
// uses, so that the codec's own allocation fails. The child reports through
// its exit status: 0 would be the old behaviour of ending the process.
TEST(Base64DeathTest, AllocationFailureReturnsNoData)
{
#ifdef SITEPOS_TEST_SANITIZED
    GTEST_SKIP() << "the sanitizer allocator ignores address-space limits";
#else
    auto capAndRun = [](bool decode) {
        std::vector<char> input(16u << 20, 'A');
        long pages = 0;
        FILE* statm = std::fopen("/proc/self/statm", "r");
        if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) {
            _exit(2);
        }
        std::fclose(statm);
        const rlim_t used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
        struct rlimit cap = {used + (4u << 20), used + (4u << 20)};
        if (setrlimit(RLIMIT_AS, &cap) != 0) {
            _exit(2);
        }
        int n = -1;
        char* out = decode ? tarvo::base64_decode(input.data(), static_cast<int>(input.size()), n)
                           : tarvo::base64_encode(input.data(), static_cast<int>(input.size()), n);
        _exit(out == nullptr && n == 0 ? 7 : 1);
    };
    EXPECT_EXIT(capAndRun(true), testing::ExitedWithCode(7), "");
    EXPECT_EXIT(capAndRun(false), testing::ExitedWithCode(7), "");
#endif
}
