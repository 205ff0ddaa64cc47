/*
 * Checks how check points are read from JSON and joined with the beacon map. SetUp writes the test
 * building and launches the MapData singleton on it; the filter then forms a key for each check
 * point, looks for a beacon with that id and returns a CheckPointManager that is searched by key.
 * The map must be loaded before parsing, because a matching beacon supplies the position and
 * floor. MapData is shared by the whole process, so it is finalized before and after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "LocationEngine/Wayfix_CheckPoint.h"
#include "LocationEngine/Wayfix_ConfigOptions.h"
#include "LocationEngine/Wayfix_JsonConfigReader.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "support/BuildingFixture.h"
#include "support/BuildingJsonFixture.h"

using sitepos_test::BuildingFixture;
using sitepos_test::BuildingJsonFixture;
using sitepos_test::TempDir;
using sitepos_test::WriteTextFile;
using tarvo::CheckPoint;
using tarvo::CheckPointManager;
using tarvo::ConfigOptionsAsJSON;
using tarvo::GeofenceJsonFilter;
using tarvo::MapData;
using tarvo::Singleton;

namespace {

// The test building's beacon map is loaded into the map data; its check
// points are then read against it.
class CheckPointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildingFixture::Default().WriteFiles(m_dir.Path());
        ConfigOptionsAsJSON options;
        options.SetOptionAsText("bdid", "1001");
        options.SetOptionAsText("resDir", m_dir.Path() + "/");
        // Drops whatever an earlier test left in the singleton, so that the building count of 1
        // below belongs to this launch.
        Singleton<MapData>::Ptr()->Finalize();
        ASSERT_EQ(Singleton<MapData>::Ptr()->Launch(&options), 0);
        ASSERT_EQ(Singleton<MapData>::Ptr()->GetBuildingCount(), 1);
    }
    void TearDown() override { Singleton<MapData>::Ptr()->Finalize(); }

    // The parser returns a raw pointer that the caller owns, or null when the text is refused.
    // Wrapping it here frees the manager at the end of the test in both cases.
    std::unique_ptr<CheckPointManager> Parse(const std::string& text)
    {
        return std::unique_ptr<CheckPointManager>(
            m_filter.ParseCheckPointsFromMemory(text.data(), static_cast<int>(text.size())));
    }

    TempDir m_dir;
    GeofenceJsonFilter m_filter{"1001", "android", "D"};
};

} // namespace

TEST_F(CheckPointTest, FixtureFileGivesKeysFieldsAndBeaconPositions)
{
    const std::string path = m_dir.File("check_points.json");
    ASSERT_TRUE(WriteTextFile(path, BuildingJsonFixture::Default().checkPoints));
    std::unique_ptr<CheckPointManager> manager(m_filter.ParseCheckPointsFromFile(path.c_str()));
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->m_checkPoints.size(), 4u);

    // The key is the uuid followed by both label numbers as four hex digits: AB81 with label 1#2
    // gives AB81 0001 0002.
    const CheckPoint* a = manager->Find("AB8100010002");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ID, 1);
    EXPECT_EQ(a->bleuuid, "AB81");
    EXPECT_EQ(a->Floor, "1F");
    EXPECT_EQ(a->WorkPosition, "Gate A");
    EXPECT_EQ(a->Location, "north");
    EXPECT_EQ(a->EMarkLabelCode, "1#2");
    EXPECT_EQ(a->major, "0001");
    EXPECT_EQ(a->minor, "0002");
    EXPECT_TRUE(a->isCenterPoint);
    // Position and floor come from the map beacon, not from the file.
    EXPECT_EQ(a->floor, 0);
    // The map stores this beacon at 116312500 and 39906250 in millionths of a degree, and the
    // check point holds the same position in degrees.
    EXPECT_DOUBLE_EQ(a->x, 116.3125);
    EXPECT_DOUBLE_EQ(a->y, 39.90625);

    const CheckPoint* b = manager->Find("AB8100010003");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->floor, 1);
    EXPECT_DOUBLE_EQ(b->x, 116.375);
    EXPECT_DOUBLE_EQ(b->y, 40.0);

    // A beacon missing from the map: floor -1 and the file's position.
    const CheckPoint* desk = manager->Find("AB8100090009");
    ASSERT_NE(desk, nullptr);
    EXPECT_EQ(desk->floor, -1);
    EXPECT_DOUBLE_EQ(desk->x, 116.26);
    EXPECT_DOUBLE_EQ(desk->y, 39.88);

    // A label of three numbers is used as the key itself and no beacon is looked up. The floor
    // therefore stays 0 instead of becoming -1, and major stays empty.
    const CheckPoint* kiosk = manager->Find("10#20#30");
    ASSERT_NE(kiosk, nullptr);
    EXPECT_EQ(kiosk->floor, 0);
    EXPECT_FALSE(kiosk->isCenterPoint);  // 2 is not 1
    EXPECT_TRUE(kiosk->major.empty());
    EXPECT_EQ(manager->Find("nothing"), nullptr);
}

TEST_F(CheckPointTest, LabelsFormKeys)
{
    struct Case {
        const char* bleuuid;
        const char* label;
        const char* key;
        int floor;
        double x;  // the file gives 3.5
    };
    // Two numbers become four upper-case hex digits each: 10 and 20 give 000A and 0014, 40000
    // gives 9C40. Floor -1 marks a lookup that found no beacon, while 0 with x at 3.5 means the
    // label did not have two numbers and no lookup took place.
    const Case cases[] = {
        {"AB81", "10#20", "AB81000A0014", -1, 3.5},
        {"AB81", "#1##2", "AB8100010002", 0, 116.3125},  // empty pieces are skipped
        {"AB81", "40000#65535", "AB819C40FFFF", -1, 3.5},  // upper halves stay unsigned
        {"AB81", "10#20#30", "10#20#30", 0, 3.5},        // three numbers: the label is the key
        {"AB81", "10", "10", 0, 3.5},
        {"AB81", "", "", 0, 3.5},
        // Beacon ids are compared exactly: a lower-case part finds no beacon
        // and the key keeps its case.
        {"ab81", "1#2", "ab8100010002", -1, 3.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bleuuid) + " " + c.label);
        // The longitude 3.5 lies far outside the map, so x tells whether the position came from
        // the file or from a beacon.
        auto manager = Parse(std::string("[{\"bleuuid\": \"") + c.bleuuid + "\", \"EMarkLabelCode\": \"" + c.label +
                             "\", \"emarkLng\": 3.5}]");
        ASSERT_NE(manager, nullptr);
        ASSERT_EQ(manager->m_checkPoints.size(), 1u);
        const CheckPoint* cp = manager->Find(c.key);
        ASSERT_NE(cp, nullptr);
        EXPECT_EQ(cp->floor, c.floor);
        EXPECT_DOUBLE_EQ(cp->x, c.x);
    }
}

TEST_F(CheckPointTest, FirstCheckPointOfAKeyStays)
{
    // Six elements share two keys. The second AB81 entry is a duplicate and is dropped; the
    // number, the object without a label and the string all have the empty key, and the number
    // comes first, which is why WorkPosition is empty below.
    auto manager = Parse(R"([
        {"bleuuid": "AB81", "EMarkLabelCode": "1#2", "WorkPosition": "first"},
        {"bleuuid": "AB81", "EMarkLabelCode": "1#2", "WorkPosition": "second"},
        5,
        {"WorkPosition": "empty key"},
        "text"])");
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->m_checkPoints.size(), 2u);
    EXPECT_EQ(manager->Find("AB8100010002")->WorkPosition, "first");
    // An element that is no object gives an empty check point under the empty key.
    const CheckPoint* empty = manager->Find("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->WorkPosition, "");
    EXPECT_EQ(empty->ID, 0);
}

TEST_F(CheckPointTest, UnreadableFilesGiveNull)
{
    // The top level must be an array, and one field of the wrong type or out of range refuses the
    // whole text. The caller gets null and not a manager with the entries read so far.
    const char* cases[] = {
        "",
        "[",
        "{}",
        "5",
        R"([{"ID": "one"}])",
        R"([{"bleuuid": {}}])",
        R"([{"EMarkLabelCode": [1, 2]}])",
        R"([{"emarkLng": "east"}])",
        R"([{"isCenterPoint": 1e30}])",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Parse(text), nullptr);
    }
    // A path that cannot be opened and a null path give the same null result as bad content, so
    // callers need a single check.
    EXPECT_EQ(m_filter.ParseCheckPointsFromFile(m_dir.File("missing.json").c_str()), nullptr);
    EXPECT_EQ(m_filter.ParseCheckPointsFromFile(nullptr), nullptr);
}
