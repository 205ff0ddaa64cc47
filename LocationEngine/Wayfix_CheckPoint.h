#ifndef WAYFIX_CHECKPOINT_H
#define WAYFIX_CHECKPOINT_H

#include <cstdint>
#include <map>
#include <string>

#include "Utility/TarvoUtility_Object.h"

namespace tarvo {

// A marked place tied to one beacon ("check_points.json").
class CheckPoint : public Object {
public:
    CheckPoint() = default;
    ~CheckPoint() override {}

    int32_t m_id = 0;              // "ID"
    std::string m_bleuuid;         // "bleuuid": first four hex characters of the beacon key
    std::string m_floorText;       // "Floor"
    std::string m_workPosition;    // "WorkPosition": the value voted on and reported
    std::string m_location;        // "Location": appended to the report when not empty
    std::string m_eMarkLabelCode;  // "EMarkLabelCode": "major#minor" in decimal, or any text
    std::string m_major;           // four upper-case hex digits, formed by the reader
    std::string m_minor;           // likewise
    bool m_isCenterPoint = false;  // "isCenterPoint" == 1
    double m_x = 0.0;              // "emarkLng", replaced by the beacon's longitude (degrees)
    double m_y = 0.0;              // "emarkLat", replaced by the beacon's latitude
    int32_t m_floor = 0;           // the beacon's floor index; -1 when the beacon is not in the map
};

// Check points by beacon key; owns them.
class CheckPointManager {
public:
    CheckPointManager() = default;
    CheckPointManager(const CheckPointManager&) = delete;
    CheckPointManager& operator=(const CheckPointManager&) = delete;
    ~CheckPointManager();

    // Null when no check point has that key.
    CheckPoint* Find(const std::string& key);

    std::map<std::string, CheckPoint*> m_checkPoints;
};

} // namespace tarvo

#endif
