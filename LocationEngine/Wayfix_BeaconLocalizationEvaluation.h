#ifndef WAYFIX_BEACONLOCALIZATIONEVALUATION_H
#define WAYFIX_BEACONLOCALIZATIONEVALUATION_H

#include <vector>

#include "LocationEngine/Wayfix_BeaconEvaluationBase.h"
#include "LocationEngine/Wayfix_LocalizationHelper.h"
#include "Utility/TarvoUtility_Vector3.h"

namespace tarvo {

class ILocalizationTargetState;
class ProbabilityFloorDetermine;

// The markers of one scan, as the position and filter steps see them.
class BeaconLocalizationComputationArgs {
public:
    explicit BeaconLocalizationComputationArgs(std::vector<BeaconMarker>& markers) : m_markers(&markers) {}

    std::vector<BeaconMarker>* m_markers;  // not owned
};

// Beacon positioning of mode "ble_tri": each scan becomes a weighted centroid
// on the voted floor, smoothed toward the previous position and filtered;
// steps move the position between scans.
class BeaconLocalizationEvaluation : public BeaconEvaluationBase {
public:
    BeaconLocalizationEvaluation();
    ~BeaconLocalizationEvaluation() override;
    BeaconLocalizationEvaluation(const BeaconLocalizationEvaluation&) = delete;
    BeaconLocalizationEvaluation& operator=(const BeaconLocalizationEvaluation&) = delete;

    // A position handed in by the host: taken as is, the filter restarts there.
    virtual void OnPositionDataUpdated(double x, double y, double z, double accuracy, long long time);
    void OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans) override;

    // Centroid of the floor's markers, smoothed toward the previous position.
    // The last argument is neither read nor written.
    Vector3<double> UpdatePositionEvaluation(ILocalizationTargetState* state,
                                             const BeaconLocalizationComputationArgs& args, int floor, double far,
                                             double near, bool& unused);
    // Kalman step, or a jump to the strongest beacon when a reset is due.
    Vector3<double> UpdateFilterEvaulation(ILocalizationTargetState* state, Vector3<double>& candidate,
                                           const BeaconLocalizationComputationArgs& args, bool& reset,
                                           int& resetFloor);

    ProbabilityFloorDetermine* GetFloorDetermine() { return m_floorDetermine; }

protected:
    // Step fixes carry the position's floor.
    int StepFixFloor(const Vector3<double>& position) override;

    ProbabilityFloorDetermine* m_floorDetermine;  // owned

    // Storage reused from scan to scan, so that a scan takes nothing from
    // the heap once it has grown: the markers and the fix's auxiliary points.
    std::vector<BeaconMarker> m_markers;
    std::vector<Vector3<double>> m_auxPoints;
};

} // namespace tarvo

#endif
