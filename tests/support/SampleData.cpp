/*
 * Turns a JSON description of a building and a walk through it into a set of sample files:
 * building files, a recording database and a text log of the walk. ReadDescription checks the
 * input through Reader and fills one Description, from which the writers take their data.
 * WriteWalk steps through the walk a millisecond at a time, asking Route for the position and
 * Noise for repeatable jitter, and produces database rows and log lines in the same pass so that
 * they agree. The description must pass its checks before anything is written, and the directories
 * must exist before the building files.
 */
#include "support/SampleData.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "LocationEngine/Wayfix_JsonParse.h"
#include "support/BuildingFixture.h"
#include "support/BuildingJsonFixture.h"
#include "support/FingerprintBuildingFixture.h"
#include "support/PositioningBuildingFixture.h"
#include "support/RecordingFixture.h"

namespace sitepos_test {

namespace {

const double kGravity = 9.80665;
const int kSensorAccelerometer = 1;
const int kSensorOrientation = 3;

// The description is read by a few checked accessors; the first problem
// found is kept and later reads return defaults.
class Reader {
public:
    const Json::Value& Member(const Json::Value& v, const char* name, const char* where)
    {
        // Handed out by reference, so it has to outlive the call. Reading on from it fails again,
        // but Fail keeps only the first message.
        static const Json::Value kNull;
        if (!v.isObject() || !v.isMember(name)) {
            Fail(std::string(where) + ": missing \"" + name + "\"");
            return kNull;
        }
        return v[name];
    }
    double Number(const Json::Value& v, const char* name, const char* where)
    {
        const Json::Value& m = Member(v, name, where);
        if (!m.isNumeric()) {
            Fail(std::string(where) + ": \"" + name + "\" must be a number");
            return 0;
        }
        return m.asDouble();
    }
    // The fallback covers only an absent member; one of the wrong type is still an error and reads
    // as 0.
    double NumberOr(const Json::Value& v, const char* name, double fallback, const char* where)
    {
        return v.isObject() && v.isMember(name) ? Number(v, name, where) : fallback;
    }
    int Int(const Json::Value& v, const char* name, const char* where)
    {
        const double d = Number(v, name, where);
        // The limit of 2e9 lies below the largest int, 2147483647, so the cast below cannot
        // overflow: 12.0 passes, 12.5 and 3e9 do not.
        if (d != std::floor(d) || std::fabs(d) > 2e9) {
            Fail(std::string(where) + ": \"" + name + "\" must be a whole number");
            return 0;
        }
        return static_cast<int>(d);
    }
    std::string Text(const Json::Value& v, const char* name, const char* where)
    {
        const Json::Value& m = Member(v, name, where);
        if (!m.isString()) {
            Fail(std::string(where) + ": \"" + name + "\" must be a text");
            return std::string();
        }
        return m.asString();
    }
    const Json::Value& Array(const Json::Value& v, const char* name, const char* where)
    {
        const Json::Value& m = Member(v, name, where);
        // The value is returned even after the failure; a missing member comes back as null, over
        // which a loop runs zero times.
        if (!m.isArray()) {
            Fail(std::string(where) + ": \"" + name + "\" must be an array");
        }
        return m;
    }
    // An array of count numbers.
    std::vector<double> Numbers(const Json::Value& v, const char* name, unsigned count, const char* where)
    {
        const Json::Value& m = Array(v, name, where);
        // Sized up front, so callers may index all count entries even after an error; entries that
        // were not read stay 0.
        std::vector<double> out(count, 0.0);
        if (m.isArray() && m.size() == count) {
            for (unsigned i = 0; i < count; ++i) {
                if (!m[i].isNumeric()) {
                    break;
                }
                out[i] = m[i].asDouble();
                // Only the last number leads to this return; a wrong size or an entry that is not
                // a number falls through to Fail.
                if (i + 1 == count) {
                    return out;
                }
            }
        }
        Fail(std::string(where) + ": \"" + name + "\" must hold " + std::to_string(count) + " numbers");
        return out;
    }
    void Fail(const std::string& message)
    {
        // Later messages are often just the result of the defaults returned after the first, so
        // they are dropped.
        if (m_error.empty()) {
            m_error = message;
        }
    }
    const std::string& Error() const { return m_error; }

private:
    std::string m_error;
};

// xorshift32: the same noise on every platform.
class Noise {
public:
    // From zero the shifts would yield nothing but zeros, so a seed of 0 is replaced by 1.
    explicit Noise(uint32_t seed) : m_state(seed != 0 ? seed : 1) {}
    uint32_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // For a spread of 2 the remainder modulo 5 is 0 to 4, and subtracting 2 gives -2 to 2. A
    // spread of 0 takes no number from the sequence.
    int Whole(int spread) { return spread <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint32_t>(2 * spread + 1)) - spread; }
    // Maps the 32-bit value to the range from -spread up to, but not including, spread.
    double Real(double spread) { return (Next() / 4294967296.0 * 2.0 - 1.0) * spread; }

private:
    uint32_t m_state;
};

struct SampleBeacon {
    std::string id;
    int floor;
    uint16_t major;
    uint16_t minor;
    double east;
    double north;
    std::string checkPoint;
};

struct Waypoint {
    int floor;
    double east;
    double north;
    double pause;    // seconds standing after arriving
    double seconds;  // duration of the leg reaching it; 0: distance / speed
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
    // Lays the waypoints out as legs that follow each other without gaps: a walking leg to each
    // point after the first, and a standing leg where a point has a pause. With 12 m at 1.5 m/s
    // and then a 2 s pause, the legs run from 0 to 8000 ms and from 8000 to 10000 ms.
    Route(const std::vector<Waypoint>& points, double speed, double cadence) : m_cadence(cadence)
    {
        double t = 0;
        // Used for a pause at the first point, before any movement has set a heading.
        double heading = 90.0;
        for (size_t i = 0; i < points.size(); ++i) {
            if (i > 0) {
                const Waypoint& a = points[i - 1];
                const Waypoint& b = points[i];
                const double dx = b.east - a.east;
                const double dy = b.north - a.north;
                const double length = std::hypot(dx, dy);
                const double seconds = b.seconds > 0 ? b.seconds : length / speed;
                // A leg without length, such as a change of floor on the spot, keeps the previous
                // heading.
                if (length > 0) {
                    // Passing east first makes atan2 count clockwise from north. Walking west
                    // gives -90, which the added 360 turns into 270.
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
        for (const Leg& leg : m_legs) {
            // Picks the first leg that ends after t. The last leg also serves later times, where
            // the clamped fraction holds the walker at its end.
            if (t < leg.end || &leg == &m_legs.back()) {
                // A last leg without duration counts as finished, which avoids a division by zero.
                const double f = leg.end > leg.start ? std::min(1.0, std::max(0.0, (t - leg.start) / (leg.end - leg.start))) : 1.0;
                Place p;
                p.east = leg.from.east + (leg.to.east - leg.from.east) * f;
                p.north = leg.from.north + (leg.to.north - leg.from.north) * f;
                // On a leg between floors the walker changes floor at half time.
                p.floor = f < 0.5 ? leg.from.floor : leg.to.floor;
                p.heading = leg.heading;
                p.walking = leg.walking;
                // Counted from the start of the leg, so the gait begins anew with each one.
                p.stepPhase = 2.0 * M_PI * m_cadence * (t - leg.start) / 1000.0;
                return p;
            }
        }
        return Place{0, 0, 0, 0, false, 0};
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

std::string Format(const char* format, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

std::string BeaconId(uint16_t major, uint16_t minor)
{
    // Major 1 and minor 258 give AB8100010102: twelve characters and the terminator, which fit the
    // buffer.
    char text[16];
    std::snprintf(text, sizeof text, "AB81%04X%04X", major, minor);
    return text;
}

// A parameter value as the JSON configuration spells it.
std::string ParameterText(const Json::Value& v)
{
    // Whole values are written without a decimal point; others get six significant digits, so 0.8
    // stays 0.8.
    if (v.isIntegral()) {
        return std::to_string(v.asInt64());
    }
    return Format("%.6g", v.asDouble());
}

// The checked description in the shapes the writers take. The beacons appear three times: in map
// and survey for the building files, and in beacons with major and minor for the advertisements of
// the walk.
struct Description {
    PositioningBuilding map;
    FingerprintBuilding survey;
    std::vector<std::string> floorNames;
    std::vector<SampleBeacon> beacons;
    std::vector<PlacedRegion> triggers;
    std::map<int, RegionLabel> triggerLabels;
    std::string parametersJson;
    // walk
    int record = 1;
    int64_t start = 0;
    std::vector<Waypoint> route;
    double speed = 1.0;
    double cadence = 1.8;
    double swing = 0;
    int scanPeriod = 1000;
    int heardRssi = -95;
    int rssiNoise = 0;
    uint32_t seed = 1;
    int accelerometerPeriod = 50;
    int orientationPeriod = 200;
};

// Reads on after a problem, as Reader answers with defaults, and returns the first message in
// error. The floors have to come before beacons, regions, ways and route points, because floorOf
// checks against their count.
bool ReadDescription(const Json::Value& root, Description& d, std::string& error)
{
    Reader r;
    d.map.buildingId = r.Text(root, "buildingId", "description");
    d.survey.buildingId = d.map.buildingId;
    const std::vector<double> origin = r.Numbers(root, "origin", 2, "description");
    d.map.originLon = d.survey.originLon = origin[0];
    d.map.originLat = d.survey.originLat = origin[1];
    d.map.osName = r.Text(root, "osName", "description");
    const Json::Value& floors = r.Array(root, "floors", "description");
    for (const Json::Value& f : floors) {
        // A name that is not a text still takes up its place, so the floors after it keep their
        // index.
        d.floorNames.push_back(f.isString() ? f.asString() : std::string());
    }
    const int floorCount = static_cast<int>(d.floorNames.size());
    d.map.floorCount = d.survey.floorCount = floorCount;
    auto floorOf = [&](const Json::Value& v, const char* where) {
        const int floor = r.Int(v, "floor", where);
        // An unknown floor is reported and read as floor 0, so that reading can go on.
        if (floor < 0 || floor >= floorCount) {
            r.Fail(std::string(where) + ": no such floor " + std::to_string(floor));
            return 0;
        }
        return floor;
    };

    const Json::Value& parameters = r.Member(root, "parameters", "description");
    if (!parameters.isObject()) {
        r.Fail("description: \"parameters\" must be an object");
    } else {
        for (const std::string& key : parameters.getMemberNames()) {
            if (!parameters[key].isNumeric()) {
                r.Fail("parameters: \"" + key + "\" must be a number");
                continue;
            }
            // Joined to the inside of a JSON object, without braces, which DeviceConfigJson then
            // wraps.
            d.parametersJson += (d.parametersJson.empty() ? "" : ", ") + ("\"" + key + "\": ") +
                                ParameterText(parameters[key]);
        }
    }

    for (const Json::Value& b : r.Array(root, "beacons", "description")) {
        SampleBeacon beacon;
        beacon.floor = floorOf(b, "beacon");
        beacon.major = static_cast<uint16_t>(r.Int(b, "major", "beacon"));
        beacon.minor = static_cast<uint16_t>(r.Int(b, "minor", "beacon"));
        const std::vector<double> at = r.Numbers(b, "at", 2, "beacon");
        beacon.east = at[0];
        beacon.north = at[1];
        beacon.id = BeaconId(beacon.major, beacon.minor);
        beacon.checkPoint = b.isObject() && b.isMember("checkPoint") ? r.Text(b, "checkPoint", "beacon") : "";
        const int kind = static_cast<int>(r.NumberOr(b, "kind", 1, "beacon"));
        d.beacons.push_back(beacon);
        if (!beacon.checkPoint.empty()) {
            // Check points are numbered from 1 in the order of the beacons that carry one, with
            // the floor name as their location.
            d.map.checkPoints.push_back(PlacedCheckPoint{static_cast<int>(d.map.checkPoints.size()) + 1, beacon.id,
                                                         beacon.checkPoint, d.floorNames[static_cast<size_t>(beacon.floor)]});
        }
        d.map.beacons.push_back(PlacedBeacon{beacon.id, beacon.floor, static_cast<uint8_t>(kind), beacon.east, beacon.north});
        d.survey.beacons.push_back(SurveyBeacon{beacon.major, beacon.minor, beacon.floor, beacon.east, beacon.north});
    }

    auto readRegion = [&](const Json::Value& v, const char* where) {
        const int floor = floorOf(v, where);
        const std::vector<double> box = r.Numbers(v, "box", 4, where);
        // The box holds west, south, east and north, in the order of the members of PlacedRegion;
        // -1 means no region configuration.
        return PlacedRegion{d.floorNames.empty() ? "" : d.floorNames[static_cast<size_t>(floor)], floor,
                            r.Int(v, "id", where), r.Int(v, "type", where), box[0], box[1], box[2], box[3], -1};
    };
    for (const Json::Value& v : r.Array(root, "regions", "description")) {
        d.map.regions.push_back(readRegion(v, "region"));
    }
    for (const Json::Value& v : r.Array(root, "triggers", "description")) {
        d.triggers.push_back(readRegion(v, "trigger"));
        // Keyed by region id, so of two triggers with the same id only the later label remains.
        d.triggerLabels[d.triggers.back().id] = RegionLabel{r.Text(v, "name", "trigger"), r.Text(v, "desc", "trigger")};
    }

    const Json::Value& survey = r.Member(root, "survey", "description");
    const double every = r.Number(survey, "every", "survey");
    for (const Json::Value& w : r.Array(survey, "ways", "survey")) {
        SurveyWay way{floorOf(w, "survey way"), {}};
        const std::vector<double> from = r.Numbers(w, "from", 2, "survey way");
        const std::vector<double> to = r.Numbers(w, "to", 2, "survey way");
        const double length = std::hypot(to[0] - from[0], to[1] - from[1]);
        // A way of 10 m surveyed every 3 m has 3 steps, with points at 0, 3, 6 and 9 m; the end
        // gets a point only when the spacing divides the length. The small addend keeps such a
        // case from rounding down, as 0.3 / 0.1 comes out just below 3.
        const int steps = every > 0 ? static_cast<int>(std::floor(length / every + 1e-9)) : 0;
        for (int i = 0; i <= steps; ++i) {
            // Without steps the way consists of its start point alone.
            const double f = steps > 0 ? i * every / length : 0.0;
            way.points.emplace_back(from[0] + (to[0] - from[0]) * f, from[1] + (to[1] - from[1]) * f);
        }
        d.survey.ways.push_back(way);
    }

    const Json::Value& walk = r.Member(root, "walk", "description");
    d.record = r.Int(walk, "record", "walk");
    // Not read through Int, because a time in milliseconds can exceed its limit of 2e9.
    d.start = static_cast<int64_t>(r.Number(walk, "start", "walk"));
    d.speed = r.Number(walk, "speed", "walk");
    d.cadence = r.Number(walk, "cadence", "walk");
    d.swing = r.Number(walk, "swing", "walk");
    d.scanPeriod = r.Int(walk, "scanPeriod", "walk");
    d.heardRssi = r.Int(walk, "heardRssi", "walk");
    d.rssiNoise = r.Int(walk, "rssiNoise", "walk");
    d.seed = static_cast<uint32_t>(r.Int(walk, "seed", "walk"));
    d.accelerometerPeriod = r.Int(walk, "accelerometerPeriod", "walk");
    d.orientationPeriod = r.Int(walk, "orientationPeriod", "walk");
    for (const Json::Value& p : r.Array(walk, "route", "walk")) {
        const std::vector<double> at = r.Numbers(p, "at", 2, "route point");
        d.route.push_back(Waypoint{floorOf(p, "route point"), at[0], at[1], r.NumberOr(p, "pause", 0, "route point"),
                                   r.NumberOr(p, "seconds", 0, "route point")});
    }
    // Route divides by the speed and WriteWalk takes remainders by the periods, so zero must not
    // get past this point. Two route points make sure that Route has at least one leg.
    if (r.Error().empty() && (d.route.size() < 2 || d.speed <= 0 || d.scanPeriod <= 0 || d.accelerometerPeriod <= 0 ||
                              d.orientationPeriod <= 0)) {
        r.Fail("walk: needs two route points and positive speed and periods");
    }
    error = r.Error();
    return error.empty();
}

std::string DeviceConfigJson(const Description& d)
{
    // Puts all parameters under one device model, "sample", and names that model as the default
    // for the chosen osName.
    return "{\n  \"configSet\": {\n    \"deviceConfigSet\": { \"sample\": { " + d.parametersJson +
           " } },\n    \"buildingConfigSet\": { \"config_id\": 0, \"config_name\": \"sample\", \"" + d.map.osName +
           "\": { \"default\": \"sample\" } }\n  }\n}\n";
}

std::string TriggerJson(const Description& d)
{
    // FloorMembersJson starts each member with a comma, so the first one is cut off to leave a
    // valid object.
    return "{" + d.map.FloorMembersJson(d.triggers, d.triggerLabels).substr(1) + "\n}\n";
}

std::string Values(double a, double b, double c, const char* format)
{
    // The form in which the recording stores sensor values: 1.5, -2 and 9.81 with "%.2f" become
    // <1.50><-2.00><9.81>.
    return "<" + Format(format, a) + "><" + Format(format, b) + "><" + Format(format, c) + ">";
}

std::string Triple(double a, double b, double c, const char* format)
{
    return "[" + Format(format, a) + "," + Format(format, b) + "," + Format(format, c) + "]";
}

// The walk as recording rows and JSON lines, both in time order. The lines
// leave the accelerometer out, which would more than double their size.
void WriteWalk(const Description& d, RecordingFile& recording, std::string& lines)
{
    recording.recordCount = 1;
    // One generator serves the whole walk, so adding, removing or reordering a draw changes the
    // noise of what follows.
    Noise noise(d.seed);
    const Route route(d.route, d.speed, d.cadence);
    const int64_t end = static_cast<int64_t>(route.Duration());
    // Samples of one millisecond: scan first, then accelerometer, then orientation.
    for (int64_t t = 0; t <= end; ++t) {
        const int64_t time = d.start + t;
        // At t = 0 all three remainders are zero, so the walk opens with a scan, an accelerometer
        // sample and an orientation.
        if (t % d.scanPeriod == 0) {
            const Place p = route.At(static_cast<double>(t));
            std::string line;
            int heard = 0;
            for (const SampleBeacon& b : d.beacons) {
                const double metres = std::hypot(b.east - p.east, b.north - p.north);
                // The noise is drawn before the cut-off below, so a beacon too weak to be heard
                // uses up its draw as well and changing heardRssi leaves the sequence as it was.
                const int rssi = PositioningBuilding::PathLossRssi(metres, std::abs(b.floor - p.floor)) +
                                 noise.Whole(d.rssiNoise);
                if (rssi < d.heardRssi) {
                    continue;
                }
                // A phone reports the advertisements of one scan a few ms apart.
                const int64_t seen = time + 10 * heard++;
                // Row ids count up from 1 across all scans; the low byte of the id also starts the
                // raw bytes of the advertisement.
                const int row = static_cast<int>(recording.ble.size()) + 1;
                // Major and minor go in high byte first, matching the hex digits that follow AB81
                // in the beacon id.
                const Bytes adv = Advertisement({0xAB, 0x81},
                                                {static_cast<uint8_t>(b.major >> 8), static_cast<uint8_t>(b.major),
                                                 static_cast<uint8_t>(b.minor >> 8), static_cast<uint8_t>(b.minor)},
                                                static_cast<uint8_t>(row));
                // The name ends in the four hex digits of the minor: AB8100010102 gives SP0102.
                recording.ble.push_back(BleRow{row, d.record, "SP" + b.id.substr(8), std::nullopt, rssi, 0, adv, 0, 0, seen});
                line += std::string(line.empty() ? "" : ",") + "{\"id\":\"" + b.id + "\",\"rssi\":" + std::to_string(rssi) + "}";
            }
            // A scan that hears no beacon still gets its line, with an empty list.
            lines += "{\"time\":" + std::to_string(time) + ",\"beacons\":[" + line + "]}\n";
        }
        if (t % d.accelerometerPeriod == 0) {
            const Place p = route.At(static_cast<double>(t));
            double x = noise.Real(0.05);
            double y = noise.Real(0.05);
            double z = kGravity + noise.Real(0.05);
            if (p.walking) {
                // Half the phase makes the sideways sway repeat every two steps, while y and z
                // repeat with each step. At a cadence of 1.8 the vertical swing therefore comes
                // 1.8 times a second.
                x += 0.6 * std::sin(p.stepPhase / 2.0);
                y += 0.4 * std::cos(p.stepPhase);
                z += d.swing * std::sin(p.stepPhase);
            }
            recording.sensors.push_back(ValuesRow{static_cast<int>(recording.sensors.size()) + 1, d.record,
                                                  Values(x, y, z, "%.3f"), kSensorAccelerometer, 0, 0, time});
        }
        if (t % d.orientationPeriod == 0) {
            const Place p = route.At(static_cast<double>(t));
            // The added 360 keeps a heading that the noise pushes below north in range: 1 - 1.5
            // becomes 359.5.
            const double heading = std::fmod(p.heading + noise.Real(2.0) + 360.0, 360.0);
            const double pitch = noise.Real(3.0);
            const double roll = noise.Real(3.0);
            // Both sensor types share one table, so the row id goes on from the accelerometer
            // rows.
            recording.sensors.push_back(ValuesRow{static_cast<int>(recording.sensors.size()) + 1, d.record,
                                                  Values(heading, pitch, roll, "%.2f"), kSensorOrientation, 0, 0, time});
            lines += "{\"time\":" + std::to_string(time) + ",\"orientation\":" + Triple(heading, pitch, roll, "%.2f") + "}\n";
        }
    }
}

bool ReadFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end of the file is the normal way out and does not set bad(); only a real read
    // error does.
    return !in.bad();
}

} // namespace

// Paths are relative to the output directory. WriteSampleData checks its result against this list,
// so a new output file has to be added here too.
std::vector<std::string> SampleFileNames(const std::string& buildingId)
{
    const std::string dir = "building/" + buildingId + "/";
    return {dir + buildingId + ".psf",     dir + "config_region.json", dir + "btrssData.fpt",
            dir + "device_config.json",    dir + "trigger.json",       dir + "check_points.json",
            "recording.db",                "walk.jsonl"};
}

// Returns false with a message in error. An unreadable or faulty description stops it before
// anything is created.
bool WriteSampleData(const std::string& descriptionPath, const std::string& outDir, std::string& error)
{
    std::string text;
    if (!ReadFile(descriptionPath, text)) {
        error = "cannot read " + descriptionPath;
        return false;
    }
    Json::Value root;
    if (!tarvo::ParseJsonDocument(text.data(), static_cast<int>(text.size()), root) || !root.isObject()) {
        error = descriptionPath + " is not a JSON object";
        return false;
    }
    Description d;
    if (!ReadDescription(root, d, error)) {
        error = descriptionPath + ": " + error;
        return false;
    }

    const std::string resDir = outDir + "/building";
    const std::string dir = resDir + "/" + d.map.buildingId;
    std::error_code ec;
    // The building writers need the directory in place; one that already exists is not an error.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = "cannot create " + dir;
        return false;
    }
    d.map.WriteFiles(resDir);
    d.map.WriteCheckPointFile(resDir);
    d.survey.WriteFiles(resDir);
    RecordingFile recording;
    // Both tables are created but get no rows, so a query on them succeeds and finds nothing.
    recording.hasWifi = true;
    recording.hasGps = true;
    std::string lines;
    WriteWalk(d, recording, lines);
    // The chain stops at the first failure, leaving the remaining files unwritten.
    const bool ok = WriteTextFile(dir + "/device_config.json", DeviceConfigJson(d)) &&
                    WriteTextFile(dir + "/trigger.json", TriggerJson(d)) &&
                    WriteRecording(outDir + "/recording.db", recording) &&
                    WriteTextFile(outDir + "/walk.jsonl", lines);
    // The map's WriteFiles and WriteCheckPointFile return nothing, so whether their files exist is
    // checked here.
    for (const std::string& name : SampleFileNames(d.map.buildingId)) {
        if (!ok || !std::filesystem::is_regular_file(outDir + "/" + name)) {
            error = "cannot write " + outDir + "/" + name;
            return false;
        }
    }
    return true;
}

} // namespace sitepos_test
