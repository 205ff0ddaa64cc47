#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Utility/TarvoUtility_InteriorIndexHelper.h"

using namespace tarvo;
using V3d = Vector3<double>;
using H = InteriorIndexHelper;

namespace {

const double kPi = 3.14159265358979323846;
const long long kSample = 0x30A0B0C010203LL;  // level 3, lon 0x0A0B0C, lat 0x010203

TEST(TileIdTest, PackingAndPathTexts)
{
    // Argument order differs: the free function takes level, latitude, longitude, the helper
    // level, longitude, latitude. The sample's indices differ in every byte, so a swap shows.
    EXPECT_EQ(CalculateIDFromRowColLevel(3, 0x010203, 0x0A0B0C), kSample);
    EXPECT_EQ(H::Assemble(3, 0x0A0B0C, 0x010203), kSample);

    unsigned level = 0;
    unsigned lat = 0;
    unsigned lon = 0;
    CalculateRowColLevelFromID(kSample, level, lat, lon);
    EXPECT_EQ(level, 3u);
    EXPECT_EQ(lat, 0x010203u);
    EXPECT_EQ(lon, 0x0A0B0Cu);
    int l = 0;
    int x = 0;
    int y = 0;
    H::Disassemble(kSample, l, x, y);
    EXPECT_EQ(l, 3);
    EXPECT_EQ(x, 0x0A0B0C);
    EXPECT_EQ(y, 0x010203);
    GlobalTilePosition decoded(kSample);
    EXPECT_EQ(decoded.m_level, 3u);
    EXPECT_EQ(decoded.m_lon_index, 0x0A0B0Cu);
    EXPECT_EQ(decoded.m_lat_index, 0x010203u);

    EXPECT_EQ(GlobalTileToString(kSample), "3/a1/b2/30a0b0c010203");
    EXPECT_EQ(H::ToStringA(kSample), "3/a1/b2/30a0b0c010203");
    EXPECT_EQ(H::ToString(kSample), L"3/a1/b2/30a0b0c010203");
    EXPECT_EQ(GlobalTileToWString(kSample), L"3/a1/b2/30a0b0c010203");
    EXPECT_EQ(H::ToEncryptString(kSample), L"3/a1/b2/30a0b0c010203__");
    EXPECT_EQ(GlobalTileToWString1(kSample), L"3/00/a1/00/b2/00/30a0b0c010203");
    // Bytes are printed without padding.
    EXPECT_EQ(H::ToStringA(H::Assemble(0, 1, 0)), "0/00/00/1000000");
}

TEST(TileIdTest, IndicesAreMaskedAndTheLevelIsNot)
{
    // Each index is cut to 24 bits, so 0x1000001 becomes 1 and 0x2000002 becomes 2. Uncut, the
    // extra longitude bit would spill into the level.
    EXPECT_EQ(H::Assemble(2, 0x1000001, 0x2000002), 0x2000001000002LL);
    // Level -1 (the world tile) sets every bit from 48 up.
    EXPECT_EQ(static_cast<unsigned long long>(H::Assemble(-1, 0, 0)), 0xFFFF000000000000ull);
    EXPECT_EQ(static_cast<unsigned long long>(CalculateIDFromRowColLevel(0xFFFFFFFFu, 0, 0)),
              0xFFFF000000000000ull);
    // The level reads back through its low five bits, so -1, stored as 0xFFFF, returns as 31.
    EXPECT_EQ(H::GetLevel(H::Assemble(-1, 0, 0)), 31);
}

TEST(TileIdTest, TilesOfPositions)
{
    unsigned lat = 9;
    unsigned lon = 9;
    // At level 0 a tile is pi wide: (0 + pi) / pi gives column 1, and (0 + pi/2) / pi = 0.5 is cut
    // to row 0. The 9s set beforehand show that both outputs are written.
    CalculateTileFromLocationWithLevel(V3d(0, 0, 0), 0, &lat, &lon);
    EXPECT_EQ(lon, 1u);
    EXPECT_EQ(lat, 0u);
    EXPECT_EQ(CalculateTiltSizeByLevel(0), kPi);
    EXPECT_EQ(CalculateTiltSizeByLevel(2), kPi / 4);
    EXPECT_EQ(H::GetBoundSize(2), kPi / 4);

    GlobalTilePosition tile;
    CalculateTileFromDegreeWithLevel(V3d(90, 45, 0), 1, &tile);
    EXPECT_EQ(tile.m_level, 1u);
    EXPECT_EQ(tile.m_lon_index, 3u);
    EXPECT_EQ(tile.m_lat_index, 1u);
    EXPECT_EQ(tile.m_id, H::Assemble(1, 3, 1));

    // The rectangle's arguments run north, south, east, west.
    LonLatRect rect(0.2, 0.1, 0.2, 0.1);
    CalculateTileFromLonLatRectWithLevel(&rect, &tile, 5);
    EXPECT_EQ(tile.m_level, 5u);
    EXPECT_EQ(H::GetLevel(tile.m_id), 5);
    EXPECT_EQ(tile.m_lon_index, 33u);
    EXPECT_EQ(tile.m_lat_index, 17u);

    // These overloads take radians, while int arguments mean tile indices, so the type of a
    // literal decides. Here (0.15 + pi) / (pi/32) = 33.5 and (0.15 + pi/2) / (pi/32) = 17.5.
    EXPECT_EQ(H::Assemble(5, 0.15, 0.15), tile.m_id);
    EXPECT_EQ(H::Assemble(5, V3d(0.15, 0.15, 7)), tile.m_id);
}

// The result is the deepest tile that holds the whole rectangle. For 0.1 to 0.2 the columns are
// 8.25 and 8.51 at level 3, but 16.51 and 17.02 at level 4, so level 3 wins. A point never splits,
// hence the stop at level 23.
TEST(TileIdTest, DeepestTileOfARectangleAlwaysEnds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        LonLatRect rect;
        unsigned level;
        unsigned lon;
        unsigned lat;
    };
    // Level 0xFFFFFFFF is -1, the world tile, given when even level 0 splits the rectangle. An
    // east edge of pi counts as column 2, one past the last, and so splits from 3.0 in column 1.
    // Level 4 has 32 columns, yet 51 comes back unclamped.
    const Case cases[] = {
        {"inside one level-3 tile", LonLatRect(0.2, 0.1, 0.2, 0.1), 3, 8, 4},
        {"a point stops at the deepest level", LonLatRect(0.1, 0.1, 0.1, 0.1), 23, 8655625, 4461321},
        {"split by level 0", LonLatRect(0.1, 0, 0.1, -0.1), 0xFFFFFFFFu, 0, 0},
        {"east edge of the world", LonLatRect(0.1, 0, kPi, 3.0), 0xFFFFFFFFu, 0, 0},
        {"beyond the world, indices kept", LonLatRect(0.1, 0, 7.0, 6.9), 4, 51, 8},
        {"not a number", LonLatRect(nan, nan, nan, nan), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LonLatRect rect = c.rect;
        GlobalTilePosition tile;
        CalculateTileFromLonLatRect(&rect, &tile);
        EXPECT_EQ(tile.m_level, c.level);
        EXPECT_EQ(tile.m_lon_index, c.lon);
        EXPECT_EQ(tile.m_lat_index, c.lat);
        EXPECT_EQ(tile.m_id, CalculateIDFromRowColLevel(c.level, c.lat, c.lon));
    }
}

TEST(TileIdTest, BoundsAndCentres)
{
    GlobalTilePosition tile(H::Assemble(0, 1, 0));
    LonLatRect rect;
    CalculateLonLatRectOfTile(&tile, &rect);
    EXPECT_EQ(rect.m_west, 0);
    EXPECT_EQ(rect.m_east, kPi);
    EXPECT_EQ(rect.m_south, -kPi / 2);
    EXPECT_EQ(rect.m_north, kPi / 2);
    LonLatRect fromId;
    CalculateLonLatRectFromID(tile.m_id, &fromId);
    EXPECT_EQ(fromId.m_east, kPi);
    LonLatRect bound = H::GetBound(tile.m_id);
    EXPECT_EQ(bound.m_west, 0);
    EXPECT_EQ(bound.m_east, kPi);
    EXPECT_EQ(bound.m_south, -kPi / 2);
    EXPECT_EQ(bound.m_north, kPi / 2);
    V3d centre;
    CalculateCenterOfTile(&tile, &centre);
    EXPECT_EQ(centre, V3d(kPi / 2, 0, 0));

    EXPECT_EQ(H::m_world_rect.m_east, kPi);
    EXPECT_EQ(H::m_world_rect.m_south, -kPi / 2);
    // The expected value is pi * 6378137, half the equator in metres.
    EXPECT_NEAR(H::CalculateElevation(0, kPi / 2, 2, 1), 20037508.342789244, 1e-6);
}

TEST(TileIdTest, ParentsChildrenAndQuadrants)
{
    // One level up halves both indices and drops the remainder, so the odd 0x010203 becomes
    // 0x008101.
    EXPECT_EQ(CalculateParentTileID(kSample, 1), H::Assemble(2, 0x050586, 0x008101));
    EXPECT_EQ(H::GetParent(kSample, 1), H::Assemble(2, 0x050586, 0x008101));
    GlobalTilePosition sample(kSample);
    GlobalTilePosition parent;
    CalculateParentTile(&sample, &parent, 1);
    EXPECT_EQ(parent.m_id, H::Assemble(2, 0x050586, 0x008101));
    EXPECT_EQ(parent.m_level, 2u);

    // Free quadrants: 0 SW, 1 SE, 2 NE, 3 NW. Helper quadrants: 1 adds latitude, 2 longitude.
    const long long base = H::Assemble(4, 5, 6);
    GlobalTilePosition tile(base);
    struct Case {
        int freeQuadrant;
        int helperQuadrant;
        int lon;
        int lat;
    };
    // A child doubles the parent's indices and adds 0 or 1: column 5 gives 10 or 11, row 6 gives
    // 12 or 13. The two numberings agree only on quadrant 0, so never pass a number from one to
    // the other.
    const Case cases[] = {{0, 0, 10, 12}, {1, 2, 11, 12}, {2, 3, 11, 13}, {3, 1, 10, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freeQuadrant);
        GlobalTilePosition child;
        CalculateChildTile(&tile, c.freeQuadrant, &child);
        EXPECT_EQ(child.m_id, H::Assemble(5, c.lon, c.lat));
        EXPECT_EQ(H::GetChild(base, c.helperQuadrant), child.m_id);
        EXPECT_EQ(H::GetQuadrant(base, child.m_id), c.helperQuadrant);
    }
    GlobalTilePosition odd;
    // For an unknown quadrant the free function returns the south-west child, but the helper
    // returns 0, which is also the id of level 0, column 0, row 0.
    CalculateChildTile(&tile, 7, &odd);
    EXPECT_EQ(odd.m_id, H::Assemble(5, 10, 12));
    EXPECT_EQ(H::GetChild(base, 4), 0);
    EXPECT_EQ(H::GetChild(base, -1), 0);

    long long q0 = 0;
    long long q1 = 0;
    long long q2 = 0;
    long long q3 = 0;
    H::GetChildren(base, q0, q1, q2, q3);
    EXPECT_EQ(q1, H::Assemble(5, 10, 13));
    EXPECT_EQ(q2, H::Assemble(5, 11, 12));
    EXPECT_EQ(q3, H::Assemble(5, 11, 13));
}

TEST(TileIdTest, PathArrayListsQuadrantsFromTheDeepestUp)
{
    // Down from the level-2 tile by quadrants 3, 2 and 1; the path lists them deepest first.
    long long l3 = H::GetChild(H::Assemble(2, 1, 2), 3);
    long long l4 = H::GetChild(l3, 2);
    long long l5 = H::GetChild(l4, 1);
    // The second id only sets the level where the walk stops and need not be an ancestor: the real
    // one at level 2 is column 1, row 2.
    EXPECT_EQ(H::GetPathArray(l5, H::Assemble(2, 0, 0)), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(H::GetPathArray(l5, H::Assemble(4, 9, 9)), (std::vector<int>{1}));
    EXPECT_EQ(H::GetPathArray(l5, l5), std::vector<int>());
    EXPECT_EQ(H::GetQuadrant(H::GetParent(l5, 1), l5), H::GetPathArray(l5, H::Assemble(0, 0, 0)).front());
}

TEST(TileIdTest, IndexArrayCoversTheRectangle)
{
    LonLatRect inside(0.2, 0.1, 0.2, 0.1);
    EXPECT_EQ(H::GetIndexArray(inside, 3), (std::vector<long long>{H::Assemble(3, 8, 4)}));

    int north = 0;
    int south = 0;
    int east = 0;
    int west = 0;
    // Level 5 tiles are about 0.098 wide, so 0.1 falls in column 33 and 0.2 in column 34.
    LonLatRect wider(0.2, 0.1, 0.2, 0.1);
    H::GetIntRect(wider, 5, north, south, east, west);
    EXPECT_EQ(west, 33);
    EXPECT_EQ(east, 34);
    EXPECT_EQ(south, 17);
    EXPECT_EQ(north, 18);
    // Longitude outer, latitude inner.
    EXPECT_EQ(H::GetIndexArray(wider, 5), (std::vector<long long>{H::Assemble(5, 33, 17), H::Assemble(5, 33, 18),
                                                                  H::Assemble(5, 34, 17), H::Assemble(5, 34, 18)}));
    LonLatRect inverted(0.1, 0.2, 0.1, 0.2);
    EXPECT_TRUE(H::GetIndexArray(inverted, 5).empty());
}

// A request for more than s_max_index_count ids gets none instead of
// exhausting memory; up to that count every id comes back.
TEST(InteriorIndexHelperTest, IndexArrayIsBounded)
{
    // Tile centres at level 10, where tiles are square: columns and rows from 0.
    const double edge = H::GetBoundSize(10);
    const auto centre = [edge](double origin, int index) { return origin + (index + 0.5) * edge; };
    const double pi = 3.14159265358979323846;
    struct Case {
        const char* name;
        int columns, rows;
        size_t ids;
    };
    const Case cases[] = {
        {"exactly the bound", 1024, 1024, 1u << 20},
        {"one column more", 1025, 1024, 0},
        {"one row more", 1024, 1025, 0},
        {"a single long row", 2048, 1, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LonLatRect rect(centre(-pi / 2, c.rows - 1), centre(-pi / 2, 0), centre(-pi, c.columns - 1), centre(-pi, 0));
        const std::vector<long long> ids = H::GetIndexArray(rect, 10);
        ASSERT_EQ(ids.size(), c.ids);
        if (!ids.empty()) {
            EXPECT_EQ(ids.front(), H::Assemble(10, 0, 0));
            EXPECT_EQ(ids.back(), H::Assemble(10, c.columns - 1, c.rows - 1));
        }
    }
    LonLatRect world(pi / 2, -pi / 2, pi, -pi);
    EXPECT_TRUE(H::GetIndexArray(world, 23).empty());
}

// A quadrant exists only between a tile and its direct parent, and levels 2 and 4 are two apart.
// The expected text is a regular expression, hence the escaped brackets and plus sign.
TEST(TileIdDeathTest, QuadrantOfTilesNotOneLevelApartStops)
{
    EXPECT_DEATH(H::GetQuadrant(H::Assemble(2, 0, 0), H::Assemble(4, 0, 0)),
                 "INTERIOR_INDEX_LEVEL\\( down_index \\) == INTERIOR_INDEX_LEVEL\\( upper_index \\) \\+ 1");
}

} // namespace
