#include <gtest/gtest.h>

#include <cmath>

#include "Utility/TarvoUtility_LocationMath.h"

using tarvo::LocationMath;
using tarvo::Vector3;

TEST(LocationMathTest, BearingBetweenTwoPoints)
{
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
    const int any = LocationMath::getAngleByTwoPointInNorthEarth(0, nan, 0, nan);
    EXPECT_TRUE(any >= 0 && any <= 360);
}

TEST(LocationMathTest, Distance)
{
    EXPECT_EQ(LocationMath::distance(116.3, 39.9, 116.3, 39.9), 0.0);
    const double lat = LocationMath::distance(0, 0, 0, 1);
    const double lon = LocationMath::distance(0, 0, 1, 0);
    EXPECT_NEAR(lat, 111320, 10);
    EXPECT_NEAR(lon, 111600, 10);
    // On the equator the radius is the semi-major axis, lengthened east-west by 1.0025.
    EXPECT_NEAR(lon, 6378137.0 * M_PI / 180 * 1.0025, 1e-6);
    EXPECT_EQ(LocationMath::distance(116.3, 39.9, 116.31, 39.91), LocationMath::distance(116.31, 39.91, 116.3, 39.9));
    // East-west differences shrink with the cosine of the mean latitude.
    EXPECT_NEAR(LocationMath::distance(0, 60, 1, 60) / lon, 0.5, 0.01);
}

TEST(LocationMathTest, MoveByDistanceAndBearing)
{
    const Vector3<double> same = LocationMath::GetPositionByDistanceAngleEx(116.3, 39.9, 3, 0, 45);
    EXPECT_NEAR(same.x, 116.3, 1e-9);
    EXPECT_NEAR(same.y, 39.9, 1e-9);
    EXPECT_EQ(same.z, 3);

    const Vector3<double> east = LocationMath::GetPositionByDistanceAngleEx(116.3, 39.9, 1, 10, 90);
    EXPECT_GT(east.x, 116.3);
    EXPECT_NEAR(east.y, 39.9, 1e-9);
    EXPECT_NEAR(LocationMath::distance(116.3, 39.9, east.x, east.y), 10, 0.1);

    const Vector3<double> north = LocationMath::GetPositionByDistanceAngleEx(116.3, 39.9, 1, 10, 0);
    EXPECT_NEAR(north.x, 116.3, 1e-9);
    EXPECT_NEAR(north.y - 39.9, 10 / 6378137.0 * 180 / M_PI, 1e-9);
}

TEST(LocationMathTest, HexText)
{
    unsigned char* bytes = nullptr;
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

    const unsigned char high[] = {0x80, 0xF0, 0x7F, 0x00};
    EXPECT_EQ(LocationMath::bytesToHexString(high, 4), "80F07F00");
    EXPECT_EQ(LocationMath::bytesToHexString(high, 0), "");
    EXPECT_EQ(LocationMath::bytesToHexString(high, -3), "");
    EXPECT_EQ(LocationMath::intToHexChar(0), '0');
    EXPECT_EQ(LocationMath::intToHexChar(15), 'F');
}
