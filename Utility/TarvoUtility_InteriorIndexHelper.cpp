/*
 * Converts between positions in radians, tiles of a longitude/latitude quadtree and the 64-bit ids
 * that name them. Tiles are square in angle and counted from the south-west corner of the world,
 * with two columns and one row at level 0 and twice as many each way per level. The free functions
 * mostly fill tile records, while the helper class works on bare ids; both share the packing and
 * unpacking functions at the top, so their ids agree. The two sets number the four children of a
 * tile differently, so a quadrant from one must not be passed to the other.
 */
#include "Utility/TarvoUtility_InteriorIndexHelper.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Utility/TarvoUtility_Assert.h"
#include "Utility/TarvoUtility_Math.h"
#include "Utility/TarvoUtility_StringHelper.h"
#include "Utility/TarvoUtility_Truncate.h"

namespace tarvo {

namespace {

typedef TarvoMath<double> MathD;

const uint64_t kIndexMask = 0xFFFFFF;
const uint64_t kLevelMask = 0x1F;
// An id holds the latitude index in bits 0-23, the longitude index in bits 24-47 and the level in
// bits 48-52.
const int kLevelShift = 48;
const int kLonShift = 24;
// Level 23 has 2^24 columns, the most that a 24-bit index can count; one level deeper the mask in
// Pack would cut off the top bit.
const int kDeepestLevel = 23;

// 2^(level+1) as a 32-bit shift, the count taken modulo 32.
double TilesAcross(int level)
{
    // Level 0 gives 2 and level 23 gives 2^24. Level -1 gives 1, and so does level 31, which is
    // what LevelOf reads back from an id packed with level -1, so the whole-world tile keeps its
    // size through an id.
    return static_cast<double>(1u << ((static_cast<unsigned int>(level) + 1u) & 31u));
}

double Edge(int level)
{
    // One edge length serves both directions: pi at level 0, half of that at level 1.
    return MathD::s_two_pi / TilesAcross(level);
}

// floor(value) as an index; NaN and out-of-range values stay defined.
unsigned int IndexOf(double value)
{
    return static_cast<unsigned int>(TruncateToInt32(std::floor(value)));
}

// The level goes in unmasked, so levels outside 0-31 set bits above 52.
long long Pack(uint64_t level, uint64_t lonIndex, uint64_t latIndex)
{
    // Indices are cut to 24 bits here, so -1 is stored as 0xFFFFFF.
    return static_cast<long long>((level << kLevelShift) | ((lonIndex & kIndexMask) << kLonShift) |
                                  (latIndex & kIndexMask));
}

unsigned int LevelOf(long long id)
{
    return static_cast<unsigned int>((static_cast<uint64_t>(id) >> kLevelShift) & kLevelMask);
}

unsigned int LonOf(long long id)
{
    return static_cast<unsigned int>((static_cast<uint64_t>(id) >> kLonShift) & kIndexMask);
}

unsigned int LatOf(long long id)
{
    return static_cast<unsigned int>(static_cast<uint64_t>(id) & kIndexMask);
}

// Shifts of 32 or more clear the index instead of being undefined.
unsigned int ShiftDown(unsigned int index, unsigned int shift)
{
    return shift >= 32 ? 0u : index >> shift;
}

void FillTile(GlobalTilePosition* tile, unsigned int level, unsigned int lonIndex, unsigned int latIndex)
{
    tile->m_level = level;
    tile->m_lon_index = lonIndex;
    tile->m_lat_index = latIndex;
    // The id function takes latitude before longitude, the reverse of this function and of Pack;
    // all are plain integers, so a swap would compile unnoticed. The fields keep the full indices
    // while the id holds only their low 24 bits.
    tile->m_id = CalculateIDFromRowColLevel(level, latIndex, lonIndex);
}

// Builds a directory path from the level and the upper two bytes of each index, ending in the
// whole id. Level 16, longitude 0x12345 and latitude 0xabcd give the head "10/10/23ab/" and, in
// the plain form, the tail "1001234500abcd". The bytes are not zero-padded, so different index
// pairs can share a directory name (1 with 0x23 and 0x12 with 3 both give "123"); the id at the
// end keeps the paths distinct.
std::string PathText(long long id, bool wholeIdAsInt64X0)
{
    unsigned int lon = LonOf(id);
    unsigned int lat = LatOf(id);
    char head[64];
    std::snprintf(head, sizeof head, "%x/%x%x/%x%x/", LevelOf(id), (lon >> 16) & 0xFFu, (lat >> 16) & 0xFFu,
                  (lon >> 8) & 0xFFu, (lat >> 8) & 0xFFu);
    if (wholeIdAsInt64X0) {
        return std::string(head) + StringHelper::FromInt64X0(id);
    }
    char tail[24];
    std::snprintf(tail, sizeof tail, "%llx", static_cast<unsigned long long>(id));
    return std::string(head) + tail;
}

} // namespace

// The id is kept as given, including bits above 52 that the decoded level leaves out.
GlobalTilePosition::GlobalTilePosition(long long id)
    : m_level(LevelOf(id)), m_lon_index(LonOf(id)), m_lat_index(LatOf(id)), m_id(id)
{
}

long long CalculateIDFromRowColLevel(unsigned int level, unsigned int latIndex, unsigned int lonIndex)
{
    return Pack(level, lonIndex, latIndex);
}

void CalculateRowColLevelFromID(long long id, unsigned int& level, unsigned int& latIndex, unsigned int& lonIndex)
{
    level = LevelOf(id);
    latIndex = LatOf(id);
    lonIndex = LonOf(id);
}

double CalculateTiltSizeByLevel(unsigned int level)
{
    return Edge(static_cast<int>(level));
}

// Takes radians and ignores pos.z; either output may be null. Indices are not clamped to the grid:
// a tile owns its west and south edges, so longitude pi at level 0 gives column 2, although the
// columns there are 0 and 1.
void CalculateTileFromLocationWithLevel(Vector3<double> pos, unsigned int level, unsigned int* latIndex,
                                        unsigned int* lonIndex)
{
    double edge = Edge(static_cast<int>(level));
    if (lonIndex != nullptr) {
        *lonIndex = IndexOf((pos.x + MathD::s_pi) / edge);
    }
    if (latIndex != nullptr) {
        *latIndex = IndexOf((pos.y + MathD::s_half_pi) / edge);
    }
}

void CalculateTileFromDegreeWithLevel(Vector3<double> pos, unsigned int level, GlobalTilePosition* tile)
{
    if (tile == nullptr) {
        return;
    }
    Vector3<double> radians(pos.x * MathD::s_deg_to_rad, pos.y * MathD::s_deg_to_rad, pos.z);
    unsigned int lat = 0;
    unsigned int lon = 0;
    // Latitude comes first in this call and longitude first in the next.
    CalculateTileFromLocationWithLevel(radians, level, &lat, &lon);
    FillTile(tile, level, lon, lat);
}

void CalculateTileFromLonLatRectWithLevel(LonLatRect* rect, GlobalTilePosition* tile, unsigned int level)
{
    if (rect == nullptr || tile == nullptr) {
        return;
    }
    // Only the centre decides, so the rectangle may reach beyond the chosen tile. The plain mean
    // assumes west <= east.
    Vector3<double> centre((rect->m_east + rect->m_west) / 2.0, (rect->m_north + rect->m_south) / 2.0, 0.0);
    unsigned int lat = 0;
    unsigned int lon = 0;
    CalculateTileFromLocationWithLevel(centre, level, &lat, &lon);
    FillTile(tile, level, lon, lat);
}

// Finds the deepest tile, from a starting level set by the rectangle's size, that holds both the
// south-west and north-east corners. For longitude 0.1 to 0.3 and latitude 0.1 to 0.2 the start is
// level 4 (edge 0.196), where the corners fall in columns 16 and 17; at level 3 both are in column
// 8, row 4, which is the result.
void CalculateTileFromLonLatRect(LonLatRect* rect, GlobalTilePosition* tile)
{
    if (rect == nullptr || tile == nullptr) {
        return;
    }
    double width = std::fabs(rect->m_east - rect->m_west);
    double height = std::fabs(rect->m_north - rect->m_south);
    double extent = width > height ? width : height;
    // Descend while the tiles are larger than the rectangle, but no deeper
    // than the indices can hold (an empty rectangle would go on for ever).
    int level = 0;
    while (level < kDeepestLevel && extent < Edge(level)) {
        ++level;
    }
    Vector3<double> southWest(rect->m_west, rect->m_south, 0.0);
    Vector3<double> northEast(rect->m_east, rect->m_north, 0.0);
    unsigned int swLat = 0;
    unsigned int swLon = 0;
    // Climbs until the corners share a tile. Longitude 0 separates the two columns of level 0, so
    // a rectangle across it climbs past level 0.
    for (; level >= 0; --level) {
        unsigned int neLat = 0;
        unsigned int neLon = 0;
        CalculateTileFromLocationWithLevel(southWest, static_cast<unsigned int>(level), &swLat, &swLon);
        CalculateTileFromLocationWithLevel(northEast, static_cast<unsigned int>(level), &neLat, &neLon);
        if (swLat == neLat && swLon == neLon) {
            break;
        }
    }
    if (level < 0) {
        // Level -1: the whole world is one tile.
        swLat = 0;
        swLon = 0;
    }
    FillTile(tile, static_cast<unsigned int>(level), swLon, swLat);
}

void CalculateLonLatRectOfTile(GlobalTilePosition* tile, LonLatRect* rect)
{
    if (tile == nullptr || rect == nullptr) {
        return;
    }
    double edge = Edge(static_cast<int>(tile->m_level));
    rect->m_west = tile->m_lon_index * edge - MathD::s_pi;
    // Adding 1.0 makes the sum a double, which cannot wrap. Neighbouring tiles compute their
    // common edge from the same product, so no gap opens between them.
    rect->m_east = (tile->m_lon_index + 1.0) * edge - MathD::s_pi;
    rect->m_south = tile->m_lat_index * edge - MathD::s_half_pi;
    rect->m_north = (tile->m_lat_index + 1.0) * edge - MathD::s_half_pi;
}

void CalculateCenterOfTile(GlobalTilePosition* tile, Vector3<double>* center)
{
    if (tile == nullptr || center == nullptr) {
        return;
    }
    LonLatRect rect;
    CalculateLonLatRectOfTile(tile, &rect);
    *center = rect.GetCenter();
}

void CalculateLonLatRectFromID(long long id, LonLatRect* rect)
{
    GlobalTilePosition tile(id);
    CalculateLonLatRectOfTile(&tile, rect);
}

long long CalculateParentTileID(long long id, int shift)
{
    unsigned int s = static_cast<unsigned int>(shift);
    // The level is subtracted in signed 64-bit arithmetic, so going one above level 0 packs level
    // -1, the whole-world tile.
    return Pack(static_cast<uint64_t>(static_cast<int64_t>(LevelOf(id)) - shift), ShiftDown(LonOf(id), s),
                ShiftDown(LatOf(id), s));
}

void CalculateParentTile(GlobalTilePosition* tile, GlobalTilePosition* parent, int shift)
{
    if (tile == nullptr || parent == nullptr) {
        return;
    }
    unsigned int s = static_cast<unsigned int>(shift);
    FillTile(parent, tile->m_level - s, ShiftDown(tile->m_lon_index, s), ShiftDown(tile->m_lat_index, s));
}

// Quadrants run counter-clockwise from the south-west: 0 south-west, 1 south-east, 2 north-east, 3
// north-west. Other values act like 0. This differs from InteriorIndexHelper::GetChild, where 1 is
// north-west, 2 south-east and 3 north-east.
void CalculateChildTile(GlobalTilePosition* tile, int quadrant, GlobalTilePosition* child)
{
    if (tile == nullptr || child == nullptr) {
        return;
    }
    unsigned int lon = tile->m_lon_index * 2;
    unsigned int lat = tile->m_lat_index * 2;
    if (quadrant == 1 || quadrant == 2) {
        lon += 1;
    }
    if (quadrant == 2 || quadrant == 3) {
        lat += 1;
    }
    FillTile(child, tile->m_level + 1, lon, lat);
}

std::string GlobalTileToString(long long id)
{
    return PathText(id, true);
}

std::wstring GlobalTileToWString(long long id)
{
    return StringHelper::ToWString(GlobalTileToString(id).c_str());
}

// Uses one directory per hex digit pair, longitude digit first, which gives a deeper tree than
// PathText. Level 16, longitude 0x12345 and latitude 0xabcd give
// "10/00/10/2a/3b/4c/1001234500abcd". The lowest digits appear only in the id, so a last directory
// holds at most 256 tiles.
std::wstring GlobalTileToWString1(long long id)
{
    unsigned int lon = LonOf(id);
    unsigned int lat = LatOf(id);
    std::string text;
    char part[24];
    std::snprintf(part, sizeof part, "%x", LevelOf(id));
    text += part;
    for (int k = 5; k >= 1; --k) {
        std::snprintf(part, sizeof part, "/%x%x", (lon >> (4 * k)) & 0xFu, (lat >> (4 * k)) & 0xFu);
        text += part;
    }
    std::snprintf(part, sizeof part, "/%llx", static_cast<unsigned long long>(id));
    text += part;
    return StringHelper::ToWString(text.c_str());
}

// The world is 2 pi wide and pi high, so the square tiles of level 0 cover it in two columns and
// one row.
LonLatRect InteriorIndexHelper::m_world_rect(MathD::s_half_pi, -MathD::s_half_pi, MathD::s_pi, -MathD::s_pi);

long long InteriorIndexHelper::Assemble(int level, int lonIndex, int latIndex)
{
    // Widening through int64_t keeps the sign, so level -1 yields the same id bits as the unsigned
    // -1 passed by CalculateTileFromLonLatRect.
    return Pack(static_cast<uint64_t>(static_cast<int64_t>(level)), static_cast<unsigned int>(lonIndex),
                static_cast<unsigned int>(latIndex));
}

long long InteriorIndexHelper::Assemble(int level, double lon, double lat)
{
    double scale = 1.0 / GetBoundSize(level);
    int lonIndex = TruncateToInt32(std::floor((lon - m_world_rect.m_west) * scale));
    int latIndex = TruncateToInt32(std::floor((lat - m_world_rect.m_south) * scale));
    return Assemble(level, lonIndex, latIndex);
}

long long InteriorIndexHelper::Assemble(int level, Vector3<double> pos)
{
    return Assemble(level, pos.x, pos.y);
}

void InteriorIndexHelper::Disassemble(long long id, int& level, int& lonIndex, int& latIndex)
{
    level = GetLevel(id);
    lonIndex = GetLonIndex(id);
    latIndex = GetLatIndex(id);
}

int InteriorIndexHelper::GetLevel(long long id)
{
    return static_cast<int>(LevelOf(id));
}

int InteriorIndexHelper::GetLonIndex(long long id)
{
    return static_cast<int>(LonOf(id));
}

int InteriorIndexHelper::GetLatIndex(long long id)
{
    return static_cast<int>(LatOf(id));
}

double InteriorIndexHelper::GetBoundSize(int level)
{
    return (m_world_rect.m_east - m_world_rect.m_west) / TilesAcross(level);
}

LonLatRect InteriorIndexHelper::GetBound(long long id)
{
    double edge = GetBoundSize(GetLevel(id));
    double lon = GetLonIndex(id);
    double lat = GetLatIndex(id);
    LonLatRect rect;
    rect.m_west = lon * edge + m_world_rect.m_west;
    rect.m_east = (lon + 1.0) * edge + m_world_rect.m_west;
    rect.m_south = lat * edge + m_world_rect.m_south;
    rect.m_north = (lat + 1.0) * edge + m_world_rect.m_south;
    return rect;
}

// Bit 1 of the quadrant selects the eastern half and bit 0 the northern half. A quadrant outside
// 0-3 returns 0, which is also the valid id of the south-west tile of level 0, so callers cannot
// tell the two apart by the result.
long long InteriorIndexHelper::GetChild(long long id, int quadrant)
{
    if (quadrant < 0 || quadrant > 3) {
        return 0;
    }
    int lon = GetLonIndex(id) * 2 + (quadrant >= 2 ? 1 : 0);
    int lat = GetLatIndex(id) * 2 + (quadrant % 2);
    return Assemble(GetLevel(id) + 1, lon, lat);
}

void InteriorIndexHelper::GetChildren(long long id, long long& q0, long long& q1, long long& q2, long long& q3)
{
    q0 = GetChild(id, 0);
    q1 = GetChild(id, 1);
    q2 = GetChild(id, 2);
    q3 = GetChild(id, 3);
}

long long InteriorIndexHelper::GetParent(long long id, unsigned int shift)
{
    return Pack(static_cast<uint64_t>(static_cast<int64_t>(LevelOf(id)) - static_cast<int64_t>(shift)),
                ShiftDown(LonOf(id), shift), ShiftDown(LatOf(id), shift));
}

// Inverse of GetChild for a direct child: the child index is 2n or 2n + 1, and only the odd one
// exceeds 2n. The check covers the levels, not whether down lies inside upper.
int InteriorIndexHelper::GetQuadrant(long long upper, long long down)
{
    if (!(GetLevel(down) == GetLevel(upper) + 1)) {
        AssertFailed("INTERIOR_INDEX_LEVEL( down_index ) == INTERIOR_INDEX_LEVEL( upper_index ) + 1", __FILE__,
                     __LINE__, __PRETTY_FUNCTION__);
    }
    int quadrant = 0;
    if (2 * GetLonIndex(upper) < GetLonIndex(down)) {
        quadrant += 2;
    }
    if (2 * GetLatIndex(upper) < GetLatIndex(down)) {
        quadrant += 1;
    }
    return quadrant;
}

// Lists quadrants in GetChild's numbering from the tile upwards: the first entry places id in its
// parent, the last places a tile just below the ancestor's level. Read it backwards to descend.
// Only the ancestor's level is used, and the path is empty unless that level is above id's.
std::vector<int> InteriorIndexHelper::GetPathArray(long long id, long long ancestor)
{
    std::vector<int> path;
    long long tile = id;
    long long parent = GetParent(tile, 1);
    for (int level = GetLevel(ancestor); level < GetLevel(id); ++level) {
        Vector3<double> tileCentre = GetBound(tile).GetCenter();
        Vector3<double> parentCentre = GetBound(parent).GetCenter();
        int entry = 0;
        if (tileCentre.x > parentCentre.x) {
            entry += 2;
        }
        if (tileCentre.y > parentCentre.y) {
            entry += 1;
        }
        path.push_back(entry);
        tile = parent;
        parent = GetParent(parent, 1);
    }
    return path;
}

// Lists the tiles touched by the rectangle, column by column from the west and south to north
// within a column. Both end indices are included. The result is empty when west or south lies in a
// later tile than east or north, and also when the count would exceed s_max_index_count.
std::vector<long long> InteriorIndexHelper::GetIndexArray(LonLatRect& rect, unsigned int level)
{
    int north = 0;
    int south = 0;
    int east = 0;
    int west = 0;
    GetIntRect(rect, level, north, south, east, west);
    std::vector<long long> ids;
    const int64_t columns = static_cast<int64_t>(east) - west + 1;
    const int64_t rows = static_cast<int64_t>(north) - south + 1;
    // Dividing the limit instead of multiplying the counts avoids overflow; columns > 0 is tested
    // first, so the divisor is never zero.
    if (columns > 0 && rows > 0 &&
        (columns > s_max_index_count || rows > s_max_index_count / columns)) {
        return ids;
    }
    // 64-bit counters: an index range that ends at INT_MAX still terminates.
    for (int64_t lon = west; lon <= east; ++lon) {
        for (int64_t lat = south; lat <= north; ++lat) {
            ids.push_back(Pack(level, static_cast<uint64_t>(lon), static_cast<uint64_t>(lat)));
        }
    }
    return ids;
}

void InteriorIndexHelper::GetIntRect(LonLatRect& rect, unsigned int level, int& north, int& south, int& east,
                                     int& west)
{
    // Uses the same arithmetic as Assemble for a position, so a corner lands in the same tile
    // either way.
    double scale = 1.0 / GetBoundSize(static_cast<int>(level));
    north = TruncateToInt32(std::floor((rect.m_north - m_world_rect.m_south) * scale));
    south = TruncateToInt32(std::floor((rect.m_south - m_world_rect.m_south) * scale));
    east = TruncateToInt32(std::floor((rect.m_east - m_world_rect.m_west) * scale));
    west = TruncateToInt32(std::floor((rect.m_west - m_world_rect.m_west) * scale));
}

std::wstring InteriorIndexHelper::ToString(long long id)
{
    return StringHelper::ToWString(ToStringA(id).c_str());
}

std::string InteriorIndexHelper::ToStringA(long long id)
{
    return PathText(id, false);
}

// The id stays readable: the result is ToString's path with two underscores appended.
std::wstring InteriorIndexHelper::ToEncryptString(long long id)
{
    return ToString(id) + L"__";
}

double InteriorIndexHelper::CalculateElevation(int level, double angle, int a, int b)
{
    // The edge times the radius is the tile's arc length in metres; the result is the distance at
    // which a/b of that length fills the angle, given in radians. Level 0, a equal to b and an
    // angle of pi/2 give half the edge, about 10,018,754 m.
    return GetBoundSize(level) * 6378137.0 * (a * 0.5) / (b * std::tan(angle * 0.5));
}

} // namespace tarvo
