/*
 * Feeds route JSON to RawRouteJsonParser and checks the RawRoute that comes back, from its status
 * and end points down to the segments and their geometry. Most tests wrap members with Routed(),
 * pass the text to Parse() and give the pointer to a RouteHolder, which releases it at the end of
 * the scope. Bad input has two outcomes: without a usable first route object the result is null,
 * while a wrong member inside a route leaves only that member at its default. The last test calls
 * the parse steps directly.
 */
#include "LocationEngine/Wayfix_RawRouteJsonParser.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include <json/json.h>

#include "support/BuildingFixture.h"
#include "support/BuildingJsonFixture.h"
#include "support/TarvoMathPrinters.h"

using namespace tarvo;

namespace {

// Releases the parsed route at the end of a test.
struct RouteHolder {
    // Takes over the one reference the parser hands out. Give a route to one holder only, since a
    // second would release it again.
    explicit RouteHolder(RawRoute* r) : route(r) {}
    ~RouteHolder()
    {
        // Null is a normal value here: the parser returns it for a text it refuses.
        if (route != nullptr) {
            route->Release();
        }
    }
    RawRoute* route;
};

RawRoute* Parse(const std::string& text)
{
    // The parser is gone when this returns, so the route has to stand on its own.
    RawRouteJsonParser parser;
    return parser.ParseFromString(text.c_str());
}

// A route object with the given members inside "route": [...].
std::string Routed(const std::string& members)
{
    // Plain joining without any checks: the members come without outer braces, so "building": "F"
    // becomes {"route": [{"building": "F"}]}.
    return "{\"route\": [{" + members + "}]}";
}

} // namespace

