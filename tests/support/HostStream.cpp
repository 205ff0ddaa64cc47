#include "support/HostStream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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
        const long long time = Tick(400);
        std::vector<BeaconSighting> sightings;
        for (int index = 0; index < kBeaconsPerFloor; ++index) {
            const int floor = Pick(8) == 0 ? (m_floor + 1) % kFloors : m_floor;
            const double distance = std::fabs(BeaconEast(index) - m_east) + 1.0;
            if (distance > 25.0 && Pick(4) != 0) {
                continue;
            }
            const double rssi = std::min(-40.0, std::max(-100.0, -55.0 - 1.5 * distance + Between(-6.0, 6.0)));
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

    // A few accelerometer samples of a walking or standing phone, 20 ms apart.
    void Motion(bool pedometer)
    {
        const int count = 1 + static_cast<int>(Pick(25));
        const double swing = Between(0.0, 4.0);
        std::vector<MotionSample> batch;
        for (int i = 0; i < count; ++i) {
            const long long time = Tick(1) + 19;
            g_clock += 19.0;
            const float z = static_cast<float>(9.81 + swing * std::sin(time / 80.0) + Between(-0.5, 0.5));
            const float x = static_cast<float>(Between(-2.0, 2.0));
            const float y = static_cast<float>(Between(-2.0, 2.0));
            if (pedometer) {
                wayfix_framework_update_accelerometer2(time, x, y, z);
            } else {
                batch.push_back({time, x, y, z});
            }
        }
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
        const long long time = Tick(200);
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
            wayfix_framework_put_position_data(lon, lat, floor, static_cast<float>(Between(1.0, 10.0)), 0, Tick(500));
            break;
        case 1:
            wayfix_framework_set_position(lon, lat, floor);
            break;
        default:
            wayfix_framework_match_location_point(lon, lat, floor, Between(0.0, 359.9), 1.0);
            break;
        }
    }

    // Steps at a walking pace: no two closer than a step counter allows.
    void PedometerData()
    {
        wayfix_framework_put_ped_data(Between(0.0, 359.9), static_cast<int>(Pick(4)), Tick(600) + 340);
        g_clock += 340.0;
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
        switch (stream.Pick(16)) {
        case 0: case 1: case 2: case 3: stream.ScanCycle(); break;
        case 4: case 5: stream.Motion(false); break;
        case 6: stream.Motion(true); break;
        case 7: case 8: stream.Orientation(); break;
        case 9: stream.HostPosition(); break;
        case 10: stream.PedometerData(); break;
        default: fault = stream.Update(); break;
        }
    }
    wayfix_framework_finalize();
    TVO_SetTestClock(nullptr);
    return !fault.empty() ? fault : watch.fault;
}

} // namespace sitepos_test
