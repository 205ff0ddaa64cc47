// The native host program, run as a user runs it: on the shipped sample in
// every mode, and with the mistakes a user makes.

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Utility/TarvoUtility_LocationMath.h"
#include "support/BuildingFixture.h"
#include "support/FifoGuard.h"
#include "support/ProgramRun.h"
#include "support/RecordingFixture.h"

namespace {

// Initialised in order of definition within this file, so kExamples has to stay above the paths
// built from it. The folder's name, 7001, is also the building's id: the program looks for
// 7001.psf inside it.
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

// dir is the folder the program runs in, against which relative arguments resolve. The tests on
// written files and on "." as the building depend on it; the shorter overload runs in the source
// folder.
ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& dir)
{
    return sitepos_test::RunProgram(SITEPOS_REPLAY_PROGRAM, args, dir);
}

ProgramRun RunProgram(const std::vector<std::string>& args)
{
    return RunProgram(args, SITEPOS_SOURCE_DIR);
}

// Turns standard output into one value a line and fails the test for a line that isn't a JSON
// object, blank lines included. A bad line is still appended, so indexes match the output's lines.
// Empty output gives an empty list without a failure, so callers that need fixes check the size
// themselves.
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
    // An ASSERT in a helper ends only the helper; the caller carries on with its next mode. It
    // also guards the call of back() further down, which needs at least one fix.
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
        // fix is const, so operator[] gives a null value for an absent member rather than adding
        // it, and isNumeric() is false for null: this checks presence and type together.
        for (const char* member : {"heading", "eventType", "locationState", "triggerState"}) {
            EXPECT_TRUE(fix[member].isNumeric()) << what << ": " << member;
        }
        EXPECT_TRUE(fix["checkPoint"].isObject()) << what;
        // State 4 has to come with the geofence it belongs to, state 5 with none. A 5 counts as
        // leaving only after a 4, so a walk that reports them only in the wrong order fails below
        // at left.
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
    // Two inputs times five modes make ten runs of the same walk, held to the same expectations.
    // walk.jsonl carries no accelerometer samples, so the --scans half also shows that each mode
    // gets by without them.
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
    // Three more runs, numbered 2 to 4 in the message, since a race between threads may not show
    // in a single repeat. The outputs are compared inside EXPECT_TRUE because EXPECT_EQ would
    // print both on a difference.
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
        // The input is named without a folder, so it is found only if the program really runs in
        // dir; a journal or cache written beside the input or into the working directory would
        // then land where the listing below sees it.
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
    for (const char* text : {"--building", "--recording", "--record", "--scans", "--mode", "--speed", "--verbose",
                             "read the system clock", "LOCATION_TIMEOUT_INTERVAL", "republication after 15 s",
                             "only --speed 1 reproduces the live road", "eventType"}) {
        EXPECT_NE(run.out.find(text), std::string::npos) << text;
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
    // The first line is good and only the second has an id that isn't hexadecimal, so the expected
    // "bad.jsonl:2" shows that lines are counted from 1 and that a good start doesn't hide a later
    // mistake.
    std::ofstream(dir.File("bad.jsonl")) << "{\"time\":1,\"beacons\":[{\"id\":\"AB8100010001\",\"rssi\":-70}]}\n"
                                         << "{\"time\":2,\"beacons\":[{\"id\":\"nothex\",\"rssi\":-70}]}\n";
    const std::string building = "--building";
    // Status 2 marks arguments that are wrong by themselves, status 1 inputs that turn out
    // unusable once looked at. Some cases need a word: kExamples exists but is no building, and
    // the map's name is taken from its folder name, hence "examples.psf"; record 2 is asked of a
    // recording that only has record 1; 1e10 is a number, but above the limit of 1e9.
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
        {{building, kBuilding, "--recording", kRecording, "--speed", "1e10"}, 2, "--speed needs a positive number up to 1e9, not 1e10"},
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
        // A refused input is not read through: nothing to warn about.
        EXPECT_EQ(run.err.find("warning"), std::string::npos) << what << "\n" << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(missing)) << "a missing recording must not be created";
}

