// The building tool, run as a user runs it: a minimal site, beacons found
// back where the description puts them, and the messages of broken
// descriptions.

#include <gtest/gtest.h>
#include <json/json.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_BeaconPSFDataReader.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "Utility/TarvoUtility_LocationMath.h"
#include "support/BuildingFixture.h"
#include "support/ProgramRun.h"

namespace {

using sitepos_test::ProgramRun;
using sitepos_test::TempDir;

// The beacons span 20 m east and 15 m north of the origin, and no region, trigger, survey or walk
// is given. The first test works out its region bounds from that 20 and 15, so moving a beacon
// here means changing those sums too. The argument test reuses the text as a description that can
// only fail on its output folder.
const char kMinimal[] = R"({
  "buildingId": "4242", "origin": [116.3, 39.9], "floors": ["G"],
  "beacons": [
    { "floor": 0, "major": 7, "minor": 1, "at": [0, 0] },
    { "floor": 0, "major": 7, "minor": 2, "at": [20, 0] },
    { "floor": 0, "major": 7, "minor": 3, "at": [10, 15] }
  ]
})";

// The description goes to site.json and the output to out, both inside dir, which is why the tests
// look for folders such as out/4242 afterwards. The stream is a temporary that dies at the end of
// its statement; that flushes and closes the file before the program starts and reads it.
ProgramRun MakeBuilding(const std::string& description, const TempDir& dir)
{
    std::ofstream(dir.File("site.json")) << description;
    return sitepos_test::RunProgram(SITEPOS_MAKE_BUILDING_PROGRAM, {dir.File("site.json"), dir.File("out")},
                                    dir.Path());
}

// Returns a value, so it can't use ASSERT_TRUE, which needs a void function. Text that doesn't
// parse is reported with its path, and the caller goes on with whatever the parser left in v; the
// region check below therefore asserts its floor before it reads deeper.
Json::Value ReadJson(const std::string& path)
{
    const std::string text = sitepos_test::FileText(path);
    Json::Value v;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &v, nullptr)) << path;
    return v;
}

