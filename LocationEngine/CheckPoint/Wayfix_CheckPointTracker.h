#ifndef WAYFIX_CHECKPOINTTRACKER_H
#define WAYFIX_CHECKPOINTTRACKER_H

#include <functional>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_BeaconLocalizationEvaluation.h"
#include "LocationEngine/Wayfix_LocalizationHelper.h"
#include "LocationEngine/Wayfix_LocationResult.h"
#include "LocationEngine/Wayfix_ScanInfo.h"

namespace tarvo {

class CheckPoint;
class CheckPointManager;
class ILocalizationTargetState;
class ProbabilityFloorDetermine;
class ResultClassifier;
class StackFilter;
struct DistanceCheckPointEntity;

// The state every check-point mode keeps between scans (floor history, the
// vote over check-point decisions, the tally and the time of the last
// decision) and the scan road they share.
class CheckPointTracker {
public:
    explicit CheckPointTracker(int window);  // window of the vote
    ~CheckPointTracker();
    CheckPointTracker(const CheckPointTracker&) = delete;
    CheckPointTracker& operator=(const CheckPointTracker&) = delete;

    // The marker storage a scan fills, emptied; kept from scan to scan.
    std::vector<BeaconMarker>& ScanMarkers()
    {
        m_markers.clear();
        return m_markers;
    }
    // Matches the scans from the state's position and votes the floor;
    // false when no map beacon was sighted.
    bool Match(ILocalizationTargetState* state, std::vector<BeaconScanInfo>& scans,
               std::vector<BeaconMarker>& markers, int& floor);
    // Stepped-weight centroid, smoothing and filter of the markers at time,
    // stored in the state as the fix; false when it ends at the origin.
    // regions: whether the centroid's region steers the smoothing. The fix
    // borrows the tracker's point storage: hand it back with ReturnPoints
    // once the fix is delivered.
    bool Position(ILocalizationTargetState* state, const std::vector<BeaconMarker>& markers, int floor, bool regions,
                  long long time, LocalizationEventArgs& fix, bool& reset);

    // Enters the candidate's work position into the vote and the tally;
    // returns the voted value.
    std::string Vote(const DistanceCheckPointEntity& candidate);
    void ReturnPoints(LocalizationEventArgs& fix) { fix.m_auxPoints.swap(m_auxPoints); }

    // Votes the check point on floor nearest to the markers (ranked by the
    // distance to (x, y)); without a candidate voted is the standing value,
    // nearest null and false comes back.
    bool VoteNearestOnFloor(CheckPointManager* checkPoints, const std::vector<BeaconMarker>& markers, double x,
                            double y, int floor, std::string& voted, const CheckPoint*& nearest);
    // Tags the markers (strongest first); when the strongest reaches
    // BLE_KALMAN_RESET_RSSI, decide(strongest) gives the voted value, else the
    // vote's standing value holds; with a value, only its markers stay.
    // decide gets the strongest marker alone in its computation arguments.
    void DecideByStrongest(
        CheckPointManager* checkPoints, std::vector<BeaconMarker>& markers,
        const std::function<std::string(BeaconLocalizationComputationArgs*, const BeaconMarker&)>& decide);
    // Votes the sighted check point nearest to the fix within 30 m and hands
    // its result text (with algorithm, when not null) and validity to the
    // state; without a candidate nothing changes.
    void VoteFromFix(CheckPointManager* checkPoints, const std::vector<BeaconMarker>& markers,
                     const LocalizationEventArgs& fix, ILocalizationTargetState* state, const char* algorithm);

    // Empties the vote and the tally.
    void Clear();

    // The last decision lies more than timeout ms of the engine clock back.
    bool Expired(double timeout) const;
    void Touch();  // a decision now

    ProbabilityFloorDetermine* m_floorDetermine;  // owned
    StackFilter* m_vote;                          // owned
    ResultClassifier* m_classifier;               // owned
    double m_lastCheckPointTime;                  // ms of the engine clock
    std::vector<BeaconMarker> m_strongest;        // the strongest marker alone, storage reused
    std::vector<BeaconMarker> m_markers;          // a scan's markers, storage reused
    std::vector<Vector3<double>> m_auxPoints;     // lent to each fix
};

} // namespace tarvo

#endif
