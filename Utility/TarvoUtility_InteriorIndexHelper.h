#ifndef TARVOUTILITY_INTERIORINDEXHELPER_H
#define TARVOUTILITY_INTERIORINDEXHELPER_H

// Quad-tree tiling of the sphere in longitude and latitude (radians). At
// level L the tile edge is 2*pi / 2^(L+1): 2^(L+1) columns and 2^L rows,
// counted from the south-west corner (-pi, -pi/2). A tile id packs the level
// into bits 48-52, the longitude index into bits 24-47 and the latitude
// index into bits 0-23; levels 0 to 23 fit the indices.

#include <cstdint>
#include <string>
#include <vector>

#include "Utility/TarvoUtility_LonLatRect.h"
#include "Utility/TarvoUtility_Vector3.h"

namespace tarvo {

typedef long long InteriorIndex;

struct GlobalTilePosition {
    GlobalTilePosition() = default;
    explicit GlobalTilePosition(long long id);

    unsigned int m_level = 0;
    unsigned int m_lon_index = 0;
    unsigned int m_lat_index = 0;
    long long m_id = 0;
};

long long CalculateIDFromRowColLevel(unsigned int level, unsigned int latIndex, unsigned int lonIndex);
void CalculateRowColLevelFromID(long long id, unsigned int& level, unsigned int& latIndex, unsigned int& lonIndex);
double CalculateTiltSizeByLevel(unsigned int level);
void CalculateTileFromLocationWithLevel(Vector3<double> pos, unsigned int level, unsigned int* latIndex,
                                        unsigned int* lonIndex);
void CalculateTileFromDegreeWithLevel(Vector3<double> pos, unsigned int level, GlobalTilePosition* tile);
void CalculateTileFromLonLatRectWithLevel(LonLatRect* rect, GlobalTilePosition* tile, unsigned int level);
// The deepest tile (at most level 23) holding both corners; level -1 (the
// whole world, tile 0/0) when even level 0 splits the rectangle.
void CalculateTileFromLonLatRect(LonLatRect* rect, GlobalTilePosition* tile);
void CalculateLonLatRectOfTile(GlobalTilePosition* tile, LonLatRect* rect);
void CalculateCenterOfTile(GlobalTilePosition* tile, Vector3<double>* center);
void CalculateLonLatRectFromID(long long id, LonLatRect* rect);
long long CalculateParentTileID(long long id, int shift);
void CalculateParentTile(GlobalTilePosition* tile, GlobalTilePosition* parent, int shift);
// Quadrants 0 south-west, 1 south-east, 2 north-east, 3 north-west; any
// other gives the south-west child.
void CalculateChildTile(GlobalTilePosition* tile, int quadrant, GlobalTilePosition* child);
// "level/lonlat/lonlat/id": bytes 2 and 1 of both indices, then the id, in hex.
std::string GlobalTileToString(long long id);
std::wstring GlobalTileToWString(long long id);
// Nibbles 5 to 1 of both indices, then the id.
std::wstring GlobalTileToWString1(long long id);

class InteriorIndexHelper {
public:
    virtual ~InteriorIndexHelper() {}

    static LonLatRect m_world_rect;

    // Longitude index before latitude index.
    static long long Assemble(int level, int lonIndex, int latIndex);
    static long long Assemble(int level, double lon, double lat);
    static long long Assemble(int level, Vector3<double> pos);
    static void Disassemble(long long id, int& level, int& lonIndex, int& latIndex);
    static int GetLevel(long long id);
    static int GetLonIndex(long long id);
    static int GetLatIndex(long long id);
    static double GetBoundSize(int level);
    static LonLatRect GetBound(long long id);
    // Quadrants 0 (+0, +0), 1 (+0 lon, +1 lat), 2 (+1, +0), 3 (+1, +1);
    // any other gives 0.
    static long long GetChild(long long id, int quadrant);
    static void GetChildren(long long id, long long& q0, long long& q1, long long& q2, long long& q3);
    static long long GetParent(long long id, unsigned int shift);
    // The tiles must be one level apart.
    static int GetQuadrant(long long upper, long long down);
    // Quadrants from id upward, one per level above the ancestor's level.
    static std::vector<int> GetPathArray(long long id, long long ancestor);
    // The most ids GetIndexArray hands out: a rectangle that spans more tiles
    // at the level gets none (a whole-world query deep down would need
    // terabytes).
    static const int64_t s_max_index_count = 1 << 20;
    // Every tile id at level whose index range meets rect, longitude outer;
    // empty when they are more than s_max_index_count.
    static std::vector<long long> GetIndexArray(LonLatRect& rect, unsigned int level);
    static void GetIntRect(LonLatRect& rect, unsigned int level, int& north, int& south, int& east, int& west);
    static std::wstring ToString(long long id);
    static std::string ToStringA(long long id);
    static std::wstring ToEncryptString(long long id);
    static double CalculateElevation(int level, double angle, int a, int b);
};

} // namespace tarvo

#endif
