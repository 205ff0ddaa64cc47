#include "LocationEngine/Wayfix_BeaconLocalizationEvaluation.h"

#include <cmath>
#include <limits>

#include "LocationEngine/Wayfix_FloorDetermine.h"
#include "LocationEngine/Wayfix_Geofence.h"
#include "LocationEngine/Wayfix_KalmanFilter.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "LocationEngine/Wayfix_TargetState.h"
#include "Utility/TarvoUtility_LocationMath.h"
#include "Utility/TarvoUtility_OS.h"
#include "Utility/TarvoUtility_Truncate.h"

namespace tarvo {

namespace {

const int kFloorResetKind = 2;
const int kReducedWeightKind = 10;
const int kHoldPositionRegionType = 50;
const double kStillDamping = 7.0;
const double kOutsideRegionDamping = 6.0;

bool IsOrigin(const Vector3<double>& p)
{
    return p.x == 0.0 && p.y == 0.0;
}

// Region types that steps may not enter while collisions are on.
bool BlocksSteps(int type)
{
    return type == -1 || type == 3 || type == 5 || type == 150;
}

LocationConfig* Config()
{
    return Singleton<LocationConfig>::Instance();
}

GeofenceBuildingObject* LoadedRegions()
{
    return Singleton<MapData>::Ptr()->GetRegions();
}

} // namespace

BeaconLocalizationEvaluation::BeaconLocalizationEvaluation() : m_floorDetermine(new ProbabilityFloorDetermine())
{
    m_extensionName = "BeaconLocalizationEvaluation";
}

BeaconLocalizationEvaluation::~BeaconLocalizationEvaluation()
{
    // The framework may go with this evaluation: the map must not keep it.
    Singleton<MapData>::Ptr()->DetachFramework(m_framework);
    SafeDeleteSetNull(m_floorDetermine);
}

int BeaconLocalizationEvaluation::Initialize()
{
    return 0;
}

int BeaconLocalizationEvaluation::Launch(IConfigOptions* options)
{
    return SharedMapData()->Launch(options);
}

int BeaconLocalizationEvaluation::Reset()
{
    return 0;
}

int BeaconLocalizationEvaluation::Shutdown()
{
    return SharedMapData()->Shutdown();
}

int BeaconLocalizationEvaluation::Finalize()
{
    return SharedMapData()->Finalize();
}

int BeaconLocalizationEvaluation::OnUpdate()
{
    return 0;
}

ILocalizationTargetState* BeaconLocalizationEvaluation::CurrentTargetState()
{
    return m_framework == nullptr ? nullptr : m_framework->GetCurrentTargetState();
}

MapData* BeaconLocalizationEvaluation::SharedMapData()
{
    // The map data drops the state's pointers into regions it replaces or deletes.
    return MapData::SharedFor(m_framework);
}

void BeaconLocalizationEvaluation::AddLocalizationEventsListener(ILocalizationEventsListener* listener)
{
    m_localizationListeners.push_back(listener);
}

void BeaconLocalizationEvaluation::SendLocalizationUpdatedEvent(const LocalizationEventArgs& event)
{
    for (ILocalizationEventsListener* listener : m_localizationListeners) {
        if (listener != nullptr) {
            listener->OnLocalizationUpdated(event);
        }
    }
}

void BeaconLocalizationEvaluation::SendLocalizationUpdatedEvent(const Vector3<double>& position,
                                                                const double& heading, double time)
{
    LocalizationEventArgs fix;
    fix.m_position = position;
    fix.m_heading = static_cast<float>(heading);
    fix.m_floor = TruncateToInt32(position.z);
    fix.m_source = SourceStepOrSensor;
    fix.m_eventType = EventTypeFix;
    fix.m_time = time;
    SendLocalizationUpdatedEvent(fix);
}

void BeaconLocalizationEvaluation::OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans)
{
    ILocalizationTargetState* state = CurrentTargetState();
    if (scans.empty() || state == nullptr) {
        return;
    }
    Vector3<double> previous = state->GetPosition();

    LocationConfig* config = Config();
    double far = config->SMOOTH_FAR;
    double near = config->SMOOTH_NEAR;
    if (!state->IsWalking() && config->DAMP_SMOOTHING_WHEN_STILL) {
        far = config->SMOOTH_FAR / kStillDamping;
        near = config->SMOOTH_NEAR / kStillDamping;
    }

    std::vector<BeaconMarker> markers;
    markers.reserve(scans.size());
    LocalizationHelper::MatchBeacon(scans, markers, previous);
    if (markers.empty()) {
        return;
    }
    const int floor = m_floorDetermine->UpdateFloorEvaluation(markers, previous);

    BeaconLocalizationComputationArgs args(markers);
    LocalizationEventArgs fix;
    fix.m_floor = -1;

    bool unused = false;
    Vector3<double> candidate = UpdatePositionEvaluation(state, args, floor, far, near, unused);

    bool reset = false;
    int resetFloor = floor;
    Vector3<double> filtered = UpdateFilterEvaulation(state, candidate, args, reset, resetFloor);

    fix.m_position = Vector3<double>(filtered.x, filtered.y, static_cast<double>(floor));
    if (IsOrigin(fix.m_position)) {
        return;
    }

    // MatchBeacon left the scans sorted strongest first.
    const long long t = scans.front().m_timestamp;
    state->SetLastLocationTime(t);
    state->SetPosition(fix.m_position.x, fix.m_position.y, fix.m_position.z);

    fix.m_heading = state->GetHeading();
    fix.m_source = SourceBLEOrHost;
    fix.m_time = static_cast<double>(t);
    fix.m_auxPoints.reserve(markers.size());
    for (const BeaconMarker& marker : markers) {
        if (marker.m_floor != floor) {
            continue;
        }
        const double rssi = marker.m_kind == kReducedWeightKind ? -marker.m_rssi : marker.m_rssi;
        fix.m_auxPoints.push_back(Vector3<double>(marker.m_x, marker.m_y, rssi));
    }
    if (reset) {
        fix.m_floor = resetFloor;
        fix.m_eventType = EventTypeFixAfterReset;
    } else {
        fix.m_eventType = EventTypeFixWithAuxiliary;
    }
    SendLocalizationUpdatedEvent(fix);
}

