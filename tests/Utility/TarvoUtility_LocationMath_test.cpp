/*
 * Checks bearing, distance and offset formulas on longitude and latitude, the conversion between
 * hex text and bytes, and how a beacon id is cut out of an advertisement given as hex text.
 * GetBeaconMac takes a mode that fixes where the id lies, and flags in the process-wide
 * LocationConfig decide whether it is de-scrambled or partly zeroed. The fixture therefore saves
 * that configuration before each test and restores it afterwards. The XOR helpers are tested
 * without the fixture, as they get their key as an argument.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_CipherSettings.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "Utility/TarvoUtility_LocationMath.h"

using tarvo::LocationMath;
using tarvo::Vector3;

TEST(LocationMathTest, BearingBetweenTwoPoints)
{
    // Here x points east and y north. The bearing runs clockwise from north in whole degrees, cut
    // and not rounded, so 359.9 gives 359.
    struct Case {
        double x;
        double y;
        int bearing;
    } cases[] = {
        {0, 1, 0}, {1, 0, 90}, {0, -1, 180}, {-1, 0, 270}, {1, 1, 45}, {-1, 1, 315},
        {0, 0, 90},  // same point: acos of 0
        {std::sin(359.9 * M_PI / 180), std::cos(359.9 * M_PI / 180), 359},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(LocationMath::getAngleByTwoPoint(Vector3<double>(0, 0, 0), Vector3<double>(c.x, c.y, 0)), c.bearing);
        // Offsets only matter relative to the start.
        EXPECT_EQ(LocationMath::getAngleByTwoPointInNorthEarth(10, 10 + c.x, 20, 20 + c.y), c.bearing);
    }
    const double nan = std::nan("");
    // The arguments go start x, end x, start y, end y, so both offsets are NaN. No exact bearing
    // is expected, only one within 0 to 360.
    const int any = LocationMath::getAngleByTwoPointInNorthEarth(0, nan, 0, nan);
    EXPECT_TRUE(any >= 0 && any <= 360);
}

TEST(LocationMathTest, Distance)
{
    // The arguments are longitude, latitude, longitude, latitude in degrees, and the result is in
    // metres.
    EXPECT_EQ(LocationMath::distance(116.3, 39.9, 116.3, 39.9), 0.0);
    const double lat = LocationMath::distance(0, 0, 0, 1);
    const double lon = LocationMath::distance(0, 0, 1, 0);
    EXPECT_NEAR(lat, 111320, 10);
    EXPECT_NEAR(lon, 111600, 10);
    // On the equator the radius is the semi-major axis, lengthened east-west by 1.0025.
    EXPECT_NEAR(lon, 6378137.0 * M_PI / 180 * 1.0025, 1e-6);
    // Exact equality is meant: swapping the two ends must not change even the last bit.
    EXPECT_EQ(LocationMath::distance(116.3, 39.9, 116.31, 39.91), LocationMath::distance(116.31, 39.91, 116.3, 39.9));
    // East-west differences shrink with the cosine of the mean latitude.
    EXPECT_NEAR(LocationMath::distance(0, 60, 1, 60) / lon, 0.5, 0.01);
}

TEST(LocationMathTest, MoveByDistanceAndBearing)
{
    // The arguments are longitude, latitude, height, distance in metres and bearing in degrees.
    // The height is handed through untouched.
    const Vector3<double> same = LocationMath::GetPositionByDistanceAngleEx(116.3, 39.9, 3, 0, 45);
    EXPECT_NEAR(same.x, 116.3, 1e-9);
    EXPECT_NEAR(same.y, 39.9, 1e-9);
    EXPECT_EQ(same.z, 3);

    const Vector3<double> east = LocationMath::GetPositionByDistanceAngleEx(116.3, 39.9, 1, 10, 90);
    EXPECT_GT(east.x, 116.3);
    EXPECT_NEAR(east.y, 39.9, 1e-9);
    // The distance formula stretches east-west by 1.0025, about 0.025 m on 10 m, which the
    // tolerance of 0.1 leaves room for.
    EXPECT_NEAR(LocationMath::distance(116.3, 39.9, east.x, east.y), 10, 0.1);

    const Vector3<double> north = LocationMath::GetPositionByDistanceAngleEx(116.3, 39.9, 1, 10, 0);
    EXPECT_NEAR(north.x, 116.3, 1e-9);
    // Due north, 10 m is an angle of 10 / 6378137 radians, about 0.00009 degrees.
    EXPECT_NEAR(north.y - 39.9, 10 / 6378137.0 * 180 / M_PI, 1e-9);
}

TEST(LocationMathTest, HexText)
{
    unsigned char* bytes = nullptr;
    // The function allocates the array and the caller frees it with delete[], even when the count
    // is 0. ASSERT stops the test before the bytes are read if the count is wrong.
    ASSERT_EQ(LocationMath::hexStringToBytes("0aFF7", &bytes), 2);  // odd last character ignored
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(LocationMath::bytesToHexString(bytes, 2), "0AFF");
    delete[] bytes;

    bytes = nullptr;
    EXPECT_EQ(LocationMath::hexStringToBytes("", &bytes), 0);
    EXPECT_NE(bytes, nullptr);
    delete[] bytes;

    ASSERT_EQ(LocationMath::hexStringToBytes("zz8z", &bytes), 2);
    EXPECT_EQ(bytes[0], 0);  // not a hex digit
    EXPECT_EQ(bytes[1], 8);  // second character not a digit: the first digit's value
    delete[] bytes;

    // The first two bytes have the top bit set; taken as signed values they could yield digits
    // outside 0 to 15.
    const unsigned char high[] = {0x80, 0xF0, 0x7F, 0x00};
    EXPECT_EQ(LocationMath::bytesToHexString(high, 4), "80F07F00");
    EXPECT_EQ(LocationMath::bytesToHexString(high, 0), "");
    EXPECT_EQ(LocationMath::bytesToHexString(high, -3), "");
    EXPECT_EQ(LocationMath::intToHexChar(0), '0');
    EXPECT_EQ(LocationMath::intToHexChar(15), 'F');
}

namespace {

// The id flags live in the process-wide configuration.
class BeaconMacTest : public ::testing::Test {
protected:
    // The whole configuration is copied by value, so flags set in one test cannot leak into the
    // next, even after a failed assertion.
    void SetUp() override { m_saved = *Config(); }
    void TearDown() override { *Config() = m_saved; }

    static tarvo::LocationConfig* Config() { return tarvo::Singleton<tarvo::LocationConfig>::Instance(); }
    static void Flags(bool descramble, bool zeroPrefix, bool zeroMajor)
    {
        Config()->DESCRAMBLE_BEACON_ID = descramble;
        Config()->ZERO_BEACON_PREFIX = zeroPrefix;
        Config()->ZERO_BEACON_MAJOR = zeroMajor;
    }

    // Two hex digits of a key byte that, mixed with a variant's byte, gives mask.
    static std::string KeyFor(const char* mixHex, unsigned mask)
    {
        // Two digits and the terminating zero.
        char text[3];
        // XOR undoes itself: for a variant byte of 5A and a mask of FF the key is A5, and A5 ^ 5A
        // gives FF again.
        std::snprintf(text, sizeof text, "%02X", tarvo::settings::HexByte(mixHex, 0) ^ mask);
        return text;
    }

    // Mode 0 advertisement: the id parts at 18, 50 and 54, the key byte at 116.
    static std::string Mode0Text(const std::string& key, size_t length = 120)
    {
        // Positions count hex digits, not bytes. The full text is built first and then cut, so a
        // short length can drop the key or part of the id.
        std::string text(120, '0');
        text.replace(18, 4, "ab81");
        text.replace(50, 4, "000a");
        text.replace(54, 4, "0014");
        text.replace(116, 2, key);
        return text.substr(0, length);
    }

    // Mode 1 advertisement: the id at 14, the key byte at 26.
    static std::string Mode1Text(const std::string& key) { return "0201061aff4c00ab81000a0014" + key + "c5000000"; }

    tarvo::LocationConfig m_saved;
};

} // namespace

TEST_F(BeaconMacTest, Mode2TakesTheFirstTwelveDigitsAndZeroesParts)
{
    struct Case {
        bool zeroPrefix, zeroMajor;
        const char* id;
    } cases[] = {
        {false, false, "0123456789AB"},
        {false, true, "0123000089AB"},
        {true, false, "0000456789AB"},
        {true, true, "0000000089AB"},
    };
    for (const Case& c : cases) {
        Flags(true, c.zeroPrefix, c.zeroMajor);  // mode 2 is never de-scrambled
        // The parts start at 0, 4 and 8 with four digits each; the prefix flag zeroes the first
        // and the major flag the second.
        EXPECT_EQ(c.id, LocationMath::GetBeaconMac("0123456789ABCDEF", 2)) << c.zeroPrefix << c.zeroMajor;
    }
    Flags(false, false, false);
    EXPECT_EQ("0123456789ab", LocationMath::GetBeaconMac("0123456789abcdef", 2));  // case kept
    EXPECT_EQ("01234567", LocationMath::GetBeaconMac("01234567", 2));              // third part empty
    EXPECT_EQ("012345678", LocationMath::GetBeaconMac("012345678", 2));            // third part cut short
    // The literal is split because \0 followed by 34 would be read as one octal escape. The length
    // is given because a plain C string would end at the zero byte.
    const std::string withZero("01\0" "3456789ABCD", 14);
    EXPECT_EQ(std::string("01\0" "3456789AB", 12), LocationMath::GetBeaconMac(withZero, 2));  // bytes, not C text
    EXPECT_EQ(std::string("01\0" "3456789AB", 12), LocationMath::GetBeaconMac(withZero.data(), withZero.size(), 2));
    EXPECT_EQ("", LocationMath::GetBeaconMac("0123456", 2));                       // third part beyond the end
}

TEST_F(BeaconMacTest, Mode1TakesTwelveDigitsAndIgnoresTheZeroingFlags)
{
    Flags(false, true, true);
    // Without de-scrambling the letters keep their case; with it the id is written anew from
    // bytes, in upper case.
    EXPECT_EQ("ab81000a0014", LocationMath::GetBeaconMac(Mode1Text("00"), 1));
    EXPECT_EQ("ab81", LocationMath::GetBeaconMac("0201061aff4c00ab81", 1));  // cut at the end
    EXPECT_EQ("", LocationMath::GetBeaconMac("0201061aff4c00", 1));
    EXPECT_EQ("", LocationMath::GetBeaconMac("0201061aff4c0", 1));

    Flags(true, true, true);
    // Mode 1 pairs with variant 0 of the mixing byte, while mode 0 pairs with variant 1.
    EXPECT_EQ("AB81000A0014", LocationMath::GetBeaconMac(Mode1Text(KeyFor(SITEPOS_BEACON_ID_MIX_0_HEX, 0x00)), 1));
    // Each byte is flipped by FF: AB becomes 54, 81 becomes 7E, 0A becomes F5 and 14 becomes EB.
    EXPECT_EQ("547EFFF5FFEB", LocationMath::GetBeaconMac(Mode1Text(KeyFor(SITEPOS_BEACON_ID_MIX_0_HEX, 0xFF)), 1));
    // The key byte must be there with both digits.
    EXPECT_EQ("", LocationMath::GetBeaconMac("0201061aff4c00ab81000a00140", 1));
    EXPECT_EQ("", LocationMath::GetBeaconMac("0201061aff4c00ab81000a0014", 1));
}

TEST_F(BeaconMacTest, Mode0JoinsThreePartsUpperCasedThenZeroes)
{
    struct Case {
        bool descramble, zeroPrefix, zeroMajor;
        unsigned mask;  // what the key byte mixes to
        const char* id;
    } cases[] = {
        {false, false, false, 0x00, "AB81000A0014"},
        {false, true, false, 0x00, "0000000A0014"},
        {false, false, true, 0x00, "AB8100000014"},
        {true, false, false, 0x00, "AB81000A0014"},
        {true, false, false, 0xFF, "547EFFF5FFEB"},
        {true, true, false, 0xFF, "0000FFF5FFEB"},  // zeroing follows the de-scrambling
        {true, true, true, 0x0F, "000000000F1B"},
    };
    // The order of steps shows in the rows with both a mask and a zeroing flag: zeroing first
    // would turn the prefix 0000 into FFFF under mask FF. With mask 0F the last part 0014 becomes
    // 0F1B.
    for (const Case& c : cases) {
        Flags(c.descramble, c.zeroPrefix, c.zeroMajor);
        EXPECT_EQ(c.id, LocationMath::GetBeaconMac(Mode0Text(KeyFor(SITEPOS_BEACON_ID_MIX_1_HEX, c.mask)), 0))
            << c.descramble << c.zeroPrefix << c.zeroMajor << c.mask;
    }
}

TEST_F(BeaconMacTest, ShortTextsAndOtherModesGiveTheEmptyText)
{
    Flags(false, false, false);
    // The second part starts at 50, beyond these 40 digits, so the whole id is dropped and not
    // just shortened.
    EXPECT_EQ("", LocationMath::GetBeaconMac(Mode0Text("00", 40), 0));
    // With de-scrambling off the key at 116 is not needed, so 56 digits are enough for a shortened
    // id.
    EXPECT_EQ("AB81000A00", LocationMath::GetBeaconMac(Mode0Text("00", 56), 0));  // third part cut
    Flags(true, false, false);
    EXPECT_EQ("", LocationMath::GetBeaconMac(Mode0Text("00", 117), 0));  // one key digit
    EXPECT_EQ("", LocationMath::GetBeaconMac(Mode0Text("00", 116), 0));  // no key digit
    EXPECT_EQ("", LocationMath::GetBeaconMac(Mode0Text("00", 100), 0));  // key beyond the end
    for (int mode : {-1, 3, 7}) {
        EXPECT_EQ("", LocationMath::GetBeaconMac(Mode0Text("00"), mode)) << mode;
    }
    EXPECT_EQ("", LocationMath::GetBeaconMac("", 0));
}

TEST(BeaconDescramblerTest, XorWithTheMixedKey)
{
    EXPECT_EQ(0, LocationMath::getDecodeKey(0x5A, 0x5A));
    EXPECT_EQ(0xFF, LocationMath::getDecodeKey(0x0F, 0xF0));
    unsigned char src[3] = {0x00, 0x7F, 0xFF};
    // Filled with 1 so that a byte left unwritten shows up.
    unsigned char dst[3] = {1, 1, 1};
    LocationMath::decode(src, 3, 0, dst);
    EXPECT_EQ(0, std::memcmp(src, dst, 3));
    // Byte by byte: 00 ^ 81 = 81, 7F ^ 81 = FE, FF ^ 81 = 7E.
    LocationMath::decode(src, 3, 0x81, dst);
    EXPECT_EQ((std::vector<unsigned char>{0x81, 0xFE, 0x7E}), std::vector<unsigned char>(dst, dst + 3));

    // The cast picks the overload that takes the mixing byte itself; a plain int is the number of
    // a variant. Here 0F ^ F0 = FF flips every bit.
    EXPECT_EQ("547E", LocationMath::decodeToStr("ab81", 0x0F, static_cast<unsigned char>(0xF0)));
    EXPECT_EQ("54", LocationMath::decodeToStr("ab8", 0x0F, static_cast<unsigned char>(0xF0)));  // whole bytes only
    EXPECT_EQ("", LocationMath::decodeToStr("", 0x0F, static_cast<unsigned char>(0xF0)));
    // Only variants 0 and 1 exist; other numbers give the empty text.
    EXPECT_EQ("", LocationMath::decodeToStr("AB81", 0x00, 2));
    EXPECT_EQ("", LocationMath::decodeToStr("AB81", 0x00, -1));
    const unsigned char mix0 = tarvo::settings::HexByte(SITEPOS_BEACON_ID_MIX_0_HEX, 0);
    const unsigned char mix1 = tarvo::settings::HexByte(SITEPOS_BEACON_ID_MIX_1_HEX, 0);
    // A key equal to the variant's own byte mixes to 0, which leaves the text as it was.
    EXPECT_EQ("AB81", LocationMath::decodeToStr("AB81", mix0, 0));
    EXPECT_EQ("AB81", LocationMath::decodeToStr("AB81", mix1, 1));
}
