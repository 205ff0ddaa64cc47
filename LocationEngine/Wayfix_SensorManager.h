#ifndef WAYFIX_SENSORMANAGER_H
#define WAYFIX_SENSORMANAGER_H

#include <cstdint>
#include <vector>

#include "LocationEngine/Wayfix_Extension.h"
#include "LocationEngine/Wayfix_ScanInfo.h"
#include "LocationEngine/Wayfix_SensorEvents.h"
#include "LocationEngine/Wayfix_StepCounter.h"

namespace tarvo {

// Motion extension: accelerometer samples (through the step counter) or the
// host's cumulative step counts become start-walking, step and stop-walking
// events; orientation samples and host headings become the heading.
class SensorManager : public LocalizationExtensionImpl<SharedObjectImpl<ILocalizationExtension>>,
                      public IAccelerometerEventsListener,
                      public IOrientationEventsListener,
                      public ILocalizationEventsSource {
public:
    // Two seconds of samples at a 16.666 ms period.
    static constexpr int s_windowLength = static_cast<int>(2000.0 / 16.666 + 0.5);

    SensorManager();
    ~SensorManager() override;
    SensorManager(const SensorManager&) = delete;
    SensorManager& operator=(const SensorManager&) = delete;

    int Start() override;
    int Reset() override;

    // Empty batches are ignored.
    void OnAccelerometerUpdated(std::vector<AccelerometerScanInfo>& samples) override;
    void OnOrientationUpdated(std::vector<OrientationScanInfo>& samples) override;
    virtual void OnPedDataUpdate(double heading, int steps, long long time);
    void AddLocalizationEventsListener(ILocalizationEventsListener* listener) override;

    void AddWalkingStateEventListener(IWalkingStateEventListener* listener);
    void SendStartWalkingEvent();
    void SendStopWalkingEvent();
    void SendStepDetectedEvent();

    int getStepData() const { return m_stepCount; }

    float GetHeading() const { return m_heading; }
    bool IsWalking() const { return m_walking; }
    long long GetLastStepTime() const { return m_lastStepTime; }
    StepCounter* GetStepCounter() { return m_stepCounter; }

private:
    // Stop rule: no step for DETECT_ACTION_TIME ends walking.
    void CheckStopWalking(long long time);
    void SendHeadingRecord(double time);
    void ClearStepCount();

    std::vector<IWalkingStateEventListener*> m_walkingListeners;      // not owned
    std::vector<ILocalizationEventsListener*> m_localizationListeners;  // not owned
    float m_heading;
    bool m_walking;
    int32_t m_stepCount;
    int64_t m_lastStepTime;
    StepCounter* m_stepCounter;  // owned
};

} // namespace tarvo

#endif
