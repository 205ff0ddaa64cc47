#ifndef WAYFIX_BEACONCHECKPOINTALGRITHMRSSIRESETPRIOIRTY_H
#define WAYFIX_BEACONCHECKPOINTALGRITHMRSSIRESETPRIOIRTY_H

#include <string>
#include <vector>

#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointAlgrithm.h"

namespace tarvo {

// "ble_cp": the check point nearest to a strong strongest beacon, as in mode
// "ble_cp", with a result text that also names the strongest remaining
// beacon's label and the nearest check point's label.
class BeaconCheckPointAlgrithmRssiResetPrioirty : public BeaconCheckPointAlgrithm {
public:
    BeaconCheckPointAlgrithmRssiResetPrioirty();
    ~BeaconCheckPointAlgrithmRssiResetPrioirty() override;

    int OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans) override;
    void OnStart() override;
    void OnUpdate() override;
    void OnReset() override;

    void classifyBeaconAndFilterByTag(BeaconLocalizationComputationArgs* args);
    std::string updateCheckPoint(BeaconLocalizationComputationArgs* args, double x, double y, int floor);

    const std::string& CurrentCheckPoint() const { return m_currentCheckPoint; }
    const std::string& CurrentLocation() const { return m_currentLocation; }
    const std::string& StableLabel() const { return m_stableLabel; }

    // "major#minor" in decimal from the middle and last four hexadecimal
    // digits of a beacon identifier.
    static std::string LabelOf(const std::string& identifier);

protected:
    bool ClassifyMarkers(BeaconLocalizationComputationArgs* args) override;

    std::string m_currentCheckPoint;
    std::string m_currentLocation;
    std::string m_stableLabel;
};

} // namespace tarvo

#endif
