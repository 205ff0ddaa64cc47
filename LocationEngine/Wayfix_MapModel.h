#ifndef WAYFIX_MAPMODEL_H
#define WAYFIX_MAPMODEL_H

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Utility/TarvoUtility_Assert.h"

namespace tarvo {

class Geofence;

// A flat list of items held by value.
template <typename T>
class MapDataSetTempl {
public:
    void Add(T const& item) { m_items.push_back(item); }
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    T* GetItemAt(unsigned index)
    {
        TVO_ASSERT(index < m_items.size());
        return &m_items[index];
    }
    T const* GetItemAt(unsigned index) const
    {
        TVO_ASSERT(index < m_items.size());
        return &m_items[index];
    }

    std::vector<T> m_items;
};

// One beacon of the map. Positions are millionths of a degree, truncated.
class MapBeacon {
public:
    std::string m_id;  // 12 upper-case hex characters
    uint8_t m_kind = 0;
    int32_t m_floor = 0;  // index into the building's floors
    int32_t m_x = 0;      // longitude
    int32_t m_y = 0;      // latitude
};

class MapFloor {
public:
    MapFloor();
    MapFloor(const MapFloor& other);
    MapFloor(MapFloor&& other) noexcept;
    MapFloor& operator=(const MapFloor& other);
    MapFloor& operator=(MapFloor&& other) noexcept;
    ~MapFloor();

    std::vector<MapDataSetTempl<MapBeacon>> m_beaconSets;
    // Nothing fills it; kept for the region polygons of a floor.
    MapDataSetTempl<Geofence> m_geofences;
};

class MapBuilding {
public:
    std::vector<MapFloor> m_floors;  // a beacon's m_floor indexes this
    double m_west = 0;
    double m_east = 0;
    double m_south = 0;
    double m_north = 0;
    double m_gridColumns = 0;  // grid steps west to east
    double m_gridRows = 0;     // grid steps south to north
    uint64_t m_buildingId = 0;
    uint16_t m_dataVersion = 0;
    std::set<std::string> m_prefixes;  // distinct first four characters of the beacon ids
};

} // namespace tarvo

#endif
