/*
 * Compares the fixes of engine runs made one after another in this process with those of the same
 * modes run in forked children. The walk is parsed once; RunMode feeds it through the exported
 * functions, setting g_now before each line's input so that the engine's clock follows the
 * recording. Each run is turned into text, and a child passes its text back through a temporary
 * file. A child copies the state of this process, so the children have to run before the first
 * launch here.
 */
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LocationEngine/Wayfix_LocationResult.h"
#include "Utility/TarvoUtility_OS.h"
#include "bridge/wayfix_framework.h"
#include "sitepos_android_log.h"
#include "support/BuildingFixture.h"

// Modes launched one after another in one process, as a host that switches
// modes does: each gives the fixes it gives in a process of its own. The
// sample walk goes in through the exported functions on a clock that follows
// the samples; the runs in a fresh process are made in child processes.

namespace {

const std::string kExamples = std::string(SITEPOS_SOURCE_DIR) + "/examples";

// The clock hook is a plain function without arguments, so the sample time is held in a global, in
// milliseconds like the walk.
double g_now = 0.0;
double SampleClock()
{
    return g_now;
}

void QuietLog(int, const char*, const char*) {}

// The scan flag is separate from the list, so a scan that saw no beacon is still sent, as a start
// and an end with nothing between. One line may carry both a scan and an orientation.
struct WalkLine {
    long long time = 0;
    bool scan = false;
    std::vector<std::pair<std::vector<unsigned char>, int>> beacons;  // id bytes, rssi
    bool orientation = false;
    float heading[3] = {0, 0, 0};
};

// Two hex digits make one byte: "B0ff" gives B0 and FF. An odd last digit is dropped, and writing
// the bound as i + 1 keeps it from wrapping on an empty id.
std::vector<unsigned char> IdBytes(const std::string& id)
{
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 1 < id.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::stoi(id.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Lines that do not parse are skipped. A file that cannot be opened gives an empty walk, which the
// test rejects before RunMode takes walk.front().
std::vector<WalkLine> ReadWalk()
{
    std::vector<WalkLine> walk;
    std::ifstream in(kExamples + "/walk.jsonl");
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string text;
    while (std::getline(in, text)) {
        Json::Value v;
        if (!reader->parse(text.data(), text.data() + text.size(), &v, nullptr)) {
            continue;
        }
        WalkLine line;
        line.time = v["time"].asInt64();
        if (v.isMember("beacons")) {
            line.scan = true;
            for (const Json::Value& b : v["beacons"]) {
                line.beacons.emplace_back(IdBytes(b["id"].asString()), b["rssi"].asInt());
            }
        }
        if (v.isMember("orientation")) {
            line.orientation = true;
            for (int i = 0; i < 3; ++i) {
                line.heading[i] = v["orientation"][i].asFloat();
            }
        }
        walk.push_back(line);
    }
    return walk;
}

class Published : public tarvo::ILocalizationEventsListener {
public:
    void OnLocalizationUpdated(const tarvo::LocalizationEventArgs& fix) override { fixes.push_back(fix); }
    std::vector<tarvo::LocalizationEventArgs> fixes;
};

// One engine in mode on the sample walk, launched, fed, updated once a
// second of sample time and finalized. Every published fix with a position
// comes back as one line with its check-point text; empty when the launch fails.
std::string RunMode(const std::string& mode, const std::vector<WalkLine>& walk)
{
    const std::string options = "sequence_" + mode;
    wayfix_config_options_initialize(options.c_str(), "");
    const std::pair<const char*, std::string> settings[] = {
        {"zonalType", mode},       {"bdid", "7001"},       {"resDir", kExamples + "/"},
        {"isCryptData", "false"}, {"osName", "android"}, {"deviceName", "sequence"},
    };
    for (const auto& s : settings) {
        wayfix_set_config_options_as_text(options.c_str(), s.first, s.second.c_str());
    }
    // Set before the engine starts, so that it does not begin on the time where the previous run
    // ended.
    g_now = static_cast<double>(walk.front().time);
    if (wayfix_framework_initialize() != 0) {
        return "";
    }
    // The engine is already initialized here, so a failure finalizes it before leaving. The empty
    // result then fails the test's check for more than 100 lines.
    if (wayfix_framework_launch(options.c_str()) != 0 || wayfix_framework_start() != 0) {
        wayfix_framework_finalize();
        return "";
    }
    Published host;
    wayfix_framework_push_localization_updated_listener(&host);
    std::string out;
    auto update = [&]() {
        // The listener only collects, so the list is emptied first and holds just what this update
        // publishes.
        host.fixes.clear();
        wayfix_framework_update();
        for (const tarvo::LocalizationEventArgs& fix : host.fixes) {
            if (fix.m_position.x == 0.0 && fix.m_position.y == 0.0) {
                continue;
            }
            char line[160];
            // 17 significant digits tell any two different doubles apart, so equal text means
            // equal coordinates. A number takes at most 24 characters here and the heading 16, so
            // with four spaces the line needs 92 of its 160 bytes.
            std::snprintf(line, sizeof line, "%.17g %.17g %.17g %.9g ", fix.m_position.x, fix.m_position.y,
                          fix.m_position.z, fix.m_heading);
            out += line;
            // Appended apart from the buffer, because this text can be up to 1024 bytes long.
            out += wayfix_framework_get_check_point_result();
            out += "\n";
        }
    };
    long long lastUpdate = walk.front().time;
    for (const WalkLine& line : walk) {
        g_now = static_cast<double>(line.time);
        if (line.scan) {
            wayfix_framework_start_update_beacon_scan(nullptr);
            for (const auto& b : line.beacons) {
                wayfix_framework_update_beacon_scan(nullptr, b.second, b.first.data(), static_cast<int>(b.first.size()),
                                                    g_now, 2);
            }
            wayfix_framework_end_update_beacon_scan();
        }
        if (line.orientation) {
            wayfix_framework_update_orientation(line.time, line.heading[0], line.heading[1], line.heading[2]);
        }
        // The next interval counts from this line's time, not from a fixed grid. After an update
        // at 1100, a line at 2000 is too early and one at 2100 or later triggers the next.
        if (line.time - lastUpdate >= 1000) {
            lastUpdate = line.time;
            update();
        }
    }
    // Covers the input that came after the last full second.
    update();
    // The engine holds a pointer to host, a local object, so it is removed before the function
    // returns.
    wayfix_framework_pop_localization_updated_listener();
    wayfix_framework_stop();
    wayfix_framework_shutdown();
    wayfix_framework_finalize();
    return out;
}

// RunMode in a child process, which starts as this process stands now.
std::string RunModeInAFreshProcess(const std::string& mode, const std::vector<WalkLine>& walk)
{
    sitepos_test::TempDir dir;
    const std::string file = dir.File("fixes");
    const pid_t pid = fork();
    if (pid == 0) {
        // The child leaves through _exit, which runs no static destructors or test teardown and
        // flushes no stdio buffers. The file is therefore closed explicitly, and a failed close
        // counts as a failed write.
        const std::string out = RunMode(mode, walk);
        std::FILE* f = std::fopen(file.c_str(), "wb");
        const bool written = f != nullptr && std::fwrite(out.data(), 1, out.size(), f) == out.size();
        const bool closed = f != nullptr && std::fclose(f) == 0;
        _exit(written && closed ? 0 : 1);
    }
    int status = -1;
    // The file may be read only after the child has ended. A failed fork, a child killed by a
    // signal and a non-zero exit code all fail here.
    EXPECT_TRUE(pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << mode;
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t Lines(const std::string& text)
{
    size_t n = 0;
    for (char c : text) {
        n += c == '\n' ? 1 : 0;
    }
    return n;
}

} // namespace

TEST(ModeSequenceTest, AModeAfterTheFingerprintModeGivesTheFixesOfAFreshProcess)
{
    // Log sink and clock are set before the forks, so the children inherit both.
    sitepos_log_set_sink(&QuietLog);
    TVO_SetTestClock(&SampleClock);
    const std::vector<WalkLine> walk = ReadWalk();
    ASSERT_GT(walk.size(), 1000u);

    // Before this process launches anything.
    const std::string freshTri = RunModeInAFreshProcess("ble_tri", walk);
    const std::string freshCheckPoint = RunModeInAFreshProcess("ble_cp", walk);
    EXPECT_GT(Lines(freshTri), 100u);
    EXPECT_GT(Lines(freshCheckPoint), 100u);

    // Only the number of fixes is checked for this run; its purpose is to come before the two runs
    // that are compared.
    EXPECT_GT(Lines(RunMode("ble_fp", walk)), 100u);
    const std::string tri = RunMode("ble_tri", walk);
    const std::string checkPoint = RunMode("ble_cp", walk);
    // Compared with == inside EXPECT_TRUE so that a failure prints two counts and not both whole
    // texts.
    EXPECT_TRUE(tri == freshTri) << Lines(tri) << " fixes against " << Lines(freshTri);
    EXPECT_TRUE(checkPoint == freshCheckPoint) << Lines(checkPoint) << " fixes against " << Lines(freshCheckPoint);

    // Both hooks are global to the process, so they are reset for the tests that run later.
    TVO_SetTestClock(nullptr);
    sitepos_log_set_sink(nullptr);
}
