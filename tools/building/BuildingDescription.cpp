/*
 * Turns a JSON description of a building with beacons into a folder of positioning data and, when
 * it describes a walk, a simulated recording of that walk. WriteBuilding drives the work: it
 * parses the text, has ReadDescription fill a Description through a Reader that collects errors,
 * and only then converts and writes. LocalFrame links metres around the origin with degrees, so it
 * is built after the origin is read. Floors are indexes into Description::floors, which must be
 * read before whatever stands on a floor. The writers index, divide and cast on the strength of
 * the checks made while reading.
 */
#include "building/BuildingDescription.h"

#include <json/json.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "Utility/TarvoUtility_LocationMath.h"
#include "building/BuildingFiles.h"
#include "building/RecordingFile.h"

namespace sitepos_building {

namespace {

using sitepos_files::Bytes;

const double kGravity = 9.80665;
const int kSensorAccelerometer = 1;
const int kSensorOrientation = 3;
// Keeps the metres per degree of longitude, which shrink towards the poles, well above zero;
// BeaconMap divides by them.
const double kMaxLatitude = 85.0;
// The beacon map stores positions as 24-bit grid cells; a cell of 1e-7
// degree (about 1 cm) stays well below the reader's resolution of 1e-6.
const double kGridCell = 1e-7;
// 24 set bits, or 16777215: at 1e-7 degree a cell, the map spans at most about 1.6777 degrees each
// way.
const uint32_t kMaxGridCells = 0xFFFFFF;
const double kMarginMetres = 10.0;  // around the beacons, for the map and the default regions
const int kDefaultRegionType = 1;   // neither holds fixes nor blocks steps
const double kMaxWalkSeconds = 4 * 3600.0;
const size_t kMaxSightings = 2000000;  // of a walk: about 500 MB to hold
const long long kMaxStart = 1000000000000000LL;  // ms; later times come near the engine's limits
const char kModelName[] = "building";
const size_t kMaxDescriptionBytes = 64u * 1024 * 1024;
const int kMaxDepth = 1000;  // JSON nesting; a description needs five levels

// ---- reading the description

// Checked accessors. Every problem is kept as "member: reason", and reading
// goes on so that one run reports them all.
class Reader {
public:
    // A failure does not stop the reading, so the typed readers below return false or null and
    // leave their out argument untouched; a caller must not use the value then.
    void Fail(const std::string& where, const std::string& why) { m_errors.push_back(where + ": " + why); }
    bool Ok() const { return m_errors.empty(); }
    std::string Errors() const
    {
        std::string all;
        for (const std::string& e : m_errors) {
            all += (all.empty() ? "" : "\n") + e;
        }
        return all;
    }

    // An empty where stands for the root, whose members are named alone; deeper places join up, as
    // in "beacons[3].major".
    static std::string Path(const std::string& where, const char* name)
    {
        return where.empty() ? std::string(name) : where + "." + name;
    }
    static std::string Item(const std::string& where, Json::ArrayIndex i)
    {
        return where + "[" + std::to_string(i) + "]";
    }

    // The member, or null when it is absent (a failure when required).
    const Json::Value* Get(const Json::Value& object, const std::string& where, const char* name, bool required)
    {
        // jsoncpp allows isMember only on an object or null, hence the test before it. A member
        // holding JSON null counts as present and then fails the type check that follows. The
        // returned pointer leads into the parsed tree, so it is good only while that tree lives
        // unchanged.
        if (object.isObject() && object.isMember(name)) {
            return &object[name];
        }
        if (required) {
            Fail(Path(where, name), "missing");
        }
        return nullptr;
    }
    bool Number(const Json::Value& object, const std::string& where, const char* name, bool required, double low,
                double high, double& out)
    {
        const Json::Value* v = Get(object, where, name, required);
        if (v == nullptr) {
            return false;
        }
        // asDouble throws for a value that cannot be converted, such as an array, so isNumeric has
        // to be tested first.
        if (!v->isNumeric() || !std::isfinite(v->asDouble()) || v->asDouble() < low || v->asDouble() > high) {
            Fail(Path(where, name), "must be a number from " + Text(low) + " to " + Text(high));
            return false;
        }
        out = v->asDouble();
        return true;
    }
    // Goes through double, so 3.0 is taken as 3 and 3.5 is refused. Whole numbers are exact in a
    // double up to 2^53, and the largest limit used here, kMaxStart with 10^15, lies below that.
    // The final cast is unchecked: the caller must choose low and high so that they fit Int.
    template <class Int>
    bool Whole(const Json::Value& object, const std::string& where, const char* name, bool required, long long low,
               long long high, Int& out)
    {
        const Json::Value* v = Get(object, where, name, required);
        if (v == nullptr) {
            return false;
        }
        // A value that is not a number becomes NaN, for which each comparison below is false; the
        // negated condition then reports it together with fractions and values out of range.
        const double d = v->isNumeric() ? v->asDouble() : NAN;
        if (!(d == std::floor(d) && d >= static_cast<double>(low) && d <= static_cast<double>(high))) {
            Fail(Path(where, name),
                 "must be a whole number from " + std::to_string(low) + " to " + std::to_string(high));
            return false;
        }
        out = static_cast<Int>(d);
        return true;
    }
    bool String(const Json::Value& object, const std::string& where, const char* name, bool required,
                std::string& out)
    {
        const Json::Value* v = Get(object, where, name, required);
        if (v == nullptr) {
            return false;
        }
        if (!v->isString()) {
            Fail(Path(where, name), "must be a text");
            return false;
        }
        out = v->asString();
        return true;
    }
    // The array member; null when absent or not an array.
    const Json::Value* Array(const Json::Value& object, const std::string& where, const char* name, bool required)
    {
        const Json::Value* v = Get(object, where, name, required);
        if (v != nullptr && !v->isArray()) {
            Fail(Path(where, name), "must be an array");
            return nullptr;
        }
        return v;
    }
    // An array of count finite numbers.
    bool Numbers(const Json::Value& object, const std::string& where, const char* name, bool required,
                 unsigned count, std::vector<double>& out)
    {
        const Json::Value* v = Get(object, where, name, required);
        if (v == nullptr) {
            return false;
        }
        // The size is settled before any element is read, and ok ends the loop at the first bad
        // one, so a value that is not an array of the right length is never indexed.
        bool ok = v->isArray() && v->size() == count;
        for (unsigned i = 0; ok && i < count; ++i) {
            ok = (*v)[i].isNumeric() && std::isfinite((*v)[i].asDouble());
        }
        if (!ok) {
            Fail(Path(where, name), "must hold " + std::to_string(count) + " numbers");
            return false;
        }
        out.clear();
        for (unsigned i = 0; i < count; ++i) {
            out.push_back((*v)[i].asDouble());
        }
        return true;
    }

