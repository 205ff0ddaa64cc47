#ifndef WAYFIX_LOCALIZATIONFRAMEWORK_H
#define WAYFIX_LOCALIZATIONFRAMEWORK_H

#include <cstddef>
#include <string>

#include "LocationEngine/Wayfix_Extension.h"
#include "LocationEngine/Wayfix_LocationResult.h"
#include "LocationEngine/Wayfix_SensorEvents.h"

namespace tarvo {

class Geofence;
class IConfigOptions;
class LocalizationTargetState;
class RouteMatch3;

// The engine: hosts the extensions of one positioning mode, is the source
// that the host's samples enter through, takes the evaluation's fixes in and
// publishes the current fix from its update cycle. No thread and no lock:
// callers must not overlap.
class LocalizationFramework
    : public RuntimeExtensionImpl<SensorEventsSourceImpl<SharedObjectImpl<ILocalizationFramework>>>,
      public ILocalizationEventsListener {
public:
    static constexpr double s_heartbeatInterval = 15000.0;  // ms between publications without a new fix

    LocalizationFramework();
    ~LocalizationFramework() override;
    LocalizationFramework(const LocalizationFramework&) = delete;
    LocalizationFramework& operator=(const LocalizationFramework&) = delete;

    int Initialize() override;
    // Wires the mode named by "zonalType" and launches the extensions. One
    // launch per engine: a second one, or one after Finalize, is refused
    // with 1 (the first mode's evaluations would stay registered as listeners).
    int Launch(IConfigOptions* options) override;
    int Start() override;
    int Stop() override;
    int Reset() override;
    // Both refused with 1 while the localization listeners are being called.
    int Shutdown() override;
    int Finalize() override;

    ILocalizationTargetState* GetCurrentTargetState() override;
    IConfigOptions* GetConfigOptions() override { return m_configOptions; }

    virtual int Update();
    virtual int Relocation();
    virtual void SetConfigOptions(IConfigOptions* options) { m_configOptions = options; }
    virtual void StartRouteMatch(const char* text);
    virtual void StopRouteMatch();
    void OnLocalizationUpdated(const LocalizationEventArgs& fix) override;

    // A position computed outside the engine; code goes where the route
    // matcher reads the event type.
    void MatchLocationPoint(double x, double y, double z, double heading, double code);

    void resetCheckPoint();
    int putPositionData(double x, double y, double z, double accuracy, int unused, long long time);
    void putPedData(double heading, int steps, long long time);

    const LocationResult& GetLocationResult() const { return m_publishedFix; }
    const LocationResult& GetCurrentFix() const { return m_currentFix; }
    ExtensionManager* GetExtensionManager() { return m_extensionManager; }
    RouteMatch3* GetRouteMatcher() { return m_routeMatcher; }
    int GetEngineState() const { return m_engineState; }
    double GetStateTime() const { return m_stateTime; }
    bool HasNewFix() const { return m_newFix; }

    // The trigger geofence as the JSON object {"name":...,"desc":...}; name
    // and description are escaped so that the host always gets valid JSON.
    // A text over limit bytes keeps fewer characters of the name, then of
    // the description, until it fits.
    static std::string GeofenceText(const Geofence& geofence, size_t limit = std::string::npos);
    // Writes text into a buffer of size bytes: zero-filled, cut at a UTF-8
    // character boundary so that a terminator always remains. Returns the
    // bytes written.
    static int WriteBoundedText(const std::string& text, char* buffer, size_t size);
    // The geofence's text, or nothing without a geofence, into the buffer as
    // WriteBoundedText writes it, shortened to fit whole.
    static int WriteGeofenceText(const Geofence* geofence, char* buffer, size_t size);

protected:
    // The fingerprint evaluation alone also listens to orientation samples.
    template <bool Fingerprint, typename Evaluation>
    void WireMode(Evaluation* evaluation);
    void WireMode(const std::string& mode);
    // The wiring of each mode.
    void initWithTrilaterationMode();
    void initWithFingerprintMode();
    void initWithCheckPointDetected();
    void initWithCheckPointTriDetected();
    void initWithCheckPointComplexDetected();
    void CopyRoutePoints(LocationResult& fix);
    const Vector3<double>& MatchedPoint();
    void LookUpTriggerGeofence(double x, double y, int floor);
    void PublishGeofenceText();

    ExtensionManager* m_extensionManager = nullptr;  // owned
    LocationResult m_currentFix;
    LocationResult m_publishedFix;
    LocalizationTargetState* m_targetState = nullptr;  // owned
    IConfigOptions* m_configOptions = nullptr;         // not owned
    RouteMatch3* m_routeMatcher = nullptr;             // owned, for the engine's lifetime
    bool m_newFix = false;
    LocalizationEventArgs m_publishEvent;  // storage of the published record, reused
    bool m_publishing = false;
    bool m_delivering = false;  // the localization listeners are being called
    double m_lastPublicationTime;  // ms
    int32_t m_engineState = LocationStateSearching;
    double m_stateTime = 0.0;  // ms: last located fix, Initialize or effective Relocation
    bool m_launched = false;
};

} // namespace tarvo

#endif
