#ifndef WAYFIX_RAWROUTE_H
#define WAYFIX_RAWROUTE_H

#include <cstdint>
#include <string>
#include <vector>

#include "Utility/TarvoUtility_Object.h"
#include "Utility/TarvoUtility_Vector3.h"

namespace tarvo {

// A named point of a route; x longitude, y latitude in degrees, z 0.
class RawRoutePoint : public Object {
public:
    RawRoutePoint() = default;
    ~RawRoutePoint() override {}

    std::string m_dspText;  // "dsp"
    std::string m_id;       // "id"
    int32_t m_idType = 0;   // "id_ty"
    std::string m_time;     // "time"
    Vector3<double> m_position;
};

// The part of a route on one floor.
class RawRouteSegment : public Object {
public:
    RawRouteSegment() = default;
    ~RawRouteSegment() override {}

    int32_t m_action = 0;            // "action", hexadecimal text
    int32_t m_innerFloorIndex = -1;  // "innerFloorIndex": the engine floor number
    std::string m_buildingId;        // "buildingId"
    std::string m_floor;             // "floor"
    std::string m_fnText;            // "fn"
    std::vector<Vector3<double>> m_geometry;  // (longitude, latitude, 0) in degrees
};

// One whole route; owns its segments and releases them with itself.
class RawRoute : public Object {
public:
    RawRoute() = default;
    RawRoute(const RawRoute&) = delete;
    RawRoute& operator=(const RawRoute&) = delete;
    ~RawRoute() override;

    int32_t m_status = 0;  // "status", hexadecimal text
    std::string m_building;
    std::string m_buildingId;
    float m_distance = 0.0f;
    std::vector<RawRouteSegment*> m_segments;  // in file order
    RawRoutePoint m_startPoint;
    RawRoutePoint m_endPoint;
};

} // namespace tarvo

#endif
