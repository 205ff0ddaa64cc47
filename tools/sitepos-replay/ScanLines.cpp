#include "ScanLines.h"

#include <json/json.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sitepos_replay {

int ReadScans(const Options& options, EngineHost& host)
{
    std::ifstream in(options.scans, std::ios::binary);
    if (!in || !std::filesystem::is_regular_file(options.scans)) {
        std::fprintf(stderr, "sitepos-replay: scan file %s does not exist or cannot be read\n", options.scans.c_str());
        return 1;
    }
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string line;
    long long number = 0;
    long long samples = 0;
    auto bad = [&](const char* what) {
        std::fprintf(stderr, "sitepos-replay: %s:%lld: %s\n", options.scans.c_str(), number, what);
        host.Finish();
        return 1;
    };
    auto triple = [](const Json::Value& v, Sample& s) {
        if (!v.isArray() || v.size() != 3 || !v[0].isNumeric() || !v[1].isNumeric() || !v[2].isNumeric()) {
            return false;
        }
        s.x = v[0].asFloat();
        s.y = v[1].asFloat();
        s.z = v[2].asFloat();
        return true;
    };
    while (std::getline(in, line)) {
        ++number;
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        Json::Value v;
        if (!reader->parse(line.data(), line.data() + line.size(), &v, nullptr) || !v.isObject()) {
            return bad("not a JSON object");
        }
        if (!v["time"].isIntegral()) {
            return bad("\"time\" must be a whole number of milliseconds");
        }
        const long long time = v["time"].asInt64();
        bool used = false;
        if (v.isMember("beacons")) {
            const Json::Value& list = v["beacons"];
            std::vector<std::pair<std::string, int>> sightings;
            for (Json::ArrayIndex i = 0; list.isArray() && i < list.size(); ++i) {
                const Json::Value& b = list[i];
                unsigned char bytes[6];
                if (!b.isObject() || !b["id"].isString() || !BeaconIdBytes(b["id"].asString(), bytes) ||
                    !b["rssi"].isInt()) {
                    return bad("a beacon needs \"id\" (12 hexadecimal digits) and a whole \"rssi\"");
                }
                sightings.emplace_back(b["id"].asString(), b["rssi"].asInt());
            }
            if (!list.isArray()) {
                return bad("\"beacons\" must be an array");
            }
            host.Scan(time, sightings);
            used = true;
        }
        const std::pair<const char*, Sample::Kind> motions[] = {{"accelerometer", Sample::Accelerometer},
                                                                {"orientation", Sample::Orientation}};
        for (const auto& m : motions) {
            if (!v.isMember(m.first)) {
                continue;
            }
            Sample s;
            s.kind = m.second;
            s.time = time;
            if (!triple(v[m.first], s)) {
                return bad("a motion sample needs three numbers");
            }
            host.Motion(s);
            used = true;
        }
        if (!used) {
            return bad("the line has none of \"beacons\", \"accelerometer\" and \"orientation\"");
        }
        ++samples;
    }
    host.Finish();
    std::fprintf(stderr, "sitepos-replay: %lld lines read, %lld fixes\n", samples, host.Fixes());
    return 0;
}

} // namespace sitepos_replay
