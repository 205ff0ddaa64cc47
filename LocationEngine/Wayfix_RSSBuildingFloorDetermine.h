#ifndef WAYFIX_RSSBUILDINGFLOORDETERMINE_H
#define WAYFIX_RSSBUILDINGFLOORDETERMINE_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_ScanInfo.h"

namespace tarvo {

class BTRssData;

struct FloorScoreEntity {
    int32_t m_floor = 0;
    double m_score = 0.0;
};

// What the fingerprint floor determination reports for one scan. Only the
// floor and the score are written; the per-floor list stays empty.
struct RSSFloorDetermineResult {
    int32_t m_floor = 0;
    double m_score = 0.0;
    bool m_flag = false;
    std::vector<FloorScoreEntity> m_floorScores;
};

// Floor of a fingerprint scan: the scan's known beacons add up their
// per-floor scores, and a running score per floor, rising while the floor
// keeps winning and decaying while it does not, decides the reported floor.
class RSSBuildingFloorDetermine {
public:
    static constexpr int s_maxKnownBeacons = 9;
    static constexpr double s_winnerGainPerSecond = 1.5;
    static constexpr double s_scoreCap = 10.0;
    static constexpr double s_loserDecayPerSecond = 1.0;
    static constexpr double s_newFloorScore = 3.0;

    RSSBuildingFloorDetermine() = default;
    explicit RSSBuildingFloorDetermine(BTRssData* data);

    // Keeps the pointer and copies the data set's beacon floor scores.
    void setDataBase(BTRssData* data);
    void init() {}
    // Adds the scores of beacons not copied yet; keys already present keep theirs.
    void processFloorData();

    // One scan; false (and nothing changed) when no beacon of the scan is known.
    bool getFloor(std::vector<BeaconScanInfo>& scans, RSSFloorDetermineResult& result);
    bool isInThisBuilding(std::vector<BeaconScanInfo>& scans);

    const std::vector<FloorScoreEntity>& GetRunningScores() const { return m_runningScores; }
    const std::map<std::string, std::map<int, double>>& GetBeaconFloorScores() const { return m_beaconFloorScores; }

private:
    BTRssData* m_data = nullptr;  // not owned
    std::map<std::string, std::map<int, double>> m_beaconFloorScores;
    std::vector<FloorScoreEntity> m_runningScores;  // best first after each scan
    double m_lastScanTime = 0.0;                    // ms
};

} // namespace tarvo

#endif