    // Six significant digits are enough for limits in messages: 0.05 stays 0.05 and four hours of
    // seconds print as 14400.
    static std::string Text(double v)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }

private:
    std::vector<std::string> m_errors;
};

// Holds its position twice. ReadPlace fills degrees and metres together, because the boxes in the
// beacon map and the fingerprint are made of degrees while signal strength follows from a distance
// in metres.
struct Beacon {
    std::string id;  // 12 upper-case hexadecimal digits
    int floor = 0;
    uint16_t major = 0;
    uint16_t minor = 0;
    // Copied into the beacon map unchanged; 1 applies when the description gives no kind.
    uint8_t kind = 1;
    double lon = 0;
    double lat = 0;
    double east = 0;  // metres, for the path-loss model
    double north = 0;
    // Empty means that the beacon is no check point, and CheckPointsJson leaves it out.
    std::string checkPoint;
};

// Serves both the regions and the triggers; name and desc are read for triggers only and stay
// empty otherwise.
struct Region {
    int floor = 0;
    int id = 0;
    int type = 0;
    double west = 0, south = 0, east = 0, north = 0;  // metres
    std::string name;
    std::string desc;
};

struct SurveyWay {
    int floor = 0;
    std::vector<std::pair<double, double>> points;  // metres
};

struct Waypoint {
    int floor = 0;
    double east = 0;
    double north = 0;
    double pause = 0;    // seconds standing after arriving
    double seconds = 0;  // duration of the leg reaching it; 0: distance / speed
};

// The initial values are the defaults: ReadWalk replaces one only when the description gives a
// valid member. Start and the periods are in milliseconds, speed is in metres per second and
// cadence in gait cycles per second.
struct Walk {
    // Tells a description without a walk from one that leaves its options at the defaults; it
    // decides whether the recording and the JSON lines are written.
    bool given = false;
    int record = 1;
    long long start = 1767268800000LL;
    std::vector<Waypoint> route;
    double speed = 1.2;
    double cadence = 1.8;
    double swing = 6.0;
    int scanPeriod = 1000;
    int heardRssi = -95;
    int rssiNoise = 3;
    uint32_t seed = 1;
    int accelerometerPeriod = 50;
    int orientationPeriod = 200;
};

struct Description {
    std::string buildingId;
    uint64_t buildingNumber = 0;
    double originLon = 0;
    double originLat = 0;
    std::string osName = "android";
    // The position in this list is the floor number used by beacons, regions, survey ways and
    // waypoints.
    std::vector<std::string> floors;
    std::vector<Beacon> beacons;
    std::vector<Region> regions;
    std::vector<Region> triggers;
    // Starts as an empty object, so that a description without parameters is written as {} and not
    // as null.
    Json::Value parameters{Json::objectValue};
    double surveyEvery = 0;
    std::vector<SurveyWay> survey;
    Walk walk;
};

// Major 1 and minor 258 give "AB8100010102". The 16-bit types keep both parts at four digits, so
// the id has 12 characters, which other functions here cut up by position.
std::string BeaconId(uint16_t major, uint16_t minor)
{
    char text[16];
    std::snprintf(text, sizeof text, "AB81%04X%04X", major, minor);
    return text;
}

bool ReadBuildingId(Reader& r, const Json::Value& root, Description& d)
{
    const Json::Value* v = r.Get(root, "", "buildingId", true);
    if (v == nullptr) {
        return false;
    }
    // Digits only: the id names the building's folder and is a number in the beacon map.
    std::string text;
    if (v->isString()) {
        text = v->asString();
    } else if (v->isUInt64()) {
        text = std::to_string(v->asUInt64());
    }
    // strtoull signals an overflow through errno and does not clear it on success, hence the
    // reset. It would also accept leading spaces and a sign, which the search for other characters
    // than digits refuses.
    errno = 0;
    char* end = nullptr;
    const unsigned long long n = text.empty() ? 0 : std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || errno != 0 ||
        end != text.c_str() + text.size()) {
        r.Fail("buildingId", "must be a whole number of at most 19 digits (as a number or a text of digits)");
        return false;
    }
    // The text is kept as given, so "007" names the folder 007 while the number in the beacon map
    // is 7.
    d.buildingId = text;
    d.buildingNumber = n;
    return true;
}

void ReadFloors(Reader& r, const Json::Value& root, Description& d)
{
    const Json::Value* floors = r.Array(root, "", "floors", true);
    if (floors == nullptr) {
        return;
    }
    if (floors->empty() || floors->size() > 255) {
        r.Fail("floors", "must name 1 to 255 floors");
    }
    // RegionsJson uses the floor name as a member key, so two floors of one name would run
    // together into one member.
    std::set<std::string> names;
    for (Json::ArrayIndex i = 0; i < floors->size(); ++i) {
        const Json::Value& f = (*floors)[i];
        const std::string name = f.isString() ? f.asString() : std::string();
        if (name.empty()) {
            r.Fail(Reader::Item("floors", i), "must be a floor name (a non-empty text)");
        } else if (name == "configSet") {
            r.Fail(Reader::Item("floors", i), "\"configSet\" is a reserved name in the region files");
        } else if (!names.insert(name).second) {
            r.Fail(Reader::Item("floors", i), "the name \"" + name + "\" is given twice");
        }
        // Added even after a failure, so that entry i remains floor i and later floor checks do
        // not report errors that merely follow from this one.
        d.floors.push_back(name);
    }
}

bool ReadFloor(Reader& r, const Json::Value& v, const std::string& where, const Description& d, int& floor)
{
    if (d.floors.empty()) {
        return false;  // "floors" itself is reported
    }
    // The upper limit is the last index: with three floors, 0 to 2 are taken.
    return r.Whole(v, where, "floor", true, 0, static_cast<long long>(d.floors.size()) - 1, floor);
}

// Position of a beacon: "at" metres east and north, or "lonLat" degrees.
bool ReadPlace(Reader& r, const Json::Value& v, const std::string& where, const LocalFrame& frame, Beacon& b)
{
    const bool hasAt = v.isObject() && v.isMember("at");
    const bool hasLonLat = v.isObject() && v.isMember("lonLat");
    // Equal flags mean that both forms are given or neither, and in both cases the position is not
    // settled.
    if (hasAt == hasLonLat) {
        r.Fail(where, "needs either \"at\" [east, north] in metres or \"lonLat\" [longitude, latitude]");
        return false;
    }
    std::vector<double> p;
    if (!r.Numbers(v, where, hasAt ? "at" : "lonLat", true, 2, p)) {
        return false;
    }
    if (hasAt) {
        b.east = p[0];
        b.north = p[1];
        b.lon = frame.Lon(p[0]);
        b.lat = frame.Lat(p[1]);
    } else {
        b.lon = p[0];
        b.lat = p[1];
        // The reverse of the conversion above: degrees from the frame's zero point, times the
        // metres in one degree. Both forms thus leave the beacon with degrees and metres that
        // agree.
        b.east = (p[0] - frame.Lon(0)) * frame.MetresPerDegreeLon();
        b.north = (p[1] - frame.Lat(0)) * frame.MetresPerDegreeLat();
    }
    // Tested after the conversion, so an "at" offset that leads out of the range is caught as
    // well. The negated form also refuses NaN.
    if (!(std::fabs(b.lat) <= kMaxLatitude && std::fabs(b.lon) <= 180.0)) {
        r.Fail(Reader::Path(where, hasAt ? "at" : "lonLat"),
               "lies outside longitude -180..180 and latitude -85..85");
        return false;
    }
    return true;
}

