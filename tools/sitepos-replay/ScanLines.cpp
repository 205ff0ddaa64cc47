/*
 * Feeds a JSON-lines file or standard input to the host, on the calling thread and in the order of
 * the lines. Each line is parsed, its time is checked, the pacer may sleep, and then its beacons
 * and motion values go to the host under that one time. The first bad line ends the run with exit
 * code 1; what earlier lines delivered stays in the engine. The host is finished on every return
 * path, exactly once.
 */
#include "ScanLines.h"

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sitepos_replay {

namespace {

// With --speed the lines go in at their times divided by the speed; a wait
// longer than kMaxGapWaitMs is cut to it and reported.
class Pacer {
public:
    Pacer(const Options& options, const std::string& name) : m_on(options.speedGiven), m_speed(options.speed), m_name(name) {}
    // The first line never waits. Lines at 1000 and 4000 ms with speed 2 are 1500 ms apart; parts
    // of a millisecond are dropped, so a 1 ms gap at speed 1000 does not sleep.
    void Wait(long long time, long long line)
    {
        if (!m_on) {
            return;
        }
        if (m_started && time > m_previous) {
            const double wait = static_cast<double>(time - m_previous) / m_speed;
            // The limit is applied while the value is still a double, as a huge gap at a tiny
            // speed could exceed what long long holds.
            const long long ms = static_cast<long long>(std::min(wait, static_cast<double>(kMaxGapWaitMs)));
            if (wait > kMaxGapWaitMs) {
                std::fprintf(stderr,
                             "sitepos-replay: %s:%lld: a gap of %lld ms would wait %.0f s at speed %g; waiting %lld s\n",
                             m_name.c_str(), line, time - m_previous, wait / 1000.0, m_speed, kMaxGapWaitMs / 1000);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
        // Only a later time moves the mark, so a line that goes back is sent without waiting.
        // After 4000 and 3000, a line at 5000 waits for 1000 ms, not 2000.
        if (!m_started || time > m_previous) {
            m_previous = time;
        }
        m_started = true;
    }

private:
    bool m_on;
    double m_speed;
    std::string m_name;
    bool m_started = false;
    long long m_previous = 0;
};

} // namespace

int ReadScans(const Options& options, EngineHost& host)
{
    const bool fromStdin = options.scans == "-";
    const std::string name = fromStdin ? std::string("standard input") : options.scans;
    std::ifstream file;
    if (!fromStdin) {
        file.open(options.scans, std::ios::binary);
        // On some platforms a directory opens as a stream without an error, so it is tested
        // separately. With the error code, is_directory reports a failure there instead of
        // throwing.
        std::error_code ec;
        if (!file || std::filesystem::is_directory(options.scans, ec)) {
            std::fprintf(stderr, "sitepos-replay: scan file %s does not exist or cannot be read\n",
                         options.scans.c_str());
            host.Finish();
            return 1;
        }
    }
    std::istream& in = fromStdin ? std::cin : static_cast<std::istream&>(file);
    Pacer pacer(options, name);
    bool warnedUnit = false;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string line;
    long long number = 0;
    long long samples = 0;
    // Reports under the current line number, finishes the host and gives the exit code, so each
    // caller has to return its result at once.
    auto bad = [&](const std::string& what) {
        std::fprintf(stderr, "sitepos-replay: %s:%lld: %s\n", name.c_str(), number, what.c_str());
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
        // The file is opened in binary mode, so lines ending in CR LF keep their CR, and it counts
        // as blank here. Blank lines are numbered but not counted as read.
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        Json::Value v;
        bool parsed = false;
        try {
            parsed = reader->parse(line.data(), line.data() + line.size(), &v, nullptr);
        } catch (const Json::Exception&) {
            parsed = false;  // nested deeper than the reader's limit
        }
        if (!parsed || !v.isObject()) {
            return bad("not a JSON object");
        }
        // isInt64 first: asInt64 throws for a whole number beyond its range.
        const Json::Value& t = v["time"];
        // A missing "time" reads as null and fails the first test. A number written as 1000.0 is
        // accepted, since its value is whole.
        if (!t.isIntegral() || !t.isInt64() || t.asInt64() < 0 || t.asInt64() > kMaxTimeMs) {
            const double d = t.isNumeric() ? t.asDouble() : 0.0;
            // Nanoseconds, about 1.7e18 today, exceed 2^53 and end up here, while microseconds,
            // about 1.7e15, are within the range and only get the warning below.
            const std::string hint = d >= 1e17 && d < 1e20 ? " (it looks like nanoseconds)" : "";
            return bad("\"time\" must be a whole number of milliseconds from 0 to 2^53" + hint);
        }
        const long long time = t.asInt64();
        const std::string unit = TimeUnitWarning(time);
        if (!unit.empty() && !warnedUnit) {
            warnedUnit = true;
            std::fprintf(stderr, "sitepos-replay: %s:%lld: warning: %s\n", name.c_str(), number, unit.c_str());
        }
        pacer.Wait(time, number);
        bool used = false;
        if (v.isMember("beacons")) {
            const Json::Value& list = v["beacons"];
            std::vector<std::pair<std::string, int>> sightings;
            // A value that is not an array skips the loop and is refused after it. The whole list
            // is checked before Scan is called, so one bad sighting keeps the entire scan out.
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
            // An empty array is passed on as a scan without sightings and makes the line count as
            // used.
            host.Scan(time, sightings);
            used = true;
        }
        const std::pair<const char*, Sample::Kind> motions[] = {{"accelerometer", Sample::Accelerometer},
                                                                {"orientation", Sample::Orientation}};
        // One line may hold both motion kinds besides its beacons; they go in after the scan, the
        // accelerometer first, all with the same time.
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
        // Other keys are ignored, but a line with nothing to feed in is refused, so a misspelt key
        // does not go unnoticed when it stands alone.
        if (!used) {
            return bad("the line has none of \"beacons\", \"accelerometer\" and \"orientation\"");
        }
        ++samples;
    }
    // The last update made here can still publish fixes, so the summary reads the count
    // afterwards. It counts lines, not sightings: a line with five beacons adds one.
    host.Finish();
    host.WarnWithoutMatches();
    std::fprintf(stderr, "sitepos-replay: %lld lines read, %lld fixes\n", samples, host.Fixes());
    return 0;
}

} // namespace sitepos_replay
