#ifndef WAYFIX_FLOORDETERMINE_H
#define WAYFIX_FLOORDETERMINE_H

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "LocationEngine/Wayfix_LocalizationHelper.h"
#include "Utility/TarvoUtility_Vector3.h"

namespace tarvo {

// Floor of the user from one scan's markers (strongest first) and the
// previous position. A single scan is too nervous to decide a floor change,
// so a per-scan majority must also win the vote over the recent scans.
class ProbabilityFloorDetermine {
public:
    ProbabilityFloorDetermine() = default;
    ~ProbabilityFloorDetermine() = default;

    // previous.z is the current floor; markers must not be empty.
    int UpdateFloorEvaluation(std::vector<BeaconMarker>& markers, Vector3<double>& previous);

    // Floor of the first strong floor-reset beacon on another floor, or -1.
    int SpecialBeaconResetFloor(std::vector<BeaconMarker>& markers, int current);
    // Majority floor of this scan, or current when no floor has 60 %.
    int CalculateMuchFloor(std::vector<BeaconMarker>& markers, int current);
    // Pushes candidate and votes over the last six candidates.
    int CalculateStackFloor(std::vector<BeaconMarker>& markers, int current, int candidate);
    // Floor of the strongest marker above (reset RSSI - margin), or -1.
    int BeaconResetFloor(std::vector<BeaconMarker>& markers, int margin);

    void PushHisFloor(int floor) { m_floorHistory.push_back(floor); }
    void PopHisFloor();
    std::deque<int>& GetHisFloorList() { return m_floorHistory; }
    int GetHisFloorSize() { return static_cast<int>(m_floorHistory.size()); }

private:
    std::deque<int> m_floorHistory;  // candidate floors, oldest first
    // Scores of one scan by ascending floor, kept to spare an allocation per scan.
    std::vector<std::pair<int, float>> m_scores;
};

// Majority vote over a sliding history of weighted text votes; keeps the
// value it stands on until another value holds half of the history.
class StackFilter {
public:
    StackFilter();
    explicit StackFilter(int n);  // window n, minimum n / 2
    ~StackFilter();
    StackFilter(const StackFilter&) = delete;
    StackFilter& operator=(const StackFilter&) = delete;

    // Adds weight votes for value; returns the value the filter now stands on.
    std::string run(std::string value, int weight);
    void clear();
    std::string getCurrentValue() { return m_currentValue; }

    void PushHisFloor(std::string value);
    void PopHisFloor();
    std::deque<std::string>* GetHisFloorList() { return m_history; }
    int GetHisFloorSize() { return m_history == nullptr ? 0 : static_cast<int>(m_history->size()); }

private:
    std::string m_currentValue;
    std::deque<std::string>* m_history = nullptr;  // owned; created by the first run
    int32_t m_window;
    int32_t m_minimum;  // below this many entries the newest value is taken as is
};

} // namespace tarvo

#endif