void ReadBeacons(Reader& r, const Json::Value& root, const LocalFrame& frame, Description& d)
{
    const Json::Value* list = r.Array(root, "", "beacons", true);
    if (list == nullptr) {
        return;
    }
    // The upper limit keeps the beacon indexes given out in Fingerprints within uint16_t: 65535
    // beacons are numbered 0 to 65534.
    if (list->empty() || list->size() > 65535) {
        r.Fail("beacons", "must hold 1 to 65535 beacons");
    }
    std::map<std::string, std::string> seen;
    for (Json::ArrayIndex i = 0; i < list->size(); ++i) {
        const Json::Value& v = (*list)[i];
        const std::string where = Reader::Item("beacons", i);
        if (!v.isObject()) {
            r.Fail(where, "must be an object");
            continue;
        }
        Beacon b;
        // In the lines below ok stands last, after the call. Put first, it would skip the call
        // once something had failed, and the further problems of this beacon would stay
        // unreported.
        bool ok = ReadFloor(r, v, where, d, b.floor);
        ok = r.Whole(v, where, "major", true, 0, 65535, b.major) && ok;
        ok = r.Whole(v, where, "minor", true, 0, 65535, b.minor) && ok;
        ok = ReadPlace(r, v, where, frame, b) && ok;
        if (v.isMember("kind")) {
            ok = r.Whole(v, where, "kind", true, 0, 255, b.kind) && ok;
        }
        if (v.isMember("checkPoint")) {
            ok = r.String(v, where, "checkPoint", true, b.checkPoint) && ok;
        }
        if (!ok) {
            continue;
        }
        b.id = BeaconId(b.major, b.minor);
        // The id depends on major and minor alone, so two beacons clash even on different floors.
        // The map keeps the place of the first one for the message.
        const auto earlier = seen.emplace(b.id, where);
        if (!earlier.second) {
            r.Fail(where, "has the same major and minor as " + earlier.first->second);
            continue;
        }
        d.beacons.push_back(b);
    }
}

// Reads either list; both are optional, and a null list ends the loop before its first turn.
// Entries with a problem are left out of out, but their failure in r makes ReadDescription return
// false, so a shortened list does not reach a file.
void ReadRegions(Reader& r, const Json::Value& root, const char* name, bool named, Description& d,
                 std::vector<Region>& out)
{
    const Json::Value* list = r.Array(root, "", name, false);
    for (Json::ArrayIndex i = 0; list != nullptr && i < list->size(); ++i) {
        const Json::Value& v = (*list)[i];
        const std::string where = Reader::Item(name, i);
        if (!v.isObject()) {
            r.Fail(where, "must be an object");
            continue;
        }
        Region region;
        std::vector<double> box;
        bool ok = ReadFloor(r, v, where, d, region.floor);
        ok = r.Whole(v, where, "id", true, 0, 2147483647, region.id) && ok;
        ok = r.Whole(v, where, "type", true, -2147483647, 2147483647, region.type) && ok;
        if (r.Numbers(v, where, "box", true, 4, box)) {
            region.west = box[0];
            region.south = box[1];
            region.east = box[2];
            region.north = box[3];
            // The comparisons are strict: a box without width or height is refused, as is one with
            // its sides swapped.
            if (!(box[0] < box[2] && box[1] < box[3])) {
                r.Fail(Reader::Path(where, "box"), "must be [west, south, east, north] with west < east and south < north");
                ok = false;
            }
        } else {
            ok = false;
        }
        if (named) {
            ok = r.String(v, where, "name", true, region.name) && ok;
            if (v.isMember("desc")) {
                ok = r.String(v, where, "desc", true, region.desc) && ok;
            }
        }
        if (ok) {
            out.push_back(region);
        }
    }
}

void ReadParameters(Reader& r, const Json::Value& root, Description& d)
{
    const Json::Value* parameters = r.Get(root, "", "parameters", false);
    if (parameters == nullptr) {
        return;
    }
    if (!parameters->isObject()) {
        r.Fail("parameters", "must be an object of numbers by parameter key");
        return;
    }
    for (const std::string& key : parameters->getMemberNames()) {
        const Json::Value& v = (*parameters)[key];
        // The one text parameter: the check-point strategy of mode "ble_cp_fusion" (the engine also reads its old spelling).
        if (key == "LOCATION_ALGORITHM" || key == "LOCATION_ALGRITHM") {
            if (!v.isString() || (v.asString() != "ble_cp" && v.asString() != "ble_cp_tri")) {
                r.Fail("parameters." + key, "must be \"ble_cp\" or \"ble_cp_tri\"");
                continue;
            }
        } else if (!v.isNumeric() || !std::isfinite(v.asDouble())) {
            r.Fail("parameters." + key, "must be a number");
            continue;
        }
        // Stored as the JSON value itself, so a whole number is written back as a whole number.
        // Keys are not compared with a list of known ones but passed on as given.
        d.parameters[key] = v;
    }
}

void ReadSurvey(Reader& r, const Json::Value& root, Description& d)
{
    const Json::Value* survey = r.Get(root, "", "survey", false);
    if (survey == nullptr) {
        return;
    }
    if (!survey->isObject()) {
        r.Fail("survey", "must be an object with \"every\" and \"ways\"");
        return;
    }
    // While this member is missing or wrong, surveyEvery is still 0 and the loop below would
    // divide by it; hasEvery therefore guards the loop.
    const bool hasEvery = r.Number(*survey, "survey", "every", true, 0.1, 1000.0, d.surveyEvery);
    const Json::Value* ways = r.Array(*survey, "survey", "ways", true);
    size_t points = 0;
    for (Json::ArrayIndex i = 0; hasEvery && ways != nullptr && i < ways->size(); ++i) {
        const Json::Value& w = (*ways)[i];
        const std::string where = Reader::Item("survey.ways", i);
        SurveyWay way;
        std::vector<double> from;
        std::vector<double> to;
        bool ok = ReadFloor(r, w, where, d, way.floor);
        ok = r.Numbers(w, where, "from", true, 2, from) && ok;
        ok = r.Numbers(w, where, "to", true, 2, to) && ok;
        if (!ok) {
            continue;
        }
        const double length = std::hypot(to[0] - from[0], to[1] - from[1]);
        // The small addition makes up for rounding in the division: 0.3 / 0.1 comes out just below
        // 3 and would otherwise lose its last point.
        const double steps = std::floor(length / d.surveyEvery + 1e-9);
        // Compared as a double, before the cast to int below, which a very large count would
        // overflow.
        if (steps > 100000) {
            r.Fail(where, "has more than 100000 survey points; survey.every is too small for its length");
            continue;
        }
        for (int k = 0; k <= static_cast<int>(steps); ++k) {
            // A way of 10 m with every 3 has steps = 3, so f runs 0, 0.3, 0.6, 0.9 and the points
            // lie at 0, 3, 6 and 9 m; the last metre holds none. A way shorter than every keeps
            // the single point at "from", and the test on steps spares a way of no length the
            // division by zero.
            const double f = steps > 0 ? k * d.surveyEvery / length : 0.0;
            way.points.emplace_back(from[0] + (to[0] - from[0]) * f, from[1] + (to[1] - from[1]) * f);
        }
        points += way.points.size();
        d.survey.push_back(way);
    }
    // Each surveyed point holds its readings in one file; the file counts ways and points in 16 and 32 bits.
    if (points > 1000000) {
        r.Fail("survey", "gives more than 1000000 points");
    }
}