Vector3<double> BeaconLocalizationEvaluation::UpdatePositionEvaluation(ILocalizationTargetState* state,
                                                                       const BeaconLocalizationComputationArgs& args,
                                                                       int floor, double far, double near,
                                                                       bool& unused)
{
    (void)unused;
    Vector3<double> previous = state->GetPosition();

    double sumX = 0.0;
    double sumY = 0.0;
    double sumWeight = 0.0;
    for (const BeaconMarker& marker : *args.m_markers) {
        if (marker.m_floor != floor || marker.m_kind == kFloorResetKind) {
            continue;
        }
        const double w = LocalizationHelper::GetRssiWeight(marker.m_rssi, marker.m_kind);
        sumX += w * marker.m_x;
        sumY += w * marker.m_y;
        sumWeight += w;
    }
    if (!(sumWeight > 0.0)) {
        return previous;
    }
    Vector3<double> centroid(sumX / sumWeight, sumY / sumWeight, static_cast<double>(floor));
    if (IsOrigin(centroid)) {
        return previous;
    }

    if (IsOrigin(previous)) {
        state->SetPosition(centroid);
        return centroid;
    }

    const double d = LocationMath::distance(previous.x, previous.y, centroid.x, centroid.y);

    LocationConfig* config = Config();
    if (config->HASGEOFENCE) {
        GeofenceBuildingObject* regions = LoadedRegions();
        Geofence* region = regions == nullptr ? nullptr : regions->GetGeofencesByPoint(centroid.x, centroid.y, floor);
        if (region != nullptr) {
            if (state->GetGeofence() != region) {
                config->CopyFrom(region->m_config);
            }
            if (region->m_type == kHoldPositionRegionType) {
                return previous;
            }
            state->SetGeofence(region);
        } else {
            far = config->SMOOTH_FAR / kOutsideRegionDamping;
            near = config->SMOOTH_NEAR / kOutsideRegionDamping;
        }
    }

    if (d > static_cast<double>(config->BLE_MAX_DIS)) {
        previous.x += (centroid.x - previous.x) * far;
        previous.y += (centroid.y - previous.y) * far;
        return previous;
    }

    Vector3<double> result(previous.x + (centroid.x - previous.x) * near,
                           previous.y + (centroid.y - previous.y) * near, static_cast<double>(floor));
    state->SetPosition(result);
    return result;
}

