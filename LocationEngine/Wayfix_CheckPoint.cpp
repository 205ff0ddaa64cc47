/*
 * Builds a CheckPointManager from a JSON array, with one check point per distinct key.
 * ParseCheckPointsFromMemory checks the document, ParseCheckPoints walks the array and files the
 * results, and ParseCheckPointObject fills one check point and looks its beacon up through
 * LocalizationHelper. That lookup happens once, during parsing, so the beacons have to be known
 * before the check points are read.
 */
#include "LocationEngine/Wayfix_CheckPoint.h"

#include <memory>
#include <vector>

#include <json/json.h>

#include "LocationEngine/Wayfix_JsonConfigReader.h"
#include "LocationEngine/Wayfix_JsonParse.h"
#include "LocationEngine/Wayfix_LocalizationHelper.h"
#include "LocationEngine/Wayfix_MapModel.h"
#include "Utility/TarvoUtility_StringHelper.h"

namespace tarvo {

// The manager owns its check points, so a pointer obtained from Find must not be used after this.
CheckPointManager::~CheckPointManager()
{
    for (auto& entry : m_checkPoints) {
        SafeDeleteSetNull(entry.second);
    }
}

CheckPoint* CheckPointManager::Find(const std::string& key)
{
    std::map<std::string, CheckPoint*>::iterator found = m_checkPoints.find(key);
    return found != m_checkPoints.end() ? found->second : nullptr;
}

CheckPointManager* GeofenceJsonFilter::ParseCheckPointsFromMemory(const char* bytes, int size)
{
    Json::Value root;
    if (!ParseJsonDocument(bytes, size, root) || !root.isArray()) {
        return nullptr;
    }
    std::unique_ptr<CheckPointManager> manager(new CheckPointManager());
    if (!manager) {
        return nullptr;
    }
    m_unreadable = false;
    // A value jsoncpp cannot convert makes the whole file unreadable.
    try {
        // A throw leaves the check points filed so far in the manager, and they are freed with it
        // when null is returned. On success the caller takes ownership.
        ParseCheckPoints(root, std::string(), manager.get(), 0);
    } catch (...) {
        m_unreadable = true;
    }
    const bool ok = !m_unreadable;
    m_unreadable = false;
    return ok ? manager.release() : nullptr;
}

void GeofenceJsonFilter::ParseCheckPoints(const Json::Value& value, const std::string& name,
                                          CheckPointManager* manager, int depth)
{
    (void)name;
    for (Json::Value::const_iterator it = value.begin(); it != value.end(); ++it) {
        std::unique_ptr<CheckPoint> checkPoint(new CheckPoint());
        if (!checkPoint) {
            m_unreadable = true;
            return;
        }
        ParseCheckPointObject(*it, std::string(), checkPoint.get(), depth + 1);

        // A label of two numbers names a beacon; any other label is its own key.
        std::string key = checkPoint->EMarkLabelCode;
        // The label "10#258" gives major "000A" and minor "0102", so the key is bleuuid followed
        // by "000A0102".
        if (!checkPoint->major.empty()) {
            key = checkPoint->bleuuid + checkPoint->major + checkPoint->minor;
        }
        // The first check point with a key stays.
        if (manager->m_checkPoints.find(key) == manager->m_checkPoints.end()) {
            // Ownership passes to the map only here; a duplicate stays with the unique_ptr and is
            // freed at the end of the pass.
            manager->m_checkPoints[key] = checkPoint.release();
        }
    }
}

void GeofenceJsonFilter::ParseCheckPointObject(const Json::Value& value, const std::string& name,
                                               CheckPoint* checkPoint, int depth)
{
    (void)name;
    (void)depth;
    if (value.isObject()) {
        for (Json::Value::const_iterator it = value.begin(); it != value.end(); ++it) {
            const std::string member = it.name();
            if (member == "ID") {
                // A member of the wrong kind, such as text that asInt cannot convert, throws and
                // so rejects the whole file, not just this check point.
                checkPoint->ID = it->asInt();
            } else if (member == "bleuuid") {
                checkPoint->bleuuid = it->asString();
            } else if (member == "Floor") {
                checkPoint->Floor = it->asString();
            } else if (member == "WorkPosition") {
                checkPoint->WorkPosition = it->asString();
            } else if (member == "Location") {
                checkPoint->Location = it->asString();
            } else if (member == "EMarkLabelCode") {
                checkPoint->EMarkLabelCode = it->asString();
            } else if (member == "isCenterPoint") {
                checkPoint->isCenterPoint = it->asInt() == 1;
            } else if (member == "emarkLng") {
                checkPoint->x = it->asDouble();
            } else if (member == "emarkLat") {
                checkPoint->y = it->asDouble();
            }
        }
    }

    // This waits until the loop is done, since members can come in any order and the lookup needs
    // both the label and bleuuid.
    const std::vector<unsigned short> numbers = StringHelper::ToUInt16Array(checkPoint->EMarkLabelCode, "#");
    if (numbers.size() != 2) {
        return;
    }
    checkPoint->major = StringHelper::FromInt16X(numbers[0]);
    checkPoint->minor = StringHelper::FromInt16X(numbers[1]);
    const MapBeacon* beacon =
        LocalizationHelper::FindBeacon(checkPoint->bleuuid + checkPoint->major + checkPoint->minor);
    if (beacon != nullptr) {
        checkPoint->floor = beacon->m_floor;
        // Beacon positions are in millionths of a degree: 121473500 becomes 121.4735. They replace
        // emarkLng and emarkLat.
        checkPoint->x = beacon->m_x / 1000000.0;
        checkPoint->y = beacon->m_y / 1000000.0;
    } else {
        // x and y keep the values read from the file; only the floor marks the beacon as unknown.
        checkPoint->floor = -1;
    }
}

} // namespace tarvo