void ReadWalk(Reader& r, const Json::Value& root, Description& d)
{
    const Json::Value* walk = r.Get(root, "", "walk", false);
    if (walk == nullptr) {
        return;
    }
    if (!walk->isObject()) {
        r.Fail("walk", "must be an object");
        return;
    }
    Walk& w = d.walk;
    w.given = true;
    const Json::Value& v = *walk;
    // Members that are absent keep the defaults of Walk. So do those with a wrong value, since the
    // readers write only on success; the duration sum below can therefore divide by w.speed even
    // after an error.
    const auto optional = [&](const char* name) { return v.isMember(name); };
    if (optional("record")) r.Whole(v, "walk", "record", true, 1, 1000, w.record);
    if (optional("start")) r.Whole(v, "walk", "start", true, 0, kMaxStart, w.start);
    if (optional("speed")) r.Number(v, "walk", "speed", true, 0.05, 20.0, w.speed);
    if (optional("cadence")) r.Number(v, "walk", "cadence", true, 0.0, 10.0, w.cadence);
    if (optional("swing")) r.Number(v, "walk", "swing", true, 0.0, 50.0, w.swing);
    // The lower limits of this and the other two periods matter beyond plausibility: WriteWalk
    // takes the time modulo each of them, so none may be 0.
    if (optional("scanPeriod")) r.Whole(v, "walk", "scanPeriod", true, 100, 60000, w.scanPeriod);
    if (optional("heardRssi")) r.Whole(v, "walk", "heardRssi", true, -150, 0, w.heardRssi);
    if (optional("rssiNoise")) r.Whole(v, "walk", "rssiNoise", true, 0, 30, w.rssiNoise);
    if (optional("seed")) r.Whole(v, "walk", "seed", true, 0, 4294967295LL, w.seed);
    if (optional("accelerometerPeriod")) r.Whole(v, "walk", "accelerometerPeriod", true, 5, 60000, w.accelerometerPeriod);
    if (optional("orientationPeriod")) r.Whole(v, "walk", "orientationPeriod", true, 5, 60000, w.orientationPeriod);
    const Json::Value* route = r.Array(v, "walk", "route", true);
    if (route == nullptr) {
        return;
    }
    if (route->size() < 2) {
        r.Fail("walk.route", "needs at least two points");
    }
    // Adds up the duration by the same rule as Route: a leg's own seconds if given, else its
    // length over the speed, plus the pauses. The two must stay alike, or the limit below no
    // longer bounds the loop in WriteWalk. From (0, 0) to (12, 0) at 1.2 m/s with a pause of 5
    // there, the sum is 10 + 5 = 15 s.
    double seconds = 0;
    for (Json::ArrayIndex i = 0; i < route->size(); ++i) {
        const Json::Value& p = (*route)[i];
        const std::string where = Reader::Item("walk.route", i);
        Waypoint point;
        std::vector<double> at;
        bool ok = ReadFloor(r, p, where, d, point.floor);
        ok = r.Numbers(p, where, "at", true, 2, at) && ok;
        if (p.isObject() && p.isMember("pause")) {
            ok = r.Number(p, where, "pause", true, 0.0, kMaxWalkSeconds, point.pause) && ok;
        }
        if (p.isObject() && p.isMember("seconds")) {
            ok = r.Number(p, where, "seconds", true, 0.0, kMaxWalkSeconds, point.seconds) && ok;
        }
        if (!ok) {
            continue;
        }
        point.east = at[0];
        point.north = at[1];
        // No leg leads to the first point, so its "seconds" is checked but adds nothing, while its
        // pause does count.
        if (!w.route.empty()) {
            const Waypoint& a = w.route.back();
            seconds += point.seconds > 0 ? point.seconds : std::hypot(point.east - a.east, point.north - a.north) / w.speed;
        }
        seconds += point.pause;
        w.route.push_back(point);
    }
    if (seconds > kMaxWalkSeconds) {
        r.Fail("walk", "lasts " + Reader::Text(seconds) + " s; a walk lasts at most " + Reader::Text(kMaxWalkSeconds) +
                           " s");
    }
}

bool ReadDescription(const Json::Value& root, Description& d, std::string& error)
{
    // The results of most readers are ignored here because r keeps their failures. When this
    // function returns false, d may be partly filled and must not be written out.
    Reader r;
    ReadBuildingId(r, root, d);
    std::vector<double> origin;
    bool hasOrigin = r.Numbers(root, "", "origin", true, 2, origin);
    if (hasOrigin && !(std::fabs(origin[0]) <= 180.0 && std::fabs(origin[1]) <= kMaxLatitude)) {
        r.Fail("origin", "must be [longitude, latitude] with longitude -180..180 and latitude -85..85");
        hasOrigin = false;
    }
    if (hasOrigin) {
        d.originLon = origin[0];
        d.originLat = origin[1];
    }
    if (root.isMember("osName")) {
        r.String(root, "", "osName", true, d.osName);
    }
    ReadFloors(r, root, d);
    ReadParameters(r, root, d);
    // Without a valid origin the beacons are still checked, at origin (0, 0).
    ReadBeacons(r, root, LocalFrame(d.originLon, d.originLat), d);
    ReadRegions(r, root, "regions", false, d, d.regions);
    ReadRegions(r, root, "triggers", true, d, d.triggers);
    ReadSurvey(r, root, d);
    ReadWalk(r, root, d);
    error = r.Errors();
    return r.Ok();
}

// ---- writing the building

std::string JsonText(const Json::Value& v)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    // 12 digits: about 0.1 mm in the coordinates, and 0.67 stays 0.67.
    builder["precision"] = 12;
    return Json::writeString(builder, v) + "\n";
}

// Starts inside out, so that the first Add sets all four sides; without any Add it stays infinite
// and is of no use in a file. The unit is the caller's choice: degrees in BeaconMap and
// Fingerprints, metres in DefaultRegions.
struct Extent {
    double west = INFINITY, south = INFINITY, east = -INFINITY, north = -INFINITY;
    void Add(double x, double y)
    {
        west = std::min(west, x);
        east = std::max(east, x);
        south = std::min(south, y);
        north = std::max(north, y);
    }
    void Grow(double by)
    {
        west -= by;
        south -= by;
        east += by;
        north += by;
    }
};

