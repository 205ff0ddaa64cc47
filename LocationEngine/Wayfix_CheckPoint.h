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

    // Named as in "check_points.json", like the members of LocationConfig.
    int32_t ID = 0;                // "ID"
    std::string bleuuid;           // "bleuuid": first four hex characters of the beacon key
    std::string Floor;             // "Floor", as text
    std::string WorkPosition;      // "WorkPosition": the value voted on and reported
    std::string Location;          // "Location": appended to the report when not empty
    std::string EMarkLabelCode;    // "EMarkLabelCode": "major#minor" in decimal, or any text
    std::string major;             // four upper-case hex digits, formed by the reader
    std::string minor;             // likewise
    bool isCenterPoint = false;    // "isCenterPoint" == 1
    double x = 0.0;                // "emarkLng", replaced by the beacon's longitude (degrees)
    double y = 0.0;                // "emarkLat", replaced by the beacon's latitude
    int32_t floor = 0;             // the beacon's floor index; -1 when the beacon is not in the map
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
