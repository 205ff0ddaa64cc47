// The native host program, run as a user runs it: on the shipped sample in
// every mode, and with the mistakes a user makes.

#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/BuildingFixture.h"
#include "support/ProgramRun.h"

namespace {

const std::string kExamples = std::string(SITEPOS_SOURCE_DIR) + "/examples";
const std::string kBuilding = kExamples + "/7001";
const std::string kRecording = kExamples + "/recording.db";
const std::string kWalk = kExamples + "/walk.jsonl";

// The sample building's footprint: its regions, 10 m west of the first beacon
// to 75 m east of it, 3 m either side of the corridors (degrees, rounded outward).
const double kWest = 116.3973830;
const double kEast = 116.3983774;
const double kSouth = 39.9086730;
const double kNorth = 39.9087270;

using sitepos_test::FileText;
using sitepos_test::ProgramRun;

ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& dir)
{
    return sitepos_test::RunProgram(SITEPOS_REPLAY_PROGRAM, args, dir);
}

ProgramRun RunProgram(const std::vector<std::string>& args)
{
    return RunProgram(args, SITEPOS_SOURCE_DIR);
}

std::vector<Json::Value> Lines(const std::string& out)
{
    std::vector<Json::Value> lines;
    std::istringstream in(out);
    std::string line;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    while (std::getline(in, line)) {
        Json::Value v;
        std::string errors;
        EXPECT_TRUE(reader->parse(line.data(), line.data() + line.size(), &v, &errors) && v.isObject()) << line;
        lines.push_back(v);
    }
    return lines;
}

// Every fix lies in the building; the walk enters the cafe geofence and
// leaves it again; the floors walked show.
void ExpectTheWalk(const std::vector<Json::Value>& fixes, const std::string& what)
{
    ASSERT_GE(fixes.size(), 20u) << what;
    bool entered = false;
    bool left = false;
    std::set<int> floors;
    long long previous = 0;
    for (const Json::Value& fix : fixes) {
        const double lon = fix["longitude"].asDouble();
        const double lat = fix["latitude"].asDouble();
        EXPECT_TRUE(lon >= kWest && lon <= kEast && lat >= kSouth && lat <= kNorth)
            << what << ": fix outside the building: " << fix.toStyledString();
        EXPECT_GE(fix["time"].asInt64(), previous) << what;
        previous = fix["time"].asInt64();
        floors.insert(fix["floor"].asInt());
        for (const char* member : {"heading", "eventType", "locationState", "triggerState"}) {
            EXPECT_TRUE(fix[member].isNumeric()) << what << ": " << member;
        }
        EXPECT_TRUE(fix["checkPoint"].isObject()) << what;
        if (fix["triggerState"].asInt() == 4) {
            EXPECT_EQ(fix["geofence"]["name"].asString(), "Cafe") << what;
            EXPECT_EQ(fix["geofence"]["desc"].asString(), "Ground floor cafe") << what;
            entered = true;
        } else if (entered && fix["triggerState"].asInt() == 5) {
            EXPECT_TRUE(fix["geofence"].isNull()) << what;
            left = true;
        }
    }
    EXPECT_TRUE(entered) << what << ": the cafe was never entered";
    EXPECT_TRUE(left) << what << ": the cafe was never left";
    EXPECT_EQ(fixes.back()["locationState"].asInt(), 1) << what;
    EXPECT_EQ(floors, (std::set<int>{0, 1})) << what;
}

TEST(SitePosReplayTest, RunsTheSampleInEveryMode)
{
    const struct {
        const char* option;
        const std::string& file;
    } inputs[] = {{"--recording", kRecording}, {"--scans", kWalk}};
    for (const auto& input : inputs) {
        for (const char* mode : {"ble_tri", "ble_fp", "ble_cp", "ble_cp_tri", "ble_cp_fusion"}) {
            const std::string what = std::string(input.option) + " " + mode;
            const ProgramRun run = RunProgram({"--building", kBuilding, input.option, input.file, "--mode", mode});
            ASSERT_EQ(run.status, 0) << what << "\n" << run.err;
            ExpectTheWalk(Lines(run.out), what);
        }
    }
}

TEST(SitePosReplayTest, ReplayingTwiceGivesTheSameFixes)
{
    // The fingerprint mode reads the replayed clock, which the replay thread
    // sets: the replay must not run ahead of the samples the engine has.
    const std::vector<std::string> args = {"--building", kBuilding, "--recording", kRecording, "--mode", "ble_fp"};
    const ProgramRun first = RunProgram(args);
    ASSERT_EQ(first.status, 0) << first.err;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(RunProgram(args).out == first.out) << "run " << i + 2 << " differs";
    }
}