// The sample building's JSON files in dir/7001, for a test to add its own map.
void CopySampleJsonFiles(const sitepos_test::TempDir& dir)
{
    // Each TempDir takes this once: copy_file without options throws when the target exists.
    // 7001.psf and btrssData.fpt are not copied, and the folder keeps the name 7001 because the
    // program derives the map's name from it.
    std::filesystem::create_directory(dir.File("7001"));
    for (const char* name : {"config_region.json", "device_config.json", "trigger.json", "check_points.json"}) {
        std::filesystem::copy_file(kBuilding + "/" + name, dir.File(std::string("7001/") + name));
    }
}

TEST(SitePosReplayTest, RefusesAFifoInPlaceOfAFileWithoutWaitingForAWriter)
{
    sitepos_test::TempDir dir;
    CopySampleJsonFiles(dir);
    // Opening a FIFO for reading normally blocks until something opens it for writing, so a
    // program that simply opened its input would hang here. The first case puts one in place of
    // the beacon map, the second in place of the recording.
    const struct {
        std::string fifo;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {dir.File("7001/7001.psf"), {"--building", dir.File("7001"), "--scans", kWalk}, "has no readable 7001.psf"},
        {dir.File("walk.db"), {"--building", kBuilding, "--recording", dir.File("walk.db")},
         "does not exist or cannot be read"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(sitepos_test::MakeFifo(c.fifo)) << c.fifo;
        ProgramRun run;
        EXPECT_TRUE(sitepos_test::ReturnsWithoutAWriter(c.fifo, [&] { run = RunProgram(c.args); })) << c.fifo;
        EXPECT_EQ(run.status, 1) << c.fifo << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.fifo << "\n" << run.err;
    }
}

TEST(SitePosReplayTest, AMapOverItsSizeLimitIsRefusedUnread)
{
    // 256 MiB is read (and holds no map here); one byte more is refused by its size.
    const struct {
        // 256u << 20 is 268435456, which fits 32 unsigned bits, and the sum with 1 does too.
        // Growing an empty file adds zero bytes, so the case at the limit is read and then turned
        // down for its content.
        uintmax_t size;
        const char* message;
    } cases[] = {
        {256u << 20, "7001.psf of building 7001 is not a beacon map"},
        {(256u << 20) + 1, "7001.psf of building 7001 is larger than 256 MiB"},
    };
    for (const auto& c : cases) {
        sitepos_test::TempDir dir;
        CopySampleJsonFiles(dir);
        std::ofstream(dir.File("7001/7001.psf")) << "";
        std::filesystem::resize_file(dir.File("7001/7001.psf"), c.size);
        const ProgramRun run = RunProgram({"--building", dir.File("7001"), "--scans", kWalk});
        // Unlike a map that can't be opened, one with unusable content or size doesn't stop the
        // program: it reports the reason and ends with status 0.
        EXPECT_EQ(run.status, 0) << c.size << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.size << "\n" << run.err;
        // Sightings are not matched against a map that was not read.
        EXPECT_EQ(run.err.find("matched"), std::string::npos) << c.size << "\n" << run.err;
    }
}

// ---- a site of the user's own, written by sitepos-make-building

// One floor, three beacons given by longitude and latitude, nothing else.
const char kSite[] = R"({ "buildingId": "4242", "origin": [116.3, 39.9], "floors": ["G"],
  "beacons": [ { "floor": 0, "major": 7, "minor": 1, "lonLat": [116.3, 39.9] },
               { "floor": 0, "major": 7, "minor": 2, "lonLat": [116.30025, 39.9] },
               { "floor": 0, "major": 7, "minor": 3, "lonLat": [116.300125, 39.90015] } ] )";
