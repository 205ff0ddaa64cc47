#ifndef WAYFIX_FINGERPRINTDATASET_H
#define WAYFIX_FINGERPRINTDATASET_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_MapModel.h"

namespace tarvo {

class RSSFingerPrintAPRecord;
class RSSFingerPrintPoint;
class RSSFingerPrintWay;

class SpatialObject {
public:
    std::string m_id;
    std::string m_action;
    bool m_visible = false;
    double m_latitude = 0;
    double m_longitude = 0;
};

class BeaconObject : public SpatialObject {
public:
    std::string m_beaconType;
    std::string m_key;         // 12 hex characters: uuid part, major, minor
    std::string m_identifier;
    std::string m_beaconName;
    std::string m_prefix;
    std::string m_uuid;
    std::string m_major;
    std::string m_minor;
    int32_t m_power = 0;
    int32_t m_txPower1m = 0;   // transmit power at 1 m
    int32_t m_floor = 0;       // floor index (binary file) or floor number (XML)
};

// Strongest reading of one beacon on a floor (XML data only).
class RSSFingerPrintAP {
public:
    std::string m_id;
    std::string m_ssid;           // beacon key
    double m_maxHoldPower = 0;    // dBm
};

class RSSFingerPrintAPRecord {
public:
    std::string m_id;      // after loading: the key of the beacon heard
    std::string m_key;
    std::string m_ssid;
    double m_avgRssi = 0;  // mean RSSI, dBm
};

// A surveyed sample point; owns its records.
class RSSFingerPrintPoint {
public:
    RSSFingerPrintPoint() = default;
    RSSFingerPrintPoint(const RSSFingerPrintPoint&) = delete;
    RSSFingerPrintPoint& operator=(const RSSFingerPrintPoint&) = delete;
    ~RSSFingerPrintPoint();

    std::string m_type;
    double m_longitude = 0;
    double m_latitude = 0;
    double m_magnetic = 0;
    bool m_magneticFlag = false;
    std::vector<RSSFingerPrintAPRecord*> m_records;
};

// A surveyed walking line; owns its points, kept in walking order.
class RSSFingerPrintWay {
public:
    RSSFingerPrintWay() = default;
    RSSFingerPrintWay(const RSSFingerPrintWay&) = delete;
    RSSFingerPrintWay& operator=(const RSSFingerPrintWay&) = delete;
    ~RSSFingerPrintWay();

    std::vector<RSSFingerPrintPoint*> m_points;
};

// Owns its ways, beacons and access points.
class FloorObject {
public:
    FloorObject() = default;
    FloorObject(const FloorObject&) = delete;
    FloorObject& operator=(const FloorObject&) = delete;
    ~FloorObject();

    std::string m_name;  // read as the floor number when the map model is built
    std::string m_description;
    std::string m_id;
    int32_t m_number = 0;
    std::vector<RSSFingerPrintWay*> m_ways;
    std::vector<BeaconObject*> m_beacons;
    std::vector<RSSFingerPrintAP*> m_accessPoints;
};

class BTRssFloorScoreMapEntity {
public:
    // Keeps the larger of the stored and the new score.
    void updateFloor(int floor, int score);

    std::string m_key;
    std::map<int, int> m_floorScores;  // floor number -> score
};

// Per-beacon floor scores; owns the entities.
class BTRssFloorDetermineData {
public:
    BTRssFloorDetermineData() = default;
    BTRssFloorDetermineData(const BTRssFloorDetermineData&) = delete;
    BTRssFloorDetermineData& operator=(const BTRssFloorDetermineData&) = delete;
    ~BTRssFloorDetermineData();

    std::map<std::string, BTRssFloorScoreMapEntity*> m_scoreMap;  // beacon key -> scores
};

// One building's survey. Owns the whole tree; m_beacons points into the
// floors' beacon lists and owns nothing of its own.
class BTRssData {
public:
    BTRssData() = default;
    BTRssData(const BTRssData&) = delete;
    BTRssData& operator=(const BTRssData&) = delete;
    ~BTRssData();

    // Exact, case-sensitive lookup; sets floor only when the key is known.
    bool isBeaconValidate(std::string& key, int& floor);

    // Appends one building built from the data set; false for a null set.
    static bool GenerateBeaconData(BTRssData* data, std::vector<MapBuilding>& buildings);
    // Derives floor scores from the access points of each floor.
    static void processFloorData(BTRssData* data);

    std::vector<FloorObject*> m_floors;
    std::map<std::string, std::string> m_keyAliases;
    std::map<std::string, BeaconObject*> m_beacons;
    BTRssFloorDetermineData m_floorScores;
};

// A match candidate of the fingerprint engine; points into a data set it does not own.
class RSSFingerPrintInfo {
public:
    RSSFingerPrintInfo();
    RSSFingerPrintInfo(double longitude, double latitude, float weightSum, int matchCount, double distance);

    bool operator<(const RSSFingerPrintInfo& other) const { return m_distance < other.m_distance; }

    double m_longitude;
    double m_latitude;
    float m_weightSum;
    int32_t m_matchCount;
    double m_distance;
    RSSFingerPrintPoint* m_point;
    RSSFingerPrintWay* m_way;
    double m_wayBearing;
    int32_t m_pointIndex = 0;  // the point's index in its way
    int32_t m_wayIndex = 0;    // the way's index in its floor
};

} // namespace tarvo

#endif