TEST(RawRouteJsonParserTest, ReadsEveryMemberOfTheRouteFormat)
{
    RouteHolder holder(Parse(Routed(R"(
        "status": "1f", "building": "B1", "buildingId": "b-7", "distance": 42.5, "other": 1,
        "path": {
            "start": {"dsp": "Gate", "id": "s1", "id_ty": 4, "time": "09:00", "x": 116.25, "y": 39.5},
            "end": {"x": 116.5, "y": 39.75},
            "naviInfoList": [
                {"action": "a", "innerFloorIndex": "3", "buildingId": "b-7", "floor": "F3", "fn": "three",
                 "geometry": [{"x": 1.5, "y": 2.5}, {"y": 5}, 7, {"x": 3}]},
                {"geometry": []}
            ]
        })")));
    RawRoute* route = holder.route;
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->GetRefCount(), 1);
    // The status text is read as hexadecimal: "1f" is 1 * 16 + 15 = 31. The action "a" below gives
    // 10 in the same way.
    EXPECT_EQ(route->m_status, 31);
    EXPECT_EQ(route->m_building, "B1");
    EXPECT_EQ(route->m_buildingId, "b-7");
    EXPECT_FLOAT_EQ(route->m_distance, 42.5f);

    const RawRoutePoint& start = route->m_startPoint;
    EXPECT_EQ(start.m_dspText, "Gate");
    EXPECT_EQ(start.m_id, "s1");
    EXPECT_EQ(start.m_idType, 4);
    EXPECT_EQ(start.m_time, "09:00");
    // The JSON has no height, so z is 0. The coordinates are exact in binary, which allows a
    // comparison without tolerance.
    EXPECT_EQ(start.m_position, Vector3<double>(116.25, 39.5, 0.0));
    EXPECT_EQ(route->m_endPoint.m_position, Vector3<double>(116.5, 39.75, 0.0));

    ASSERT_EQ(route->m_segments.size(), 2u);
    const RawRouteSegment* first = route->m_segments[0];
    EXPECT_EQ(first->m_action, 10);
    EXPECT_EQ(first->m_innerFloorIndex, 3);
    EXPECT_EQ(first->m_buildingId, "b-7");
    EXPECT_EQ(first->m_floor, "F3");
    EXPECT_EQ(first->m_fnText, "three");
    // Elements without x or y (or not objects) still add a point.
    const std::vector<Vector3<double>> geometry = {
        {1.5, 2.5, 0.0}, {0.0, 5.0, 0.0}, {0.0, 0.0, 0.0}, {3.0, 0.0, 0.0}};
    EXPECT_EQ(first->m_geometry, geometry);
    // A missing index gives -1, which keeps it apart from floor index 0.
    EXPECT_EQ(route->m_segments[1]->m_innerFloorIndex, -1);
    EXPECT_TRUE(route->m_segments[1]->m_geometry.empty());
}

TEST(RawRouteJsonParserTest, TakesTheFirstElementOfRouteOrRefuses)
{
    // An empty building differs from a null one: the route exists but has no building text, as
    // with {"path": 3}, where the wrong path does not cost the route.
    const struct {
        const char* text;
        const char* building;  // null: no route
    } cases[] = {
        {R"({"route": [{"building": "A"}, {"building": "B"}]})", "A"},
        // An object's first member in key order.
        {R"({"route": {"z": {"building": "Z"}, "a": {"building": "A"}}})", "A"},
        {R"({"route": [{"path": 3}]})", ""},
        {R"({"route": []})", nullptr},
        {R"({"route": {}})", nullptr},
        {R"({"route": "text"})", nullptr},
        {R"({"route": [7]})", nullptr},
        {R"({"other": [{"building": "A"}]})", nullptr},
        {R"([{"route": [{}]}])", nullptr},
        {"not json", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Made anew in each pass, so each route is released before the next text is parsed.
        RouteHolder holder(Parse(c.text));
        if (c.building == nullptr) {
            EXPECT_EQ(holder.route, nullptr);
        } else {
            // Has to stop the test on failure, because the next lines read through the pointer.
            ASSERT_NE(holder.route, nullptr);
            EXPECT_EQ(holder.route->m_building, c.building);
            EXPECT_TRUE(holder.route->m_segments.empty());
        }
    }
    RawRouteJsonParser parser;
    // Kept out of the table because Parse() takes a std::string, which cannot be built from a null
    // pointer.
    EXPECT_EQ(parser.ParseFromString(nullptr), nullptr);
}

TEST(RawRouteJsonParserTest, SkipsSegmentsThatAreNotObjects)
{
    RouteHolder holder(Parse(Routed(R"("path": {"naviInfoList": [
        {"innerFloorIndex": "1"}, 5, {"innerFloorIndex": "2"}, "x", {"innerFloorIndex": "x"}]})")));
    ASSERT_NE(holder.route, nullptr);
    // The 5 and the "x" leave no gap: five elements give three segments, and the third element
    // becomes segment 1.
    ASSERT_EQ(holder.route->m_segments.size(), 3u);
    EXPECT_EQ(holder.route->m_segments[0]->m_innerFloorIndex, 1);
    EXPECT_EQ(holder.route->m_segments[1]->m_innerFloorIndex, 2);
    EXPECT_EQ(holder.route->m_segments[2]->m_innerFloorIndex, 0);  // text that is not a number
}

// Members of a type jsoncpp refuses to convert count as absent; conversions
// it makes (a number as text) are kept.
TEST(RawRouteJsonParserTest, WrongTypesCountAsAbsentAndNeverThrow)
{
    RouteHolder holder(Parse(Routed(R"(
        "status": {"a": 1}, "building": [1], "buildingId": 12, "distance": "far",
        "path": {
            "start": {"dsp": {}, "id": [], "id_ty": "4", "time": 9, "x": "116", "y": [39]},
            "end": "nowhere",
            "naviInfoList": [
                {"action": [], "innerFloorIndex": {}, "floor": 2, "fn": [],
                 "geometry": [{"x": "1", "y": {}}, {"x": 1e300, "y": true}]},
                {"innerFloorIndex": 4, "geometry": {"x": 1}},
                {"id_ty": 1e20}
            ]
        })")));
    RawRoute* route = holder.route;
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->m_status, 0);
    EXPECT_EQ(route->m_building, "");
    // jsoncpp turns a number into text, so 12 is kept as "12"; the array given for the building is
    // refused and leaves an empty text.
    EXPECT_EQ(route->m_buildingId, "12");
    EXPECT_EQ(route->m_distance, 0.0f);
    const RawRoutePoint& start = route->m_startPoint;
    EXPECT_EQ(start.m_dspText, "");
    EXPECT_EQ(start.m_id, "");
    // The conversion does not work the other way: the text "4" is not taken as an integer, nor
    // "116" as a coordinate.
    EXPECT_EQ(start.m_idType, 0);
    EXPECT_EQ(start.m_time, "9");
    EXPECT_EQ(start.m_position, Vector3<double>(0.0, 0.0, 0.0));

    // An object with no known member still makes a segment, so the third element counts.
    ASSERT_EQ(route->m_segments.size(), 3u);
    const RawRouteSegment* first = route->m_segments[0];
    EXPECT_EQ(first->m_action, 0);
    // An object as index counts as absent and gives -1, unlike unreadable text, which gives 0.
    EXPECT_EQ(first->m_innerFloorIndex, -1);
    EXPECT_EQ(first->m_floor, "2");
    EXPECT_EQ(first->m_fnText, "");
    // The text "1" and the object both fall back to 0. In the second point 1e300 fits a double and
    // true converts to 1.
    const std::vector<Vector3<double>> geometry = {{0.0, 0.0, 0.0}, {1e300, 1.0, 0.0}};
    EXPECT_EQ(first->m_geometry, geometry);
    // A number as the decimal text: "4".
    EXPECT_EQ(route->m_segments[1]->m_innerFloorIndex, 4);
    // The geometry has to be an array; a single point object adds nothing.
    EXPECT_TRUE(route->m_segments[1]->m_geometry.empty());

    // Beyond the ranges of int and float.
    RouteHolder wide(Parse(Routed(R"("distance": 1e300, "path": {"start": {"id_ty": 3000000000}})")));
    ASSERT_NE(wide.route, nullptr);
    // 3000000000 is above the int maximum of 2147483647 and counts as absent, whereas the distance
    // that is too large for a float is held at the largest float.
    EXPECT_EQ(wide.route->m_startPoint.m_idType, 0);
    EXPECT_EQ(wide.route->m_distance, std::numeric_limits<float>::max());
}

TEST(RawRouteJsonParserTest, ReadsAFileOrGivesNull)
{
    sitepos_test::TempDir dir;
    const std::string path = dir.File("route.json");
    // Stops here if the file cannot be written, so a null route below points to the parser.
    ASSERT_TRUE(sitepos_test::WriteTextFile(path, Routed(R"("building": "F")")));
    RawRouteJsonParser parser;
    RouteHolder holder(parser.ParseFromFile(path.c_str()));
    ASSERT_NE(holder.route, nullptr);
    EXPECT_EQ(holder.route->m_building, "F");
    EXPECT_EQ(parser.ParseFromFile(dir.File("missing.json").c_str()), nullptr);
}

// Releasing the route releases its segments (the leak checker watches).
TEST(RawRouteJsonParserTest, StepsIgnoreAParentOfTheWrongKind)
{
    Json::Value list(Json::arrayValue);
    list.append(Json::Value(Json::objectValue));
    RawRoutePoint point;
    // A point cannot take segments, so the step returns null although the array itself is good.
    EXPECT_EQ(RawRouteJsonParser_ParsePathData(list, &point, 0), nullptr);
    EXPECT_EQ(RawRouteJsonParser_ParsePathPerFloor(list[0u], nullptr, 0), nullptr);
    RawRoute* route = new RawRoute();
    RawRouteJsonParser_ParsePathData(list, route, 0);
    // The same array is accepted once the parent is a route, and its one empty object is enough
    // for a segment.
    EXPECT_EQ(route->m_segments.size(), 1u);
    route->Release();
}