// The positions of kSite again, longitude first, with row 0 for minor 1; both have to change
// together. At this latitude the second beacon lies about 21 m east of the first, and the third
// about 11 m east and 17 m north of it. The limits in metres in the tests below depend on that
// spacing.
const double kSiteBeacons[3][2] = {{116.3, 39.9}, {116.30025, 39.9}, {116.300125, 39.90015}};
const long long kStart = 1767268800000LL;

// Writes the site (with more members when given) into dir/out; returns the building directory.
std::string MakeSite(const sitepos_test::TempDir& dir, const std::string& more = std::string())
{
    // kSite stops before its closing brace, which is added here. Extra members therefore have to
    // start with a comma and must leave the outer object open.
    std::ofstream(dir.File("site.json")) << kSite << more << "}";
    const ProgramRun run =
        sitepos_test::RunProgram(SITEPOS_MAKE_BUILDING_PROGRAM, {dir.File("site.json"), dir.File("out")}, dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    return dir.File("out/4242");
}

// A scan line: the strong beacon at -59 dBm, the two others at -85 dBm.
std::string ScanLine(long long time, int strong, const char* prefix = "AB810007000")
{
    // The prefix has 11 hex digits and b supplies the twelfth: "AB810007000" and 1 give
    // AB8100070001, which is uuid AB81, major 7, minor 1. Another prefix of that length gives ids
    // that are well formed but foreign to the site.
    std::string line = "{\"time\":" + std::to_string(time) + ",\"beacons\":[";
    for (int b = 1; b <= 3; ++b) {
        line += std::string(b > 1 ? "," : "") + "{\"id\":\"" + prefix + std::to_string(b) +
                "\",\"rssi\":" + (b == strong ? "-59" : "-85") + "}";
    }
    return line + "]}\n";
}

double Metres(const Json::Value& fix, const double (&beacon)[2])
{
    return tarvo::LocationMath::distance(fix["longitude"].asDouble(), fix["latitude"].asDouble(), beacon[0], beacon[1]);
}

// Every standard error line is the program's own.
void ExpectOwnMessagesOnly(const std::string& err)
{
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        EXPECT_EQ(line.rfind("sitepos-replay: ", 0), 0u) << line;
    }
}

TEST(SitePosReplayTest, FixesOfAUsersSiteComeOutNearTheBeaconsSighted)
{
    sitepos_test::TempDir dir;
    const std::string building = MakeSite(dir);
    // 20 s beside the first beacon, then 30 s beside the second.
    std::string lines;
    // Scans 0 to 19 are strongest for beacon 1 and 20 to 49 for beacon 2, one a second, so the
    // change comes at kStart + 20000, the bound used below to pick the last fix at the first
    // beacon.
    for (int i = 0; i < 50; ++i) {
        lines += ScanLine(kStart + 1000LL * i, i < 20 ? 1 : 2);
    }
    std::ofstream(dir.File("scans.jsonl")) << lines;
    const ProgramRun file = RunProgram({"--building", building, "--scans", dir.File("scans.jsonl")});
    ASSERT_EQ(file.status, 0) << file.err;
    ExpectOwnMessagesOnly(file.err);
    const std::vector<Json::Value> fixes = Lines(file.out);
    ASSERT_GE(fixes.size(), 40u) << file.out;
    const Json::Value* lastAtFirst = nullptr;
    for (const Json::Value& fix : fixes) {
        EXPECT_EQ(fix["floor"].asInt(), 0);
        EXPECT_EQ(fix["eventType"].asInt(), 2) << "a BLE fix";
        if (fix["time"].asInt64() < kStart + 20000) {
            lastAtFirst = &fix;
        }
    }
    ASSERT_NE(lastAtFirst, nullptr);
    EXPECT_LT(Metres(*lastAtFirst, kSiteBeacons[0]), 3.0) << lastAtFirst->toStyledString();
    // The filter moves the fix over to the second beacon step by step.
    const Json::Value& last = fixes.back();
    // Being nearer to the second beacon than to the first would also hold for a fix far off to the
    // side, so the line after it bounds the distance itself, to less than half of the 21 m between
    // the two.
    EXPECT_LT(Metres(last, kSiteBeacons[1]), Metres(last, kSiteBeacons[0])) << last.toStyledString();
    EXPECT_LT(Metres(last, kSiteBeacons[1]), 10.0) << last.toStyledString();

    // The same lines from standard input give the same fixes.
    const ProgramRun piped = sitepos_test::RunProgram(SITEPOS_REPLAY_PROGRAM, {"--building", building, "--scans", "-"},
                                                      dir.Path(), dir.File("scans.jsonl"));
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(piped.out == file.out);
    EXPECT_NE(piped.err.find("50 lines read"), std::string::npos) << piped.err;

    // From inside the building's folder, named as "." or "./".
    for (const char* here : {".", "./"}) {
        // The map's name comes from the building folder's name, which neither spelling contains,
        // so the program has to find out that the current folder is called 4242.
        const ProgramRun inside = RunProgram({"--building", here, "--scans", dir.File("scans.jsonl")}, building);
        ASSERT_EQ(inside.status, 0) << here << "\n" << inside.err;
        EXPECT_TRUE(inside.out == file.out) << here;
    }
}

