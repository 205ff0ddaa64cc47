/*
 * Implements the parts of the target state that need more than a plain read or write: reset,
 * walking and step events, position, the saturating time read and dropping of geofence pointers.
 * Position goes into the target record, while the walking flag, counters, floor history and
 * geofence pointers are members beside it.
 */
#include "LocationEngine/Wayfix_TargetState.h"

#include <cstring>
#include <limits>

#include "LocationEngine/Wayfix_Geofence.h"

namespace tarvo {

void LocalizationTargetState::Reset()
{
    // Every field of the target record to zero, not to the record's defaults.
    m_target.m_x = 0.0;
    m_target.m_y = 0.0;
    m_target.m_z = 0.0f;
    m_target.m_accuracy = 0;
    m_target.m_heading = 0.0f;
    m_target.m_floor = 0;
    m_target.m_building = 0;
    m_target.m_source = 0;
    // The record's own location state, trigger state and checkpoint result are cleared here; the
    // class members with similar names, which the getters read, keep their values.
    m_target.m_locationState = 0;
    m_target.m_time = 0.0;
    m_target.m_lastBLETime = 0.0;
    m_target.m_weight = 0;
    m_target.m_velocity = 0.0f;
    m_target.m_environmentState = 0;
    m_target.m_triggerState = 0;
    m_target.m_routePoints.clear();
    m_target.m_auxPoints.clear();
    std::memset(m_target.m_geofenceText, 0, sizeof(m_target.m_geofenceText));
    m_target.m_geofenceTextLength = 0;
    m_target.m_checkPointResult.clear();

    m_floorHistory.clear();
    m_walking = false;
}

void LocalizationTargetState::OnStartWalking()
{
    m_walking = true;
    // Only the count for this walk restarts; m_totalSteps runs on.
    m_stepsSinceWalking = 0;
}

void LocalizationTargetState::OnStopWalking()
{
    m_walking = false;
}

void LocalizationTargetState::OnStepsDetected(float heading, double time)
{
    (void)heading;
    (void)time;
    ++m_stepsSinceWalking;
    ++m_totalSteps;
}

void LocalizationTargetState::SetPosition(const double& x, const double& y, const double& z)
{
    m_target.m_x = x;
    m_target.m_y = y;
    // The height is kept as a float, so 0.1 reads back as about 0.1000000015.
    m_target.m_z = static_cast<float>(z);
}

void LocalizationTargetState::SetPosition(const Vector3<double>& position)
{
    SetPosition(position.x, position.y, position.z);
}

Vector3<double> LocalizationTargetState::GetPosition()
{
    return Vector3<double>(m_target.m_x, m_target.m_y, static_cast<double>(m_target.m_z));
}

long long LocalizationTargetState::GetLastLocationTime()
{
    // Times near the int64 limit round up to 2^63 as a double, which does not
    // convert back: saturate instead.
    const double limit = 9223372036854775808.0;
    if (m_lastLocationTime >= limit) {
        return std::numeric_limits<long long>::max();
    }
    // Exactly -2^63 converts without loss, so this test is strict while the upper one is not.
    if (m_lastLocationTime < -limit) {
        return std::numeric_limits<long long>::min();
    }
    return static_cast<long long>(m_lastLocationTime);
}

void LocalizationTargetState::PopHisFloor()
{
    // pop_front on an empty deque is undefined; otherwise the oldest floor goes.
    if (!m_floorHistory.empty()) {
        m_floorHistory.pop_front();
    }
}

void LocalizationTargetState::ClearGeofences()
{
    m_geofence = nullptr;
    m_triggerGeofence = nullptr;
}

void LocalizationTargetState::ForgetGeofences(const GeofenceBuildingObject* building)
{
    if (building == nullptr) {
        return;
    }
    // This walks the building's floors, so it must run before they are deleted.
    for (const GeofenceFloorObject* floor : building->m_floors) {
        if (floor == nullptr) {
            continue;
        }
        for (const Geofence* geofence : floor->m_geofences) {
            if (geofence == nullptr) {
                continue;
            }
            if (m_geofence == geofence) {
                m_geofence = nullptr;
            }
            if (m_triggerGeofence == geofence) {
                m_triggerGeofence = nullptr;
            }
        }
    }
}

} // namespace tarvo
