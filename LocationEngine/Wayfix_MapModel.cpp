#include "LocationEngine/Wayfix_MapModel.h"

// The geofence set needs the complete type for its copies and destruction.
#include "LocationEngine/Wayfix_Geofence.h"

namespace tarvo {

MapFloor::MapFloor() = default;
MapFloor::MapFloor(const MapFloor& other) = default;
MapFloor::MapFloor(MapFloor&& other) noexcept = default;
MapFloor& MapFloor::operator=(const MapFloor& other) = default;
MapFloor& MapFloor::operator=(MapFloor&& other) noexcept = default;
MapFloor::~MapFloor() = default;

} // namespace tarvo