TEST(SitePosReplayTest, TheBuildingsStrategyParameterReachesTheFusedMode)
{
    sitepos_test::TempDir dir;
    const std::string building = MakeSite(dir, R"(, "parameters": { "LOCATION_ALGORITHM": "ble_cp" })");
    std::ofstream(dir.File("site.jsonl")) << ScanLine(kStart, 1) << ScanLine(kStart + 1000, 1);
    const ProgramRun run =
        RunProgram({"--building", building, "--scans", dir.File("site.jsonl"), "--mode", "ble_cp_fusion", "--verbose"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The trailing newline matters: without it "ble_cp" would also match the start of
    // "ble_cp_tri". The name travels from the description through the building's files into the
    // engine, and the log line that shows it needs --verbose.
    EXPECT_NE(run.err.find("currentAlgrithmName:ble_cp\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("currentAlgrithmName:ble_cp_tri"), std::string::npos) << run.err;
}

TEST(SitePosReplayTest, AWalkOfTheBuildingToolReplaysFromItsRecording)
{
    sitepos_test::TempDir dir;
    const std::string building = MakeSite(dir, R"(, "walk": { "route": [
        { "floor": 0, "at": [0, 0], "pause": 5 }, { "floor": 0, "at": [21, 0] }, { "floor": 0, "at": [10, 16] } ] })");
    ASSERT_TRUE(std::filesystem::is_regular_file(dir.File("out/recording.db")));
    for (const char* input : {"--recording", "--scans"}) {
        const std::string file = dir.File(std::string(input) == "--scans" ? "out/walk.jsonl" : "out/recording.db");
        const ProgramRun run = RunProgram({"--building", building, input, file});
        ASSERT_EQ(run.status, 0) << input << "\n" << run.err;
        ExpectOwnMessagesOnly(run.err);
        const std::vector<Json::Value> fixes = Lines(run.out);
        ASSERT_GE(fixes.size(), 20u) << input;
        for (const Json::Value& fix : fixes) {
            // Within the beacons' triangle and a few metres around it.
            double nearest = 1e9;
            // nearest starts above any distance on Earth, so the first beacon takes its place.
            // Inside the triangle the worst point is about 12 m from its nearest beacon; the limit
            // of 15 leaves roughly 3 m for fixes that fall outside.
            for (const auto& beacon : kSiteBeacons) {
                nearest = std::min(nearest, Metres(fix, beacon));
            }
            EXPECT_LT(nearest, 15.0) << input << ": " << fix.toStyledString();
        }
    }
}

TEST(SitePosReplayTest, SaysWhyABuildingGivesNoFixes)
{
    sitepos_test::TempDir dir;
    const std::string building = MakeSite(dir);
    std::string strangers;
    std::string site;
    for (int i = 0; i < 5; ++i) {
        // Five scans of three beacons give the 15 sightings the warning counts. The ids have the
        // right form but another prefix, so they go unmatched for not belonging to the building,
        // not for being malformed.
        strangers += ScanLine(kStart + 1000LL * i, 1, "FDA50A0B000");
        site += ScanLine(kStart + 1000LL * i, 1);
    }
    std::ofstream(dir.File("strangers.jsonl")) << strangers;
    std::ofstream(dir.File("site.jsonl")) << site;
    std::ofstream(dir.File("seconds.jsonl")) << ScanLine(1767268800, 1) << ScanLine(1767268801, 1);
    std::ofstream(dir.File("micros.jsonl")) << ScanLine(kStart * 1000, 1);
    std::ofstream(dir.File("motion.jsonl")) << "{\"time\":" << kStart << ",\"orientation\":[90,0,0]}\n";
    // None of these is an error: each run ends with status 0 and explains itself in a warning. The
    // site has no survey, hence 0 surveyed points in mode ble_fp. The last case replays the same
    // site.jsonl in the default mode as the control without a warning.
    const struct {
        std::vector<std::string> args;
        const char* message;  // empty: none of the warnings
    } cases[] = {
        {{"--scans", dir.File("strangers.jsonl")},
         "warning: none of the 15 beacon sightings matched a beacon of building 4242 (ids are 12 hexadecimal digits, "
         "for example AB8100070001)"},
        {{"--scans", dir.File("strangers.jsonl"), "--mode", "ble_cp"}, "none of the 15 beacon sightings matched"},
        {{"--scans", dir.File("site.jsonl"), "--mode", "ble_fp"},
         "warning: btrssData.fpt of building 4242 holds 0 surveyed points and 3 floor scores; mode ble_fp needs both"},
        {{"--scans", dir.File("seconds.jsonl")}, "seconds.jsonl:1: warning: time 1767268800 looks like seconds"},
        {{"--scans", dir.File("micros.jsonl")}, "micros.jsonl:1: warning: time 1767268800000000 looks like micro- or"},
        {{"--scans", dir.File("motion.jsonl")}, "warning: the input holds no beacon sightings; the engine gives no fixes"},
        {{"--scans", dir.File("site.jsonl")}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--building", building};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun run = RunProgram(args);
        EXPECT_EQ(run.status, 0) << c.args[1] << "\n" << run.err;
        ExpectOwnMessagesOnly(run.err);
        if (*c.message != '\0') {
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
        }
    }

    // The engine's own log lines come with --verbose only.
    const ProgramRun quiet = RunProgram({"--building", building, "--scans", dir.File("site.jsonl")});
    // The same run with and without --verbose: the log lines may only add to standard error, and
    // standard output has to stay byte for byte the same.
    const ProgramRun verbose = RunProgram({"--building", building, "--scans", dir.File("site.jsonl"), "--verbose"});
    EXPECT_EQ(verbose.status, 0);
    EXPECT_NE(verbose.err.find("1best_rssi=-86"), std::string::npos) << verbose.err;
    EXPECT_EQ(quiet.err.find("1best_rssi"), std::string::npos) << quiet.err;
    EXPECT_TRUE(verbose.out == quiet.out);
}

TEST(SitePosReplayTest, RefusesScanTimesOutOfRange)
{
    sitepos_test::TempDir dir;
    const std::string building = MakeSite(dir);
    // One line of 100000 nested arrays. A parser that recurses for each level could run out of
    // stack on it; the program has to refuse it by line number like other bad lines.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']') + "\n";
    // The values sit at the edges of number types: 2^64 - 1 fits only an unsigned 64-bit integer,
    // 2^63 - 1 is the largest signed one, 2^53 + 1 is the first whole number a double can't hold,
    // and 1e300 is far beyond 64 bits. The limit itself, 2^53, is accepted at the end of the test.
    const struct {
        std::string second;  // the second line, after a good one
        const char* message;
    } cases[] = {
        {"{\"time\":18446744073709551615,\"orientation\":[1,2,3]}\n", ":2: \"time\" must be a whole number of milliseconds from 0 to 2^53 (it looks like nanoseconds)"},
        {"{\"time\":9223372036854775807,\"orientation\":[1,2,3]}\n", ":2: \"time\" must be a whole number"},
        {"{\"time\":9007199254740993,\"orientation\":[1,2,3]}\n", ":2: \"time\" must be a whole number"},
        {"{\"time\":-1,\"orientation\":[1,2,3]}\n", ":2: \"time\" must be a whole number"},
        {"{\"time\":1e300,\"orientation\":[1,2,3]}\n", ":2: \"time\" must be a whole number"},
        {deep, ":2: not a JSON object"},
    };
    for (const auto& c : cases) {
        std::ofstream(dir.File("times.jsonl")) << ScanLine(kStart, 1) << c.second;
        const ProgramRun run = RunProgram({"--building", building, "--scans", dir.File("times.jsonl")});
        EXPECT_EQ(run.status, 1) << c.message << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The result is dropped; the call is made for its checks. What was printed before the
        // refusal still has to be whole JSON lines.
        Lines(run.out);
    }
    // The largest time is taken.
    std::ofstream(dir.File("last.jsonl")) << ScanLine(9007199254740992LL - 2000, 1) << ScanLine(9007199254740992LL, 1);
    const ProgramRun run = RunProgram({"--building", building, "--scans", dir.File("last.jsonl")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("2 lines read"), std::string::npos) << run.err;
}

// A recording of the site: a scan every second for 5 s, orientation samples
// that are no numbers, and one last scan at a time given by the test.
sitepos_test::RecordingFile SiteRecording(long long lastTime)
{
    sitepos_test::RecordingFile f;
    f.recordCount = 1;
    auto scan = [&](long long time) {
        for (uint8_t minor = 1; minor <= 3; ++minor) {
            // Row ids run on from 1 over all scans: the five regular scans take 1 to 15 and the
            // final one 16 to 18, which is why the tests expect row 16 to be named.
            const int id = static_cast<int>(f.ble.size()) + 1;
            // The beacon bytes hold major 7 and the minor, two bytes each with the high one first.
            // Adding the minor to the time keeps the three rows apart and in order: a lastTime of
            // 2^63 - 4 gives up to 2^63 - 1, the largest value that still fits.
            f.ble.push_back(sitepos_test::BleRow{id, 1, std::string("b"), std::nullopt, minor == 1 ? -59 : -85, 0,
                                                 sitepos_test::Advertisement({0xAB, 0x81}, {0, 7, 0, minor}, 0), 0, 0,
                                                 time + minor});
        }
    };
    for (int i = 0; i < 5; ++i) {
        scan(kStart + 1000LL * i);
        // Each orientation row falls half a second after its scan, so the last regular sample is
        // at kStart + 4500; the gap test counts from there.
        f.sensors.push_back(sitepos_test::ValuesRow{i + 1, 1, std::string("<nan><inf><-inf>"), 3, 0, 0, kStart + 1000LL * i + 500});
    }
    scan(lastTime);
    return f;
}

TEST(SitePosReplayTest, RefusesRecordedTimesOutOfRangeNamingTheRow)
{
    sitepos_test::TempDir dir;
    const std::string building = MakeSite(dir);
    // The first row of the last scan gets lastTime + 1, so these two files put row 16 at
    // 9223372036854775805 and at -3, as the messages below say.
    sitepos_test::RecordingFile late = SiteRecording(9223372036854775807LL - 3);
    sitepos_test::RecordingFile early = SiteRecording(-4);
    // Rows the replay sleeps before, though the engine does not get them here.
    sitepos_test::RecordingFile gps = SiteRecording(kStart + 6000);
    // The scans of this file and the next have times within range, so the single added row is the
    // only reason to refuse. The message names the row by its id, 7 in the wifi case, not by its
    // position.
    gps.gps.push_back(sitepos_test::ValuesRow{1, 1, std::string("<116.3><39.9><1>"), 1, 0, 0, -5});
    sitepos_test::RecordingFile wifi = SiteRecording(kStart + 6000);
    wifi.wifi.push_back(sitepos_test::WifiRow{7, 1, std::string("ssid"), 0, 0, 9007199254740993LL});
    const struct {
        const sitepos_test::RecordingFile& file;
        const char* message;
    } cases[] = {
        {late, "ble_data row 16 has the time 9223372036854775805; times are milliseconds from 0 to 2^53"},
        {early, "ble_data row 16 has the time -3"},
        {gps, "gps_data row 1 has the time -5"},
        {wifi, "wifi_data row 7 has the time 9007199254740993"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(sitepos_test::WriteRecording(dir.File("r.db"), c.file));
        const ProgramRun run = RunProgram({"--building", building, "--recording", dir.File("r.db")});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

TEST(SitePosReplayTest, ALongRecordedGapIsReportedAndItsWaitCapped)
{
    sitepos_test::TempDir dir;
    const std::string building = MakeSite(dir);
    // 1e12 ms at the default speed would wait 1e9 ms, over eleven days.
    ASSERT_TRUE(sitepos_test::WriteRecording(dir.File("gap.db"), SiteRecording(kStart + 1000000000000LL)));
    // The next sample after kStart + 4500 is at kStart + 1000000000001, hence the gap of
    // 999999995501 ms; divided by the speed of 1000 that is about 1000000 s. Before it lie 15
    // beacon rows and 5 orientation rows, 20 of the 23 samples.
    const ProgramRun run = RunProgram({"--building", building, "--recording", dir.File("gap.db")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("has a gap of 999999995501 ms after time 1767268804500, which at speed 1000 would wait "
                           "1000000 s; the program waits at most 10 s for it and ends the replay there"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("no sample for 10 s: the replay ends at the long gap, after 20 of 23 samples"),
              std::string::npos)
        << run.err;
    // Fixes before the gap, each a valid JSON line: the engine refuses the
    // orientation samples that are no numbers, so the heading stays a number.
    const std::vector<Json::Value> fixes = Lines(run.out);
    EXPECT_FALSE(fixes.empty());
    for (const Json::Value& fix : fixes) {
        EXPECT_TRUE(fix["heading"].isDouble()) << fix.toStyledString();
        EXPECT_TRUE(std::isfinite(fix["heading"].asDouble())) << fix.toStyledString();
    }
}

TEST(SitePosReplayTest, ScanLinesArePacedByTheirTimesWithASpeed)
{
    sitepos_test::TempDir dir;
    const std::string building = MakeSite(dir);
    // Three gaps of 1 s, then one of 200 s, whose wait at speed 10 is capped.
    std::ofstream(dir.File("paced.jsonl")) << ScanLine(kStart, 1) << ScanLine(kStart + 1000, 1)
                                           << ScanLine(kStart + 2000, 1) << ScanLine(kStart + 3000, 1)
                                           << ScanLine(kStart + 203000, 1);
    const auto begin = std::chrono::steady_clock::now();
    const ProgramRun run = RunProgram({"--building", building, "--scans", dir.File("paced.jsonl"), "--speed", "10"});
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("paced.jsonl:5: a gap of 200000 ms would wait 20 s at speed 10; waiting 10 s"),
              std::string::npos)
        << run.err;
    // At speed 10 the three gaps of 1 s wait 0.1 s each and the long one is cut from 20 s to 10 s:
    // 10.3 s together. Only a lower bound is checked, as starting the program and a busy machine
    // add to it.
    EXPECT_GE(took, std::chrono::milliseconds(10300));
}

} // namespace
