/*
 * Checks LocalizationTargetState, a record of one target's position, motion, step counts, floor
 * history and geofences, mostly through its ILocalizationTargetState interface. Setters store
 * plain values, the walking callbacks drive the flag and the counters, and Reset clears only part
 * of the record. The geofence slots hold bare pointers to regions that belong to someone else, so
 * they have to be emptied before those regions are deleted.
 */
#include <gtest/gtest.h>

#include <deque>
#include <limits>

#include "LocationEngine/Wayfix_Geofence.h"
#include "LocationEngine/Wayfix_TargetState.h"

using namespace tarvo;

TEST(TargetStateTest, StartsEmpty)
{
    LocalizationTargetState state;
    // The count starts at 1, not 0, before anyone has asked for a reference.
    EXPECT_EQ(state.GetRefCount(), 1);
    EXPECT_FALSE(state.IsWalking());
    // The default z is -1, which tells a new state from one that was Reset, where z is 0.
    EXPECT_EQ(state.GetPosition(), Vector3<double>(0, 0, -1));
    EXPECT_EQ(state.GetHeading(), 0.0f);
    EXPECT_EQ(state.GetVelocity(), 5.0f);
    EXPECT_EQ(state.GetAccuracy(), 5);
    EXPECT_EQ(state.GetResetTime(), 0.0);
    EXPECT_EQ(state.GetLastLocationTime(), 0);
    EXPECT_EQ(state.GetLocationState(), 0);
    EXPECT_EQ(state.GetTriggerState(), 0);
    EXPECT_EQ(state.GetGeofence(), nullptr);
    EXPECT_EQ(state.GetTriggerGeofence(), nullptr);
    EXPECT_EQ(state.getCheckPointResult(), "");
    EXPECT_FALSE(state.GetLastCheckPointValid());
    EXPECT_EQ(state.GetHisFloorSize(), 0);
    EXPECT_EQ(state.GetTotalSteps(), 0);
}

TEST(TargetStateTest, SlotsStoreWhatTheyAreGiven)
{
    LocalizationTargetState state;
    ILocalizationTargetState& slots = state;
    Geofence inside;
    Geofence trigger;

    slots.SetPosition(1.5, 2.5, 3.7);
    // z is kept as a float.
    EXPECT_EQ(slots.GetPosition(), Vector3<double>(1.5, 2.5, static_cast<double>(3.7f)));
    // 121.47 and 31.23 have no exact float form, so this fails if x or y is ever narrowed the way
    // z is.
    slots.SetPosition(Vector3<double>(121.47, 31.23, -1.0));
    EXPECT_EQ(slots.GetPosition(), Vector3<double>(121.47, 31.23, -1.0));
    slots.SetHeading(271.5f);
    slots.SetVelocity(0.75f);
    // A negative accuracy is stored as given; the setter does not clamp it.
    slots.SetAccuracy(-3);
    slots.SetWalking(true);
    slots.SetResetTime(1234.5);
    slots.SetLastLocationTime(1234567);
    slots.SetLocationState(2);
    slots.SetTriggerState(4);
    slots.SetGeofence(&inside);
    slots.SetTriggerGeofence(&trigger);
    slots.setCheckPointResult("{\"cp\":1}");
    slots.SetLastCheckPointValid(true);

    EXPECT_EQ(slots.GetHeading(), 271.5f);
    EXPECT_EQ(slots.GetVelocity(), 0.75f);
    EXPECT_EQ(slots.GetAccuracy(), -3);
    EXPECT_TRUE(slots.IsWalking());
    EXPECT_EQ(slots.GetResetTime(), 1234.5);
    EXPECT_EQ(slots.GetLastLocationTime(), 1234567);
    EXPECT_EQ(slots.GetLocationState(), 2);
    EXPECT_EQ(slots.GetTriggerState(), 4);
    EXPECT_EQ(slots.GetGeofence(), &inside);
    EXPECT_EQ(slots.GetTriggerGeofence(), &trigger);
    EXPECT_EQ(slots.getCheckPointResult(), "{\"cp\":1}");
    EXPECT_TRUE(slots.GetLastCheckPointValid());
    slots.SetLastCheckPointValid(false);
    EXPECT_FALSE(slots.GetLastCheckPointValid());

    // A wall-clock time in milliseconds survives the round trip through double.
    slots.SetLastLocationTime(1700000000123LL);
    // A double holds whole numbers exactly up to 2^53, about 9.0e15, and this time is about
    // 1.7e12.
    EXPECT_EQ(slots.GetLastLocationTime(), 1700000000123LL);

    // The int64 extremes (a host's time stamp) come back without wrapping.
    const long long max = std::numeric_limits<long long>::max();
    const long long min = std::numeric_limits<long long>::min();
    // The nearest double to max is 2^63, one more than a long long can hold, so a plain cast back
    // would be undefined. The minimum, -2^63, is exact in a double.
    slots.SetLastLocationTime(max);
    EXPECT_EQ(slots.GetLastLocationTime(), max);
    slots.SetLastLocationTime(min);
    EXPECT_EQ(slots.GetLastLocationTime(), min);
}

