#include "support/HostStream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "LocationEngine/Wayfix_SensorEvents.h"
#include "Utility/TarvoUtility_OS.h"
#include "bridge/wayfix_framework.h"
#include "support/EngineRoadFixture.h"

namespace sitepos_test {

namespace {

// The sample building: nine beacons a floor, 8 m apart along a corridor
// from the origin eastwards, on floors 0 and 1.
const double kOriginLon = 116.3975;
const double kOriginLat = 39.9087;
const double kMetresPerDegreeLon = 85390.0;
const double kMetresPerDegreeLat = 111000.0;
const int kFloors = 2;
const int kBeaconsPerFloor = 9;

// The weakest signal a phone reports.
const double kWeakestRssi = -127.0;

double g_clock = 0.0;
double StreamClock()
{
    return g_clock;
}

std::string BeaconId(int floor, int index)
{
    char id[32];
    std::snprintf(id, sizeof id, "AB81%04d%04d", floor + 1, index + 1);
    return id;
}

double BeaconEast(int index)
{
    return index == kBeaconsPerFloor - 1 ? 63.0 : 8.0 * index;
}

// A route along the corridor on each floor, with a jog to the north halfway
// so that the matcher also meets turns.
std::string RouteJson()
{
    static const double kPath[][2] = {{0.0, 0.0}, {30.0, 0.0}, {30.0, 2.0}, {63.0, 2.0}};
    auto point = [](double east, double north) {
        char text[96];
        std::snprintf(text, sizeof text, "{\"x\":%.9f,\"y\":%.9f}", kOriginLon + east / kMetresPerDegreeLon,
                      kOriginLat + north / kMetresPerDegreeLat);
        return std::string(text);
    };
    std::string floors;
    for (int floor = 0; floor < kFloors; ++floor) {
        std::string geometry;
        for (const auto& at : kPath) {
            geometry += (geometry.empty() ? "" : ",") + point(at[0], at[1]);
        }
        floors += (floors.empty() ? "" : ",") + std::string("{\"innerFloorIndex\":\"") + std::to_string(floor) +
                  "\",\"geometry\":[" + geometry + "]}";
    }
    return "{\"route\":[{\"status\":\"0\",\"path\":{\"start\":" + point(0.0, 0.0) + ",\"naviInfoList\":[" +
           floors + "]}}]}";
}

bool IsFloor(double z)
{
    for (int floor = 0; floor < kFloors; ++floor) {
        if (z == floor) {
            return true;
        }
    }
    return false;
}

// A fix of the engine: none yet while both coordinates are 0.
std::string Check(const char* road, double x, double y, double z, double heading)
{
    if (x == 0.0 && y == 0.0) {
        return "";
    }
    if (std::isfinite(x) && std::isfinite(y) && std::isfinite(heading) && IsFloor(z)) {
        return "";
    }
    char text[160];
    std::snprintf(text, sizeof text, "%s fix (%.9g, %.9g) z %g heading %g", road, x, y, z, heading);
    return text;
}

class FixWatch : public tarvo::ILocalizationEventsListener {
public:
    void OnLocalizationUpdated(const tarvo::LocalizationEventArgs& fix) override
    {
        if (fault.empty()) {
            fault = Check("listener", fix.m_position.x, fix.m_position.y, fix.m_position.z,
                          static_cast<double>(fix.m_heading));
        }
    }
    std::string fault;
};

class Stream {
public:
    explicit Stream(const NumberSource& next) : m_next(next) {}

    bool Ok() const { return m_ok; }

    // A number in [0, n); 0 once the source has ended.
    uint32_t Pick(uint32_t n)
    {
        uint32_t value = 0;
        if (m_ok && !m_next(value)) {
            m_ok = false;
        }
        return n == 0 ? 0 : value % n;
    }
    // A number in [low, high] in steps of a thousandth of the range.
    double Between(double low, double high) { return low + (high - low) * Pick(1001) / 1000.0; }

    long long Tick(uint32_t maxMs)
    {
        g_clock += 1.0 + Pick(maxMs);
        return static_cast<long long>(g_clock);
    }
    // A sample's own time: now and then up to a minute before the last one.
    long long SampleTime(long long now) { return Pick(20) == 0 ? now - Pick(60000) : now; }

    // The walker drifts along the corridor and now and then takes the stairs.
    void Walk()
    {
        m_east = std::min(63.0, std::max(0.0, m_east + Between(-3.0, 3.0)));
        if (Pick(40) == 0) {
            m_floor = (m_floor + 1) % kFloors;
        }
    }

