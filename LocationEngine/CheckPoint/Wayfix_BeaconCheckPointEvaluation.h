#ifndef WAYFIX_BEACONCHECKPOINTEVALUATION_H
#define WAYFIX_BEACONCHECKPOINTEVALUATION_H

#include <string>
#include <vector>

#include "LocationEngine/CheckPoint/Wayfix_CheckPointEvaluationBase.h"
#include "LocationEngine/Wayfix_BeaconLocalizationEvaluation.h"

namespace tarvo {

// Mode "ble_cp": fixes as in the beacon evaluation (stepped weights), and the
// check point nearest to a strong strongest beacon, steadied by a vote; once
// a check point is voted only its beacons take part in positioning.
class BeaconCheckPointEvaluation : public CheckPointEvaluationBase {
public:
    BeaconCheckPointEvaluation();
    ~BeaconCheckPointEvaluation() override = default;

    // Turns the state's last-check-point-valid flag false once no scan kept
    // a beacon of the voted check point for CHECKPOINT_TIMEOUT.
    int OnUpdate() override;

    void OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans) override;

    // Tags the markers, decides from the strongest one when it is strong
    // enough and keeps only the markers of the voted check point.
    void classifyBeaconAndFilterByTag(BeaconLocalizationComputationArgs* args);
    // Votes the check point on floor nearest to the args' markers and writes
    // the result text; returns the voted value (the standing one without a
    // candidate).
    std::string updateCheckPoint(BeaconLocalizationComputationArgs* args, double x, double y, int floor);
    // Forgets the vote history; the result text and validity stay.
    void resetCheckPoint();
};

} // namespace tarvo

#endif
