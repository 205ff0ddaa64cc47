/*
 * Picks the floor of a fingerprint scan in two stages. The data set's per-floor beacon scores are
 * copied first; getFloor then adds them up over a scan's known beacons to find that scan's winner.
 * The winner is not reported at once: it gains running score while the other floors decay, and the
 * highest running score is the answer.
 */
#include "LocationEngine/Wayfix_RSSBuildingFloorDetermine.h"

#include <algorithm>

#include "LocationEngine/Wayfix_FingerprintDataSet.h"

namespace tarvo {

namespace {

bool HigherScore(const FloorScoreEntity& a, const FloorScoreEntity& b)
{
    return a.m_score > b.m_score;
}

} // namespace

RSSBuildingFloorDetermine::RSSBuildingFloorDetermine(BTRssData* data)
{
    if (data != nullptr) {
        setDataBase(data);
    }
}

void RSSBuildingFloorDetermine::setDataBase(BTRssData* data)
{
    m_data = data;
    processFloorData();
}

void RSSBuildingFloorDetermine::processFloorData()
{
    if (m_data == nullptr) {
        return;
    }
    for (const auto& entry : m_data->m_floorScores.m_scoreMap) {
        if (entry.second == nullptr) {
            continue;
        }
        std::map<int, double> scores;
        for (const auto& pair : entry.second->m_floorScores) {
            scores.emplace(pair.first, static_cast<double>(pair.second));
        }
        m_beaconFloorScores.emplace(entry.first, std::move(scores));
    }
}

bool RSSBuildingFloorDetermine::getFloor(std::vector<BeaconScanInfo>& scans, RSSFloorDetermineResult& result)
{
    std::map<int, double> scanScores;
    int known = 0;
    // The order of the scans matters: the first nine known beacons decide, and unknown ones do not
    // use up a place.
    for (const BeaconScanInfo& scan : scans) {
        auto it = m_beaconFloorScores.find(scan.m_beaconId);
        if (it == m_beaconFloorScores.end()) {
            continue;
        }
        for (const auto& pair : it->second) {
            scanScores[pair.first] += pair.second;
        }
        if (++known >= s_maxKnownBeacons) {
            break;
        }
    }
    if (known == 0) {
        return false;
    }

    // The highest scan score; equal scores go to the lowest floor (the map
    // is in floor order).
    auto bestEntry = scanScores.begin();
    for (auto it = scanScores.begin(); it != scanScores.end(); ++it) {
        if (it->second > bestEntry->second) {
            bestEntry = it;
        }
    }
    const int best = bestEntry->first;

    const double t = static_cast<double>(scans.front().m_timestamp);
    // A scan dated before the previous one moves no score.
    const double elapsed = t > m_lastScanTime ? (t - m_lastScanTime) / 1000.0 : 0.0;
    bool seen = false;
    // A floor at 3.0 that wins again 2 s later reaches 6.0, while a rival at 4.0 drops to 2.0.
    for (FloorScoreEntity& entry : m_runningScores) {
        if (entry.m_floor == best) {
            seen = true;
            entry.m_score = std::min(entry.m_score + s_winnerGainPerSecond * elapsed, s_scoreCap);
        } else {
            entry.m_score = std::max(entry.m_score - s_loserDecayPerSecond * elapsed, 0.0);
        }
    }
    if (!seen) {
        // Against a leader at the cap of 10.0 a new floor must keep winning for about 2.8 s to
        // draw level, closing 2.5 points a second.
        m_runningScores.push_back(FloorScoreEntity{best, s_newFloorScore});
    }
    if (m_runningScores.size() > 1) {
        // Stable, so on equal scores the floor reported before stays in front.
        std::stable_sort(m_runningScores.begin(), m_runningScores.end(), HigherScore);
    }
    // Stored even when it lies before the previous time, so the next scan is timed from the new
    // date.
    m_lastScanTime = t;

    result.m_floor = m_runningScores.front().m_floor;
    result.m_score = m_runningScores.front().m_score;
    return true;
}

bool RSSBuildingFloorDetermine::isInThisBuilding(std::vector<BeaconScanInfo>& scans)
{
    (void)scans;
    return true;
}

} // namespace tarvo