    void ScanCycle()
    {
        Walk();
        const long long time = SampleTime(Tick(400));
        std::vector<BeaconSighting> sightings;
        for (int index = 0; index < kBeaconsPerFloor; ++index) {
            const int floor = Pick(8) == 0 ? (m_floor + 1) % kFloors : m_floor;
            const double distance = std::fabs(BeaconEast(index) - m_east) + 1.0;
            if (distance > 25.0 && Pick(4) != 0) {
                continue;
            }
            // Now and then a sighting as weak as a phone reports, around and
            // below the building's floor.
            const double rssi = Pick(6) == 0 ? Between(kWeakestRssi, -80.0)
                                             : std::min(-40.0, std::max(kWeakestRssi, -55.0 - 1.5 * distance +
                                                                                          Between(-6.0, 6.0)));
            sightings.push_back({BeaconId(floor, index), static_cast<int>(rssi), time});
        }
        switch (Pick(3)) {
        case 0: {
            FlatBytes bytes = BeaconBatch(sightings);
            wayfix_framework_dispatch_inputs(2, 1, bytes.data(), static_cast<unsigned>(bytes.size()), 2);
            break;
        }
        case 1:
            wayfix_framework_start_update_beacon_scan(nullptr);
            for (const BeaconSighting& s : sightings) {
                wayfix_framework_update_beacon_scan2(s.mac.c_str(), s.rssi, s.mac.c_str(), static_cast<double>(time),
                                                     2);
            }
            wayfix_framework_end_update_beacon_scan();
            break;
        default:
            wayfix_framework_start_update_beacon_scan(nullptr);
            for (const BeaconSighting& s : sightings) {
                unsigned char bytes[6];
                for (int i = 0; i < 6; ++i) {
                    bytes[i] = static_cast<unsigned char>(std::stoi(s.mac.substr(2 * i, 2), nullptr, 16));
                }
                wayfix_framework_update_beacon_scan(nullptr, s.rssi, bytes, 6, static_cast<double>(time), 2);
            }
            wayfix_framework_end_update_beacon_scan();
            break;
        }
    }

    // A few accelerometer samples of a walking or standing phone, up to 20 ms
    // apart; now and then delivered in a burst, all while the engine's clock
    // stands still, which gives steps close together on that clock.
    void Motion(bool pedometer)
    {
        const int count = 1 + static_cast<int>(Pick(25));
        const double swing = Between(0.0, 8.0);
        const uint32_t gap = Pick(21);
        const bool burst = Pick(3) == 0;
        double sampleClock = g_clock;
        std::vector<MotionSample> batch;
        for (int i = 0; i < count; ++i) {
            sampleClock += gap;
            if (!burst) {
                g_clock = sampleClock;
            }
            const long long time = SampleTime(static_cast<long long>(sampleClock));
            const float z = static_cast<float>(9.81 + swing * std::sin(time / 80.0) + Between(-0.5, 0.5));
            const float x = static_cast<float>(Between(-2.0, 2.0));
            const float y = static_cast<float>(Between(-2.0, 2.0));
            if (pedometer) {
                wayfix_framework_update_accelerometer2(time, x, y, z);
            } else {
                batch.push_back({time, x, y, z});
            }
        }
        g_clock = sampleClock;
        if (!pedometer) {
            if (Pick(2) == 0) {
                FlatBytes bytes = MotionBatch(batch);
                wayfix_framework_dispatch_inputs(1, 1, bytes.data(), static_cast<unsigned>(bytes.size()), 0);
            } else {
                for (const MotionSample& s : batch) {
                    wayfix_framework_update_accelerometer(s.time, s.x, s.y, s.z);
                }
            }
        }
    }

    void Orientation()
    {
        const long long time = SampleTime(Tick(200));
        const float heading = static_cast<float>(Between(0.0, 359.9));
        const float pitch = static_cast<float>(Between(-90.0, 90.0));
        const float roll = static_cast<float>(Between(-180.0, 180.0));
        if (Pick(2) == 0) {
            FlatBytes bytes = MotionBatch({{time, heading, pitch, roll}});
            wayfix_framework_dispatch_inputs(3, 1, bytes.data(), static_cast<unsigned>(bytes.size()), 0);
        } else {
            wayfix_framework_update_orientation(time, heading, pitch, roll);
        }
    }

