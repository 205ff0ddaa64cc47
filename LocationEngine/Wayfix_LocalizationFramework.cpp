/*
 * Runs a positioning engine: raw sensor and beacon events enter through listeners, one evaluation
 * chosen by mode turns them into fixes, and the route matcher ties each to a route before it is
 * published. Initialize must precede Launch, which wires the extensions; after that, repeated
 * Update calls drive everything. An arriving fix is only stored in m_currentFix and flagged, and a
 * later step of Update copies it to m_publishedFix and sends it to the listeners. m_engineState
 * and m_stateTime decide between searching, located and lost, and are touched by fixes, step data
 * and relocation requests alike. Finalize takes the engine apart in a fixed order.
 */
#include "LocationEngine/Wayfix_LocalizationFramework.h"

#include <cstring>

#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointEvaluation.h"
#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointEvaluationComplex.h"
#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointEvaluationTri.h"
#include "LocationEngine/Wayfix_BeaconFingerprintLocalizationEvaluation.h"
#include "LocationEngine/Wayfix_BeaconLocalizationEvaluation.h"
#include "LocationEngine/Wayfix_ConfigOptions.h"
#include "LocationEngine/Wayfix_DebugTrace.h"
#include "LocationEngine/Wayfix_Geofence.h"
#include "LocationEngine/Wayfix_JsonEscape.h"
#include "LocationEngine/Wayfix_KalmanFilter.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "LocationEngine/Wayfix_RouteMatch3.h"
#include "LocationEngine/Wayfix_SensorManager.h"
#include "LocationEngine/Wayfix_TargetState.h"
#include "Utility/TarvoUtility_OS.h"
#include "Utility/TarvoUtility_StringHelper.h"
#include "Utility/TarvoUtility_ScopedFlag.h"
#include "Utility/TarvoUtility_Truncate.h"

