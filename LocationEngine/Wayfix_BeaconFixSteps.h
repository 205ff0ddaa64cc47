#ifndef WAYFIX_BEACONFIXSTEPS_H
#define WAYFIX_BEACONFIXSTEPS_H

#include <vector>

#include "LocationEngine/Wayfix_LocalizationHelper.h"
#include "LocationEngine/Wayfix_LocationResult.h"
#include "Utility/TarvoUtility_Vector3.h"

namespace tarvo {

class ILocalizationTargetState;

// The road from matched beacons to a fix that the beacon and check-point
// evaluations share; they differ only in the marker weights, the clock of
// the filter reset and whether the candidate looks at regions.
class BeaconFixSteps {
public:
    enum Weighting {
        LinearWeights,   // LocalizationHelper::GetRssiWeight
        SteppedWeights,  // LocalizationHelper::getWeightingValue
    };

    // SMOOTH_FAR and SMOOTH_NEAR, damped while the state stands still.
    static void SmoothingFactors(ILocalizationTargetState* state, double& far, double& near);

    // Weighted centroid of the floor's markers (floor-reset beacons left
    // out), smoothed from the state's position toward it. With regions on,
    // the centroid's region may switch the configuration, hold the position
    // or, when there is none, slow the smoothing.
    static Vector3<double> Candidate(ILocalizationTargetState* state, const std::vector<BeaconMarker>& markers,
                                     int floor, double far, double near, Weighting weighting, bool regions);

    // Kalman step of the candidate, or a jump to the strongest marker when a
    // reset is due at now (ms).
    static Vector3<double> Filter(ILocalizationTargetState* state, const Vector3<double>& candidate,
                                  const std::vector<BeaconMarker>& markers, double now, bool& reset, int& resetFloor);

    // Fills a BLE fix at filtered (z = floor) taken at time and stores it in
    // the state; false, and nothing stored, when filtered is the origin.
    static bool BuildFix(ILocalizationTargetState* state, const std::vector<BeaconMarker>& markers, int floor,
                         const Vector3<double>& filtered, bool reset, int resetFloor, long long time,
                         LocalizationEventArgs& fix);

    // One pedestrian step along heading from the state's position. True when
    // the step was taken and a step fix at position is due.
    static bool Step(ILocalizationTargetState* state, float heading, Vector3<double>& position);
};

} // namespace tarvo

#endif
