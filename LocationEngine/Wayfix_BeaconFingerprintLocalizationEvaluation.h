#ifndef WAYFIX_BEACONFINGERPRINTLOCALIZATIONEVALUATION_H
#define WAYFIX_BEACONFINGERPRINTLOCALIZATIONEVALUATION_H

#include <vector>

#include "LocationEngine/Wayfix_Extension.h"
#include "LocationEngine/Wayfix_LocationResult.h"
#include "LocationEngine/Wayfix_RSSLocationEngine.h"
#include "LocationEngine/Wayfix_ScanInfo.h"
#include "LocationEngine/Wayfix_SensorEvents.h"

namespace tarvo {

class IConfigOptions;
class MapData;

// Positioning of mode "ble_fp": keeps the sightings of beacons the
// fingerprint data set knows, strongest first, hands them, the headings and
// the steps to the fingerprint engine, and sends each of its results on as
// a fix. Filed under the name of the default mode's evaluation.
class BeaconFingerprintLocalizationEvaluation
    : public LocalizationExtensionImpl<SharedObjectImpl<ILocalizationExtension>>,
      public IBLEScanEventsListener,
      public IOrientationEventsListener,
      public IWalkingStateEventListener,
      public RSSLocalizationInterface {
public:
    BeaconFingerprintLocalizationEvaluation();
    ~BeaconFingerprintLocalizationEvaluation() override;
    BeaconFingerprintLocalizationEvaluation(const BeaconFingerprintLocalizationEvaluation&) = delete;
    BeaconFingerprintLocalizationEvaluation& operator=(const BeaconFingerprintLocalizationEvaluation&) = delete;

    int Initialize() override;
    // Loads the building and hands its fingerprint data set to the engine.
    int Launch(IConfigOptions* options) override;
    int Shutdown() override;
    int Finalize() override;

    // Filters and sorts the caller's vector in place. Empty batches are ignored.
    void OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans) override;
    void OnOrientationUpdated(std::vector<OrientationScanInfo>& samples) override;
    void OnStartWalking() override {}
    void OnStopWalking() override {}
    void OnStepsDetected(float heading, double time) override;
    void onRSSLocalizationSucceed(RSSLocalizationResult& result) override;

    void AddLocalizationEventsListener(ILocalizationEventsListener* listener);
    void SendLocalizationUpdatedEvent(const LocalizationEventArgs& event);

    RSSLocationEngine* GetEngine() { return m_engine; }
    RSSLocationDetermine* GetMatcher() { return m_matcher; }

private:
    MapData* SharedMapData();

    std::vector<ILocalizationEventsListener*> m_localizationListeners;  // not owned
    RSSLocationDetermine* m_matcher;  // owned; tells whether a data set is loaded
    RSSLocationEngine* m_engine;      // owned
};

} // namespace tarvo

#endif
