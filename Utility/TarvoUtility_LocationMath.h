#ifndef TARVOUTILITY_LOCATIONMATH_H
#define TARVOUTILITY_LOCATIONMATH_H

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
};

} // namespace tarvo

#endif
