#include "Utility/TarvoUtility_LocationMath.h"

#include <cmath>

#include "Utility/TarvoUtility_Assert.h"
#include "Utility/TarvoUtility_Geodesy.h"
#include "Utility/TarvoUtility_Math.h"
#include "Utility/TarvoUtility_Matrix4x4.h"
#include "Utility/TarvoUtility_StringHelper.h"

namespace tarvo {

namespace {
// Written out rather than taken from TarvoMath: the results depend on these exact values.
const double kPi = 3.141592653589793;
const double kEarthRadius = 6378137.0;
} // namespace

int LocationMath::getAngleByTwoPoint(Vector3<double> a, Vector3<double> b)
{
    return getAngleByTwoPointInNorthEarth(a.x, b.x, a.y, b.y);
}

int LocationMath::getAngleByTwoPointInNorthEarth(double x1, double x2, double y1, double y2)
{
    double dx = x2 - x1;
    double dy = y2 - y1;
    double length = TarvoMath<double>::sqrt_(dx * dx + dy * dy);
    if (length == 0.0) {
        length = 1.0;
    }
    // acos_ clamps and maps NaN to pi, so a stays within [0, 360] for any input.
    double a = TarvoMath<double>::s_rad_to_deg * TarvoMath<double>::acos_(dy / length);
    if (dx < 0) {
        a = 360.0 - a;
    }
    return static_cast<int>(a);
}

Vector3<double> LocationMath::GetPositionByDistanceAngleEx(double const& lon, double const& lat, double const& z,
                                                           double const& distance, double const& angle)
{
    SphericalTransform transform;
    transform.CreateFromSphr(lon * TarvoMath<double>::s_deg_to_rad, lat * TarvoMath<double>::s_deg_to_rad,
                             kEarthRadius, 0, 0, 0, 1);
    Vector3<double> local(distance * std::sin(angle * kPi / 180.0), distance * std::cos(angle * kPi / 180.0), 0);
    Vector3<double> world = Matrix4x4<double>::TransformCoord(local, transform.GetLToWTransform_d());
    Vector3<double> sphr = SphericalCoords::FromGeocentric_d(world);
    return Vector3<double>(sphr.x * TarvoMath<double>::s_rad_to_deg, sphr.y * TarvoMath<double>::s_rad_to_deg, z);
}

double LocationMath::distance(double const& lon1, double const& lat1, double const& lon2, double const& lat2)
{
    const double a = 6378137.0;
    const double b = 6356752.0;
    const double k = 1.0025;
    double m = ((lat1 + lat2) / 2) * kPi / 180;
    double c = std::cos(m);
    double r2 = (a * b * kPi / 180 * kPi / 180) / ((a / b) * (1 - c * c) + (b / a) * c * c);
    double dx = c * (lon1 - lon2) * k;
    double dy = lat1 - lat2;
    return std::sqrt(r2 * (dx * dx + dy * dy));
}

int LocationMath::hexStringToBytes(std::string const& text, unsigned char** out)
{
    int n = static_cast<int>(text.size() / 2);
    unsigned char* bytes = new unsigned char[n > 0 ? n : 0];
    for (int i = 0; i < n; ++i) {
        char pair[3] = {text[2 * i], text[2 * i + 1], 0};
        bytes[i] = static_cast<unsigned char>(StringHelper::ToInt32X(pair) & 0xFF);
    }
    *out = bytes;
    return n;
}

std::string LocationMath::bytesToHexString(unsigned char const* bytes, int count)
{
    std::string text;
    if (bytes == nullptr || count <= 0) {
        return text;
    }
    text.reserve(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        text += intToHexChar(bytes[i] >> 4);
        text += intToHexChar(bytes[i] & 0x0F);
    }
    return text;
}

char LocationMath::intToHexChar(int value)
{
    TVO_ASSERT(value >= 0 && value < 16);
    return "0123456789ABCDEF"[value];
}

} // namespace tarvo
