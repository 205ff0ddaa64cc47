/*
 * Drives the "ble_cp" strategy directly and checks the JSON text it writes after a scan: the
 * decided check point, the label of the strongest beacon and the stable label. ResultAfter moves
 * the clock, feeds one scan and returns the text, so the tests read as a series of places and
 * times. Label formatting is tested apart, without a fixture.
 */
#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointAlgrithmRssiResetPrioirty.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointEvaluationComplex.h"
#include "LocationEngine/CheckPoint/Wayfix_ResultClassifier.h"
#include "LocationEngine/Wayfix_FloorDetermine.h"
#include "support/CheckPointEvaluationFixture.h"

using namespace tarvo;

namespace {

// The strategy as the switching extension owns it, driven directly.
class RssiStrategyTest : public sitepos_test::CheckPointEvaluationFixture {
protected:
    void LaunchStrategy()
    {
        Launch(new BeaconCheckPointEvaluationComplex());
        m_strategy = static_cast<BeaconCheckPointAlgrithmRssiResetPrioirty*>(
            static_cast<BeaconCheckPointEvaluationComplex*>(m_eval)->Algrithm("ble_cp"));
        ASSERT_NE(nullptr, m_strategy);
        m_strategy->OnStart();
    }

    std::string ResultAfter(double ms, double east, double north)
    {
        Advance(ms);
        std::vector<BeaconScanInfo> scans = ScanAt(east, north, 0);
        EXPECT_EQ(0, m_strategy->OnBLEScanUpdated(scans));
        return Result();
    }

    BeaconCheckPointAlgrithmRssiResetPrioirty* m_strategy = nullptr;
};

} // namespace

TEST(RssiStrategyLabelTest, LabelIsMajorAndMinorInDecimal)
{
    // The label comes from the last eight of twelve hex digits, four for each number: in
    // "AB81000A0014", 000A gives 10 and 0014 gives 20. The first four digits do not show in it.
    struct Case {
        const char* id;
        const char* label;
    } cases[] = {
        {"A00000000001", "0#1"},
        {"AB81000A0014", "10#20"},
        {"0000FFFF0100", "65535#256"},
        {"AB81000A", "10#0"},  // short identifiers give what is there
        {"", "0#0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.label, BeaconCheckPointAlgrithmRssiResetPrioirty::LabelOf(c.id)) << c.id;
    }
}

TEST_F(RssiStrategyTest, EveryKeptScanRewritesTheTextWithTheStrongestLabel)
{
    // A second check point named Gate1, on the beacon 8 m east of Gate1's.
    m_building.checkPoints.push_back({6, "A00000000002", "Gate1", ""});
    LaunchStrategy();
    EXPECT_EQ("ble_cp", m_strategy->GetName());
    EXPECT_EQ("{\"cp\":\"Gate1_north\",\"algr\":\"ble_cp\",\"label\":\"0#1\",\"stable\":\"0#1\"}",
              ResultAfter(1000, 0.0, 1.0));
    ASSERT_EQ(1u, Fixes().size());
    EXPECT_EQ(2u, Fixes()[0].m_auxPoints.size());  // both Gate1 beacons position

    // No strong beacon: no decision, but the text follows the strongest kept beacon.
    Config()->BLE_KALMAN_RESET_RSSI = -50;
    EXPECT_EQ("{\"cp\":\"Gate1_north\",\"algr\":\"ble_cp\",\"label\":\"0#2\",\"stable\":\"0#1\"}",
              ResultAfter(29000, 8.0, 1.0));
    // This is 31 s after the first scan but 2 s after the second. The second made no decision, yet
    // it restarted the time, or the check point would have expired here.
    Advance(2000);
    m_strategy->OnUpdate();
    EXPECT_TRUE(State()->GetLastCheckPointValid());  // refreshed by that scan
}

TEST_F(RssiStrategyTest, AVoteHeldAgainstTheNearestKeepsTheLocationAndTakesItsLabelAsStable)
{
    LaunchStrategy();
    // Three scans put nine entries for Gate1 into the vote. The fourth, near Gate3, adds three, so
    // Gate1 wins 9 to 3 and keeps its location "north", while both labels already name the beacon
    // 0#3.
    for (int i = 0; i < 3; ++i) {
        ResultAfter(1000, 0.0, 1.0);
    }
    EXPECT_EQ("{\"cp\":\"Gate1_north\",\"algr\":\"ble_cp\",\"label\":\"0#1\",\"stable\":\"0#3\"}",
              ResultAfter(1000, 16.0, 1.0));
    EXPECT_EQ("Gate1", m_strategy->CurrentCheckPoint());
    EXPECT_EQ("north", m_strategy->CurrentLocation());
}

TEST_F(RssiStrategyTest, AfterATimeoutTheNextScanStartsFromScratch)
{
    LaunchStrategy();
    for (int i = 0; i < 3; ++i) {
        ResultAfter(1000, 0.0, 1.0);
    }
    Advance(30001);
    m_strategy->OnUpdate();
    EXPECT_FALSE(State()->GetLastCheckPointValid());
    ASSERT_TRUE(m_strategy->IsTimedOut());
    // Without the reset Gate1 would hold (9 entries against 3).
    EXPECT_EQ("{\"cp\":\"Gate3\",\"algr\":\"ble_cp\",\"label\":\"0#3\",\"stable\":\"0#3\"}",
              ResultAfter(0, 16.0, 1.0));
    EXPECT_FALSE(m_strategy->IsTimedOut());
    // Three entries and a total of one are what a single scan adds, so both the vote and the
    // classifier were emptied before this scan was counted.
    EXPECT_EQ(3, m_strategy->Tracker().m_vote->GetHisFloorSize());
    EXPECT_EQ(1, m_strategy->Tracker().m_classifier->Total());

    // OnReset clears the check point and the stable label right away, with no scan needed.
    m_strategy->OnReset();
    EXPECT_EQ("", m_strategy->CurrentCheckPoint());
    EXPECT_EQ("", m_strategy->StableLabel());
}

TEST_F(RssiStrategyTest, WithoutCheckPointsTheTextCarriesOnlyTheLabel)
{
    // LaunchStrategy loads the check points, so this test launches by hand and has to call OnStart
    // itself.
    Launch(new BeaconCheckPointEvaluationComplex(), false);
    m_strategy = static_cast<BeaconCheckPointAlgrithmRssiResetPrioirty*>(
        static_cast<BeaconCheckPointEvaluationComplex*>(m_eval)->Algrithm("ble_cp"));
    m_strategy->OnStart();
    EXPECT_EQ("{\"cp\":\"\",\"algr\":\"ble_cp\",\"label\":\"0#1\",\"stable\":\"\"}", ResultAfter(1000, 0.0, 1.0));
    EXPECT_EQ(1u, Fixes().size());
}
