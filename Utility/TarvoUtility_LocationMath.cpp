/*
 * Does two separate jobs: bearings, offsets and distances between geographic points, and cutting
 * beacon identifiers out of the hexadecimal text of an advertisement. An identifier is sliced at
 * offsets chosen by the mode, descrambled with a key byte from the same text if the configuration
 * asks for it, and in modes 0 and 2 partly replaced by zeros. Text too short for its mode gives an
 * empty string rather than an error. The switches come from the LocationConfig singleton at each
 * call, while the mix bytes are fixed at build time.
 */
#include "Utility/TarvoUtility_LocationMath.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "LocationEngine/Wayfix_CipherSettings.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "Utility/TarvoUtility_Assert.h"
#include "Utility/TarvoUtility_Geodesy.h"
#include "Utility/TarvoUtility_Math.h"
#include "Utility/TarvoUtility_Matrix4x4.h"
#include "Utility/TarvoUtility_StringHelper.h"

#if !defined(SITEPOS_BEACON_ID_MIX_0_HEX) || !defined(SITEPOS_BEACON_ID_MIX_1_HEX)
#error "beacon identifier settings missing: build through cmake/Settings.cmake"
#endif

namespace tarvo {

namespace {
// Written out rather than taken from TarvoMath: the results depend on these exact values.
const double kPi = 3.141592653589793;
const double kEarthRadius = 6378137.0;

// A part (start, length) of the advertisement text; cut at the end of the
// text, refused when it would start beyond it.
bool Slice(std::string_view text, size_t start, size_t length, std::string_view& part)
{
    // substr would throw for such a start. A start equal to the size passes and gives an empty
    // part.
    if (start > text.size()) {
        return false;
    }
    part = text.substr(start, length);
    return true;
}

// The key byte: two hexadecimal digits at start.
bool KeyByte(std::string_view text, size_t start, unsigned char& key)
{
    std::string_view digits;
    // Slice may cut the part short, so a lone digit at the end of the text has to be refused here.
    if (!Slice(text, start, 2, digits) || digits.size() < 2) {
        return false;
    }
    const char pair[3] = {digits[0], digits[1], 0};
    key = static_cast<unsigned char>(StringHelper::ToInt32X(pair) & 0xFF);
    return true;
}

std::string UpperCase(std::string text)
{
    for (char& c : text) {
        // toupper is undefined for negative values, which a plain char can hold, hence the
        // unsigned step.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// The three 4-digit parts of id modes 0 and 2.
bool ThreeParts(std::string_view text, const size_t (&starts)[3], std::string_view (&parts)[3])
{
    for (int i = 0; i < 3; ++i) {
        if (!Slice(text, starts[i], 4, parts[i])) {
            return false;
        }
    }
    return true;
}

// Three whole 4-character parts as one 12-character id. The parts meet in
// registers and are stored as 8 + 4 bytes, the widths a copy of the string
// reads them back with: narrower stores there would stall that read.
std::string JoinWhole(const char* first, const char* second, const char* third)
{
    // memcpy keeps the characters in order on any byte order and needs no alignment, but each
    // pointer must have 4 readable characters.
    uint32_t a;
    uint32_t b;
    uint32_t c;
    std::memcpy(&a, first, 4);
    std::memcpy(&b, second, 4);
    std::memcpy(&c, third, 4);
    unsigned char bytes[8];
    std::memcpy(bytes, &a, 4);
    std::memcpy(bytes + 4, &b, 4);
    uint64_t head;
    std::memcpy(&head, bytes, 8);
    char id[12];
    std::memcpy(id, &head, 8);
    std::memcpy(id + 8, &c, 4);
    return std::string(id, 12);
}

// The parts are at most 4 characters each: the id is put together on the
// stack and made a string once.
std::string JoinZeroed(const std::string_view (&parts)[3], const LocationConfig& config)
{
    const std::string_view zero("0000");
    // The third part is never zeroed. Zeroing also pads: a part cut to 2 characters becomes four
    // zeros.
    const std::string_view pieces[3] = {config.ZERO_BEACON_PREFIX ? zero : parts[0],
                                        config.ZERO_BEACON_MAJOR ? zero : parts[1], parts[2]};
    if (pieces[0].size() >= 4 && pieces[1].size() >= 4 && pieces[2].size() >= 4) {
        return JoinWhole(pieces[0].data(), pieces[1].data(), pieces[2].data());
    }
    // Room for three parts of 4; a longer part would overrun it.
    char id[12];
    size_t length = 0;
    for (const std::string_view& piece : pieces) {
        std::memcpy(id + length, piece.data(), piece.size());
        length += piece.size();
    }
    return std::string(id, length);
}

// The bytes of the text's whole hexadecimal pairs into out (room for
// size / 2); an odd last character is left out. Gives the count.
int HexPairsToBytes(const std::string& text, unsigned char* out)
{
    const int n = static_cast<int>(text.size() / 2);
    for (int i = 0; i < n; ++i) {
        char pair[3] = {text[2 * i], text[2 * i + 1], 0};
        out[i] = static_cast<unsigned char>(StringHelper::ToInt32X(pair) & 0xFF);
    }
    return n;
}

} // namespace

int LocationMath::getAngleByTwoPoint(Vector3<double> a, Vector3<double> b)
{
    return getAngleByTwoPointInNorthEarth(a.x, b.x, a.y, b.y);
}

int LocationMath::getAngleByTwoPointInNorthEarth(double x1, double x2, double y1, double y2)
{
    // Treats x and y as a flat plane and measures clockwise from north: north 0, east 90, south
    // 180. acos covers just half a turn, so a westward dx is mirrored, turning 90 into 270. The
    // result is cut to whole degrees.
    double dx = x2 - x1;
    double dy = y2 - y1;
    double length = TarvoMath<double>::sqrt_(dx * dx + dy * dy);
    // Coinciding points would divide 0 by 0; with length 1 they give acos(0), about 90 degrees.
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
    // The offset is laid out in the local frame at the start point, y along angle 0 and x along
    // angle 90, in the unit of the radius. It is then carried to world coordinates and back to
    // longitude and latitude. The height that results is dropped, and z is returned as passed.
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
    // The squared length of one degree at the middle latitude, between a at the equator and b at
    // the poles. At the equator its root is a * pi / 180, about 111319 m. The difference of
    // longitudes is not wrapped, so both points must lie on the same side of the 180 degree
    // meridian.
    double r2 = (a * b * kPi / 180 * kPi / 180) / ((a / b) * (1 - c * c) + (b / a) * c * c);
    double dx = c * (lon1 - lon2) * k;
    double dy = lat1 - lat2;
    return std::sqrt(r2 * (dx * dx + dy * dy));
}

int LocationMath::hexStringToBytes(std::string const& text, unsigned char** out)
{
    const size_t n = text.size() / 2;
    // The caller owns the array and must release it with delete[], also when the count is 0.
    unsigned char* bytes = new unsigned char[n];
    *out = bytes;
    return HexPairsToBytes(text, bytes);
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
    // bytesToHexString passes the high and low half of a byte, which keeps within this range.
    TVO_ASSERT(value >= 0 && value < 16);
    return "0123456789ABCDEF"[value];
}

std::string LocationMath::GetBeaconMac(std::string hexText, int mode)
{
    return GetBeaconMac(hexText.data(), hexText.size(), mode);
}

std::string LocationMath::GetBeaconMac(const char* hexText, size_t length, int mode)
{
    const LocationConfig& config = *Singleton<LocationConfig>::Instance();
    const std::string_view text = length == 0 ? std::string_view() : std::string_view(hexText, length);
    std::string_view parts[3];
    if (mode == 2) {
        if (text.size() >= 12) {
            // Straight from the text: the parts are whole.
            const char* zero = "0000";
            return JoinWhole(config.ZERO_BEACON_PREFIX ? zero : text.data(),
                             config.ZERO_BEACON_MAJOR ? zero : text.data() + 4, text.data() + 8);
        }
        static const size_t kStarts[3] = {0, 4, 8};
        if (!ThreeParts(text, kStarts, parts)) {
            return std::string();
        }
        // Fewer than 12 characters still give an id if the third part can start: 10 characters
        // give a 10-character id, 7 give an empty string.
        return JoinZeroed(parts, config);
    }
    if (mode == 1) {
        std::string_view id;
        if (!Slice(text, 14, 12, id)) {
            return std::string();
        }
        // This mode ignores the zeroing switches. Unscrambled text keeps its letter case, while
        // decodeToStr gives upper case.
        if (!config.DESCRAMBLE_BEACON_ID) {
            return std::string(id);
        }
        unsigned char key = 0;
        if (!KeyByte(text, 26, key)) {
            return std::string();
        }
        return decodeToStr(std::string(id), key, 0);
    }
    if (mode == 0) {
        static const size_t kStarts[3] = {18, 50, 54};
        if (!ThreeParts(text, kStarts, parts)) {
            return std::string();
        }
        unsigned char key = 0;
        // The key is read only when needed, so text that ends before offset 118 is refused just
        // with descrambling on.
        if (config.DESCRAMBLE_BEACON_ID && !KeyByte(text, 116, key)) {
            return std::string();
        }
        // Declared outside the loop because parts are views into these strings until JoinZeroed
        // has copied them.
        std::string changed[3];
        for (int i = 0; i < 3; ++i) {
            changed[i] = config.DESCRAMBLE_BEACON_ID ? decodeToStr(std::string(parts[i]), key, 1)
                                                     : UpperCase(std::string(parts[i]));
            parts[i] = changed[i];
        }
        return JoinZeroed(parts, config);
    }
    return std::string();
}

std::string LocationMath::decodeToStr(std::string hexPart, unsigned char key, int variant)
{
    static const unsigned char kMix[2] = {settings::HexByte(SITEPOS_BEACON_ID_MIX_0_HEX, 0),
                                          settings::HexByte(SITEPOS_BEACON_ID_MIX_1_HEX, 0)};
    if (variant != 0 && variant != 1) {
        return std::string();
    }
    // The unsigned char type of kMix selects the overload that takes the mix byte itself. An int
    // here would call this same function again.
    return decodeToStr(std::move(hexPart), key, kMix[variant]);
}

std::string LocationMath::decodeToStr(std::string hexPart, unsigned char key, unsigned char mix)
{
    // Identifier parts are short: their bytes stay on the stack, since this
    // runs for every sighting.
    unsigned char local[16];
    std::unique_ptr<unsigned char[]> heap;
    unsigned char* bytes = local;
    if (hexPart.size() / 2 > sizeof local) {
        heap.reset(new unsigned char[hexPart.size() / 2]);
        bytes = heap.get();
    }
    const int count = HexPairsToBytes(hexPart, bytes);
    // Decodes in place. With key 0x5A and mix 0x0F the combined key is 0x55, which turns "12AB"
    // into "47FE". An odd last digit is lost, so a part cut to 3 characters comes back as 2.
    decode(bytes, count, getDecodeKey(key, mix), bytes);
    return bytesToHexString(bytes, count);
}

unsigned char LocationMath::getDecodeKey(unsigned char a, unsigned char b)
{
    return static_cast<unsigned char>(a ^ b);
}

void LocationMath::decode(unsigned char* src, int length, unsigned char key, unsigned char* dst)
{
    if (src == nullptr || dst == nullptr) {
        return;
    }
    // Each byte depends on its own source byte alone, so src and dst may be the same buffer.
    // Running it twice with one key restores the input.
    for (int i = 0; i < length; ++i) {
        dst[i] = static_cast<unsigned char>(src[i] ^ key);
    }
}

} // namespace tarvo
