#ifndef WAYFIX_BEACONCHECKPOINTEVALUATIONTRI_H
#define WAYFIX_BEACONCHECKPOINTEVALUATIONTRI_H

#include <vector>

#include "LocationEngine/CheckPoint/Wayfix_CheckPointEvaluationBase.h"
#include "LocationEngine/Wayfix_BeaconLocalizationEvaluation.h"

namespace tarvo {

// Mode "ble_cp_tri": fixes as in mode "ble_cp" from every matched beacon; the
// check point is decided from the fix among the sighted check-point beacons
// within 30 m, and its result text expires 30 s after the last decision.
class BeaconCheckPointEvaluationTri : public CheckPointEvaluationBase {
public:
    BeaconCheckPointEvaluationTri();
    ~BeaconCheckPointEvaluationTri() override = default;

    int OnUpdate() override;
    void OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans) override;

    // Tags the markers of check-point beacons; removes nothing.
    void classifyBeacon(BeaconLocalizationComputationArgs* args);
    // Votes the nearest check point to the fix about to be sent.
    void updateCheckPoint(BeaconLocalizationComputationArgs* args, LocalizationEventArgs* fix);
};

} // namespace tarvo

#endif