Vector3<double> BeaconLocalizationEvaluation::UpdateFilterEvaulation(ILocalizationTargetState* state,
                                                                     Vector3<double>& candidate,
                                                                     const BeaconLocalizationComputationArgs& args,
                                                                     bool& reset, int& resetFloor)
{
    Vector3<double> previous = state->GetPosition();
    if (IsOrigin(previous)) {
        return candidate;
    }
    if (IsOrigin(candidate)) {
        return previous;
    }
    const std::vector<BeaconMarker>& markers = *args.m_markers;
    if (markers.empty()) {
        return previous;
    }

    Vector3<double> result = candidate;
    LocationConfig* config = Config();
    const double now = TVO_TimeGetTime();

    const BeaconMarker& strongest = markers.front();
    if (now - state->GetResetTime() > static_cast<double>(config->KALMAN_RESET_FREQ) &&
        strongest.m_rssi >= config->BLE_KALMAN_RESET_RSSI) {
        result.x = strongest.m_x;
        result.y = strongest.m_y;
        if (config->EKF) {
            Singleton<KalmanFilter>::Ptr()->Reset(result.x, result.y);
        }
        reset = true;
        resetFloor = strongest.m_floor;
        state->SetResetTime(now);
        return result;
    }

    if (config->EKF) {
        const Coordinate2D filtered = Singleton<KalmanFilter>::Ptr()->Update(result.x, result.y, 0.0);
        if (filtered.x != 0.0 && filtered.y != 0.0) {
            state->SetPosition(filtered.x, filtered.y, result.z);
            result.x = filtered.x;
            result.y = filtered.y;
        }
    }
    return result;
}

void BeaconLocalizationEvaluation::OnStartWalking()
{
    ILocalizationTargetState* state = CurrentTargetState();
    if (state != nullptr) {
        state->SetWalking(true);
    }
}

void BeaconLocalizationEvaluation::OnStopWalking()
{
    ILocalizationTargetState* state = CurrentTargetState();
    if (state != nullptr) {
        state->SetWalking(false);
    }
}

void BeaconLocalizationEvaluation::OnStepsDetected(float heading, double time)
{
    LocationConfig* config = Config();
    ILocalizationTargetState* state = CurrentTargetState();
    if (!config->USEPDR || state == nullptr) {
        return;
    }
    Vector3<double> position = state->GetPosition();
    if (position.x == 0.0 || position.y == 0.0) {
        return;
    }
    const double stepLength = static_cast<double>(config->STEPLENGTH);
    const double angle = static_cast<double>(heading);
    const Vector3<double> next =
        LocationMath::GetPositionByDistanceAngleEx(position.x, position.y, position.z, stepLength, angle);

    GeofenceBuildingObject* regions = config->HASGEOFENCE ? LoadedRegions() : nullptr;
    if (regions != nullptr) {
        Geofence* region = regions->GetGeofencesByPoint(next.x, next.y, TruncateToInt32(position.z));
        if (region == nullptr) {
            return;
        }
        if (state->GetGeofence() != region) {
            config->CopyFrom(region->m_config);
            state->SetGeofence(region);
        }
        if (BlocksSteps(region->m_type) && config->GEOFENCE_COLLIDE) {
            return;
        }
    }

    if (config->EKF) {
        Singleton<KalmanFilter>::Ptr()->Update(next.x, next.y, 2.0);
    }
    position.x = next.x;
    position.y = next.y;
    state->SetPosition(position);
    if (position.x != 0.0 && position.y != 0.0) {
        SendLocalizationUpdatedEvent(position, angle, time);
    }
}

void BeaconLocalizationEvaluation::OnPositionDataUpdated(double x, double y, double z, double accuracy,
                                                         long long time)
{
    ILocalizationTargetState* state = CurrentTargetState();
    if ((x == 0.0 && y == 0.0) || state == nullptr) {
        return;
    }
    LocalizationEventArgs fix;
    fix.m_position = Vector3<double>(x, y, z);
    fix.m_floor = TruncateToInt32(z);
    fix.m_heading = state->GetHeading();
    fix.m_accuracy = TruncateToInt32(accuracy);
    fix.m_source = SourceBLEOrHost;
    fix.m_eventType = EventTypeFixAfterReset;
    fix.m_time = static_cast<double>(time);

    state->SetLastLocationTime(time);
    state->SetPosition(x, y, z);
    if (Config()->EKF) {
        Singleton<KalmanFilter>::Ptr()->Reset(x, y);
    }
    SendLocalizationUpdatedEvent(fix);
}

} // namespace tarvo
