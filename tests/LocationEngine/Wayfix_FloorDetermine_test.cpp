/*
 * Checks how a floor is chosen from the beacons of successive scans. UpdateFloorEvaluation first
 * looks for a strong floor-reset beacon, which decides at once; otherwise the scan's own majority
 * goes into a short history, and the vote over that history gives the floor, so one odd scan does
 * not switch it. The steps are also tested singly, as is StackFilter, which applies a similar vote
 * to strings. History stays in the object between calls, so the order of calls within a test
 * matters. Thresholds come from the shared LocationConfig.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_FloorDetermine.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "Utility/TarvoUtility_Object.h"

using tarvo::BeaconMarker;
using tarvo::LocationConfig;
using tarvo::ProbabilityFloorDetermine;
using tarvo::Singleton;
using tarvo::StackFilter;
using V3 = tarvo::Vector3<double>;

namespace {

struct M {
    int floor;
    int rssi;
    int kind;
};

// Markers strongest first, as the beacon matching leaves them.
std::vector<BeaconMarker> Markers(std::initializer_list<M> list)
{
    std::vector<BeaconMarker> out;
    for (const M& m : list) {
        // Ids follow the position in the list, and the coordinates stay at zero because the cases
        // differ in floor, RSSI and kind.
        BeaconMarker b;
        b.m_id = "B" + std::to_string(out.size());
        b.m_x = 0.0;
        b.m_y = 0.0;
        b.m_rssi = m.rssi;
        b.m_floor = m.floor;
        b.m_kind = m.kind;
        out.push_back(b);
    }
    return out;
}

std::vector<BeaconMarker> OnFloor(int floor, int count)
{
    std::vector<BeaconMarker> out;
    for (int i = 0; i < count; ++i) {
        // Kind 1 keeps these markers out of the floor-reset rule, so the votes alone decide. RSSI
        // falls by one per marker, from -61. Each comes from its own Markers call and so has the
        // id "B0".
        std::vector<BeaconMarker> one = Markers({{floor, -61 - i, 1}});
        out.push_back(one.front());
    }
    return out;
}

class FloorDetermineTest : public ::testing::Test {
protected:
    // Saves the whole configuration by value and later assigns it back into the same instance, so
    // a test may change whatever setting it needs.
    void SetUp() override { m_saved = *Singleton<LocationConfig>::Instance(); }
    void TearDown() override { *Singleton<LocationConfig>::Instance() = m_saved; }

    LocationConfig m_saved;
    ProbabilityFloorDetermine m_floors;
};

} // namespace

TEST_F(FloorDetermineTest, FloorResetBeaconDecidesOnlyAboveTheThresholdAndOnAnotherFloor)
{
    struct Case {
        const char* what;
        std::vector<BeaconMarker> markers;
        int current;
        int expected;
    };
    // The result is -1 when no beacon decides. A beacon decides when it has kind 2, lies strictly
    // above the threshold, here -69, and is on another floor than the current one. One on the
    // current floor is passed over without ending the search.
    const Case cases[] = {
        {"strong reset beacon on floor 3", Markers({{3, -60, 2}, {2, -61, 1}, {2, -62, 1}, {2, -63, 1}}), 2, 3},
        {"exactly at -69 does not decide", Markers({{3, -69, 2}, {2, -70, 1}}), 2, -1},
        {"on the current floor the walk goes on", Markers({{2, -60, 2}, {4, -65, 2}}), 2, 4},
        {"only kind 2 counts", Markers({{3, -50, 10}, {3, -50, 1}}), 2, -1},
        {"a weaker one below the threshold", Markers({{2, -60, 2}, {4, -75, 2}}), 2, -1},
        {"first decider wins", Markers({{5, -55, 2}, {4, -58, 2}}), 2, 5},
    };
    for (const Case& c : cases) {
        // The table is const, so the call gets a copy of its own.
        std::vector<BeaconMarker> markers = c.markers;
        EXPECT_EQ(c.expected, m_floors.SpecialBeaconResetFloor(markers, c.current)) << c.what;
    }
}

TEST_F(FloorDetermineTest, FloorResetThresholdFollowsTheConfiguration)
{
    Singleton<LocationConfig>::Instance()->BLE_KALMAN_RESET_RSSI = -80;
    // -75 is below the usual -69 but above the -80 set here, so the same marker now decides.
    std::vector<BeaconMarker> markers = Markers({{3, -75, 2}});
    EXPECT_EQ(3, m_floors.SpecialBeaconResetFloor(markers, 1));
}

TEST_F(FloorDetermineTest, ScanMajorityNeedsSixtyPercentAndHalvesReducedWeightBeacons)
{
    struct Case {
        const char* what;
        std::vector<BeaconMarker> markers;
        int expected;
    };
    const int current = 7;
    // A floor needs at least 0.6 of the marker count. Kind 10 adds 0.5 to its floor but counts as
    // a whole marker in the total: two of them give 1 / 2 = 0.5, which is too little. In the third
    // case floor 1 has 2 / 5 and floor 2 has 1.5 / 5, so the current floor stays. An empty scan
    // gives 0 and not the current floor.
    const Case cases[] = {
        {"two against two", Markers({{1, -60, 1}, {2, -61, 1}, {1, -62, 1}, {2, -63, 1}}), current},
        {"three of five is exactly 0.6", Markers({{5, -60, 1}, {1, -61, 1}, {5, -62, 1}, {1, -63, 1}, {5, -64, 1}}),
         5},
        {"three halved votes lose to two whole ones", Markers({{1, -60, 1}, {1, -61, 1}, {2, -62, 10}, {2, -63, 10}, {2, -64, 10}}),
         current},
        {"a halved vote still counts in the total",
         Markers({{2, -60, 1}, {2, -61, 1}, {2, -62, 1}, {1, -63, 10}}), 2},
        {"kind 10 alone scores half per marker", Markers({{4, -60, 10}, {4, -61, 10}}), current},
        {"floor-reset beacons vote like any other", Markers({{3, -60, 2}, {3, -61, 2}}), 3},
        {"no markers give floor 0", {}, 0},
    };
    for (const Case& c : cases) {
        std::vector<BeaconMarker> markers = c.markers;
        EXPECT_EQ(c.expected, m_floors.CalculateMuchFloor(markers, current)) << c.what;
    }
}

TEST_F(FloorDetermineTest, HistoryVoteKeepsSixEntriesAndBreaksTiesTowardTheLowestFloor)
{
    std::vector<BeaconMarker> none;
    // Fewer than three entries: no vote yet.
    EXPECT_EQ(9, m_floors.CalculateStackFloor(none, 9, 2));
    EXPECT_EQ(9, m_floors.CalculateStackFloor(none, 9, 2));
    EXPECT_EQ(2, m_floors.CalculateStackFloor(none, 9, 2));
    EXPECT_EQ(2, m_floors.CalculateStackFloor(none, 9, 5));
    EXPECT_EQ(2, m_floors.CalculateStackFloor(none, 9, 5));
    EXPECT_EQ(5, m_floors.GetHisFloorSize());
    // 2 2 2 5 5 5: three each, the lower floor wins at exactly one half.
    EXPECT_EQ(2, m_floors.CalculateStackFloor(none, 9, 5));
    EXPECT_EQ(6, m_floors.GetHisFloorSize());
    // The oldest 2 drops: 2 2 5 5 5 5.
    EXPECT_EQ(5, m_floors.CalculateStackFloor(none, 9, 5));
    EXPECT_EQ(6, m_floors.GetHisFloorSize());
    EXPECT_EQ(2, m_floors.GetHisFloorList().front());
}

TEST_F(FloorDetermineTest, HistoryVoteWithoutHalfReturnsTheCurrentFloor)
{
    std::vector<BeaconMarker> none;
    for (int f : {1, 2, 3}) {
        // After three different floors each holds one third, which is below the half that is
        // needed.
        m_floors.CalculateStackFloor(none, 4, f);
    }
    EXPECT_EQ(4, m_floors.CalculateStackFloor(none, 4, 8));  // 1 2 3 8: one quarter each
}

TEST_F(FloorDetermineTest, HistoryOperationsOnTheDeque)
{
    m_floors.PopHisFloor();  // empty: nothing happens
    EXPECT_EQ(0, m_floors.GetHisFloorSize());
    m_floors.PushHisFloor(3);
    m_floors.PushHisFloor(4);
    m_floors.PopHisFloor();
    ASSERT_EQ(1, m_floors.GetHisFloorSize());
    // Entries leave in the order they came: 3 was pushed first and is gone.
    EXPECT_EQ(4, m_floors.GetHisFloorList().front());
}

TEST_F(FloorDetermineTest, WithoutPreviousPositionTheScanMajorityIsReturnedAtOnce)
{
    V3 nowhere(0.0, 0.0, 1.0);
    std::vector<BeaconMarker> markers = OnFloor(3, 3);
    EXPECT_EQ(3, m_floors.UpdateFloorEvaluation(markers, nowhere));
    // One zero coordinate is enough for the position to count as unknown, so the scan's floor 3 is
    // returned and not floor 1 from z.
    V3 halfKnown(116.3, 0.0, 1.0);
    EXPECT_EQ(3, m_floors.UpdateFloorEvaluation(markers, halfKnown));
}

TEST_F(FloorDetermineTest, FloorChangesAfterTheHistoryAgrees)
{
    V3 previous(116.3, 39.9, 1.0);
    std::vector<BeaconMarker> floor1 = OnFloor(1, 3);
    std::vector<BeaconMarker> floor2 = OnFloor(2, 4);
    // The first two scans return the current floor taken from z, and the third is the first real
    // vote. The previous position stays the same throughout, so later changes come from the
    // history alone.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(1, m_floors.UpdateFloorEvaluation(floor1, previous));
    }
    // History 1 1 1 2, then 1 1 1 2 2, then 1 1 1 2 2 2 (tie to floor 1).
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(1, m_floors.UpdateFloorEvaluation(floor2, previous)) << "scan " << i;
    }
    // 1 1 2 2 2 2: floor 2 holds two thirds.
    EXPECT_EQ(2, m_floors.UpdateFloorEvaluation(floor2, previous));
}

TEST_F(FloorDetermineTest, FirstScansWithAPositionKeepTheCurrentFloor)
{
    V3 previous(116.3, 39.9, 2.9);  // z truncates to floor 2
    std::vector<BeaconMarker> floor4 = OnFloor(4, 2);
    EXPECT_EQ(2, m_floors.UpdateFloorEvaluation(floor4, previous));
    EXPECT_EQ(2, m_floors.UpdateFloorEvaluation(floor4, previous));
    // The third scan makes the history 4 4 4, which reaches the minimum of three entries and
    // overrides the floor from z.
    EXPECT_EQ(4, m_floors.UpdateFloorEvaluation(floor4, previous));
}

TEST_F(FloorDetermineTest, FloorResetBeaconLeavesTheHistoryUntouched)
{
    V3 previous(116.3, 39.9, 2.0);
    // Floor 2 has four of five markers and would win the scan majority with 0.8, yet the kind 2
    // marker at -60 decides first. As it returns before the history is touched, the size stays 0.
    std::vector<BeaconMarker> markers = Markers({{3, -60, 2}, {2, -61, 1}, {2, -62, 1}, {2, -63, 1}, {2, -64, 1}});
    EXPECT_EQ(3, m_floors.UpdateFloorEvaluation(markers, previous));
    EXPECT_EQ(0, m_floors.GetHisFloorSize());
}

TEST_F(FloorDetermineTest, StrongestBeaconRuleTakesTheStrongestAboveTheMargin)
{
    struct Case {
        const char* what;
        std::vector<BeaconMarker> markers;
        int margin;
        int expected;
    };
    // Unlike the floor-reset rule, this one accepts any kind and needs no current floor. The
    // margin is subtracted from the threshold: with 5, a beacon at -69 is compared with -74 and
    // passes. A later beacon must be strictly stronger to replace an earlier one.
    const Case cases[] = {
        {"strongest first", Markers({{4, -60, 1}, {1, -65, 1}}), 0, 4},
        {"a stronger later one replaces", Markers({{4, -65, 1}, {1, -60, 1}}), 0, 1},
        {"equal RSSI keeps the first", Markers({{4, -60, 1}, {1, -60, 1}}), 0, 4},
        {"at the threshold is not above", Markers({{4, -69, 1}}), 0, -1},
        {"the margin lowers the threshold", Markers({{4, -69, 1}}), 5, 4},
        {"none", {}, 0, -1},
    };
    for (const Case& c : cases) {
        std::vector<BeaconMarker> markers = c.markers;
        EXPECT_EQ(c.expected, m_floors.BeaconResetFloor(markers, c.margin)) << c.what;
    }
}

TEST(StackFilterTest, DefaultWindowTakesTheFirstTwoValuesWithoutAVote)
{
    // The default window holds six entries and votes from three, half its size. Below that, the
    // newest value is simply taken.
    StackFilter filter;
    EXPECT_EQ("a", filter.run("a", 1));
    EXPECT_EQ("b", filter.run("b", 1));  // two entries: below the minimum of 3
    EXPECT_EQ("b", filter.getCurrentValue());
    // a b c: no value reaches half, the current value stays.
    EXPECT_EQ("b", filter.run("c", 1));
    // a b c c: c holds half.
    EXPECT_EQ("c", filter.run("c", 1));
}

TEST(StackFilterTest, WindowOfTwentyVotesFromTheTenthEntry)
{
    StackFilter filter(20);
    for (int i = 0; i < 9; ++i) {
        const std::string v = "v" + std::to_string(i);
        EXPECT_EQ(v, filter.run(v, 1)) << "entry " << i + 1;
    }
    // Ten distinct values: none holds half.
    EXPECT_EQ("v8", filter.run("w", 1));
    // Nine more bring "w" to ten entries against the nine different v values, enough for half.
    for (int i = 0; i < 9; ++i) {
        filter.run("w", 1);
    }
    // Ten of twenty are "w".
    EXPECT_EQ("w", filter.getCurrentValue());
    // After fifteen more entries the window holds five "w" and fifteen "x". The size is checked
    // after every call, as the oldest entries must go at once.
    for (int i = 0; i < 15; ++i) {
        filter.run("x", 1);
        EXPECT_LE(filter.GetHisFloorSize(), 20);
    }
    EXPECT_EQ("x", filter.getCurrentValue());
}

TEST(StackFilterTest, EqualCountsGoToTheSmallerString)
{
    StackFilter filter(4);  // minimum 2
    filter.run("zeta", 1);
    // One entry each out of two is exactly half for both, so the tie rule decides.
    EXPECT_EQ("alpha", filter.run("alpha", 1));
    EXPECT_EQ("zeta", filter.run("zeta", 1));  // zeta 2 of 3
    // Clears the current value together with the history; otherwise the old answer would outlast
    // its votes.
    filter.clear();
    EXPECT_EQ("", filter.getCurrentValue());
    EXPECT_EQ(0, filter.GetHisFloorSize());
}

TEST(StackFilterTest, WeightCountsAsSeveralEntries)
{
    StackFilter filter;  // window 6, minimum 3
    filter.run("a", 1);
    filter.run("b", 1);
    EXPECT_EQ("c", filter.run("c", 3));  // a b c c c: c has three of five
    EXPECT_EQ(5, filter.GetHisFloorSize());
    // Weight 0 adds nothing but still votes.
    EXPECT_EQ("c", filter.run("d", 0));
    EXPECT_EQ(5, filter.GetHisFloorSize());
}

TEST(StackFilterTest, WeightZeroBelowTheMinimumStillTakesTheValue)
{
    StackFilter filter;
    // With fewer entries than the minimum the value is taken over directly, even though nothing is
    // added to the history.
    EXPECT_EQ("q", filter.run("q", 0));
    EXPECT_EQ("q", filter.getCurrentValue());
    EXPECT_EQ(0, filter.GetHisFloorSize());
}

TEST(StackFilterTest, HugeWeightFillsTheWindowWithoutAHugeHistory)
{
    StackFilter filter(20);
    filter.run("a", 5);
    // A weight beyond the window has the same effect as filling it once, so the older "a" entries
    // are pushed out and the history stops at 20 instead of growing by the full weight.
    EXPECT_EQ("b", filter.run("b", INT_MAX));
    EXPECT_EQ(20, filter.GetHisFloorSize());
    for (const std::string& entry : *filter.GetHisFloorList()) {
        EXPECT_EQ("b", entry);
    }
}

TEST(StackFilterTest, DegenerateWindowsDoNotHang)
{
    StackFilter empty(0);
    // With no room for entries the history stays empty and the current value never changes.
    // Trimming to a negative size must end at an empty history and not go on looping.
    EXPECT_EQ("", empty.run("a", 1));
    StackFilter negative(-4);
    EXPECT_EQ("", negative.run("a", 2));
    EXPECT_EQ(0, negative.GetHisFloorSize());
}

TEST(StackFilterTest, HistoryOperations)
{
    StackFilter filter;
    // There is no list before the first push, so callers have to check for null. Popping at that
    // point does nothing.
    EXPECT_EQ(nullptr, filter.GetHisFloorList());
    filter.PopHisFloor();
    filter.PushHisFloor("a");
    filter.PushHisFloor("b");
    filter.PopHisFloor();
    ASSERT_NE(nullptr, filter.GetHisFloorList());
    ASSERT_EQ(1, filter.GetHisFloorSize());
    EXPECT_EQ("b", filter.GetHisFloorList()->front());
}
