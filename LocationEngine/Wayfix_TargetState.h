/*
 * Defines the interface through which the engine reads and updates its picture of the tracked
 * target, and the class that stores it. Position, heading, velocity and accuracy live in the
 * LocationResult record; walking, steps, states, times, floor history and the checkpoint result
 * are separate members. Setters and getters mostly pass single values straight through, so a
 * change to one field does not update the others. The geofence pointers are borrowed, so they have
 * to be dropped before the regions they point to are deleted.
 */
#ifndef WAYFIX_TARGETSTATE_H
#define WAYFIX_TARGETSTATE_H

#include <deque>
#include <string>
#include <utility>

#include "LocationEngine/Wayfix_LocationResult.h"
#include "Utility/TarvoUtility_Object.h"
#include "Utility/TarvoUtility_Vector3.h"

namespace tarvo {

// Only pointers to these types are used here, so declarations are enough; the source file that
// walks a building's floors includes the full definitions.
class Geofence;
class GeofenceBuildingObject;

// What the engine currently believes about the tracked person.
class ILocalizationTargetState {
public:
    // The engine may destroy the state through this interface.
    virtual ~ILocalizationTargetState() = default;

    virtual bool IsWalking() = 0;
    virtual void SetWalking(bool walking) = 0;
    virtual void SetPosition(const double& x, const double& y, const double& z) = 0;
    virtual void SetPosition(const Vector3<double>& position) = 0;
    virtual Vector3<double> GetPosition() = 0;
    virtual void SetHeading(float heading) = 0;
    virtual float GetHeading() = 0;
    virtual void SetVelocity(float velocity) = 0;
    virtual float GetVelocity() = 0;
    virtual int GetAccuracy() = 0;
    virtual void SetAccuracy(int accuracy) = 0;
    virtual void Reset() = 0;
    virtual void SetResetTime(double time) = 0;
    virtual double GetResetTime() = 0;
    virtual void SetGeofence(Geofence* geofence) = 0;
    virtual Geofence* GetGeofence() = 0;
    virtual void SetLastLocationTime(long long time) = 0;
    virtual long long GetLastLocationTime() = 0;
    virtual int GetLocationState() = 0;
    virtual void SetLocationState(int state) = 0;
    virtual void SetTriggerState(int state) = 0;
    virtual int GetTriggerState() = 0;
    virtual void SetTriggerGeofence(Geofence* geofence) = 0;
    virtual Geofence* GetTriggerGeofence() = 0;
    virtual void setCheckPointResult(std::string result) = 0;
    virtual std::string getCheckPointResult() = 0;
    virtual void SetLastCheckPointValid(bool valid) = 0;
    virtual bool GetLastCheckPointValid() = 0;

    // The geofence pointers point into the map data's regions, which the
    // state does not own: whoever deletes regions drops them here first.
    virtual void ClearGeofences() = 0;
    // Drops only the pointers that lead into the given building's geofences.
    virtual void ForgetGeofences(const GeofenceBuildingObject* building) = 0;
};

// Stores the state behind the interface. The walking and step events, floor history and step
// counts are not part of ILocalizationTargetState, so callers that need them must hold this type.
// The methods take no lock, so use from several threads has to be serialised outside.
class LocalizationTargetState : public SharedObject, public ILocalizationTargetState {
public:
    LocalizationTargetState() = default;
    ~LocalizationTargetState() override = default;

    // Zeroes the target record (not to its defaults), empties the floor
    // history and clears walking; everything else stays.
    void Reset() override;

    virtual void OnStartWalking();
    virtual void OnStopWalking();
    // Adds one step per call to both counters, whether or not the target is marked as walking;
    // heading and time are not used.
    virtual void OnStepsDetected(float heading, double time);

