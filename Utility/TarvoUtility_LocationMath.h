#ifndef TARVOUTILITY_LOCATIONMATH_H
#define TARVOUTILITY_LOCATIONMATH_H

#include <cstddef>
#include <string>

#include "Utility/TarvoUtility_Vector3.h"

namespace tarvo {

// Operations on geographic positions in degrees (x = longitude, y = latitude)
// and the byte/hex conversions used for beacon identifiers.
class LocationMath {
public:
    static int getAngleByTwoPoint(Vector3<double> a, Vector3<double> b);
    // Bearing in whole degrees, clockwise from north; planar on raw degrees.
    static int getAngleByTwoPointInNorthEarth(double x1, double x2, double y1, double y2);

    static Vector3<double> GetPositionByDistanceAngleEx(double const& lon, double const& lat, double const& z,
                                                        double const& distance, double const& angle);

    static double distance(double const& lon1, double const& lat1, double const& lon2, double const& lat2);

    // *out receives a new[] buffer of the returned count (also when it is 0).
    static int hexStringToBytes(std::string const& text, unsigned char** out);
    static std::string bytesToHexString(unsigned char const* bytes, int count);
    static char intToHexChar(int value);

    // Beacon identifier cut out of an advertisement's hexadecimal text in id
    // mode 0, 1 or 2, de-scrambled and zeroed as the LocationConfig flags say.
    // Empty for any other mode and when a part or the key byte starts beyond
    // the end of the text or the key byte has fewer than two digits.
    static std::string GetBeaconMac(std::string hexText, int mode);
    // The same for length characters at hexText (null when length is 0).
    static std::string GetBeaconMac(const char* hexText, size_t length, int mode);
    // De-scrambles with the key byte and the mixing byte of variant 0 or 1
    // (deployment settings); empty for any other variant.
    static std::string decodeToStr(std::string hexPart, unsigned char key, int variant);
    // Every byte of the part XOR (key XOR mix), as upper-case hexadecimal.
    static std::string decodeToStr(std::string hexPart, unsigned char key, unsigned char mix);
    static unsigned char getDecodeKey(unsigned char a, unsigned char b);
    // dst[i] = src[i] XOR key; src and dst may be the same buffer.
    static void decode(unsigned char* src, int length, unsigned char key, unsigned char* dst);
};

} // namespace tarvo

#endif