TEST(SitePosMakeBuildingTest, AMinimalDescriptionGivesABuildingWithDefaults)
{
    TempDir dir;
    const ProgramRun run = MakeBuilding(kMinimal, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string building = dir.File("out/4242");
    for (const char* name : {"4242.psf", "btrssData.fpt", "config_region.json", "trigger.json", "device_config.json",
                             "check_points.json"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(building + "/" + name)) << name;
    }
    // No walk: no recording.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out/recording.db")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("out/walk.jsonl")));

    // One region over the floor, of a type that neither holds fixes nor blocks steps.
    const Json::Value regions = ReadJson(building + "/config_region.json");
    ASSERT_TRUE(regions.isMember("G")) << regions.toStyledString();
    const Json::Value& features = regions["G"]["geofences"]["features"];
    // The description names no region, so the one feature found here is the tool's own default.
    ASSERT_EQ(features.size(), 1u);
    EXPECT_EQ(features[0]["properties"]["type"].asInt(), 1);
    // Corner 0 of the ring is its south-west corner and corner 2 the one diagonally opposite, so
    // two points give the whole box. The order matters: a ring starting at another corner would
    // swap the bounds compared below.
    const Json::Value& ring = features[0]["geometry"]["coordinates"][0];
    const double west = ring[0][0].asDouble();
    const double south = ring[0][1].asDouble();
    const double east = ring[2][0].asDouble();
    const double north = ring[2][1].asDouble();
    // Strict comparisons: the region has to reach past the outermost beacons on all four sides. A
    // degree at this latitude is roughly 85 km of longitude and 111 km of latitude, so the eastern
    // beacon at 20 m lies near 116.3 + 0.000235 and the northern one at 15 m near 39.9 + 0.000135.
    EXPECT_LT(west, 116.3);
    EXPECT_LT(south, 39.9);
    EXPECT_GT(east, 116.3 + 20 / 85000.0);
    EXPECT_GT(north, 39.9 + 15 / 111000.0);

    // Nothing to trigger, no check points; the parameters apply on "android".
    EXPECT_TRUE(ReadJson(building + "/trigger.json").empty());
    const Json::Value checkPoints = ReadJson(building + "/check_points.json");
    // JsonCpp's empty() is also true for null and for an object without members, so the array type
    // is tested as well.
    EXPECT_TRUE(checkPoints.isArray() && checkPoints.empty());
    const Json::Value config = ReadJson(building + "/device_config.json");
    EXPECT_TRUE(config["configSet"]["buildingConfigSet"].isMember("android")) << config.toStyledString();
}

TEST(SitePosMakeBuildingTest, BeaconsLieInTheMapWhereTheDescriptionPutsThem)
{
    // Metres at the engine's own distance, far from the origin in every
    // direction, and positions given as longitude and latitude.
    const double lon0 = 116.3975;
    const double lat0 = 39.9087;
    // The position in this list gives the minor, 1 to 6, and with it the id looked for later; the
    // two positions in degrees carry on with 7 and 8. The two lists go to different floors, so
    // each can be read back from index 0.
    const struct {
        double east, north;
    } metres[] = {{0, 0}, {1000, 0}, {0, 1000}, {-5000, -3000}, {250.5, -730.25}, {12000, 8000}};
    const struct {
        double lon, lat;
    } degrees[] = {{116.31, 39.95}, {116.5, 39.8123456}};
    std::string beacons;
    int minor = 0;
    for (const auto& m : metres) {
        beacons += std::string(beacons.empty() ? "" : ",") + "{\"floor\":0,\"major\":1,\"minor\":" +
                   std::to_string(++minor) + ",\"at\":[" + std::to_string(m.east) + "," + std::to_string(m.north) +
                   "]}";
    }
    for (const auto& d : degrees) {
        char text[128];
        std::snprintf(text, sizeof text, ",{\"floor\":1,\"major\":2,\"minor\":%d,\"lonLat\":[%.7f,%.7f]}", ++minor,
                      d.lon, d.lat);
        beacons += text;
    }
    TempDir dir;
    const ProgramRun run = MakeBuilding("{\"buildingId\":\"5\",\"origin\":[116.3975,39.9087],\"floors\":[\"A\",\"B\"],"
                                        "\"beacons\":[" + beacons + "]}",
                                        dir);
    ASSERT_EQ(run.status, 0) << run.err;

    std::vector<tarvo::MapBuilding> buildings;
    ASSERT_EQ(tarvo::BeaconPSFDataReader::Load(dir.File("out/5/5.psf"), buildings, false), 0);
    ASSERT_EQ(buildings[0].m_floors.size(), 2u);
    const auto& metreBeacons = buildings[0].m_floors[0].m_beaconSets.at(0);
    const auto& degreeBeacons = buildings[0].m_floors[1].m_beaconSets.at(0);
    ASSERT_EQ(metreBeacons.GetItemCount(), 6);
    ASSERT_EQ(degreeBeacons.GetItemCount(), 2);
    // The map stores millionths of a degree: about 0.11 m north, 0.09 m east here.
    const double resolution = 0.12;
    for (int i = 0; i < 6; ++i) {
        const tarvo::MapBeacon& b = *metreBeacons.GetItemAt(static_cast<unsigned>(i));
        char id[16];
        // AB81 is the uuid part, followed by major and minor as four hex digits each: the first
        // beacon, minor 1, is AB8100010001. Comparing by index also demands that the map keeps the
        // description's order.
        std::snprintf(id, sizeof id, "AB810001%04X", i + 1);
        EXPECT_EQ(b.m_id, id);
        const double lon = b.m_x / 1e6;
        const double lat = b.m_y / 1e6;
        // Each component measured along its own axis through the origin.
        EXPECT_NEAR(tarvo::LocationMath::distance(lon0, lat0, lon, lat0), std::fabs(metres[i].east), resolution) << id;
        EXPECT_NEAR(tarvo::LocationMath::distance(lon0, lat0, lon0, lat), std::fabs(metres[i].north), resolution) << id;
        // The distances were compared with absolute offsets, so a mirrored beacon would still
        // pass; these two lines check the side. At -5000 m east both sides of the comparison are
        // false. The slack of 1e-6, one map unit, covers offsets of zero, which rounding may put
        // just below the origin.
        EXPECT_EQ(lon >= lon0 - 1e-6, metres[i].east >= 0) << id;
        EXPECT_EQ(lat >= lat0 - 1e-6, metres[i].north >= 0) << id;
    }
    for (int i = 0; i < 2; ++i) {
        const tarvo::MapBeacon& b = *degreeBeacons.GetItemAt(static_cast<unsigned>(i));
        // One unit of tolerance allows rounding either way: 39.8123456 degrees is 39812345.6
        // units, which a whole number can only hold as 39812345 or 39812346.
        EXPECT_NEAR(b.m_x, degrees[i].lon * 1e6, 1.0) << i;
        EXPECT_NEAR(b.m_y, degrees[i].lat * 1e6, 1.0) << i;
    }
}

TEST(SitePosMakeBuildingTest, EveryProblemIsNamedWithItsReason)
{
    // These fragments have no outer braces, so a case can join them, add a member with a leading
    // comma and close the object itself.
    const std::string site = R"("buildingId": "9", "origin": [116.3, 39.9], "floors": ["G"])";
    const std::string beacon = R"({ "floor": 0, "major": 1, "minor": 1, "at": [0, 0] })";
    const std::string beacons = "\"beacons\": [" + beacon + "]";
    const std::string ok = site + ", " + beacons;
    // 1000 beacons heard at every scan of 250 s, ten scans a second: 2.5 million sightings.
    std::string crowd;
    // The minors differ because a repeated major and minor is refused on its own account. The
    // beacons share the spot where the walk pauses, so distance thins out no scan during the
    // pause.
    for (int minor = 0; minor < 1000; ++minor) {
        crowd += std::string(crowd.empty() ? "" : ",") + "{\"floor\":0,\"major\":1,\"minor\":" +
                 std::to_string(minor) + ",\"at\":[0,0]}";
    }
    // A case may list several messages, because one run has to report more than the first problem:
    // an empty object names four missing members at once. The JSON cases also pin the place: the
    // text that ends after "buildingId": is 16 characters long, so its error is at column 17, just
    // past the end. The overlong buildingId case cuts site from "origin" on, which keeps a second
    // buildingId out of the text. In the slow walk, 2000 m at 0.1 m/s take 20000 s.
    const struct {
        std::string description;
        std::vector<const char*> messages;
    } cases[] = {
        {"[1, 2]", {"site.json: must hold a JSON object"}},
        {"{ \"buildingId\": ", {"site.json: not valid JSON: Line 1, Column 17: Syntax error"}},
        {"{ \"buildingId\": 1\n  \"origin\": [1, 2] }", {"not valid JSON: Line 2, Column 3: Missing ',' or '}'"}},
        {"{ \"buildingId\": 9 } {}", {"not valid JSON: Line 1, Column 21: Extra non-whitespace after JSON value"}},
        {std::string(100000, '[') + std::string(100000, ']'), {"not valid JSON: nested deeper than 1000 levels"}},
        {"{}", {"buildingId: missing", "origin: missing", "floors: missing", "beacons: missing"}},
        {R"({ "buildingId": "12a", "origin": [1], "floors": [], )" + beacons + "}",
         {"buildingId: must be a whole number", "origin: must hold 2 numbers", "floors: must name 1 to 255 floors"}},
        {R"({ "buildingId": -3, "origin": [200, 95], "floors": ["G", "G", "configSet"], )" + beacons + "}",
         {"buildingId: must be a whole number", "origin: must be [longitude, latitude]", "floors[1]: the name \"G\"",
          "floors[2]: \"configSet\" is a reserved name"}},
        {"{ \"buildingId\": \"99999999999999999999\", " + site.substr(site.find("\"origin\"")) + ", " + beacons + "}",
         {"buildingId: must be a whole number of at most 19 digits"}},
        {"{" + site + R"(, "beacons": [] })", {"beacons: must hold 1 to 65535 beacons"}},
        {"{" + site + R"(, "beacons": [ { "floor": 1, "major": 70000, "minor": 1 }, 3 ] })",
         {"beacons[0].floor: must be a whole number from 0 to 0", "beacons[0].major: must be a whole number from 0 to 65535",
          "beacons[0]: needs either \"at\"", "beacons[1]: must be an object"}},
        {"{" + site + R"(, "beacons": [ { "floor": 0, "major": 1, "minor": 1, "at": [0, 0], "lonLat": [1, 2] } ] })",
         {"beacons[0]: needs either \"at\" [east, north] in metres or \"lonLat\""}},
        {"{" + site + ", \"beacons\": [" + beacon + ", " + beacon + "] }",
         {"beacons[1]: has the same major and minor as beacons[0]"}},
        {"{" + site + R"(, "beacons": [ { "floor": 0, "major": 1, "minor": 1, "at": [0, 1e8] } ] })",
         {"beacons[0].at: lies outside longitude -180..180 and latitude -85..85"}},
        {"{" + site + R"(, "beacons": [ { "floor": 0, "major": 1, "minor": 1, "lonLat": [116.3, 39.9] },
                                         { "floor": 0, "major": 1, "minor": 2, "lonLat": [119.3, 39.9] } ] })",
         {"beacons: spread over 3.0000 degrees of longitude", "the beacon map holds at most"}},
        {"{" + ok + R"(, "regions": [ { "floor": 0, "id": 1, "type": 1, "box": [5, 0, 1, 2] } ] })",
         {"regions[0].box: must be [west, south, east, north] with west < east"}},
        {"{" + ok + R"(, "triggers": [ { "floor": 0, "id": 1, "type": 1, "box": [0, 0, 1, 1] } ] })",
         {"triggers[0].name: missing"}},
        {"{" + ok + R"(, "parameters": { "STEPLENGTH": "long", "LOCATION_ALGORITHM": "fast" }, "osName": 5 })",
         {"parameters.STEPLENGTH: must be a number", "parameters.LOCATION_ALGORITHM: must be \"ble_cp\" or \"ble_cp_tri\"",
          "osName: must be a text"}},
        {"{" + ok + R"(, "survey": { "every": 0, "ways": 1 } })",
         {"survey.every: must be a number from 0.1", "survey.ways: must be an array"}},
        {"{" + ok + R"(, "walk": { "route": [ { "floor": 0, "at": [0, 0] } ] } })",
         {"walk.route: needs at least two points"}},
        {"{" + ok + R"(, "walk": { "speed": 0.1, "route": [ { "floor": 0, "at": [0, 0] }, { "floor": 0, "at": [2000, 0] } ] } })",
         {"walk: lasts 20000 s; a walk lasts at most 14400 s"}},
        {"{" + site + ", \"beacons\": [" + crowd +
             R"(], "walk": { "scanPeriod": 100, "route": [ { "floor": 0, "at": [0, 0], "pause": 250 }, { "floor": 0, "at": [1, 0] } ] } })",
         {"walk: hears more than 2000000 beacon sightings; shorten it, or raise walk.scanPeriod or walk.heardRssi"}},
        {"{" + ok + R"(, "walk": { "scanPeriod": 0.5, "route": [ { "floor": 0, "at": [0, 0] }, { "floor": 2, "at": [1] } ] } })",
         {"walk.scanPeriod: must be a whole number from 100", "walk.route[1].floor: must be a whole number from 0 to 0",
          "walk.route[1].at: must hold 2 numbers"}},
    };
    for (const auto& c : cases) {
        // A fresh folder for each case, otherwise an out left by one case would spoil the check
        // that the next one writes nothing.
        TempDir dir;
        const ProgramRun run = MakeBuilding(c.description, dir);
        EXPECT_EQ(run.status, 1) << c.description << "\n" << run.err;
        for (const char* message : c.messages) {
            EXPECT_NE(run.err.find(message), std::string::npos) << c.description << "\n" << run.err;
        }
        EXPECT_FALSE(std::filesystem::exists(dir.File("out"))) << c.description;
    }

    // The spread the refusal names is taken, in either direction: a map's
    // margins come off what its grid spans.
    for (const char* axis : {"longitude", "latitude"}) {
        const bool east = std::string(axis) == "longitude";
        const auto spreadOver = [&](double degrees) {
            char text[400];
            std::snprintf(text, sizeof text,
                          R"({ "buildingId": "9", "origin": [116.3, 39.9], "floors": ["G"], "beacons": [
                               { "floor": 0, "major": 1, "minor": 1, "lonLat": [116.3, 39.9] },
                               { "floor": 0, "major": 1, "minor": 2, "lonLat": [%.7f, %.7f] } ] })",
                          116.3 + (east ? degrees : 0), 39.9 + (east ? 0 : degrees));
            return std::string(text);
        };
        TempDir tooFar;
        // 1.7 degrees is only a probe past both limits; the limit itself is read from the message,
        // so its figure isn't repeated here.
        const ProgramRun refused = MakeBuilding(spreadOver(1.7), tooFar);
        ASSERT_EQ(refused.status, 1) << refused.err;
        const std::string named = east ? "at most " : " and ";
        // The search starts at the sentence on the map's limits, so an earlier match isn't picked
        // up. If that sentence is absent, the inner find gives npos, the outer one then finds
        // nothing either, and the assertion below stops the test before atof reads from a bad
        // offset.
        const size_t at = refused.err.find(named, refused.err.find("the beacon map holds"));
        ASSERT_NE(at, std::string::npos) << refused.err;
        const double most = std::atof(refused.err.c_str() + at + named.size());
        TempDir atTheLimit;
        const ProgramRun taken = MakeBuilding(spreadOver(most), atTheLimit);
        EXPECT_EQ(taken.status, 0) << axis << " " << most << "\n" << taken.err;
        TempDir beyond;
        // Together with the run at the limit this brackets the figure: a limit named too high
        // would be refused above, one named more than 0.0002 degrees too low would be accepted
        // here.
        EXPECT_EQ(MakeBuilding(spreadOver(most + 0.0002), beyond).status, 1) << axis << " " << most;
    }

    // Empty optional lists are no problem.
    TempDir dir;
    const ProgramRun run = MakeBuilding("{" + ok + R"(, "triggers": [], "regions": [], "parameters": {} })", dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.File("out/9/9.psf")));
}

