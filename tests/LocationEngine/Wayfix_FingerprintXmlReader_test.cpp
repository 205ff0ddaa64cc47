/*
 * Writes small building directories to temporary folders and checks what the fingerprint readers
 * build from them. BTRssDataXmlParser::Parse starts from floorlist.xml, places the beacons of
 * beaconlist.xml on those floors, then reads the access-point list and the fingerprint files in
 * each floor's own directory. The caller deletes the object it gets back. The single-file parsers
 * report failure through their return value, whereas the directory-level parser returns an object
 * without floors. Beacon keys also depend on two flags in the shared LocationConfig, so a test
 * that changes them has to set them back.
 */
#include <gtest/gtest.h>
#include <ftw.h>
#include <tinyxml.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_FingerprintXmlReader.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "Utility/TarvoUtility_XmlDepth.h"
#include "support/BuildingFixture.h"
#include "support/SmallStack.h"

using namespace tarvo;

namespace {

// The readers append file names to their directory directly.
std::string DirOf(const sitepos_test::TempDir& tmp)
{
    return tmp.Path() + "/";
}

// Creates the parent directories first, so files of a building can be written in any order. Binary
// mode keeps "\r\n" in the text as it is.
void Write(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as "", the same as an empty one, so absence has to be checked
// separately.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Builds one beacon node. An empty floor leaves the FLOOR tag out altogether, which is a different
// case from floor "0". MAC_BTLE comes after the three IBEACON tags, so the key made from those
// must win whatever the order of the tags.
std::string Beacon(const std::string& attributes, const std::string& floor, const std::string& minor = "0001",
                   const std::string& extraTags = "")
{
    std::string tags = "<tag k='IBEACON_UUID' v='ABCD1234'/><tag k='IBEACON_MAJOR' v='0102'/>"
                       "<tag k='IBEACON_MINOR' v='" + minor + "'/><tag k='MAC_BTLE' v='AA:BB'/>" + extraTags;
    if (!floor.empty()) {
        tags += "<tag k='FLOOR' v='" + floor + "'/>";
    }
    return "<node " + attributes + ">" + tags + "</node>";
}

// Two floors "1" and "2"; floor 1 has an access-point list, two fingerprint
// files and a file that is not one.
void SampleBuilding(const std::string& dir)
{
    // The second floor is numbered 7 but stands second in the list. A beacon with FLOOR 2 still
    // lands on it, because beacons find their floor by position counted from 1, not by the number
    // attribute. The element that is not a floor must not take up a position.
    Write(dir + "floorlist.xml",
          "<floors><floor name='1' desc='ground' number='1' id='f1'/><other/>"
          "<floor name='2' number='7'/></floors>");
    // b1 carries the optional tags plus an unknown one that must be ignored. Of the others only b2
    // names a floor within the list of two.
    Write(dir + "beaconlist.xml",
          "<osm>" +
              Beacon("id='b1' action='add' lat='31.5' lon='121.25'", "1", "0001",
                     "<tag k='POW_BTLE' v='-12'/><tag k='IBEACON_1MTXPOWER' v='-59'/><tag k='ID_BTLE' v='id-1'/>"
                     "<tag k='NAME_BTLE' v='n1'/><tag k='BEACON_TYPE' v='t'/><tag k='IBEACON_PREFIX' v='p'/>"
                     "<tag k='UNKNOWN' v='x'/>") +
              Beacon("id='b2' visible='false'", "2", "0002") + Beacon("id='none'", "") + Beacon("id='zero'", "0") +
              Beacon("id='past'", "3") + "</osm>");
    Write(dir + "1/btaplist.xml", "<aps><ap id='a1' ssid='ABCD01020001' maxholdpwd='-61.5'/><ap id='a2'/></aps>");
    // The second node and the second way are empty on purpose: a node without attributes must
    // still become a point with default values, and a way without nodes must still be counted.
    Write(dir + "1/btrss_a.xml",
          "<rss><way><node lon='1.5' lat='2.5' MAGC='40.25' MACB='false' type='x'>"
          "<ap id='a1' ssid='ABCD01020001' avgPow='-70.5'/><ap id='a2'/></node><node/></way><way/></rss>");
    Write(dir + "1/btrssB", "<rss><way><node/></way></rss>");
    Write(dir + "1/other.xml", "<rss><way/></rss>");
}

} // namespace

TEST(FingerprintXmlReaderTest, ReadsADirectoryOfXmlFiles)
{
    sitepos_test::TempDir tmp;
    const std::string dir = DirOf(tmp);
    SampleBuilding(dir);
    BTRssData* data = BTRssDataXmlParser::Parse(dir);
    ASSERT_EQ(data->m_floors.size(), 2u);
    FloorObject* f1 = data->m_floors[0];
    FloorObject* f2 = data->m_floors[1];
    EXPECT_EQ(f1->m_name, "1");
    EXPECT_EQ(f1->m_description, "ground");
    EXPECT_EQ(f1->m_id, "f1");
    EXPECT_EQ(f1->m_number, 1);
    EXPECT_EQ(f2->m_description, "");
    EXPECT_EQ(f2->m_number, 7);

    // Beacons without a floor, on floor 0 or past the floor list are dropped.
    ASSERT_EQ(f1->m_beacons.size(), 1u);
    ASSERT_EQ(f2->m_beacons.size(), 1u);
    const BeaconObject* b1 = f1->m_beacons[0];
    EXPECT_EQ(b1->m_id, "b1");
    EXPECT_EQ(b1->m_action, "add");
    EXPECT_TRUE(b1->m_visible);
    EXPECT_EQ(b1->m_latitude, 31.5);
    EXPECT_EQ(b1->m_longitude, 121.25);
    EXPECT_EQ(b1->m_key, "ABCD01020001");  // replaces MAC_BTLE
    EXPECT_EQ(b1->m_power, -12);
    EXPECT_EQ(b1->m_txPower1m, -59);
    EXPECT_EQ(b1->m_identifier, "id-1");
    EXPECT_EQ(b1->m_beaconName, "n1");
    EXPECT_EQ(b1->m_beaconType, "t");
    EXPECT_EQ(b1->m_prefix, "p");
    EXPECT_EQ(b1->m_floor, 1);
    EXPECT_FALSE(f2->m_beacons[0]->m_visible);
    EXPECT_EQ(f2->m_beacons[0]->m_key, "ABCD01020002");

    ASSERT_EQ(f1->m_accessPoints.size(), 2u);
    EXPECT_EQ(f1->m_accessPoints[0]->m_id, "a1");
    EXPECT_EQ(f1->m_accessPoints[0]->m_ssid, "ABCD01020001");
    EXPECT_EQ(f1->m_accessPoints[0]->m_maxHoldPower, -61.5);
    EXPECT_EQ(f1->m_accessPoints[1]->m_maxHoldPower, 0);

    // btrss_a.xml has two ways, btrssB one; other.xml is not read.
    ASSERT_EQ(f1->m_ways.size(), 3u);
    // Within a file the ways keep their order, so there are two possible layouts. If btrss_a.xml
    // is listed first, the point counts are 2, 0, 1 and the wanted way is at index 0. If btrssB is
    // first, they are 1, 2, 0 and it is at index 1.
    size_t first = f1->m_ways[0]->m_points.size() == 2 ? 0 : 1;  // listing order is the file system's
    const RSSFingerPrintWay* way = f1->m_ways[first];
    ASSERT_EQ(way->m_points.size(), 2u);
    const RSSFingerPrintPoint* p = way->m_points[0];
    EXPECT_EQ(p->m_longitude, 1.5);
    EXPECT_EQ(p->m_latitude, 2.5);
    EXPECT_EQ(p->m_magnetic, 40.25);
    EXPECT_FALSE(p->m_magneticFlag);
    EXPECT_EQ(p->m_type, "x");
    ASSERT_EQ(p->m_records.size(), 2u);
    EXPECT_EQ(p->m_records[0]->m_id, "a1");
    EXPECT_EQ(p->m_records[0]->m_ssid, "ABCD01020001");
    EXPECT_EQ(p->m_records[0]->m_avgRssi, -70.5);
    EXPECT_EQ(p->m_records[1]->m_avgRssi, 0);
    // The empty node has no MACB attribute, and a missing flag counts as true. Only the explicit
    // 'false' on the first point clears it.
    EXPECT_TRUE(way->m_points[1]->m_magneticFlag);
    EXPECT_TRUE(f2->m_ways.empty());
    delete data;

    BTRssData* loaded = nullptr;
    std::vector<MapBuilding> buildings;
    EXPECT_TRUE(BTRssDataXmlParser::Load(dir, &loaded, buildings));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(buildings.size(), 1u);
    // The building-wide list holds the beacons of both floors, one from each.
    EXPECT_EQ(loaded->m_beacons.size(), 2u);
    delete loaded;
}

TEST(FingerprintXmlReaderTest, MissingOrRootlessFilesReadNothing)
{
    sitepos_test::TempDir tmp;
    const std::string dir = DirOf(tmp);
    Write(dir + "empty.xml", "<?xml version='1.0'?>");
    Write(dir + "broken.xml", "<floors><floor name='1'>");
    BTRssData data;
    FloorObject floor;
    for (const std::string name : {"absent.xml", "empty.xml", "broken.xml"}) {
        EXPECT_FALSE(FloorObjectListXmlParser::Parse(dir + name, &data)) << name;
        EXPECT_FALSE(BeaconObjectListBinaryParser::Parse(dir + name, &data)) << name;
        EXPECT_FALSE(BTAPListXmlParser::Parse(dir + name, &floor)) << name;
        EXPECT_FALSE(FingerPrintXmlParser::ParseFingerPrint(dir + name, &floor)) << name;
    }
    EXPECT_TRUE(data.m_floors.empty());
    // A floor directory that does not exist is no error: there are simply no fingerprint files to
    // read. The per-file calls above do fail, because they were asked for one particular file.
    EXPECT_TRUE(FingerPrintXmlParser::Parse(dir + "nowhere/", &floor));
    BTRssData* nothing = BTRssDataXmlParser::Parse(dir);
    EXPECT_TRUE(nothing->m_floors.empty());
    delete nothing;
}

// A file nested past the limit is not parsed and reads as not loaded;
// within it the file reads as TinyXML's own loading gave it ("/>" inside a
// value closes nothing, line ends become "\n"). On a phone-sized stack.
TEST(FingerprintXmlReaderTest, DeepFiles)
{
    // The root element is itself one level, so kMaxXmlDepth - 1 nested elements reach the limit
    // exactly and one more exceeds it. With closed set to false the text ends inside the innermost
    // element.
    const auto floors = [](unsigned int levels, bool closed) {
        std::string text = "<floors><floor name='1' desc='a/>\r\nb' number='1'/>";
        for (unsigned int i = 0; i < levels; ++i) {
            // A depth count that took the "/>" inside the quoted value for the end of the element
            // would stay level here and let the deep documents through to the parser.
            text += "<x v='/>'>";
        }
        for (unsigned int i = 0; closed && i < levels; ++i) {
            text += "</x>";
        }
        return text + (closed ? "</floors>" : "");
    };
    const struct {
        const char* what;
        std::string text;
        bool read;
    } cases[] = {
        {"at the limit", floors(kMaxXmlDepth - 1, true), true},
        {"one level more", floors(kMaxXmlDepth, true), false},
        {"50,000 unclosed", floors(50000, false), false},
    };
    for (const auto& c : cases) {
        sitepos_test::TempDir tmp;
        const std::string dir = DirOf(tmp);
        Write(dir + "floorlist.xml", c.text);
        // Parsing and destroying the tree both happen inside the lambda, so both have to fit on
        // the small stack. A failing ASSERT inside it leaves only the lambda.
        ASSERT_TRUE(sitepos_test::RunOnStack(sitepos_test::kPhoneThreadStack, [&] {
            BTRssData data;
            EXPECT_EQ(FloorObjectListXmlParser::Parse(dir + "floorlist.xml", &data), c.read) << c.what;
            ASSERT_EQ(data.m_floors.size(), c.read ? 1u : 0u) << c.what;
            if (c.read) {
                EXPECT_EQ(data.m_floors[0]->m_description, "a/>\nb");
            }
            BTRssData* whole = BTRssDataXmlParser::Parse(dir);
            EXPECT_EQ(whole->m_floors.size(), c.read ? 1u : 0u) << c.what;
            delete whole;
        }));
    }
}

// Floor names come from the file: one that could leave the data directory
// is listed but its directory is never read.
TEST(FingerprintXmlReaderTest, FloorNamesCannotLeaveTheDataDirectory)
{
    sitepos_test::TempDir tmp;
    const std::string root = DirOf(tmp);
    const std::string dir = root + "data/";
    // Seen from data/, the name '../x' leads to this file. If the reader followed it, that floor
    // would have an access point, so an empty list shows that the directory was not read.
    Write(root + "x/btaplist.xml", "<aps><ap id='outside'/></aps>");
    Write(dir + "floorlist.xml",
          "<floors><floor name='../x'/><floor name='" + root + "x'/><floor name='..'/>"
          "<floor name='a\\b'/><floor name=''/></floors>");
    BTRssData* data = BTRssDataXmlParser::Parse(dir);
    // Rejected names still keep their place in the list. Dropping them would shift the positions
    // by which beacons find their floors.
    ASSERT_EQ(data->m_floors.size(), 5u);
    for (FloorObject* floor : data->m_floors) {
        EXPECT_TRUE(floor->m_accessPoints.empty()) << floor->m_name;
    }
    delete data;

    struct Case {
        const char* name;
        bool safe;
    };
    // Two dots in a row are refused anywhere in a name, even in "a..b", while a single dot as in
    // "a.b" is accepted.
    const Case cases[] = {{"1", true}, {"B1", true}, {"a.b", true}, {"", false}, {"..", false},
                          {"a..b", false}, {"a/b", false}, {"/abs", false}, {"c:\\d", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(BTRssDataXmlParser::IsSafeFloorName(c.name), c.safe) << c.name;
    }
}

TEST(FingerprintXmlReaderTest, BeaconKeyFlagsAndVisibility)
{
    struct Case {
        const char* what;
        std::string xml;
        bool zeroPrefix;
        bool zeroMajor;
        bool accepted;
        std::string key;
        bool visible;
    };
    // The key is the first four characters of the UUID, then major, then minor: "ABCD" + "0102" +
    // "0001". The prefix flag turns the first group into "0000" and the major flag the second.
    // With one floor in the data, only floor 1 is accepted. Visibility looks at the start of the
    // value, so 'Truey' counts as true, but 'TRUE' does not, and a missing attribute means
    // visible.
    const std::vector<Case> cases = {
        {"plain", Beacon("", "1"), false, false, true, "ABCD01020001", true},
        {"zero prefix", Beacon("", "1"), true, false, true, "000001020001", true},
        {"zero major", Beacon("", "1"), false, true, true, "ABCD00000001", true},
        {"capital TRUE", Beacon("visible='TRUE'", "1"), false, false, true, "ABCD01020001", false},
        {"True prefix", Beacon("visible='Truey'", "1"), false, false, true, "ABCD01020001", true},
        {"no floor", Beacon("", ""), false, false, false, "", true},
        {"floor 0", Beacon("", "0"), false, false, false, "", true},
        {"floor -1", Beacon("", "-1"), false, false, false, "", true},
        {"past the floors", Beacon("", "2"), false, false, false, "", true},
    };
    LocationConfig* config = Singleton<LocationConfig>::Instance();
    for (const Case& c : cases) {
        config->ZERO_BEACON_PREFIX = c.zeroPrefix;
        config->ZERO_BEACON_MAJOR = c.zeroMajor;
        TiXmlDocument doc;
        doc.Parse(c.xml.c_str());
        BTRssData data;
        data.m_floors.push_back(new FloorObject());
        EXPECT_EQ(BeaconObjectListXmlParser::ParseBeaconObject(doc.RootElement(), &data), c.accepted) << c.what;
        if (c.accepted) {
            ASSERT_EQ(data.m_floors[0]->m_beacons.size(), 1u) << c.what;
            EXPECT_EQ(data.m_floors[0]->m_beacons[0]->m_key, c.key) << c.what;
            EXPECT_EQ(data.m_floors[0]->m_beacons[0]->m_visible, c.visible) << c.what;
        } else {
            EXPECT_TRUE(data.m_floors[0]->m_beacons.empty()) << c.what;
        }
    }
    // The flags belong to a process-wide object, so leaving them set would change the beacon keys
    // built by later tests.
    config->ZERO_BEACON_PREFIX = false;
    config->ZERO_BEACON_MAJOR = false;
    BTRssData data;
    EXPECT_FALSE(BeaconObjectListXmlParser::ParseBeaconObject(nullptr, &data));
}

TEST(FingerprintXmlReaderTest, AttributeAndTextHelpers)
{
    TiXmlDocument doc;
    doc.Parse("<e i='12.9' d='-2.5e1' s='txt' t='true' T='True' u='TRUE' o='1'>42x</e>");
    TiXmlElement* e = doc.RootElement();
    EXPECT_EQ(BTRssXmlParseHelper::LoadAttributeString(e, "s", "d"), "txt");
    EXPECT_EQ(BTRssXmlParseHelper::LoadAttributeString(e, "none", "d"), "d");
    EXPECT_EQ(BTRssXmlParseHelper::LoadAttributeInt32(e, "i", 5), 12);
    EXPECT_EQ(BTRssXmlParseHelper::LoadAttributeInt32(e, "none", 5), 5);
    EXPECT_EQ(BTRssXmlParseHelper::LoadAttributeDouble(e, "d", 1), -25.0);
    EXPECT_EQ(BTRssXmlParseHelper::LoadAttributeDouble(nullptr, "d", 1), 1.0);
    const std::pair<const char*, bool> bools[] = {{"t", true}, {"T", true}, {"u", false}, {"o", false}};
    for (const auto& b : bools) {
        // The default passed in is the opposite of the expected result, so a value that was not
        // recognised and fell back to the default would be noticed.
        EXPECT_EQ(BTRssXmlParseHelper::LoadAttributeBool(e, b.first, !b.second), b.second) << b.first;
    }
    EXPECT_TRUE(BTRssXmlParseHelper::LoadAttributeBool(e, "none", true));
    EXPECT_EQ(BTRssXmlParseHelper::LoadTextString(e, "d"), "42x");
    // Reading stops at the first character that is not a digit: "42x" gives 42, just as '12.9'
    // gave 12 above.
    EXPECT_EQ(BTRssXmlParseHelper::LoadInt32String(e, 0), 42);
    EXPECT_EQ(BTRssXmlParseHelper::LoadTextString(nullptr, "d"), "d");
    EXPECT_EQ(BTRssXmlParseHelper::LoadInt32String(nullptr, -3), -3);

    EXPECT_FALSE(BTRssXmlParseHelper::WriteKeyValueToNode(nullptr, "k", "v"));
    ASSERT_TRUE(BTRssXmlParseHelper::WriteKeyValueToNode(e, "FLOOR", "2"));
    TiXmlElement* tag = e->FirstChildElement("tag");
    ASSERT_NE(tag, nullptr);
    EXPECT_STREQ(tag->Attribute("k"), "FLOOR");
    EXPECT_STREQ(tag->Attribute("v"), "2");
}

TEST(FingerprintXmlReaderTest, FileAndDirectoryHelpers)
{
    sitepos_test::TempDir tmp;
    const std::string dir = DirOf(tmp);
    // Only the first and third names fail to differ from the prefix in some way, apart from
    // "btrss" itself: "btrs" is too short, "Btrss2" differs in case and "xbtrss" has the prefix in
    // the wrong place.
    for (const char* name : {"btaplist.xml", "btrss", "btrss1.xml", "btrs", "Btrss2", "xbtrss"}) {
        Write(dir + name, "x");
    }
    std::vector<std::string> names = BTRssFileDirectory::getFiles(dir, "btrss");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"btrss", "btrss1.xml"}));
    EXPECT_TRUE(BTRssFileDirectory::getFiles("", "").empty());
    EXPECT_TRUE(BTRssFileDirectory::getFiles(dir + "absent/", "").empty());
    EXPECT_EQ(BTRssFileDirectory::getFiles(dir, "").size(), 6u);  // without "." and ".."

    const std::string out = dir + "out.txt";
    EXPECT_TRUE(BTRssFileDirectory::WriteFile(out.c_str(), "abcdef", 4));
    EXPECT_EQ(Read(out), "abcd");
    EXPECT_FALSE(BTRssFileDirectory::WriteFile(nullptr, "a", 1));
    EXPECT_FALSE(BTRssFileDirectory::WriteFile("", "a", 1));
    EXPECT_FALSE(BTRssFileDirectory::WriteFile(out.c_str(), nullptr, 1));
    EXPECT_FALSE(BTRssFileDirectory::WriteFile(out.c_str(), "a", 0));
    EXPECT_FALSE(BTRssFileDirectory::WriteFile(out.c_str(), "a", -1));
    EXPECT_FALSE(BTRssFileDirectory::WriteFile((dir + "absent/x").c_str(), "a", 1));
    // Opening the file for writing would have emptied it. That "abcd" is still there shows that
    // the refused calls checked their arguments before touching the file.
    EXPECT_EQ(Read(out), "abcd");

    EXPECT_TRUE(BTRssFileDirectory::WriteFileUnicode((dir + "wide.txt").c_str(), "wide"));
    EXPECT_EQ(Read(dir + "wide.txt"), "wide");
    EXPECT_FALSE(BTRssFileDirectory::WriteFileUnicode((dir + "absent/x").c_str(), "wide"));
    // The whole text goes out as UTF-8, and only a complete write is a success.
    struct Unicode {
        const char* name;
        std::string path;
        const char* text;
        bool ok;
        const char* bytes;  // the file afterwards; null: not created
    };
    // Malformed text must be found before the file is created, hence the null in bytes. On Linux,
    // /dev/full accepts being opened but fails when data reaches it, so success can be reported
    // only once buffered output has really been written.
    const Unicode unicode[] = {
        {"accented", dir + "cafe.txt", "caf\xC3\xA9 ok", true, "caf\xC3\xA9 ok"},
        {"outside the BMP", dir + "clef.txt", "\xF0\x9D\x84\x9E!", true, "\xF0\x9D\x84\x9E!"},
        {"empty", dir + "empty.txt", "", true, ""},
        {"not UTF-8", dir + "latin1.txt", "caf\xE9", false, nullptr},
        {"cut sequence", dir + "cut.txt", "ok\xC3", false, nullptr},
        {"device without room", "/dev/full", "caf\xC3\xA9", false, nullptr},
        {"null text", dir + "null.txt", nullptr, false, nullptr},
    };
    for (const Unicode& u : unicode) {
        SCOPED_TRACE(u.name);
        EXPECT_EQ(BTRssFileDirectory::WriteFileUnicode(u.path.c_str(), u.text), u.ok);
        // Absence is checked only below the temporary directory, since /dev/full exists whatever
        // the call did.
        if (u.bytes != nullptr) {
            EXPECT_EQ(Read(u.path), u.bytes);
        } else if (u.path.compare(0, dir.size(), dir) == 0) {
            EXPECT_FALSE(std::filesystem::exists(u.path));
        }
    }

    const std::string made = dir + "made";
    // The backslash is treated as a path separator, so this names "sub" inside "made". Only the
    // last level is created, which is why "made" has to come first.
    std::string backslashed = made + "\\sub";
    EXPECT_TRUE(BTRssFileDirectory::CreateDirectoryReverse(made.c_str()));
    EXPECT_TRUE(BTRssFileDirectory::CreateDirectoryReverse(backslashed.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(made + "/sub"));
    EXPECT_FALSE(BTRssFileDirectory::CreateDirectoryReverse(made.c_str()));  // exists
    EXPECT_FALSE(BTRssFileDirectory::CreateDirectoryReverse((dir + "a/b/c").c_str()));  // no parents

    Write(made + "/sub/f", "x");
    // FTW_DEPTH visits the contents before their directory, so each directory is already empty
    // when the callback removes it. FTW_PHYS keeps the walk from following symbolic links. A
    // callback result other than 0 would stop the walk and become the result of nftw.
    EXPECT_EQ(nftw(made.c_str(), BTRssFileDirectory::unlink_cb_btrss, 8, FTW_DEPTH | FTW_PHYS), 0);
    EXPECT_FALSE(std::filesystem::exists(made));
}

TEST(FingerprintXmlReaderTest, StringHelpers)
{
    EXPECT_EQ(BTRssStringHelper::StringFromDouble(1.5), "1.50000000");
    // Eight decimals are kept and the last one is rounded, so ...6789 ends in ...679.
    EXPECT_EQ(BTRssStringHelper::StringFromDouble(-0.123456789), "-0.12345679");
    EXPECT_EQ(BTRssStringHelper::StringFromInt32(-42), "-42");
    EXPECT_EQ(BTRssStringHelper::StringFromBool(true), "true");
    EXPECT_EQ(BTRssStringHelper::StringFromBool(false), "false");
    EXPECT_TRUE(BTRssStringHelper::StringToWString("abc").empty());
    EXPECT_EQ(BTRssStringHelper::KS_ANSI_to_UTF8("abc"), nullptr);
}
