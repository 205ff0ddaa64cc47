#ifndef WAYFIX_BEACONCHECKPOINTALGRITHMPOSITIONRESETPRIOIRTY_H
#define WAYFIX_BEACONCHECKPOINTALGRITHMPOSITIONRESETPRIOIRTY_H

#include <string>
#include <vector>

#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointAlgrithm.h"

namespace tarvo {

// "ble_cp_tri": the check point decided from the computed fix, as in mode
// "ble_cp_tri"; every period of service starts with an empty vote.
class BeaconCheckPointAlgrithmPositionResetPrioirty : public BeaconCheckPointAlgrithm {
public:
    BeaconCheckPointAlgrithmPositionResetPrioirty();
    ~BeaconCheckPointAlgrithmPositionResetPrioirty() override = default;

    int OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans) override;
    void OnStart() override;
    void OnUpdate() override;
    void OnReset() override;
    void OnStop() override;

    void classifyBeacon(BeaconLocalizationComputationArgs* args);
    void updateCheckPoint(BeaconLocalizationComputationArgs* args, LocalizationEventArgs* fix);

protected:
    bool ClassifyMarkers(BeaconLocalizationComputationArgs* args) override;
    void BeforeSending(BeaconLocalizationComputationArgs* args, LocalizationEventArgs* fix) override;
    void AfterFilterReset(const BeaconMarker& strongest, const LocalizationEventArgs& fix) override;
};

} // namespace tarvo

#endif