namespace tarvo {

namespace {

const char* const kDefaultMode = "ble_tri";

// Read from the configuration on every call, so a changed timeout applies at the next check. It is
// compared with differences of TVO_TimeGetTime and must be in the same unit.
double LostLimit()
{
    return static_cast<double>(Singleton<LocationConfig>::Instance()->LOCATION_TIMEOUT_INTERVAL);
}

// Fixes of other types still refresh the current fix and get published, but they neither make the
// engine located nor renew its state time.
bool IsLocatingEvent(int type)
{
    return type == EventTypeFix || type == EventTypeFixWithAuxiliary || type == EventTypeFixAfterReset;
}

} // namespace

LocalizationFramework::LocalizationFramework() : m_lastPublicationTime(TVO_TimeGetTime())
{
    m_componentName = "LocalizationFramework";
}

LocalizationFramework::~LocalizationFramework()
{
    Finalize();
    // Finalize leaves the matcher alone, so it survives a Finalize and a following Initialize
    // reuses it; only the destructor frees it.
    SafeDeleteSetNull(m_routeMatcher);
}

// Can be called again: the search restarts with a fresh clock, while objects that already exist
// are kept. After a Finalize the extension manager and target state are made anew.
int LocalizationFramework::Initialize()
{
    m_engineState = LocationStateSearching;
    m_stateTime = TVO_TimeGetTime();
    if (m_extensionManager == nullptr) {
        m_extensionManager = new ExtensionManager();
    }
    if (m_targetState == nullptr) {
        m_targetState = new LocalizationTargetState();
    }
    if (m_routeMatcher == nullptr) {
        m_routeMatcher = new RouteMatch3();
    }
    return 0;
}

template <bool Fingerprint, typename Evaluation>
void LocalizationFramework::WireMode(Evaluation* evaluation)
{
    // Set at every launch: the flag outlives the engine, and the beacon keys
    // of every other mode keep their prefix.
    Singleton<LocationConfig>::Instance()->ZERO_BEACON_PREFIX = Fingerprint;
    // The sensors are registered ahead of the evaluation that consumes their walking state.
    SensorManager* sensors = new SensorManager();
    sensors->SetFramework(this);
    sensors->Initialize();
    m_extensionManager->Add(sensors);

    evaluation->SetFramework(this);
    evaluation->Initialize();
    m_extensionManager->Add(evaluation);

    AddBLEScanEventsListener(evaluation);
    AddAccelerometerEventsListener(sensors);
    AddOrientationEventsListener(sensors);
    // Decided at compile time, so the evaluations of the other modes need not implement the
    // orientation listener interface.
    if constexpr (Fingerprint) {
        AddOrientationEventsListener(evaluation);
    }
    sensors->AddWalkingStateEventListener(evaluation);
    // Closes the loop: the evaluation's fixes come back to this object through
    // OnLocalizationUpdated.
    evaluation->AddLocalizationEventsListener(this);
}

void LocalizationFramework::initWithTrilaterationMode()
{
    WireMode<false>(new BeaconLocalizationEvaluation());
}

void LocalizationFramework::initWithFingerprintMode()
{
    WireMode<true>(new BeaconFingerprintLocalizationEvaluation());
}

void LocalizationFramework::initWithCheckPointDetected()
{
    WireMode<false>(new BeaconCheckPointEvaluation());
}

void LocalizationFramework::initWithCheckPointTriDetected()
{
    WireMode<false>(new BeaconCheckPointEvaluationTri());
}

void LocalizationFramework::initWithCheckPointComplexDetected()
{
    WireMode<false>(new BeaconCheckPointEvaluationComplex());
}

// Names are compared exactly, including case. A name that matches none adds no sensors and no
// evaluation.
void LocalizationFramework::WireMode(const std::string& mode)
{
    if (mode == "ble_tri") {
        initWithTrilaterationMode();
    } else if (mode == "ble_fp") {
        initWithFingerprintMode();
    } else if (mode == "ble_cp") {
        initWithCheckPointDetected();
    } else if (mode == "ble_cp_tri") {
        initWithCheckPointTriDetected();
    } else if (mode == "ble_cp_fusion") {
        initWithCheckPointComplexDetected();
    }
}

// Returns 1 when already launched, when Initialize has not made the extension manager, or when
// options is null; otherwise the result of the extensions' launch.
int LocalizationFramework::Launch(IConfigOptions* options)
{
    if (m_launched || m_extensionManager == nullptr || options == nullptr) {
        return 1;
    }
    // Set before the wiring, so a repeated call cannot add a second set of extensions and
    // listeners.
    m_launched = true;
    std::string mode = options->GetOptionAsText("zonalType");
    if (mode.empty()) {
        mode = kDefaultMode;
    }
    // The map data drops this engine's pointers into regions it replaces.
    Singleton<MapData>::Ptr()->AttachFramework(this);
    WireMode(mode);
    DebugTrace("LocationCheckPoint:%s", mode.c_str());
    // Comes after the wiring, because the manager has to hold the mode's extensions by the time it
    // launches them.
    return m_extensionManager->Launch(options);
}

int LocalizationFramework::Start()
{
    return m_extensionManager != nullptr ? m_extensionManager->Start() : 0;
}

int LocalizationFramework::Stop()
{
    return m_extensionManager != nullptr ? m_extensionManager->Stop() : 0;
}

// Refused with 1 while listeners are being called, since Update is still on the stack and
// continues after they return.
int LocalizationFramework::Shutdown()
{
    if (m_delivering) {
        return 1;
    }
    return m_extensionManager != nullptr ? m_extensionManager->Shutdown() : 0;
}

int LocalizationFramework::Reset()
{
    if (m_targetState != nullptr) {
        m_targetState->Reset();
    }
    if (m_extensionManager != nullptr) {
        m_extensionManager->Reset();
    }
    return 0;
}

int LocalizationFramework::Relocation()
{
    const double now = TVO_TimeGetTime();
    // Restarts the search only while the state time is still fresh. With a limit of 10, a state 4
    // old goes back to searching with a full 10 ahead of it; one 12 old is left as it is.
    if (now - m_stateTime < LostLimit()) {
        m_engineState = LocationStateSearching;
        m_stateTime = now;
    }
    return 0;
}

ILocalizationTargetState* LocalizationFramework::GetCurrentTargetState()
{
    return m_targetState;
}

void LocalizationFramework::StartRouteMatch(const char* text)
{
    if (m_routeMatcher != nullptr && text != nullptr) {
        m_routeMatcher->StartRouteMatch(text);
    }
}

void LocalizationFramework::StopRouteMatch()
{
    if (m_routeMatcher != nullptr) {
        m_routeMatcher->StopRouteMatch();
    }
}

void LocalizationFramework::resetCheckPoint()
{
    if (m_extensionManager == nullptr) {
        return;
    }
    // In modes that run another evaluation the cast yields null and the request has no effect.
    auto* evaluation =
        dynamic_cast<BeaconCheckPointEvaluation*>(m_extensionManager->GetExtension("BeaconCheckPointEvaluation"));
    if (evaluation != nullptr) {
        evaluation->resetCheckPoint();
    }
}

// Feeds an externally obtained position to the trilateration evaluation. The result is 0 whether
// or not such an evaluation was there to take it.
int LocalizationFramework::putPositionData(double x, double y, double z, double accuracy, int unused, long long time)
{
    (void)unused;
    if (m_extensionManager == nullptr) {
        return 0;
    }
    auto* evaluation =
        dynamic_cast<BeaconLocalizationEvaluation*>(m_extensionManager->GetExtension("BeaconLocalizationEvaluation"));
    if (evaluation == nullptr) {
        return 0;
    }
    evaluation->OnPositionDataUpdated(x, y, z, accuracy, time);
    return 0;
}

void LocalizationFramework::putPedData(double heading, int steps, long long time)
{
    if (m_extensionManager == nullptr) {
        return;
    }
    auto* sensors = dynamic_cast<SensorManager*>(m_extensionManager->GetExtension("SensorManager"));
    if (sensors == nullptr) {
        return;
    }
    // Step data counts as a sign of life and postpones the searching timeout. The caller's time
    // must therefore come from the same clock as TVO_TimeGetTime, from which Update subtracts it.
    m_stateTime = static_cast<double>(time);
    sensors->OnPedDataUpdate(heading, steps, time);
}

// Returns 1 and changes nothing while listeners are being called, otherwise 0. The listener lists
// are emptied first, so no event can reach an extension that is being torn down.
int LocalizationFramework::Finalize()
{
    // A localization listener is running: Update goes on after it returns.
    if (m_delivering) {
        return 1;
    }
    m_engineState = LocationStateSearching;
    m_bleScanListeners.clear();
    m_accelerometerListeners.clear();
    m_orientationListeners.clear();
    m_barometerListeners.clear();
    m_magneticsListeners.clear();
    m_localizationListeners.clear();
    // Destroyed before the extensions finalize, so that the map data, when it
    // deletes its regions, finds no state left to point into them.
    SafeDeleteSetNull(m_targetState);
    m_configOptions = nullptr;
    if (m_extensionManager != nullptr) {
        m_extensionManager->Finalize();
        SafeDeleteSetNull(m_extensionManager);
    }
    // Follows the extensions, as the beacon evaluations among them use this shared filter.
    Singleton<KalmanFilter>::Destroy();
    // Undoes the attachment made in Launch; without it the map data would keep a pointer to an
    // engine that may be about to be destroyed.
    Singleton<MapData>::Ptr()->DetachFramework(this);
    return 0;
}

// ---- fix intake, update cycle, publication

const Vector3<double>& LocalizationFramework::MatchedPoint()
{
    // Entry 1 of the route points is taken as the matched position. The matcher must exist, so
    // this is valid only after Initialize.
    return m_routeMatcher->GetRoutePoints()[1];
}

void LocalizationFramework::CopyRoutePoints(LocationResult& fix)
{
    fix.m_routePoints = m_routeMatcher->GetRoutePoints();
}

// Tracks entering and leaving by comparing region pointers. Fixes in A, A, B and then outside give
// entered, no change, entered, outside. With no trigger regions loaded the previous state stays.
void LocalizationFramework::LookUpTriggerGeofence(double x, double y, int floor)
{
    GeofenceBuildingObject* triggers = Singleton<MapData>::Ptr()->GetTriggers();
    if (triggers == nullptr || m_targetState == nullptr) {
        return;
    }
    Geofence* geofence = triggers->GetGeofencesByPoint(x, y, floor);
    if (geofence == nullptr) {
        m_targetState->SetTriggerState(TriggerStateOutside);
        m_targetState->SetTriggerGeofence(nullptr);
    } else if (geofence != m_targetState->GetTriggerGeofence()) {
        m_targetState->SetTriggerGeofence(geofence);
        m_targetState->SetTriggerState(TriggerStateEntered);
    }
}

void LocalizationFramework::OnLocalizationUpdated(const LocalizationEventArgs& fix)
{
    // Zero stands for a missing coordinate, so a fix with either one exactly 0 is dropped before
    // it touches any state.
    if (fix.m_position.x == 0.0 || fix.m_position.y == 0.0) {
        return;
    }
    LocalizationEventArgsToLocationResult(fix, m_currentFix);
    const int type = fix.m_eventType;
    // A fix after a reset reaches the matcher only if z and the floor field agree: z 3.0 with
    // floor 3 passes, z 3.0 with floor -1 does not. When the matcher is skipped, the route points
    // and the trigger lookup below use its previous result.
    if (type != EventTypeNone &&
        (type != EventTypeFixAfterReset || fix.m_position.z == static_cast<double>(fix.m_floor))) {
        m_routeMatcher->Updata(m_currentFix);
    }
    CopyRoutePoints(m_currentFix);
    // The trigger lookup takes the matched point; the evaluations carry the
    // floor in z (the floor field is -1 on scan fixes).
    const Vector3<double>& matched = MatchedPoint();
    LookUpTriggerGeofence(matched.x, matched.y, TruncateToInt32(fix.m_position.z));
    if (type == EventTypeFixWithAuxiliary) {
        m_currentFix.m_auxPoints = fix.m_auxPoints;
    }
    if (IsLocatingEvent(type)) {
        m_engineState = LocationStateLocated;
        m_stateTime = fix.m_time;
    }
    // Makes the next Update publish without waiting for the heartbeat.
    m_newFix = true;
}

std::string LocalizationFramework::GeofenceText(const Geofence& geofence, size_t limit)
{
    static const char kHead[] = "{\"name\":\"";
    static const char kMiddle[] = "\",\"desc\":\"";
    static const char kTail[] = "\"}";
    // Each sizeof includes a terminator, hence the 3: 9 + 10 + 2 = 21 characters surround the two
    // values.
    const size_t frame = sizeof kHead + sizeof kMiddle + sizeof kTail - 3;
    std::string name = JsonEscaped(geofence.m_name);
    std::string description = JsonEscaped(geofence.m_description);
    // Too long: the name gives way first, then the description, so that the
    // text stays one whole object.
    if (frame + name.size() + description.size() > limit) {
        // With limit 61 the room is 40. A description of 30 and a name of 25 leave the name 10
        // bytes; a description of 45 leaves it none and is itself cut to 40. Sizes are those after
        // escaping.
        const size_t room = limit > frame ? limit - frame : 0;
        name = JsonEscapedPrefix(geofence.m_name, room > description.size() ? room - description.size() : 0);
        if (frame + name.size() + description.size() > limit) {
            description = JsonEscapedPrefix(geofence.m_description, room);
        }
    }
    return kHead + name + kMiddle + description + kTail;
}

// Returns the bytes written without the terminator, or 0 for a missing buffer.
int LocalizationFramework::WriteBoundedText(const std::string& text, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    // Clearing the whole buffer terminates the text and removes what a longer earlier one left
    // behind.
    std::memset(buffer, 0, size);
    const size_t length = StringHelper::Utf8PrefixLength(text.data(), text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    return static_cast<int>(length);
}

int LocalizationFramework::WriteGeofenceText(const Geofence* geofence, char* buffer, size_t size)
{
    // Checked here as well, because size - 1 below would wrap around for a size of 0.
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    return WriteBoundedText(geofence != nullptr ? GeofenceText(*geofence, size - 1) : std::string(), buffer, size);
}

// Without a trigger region the text is emptied, so the published record does not keep the name of
// a region already left.
void LocalizationFramework::PublishGeofenceText()
{
    const Geofence* geofence = m_targetState != nullptr ? m_targetState->GetTriggerGeofence() : nullptr;
    m_publishedFix.m_geofenceTextLength =
        WriteGeofenceText(geofence, m_publishedFix.m_geofenceText, sizeof m_publishedFix.m_geofenceText);
}

int LocalizationFramework::Update()
{
    if (m_extensionManager != nullptr) {
        // Runs first, so a fix that an extension delivers during this call can be published by the
        // same Update.
        m_extensionManager->OnUpdate();
    }
    const double now = TVO_TimeGetTime();
    const double lostLimit = LostLimit();
    // Concerns the target state alone: a long gap between publications marks it lost even if the
    // engine is not, and a publication further down sets it back to the engine's state.
    if (now - m_lastPublicationTime > lostLimit && m_targetState != nullptr) {
        m_targetState->SetLocationState(LocationStateLost);
    }
    m_currentFix.m_lastBLETime = m_stateTime;

    // A searching engine times out, a located one does not. Once lost, every Update notifies the
    // listeners, without heartbeat or publication record, until a fix or another call changes the
    // state.
    if (m_engineState == LocationStateLost ||
        (m_engineState == LocationStateSearching && TVO_TimeGetTime() - m_stateTime > lostLimit)) {
        m_engineState = LocationStateLost;
        m_currentFix.m_locationState = LocationStateLost;
        LocalizationEventArgs event;
        LocationResultToLocalizationEventArgs(m_currentFix, event);
        if (m_targetState != nullptr) {
            m_targetState->SetLocationState(LocationStateLost);
        }
        // While this flag is up, a listener that calls Finalize or Shutdown gets 1 back instead of
        // destroying objects in use here.
        ScopedFlag delivering(m_delivering);
        SendLocalizationUpdatedEvents(event);
        return 0;
    }

    // Publishes on a new fix, or repeats the last one once the heartbeat interval has passed.
    if (!(now - m_lastPublicationTime >= s_heartbeatInterval || m_newFix)) {
        return 0;
    }
    m_currentFix.m_locationState = m_engineState;
    if (m_targetState != nullptr) {
        m_currentFix.m_triggerState = m_targetState->GetTriggerState();
    }
    // The publication record keeps its point storage from one fix to the
    // next; an Update that a listener makes during the delivery takes a
    // record of its own.
    LocalizationEventArgs nested;
    LocalizationEventArgs& event = m_publishing ? nested : m_publishEvent;
    ScopedFlag publishing(m_publishing);
    // The conversion writes every other field.
    event.m_eventType = EventTypeNone;
    event.m_time = 0.0;
    LocationResultToLocalizationEventArgs(m_currentFix, event);
    if (m_targetState != nullptr) {
        // Set before the delivery, so listeners that query the target state see the state they are
        // being told about.
        m_targetState->SetLocationState(m_engineState);
    }
    PublishGeofenceText();
    // Read only when publishing.
    m_publishedFix.m_checkPointResult = m_targetState != nullptr && m_targetState->GetLastCheckPointValid()
                                            ? m_targetState->getCheckPointResult()
                                            : std::string("{}");
    if (m_routeMatcher != nullptr) {
        // The glide position itself is not used, but the call advances the glide.
        Vector3<double> glide = MatchedPoint();
        // While the matcher has a next position to offer, the event carries the matched point in
        // place of the fix's own coordinates.
        if (m_routeMatcher->GetNextMatchPosition(glide)) {
            event.m_position.x = MatchedPoint().x;
            event.m_position.y = MatchedPoint().y;
        }
    }
    // Taken from the event after the position was replaced and before the delivery, so the
    // published record and the listeners get the same coordinates.
    LocalizationEventArgsToLocationResult(event, m_publishedFix);
    m_publishedFix.m_auxPoints = event.m_auxPoints;
    {
        ScopedFlag delivering(m_delivering);
        SendLocalizationUpdatedEvents(event);
    }
    // Uses the time read near the start of the call, so time spent in listeners does not stretch
    // the heartbeat.
    m_lastPublicationTime = now;
    m_newFix = false;
    return 0;
}

// Takes a position from the caller instead of an evaluation, matches it to the route and treats it
// as a fix. The floor comes from z, so 2.0 means floor 2. The code value reaches only the matcher,
// as accuracy, and no trigger lookup is made.
void LocalizationFramework::MatchLocationPoint(double x, double y, double z, double heading, double code)
{
    LocationResult input;
    input.m_x = x;
    input.m_y = y;
    input.m_z = static_cast<float>(z);
    input.m_floor = TruncateToInt32(z);
    input.m_heading = static_cast<float>(heading);
    input.m_time = TVO_TimeGetTime();
    input.m_accuracy = TruncateToInt32(code);
    m_routeMatcher->Updata(input);

    // Both records are overwritten, so a reader of the published one sees the new position before
    // the next Update.
    for (LocationResult* fix : {&m_publishedFix, &m_currentFix}) {
        fix->m_x = MatchedPoint().x;
        fix->m_y = MatchedPoint().y;
        fix->m_z = input.m_z;
        fix->m_floor = input.m_floor;
        fix->m_heading = input.m_heading;
    }
    m_currentFix.m_time = TVO_TimeGetTime();
    // Ends a search or a lost state just as a locating fix would, with the state time restarted.
    m_engineState = LocationStateLocated;
    m_stateTime = m_currentFix.m_time;
    CopyRoutePoints(m_currentFix);
    m_newFix = true;
}

} // namespace tarvo