    bool IsWalking() override { return m_walking; }
    // Changes the flag alone. OnStartWalking also restarts the count of steps for the walk, so the
    // two are not interchangeable.
    void SetWalking(bool walking) override { m_walking = walking; }
    void SetPosition(const double& x, const double& y, const double& z) override;
    void SetPosition(const Vector3<double>& position) override;
    Vector3<double> GetPosition() override;
    void SetHeading(float heading) override { m_target.m_heading = heading; }
    float GetHeading() override { return m_target.m_heading; }
    void SetVelocity(float velocity) override { m_target.m_velocity = velocity; }
    float GetVelocity() override { return m_target.m_velocity; }
    int GetAccuracy() override { return m_target.m_accuracy; }
    void SetAccuracy(int accuracy) override { m_target.m_accuracy = accuracy; }

    // Hands out the live history, not a copy: changes made through the reference alter the state,
    // and Reset empties the same deque.
    virtual std::deque<int>& GetHisFloorList() { return m_floorHistory; }
    // The newest floor is at the back and PopHisFloor takes from the front. No limit is applied
    // here, so the caller keeps the length in check with GetHisFloorSize.
    virtual void PushHisFloor(int floor) { m_floorHistory.push_back(floor); }
    virtual void PopHisFloor();
    virtual int GetHisFloorSize() { return static_cast<int>(m_floorHistory.size()); }

    void SetResetTime(double time) override { m_resetTime = time; }
    double GetResetTime() override { return m_resetTime; }
    void SetGeofence(Geofence* geofence) override { m_geofence = geofence; }
    Geofence* GetGeofence() override { return m_geofence; }
    // A double holds whole numbers exactly up to 2^53; beyond that the time is rounded, so
    // 9007199254740993 reads back as 9007199254740992.
    void SetLastLocationTime(long long time) override { m_lastLocationTime = static_cast<double>(time); }
    long long GetLastLocationTime() override;
    // Reads the member beside the record, not the record's field of the same name, so Reset does
    // not change the result.
    int GetLocationState() override { return m_locationState; }
    void SetLocationState(int state) override { m_locationState = state; }
    void SetTriggerState(int state) override { m_triggerState = state; }
    int GetTriggerState() override { return m_triggerState; }
    void SetTriggerGeofence(Geofence* geofence) override { m_triggerGeofence = geofence; }
    Geofence* GetTriggerGeofence() override { return m_triggerGeofence; }
    void setCheckPointResult(std::string result) override { m_checkPointResult = std::move(result); }
    std::string getCheckPointResult() override { return m_checkPointResult; }
    // Only 1.0 and 0.0 are ever stored by this setter, so the getter's exact comparison with 0.0
    // is reliable.
    void SetLastCheckPointValid(bool valid) override { m_lastCheckPointValid = valid ? 1.0 : 0.0; }
    bool GetLastCheckPointValid() override { return m_lastCheckPointValid != 0.0; }

    void ClearGeofences() override;
    void ForgetGeofences(const GeofenceBuildingObject* building) override;

    // Keeps its value after OnStopWalking, until the next OnStartWalking sets it back to zero.
    int GetStepsSinceWalkingStarted() const { return m_stepsSinceWalking; }
    int GetTotalSteps() const { return m_totalSteps; }

protected:
    bool m_walking = false;
    int32_t m_stepsSinceWalking = 0;
    int32_t m_totalSteps = 0;
    // These two starting values apply at construction only; Reset leaves both states as they are.
    int32_t m_locationState = LocationStateSearching;
    int32_t m_triggerState = TriggerStateNone;
    LocationResult m_target;  // only position, accuracy, heading and velocity are used
    std::deque<int> m_floorHistory;
    double m_resetTime = 0.0;         // milliseconds
    double m_lastLocationTime = 0.0;  // milliseconds, kept as a double
    Geofence* m_geofence = nullptr;         // not owned
    Geofence* m_triggerGeofence = nullptr;  // not owned
    std::string m_checkPointResult;
    double m_lastCheckPointValid = 0.0;  // 1.0 true, 0.0 false
};

} // namespace tarvo

#endif
