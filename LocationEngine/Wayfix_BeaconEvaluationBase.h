#ifndef WAYFIX_BEACONEVALUATIONBASE_H
#define WAYFIX_BEACONEVALUATIONBASE_H

#include <vector>

#include "LocationEngine/Wayfix_Extension.h"
#include "LocationEngine/Wayfix_LocationResult.h"
#include "LocationEngine/Wayfix_ScanInfo.h"
#include "LocationEngine/Wayfix_SensorEvents.h"
#include "Utility/TarvoUtility_Vector3.h"

namespace tarvo {

class IConfigOptions;
class ILocalizationTargetState;
class MapData;

// What every BLE positioning extension shares: the building is loaded and
// dropped through the map data, walking events set the target state's flag
// and fixes go to the localization listeners in registration order.
class BeaconEvaluationBase : public LocalizationExtensionImpl<SharedObjectImpl<ILocalizationExtension>>,
                             public IBLEScanEventsListener,
                             public IWalkingStateEventListener {
public:
    BeaconEvaluationBase() = default;
    ~BeaconEvaluationBase() override;
    BeaconEvaluationBase(const BeaconEvaluationBase&) = delete;
    BeaconEvaluationBase& operator=(const BeaconEvaluationBase&) = delete;

    int Initialize() override;
    int Launch(IConfigOptions* options) override;
    int Reset() override;
    int Shutdown() override;
    int Finalize() override;

    void OnStartWalking() override;
    void OnStopWalking() override;
    // One pedestrian step: moves the state's position and sends a step fix.
    void OnStepsDetected(float heading, double time) override;

    void AddLocalizationEventsListener(ILocalizationEventsListener* listener);
    void SendLocalizationUpdatedEvent(const LocalizationEventArgs& event);
    // Calls every listener in order; nulls are skipped.
    static void Deliver(const std::vector<ILocalizationEventsListener*>& listeners, const LocalizationEventArgs& event);
    // A step fix (source 1, event type 1) at position.
    void SendLocalizationUpdatedEvent(const Vector3<double>& position, const double& heading, double time);

protected:
    ILocalizationTargetState* CurrentTargetState();
    // The map data singleton, told which framework's state points into it.
    MapData* SharedMapData();
    // The floor member of a step fix at position: 0 unless a mode says otherwise.
    virtual int StepFixFloor(const Vector3<double>& position);

    std::vector<ILocalizationEventsListener*> m_localizationListeners;  // not owned
};

} // namespace tarvo

#endif