    void HostPosition()
    {
        const double lon = kOriginLon + Between(0.0, 63.0) / kMetresPerDegreeLon;
        const double lat = kOriginLat + Between(-3.0, 3.0) / kMetresPerDegreeLat;
        const double floor = static_cast<double>(Pick(kFloors));
        switch (Pick(3)) {
        case 0:
            wayfix_framework_put_position_data(lon, lat, floor, static_cast<float>(Between(1.0, 10.0)), 0,
                                               SampleTime(Tick(500)));
            break;
        case 1:
            wayfix_framework_set_position(lon, lat, floor);
            break;
        default:
            // Code 3 is the fix after a filter reset, which the route matcher treats apart.
            wayfix_framework_match_location_point(lon, lat, floor, Between(0.0, 359.9), Pick(6));
            break;
        }
    }

    // Steps up to 0.6 s apart, two at the same time too.
    void PedometerData()
    {
        g_clock += Pick(601);
        wayfix_framework_put_ped_data(Between(0.0, 359.9), static_cast<int>(Pick(4)),
                                      SampleTime(static_cast<long long>(g_clock)));
    }

    // The host starts a route now and then, and stops it less often.
    void Route()
    {
        if (Pick(4) == 0) {
            wayfix_framework_stop_route_match();
        } else {
            wayfix_framework_start_route_match(RouteJson().c_str());
        }
    }

    std::string Update()
    {
        Tick(1500);
        wayfix_framework_update();
        FlatBytes table = ResultTable();
        if (wayfix_framework_get_localization_result_flat_buffer(0, table.data(), static_cast<int>(table.size())) !=
            0) {
            return "result table refused";
        }
        const ResultFields fix = ReadResult(table);
        return Check("published", fix.x, fix.y, static_cast<double>(fix.z), static_cast<double>(fix.heading));
    }

private:
    const NumberSource& m_next;
    bool m_ok = true;
    double m_east = 10.0;
    int m_floor = 0;
};

} // namespace

bool CopySampleBuilding(const std::string& sampleDir, const std::string& dir, int minRssi)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path to = fs::path(dir) / "7001";
    fs::create_directories(to, error);
    fs::copy(fs::path(sampleDir) / "7001", to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    if (error) {
        return false;
    }
    std::ifstream in(to / "device_config.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string parameters = text.str();
    const std::string key = "\"MIN_BLE_SCAN_RSSI\":";
    const size_t at = parameters.find(key);
    if (at == std::string::npos) {
        return false;
    }
    const size_t end = parameters.find_first_of(",}", at);
    parameters.replace(at + key.size(), end - at - key.size(), std::to_string(minRssi));
    std::ofstream out(to / "device_config.json", std::ios::trunc);
    out << parameters;
    return static_cast<bool>(out);
}

std::string RunHostStream(const std::string& resDir, const std::string& mode, const NumberSource& next,
                          size_t steps)
{
    // One option set a mode, set afresh: the sets live as long as the process.
    const std::string name = "stream-" + mode;
    wayfix_config_options_initialize(name.c_str(), "");
    wayfix_set_config_options_as_text(name.c_str(), "bdid", "7001");
    wayfix_set_config_options_as_text(name.c_str(), "resDir", resDir.c_str());
    wayfix_set_config_options_as_text(name.c_str(), "osName", "android");
    wayfix_set_config_options_as_text(name.c_str(), "zonalType", mode.c_str());
    g_clock = 1767268800000.0;
    TVO_SetTestClock(StreamClock);
    if (wayfix_framework_initialize() != 0) {
        TVO_SetTestClock(nullptr);
        return "an engine exists already";
    }
    FixWatch watch;
    std::string fault;
    if (wayfix_framework_launch(name.c_str()) != 0 || wayfix_framework_start() != 0) {
        fault = "launch failed";
    }
    wayfix_framework_push_localization_updated_listener(&watch);
    Stream stream(next);
    for (size_t step = 0; step < steps && fault.empty() && watch.fault.empty() && stream.Ok(); ++step) {
        switch (stream.Pick(17)) {
        case 0: case 1: case 2: case 3: stream.ScanCycle(); break;
        case 4: case 5: stream.Motion(false); break;
        case 6: stream.Motion(true); break;
        case 7: case 8: stream.Orientation(); break;
        case 9: stream.HostPosition(); break;
        case 10: stream.PedometerData(); break;
        case 11: stream.Route(); break;
        default: fault = stream.Update(); break;
        }
    }
    wayfix_framework_finalize();
    TVO_SetTestClock(nullptr);
    return !fault.empty() ? fault : watch.fault;
}

} // namespace sitepos_test
