#ifndef WAYFIX_BEACONCHECKPOINTALGRITHM_H
#define WAYFIX_BEACONCHECKPOINTALGRITHM_H

#include <string>
#include <vector>

#include "LocationEngine/CheckPoint/Wayfix_CheckPointTracker.h"
#include "LocationEngine/Wayfix_BeaconLocalizationEvaluation.h"
#include "LocationEngine/Wayfix_LocationResult.h"
#include "LocationEngine/Wayfix_ScanInfo.h"
#include "LocationEngine/Wayfix_SensorEvents.h"

namespace tarvo {

class CheckPointManager;
class ILocalizationFramework;
class ILocalizationTargetState;
class MapData;

// A check-point strategy of the switching extension: a plain object that
// turns scans into fixes for its listeners and keeps a check-point result
// in the target state. The base does nothing with scans.
class BeaconCheckPointAlgrithm {
public:
    BeaconCheckPointAlgrithm(const char* name, int window);
    BeaconCheckPointAlgrithm(const BeaconCheckPointAlgrithm&) = delete;
    BeaconCheckPointAlgrithm& operator=(const BeaconCheckPointAlgrithm&) = delete;

    // Keeps the framework and its current target state for all later calls.
    virtual void initialize(ILocalizationFramework* framework);
    virtual int OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans);
    virtual void OnStart();
    virtual void OnUpdate();
    virtual void OnReset();
    virtual void OnStop();
    virtual void AddLocalizationEventsListener(ILocalizationEventsListener* listener);
    // The owner deletes strategies through this base.
    virtual ~BeaconCheckPointAlgrithm();

    void SendLocalizationUpdatedEvent(const LocalizationEventArgs& event);

    const std::string& GetName() const { return m_name; }
    bool IsTimedOut() const { return m_timedOut; }
    CheckPointTracker& Tracker() { return m_tracker; }

protected:
    // The scan road of both strategies; the hooks below tell them apart.
    int RunScan(std::vector<BeaconScanInfo>& scans);
    // Check-point work on the matched markers; false stops the scan.
    virtual bool ClassifyMarkers(BeaconLocalizationComputationArgs* args);
    // The fix is built and about to be sent.
    virtual void BeforeSending(BeaconLocalizationComputationArgs* args, LocalizationEventArgs* fix);
    // The filter jumped to the strongest beacon.
    virtual void AfterFilterReset(const BeaconMarker& strongest, const LocalizationEventArgs& fix);

    // Validity of the last decision after CHECKPOINT_TIMEOUT; an expired one
    // makes the next scan start over.
    void UpdateValidity();
    CheckPointManager* CheckPoints();

    ILocalizationFramework* m_framework = nullptr;      // not owned
    ILocalizationTargetState* m_targetState = nullptr;  // not owned
    std::vector<ILocalizationEventsListener*> m_localizationListeners;  // not owned
    MapData* m_mapData = nullptr;  // the singleton, once started
    bool m_timedOut = false;
    std::string m_name;
    CheckPointTracker m_tracker;
};

} // namespace tarvo

#endif
