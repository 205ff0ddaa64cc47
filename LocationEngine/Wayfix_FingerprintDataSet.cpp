/*
 * Keeps one building's survey as a tree of raw pointers, frees it from the top down and derives
 * lookup data from it. Once a reader has filled the floors, GenerateBeaconData builds the beacon
 * index that isBeaconValidate searches, appends a map building and replaces each record's beacon
 * identifier by the beacon's key. It needs the finished tree and should run once per data set,
 * because a second run would look up keys as if they were identifiers. GenerateBeaconData and
 * processFloorData both write to the same m_floorScores.
 */
#include "LocationEngine/Wayfix_FingerprintDataSet.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "Utility/TarvoUtility_Math.h"
#include "Utility/TarvoUtility_StringHelper.h"
#include "Utility/TarvoUtility_Truncate.h"

namespace tarvo {

namespace {

// Items are deleted as exactly T. This matters because SpatialObject has no virtual destructor:
// beacons must be held as BeaconObject pointers, not as pointers to the base.
template <typename T>
void DeleteAll(std::vector<T*>& items)
{
    for (T* item : items) {
        delete item;
    }
    items.clear();
}

} // namespace

RSSFingerPrintPoint::~RSSFingerPrintPoint()
{
    DeleteAll(m_records);
}

RSSFingerPrintWay::~RSSFingerPrintWay()
{
    DeleteAll(m_points);
}

FloorObject::~FloorObject()
{
    DeleteAll(m_ways);
    DeleteAll(m_beacons);
    DeleteAll(m_accessPoints);
}

void BTRssFloorScoreMapEntity::updateFloor(int floor, int score)
{
    // The first score for a floor is stored whatever its value. After 35, a 20 changes nothing and
    // a 40 replaces it.
    auto it = m_floorScores.find(floor);
    if (it == m_floorScores.end()) {
        m_floorScores[floor] = score;
    } else if (score > it->second) {
        it->second = score;
    }
}

BTRssFloorDetermineData::~BTRssFloorDetermineData()
{
    for (auto& entry : m_scoreMap) {
        delete entry.second;
    }
    m_scoreMap.clear();
}

BTRssData::~BTRssData()
{
    // m_beacons only aliases the floors' beacons.
    m_beacons.clear();
    // Each floor frees its ways, these their points and these their records, so no object may sit
    // in two lists of the tree.
    DeleteAll(m_floors);
}

// Finds nothing until GenerateBeaconData has filled m_beacons.
bool BTRssData::isBeaconValidate(std::string& key, int& floor)
{
    auto it = m_beacons.find(key);
    if (it == m_beacons.end()) {
        return false;
    }
    floor = it->second->m_floor;
    return true;
}

bool BTRssData::GenerateBeaconData(BTRssData* data, std::vector<MapBuilding>& buildings)
{
    if (data == nullptr) {
        return false;
    }
    MapBuilding building;
    data->m_keyAliases.clear();
    data->m_beacons.clear();
    std::map<std::string, std::string> keyById;

    for (FloorObject* floor : data->m_floors) {
        MapFloor mapFloor;
        MapDataSetTempl<MapBeacon> beacons;
        for (BeaconObject* b : floor->m_beacons) {
            MapBeacon mb;
            mb.m_id = b->m_identifier;
            mb.m_floor = b->m_floor;
            // No scaling: the coordinates keep the unit of the survey's ranges.
            mb.m_x = TruncateToInt32(b->m_longitude);
            mb.m_y = TruncateToInt32(b->m_latitude);
            mb.m_kind = 2;
            beacons.Add(mb);
            building.m_prefixes.insert(b->m_key.substr(0, 4));
            // emplace keeps the first entry: when two beacons share an identifier or a key, the
            // one met first in floor order wins the lookup, though the building receives both.
            keyById.emplace(b->m_identifier, b->m_key);
            data->m_beacons.emplace(b->m_key, b);
            data->m_keyAliases.emplace(b->m_key, b->m_key);
        }
        for (RSSFingerPrintAP* ap : floor->m_accessPoints) {
            int floorNumber = StringHelper::ToInt32(floor->m_name.c_str());
            // Turns dBm into a score that grows with signal strength: -65 gives 35.
            int score = TruncateToInt32(ap->m_maxHoldPower + 100);
            auto it = data->m_floorScores.m_scoreMap.find(ap->m_ssid);
            if (it != data->m_floorScores.m_scoreMap.end()) {
                it->second->updateFloor(floorNumber, score);
            } else {
                BTRssFloorScoreMapEntity* entity = new BTRssFloorScoreMapEntity();
                entity->updateFloor(floorNumber, score);
                data->m_floorScores.m_scoreMap[ap->m_ssid] = entity;
            }
        }
        mapFloor.m_beaconSets.push_back(std::move(beacons));
        building.m_floors.push_back(std::move(mapFloor));
    }

    // A separate pass, because a point may have heard a beacon listed under a later floor, so
    // keyById must be complete first. A record whose identifier matches no beacon ends with an
    // empty id.
    for (FloorObject* floor : data->m_floors) {
        for (RSSFingerPrintWay* way : floor->m_ways) {
            for (RSSFingerPrintPoint* point : way->m_points) {
                for (RSSFingerPrintAPRecord* record : point->m_records) {
                    auto it = keyById.find(record->m_id);
                    record->m_id = it != keyById.end() ? it->second : std::string();
                }
            }
        }
    }

    // Added to each building, even one without beacons.
    building.m_prefixes.insert("AB81");
    building.m_dataVersion = 2;
    buildings.push_back(std::move(building));
    return true;
}

void BTRssData::processFloorData(BTRssData* data)
{
    if (data == nullptr) {
        return;
    }
    for (size_t k = 0; k < data->m_floors.size(); ++k) {
        for (RSSFingerPrintAP* ap : data->m_floors[k]->m_accessPoints) {
            double score = 100 + ap->m_maxHoldPower;
            // A reading of -120 dBm would give -20 and is raised to 0.
            if (score < 0) {
                score = 0;
            }
            std::vector<unsigned short> parts = StringHelper::ToUInt16Array(ap->m_ssid, "_");
            if (parts.size() < 2) {
                continue;  // not an "A_B" name
            }
            // "0000" takes the place of the uuid part of a beacon key; the two numbers of the name
            // supply major and minor.
            std::string key = "0000" + StringHelper::FromInt16X(parts[0]) + StringHelper::FromInt16X(parts[1]);
            int floorIndex = static_cast<int>(k);
            auto it = data->m_floorScores.m_scoreMap.find(key);
            if (it == data->m_floorScores.m_scoreMap.end()) {
                BTRssFloorScoreMapEntity* entity = new BTRssFloorScoreMapEntity();
                entity->m_key = key;
                entity->m_floorScores[floorIndex] = TruncateToInt32(score);
                data->m_floorScores.m_scoreMap[key] = entity;
            } else {
                // A score already stored for this floor stays, so the first one counts here, while
                // updateFloor keeps the larger.
                it->second->m_floorScores.emplace(floorIndex, TruncateToInt32(score));
            }
        }
    }
}

// With the distance at s_max_real, an unfilled candidate sorts after any candidate with a smaller
// distance.
RSSFingerPrintInfo::RSSFingerPrintInfo()
    : m_longitude(0),
      m_latitude(0),
      m_weightSum(0),
      m_matchCount(0),
      m_distance(TarvoMath<double>::s_max_real),
      m_point(nullptr),
      m_way(nullptr),
      m_wayBearing(0)
{
}

// The point and way stay null and both indices 0 until the creator sets them; as 0 is also a valid
// index, only the pointers show whether they were set.
RSSFingerPrintInfo::RSSFingerPrintInfo(double longitude, double latitude, float weightSum, int matchCount,
                                       double distance)
    : m_longitude(longitude),
      m_latitude(latitude),
      m_weightSum(weightSum),
      m_matchCount(matchCount),
      m_distance(distance),
      m_point(nullptr),
      m_way(nullptr),
      m_wayBearing(0)
{
}

} // namespace tarvo