TEST(SitePosReplayTest, WritesNothingButItsOutput)
{
    // A copy of the input in an empty working directory: afterwards the
    // directory holds that copy alone, unchanged (no journal, no cache).
    const struct {
        const char* option;
        const std::string& file;
        const char* copy;
    } inputs[] = {{"--recording", kRecording, "walk.db"}, {"--scans", kWalk, "walk.jsonl"}};
    for (const auto& input : inputs) {
        sitepos_test::TempDir dir;
        std::filesystem::copy_file(input.file, dir.File(input.copy));
        const std::string before = FileText(dir.File(input.copy));
        const ProgramRun run = RunProgram({"--building", kBuilding, input.option, input.copy}, dir.Path());
        ASSERT_EQ(run.status, 0) << input.option << "\n" << run.err;
        EXPECT_FALSE(run.out.empty()) << input.option;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            names.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(names, std::vector<std::string>{input.copy});
        EXPECT_TRUE(FileText(dir.File(input.copy)) == before) << input.option;
    }
}

TEST(SitePosReplayTest, HelpDescribesTheOptions)
{
    const ProgramRun run = RunProgram({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* option : {"--building", "--recording", "--record", "--scans", "--mode", "--speed"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(run.err, "");
}

TEST(SitePosReplayTest, RefusesBadInputWithAMessage)
{
    sitepos_test::TempDir dir;
    const std::string& walk = kWalk;
    const std::string missing = dir.File("missing.db");
    std::ofstream(dir.File("empty.db")) << "";
    std::ofstream(dir.File("text.jsonl")) << "time 1\n";
    std::ofstream(dir.File("untimed.jsonl")) << "{\"orientation\":[1,2,3]}\n";
    std::ofstream(dir.File("short.jsonl")) << "{\"time\":5,\"accelerometer\":[1,2]}\n";
    std::ofstream(dir.File("bad.jsonl")) << "{\"time\":1,\"beacons\":[{\"id\":\"AB8100010001\",\"rssi\":-70}]}\n"
                                         << "{\"time\":2,\"beacons\":[{\"id\":\"nothex\",\"rssi\":-70}]}\n";
    const std::string building = "--building";
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{}, 2, "--building is missing"},
        {{building, kBuilding}, 2, "either --recording or --scans"},
        {{building, kBuilding, "--recording", kRecording, "--scans", walk}, 2, "either --recording or --scans"},
        {{building, kBuilding, "--scans", walk, "--mode", "ble_gps"}, 2, "unknown mode ble_gps"},
        {{building, kBuilding, "--recording", kRecording, "--speed", "0"}, 2, "--speed needs a positive number"},
        {{building, kBuilding, "--recording", kRecording, "--speed", "fast"}, 2, "--speed needs a positive number"},
        {{building, kBuilding, "--recording", kRecording, "--record", "-1"}, 2, "--record needs"},
        {{building, kBuilding, "--scans"}, 2, "--scans needs a value"},
        {{building, kBuilding, "--fast"}, 2, "unknown argument --fast"},
        {{building, dir.File("nowhere"), "--scans", walk}, 1, "does not exist"},
        {{building, kExamples, "--scans", walk}, 1, "has no readable examples.psf"},
        {{building, kBuilding, "--scans", dir.File("missing.jsonl")}, 1, "does not exist or cannot be read"},
        {{building, kBuilding, "--recording", missing}, 1, "does not exist or cannot be read"},
        {{building, kBuilding, "--recording", kExamples + "/sample.json"}, 1, "not a recording database"},
        {{building, kBuilding, "--recording", dir.File("empty.db")}, 1, "not a recording database"},
        {{building, kBuilding, "--recording", kRecording, "--record", "2"}, 1, "holds no beacon or motion samples"},
        {{building, kBuilding, "--scans", dir.File("bad.jsonl")}, 1, "bad.jsonl:2: a beacon needs"},
        {{building, kBuilding, "--scans", dir.File("text.jsonl")}, 1, "text.jsonl:1: not a JSON object"},
        {{building, kBuilding, "--scans", dir.File("untimed.jsonl")}, 1, "untimed.jsonl:1: \"time\" must be"},
        {{building, kBuilding, "--scans", dir.File("short.jsonl")}, 1, "short.jsonl:1: a motion sample needs"},
    };
    for (const auto& c : cases) {
        std::string what;
        for (const std::string& a : c.args) {
            what += a + " ";
        }
        const ProgramRun run = RunProgram(c.args);
        EXPECT_EQ(run.status, c.status) << what << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << what << "\n" << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(missing)) << "a missing recording must not be created";
}

} // namespace