// The beacons' extent plus a margin, in cells of at most kGridCell degree.
bool BeaconMap(const Description& d, const LocalFrame& frame, sitepos_files::BeaconMapFile& map, std::string& error)
{
    Extent e;
    for (const Beacon& b : d.beacons) {
        e.Add(b.lon, b.lat);
    }
    // The margin also keeps both spans above zero, and the grid positions below divide by them. A
    // single beacon still gets a box of 20 m by 20 m, which in latitude is about 0.00018 degree or
    // some 1800 cells.
    map.west = e.west - kMarginMetres / frame.MetresPerDegreeLon();
    map.east = e.east + kMarginMetres / frame.MetresPerDegreeLon();
    map.south = e.south - kMarginMetres / frame.MetresPerDegreeLat();
    map.north = e.north + kMarginMetres / frame.MetresPerDegreeLat();
    const double columns = std::ceil((map.east - map.west) / kGridCell);
    const double rows = std::ceil((map.north - map.south) / kGridCell);
    if (columns > kMaxGridCells || rows > kMaxGridCells) {
        // The spread the map takes is its span less the margins, rounded down
        // so that a spread as large as the one named is taken.
        const auto most = [](double margins) { return std::floor((kMaxGridCells * kGridCell - margins) * 1e4) / 1e4; };
        // In latitude, the full span of 1.6777215 degrees less about 0.00018 for the two margins
        // is 1.67754, which is named as 1.6775.
        const double mostLon = most(2 * kMarginMetres / frame.MetresPerDegreeLon());
        const double mostLat = most(2 * kMarginMetres / frame.MetresPerDegreeLat());
        char text[240];
        std::snprintf(text, sizeof text,
                      "beacons: spread over %.4f degrees of longitude and %.4f of latitude; the beacon map holds "
                      "at most %.4f degrees of longitude and %.4f of latitude (about %.0f km in each)",
                      e.east - e.west, e.north - e.south, mostLon, mostLat,
                      std::floor(mostLat * frame.MetresPerDegreeLat() / 1000.0));
        error = text;
        return false;
    }
    map.buildingId = d.buildingNumber;
    map.gridColumns = static_cast<uint64_t>(columns);
    map.gridRows = static_cast<uint64_t>(rows);
    // Floors without beacons get an entry too, because b.floor is used as an index into this list.
    map.floors.resize(d.floors.size());
    for (const Beacon& b : d.beacons) {
        sitepos_files::PsfBeacon record;
        for (size_t i = 0; i < 6; ++i) {
            // Takes two hexadecimal digits for each byte: "AB8100010102" becomes AB 81 00 01 01
            // 02.
            record.id[i] = static_cast<uint8_t>(std::stoul(b.id.substr(2 * i, 2), nullptr, 16));
        }
        record.kind = b.kind;
        // The beacon's share of the span, scaled to the number of cells. The margin puts the
        // beacon inside the box, so the share lies between 0 and 1, and the column and row limits
        // above keep the result within 24 bits.
        record.gridX = static_cast<uint32_t>(std::llround((b.lon - map.west) / (map.east - map.west) * columns));
        record.gridY = static_cast<uint32_t>(std::llround((b.lat - map.south) / (map.north - map.south) * rows));
        map.floors[static_cast<size_t>(b.floor)].beacons.push_back(record);
    }
    return true;
}

// Puts value on a scale of 0 to 10000 between min and max: 1 between 0 and 4 gives 2500. When min
// equals max, as with a single beacon, the result is 0 and no division takes place. The clamp
// keeps the cast within range.
uint16_t Quantize(double value, double min, double max)
{
    const double q = max > min ? std::lround((value - min) / (max - min) * 10000.0) : 0.0;
    return static_cast<uint16_t>(std::min(10000.0, std::max(0.0, q)));
}

// Beacons by floor, each scoring for its own floor; readings of the
// path-loss model at every surveyed point.
sitepos_files::FingerprintFile Fingerprints(const Description& d, const LocalFrame& frame)
{
    sitepos_files::FingerprintFile file;
    Extent beacons;
    for (const Beacon& b : d.beacons) {
        beacons.Add(b.lon, b.lat);
    }
    Extent points;
    for (const SurveyWay& way : d.survey) {
        for (const auto& p : way.points) {
            points.Add(frame.Lon(p.first), frame.Lat(p.second));
        }
    }
    // Without survey ways the points' box is still infinite, so the beacons' box stands in for it.
    if (d.survey.empty()) {
        points = beacons;
    }
    file.beaconMinLon = beacons.west;
    file.beaconMinLat = beacons.south;
    file.beaconMaxLon = beacons.east;
    file.beaconMaxLat = beacons.north;
    file.pointMinLon = points.west;
    file.pointMinLat = points.south;
    file.pointMaxLon = points.east;
    file.pointMaxLat = points.north;
    file.minRssi = -100;
    file.maxRssi = 0;
    file.floors.resize(d.floors.size());
    file.surveyFloorCount = d.survey.empty() ? 0 : -1;

    // Beacon indexes of the file run over the floors in order.
    std::vector<uint16_t> fileIndex(d.beacons.size());
    uint16_t next = 0;
    for (size_t floor = 0; floor < d.floors.size(); ++floor) {
        for (size_t i = 0; i < d.beacons.size(); ++i) {
            const Beacon& b = d.beacons[i];
            if (static_cast<size_t>(b.floor) != floor) {
                continue;
            }
            file.floors[floor].beacons.push_back(sitepos_files::FptBeacon{
                Quantize(b.lon, beacons.west, beacons.east), Quantize(b.lat, beacons.south, beacons.north), 0xAB81,
                b.major, b.minor, -59});
            fileIndex[i] = next++;
            file.scores.push_back(sitepos_files::FptScore{fileIndex[i], {{static_cast<int16_t>(floor), 10}}});
        }
    }
    for (const SurveyWay& way : d.survey) {
        sitepos_files::FptWay out;
        for (const auto& p : way.points) {
            std::vector<std::pair<int, uint16_t>> heard;  // rssi, file index
            for (size_t i = 0; i < d.beacons.size(); ++i) {
                const Beacon& b = d.beacons[i];
                const int rssi = sitepos_files::PathLossRssi(std::hypot(b.east - p.first, b.north - p.second),
                                                             std::abs(b.floor - way.floor));
                // Besides dropping weak beacons, this limit makes h.first + 100 below at least 5,
                // so the cast to an unsigned type cannot wrap.
                if (rssi >= -95) {
                    heard.emplace_back(rssi, fileIndex[i]);
                }
            }
            // The strongest come first. A stable sort leaves beacons of equal strength in the
            // order of the description, so the cut at 255 and the written file do not depend on
            // the library's sorting.
            std::stable_sort(heard.begin(), heard.end(),
                             [](const std::pair<int, uint16_t>& a, const std::pair<int, uint16_t>& b) {
                                 return a.first > b.first;
                             });
            // A point holds at most 255 readings: the strongest.
            heard.resize(std::min<size_t>(heard.size(), 255));
            sitepos_files::FptPoint point{Quantize(frame.Lon(p.first), points.west, points.east),
                                          Quantize(frame.Lat(p.second), points.south, points.north), 0, {}};
            for (const auto& h : heard) {
                point.readings.push_back(sitepos_files::FptReading{h.second, static_cast<uint16_t>(h.first + 100)});
            }
            out.points.push_back(point);
        }
        file.floors[static_cast<size_t>(way.floor)].ways.push_back(out);
    }
    return file;
}

