#ifndef WAYFIX_BEACONCHECKPOINTEVALUATIONCOMPLEX_H
#define WAYFIX_BEACONCHECKPOINTEVALUATIONCOMPLEX_H

#include <map>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_BeaconEvaluationBase.h"

namespace tarvo {

class BeaconCheckPointAlgrithm;

// Mode "ble_cp_fusion": scans go to the check-point strategy that
// LOCATION_ALGORITHM names ("ble_cp" or "ble_cp_tri"); since entering a
// region copies its configuration, regions choose the strategy. The
// strategies' fixes pass through here on their way to the listeners.
class BeaconCheckPointEvaluationComplex : public BeaconEvaluationBase, public ILocalizationEventsListener {
public:
    BeaconCheckPointEvaluationComplex();
    // Frees the strategies.
    ~BeaconCheckPointEvaluationComplex() override;

    // Creates both strategies and requests the configured one; needs the
    // framework to be set first.
    int Initialize() override;
    int OnUpdate() override;

    void OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans) override;
    // A strategy's fix: dropped outside every region, else passed on after
    // the region's configuration came into force.
    void OnLocalizationUpdated(const LocalizationEventArgs& fix) override;

    // Requests a switch at the next scan.
    void StartBeaconAlgrithm(const char* name);
    void StartBeaconAlgrithmImpl();

    BeaconCheckPointAlgrithm* CurrentAlgrithm() { return m_current; }
    BeaconCheckPointAlgrithm* Algrithm(const std::string& name);
    const std::string& RequestedAlgrithm() const { return m_requested; }

protected:
    void FreeAlgrithms();

    BeaconCheckPointAlgrithm* m_current = nullptr;                   // one of m_algrithms
    std::map<std::string, BeaconCheckPointAlgrithm*> m_algrithms;    // owned
    std::string m_requested;
};

} // namespace tarvo

#endif