TEST(TargetStateTest, ResetZeroesTheTargetAndKeepsTheRest)
{
    LocalizationTargetState state;
    Geofence inside;
    // Each value set here differs from both the default and zero, so the checks below can tell
    // kept, cleared and re-initialised fields apart.
    state.SetPosition(1, 2, 3);
    state.SetHeading(10);
    state.SetVelocity(2);
    state.SetAccuracy(3);
    state.OnStartWalking();
    state.OnStepsDetected(0, 0);
    state.PushHisFloor(1);
    state.SetLocationState(1);
    state.SetTriggerState(5);
    state.SetResetTime(7);
    state.SetLastLocationTime(8);
    state.SetGeofence(&inside);
    state.SetTriggerGeofence(&inside);
    state.setCheckPointResult("cp");
    state.SetLastCheckPointValid(true);

    state.Reset();
    // Zero, not the record's defaults (z -1, accuracy 5, velocity 5).
    EXPECT_EQ(state.GetPosition(), Vector3<double>(0, 0, 0));
    EXPECT_EQ(state.GetHeading(), 0.0f);
    EXPECT_EQ(state.GetVelocity(), 0.0f);
    EXPECT_EQ(state.GetAccuracy(), 0);
    EXPECT_FALSE(state.IsWalking());
    EXPECT_EQ(state.GetHisFloorSize(), 0);

    // Both step counters outlive Reset, although the walking flag is cleared.
    EXPECT_EQ(state.GetStepsSinceWalkingStarted(), 1);
    EXPECT_EQ(state.GetTotalSteps(), 1);
    EXPECT_EQ(state.GetLocationState(), 1);
    EXPECT_EQ(state.GetTriggerState(), 5);
    EXPECT_EQ(state.GetResetTime(), 7.0);
    EXPECT_EQ(state.GetLastLocationTime(), 8);
    // Reset keeps the geofence pointers, so it cannot stand in for ClearGeofences or
    // ForgetGeofences before regions are deleted.
    EXPECT_EQ(state.GetGeofence(), &inside);
    EXPECT_EQ(state.GetTriggerGeofence(), &inside);
    EXPECT_EQ(state.getCheckPointResult(), "cp");
    EXPECT_TRUE(state.GetLastCheckPointValid());
}

TEST(TargetStateTest, WalkingCallbacksCountSteps)
{
    LocalizationTargetState state;
    // This step comes before the walk starts: it counts towards the total of 3 but not towards the
    // 2 steps of the walk.
    state.OnStepsDetected(90.0f, 1.0);
    state.OnStartWalking();
    EXPECT_TRUE(state.IsWalking());
    // Starting a walk puts its own counter at 0; stopping leaves that counter readable until
    // later.
    EXPECT_EQ(state.GetStepsSinceWalkingStarted(), 0);
    state.OnStepsDetected(90.0f, 2.0);
    state.OnStepsDetected(91.0f, 3.0);
    state.OnStopWalking();
    EXPECT_FALSE(state.IsWalking());
    EXPECT_EQ(state.GetStepsSinceWalkingStarted(), 2);
    EXPECT_EQ(state.GetTotalSteps(), 3);
}

TEST(TargetStateTest, FloorHistoryIsFirstInFirstOut)
{
    LocalizationTargetState state;
    state.PopHisFloor();  // empty: nothing happens
    state.PushHisFloor(1);
    state.PushHisFloor(2);
    state.PushHisFloor(3);
    state.PopHisFloor();
    EXPECT_EQ(state.GetHisFloorSize(), 2);
    // Popping removes the oldest entry, at the front, so 1 goes and 2 and 3 keep their order.
    EXPECT_EQ(state.GetHisFloorList(), (std::deque<int>{2, 3}));
}

TEST(TargetStateTest, GeofencePointersCanBeDroppedBeforeTheRegionsGo)
{
    // Regions as the map data holds them: one building of regions, one of triggers.
    auto* regions = new GeofenceBuildingObject();
    auto* regionFloor = new GeofenceFloorObject();
    auto* region = new Geofence();
    regionFloor->m_geofences.push_back(region);
    regions->m_floors.push_back(regionFloor);
    auto* triggers = new GeofenceBuildingObject();
    auto* triggerFloor = new GeofenceFloorObject();
    auto* trigger = new Geofence();
    triggerFloor->m_geofences.push_back(trigger);
    triggers->m_floors.push_back(triggerFloor);

    LocalizationTargetState state;
    ILocalizationTargetState& slots = state;
    slots.SetGeofence(region);
    slots.SetTriggerGeofence(trigger);

    // A null building matches nothing. The next call empties only the slot whose geofence lies in
    // the triggers building, and the region slot stays set.
    slots.ForgetGeofences(nullptr);
    slots.ForgetGeofences(triggers);
    EXPECT_EQ(slots.GetGeofence(), region);
    EXPECT_EQ(slots.GetTriggerGeofence(), nullptr);
    // The slot must be emptied before this delete, or it would be left pointing into freed map
    // data.
    delete triggers;

    // Both slots now hold the same region. The match goes by the building that contains the
    // geofence, not by the slot, so one call empties both.
    slots.SetTriggerGeofence(region);
    slots.ForgetGeofences(regions);
    EXPECT_EQ(slots.GetGeofence(), nullptr);
    EXPECT_EQ(slots.GetTriggerGeofence(), nullptr);
    delete regions;

    // This geofence belongs to no building, so ForgetGeofences has nothing to find it by;
    // ClearGeofences empties both slots regardless.
    Geofence other;
    slots.SetGeofence(&other);
    slots.SetTriggerGeofence(&other);
    slots.ClearGeofences();
    EXPECT_EQ(slots.GetGeofence(), nullptr);
    EXPECT_EQ(slots.GetTriggerGeofence(), nullptr);
}

// Deleting through the base pointer is defined only while ILocalizationTargetState has a virtual
// destructor; without it the string member might never be released.
TEST(TargetStateTest, DeletingThroughTheInterfaceDestroysTheWholeState)
{
    ILocalizationTargetState* state = new LocalizationTargetState();
    state->setCheckPointResult(std::string(100, 'c'));  // heap text: a partial destruction would leak it
    delete state;
}