// Lists the four corners counter-clockwise from the south-west, each as longitude and latitude,
// without repeating the first at the end. The outer array holds just this one ring.
Json::Value Ring(const LocalFrame& frame, const Region& r)
{
    const double w = frame.Lon(r.west);
    const double e = frame.Lon(r.east);
    const double s = frame.Lat(r.south);
    const double n = frame.Lat(r.north);
    Json::Value ring(Json::arrayValue);
    for (const auto& corner : {std::make_pair(w, s), std::make_pair(e, s), std::make_pair(e, n), std::make_pair(w, n)}) {
        Json::Value position(Json::arrayValue);
        position.append(corner.first);
        position.append(corner.second);
        ring.append(position);
    }
    Json::Value rings(Json::arrayValue);
    rings.append(ring);
    return rings;
}

// A region file: one root member per floor that has regions.
std::string RegionsJson(const Description& d, const LocalFrame& frame, const std::vector<Region>& regions, bool named)
{
    // An object from the start, so that an empty list, as with a description without triggers, is
    // written as {}.
    Json::Value root(Json::objectValue);
    for (const Region& r : regions) {
        // The member is created by the first region of a floor and found again by the later ones,
        // which set floorNumber to the same value and add to the same features.
        Json::Value& floor = root[d.floors[static_cast<size_t>(r.floor)]]["geofences"];
        floor["floorNumber"] = r.floor;
        Json::Value feature;
        feature["properties"]["id"] = r.id;
        feature["properties"]["type"] = r.type;
        // Without names of their own, regions are called after their id, such as r7 for id 7.
        feature["properties"]["name"] = named ? r.name : "r" + std::to_string(r.id);
        if (named) {
            feature["properties"]["descriptio"] = r.desc;
        }
        feature["geometry"]["coordinates"] = Ring(frame, r);
        floor["features"].append(feature);
    }
    return JsonText(root);
}

// One region per floor over everything the description places, when it gives none.
std::vector<Region> DefaultRegions(const Description& d)
{
    // Collected in metres, as Region keeps its sides in metres and Ring converts them later.
    Extent e;
    for (const Beacon& b : d.beacons) {
        e.Add(b.east, b.north);
    }
    for (const SurveyWay& way : d.survey) {
        for (const auto& p : way.points) {
            e.Add(p.first, p.second);
        }
    }
    for (const Waypoint& p : d.walk.route) {
        e.Add(p.east, p.north);
    }
    // Gives the box a size even if it holds only one place: a lone beacon ends up in a region of
    // 20 m by 20 m.
    e.Grow(kMarginMetres);
    std::vector<Region> regions;
    for (size_t floor = 0; floor < d.floors.size(); ++floor) {
        Region r;
        r.floor = static_cast<int>(floor);
        // Ids start at 1: floor 0 gets region 1, floor 1 gets region 2.
        r.id = static_cast<int>(floor) + 1;
        r.type = kDefaultRegionType;
        r.west = e.west;
        r.south = e.south;
        r.east = e.east;
        r.north = e.north;
        regions.push_back(r);
    }
    return regions;
}

std::string DeviceConfigJson(const Description& d)
{
    Json::Value root;
    Json::Value& set = root["configSet"];
    // The model is stored under kModelName and chosen by that same name in "default" below, so the
    // two uses have to agree.
    set["deviceConfigSet"][kModelName] = d.parameters;
    set["buildingConfigSet"]["config_id"] = 0;
    set["buildingConfigSet"]["config_name"] = kModelName;
    set["buildingConfigSet"][d.osName]["default"] = kModelName;
    return JsonText(root);
}

std::string CheckPointsJson(const Description& d)
{
    Json::Value list(Json::arrayValue);
    for (const Beacon& b : d.beacons) {
        if (b.checkPoint.empty()) {
            continue;
        }
        Json::Value c;
        // Counts the entries already in the list, so the IDs run 1, 2, 3 without gaps even when
        // beacons that are no check points stand between them.
        c["ID"] = list.size() + 1;
        c["bleuuid"] = b.id.substr(0, 4);
        // Major 1 and minor 258 give "1#258", in decimal, unlike the hexadecimal id.
        c["EMarkLabelCode"] = std::to_string(b.major) + "#" + std::to_string(b.minor);
        c["WorkPosition"] = b.checkPoint;
        c["Location"] = "";
        c["Floor"] = d.floors[static_cast<size_t>(b.floor)];
        c["isCenterPoint"] = 0;
        c["emarkLng"] = b.lon;
        c["emarkLat"] = b.lat;
        list.append(c);
    }
    return JsonText(list);
}

// xorshift32: the same noise on every platform.
class Noise {
public:
    // A state of 0 would stay 0 through the shifts and give no noise at all, so seed 0 is replaced
    // by 1; both seeds yield the same sequence.
    explicit Noise(uint32_t seed) : m_state(seed != 0 ? seed : 1) {}
    uint32_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // Gives a whole number from -spread to spread: for 3, the remainder by 7 is 0 to 6, and less 3
    // it is -3 to 3. With a spread of 0 no number is drawn, so the draws that follow it differ
    // from those of a run with noise.
    int Whole(int spread) { return spread <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint32_t>(2 * spread + 1)) - spread; }
    // Division by 2^32 gives a value from 0 to just below 1, which is then stretched to the range
    // from -spread to just below spread.
    double Real(double spread) { return (Next() / 4294967296.0 * 2.0 - 1.0) * spread; }

private:
    uint32_t m_state;
};

struct Place {
    double east;
    double north;
    int floor;
    double heading;  // degrees clockwise from north
    bool walking;
    double stepPhase;  // radians of the gait cycle
};

