/*
 * Turns the matched markers of one scan into a position fix and moves that position between scans
 * by pedestrian steps. Candidate smooths a weighted centroid toward the stored position, Filter
 * jumps to the strongest marker or runs the Kalman filter, and BuildFix stores the outcome and
 * fills the event. The stages and Step share the target state's position, the filter singleton and
 * the configuration singleton, which entering a region overwrites. A position with x and y both
 * zero stands for no position yet.
 */
#include "LocationEngine/Wayfix_BeaconFixSteps.h"

#include "LocationEngine/Wayfix_Geofence.h"
#include "LocationEngine/Wayfix_KalmanFilter.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "LocationEngine/Wayfix_TargetState.h"
#include "Utility/TarvoUtility_LocationMath.h"
#include "Utility/TarvoUtility_Math.h"
#include "Utility/TarvoUtility_Truncate.h"

namespace tarvo {

namespace {

// Markers of this kind add nothing to the centroid, yet Filter may still jump to one and BuildFix
// still lists them.
const int kFloorResetKind = 2;
const int kReducedWeightKind = 10;
const int kHoldPositionRegionType = 50;
// Divisor of both smoothing factors: a factor of 0.7 becomes 0.1 while the target stands still.
const double kStillDamping = 7.0;
const double kOutsideRegionDamping = 6.0;

// Ignores z, which carries the floor, so a position at (0, 0) on floor 3 still counts as none.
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

double Weight(const BeaconMarker& marker, BeaconFixSteps::Weighting weighting)
{
    return weighting == BeaconFixSteps::SteppedWeights
               ? LocalizationHelper::getWeightingValue(static_cast<double>(marker.m_rssi))
               : LocalizationHelper::GetRssiWeight(marker.m_rssi, marker.m_kind);
}

} // namespace

// The factors are the share of the way to the centroid that one scan covers, so 1 would follow it
// at once and 0 would never move.
void BeaconFixSteps::SmoothingFactors(ILocalizationTargetState* state, double& far, double& near)
{
    LocationConfig* config = Config();
    far = config->SMOOTH_FAR;
    near = config->SMOOTH_NEAR;
    if (!state->IsWalking() && config->DAMP_SMOOTHING_WHEN_STILL) {
        far = config->SMOOTH_FAR / kStillDamping;
        near = config->SMOOTH_NEAR / kStillDamping;
    }
}

// Falls back to the stored position whenever the markers give no usable centroid. far and near are
// taken by value, so changes made here for a region stay inside this call.
Vector3<double> BeaconFixSteps::Candidate(ILocalizationTargetState* state, const std::vector<BeaconMarker>& markers,
                                          int floor, double far, double near, Weighting weighting, bool regions)
{
    Vector3<double> previous = state->GetPosition();

    double sumX = 0.0;
    double sumY = 0.0;
    double sumWeight = 0.0;
    for (const BeaconMarker& marker : markers) {
        if (marker.m_floor != floor || marker.m_kind == kFloorResetKind) {
            continue;
        }
        const double w = Weight(marker, weighting);
        // Below the stepped scale the weight is the largest double, which
        // would make the centroid not a number.
        if (w == TarvoMath<double>::s_max_real) {
            continue;
        }
        sumX += w * marker.m_x;
        sumY += w * marker.m_y;
        sumWeight += w;
    }
    // Covers a scan without a usable marker on the floor and prevents a division by zero; the
    // negated form also rejects a sum that is not a number.
    if (!(sumWeight > 0.0)) {
        return previous;
    }
    Vector3<double> centroid(sumX / sumWeight, sumY / sumWeight, static_cast<double>(floor));
    if (IsOrigin(centroid)) {
        return previous;
    }

    // The first position is taken unsmoothed, since there is nothing to smooth from, and regions
    // are not consulted for it.
    if (IsOrigin(previous)) {
        state->SetPosition(centroid);
        return centroid;
    }

    const double d = LocationMath::distance(previous.x, previous.y, centroid.x, centroid.y);

    LocationConfig* config = Config();
    if (regions && config->HASGEOFENCE) {
        GeofenceBuildingObject* loaded = LoadedRegions();
        Geofence* region = loaded == nullptr ? nullptr : loaded->GetGeofencesByPoint(centroid.x, centroid.y, floor);
        if (region != nullptr) {
            // Copied only on a change of region. The copy rewrites the shared configuration, so
            // the distance limit tested further down is already the entered region's.
            if (state->GetGeofence() != region) {
                config->CopyFrom(region->m_config);
            }
            if (region->m_type == kHoldPositionRegionType) {
                return previous;
            }
            state->SetGeofence(region);
        } else {
            // Recomputed from the configuration, so this replaces the caller's factors, damping
            // for standing still included.
            far = config->SMOOTH_FAR / kOutsideRegionDamping;
            near = config->SMOOTH_NEAR / kOutsideRegionDamping;
        }
    }

    // Example: with far 0.25, x moves from 10 toward a centroid at 30 and becomes 15. This branch
    // leaves the state alone and keeps the old z; BuildFix later sets the floor and stores the
    // position.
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

// Expects the markers strongest first, as only the front one can trigger a jump. reset and
// resetFloor are written only on a jump, so the caller must initialise them.
Vector3<double> BeaconFixSteps::Filter(ILocalizationTargetState* state, const Vector3<double>& candidate,
                                       const std::vector<BeaconMarker>& markers, double now, bool& reset,
                                       int& resetFloor)
{
    Vector3<double> previous = state->GetPosition();
    if (IsOrigin(previous)) {
        return candidate;
    }
    if (IsOrigin(candidate)) {
        return previous;
    }
    if (markers.empty()) {
        return previous;
    }

    Vector3<double> result = candidate;
    LocationConfig* config = Config();

    const BeaconMarker& strongest = markers.front();
    // The time since the last jump must exceed the limit, while a signal exactly at the threshold
    // is enough.
    if (now - state->GetResetTime() > static_cast<double>(config->KALMAN_RESET_FREQ) &&
        strongest.m_rssi >= config->BLE_KALMAN_RESET_RSSI) {
        result.x = strongest.m_x;
        result.y = strongest.m_y;
        // Restarts the filter at the beacon, otherwise its next update would pull the position
        // back toward the old track.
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
        // An output with either coordinate zero is not used, and the smoothed candidate stands.
        if (filtered.x != 0.0 && filtered.y != 0.0) {
            state->SetPosition(filtered.x, filtered.y, result.z);
            result.x = filtered.x;
            result.y = filtered.y;
        }
    }
    return result;
}

// At the origin it returns false before touching the state, though the fix's floor and position
// are already written. m_floor stays -1 except after a jump; the floor is otherwise carried in the
// position's z.
bool BeaconFixSteps::BuildFix(ILocalizationTargetState* state, const std::vector<BeaconMarker>& markers, int floor,
                              const Vector3<double>& filtered, bool reset, int resetFloor, long long time,
                              LocalizationEventArgs& fix)
{
    fix.m_floor = -1;
    fix.m_position = Vector3<double>(filtered.x, filtered.y, static_cast<double>(floor));
    if (IsOrigin(fix.m_position)) {
        return false;
    }
    state->SetLastLocationTime(time);
    state->SetPosition(fix.m_position.x, fix.m_position.y, fix.m_position.z);

    fix.m_heading = state->GetHeading();
    fix.m_source = SourceBLEOrHost;
    fix.m_time = static_cast<double>(time);
    fix.m_auxPoints.reserve(markers.size());
    // Each point carries the signal strength in z, with the sign flipped for the reduced-weight
    // kind: -70 is sent as 70. Points are appended, so the vector must arrive empty.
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
    return true;
}

// position is an output that may be written even when false comes back, so callers should use it
// only on true.
bool BeaconFixSteps::Step(ILocalizationTargetState* state, float heading, Vector3<double>& position)
{
    LocationConfig* config = Config();
    if (!config->USEPDR || state == nullptr) {
        return false;
    }
    position = state->GetPosition();
    if (position.x == 0.0 || position.y == 0.0) {
        return false;
    }
    const double stepLength = static_cast<double>(config->STEPLENGTH);
    const double angle = static_cast<double>(heading);
    const Vector3<double> next =
        LocationMath::GetPositionByDistanceAngleEx(position.x, position.y, position.z, stepLength, angle);

    GeofenceBuildingObject* regions = config->HASGEOFENCE ? LoadedRegions() : nullptr;
    if (regions != nullptr) {
        Geofence* region = regions->GetGeofencesByPoint(next.x, next.y, TruncateToInt32(position.z));
        // With regions loaded, a step that would end outside all of them is refused and the
        // position stays.
        if (region == nullptr) {
            return false;
        }
        if (state->GetGeofence() != region) {
            config->CopyFrom(region->m_config);
            state->SetGeofence(region);
        }
        // Tested after the copy above, so the collision setting is read from the configuration of
        // the region being entered.
        if (BlocksSteps(region->m_type) && config->GEOFENCE_COLLIDE) {
            return false;
        }
    }

    // The filter takes in the step to keep up with the movement, but its output is not used: the
    // new position is the computed end of the step.
    if (config->EKF) {
        Singleton<KalmanFilter>::Ptr()->Update(next.x, next.y, 2.0);
    }
    position.x = next.x;
    position.y = next.y;
    state->SetPosition(position);
    return position.x != 0.0 && position.y != 0.0;
}

} // namespace tarvo
