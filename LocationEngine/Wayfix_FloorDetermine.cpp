/*
 * Decides which floor the user is on from a scan's beacon markers and smooths the answer over
 * recent scans. UpdateFloorEvaluation first lets a strong reset beacon settle the floor, then
 * takes a weighted majority of the scan and puts it to a vote over the stored history. A scan that
 * gets past the reset check adds one candidate to m_floorHistory, so results depend on the order
 * of calls. StackFilter applies a similar sliding vote to text values, with its own window and
 * history.
 */
#include "LocationEngine/Wayfix_FloorDetermine.h"

#include <algorithm>
#include <limits>
#include <map>

#include "LocationEngine/Wayfix_LocationConfig.h"
#include "Utility/TarvoUtility_Object.h"
#include "Utility/TarvoUtility_Truncate.h"

namespace tarvo {

namespace {

const int kFloorHistoryLength = 6;
const int kFloorHistoryMinimum = 3;
const double kScanMajorityShare = 0.6;
const double kHistoryMajorityShare = 0.5;
const int kFloorResetKind = 2;
const int kReducedWeightKind = 10;
} // namespace

// A reset beacon returns before the history is touched, so the old candidates still vote on the
// next scan. Otherwise the scan's majority stands only if the vote agrees: on floor 1 with history
// 1,1,1,1,1, a majority of 2 is outvoted five to one and floor 1 stays.
int ProbabilityFloorDetermine::UpdateFloorEvaluation(std::vector<BeaconMarker>& markers, Vector3<double>& previous)
{
    const int current = TruncateToInt32(previous.z);
    const int reset = SpecialBeaconResetFloor(markers, current);
    if (reset != -1) {
        return reset;
    }
    const int majority = CalculateMuchFloor(markers, current);
    const int voted = CalculateStackFloor(markers, current, majority);
    // With x or y exactly 0.0 nothing is held back: the scan's majority is returned even when the
    // vote disagrees.
    if (voted != majority && previous.x != 0.0 && previous.y != 0.0) {
        return current;
    }
    return majority;
}

int ProbabilityFloorDetermine::SpecialBeaconResetFloor(std::vector<BeaconMarker>& markers, int current)
{
    const int threshold = Singleton<LocationConfig>::Instance()->BLE_KALMAN_RESET_RSSI;
    for (const BeaconMarker& marker : markers) {
        if (marker.m_kind == kFloorResetKind && marker.m_rssi > threshold && marker.m_floor != current) {
            return marker.m_floor;
        }
    }
    return -1;
}

int ProbabilityFloorDetermine::CalculateMuchFloor(std::vector<BeaconMarker>& markers, int current)
{
    // Ascending floor number: ties go to the lowest floor.
    std::vector<std::pair<int, float>>& scores = m_scores;
    scores.clear();
    for (const BeaconMarker& marker : markers) {
        auto at = std::lower_bound(scores.begin(), scores.end(), marker.m_floor,
                                   [](const std::pair<int, float>& e, int floor) { return e.first < floor; });
        if (at == scores.end() || at->first != marker.m_floor) {
            at = scores.insert(at, std::make_pair(marker.m_floor, 0.0f));
        }
        // The share below divides by the number of markers, not by the sum of weights, so three
        // kind-10 markers alone on one floor score 1.5 / 3 = 0.5 and miss the 0.6 share.
        at->second += marker.m_kind == kReducedWeightKind ? 0.5f : 1.0f;
    }
    int best = 0;
    float top = 0.0f;
    for (const auto& entry : scores) {
        if (entry.second > top) {
            best = entry.first;
            top = entry.second;
        }
    }
    // No markers: no share to test, the (meaningless) floor 0 comes back.
    if (!markers.empty() && top / static_cast<float>(markers.size()) < kScanMajorityShare) {
        return current;
    }
    return best;
}

int ProbabilityFloorDetermine::CalculateStackFloor(std::vector<BeaconMarker>& markers, int current, int candidate)
{
    (void)markers;
    if (GetHisFloorSize() >= kFloorHistoryLength) {
        // The oldest entry would be dropped below: shifting in place spares
        // the deque a new block every 128 scans.
        std::move(m_floorHistory.begin() + 1, m_floorHistory.end(), m_floorHistory.begin());
        m_floorHistory.back() = candidate;
    } else {
        PushHisFloor(candidate);
    }
    // Until three candidates are stored the vote answers current, so UpdateFloorEvaluation holds
    // the old floor unless x or y is zero.
    if (GetHisFloorSize() < kFloorHistoryMinimum) {
        return current;
    }
    // Entries added through PushHisFloor or GetHisFloorList can take the history past six; the
    // extras are trimmed here, oldest first.
    while (GetHisFloorSize() > kFloorHistoryLength) {
        PopHisFloor();
    }
    const int n = GetHisFloorSize();
    // At most six entries: counting in place spares a map per scan. The
    // highest count wins, among equal counts the lowest floor.
    int best = current;
    int top = 0;
    for (int floor : m_floorHistory) {
        const int count = static_cast<int>(std::count(m_floorHistory.begin(), m_floorHistory.end(), floor));
        if (count > top || (count == top && floor < best)) {
            best = floor;
            top = count;
        }
    }
    // Half is enough: 3 of 6 passes, while 1,1,2,2,3,3 gives 2 / 6 and leaves the floor at
    // current.
    if (static_cast<double>(top) / n < kHistoryMajorityShare) {
        return current;
    }
    return best;
}

int ProbabilityFloorDetermine::BeaconResetFloor(std::vector<BeaconMarker>& markers, int margin)
{
    const int threshold = Singleton<LocationConfig>::Instance()->BLE_KALMAN_RESET_RSSI - margin;
    int best = -1;
    int strongest = -152;
    for (const BeaconMarker& marker : markers) {
        // Unlike SpecialBeaconResetFloor this takes markers of any kind, and a larger margin lets
        // weaker ones in. On equal strength the earlier marker stays.
        if (marker.m_rssi > threshold && marker.m_rssi > strongest) {
            strongest = marker.m_rssi;
            best = marker.m_floor;
        }
    }
    return best;
}

void ProbabilityFloorDetermine::PopHisFloor()
{
    if (!m_floorHistory.empty()) {
        m_floorHistory.pop_front();
    }
}

StackFilter::StackFilter() : m_window(6), m_minimum(3) {}

StackFilter::StackFilter(int n) : m_window(n), m_minimum(n / 2) {}

StackFilter::~StackFilter()
{
    delete m_history;
}

// Pushes value weight times, trims to the window and recounts. With window 6, four votes for a and
// then three for b leave a,a,a,b,b,b, and the tie goes to a. A weight of zero or less adds no
// votes.
std::string StackFilter::run(std::string value, int weight)
{
    if (m_history == nullptr) {
        m_history = new std::deque<std::string>();
    }
    // Copies beyond what the window keeps would be trimmed again at once;
    // capping them keeps a huge weight from allocating a huge history.
    const int cap = std::max(std::max(m_window, m_minimum), 1);
    const int copies = std::min(weight, cap);
    for (int i = 0; i < copies; ++i) {
        m_history->push_back(value);
    }
    int n = GetHisFloorSize();
    if (n < m_minimum) {
        m_currentValue = value;
        return value;
    }
    // A negative window is raised to 0; otherwise the loop would go on popping an empty deque.
    const int window = std::max(m_window, 0);
    while (n > window) {
        m_history->pop_front();
        --n;
    }
    std::map<std::string, int> counts;  // ascending byte order: ties go to the smallest text
    for (const std::string& entry : *m_history) {
        ++counts[entry];
    }
    std::string best;
    int top = 0;
    for (const auto& entry : counts) {
        if (entry.second > top) {
            best = entry.first;
            top = entry.second;
        }
    }
    // n can be 0 with a window of 0, so the check also avoids dividing by zero; the result is then
    // an empty string.
    if (n > 0 && static_cast<double>(top) / n < 0.5) {
        best = m_currentValue;
    }
    m_currentValue = best;
    return best;
}

void StackFilter::clear()
{
    m_currentValue.clear();
    if (m_history != nullptr) {
        m_history->clear();
    }
}

void StackFilter::PushHisFloor(std::string value)
{
    if (m_history == nullptr) {
        m_history = new std::deque<std::string>();
    }
    m_history->push_back(value);
}

void StackFilter::PopHisFloor()
{
    if (m_history != nullptr && !m_history->empty()) {
        m_history->pop_front();
    }
}

} // namespace tarvo