// Where the walker is at a time (ms from the start).
class Route {
public:
    // Lays the route out as legs on one time axis in milliseconds, each beginning where the one
    // before ends. A pause becomes a leg from a point to itself that is not walked. For two points
    // 12 m apart at 1.2 m/s with a pause of 5 s at the second, the legs run from 0 to 10000 and
    // from 10000 to 15000.
    Route(const std::vector<Waypoint>& points, double speed, double cadence) : m_cadence(cadence)
    {
        double t = 0;
        // Applies until a leg with some length sets a direction, for example during a pause at the
        // first point. Later legs without length keep the heading before them.
        double heading = 90.0;
        for (size_t i = 0; i < points.size(); ++i) {
            if (i > 0) {
                const Waypoint& a = points[i - 1];
                const Waypoint& b = points[i];
                const double dx = b.east - a.east;
                const double dy = b.north - a.north;
                const double length = std::hypot(dx, dy);
                const double seconds = b.seconds > 0 ? b.seconds : length / speed;
                if (length > 0) {
                    // With east as the first argument, atan2 counts clockwise from north: a step
                    // due east gives 90, and one due west gives -90, which adding 360 and taking
                    // the remainder turn into 270.
                    heading = std::fmod(std::atan2(dx, dy) * 180.0 / M_PI + 360.0, 360.0);
                }
                m_legs.push_back({a, b, t, t + seconds * 1000.0, heading, true});
                t += seconds * 1000.0;
            }
            if (points[i].pause > 0) {
                m_legs.push_back({points[i], points[i], t, t + points[i].pause * 1000.0, heading, false});
                t += points[i].pause * 1000.0;
            }
        }
        m_duration = t;
    }
    double Duration() const { return m_duration; }
    Place At(double t) const
    {
        // Guards m_legs.back() below, which needs at least one leg.
        if (m_legs.empty()) {
            return Place{0, 0, 0, 0, false, 0};
        }
        // The first leg still going on at t, else the last: ends never decrease.
        const auto found = std::upper_bound(m_legs.begin(), m_legs.end(), t,
                                            [](double time, const Leg& leg) { return time < leg.end; });
        // A leg without duration is passed over, as its end does not lie after t. At the end of
        // the route no leg is found, and the last one then gives the destination.
        const Leg& leg = found != m_legs.end() ? *found : m_legs.back();
        // The share of the leg covered at t. The 1.0 at the end serves a last leg without
        // duration, where the division would be 0 by 0: the walker is taken to have arrived.
        const double f = leg.end > leg.start ? std::min(1.0, std::max(0.0, (t - leg.start) / (leg.end - leg.start))) : 1.0;
        Place p;
        p.east = leg.from.east + (leg.to.east - leg.from.east) * f;
        p.north = leg.from.north + (leg.to.north - leg.from.north) * f;
        // On a leg between two floors the floor changes at half time.
        p.floor = f < 0.5 ? leg.from.floor : leg.to.floor;
        p.heading = leg.heading;
        p.walking = leg.walking;
        // Counted from the start of the leg, so the gait begins anew on each one. At a cadence of
        // 1.8 a full turn of 2 pi takes about 556 ms.
        p.stepPhase = 2.0 * M_PI * m_cadence * (t - leg.start) / 1000.0;
        return p;
    }

private:
    struct Leg {
        Waypoint from;
        Waypoint to;
        double start;
        double end;
        double heading;
        bool walking;
    };
    std::vector<Leg> m_legs;
    double m_cadence;
    double m_duration = 0;
};

