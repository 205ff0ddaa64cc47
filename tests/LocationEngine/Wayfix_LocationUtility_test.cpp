/*
 * Checks the text encoding, byte copying and file loading of the shared LocationUtility. A table
 * runs one text through both directions for each method name, and the returned buffers belong to
 * the caller, so they go through a helper that copies and frees them. File loading is tried only
 * with input that has to fail, to fix the result codes and show that the outputs stay untouched.
 */
#include <gtest/gtest.h>

#include <string>

#include "LocationEngine/Wayfix_LocationUtility.h"

using tarvo::LocationUtility;
using tarvo::Singleton;

namespace {

// Takes a returned text and frees it.
std::string Take(char* text)
{
    // Copying stops at the first zero byte, so the text must be non-null and terminated.
    std::string copy = text;
    delete[] text;
    return copy;
}

TEST(LocationUtilityTest, EncodesAndDecodesByMethod)
{
    LocationUtility* utility = Singleton<LocationUtility>::Instance();
    EXPECT_EQ(utility, Singleton<LocationUtility>::Instance());
    struct Case {
        const char* text;
        const char* method;
        const char* encoded;
        const char* decoded;
    };
    // Method names are case-sensitive: "B64" behaves like the unknown "zip".
    const Case cases[] = {
        {"YWJj", "b64", "WVdKag==", "abc"},
        {"abc", "jnp", "abc", "abc"},       // passes through both ways
        {"abc", "zip", "abc", ""},          // unknown: copied one way, empty the other
        {"abc", "B64", "abc", ""},
        {"abc", nullptr, "abc", ""},
        {nullptr, "b64", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : "(null)") << " " << (c.method ? c.method : "(null)"));
        EXPECT_EQ(Take(utility->EncodeString(c.text, 0, c.method)), c.encoded);
        EXPECT_EQ(Take(utility->DecodeString(c.text, 0, c.method)), c.decoded);
    }

    // "des" round trip; the ciphertext depends on the deployment key.
    std::string des = Take(utility->EncodeString("12345678", 0, "des"));
    EXPECT_EQ(des.size(), 28u);
    EXPECT_EQ(des.back(), '=');
    EXPECT_EQ(Take(utility->DecodeString(des.c_str(), 0, "des")), "12345678");
    // Empty input still gives 16 characters, not an empty text.
    EXPECT_EQ(Take(utility->EncodeString("", 0, "des")).size(), 16u);
}

TEST(LocationUtilityTest, StringToBytesAddsTheTerminator)
{
    std::string empty;
    char* one = LocationUtility::stringToBytes(empty);
    EXPECT_EQ(one[0], '\0');
    delete[] one;
    // The explicit lengths keep the embedded zero, which would otherwise end the text after "a".
    std::string text("a\0b", 3);
    char* bytes = LocationUtility::stringToBytes(text);
    EXPECT_EQ(std::string(bytes, 4), std::string("a\0b\0", 4));
    delete[] bytes;
}

TEST(LocationUtilityTest, FailedLoadsLeaveTheOutputsAlone)
{
    LocationUtility* utility = Singleton<LocationUtility>::Instance();
    // Recognisable start values, so a write before the failure would show.
    char marker = 'm';
    char* data = &marker;
    int length = -7;
    EXPECT_EQ(utility->LoadDataFromLocal("/no/such/file", &data, &length), 2);
    EXPECT_EQ(utility->LoadDataFromLocal("pkgs://x", &data, &length), 3);
    EXPECT_EQ(utility->LoadDataFromLocal(nullptr, &data, &length), 3);
    EXPECT_EQ(data, &marker);
    EXPECT_EQ(length, -7);
    // A null output gives 3 even for the path that gives 2 above.
    EXPECT_EQ(utility->LoadDataFromLocal("/no/such/file", nullptr, &length), 3);
    EXPECT_EQ(utility->LoadDataFromLocal("/no/such/file", &data, nullptr), 3);
    EXPECT_EQ(length, -7);
}

} // namespace