TEST(SitePosMakeBuildingTest, RefusesBadArgumentsWithAMessage)
{
    TempDir dir;
    // Status 2 is for a wrong command line, 1 for files that can't be used. The last case gives a
    // folder as the description; on Linux opening a folder for reading can succeed, so the failure
    // may only show at the read.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{}, 2, "usage: sitepos-make-building DESCRIPTION OUTDIR"},
        {{dir.File("missing.json"), dir.File("out")}, 1, "cannot read"},
        {{dir.Path(), dir.File("out")}, 1, "cannot read"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = sitepos_test::RunProgram(SITEPOS_MAKE_BUILDING_PROGRAM, c.args, dir.Path());
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // The size limit is checked before the description is read: one byte
    // more than 64 MiB is refused, 64 MiB is read (and is no JSON here).
    const struct {
        const char* name;
        uintmax_t size;
        const char* message;
    } sizes[] = {
        {"limit.json", 64u << 20, "limit.json: not valid JSON"},
        {"huge.json", (64u << 20) + 1, "huge.json: larger than 64 MiB"},
    };
    for (const auto& s : sizes) {
        // resize_file needs an existing file and fills what it adds with zero bytes, so the test
        // needs no 64 MiB buffer. Zero bytes are no JSON, which lets the messages tell the cases
        // apart: a parse error means that the content was read, the size message that it wasn't.
        std::ofstream(dir.File(s.name)) << "";
        std::filesystem::resize_file(dir.File(s.name), s.size);
        const ProgramRun run =
            sitepos_test::RunProgram(SITEPOS_MAKE_BUILDING_PROGRAM, {dir.File(s.name), dir.File("out")}, dir.Path());
        EXPECT_EQ(run.status, 1) << s.name;
        EXPECT_NE(run.err.find(s.message), std::string::npos) << s.name << "\n" << run.err;
    }
    // An output folder that is a file.
    std::ofstream(dir.File("site.json")) << kMinimal;
    std::ofstream(dir.File("taken")) << "";
    const ProgramRun run =
        sitepos_test::RunProgram(SITEPOS_MAKE_BUILDING_PROGRAM, {dir.File("site.json"), dir.File("taken")}, dir.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot create"), std::string::npos) << run.err;
}

} // namespace