// The format must hold exactly one conversion for a double, since nothing checks it against the
// argument; the callers below pass "%.3f" or "%.2f".
std::string Format(const char* format, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// The form used in sensor rows, for example "<0.012><-0.300><9.807>" with "%.3f".
std::string Values(double a, double b, double c, const char* format)
{
    return "<" + Format(format, a) + "><" + Format(format, b) + "><" + Format(format, c) + ">";
}

std::string Triple(double a, double b, double c, const char* format)
{
    return "[" + Format(format, a) + "," + Format(format, b) + "," + Format(format, c) + "]";
}

// The walk as recording rows and JSON lines, both in time order. The lines
// leave the accelerometer out, which would more than double their size.
// Returns the number of beacon sightings; with keep false it only counts
// them, and stops once they pass limit.
size_t WriteWalk(const Description& d, bool keep, size_t limit, sitepos_files::RecordingFile& recording,
                 std::string& lines)
{
    size_t sightings = 0;
    const Walk& w = d.walk;
    recording.recordCount = w.record;
    // The counting and the keeping pass begin with the same seed and must draw the same numbers in
    // the same order, or the count would belong to a different walk. This is why the noise is
    // drawn before keep is looked at, even for sensor values that are then dropped.
    Noise noise(w.seed);
    const Route route(w.route, w.speed, w.cadence);
    // The loop includes this last millisecond, so the arrival can be sampled; a route without any
    // duration still gives one sample of each kind at time 0.
    const int64_t end = static_cast<int64_t>(route.Duration());
    // Samples of one millisecond: scan first, then accelerometer, then orientation.
    for (int64_t t = 0; t <= end; ++t) {
        const int64_t time = w.start + t;
        if (t % w.scanPeriod == 0) {
            const Place p = route.At(static_cast<double>(t));
            std::string line;
            int heard = 0;
            for (const Beacon& b : d.beacons) {
                const double metres = std::hypot(b.east - p.east, b.north - p.north);
                const int rssi = sitepos_files::PathLossRssi(metres, std::abs(b.floor - p.floor)) + noise.Whole(w.rssiNoise);
                // Applied after the noise, so a beacon near the limit comes and goes between
                // scans: at -94 with noise of 3 it reads -97 to -91 and is heard from -95 up.
                if (rssi < w.heardRssi) {
                    continue;
                }
                ++sightings;
                if (!keep) {
                    continue;
                }
                // A phone reports the advertisements of one scan a few ms apart.
                const int64_t seen = time + 10 * heard++;
                // Rows are numbered from 1 across all scans. The advertisement takes only the low
                // eight bits of the number, so row 256 passes 0.
                const int row = static_cast<int>(recording.ble.size()) + 1;
                const Bytes adv = sitepos_files::Advertisement(
                    {0xAB, 0x81},
                    {static_cast<uint8_t>(b.major >> 8), static_cast<uint8_t>(b.major), static_cast<uint8_t>(b.minor >> 8),
                     static_cast<uint8_t>(b.minor)},
                    static_cast<uint8_t>(row));
                // The name ends in the last four digits of the id, which are the minor:
                // "AB8100010102" gives "SP0102".
                recording.ble.push_back(
                    sitepos_files::BleRow{row, w.record, "SP" + b.id.substr(8), std::nullopt, rssi, 0, adv, 0, 0, seen});
                // Put together without escaping, which works because the id consists of
                // hexadecimal digits and the strength is a whole number.
                line += std::string(line.empty() ? "" : ",") + "{\"id\":\"" + b.id + "\",\"rssi\":" + std::to_string(rssi) + "}";
            }
            // Tested once a scan is complete, so the count returned may exceed limit by several
            // beacons; the caller only asks whether it is above the limit.
            if (!keep && sightings > limit) {
                return sightings;
            }
            if (keep) {
                // A scan that heard nothing is written as well, with an empty list of beacons.
                lines += "{\"time\":" + std::to_string(time) + ",\"beacons\":[" + line + "]}\n";
            }
        }
        if (t % w.accelerometerPeriod == 0) {
            const Place p = route.At(static_cast<double>(t));
            // The three draws stand in separate statements because C++ leaves the order of
            // evaluating function arguments open; drawn inside one call, the noise could differ
            // between compilers.
            double x = noise.Real(0.05);
            double y = noise.Real(0.05);
            double z = kGravity + noise.Real(0.05);
            if (p.walking) {
                // x goes through one cycle while y and z go through two, as it uses half the
                // phase. With the default swing of 6, z moves between about 3.8 and 15.8 around
                // gravity, apart from the noise.
                x += 0.6 * std::sin(p.stepPhase / 2.0);
                y += 0.4 * std::cos(p.stepPhase);
                z += w.swing * std::sin(p.stepPhase);
            }
            if (keep) {
                recording.sensors.push_back(sitepos_files::ValuesRow{static_cast<int>(recording.sensors.size()) + 1,
                                                                     w.record, Values(x, y, z, "%.3f"),
                                                                     kSensorAccelerometer, 0, 0, time});
            }
        }
        if (t % w.orientationPeriod == 0) {
            const Place p = route.At(static_cast<double>(t));
            // Adding 360 before the remainder keeps the result from turning negative: a heading of
            // 0 with noise of -1 gives 359, and 359 with noise of 1.5 gives 0.5.
            const double heading = std::fmod(p.heading + noise.Real(2.0) + 360.0, 360.0);
            const double pitch = noise.Real(3.0);
            const double roll = noise.Real(3.0);
            if (keep) {
                recording.sensors.push_back(sitepos_files::ValuesRow{static_cast<int>(recording.sensors.size()) + 1,
                                                                     w.record, Values(heading, pitch, roll, "%.2f"),
                                                                     kSensorOrientation, 0, 0, time});
                lines += "{\"time\":" + std::to_string(time) + ",\"orientation\":" +
                         Triple(heading, pitch, roll, "%.2f") + "}\n";
            }
        }
    }
    return sightings;
}

bool ReadFile(const std::string& path, std::string& text)
{
    std::error_code ec;
    // Refuses directories, which a file stream can open on some platforms, as well as names that
    // do not exist. Passing ec makes the test return false instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The whole text as one JSON value (comments allowed); why gets the place
// and the reason of the first syntax error.
bool ParseDescription(const std::string& text, Json::Value& root, std::string& why)
{
    Json::CharReaderBuilder builder;
    // Refuses anything but white space and comments after the value, such as a second object.
    builder["failIfExtra"] = true;
    builder["stackLimit"] = kMaxDepth;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // jsoncpp reports ordinary syntax errors by returning false but throws when the nesting passes
    // stackLimit, so both ways out need handling.
    try {
        if (reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
            return true;
        }
    } catch (const Json::Exception&) {
        why = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    // jsoncpp gives "* Line L, Column C" and the reason on the next line.
    std::istringstream in(errors);
    std::string line;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of("* ");
        if (start == std::string::npos) {
            continue;
        }
        if (line.compare(0, 2, "* ") == 0 && !why.empty()) {
            break;
        }
        why += (why.empty() ? "" : ": ") + line.substr(start);
    }
    return false;
}

} // namespace

LocalFrame::LocalFrame(double originLon, double originLat) : m_lon(originLon), m_lat(originLat)
{
    // A small move either side of the origin: the engine's distance then
    // takes the origin's own latitude for its scale.
    const double d = 0.001;
    // The distance over 0.002 degree, divided by that span, gives the metres in one degree. The
    // two scales are measured apart because a degree of longitude shortens with latitude: about
    // 111 km at the equator, but under 10 km at 85 degrees.
    m_metresPerLon = tarvo::LocationMath::distance(originLon - d, originLat, originLon + d, originLat) / (2 * d);
    m_metresPerLat = tarvo::LocationMath::distance(originLon, originLat - d, originLon, originLat + d) / (2 * d);
}

// On success, written lists the files relative to outDir in the order of writing. On failure,
// error holds the reason and written the files finished before it, which stay on disk. The
// description, the spread of the beacons and the size of the walk are all checked before the
// folder is created, so an unusable description leaves no files.
bool WriteBuilding(const std::string& descriptionPath, const std::string& outDir, std::vector<std::string>& written,
                   std::string& error)
{
    written.clear();
    // Sized before reading, so that a huge file is refused without being read.
    std::error_code sizeError;
    const uintmax_t size = std::filesystem::file_size(descriptionPath, sizeError);
    // A failed size query is not reported here; for a missing file, ReadFile gives the message
    // next.
    if (!sizeError && size > kMaxDescriptionBytes) {
        error = descriptionPath + ": larger than 64 MiB";
        return false;
    }
    std::string text;
    if (!ReadFile(descriptionPath, text)) {
        error = "cannot read " + descriptionPath;
        return false;
    }
    Json::Value root;
    std::string why;
    if (!ParseDescription(text, root, why)) {
        error = descriptionPath + ": not valid JSON: " + why;
        return false;
    }
    if (!root.isObject()) {
        error = descriptionPath + ": must hold a JSON object";
        return false;
    }
    Description d;
    if (!ReadDescription(root, d, error)) {
        return false;
    }
    const LocalFrame frame(d.originLon, d.originLat);
    sitepos_files::BeaconMapFile map;
    if (!BeaconMap(d, frame, map, error)) {
        return false;
    }

    // The walk first: one too large to write leaves nothing written.
    sitepos_files::RecordingFile recording;
    std::string lines;
    if (d.walk.given) {
        // Counted first, so that a walk too large to hold is refused before it is built.
        if (WriteWalk(d, false, kMaxSightings, recording, lines) > kMaxSightings) {
            error = "walk: hears more than " + std::to_string(kMaxSightings) +
                    " beacon sightings; shorten it, or raise walk.scanPeriod or walk.heardRssi";
            return false;
        }
        // The counting pass added no rows and no lines, so the same two objects can be filled
        // here.
        WriteWalk(d, true, kMaxSightings, recording, lines);
    }

    const std::string id = d.buildingId;
    const std::string dir = outDir + "/" + id;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // An existing folder is no error for create_directories, so a second run writes into the same
    // one; the outcome is judged by ec and a look at the path, not by the return value.
    if (ec || !std::filesystem::is_directory(dir, ec)) {
        error = "cannot create " + dir;
        return false;
    }
    // Only the regions have a default; a description without triggers gets a trigger file with an
    // empty object.
    const std::vector<Region> regions = d.regions.empty() ? DefaultRegions(d) : d.regions;
    const struct {
        std::string name;
        std::string text;
    } texts[] = {
        {id + "/config_region.json", RegionsJson(d, frame, regions, false)},
        {id + "/trigger.json", RegionsJson(d, frame, d.triggers, true)},
        {id + "/device_config.json", DeviceConfigJson(d)},
        {id + "/check_points.json", CheckPointsJson(d)},
    };
    // Receives the result of a write that has already taken place, since arguments are evaluated
    // before the call. The conditions below stop at the first false, so later files are not tried
    // and error keeps the first failure.
    const auto wrote = [&](const std::string& name, bool ok) {
        if (!ok) {
            error = "cannot write " + outDir + "/" + name;
        } else {
            written.push_back(name);
        }
        return ok;
    };
    if (!wrote(id + "/" + id + ".psf",
               sitepos_files::WriteFileBytes(outDir + "/" + id + "/" + id + ".psf",
                                             sitepos_files::WriteBeaconMap(map, 2, false))) ||
        !wrote(id + "/btrssData.fpt", sitepos_files::WriteFileBytes(outDir + "/" + id + "/btrssData.fpt",
                                                                    sitepos_files::WriteFingerprint(Fingerprints(d, frame))))) {
        return false;
    }
    for (const auto& t : texts) {
        if (!wrote(t.name, sitepos_files::WriteTextFile(outDir + "/" + t.name, t.text))) {
            return false;
        }
    }
    if (!d.walk.given) {
        return true;
    }
    // Both files go directly into outDir, beside the building's folder; walk.jsonl is written only
    // if the recording succeeded.
    return wrote("recording.db", sitepos_files::WriteRecording(outDir + "/recording.db", recording)) &&
           wrote("walk.jsonl", sitepos_files::WriteTextFile(outDir + "/walk.jsonl", lines));
}

} // namespace sitepos_building
