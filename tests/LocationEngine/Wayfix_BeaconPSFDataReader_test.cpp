/*
 * Feeds BeaconPSFDataReader serialised beacon maps, from files and from memory, and compares the
 * resulting MapBuilding with values worked out by hand. BuildingFixture holds the map description,
 * which tests edit and write out in a chosen version, or cut and patch as bytes to provoke a
 * rejection. Reading also depends on three flags in the LocationConfig singleton, which versions 0
 * and 2 set and version 1 leaves alone. Because those flags outlive a test, the fixture clears
 * them beforehand and restores the earlier values afterwards. The helper functions for hex text
 * and grid positions are tested without the fixture.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_BeaconPSFDataReader.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "Utility/TarvoUtility_Stream.h"
#include "support/BuildingFixture.h"

using sitepos_test::BuildingFixture;
using sitepos_test::Bytes;
using tarvo::BeaconPSFDataReader;
using tarvo::LocationConfig;
using tarvo::MapBeacon;
using tarvo::MapBuilding;
using tarvo::Singleton;

namespace {

// Tests fill this by position, so {false, true, true} means descramble off, zero major on, bounds
// in degrees. Reordering the members would silently change the meaning of those lists.
struct Flags {
    bool descramble;
    bool zeroMajor;
    bool boundsInDegrees;
};

LocationConfig* Config()
{
    return Singleton<LocationConfig>::Instance();
}

void SetFlags(Flags f)
{
    Config()->DESCRAMBLE_BEACON_ID = f.descramble;
    Config()->ZERO_BEACON_MAJOR = f.zeroMajor;
    Config()->MAP_BOUNDS_IN_DEGREES = f.boundsInDegrees;
}

void ExpectFlags(Flags f)
{
    EXPECT_EQ(Config()->DESCRAMBLE_BEACON_ID, f.descramble);
    EXPECT_EQ(Config()->ZERO_BEACON_MAJOR, f.zeroMajor);
    EXPECT_EQ(Config()->MAP_BOUNDS_IN_DEGREES, f.boundsInDegrees);
}

// Takes the bytes by value so that data() gives a mutable pointer into a private copy, and the
// caller's buffer can be used again for another load.
int LoadBytes(Bytes bytes, std::vector<MapBuilding>& buildings, bool crypt = false)
{
    return BeaconPSFDataReader::LoadFromMemory(bytes.data(), static_cast<int>(bytes.size()), buildings, crypt);
}

// A missing floor or beacon set throws through at(), but the result of GetItemAt is dereferenced
// unchecked, so index must be below the item count. The reference points into b and must not be
// used after b is reloaded.
const MapBeacon& BeaconAt(const MapBuilding& b, size_t floor, unsigned index)
{
    return *b.m_floors.at(floor).m_beaconSets.at(0).GetItemAt(index);
}

// A failed read leaves exactly one empty building.
void ExpectRejected(int result, const std::vector<MapBuilding>& buildings)
{
    EXPECT_EQ(result, 1);
    // ASSERT leaves just this helper, not the calling test. It is needed here because the next two
    // lines index buildings[0].
    ASSERT_EQ(buildings.size(), 1u);
    EXPECT_TRUE(buildings[0].m_floors.empty());
    EXPECT_TRUE(buildings[0].m_prefixes.empty());
}

class BeaconMapReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The flags must be saved before SetFlags clears them, otherwise TearDown would restore
        // the cleared values and leak them into later tests.
        m_saved = {Config()->DESCRAMBLE_BEACON_ID, Config()->ZERO_BEACON_MAJOR, Config()->MAP_BOUNDS_IN_DEGREES};
        SetFlags({false, false, false});
    }
    void TearDown() override { SetFlags(m_saved); }

    BuildingFixture m_fixture = BuildingFixture::Default();
    Flags m_saved{};
};

} // namespace

// Versions 0 and 2 through real files: sizes of records, flags, bounds, ids.
TEST_F(BeaconMapReaderTest, LoadsEachVersionFromFile)
{
    // The before values are the opposite of the after values in each position, so a flag the
    // reader forgot to set would be noticed. The ids differ in their middle two bytes: with the
    // zero major flag on, 2C3D becomes 0000.
    struct Case {
        uint16_t version;
        Flags before;
        Flags after;
        const char* id0;
        const char* id3;
    } cases[] = {
        {0, {true, false, false}, {false, true, true}, "0A1B00004E5F", "F0E10000B4A5"},
        {2, {true, true, true}, {false, false, false}, "0A1B2C3D4E5F", "F0E1D2C3B4A5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SetFlags(c.before);
        sitepos_test::TempDir dir;
        m_fixture.WriteFiles(dir.Path(), c.version);
        std::vector<MapBuilding> buildings;
        const std::string path = m_fixture.BuildingDir(dir.Path()) + "/1001.psf";
        ASSERT_EQ(BeaconPSFDataReader::Load(path, buildings, false), 0);
        ExpectFlags(c.after);

        ASSERT_EQ(buildings.size(), 1u);
        const MapBuilding& b = buildings[0];
        EXPECT_EQ(b.m_buildingId, 1001u);
        EXPECT_EQ(b.m_dataVersion, c.version);
        // The bounds come out in degrees for both versions, although version 0 stores degrees and
        // version 2 stores arc-seconds. These values are exact binary fractions, which keeps
        // rounding out of the position checks below.
        EXPECT_DOUBLE_EQ(b.m_west, 116.25);
        EXPECT_DOUBLE_EQ(b.m_east, 116.375);
        EXPECT_DOUBLE_EQ(b.m_south, 39.875);
        EXPECT_DOUBLE_EQ(b.m_north, 40.0);
        EXPECT_EQ(b.m_gridColumns, 1000.0);
        EXPECT_EQ(b.m_gridRows, 1000.0);
        ASSERT_EQ(b.m_floors.size(), 2u);
        for (const auto& floor : b.m_floors) {
            ASSERT_EQ(floor.m_beaconSets.size(), 1u);
            EXPECT_EQ(floor.m_beaconSets[0].GetItemCount(), 2);
            EXPECT_TRUE(floor.m_geofences.m_items.empty());
        }

        const MapBeacon& first = BeaconAt(b, 0, 0);
        EXPECT_EQ(first.m_id, c.id0);
        EXPECT_EQ(first.m_kind, 1);
        EXPECT_EQ(first.m_floor, 0);
        EXPECT_EQ(first.m_x, 116250000);  // raw 0 is the west bound
        EXPECT_EQ(first.m_y, 39875000);

        const MapBeacon& second = BeaconAt(b, 0, 1);
        EXPECT_EQ(second.m_kind, 2);
        // Positions are millionths of a degree. Halfway across the grid gives 116.25 + 0.125 / 2 =
        // 116.3125, and a quarter of the way up gives 39.875 + 0.125 / 4 = 39.90625.
        EXPECT_EQ(second.m_x, 116312500);
        EXPECT_EQ(second.m_y, 39906250);

        const MapBeacon& third = BeaconAt(b, 1, 0);
        EXPECT_EQ(third.m_kind, 10);
        EXPECT_EQ(third.m_floor, 1);
        EXPECT_EQ(third.m_x, 116375000);  // raw = grid is the east bound
        EXPECT_EQ(third.m_y, 40000000);

        EXPECT_EQ(BeaconAt(b, 1, 1).m_id, c.id3);  // bytes above 0x7F
        // A prefix is the first four hex digits of an id. Four beacons give three entries because
        // the set merges equal prefixes, and zeroing the middle bytes in version 0 does not touch
        // these digits.
        EXPECT_EQ(b.m_prefixes, (std::set<std::string>{"0A1B", "AB81", "F0E1"}));
    }
}

// Version 1 changes no flag: it follows whatever the previous map left.
TEST_F(BeaconMapReaderTest, VersionOneKeepsPreviousFlags)
{
    struct Case {
        Flags flags;
        bool boundsInDegrees;
        const char* id0;
    } cases[] = {
        {{false, true, true}, true, "0A1B00004E5F"},
        {{false, false, false}, false, "0A1B2C3D4E5F"},
    };
    for (const Case& c : cases) {
        SetFlags(c.flags);
        std::vector<MapBuilding> buildings;
        // The bounds are written in the unit that the current flags announce. Version 1 data does
        // not select a unit itself, so a mismatch would scale the bounds by 3600.
        ASSERT_EQ(LoadBytes(WriteBeaconMap(m_fixture.beaconMap, 1, c.boundsInDegrees), buildings), 0);
        ExpectFlags(c.flags);
        const MapBuilding& b = buildings[0];
        EXPECT_EQ(b.m_dataVersion, 1);
        EXPECT_DOUBLE_EQ(b.m_west, 116.25);
        EXPECT_EQ(BeaconAt(b, 0, 0).m_id, c.id0);
        EXPECT_EQ(BeaconAt(b, 1, 0).m_x, 116375000);  // 22-byte records stay aligned
    }
}

// Loads a version 0 map and then a version 1 map without resetting the flags in between. The
// second load must inherit zeroed majors and bounds in degrees from the first, and must replace
// the building in the vector instead of appending another.
TEST_F(BeaconMapReaderTest, VersionZeroThenOneInSameProcess)
{
    std::vector<MapBuilding> buildings;
    ASSERT_EQ(LoadBytes(WriteBeaconMap(m_fixture.beaconMap, 0, true), buildings), 0);
    ASSERT_EQ(LoadBytes(WriteBeaconMap(m_fixture.beaconMap, 1, true), buildings), 0);
    ExpectFlags({false, true, true});
    ASSERT_EQ(buildings.size(), 1u);
    EXPECT_EQ(BeaconAt(buildings[0], 0, 0).m_id, "0A1B00004E5F");
    EXPECT_DOUBLE_EQ(buildings[0].m_north, 40.0);
}

TEST_F(BeaconMapReaderTest, EncryptedMapGivesSameBuilding)
{
    sitepos_test::TempDir dir;
    m_fixture.WriteFiles(dir.Path(), 2);
    const std::string base = m_fixture.BuildingDir(dir.Path()) + "/1001";
    std::vector<MapBuilding> plain;
    std::vector<MapBuilding> crypt;
    ASSERT_EQ(BeaconPSFDataReader::Load(base + ".psf", plain, false), 0);
    ASSERT_EQ(BeaconPSFDataReader::Load(base + ".psb", crypt, true), 0);
    ASSERT_EQ(crypt.size(), 1u);
    // Equal floor counts are required before the loop, which uses one index for both buildings.
    // The item counts are asserted inside for the same reason.
    ASSERT_EQ(crypt[0].m_floors.size(), plain[0].m_floors.size());
    EXPECT_EQ(crypt[0].m_prefixes, plain[0].m_prefixes);
    for (size_t f = 0; f < plain[0].m_floors.size(); ++f) {
        const auto& a = plain[0].m_floors[f].m_beaconSets[0];
        const auto& b = crypt[0].m_floors[f].m_beaconSets[0];
        ASSERT_EQ(a.GetItemCount(), b.GetItemCount());
        for (unsigned i = 0; i < static_cast<unsigned>(a.GetItemCount()); ++i) {
            EXPECT_EQ(a.GetItemAt(i)->m_id, b.GetItemAt(i)->m_id);
            EXPECT_EQ(a.GetItemAt(i)->m_x, b.GetItemAt(i)->m_x);
            EXPECT_EQ(a.GetItemAt(i)->m_y, b.GetItemAt(i)->m_y);
        }
    }

    // The plain file read as encrypted, and the encrypted one read as plain, fail.
    std::vector<MapBuilding> wrong;
    // The same vector serves both failing loads, so the second one also shows that a rejection
    // does not add to the building left by the first.
    ExpectRejected(BeaconPSFDataReader::Load(base + ".psf", wrong, true), wrong);
    ExpectRejected(BeaconPSFDataReader::Load(base + ".psb", wrong, false), wrong);
}

TEST_F(BeaconMapReaderTest, MissingOrEmptyFileFails)
{
    sitepos_test::TempDir dir;
    ASSERT_TRUE(sitepos_test::WriteFileBytes(dir.File("empty.psf"), {}));
    for (const char* name : {"missing.psf", "empty.psf"}) {
        for (bool crypt : {false, true}) {
            SCOPED_TRACE(std::string(name) + (crypt ? " crypt" : " plain"));
            // Starting with three buildings proves that a failed load discards what the caller had
            // in the vector, even when the file cannot be read at all.
            std::vector<MapBuilding> buildings(3);
            ExpectRejected(BeaconPSFDataReader::Load(dir.File(name), buildings, crypt), buildings);
        }
    }
}

// Every proper prefix of a valid file is refused, whatever the version.
TEST_F(BeaconMapReaderTest, EveryTruncationFails)
{
    for (uint16_t version : {0, 2}) {
        // The last argument selects bounds in degrees for version 0 and arc-seconds for version 2,
        // matching the flags the reader sets for these versions.
        const Bytes full = WriteBeaconMap(m_fixture.beaconMap, version, version == 0);
        for (size_t n = 0; n < full.size(); ++n) {
            SCOPED_TRACE(testing::Message() << "version " << version << " length " << n);
            // Set again for each length because a longer prefix may already have changed the
            // flags. This combination differs from what version 0 leaves (false, true, true) and
            // from what version 2 leaves (all false), so a premature change is visible.
            SetFlags({true, false, false});
            std::vector<MapBuilding> buildings;
            ExpectRejected(LoadBytes(Bytes(full.begin(), full.begin() + n), buildings), buildings);
            // The header takes 66 bytes. From that length on the version has been read in full and
            // the flags may change even though the load still fails, so they are not compared.
            if (n < 66) {
                ExpectFlags({true, false, false});  // a cut header changes no flag
            }
        }
    }
}

TEST_F(BeaconMapReaderTest, MalformedHeaderOrCountsFail)
{
    // Each edit is a lambda without captures, which converts to a plain function pointer and
    // changes one field of an otherwise valid map.
    struct Case {
        const char* name;
        void (*edit)(sitepos_test::BeaconMapFile&);
    } cases[] = {
        {"wrong magic", [](sitepos_test::BeaconMapFile& m) { m.magic[3] = 'q'; }},
        {"zero grid columns", [](sitepos_test::BeaconMapFile& m) { m.gridColumns = 0; }},
        {"zero grid rows", [](sitepos_test::BeaconMapFile& m) { m.gridRows = 0; }},
        {"grid beyond int", [](sitepos_test::BeaconMapFile& m) { m.gridColumns = 1ull << 40; }},
        {"position beyond int", [](sitepos_test::BeaconMapFile& m) { m.east = 1e12; }},
        {"NaN bound", [](sitepos_test::BeaconMapFile& m) { m.south = std::numeric_limits<double>::quiet_NaN(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy keeps the edits from piling up, so a rejection can be put down to the one
        // field named in the trace.
        sitepos_test::BeaconMapFile file = m_fixture.beaconMap;
        c.edit(file);
        std::vector<MapBuilding> buildings;
        ExpectRejected(LoadBytes(WriteBeaconMap(file, 2, false), buildings), buildings);
    }

    // A beacon count larger than the records that follow.
    Bytes bytes = WriteBeaconMap(m_fixture.beaconMap, 2, false);
    // The first floor follows the 66-byte header, and its beacon count starts two bytes in.
    // Raising it from 2 to 3 announces a record that was not written.
    bytes[66 + 2] = 3;
    std::vector<MapBuilding> buildings;
    ExpectRejected(LoadBytes(bytes, buildings), buildings);

    // More floors than the file holds.
    bytes = WriteBeaconMap(m_fixture.beaconMap, 2, false);
    // Byte 17 belongs to the floor count in the header. It now promises far more than the two
    // floors present.
    bytes[17] = 255;
    ExpectRejected(LoadBytes(bytes, buildings), buildings);
}

// A wrong magic on a full header is refused before any flag changes.
TEST_F(BeaconMapReaderTest, WrongMagicLeavesFlags)
{
    sitepos_test::BeaconMapFile file = m_fixture.beaconMap;
    file.magic[0] = 'x';
    // Version 2 would turn the three flags off, so starting with them on reveals whether the
    // reader acted on the version before checking the magic.
    SetFlags({true, true, true});
    std::vector<MapBuilding> buildings;
    ExpectRejected(LoadBytes(WriteBeaconMap(file, 2, false), buildings), buildings);
    ExpectFlags({true, true, true});
}

// Empty is not the same as failed. A floor without beacons still owns one beacon set with a count
// of 0, and a map without floors loads with result 0, whereas a rejected map also has no floors
// but returns 1.
TEST_F(BeaconMapReaderTest, FloorsAndBeaconsMayBeEmpty)
{
    sitepos_test::BeaconMapFile file = m_fixture.beaconMap;
    file.floors[1].beacons.clear();
    std::vector<MapBuilding> buildings;
    ASSERT_EQ(LoadBytes(WriteBeaconMap(file, 2, false), buildings), 0);
    ASSERT_EQ(buildings[0].m_floors.size(), 2u);
    EXPECT_EQ(buildings[0].m_floors[1].m_beaconSets.at(0).GetItemCount(), 0);

    file.floors.clear();
    ASSERT_EQ(LoadBytes(WriteBeaconMap(file, 2, false), buildings), 0);
    EXPECT_TRUE(buildings[0].m_floors.empty());
}

TEST(BeaconMapHelpersTest, Bytes2HexTreatsBytesAsUnsigned)
{
    // The bytes from 0x80 up are negative where char is signed, and sign extension would print
    // them as FFFFFF80 instead of 80. The final zero byte shows that the length argument decides
    // where the text ends, not a terminator.
    char bytes[] = {0x0A, 0x1B, static_cast<char>(0x80), static_cast<char>(0xFF), 0x00};
    EXPECT_EQ(tarvo::bytes2Hex(bytes, 5), "0A1B80FF00");
    EXPECT_EQ(tarvo::bytes2Hex(bytes, 0), "");
}

TEST(BeaconMapHelpersTest, GetDegree)
{
    // The expected value is min + (max - min) * raw / grid in millionths, cut toward zero:
    // -0.0000019 gives -1.9 and so -1, where rounding down would give -2. In the arc-second row
    // the exact answer is 116.303605, but the double lands just below it and is cut to 116303604,
    // so reordering the arithmetic can break this case. Results that do not fit an int32 become 0.
    struct Case {
        int grid;
        int raw;
        double max;
        double min;
        int expected;
    } cases[] = {
        {1000, 0, 116.375, 116.25, 116250000},
        {1000, 500, 116.375, 116.25, 116312500},
        {1000, 0, 1.0, -0.0000019, -1},           // truncated toward zero
        {1000, 0, -1.0, -0.0000019, -1},
        {1000, 1000, -73.5, -74.0, -73500000},
        {1000, 36, 419040.5 / 3600, 418680.0 / 3600, 116303604},  // bounds as read from arc-seconds
        {0, 5, 1.0, 0.0, 0},                       // no finite result
        {1, 1, 1e300, 0.0, 0},                     // beyond int32
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.grid << " " << c.raw << " " << c.max << " " << c.min);
        EXPECT_EQ(tarvo::getDegree(c.grid, c.raw, c.max, c.min), c.expected);
    }
}

// ReadMem fills in the building, its floors and the beacon counts but leaves the beacon ids empty.
// It also keeps the bounds as stored, so west is 116.25 * 3600 = 418500 arc-seconds, not degrees.
TEST_F(BeaconMapReaderTest, ReducedReaderKeepsRawBounds)
{
    const Bytes bytes = WriteBeaconMap(m_fixture.beaconMap, 2, false);
    tarvo::MemoryStream stream(const_cast<unsigned char*>(bytes.data()), static_cast<long long>(bytes.size()));
    MapBuilding b;
    ASSERT_EQ(tarvo::ReadMem(stream, b), 0);
    EXPECT_EQ(b.m_buildingId, 1001u);
    EXPECT_DOUBLE_EQ(b.m_west, 116.25 * 3600);
    ASSERT_EQ(b.m_floors.size(), 2u);
    EXPECT_EQ(b.m_floors[0].m_beaconSets.at(0).GetItemCount(), 2);
    EXPECT_TRUE(b.m_floors[0].m_beaconSets[0].GetItemAt(0)->m_id.empty());
    ExpectFlags({false, false, false});
}
