/*
 * Checks the check-point evaluation that votes first and then computes the fix from the voted
 * check point's beacons alone. Strong scans add weight to a history, and the winner both names the
 * result and filters the beacons; a scan that hears none of the winner's beacons gives no fix and
 * does not renew the validity. The tests drive the class through the shared fixture's clock and
 * scans and read the fixes, the result text, the validity flag and the vote. The last one replays
 * a longer walk against stored lines.
 */
#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointEvaluation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LocationEngine/CheckPoint/Wayfix_ResultClassifier.h"
#include "LocationEngine/Wayfix_FloorDetermine.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "support/CheckPointEvaluationFixture.h"
#include "support/ReplayLines.h"

using namespace tarvo;

namespace {

class BeaconCheckPointEvaluationTest : public sitepos_test::CheckPointEvaluationFixture {
protected:
    // Reaches Tracker() and resetCheckPoint() through an unchecked cast, so LaunchEval() must have
    // run before it.
    BeaconCheckPointEvaluation* Eval() { return static_cast<BeaconCheckPointEvaluation*>(m_eval); }
    void LaunchEval(bool withCheckPoints = true) { Launch(new BeaconCheckPointEvaluation(), withCheckPoints); }

    // Scans at a place; the result text after each.
    std::vector<std::string> ResultsAt(double east, double north, int count)
    {
        // Each round moves the clock by 1000 ms before it scans, so count scans also age earlier
        // results by count seconds. Collecting the text after each scan lets a test see at which
        // scan the vote turns.
        std::vector<std::string> results;
        for (int i = 0; i < count; ++i) {
            Advance(1000);
            ScanOnce(east, north, 0);
            results.push_back(Result());
        }
        return results;
    }

    // The flag is brought up to date by OnUpdate(), so a test that advances the clock has to go
    // through this helper and not read the state directly.
    bool ValidAfterUpdate()
    {
        EXPECT_EQ(0, m_eval->OnUpdate());
        return State()->GetLastCheckPointValid();
    }
};

} // namespace

// The first object is never launched and must still answer its calls with 0. A null framework is
// refused with 1, the one non-zero code in this test.
TEST_F(BeaconCheckPointEvaluationTest, LifeCycleForwardsToTheMapData)
{
    BeaconCheckPointEvaluation loose;
    EXPECT_EQ("BeaconCheckPointEvaluation", loose.GetExtensionName());
    EXPECT_EQ(0, loose.Initialize());
    EXPECT_EQ(0, loose.Reset());
    EXPECT_EQ(0, loose.OnUpdate());  // without a framework nothing to flag
    EXPECT_EQ(1, loose.Launch(nullptr));

    LaunchEval();
    EXPECT_EQ(0, m_eval->Shutdown());
    // Shutdown() must empty the shared map data. It is a singleton, so buildings left in it would
    // outlive this evaluation.
    EXPECT_EQ(0, Singleton<MapData>::Ptr()->GetBuildingCount());
}

// Three strong decisions fill 9 of the 20 entries, below the minimum of 10,
// so each reports its own check point; from then on the vote decides and
// another check point needs half of the history.
TEST_F(BeaconCheckPointEvaluationTest, ArrivingStayingAndMovingOnToTheNextCheckPoint)
{
    LaunchEval();
    const std::string atGate1 = "{\"cp\":\"Gate1_north\",\"label\":\"0#1\"}";
    EXPECT_EQ((std::vector<std::string>{atGate1, atGate1, atGate1}), ResultsAt(0.0, 1.0, 3));
    EXPECT_EQ(9, Eval()->Tracker().m_vote->GetHisFloorSize());
    ASSERT_EQ(3u, Fixes().size());
    // Only the voted check point's beacon positions.
    EXPECT_EQ(1u, Fixes().back().m_auxPoints.size());
    // The clock has not moved since the third scan, so the result is fresh.
    EXPECT_TRUE(ValidAfterUpdate());

    // At Gate3 (no Location) the vote holds Gate1 for three scans: 9:3, 9:6,
    // 9:9 (a tie goes to the smaller text); the fourth trims the oldest Gate1
    // away and Gate3 wins 12:8. Suffix and label follow the nearest check point.
    const std::string heldAtGate3 = "{\"cp\":\"Gate1\",\"label\":\"0#3\"}";
    const std::string atGate3 = "{\"cp\":\"Gate3\",\"label\":\"0#3\"}";
    EXPECT_EQ((std::vector<std::string>{heldAtGate3, heldAtGate3, heldAtGate3, atGate3}), ResultsAt(16.0, 1.0, 4));
    // While Gate1 held, Gate1's beacon (16 m away) was the only one positioning.
    const BeaconMarker gate1Beacon = [] {
        // The expected position is taken from the same matching that the evaluation uses, so no
        // coordinate has to be written down here. If the beacon were not matched, at(0) would
        // throw and the test would fail instead of comparing garbage.
        std::vector<BeaconScanInfo> one(1);
        one[0].m_beaconId = "A00000000001";
        one[0].m_rssi = -60;
        std::vector<BeaconMarker> markers;
        LocalizationHelper::MatchBeacon(one, markers, Vector3<double>());
        return markers.at(0);
    }();
    // Index 5 is the sixth fix: 0 to 2 were taken at Gate1, 3 to 5 at Gate3 while Gate1 held the
    // vote, and 6 after the change.
    const LocalizationEventArgs& held = Fixes().at(5);
    ASSERT_EQ(1u, held.m_auxPoints.size());
    EXPECT_DOUBLE_EQ(gate1Beacon.m_x, held.m_auxPoints[0].x);
    // The third value of an auxiliary point is the signal strength and not a height: -83 dBm is
    // how Gate1's beacon sounds from 16 m.
    EXPECT_DOUBLE_EQ(-83.0, held.m_auxPoints[0].z);

    // Every voted value was tallied: Gate1 six times, Gate3 once.
    EXPECT_EQ("{{\"Gate1\":0.857143},{\"Gate3\":0.142857}}", Eval()->Tracker().m_classifier->output());
}

// The threshold is inclusive. With the strongest sighting at -59 dBm, a limit of -59 lets the scan
// decide, while -58 makes the same scan too weak.
TEST_F(BeaconCheckPointEvaluationTest, OnlyAStrongStrongestBeaconDecides)
{
    struct Case {
        int resetRssi;
        const char* result;
    } cases[] = {
        {-59, "{\"cp\":\"Gate1_north\",\"label\":\"0#1\"}"},  // the strongest sighting is -59 dBm
        {-58, ""},
    };
    LaunchEval();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resetRssi);
        Config()->BLE_KALMAN_RESET_RSSI = c.resetRssi;
        // Both resets are needed. resetCheckPoint() drops the vote but keeps the text, so without
        // clearing the text the second case would still read Gate1_north from the first.
        State()->setCheckPointResult("");
        Eval()->resetCheckPoint();
        ResultsAt(0.0, 1.0, 1);
        EXPECT_EQ(c.result, Result());
    }
    // Without a vote nothing is filtered out.
    EXPECT_LT(1u, Fixes().back().m_auxPoints.size());
}

TEST_F(BeaconCheckPointEvaluationTest, ValidityEndsAfterTheTimeoutWithoutAVotedBeacon)
{
    LaunchEval();
    ResultsAt(0.0, 1.0, 1);
    EXPECT_TRUE(ValidAfterUpdate());
    Advance(30000);
    // The limit is exclusive: an age of exactly 30000 ms still counts as valid.
    EXPECT_TRUE(ValidAfterUpdate());  // not more than the timeout yet
    // Far east only weak beacons are heard and none of Gate1: nothing is kept.
    const size_t fixes = Fixes().size();
    // The count is taken before the scan, so the check below shows that the scan at 100 m east
    // added no fix. Without a fix the time is not renewed, and the age of 30001 ms ends the
    // validity.
    Advance(1);
    ScanOnce(100.0, 0.0, 0);
    EXPECT_EQ(fixes, Fixes().size());
    EXPECT_FALSE(ValidAfterUpdate());
    EXPECT_EQ("{\"cp\":\"Gate1_north\",\"label\":\"0#1\"}", Result());  // the text stays

    // A weak scan that still hears Gate1's beacon keeps it and counts.
    Config()->BLE_KALMAN_RESET_RSSI = -50;
    // With the limit at -50 this scan is too weak to vote. The Gate1 vote still stands, so its
    // beacon passes the filter, gives a fix and renews the validity.
    ScanOnce(8.0, 1.0, 0);
    EXPECT_EQ(fixes + 1, Fixes().size());
    EXPECT_TRUE(ValidAfterUpdate());

    // This class follows the configured timeout: 501 ms is more than 500, so the flag drops.
    Config()->CHECKPOINT_TIMEOUT = 500;
    Advance(501);
    EXPECT_FALSE(ValidAfterUpdate());
}

TEST_F(BeaconCheckPointEvaluationTest, ResetCheckPointForgetsOnlyTheVote)
{
    LaunchEval();
    ResultsAt(0.0, 1.0, 3);
    // Three scans have put 9 entries for Gate1 into the history. Without this call, Gate1 would
    // hold through three scans at Gate3 before the vote turned.
    Eval()->resetCheckPoint();
    EXPECT_EQ("{\"cp\":\"Gate1_north\",\"label\":\"0#1\"}", Result());
    EXPECT_EQ("", Eval()->Tracker().m_vote->getCurrentValue());
    // The next decision starts from an empty history: Gate3 at once.
    EXPECT_EQ((std::vector<std::string>{"{\"cp\":\"Gate3\",\"label\":\"0#3\"}"}), ResultsAt(16.0, 1.0, 1));
}

// With no check point there is no vote and so no filter, which is why the fix keeps more than one
// beacon.
TEST_F(BeaconCheckPointEvaluationTest, WithoutCheckPointsItPositionsAndWritesNoResult)
{
    LaunchEval(false);
    ResultsAt(0.0, 1.0, 2);
    ASSERT_EQ(2u, Fixes().size());
    EXPECT_LT(1u, Fixes().back().m_auxPoints.size());
    EXPECT_EQ("", Result());
}

TEST_F(BeaconCheckPointEvaluationTest, FixesCarryTheScanTimeAndStepFixesFloorZero)
{
    LaunchEval();
    std::vector<BeaconScanInfo> none;
    m_eval->OnBLEScanUpdated(none);
    EXPECT_TRUE(Fixes().empty());

    std::vector<BeaconScanInfo> scans = ScanAt(0.0, 1.0, 0);
    for (BeaconScanInfo& scan : scans) {
        // All sightings get one time that differs from the fixture's clock, so the 777 in the fix
        // can come only from the scan.
        scan.m_timestamp = 777;
    }
    m_eval->OnBLEScanUpdated(scans);
    ASSERT_EQ(1u, Fixes().size());
    EXPECT_DOUBLE_EQ(777.0, Fixes()[0].m_time);
    EXPECT_EQ(777, State()->GetLastLocationTime());
    EXPECT_EQ(2, Fixes()[0].m_source);

    // A step on floor 1: the step fix leaves its floor member at 0.
    State()->SetPosition(m_building.Lon(5.0), m_building.Lat(0.0), 1.0);
    m_eval->OnStepsDetected(90.0f, 1234.0);
    ASSERT_EQ(2u, Fixes().size());
    // The position carries the floor as its height, 1.0, while the separate member stays 0. Code
    // that needs the floor of a step fix has to read the height.
    EXPECT_EQ(0, Fixes()[1].m_floor);
    EXPECT_DOUBLE_EQ(1.0, Fixes()[1].m_position.z);
    EXPECT_EQ(1, Fixes()[1].m_source);
    EXPECT_EQ(1, Fixes()[1].m_eventType);
    EXPECT_DOUBLE_EQ(1234.0, Fixes()[1].m_time);
}

// The fixed walk: every fix and every change of the check-point result is
// compared with the lines recorded from a known-good build, so a change of
// arithmetic order, of the filter, the matching or the step counter shows.
TEST_F(BeaconCheckPointEvaluationTest, FixedWalkGivesTheRecordedFixesBitForBit)
{
    // Each scan line lists exactly one beacon, the voted check point's, where an unfiltered
    // evaluation would list several. The vote moves from Gate1 to Gate3 at t 1003000, and that
    // scan's fix already uses Gate3's beacon, so the vote comes before the positioning.
    LaunchEval();
    // After t 1012000 no scan gives a fix until t 1057000. Meanwhile the "cp 0" lines show that
    // the text can change while the result is not valid, from Gate3 to Gate3_east, back to Gate3
    // and then to Lift. The steps from t 1053534 on go west at height 0, because a step keeps the
    // height of the last position. The fix at t 1057000, from the beacon at -86 dBm, sets the
    // height to 1 and makes Lift valid.
    const std::vector<std::string> expected = {
        "2 -1 2 0x1.d133333333333p+6 0x1.3f333ca31e7dap+5 0x0p+0 h 0x0p+0 t 1000000"
            " | 0x1.d133333333333p+6 0x1.3f333ca31e7dap+5 -0x1.3cp+6",
        "cp 1 {\"cp\":\"Gate1_north\",\"label\":\"0#1\"}",
        "1 0 1 0x1.d13334db79a06p+6 0x1.3f333c97c1979p+5 0x0p+0 h 0x1.6cp+6 t 1000167",
        "2 -1 2 0x1.d133348d75a86p+6 0x1.3f333c99d87a9p+5 0x0p+0 h 0x1.6dp+6 t 1001000"
            " | 0x1.d133333333333p+6 0x1.3f333ca31e7dap+5 -0x1.4p+6",
        "2 -1 2 0x1.d133346567085p+6 0x1.3f333c9aeb1dfp+5 0x0p+0 h 0x1.6dp+6 t 1002000"
            " | 0x1.d133333333333p+6 0x1.3f333ca31e7dap+5 -0x1.44p+6",
        "1 0 1 0x1.d133360dad75ap+6 0x1.3f333ca64800fp+5 0x0p+0 h 0x1.64p+6 t 1002284",
        "1 0 1 0x1.d13337b5f3e2fp+6 0x1.3f333c9aeb1afp+5 0x0p+0 h 0x1.6cp+6 t 1002850",
        "3 0 2 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 0x0p+0 h 0x1.6dp+6 t 1003000"
            " | 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 -0x1.0cp+6",
        "cp 1 {\"cp\":\"Gate3\",\"label\":\"0#3\"}",
        "1 0 1 0x1.d13365e0d529fp+6 0x1.3f333c97c1979p+5 0x0p+0 h 0x1.6cp+6 t 1003467",
        "2 -1 2 0x1.d133653f9b156p+6 0x1.3f333c9c12fd9p+5 0x0p+0 h 0x1.6dp+6 t 1004000"
            " | 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 -0x1.f8p+5",
        "1 0 1 0x1.d13366e7e1829p+6 0x1.3f333c90b6178p+5 0x0p+0 h 0x1.6cp+6 t 1004050",
        "1 0 1 0x1.d133689027efdp+6 0x1.3f333c8559315p+5 0x0p+0 h 0x1.6cp+6 t 1004567",
        "2 -1 2 0x1.d1336794a7778p+6 0x1.3f333c8c15878p+5 0x0p+0 h 0x1.6dp+6 t 1005000"
            " | 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 -0x1.d8p+5",
        "1 0 1 0x1.d133693cede4cp+6 0x1.3f333c80b8a17p+5 0x0p+0 h 0x1.6cp+6 t 1005017",
        "1 0 1 0x1.d1336ae53451fp+6 0x1.3f333c755bbb5p+5 0x0p+0 h 0x1.6cp+6 t 1005467",
        "1 0 1 0x1.d1336c8d7abf1p+6 0x1.3f333c69fed54p+5 0x0p+0 h 0x1.6cp+6 t 1005850",
        "2 -1 2 0x1.d1336b2567606p+6 0x1.3f333c73a391p+5 0x0p+0 h 0x1.6dp+6 t 1006000"
            " | 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 -0x1.f8p+5",
        "1 0 1 0x1.d1336ccdadcdap+6 0x1.3f333c7f00741p+5 0x0p+0 h 0x1.64p+6 t 1006317",
        "1 0 1 0x1.d1336e75f43afp+6 0x1.3f333c8a5d573p+5 0x0p+0 h 0x1.64p+6 t 1006784",
        "2 -1 2 0x1.d1336ca4a7b5ep+6 0x1.3f333c899ef61p+5 0x0p+0 h 0x1.6dp+6 t 1007000"
            " | 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 -0x1.0cp+6",
        "2 -1 2 0x1.d1336b3dd7e37p+6 0x1.3f333c9097837p+5 0x0p+0 h 0x1.6dp+6 t 1008000"
            " | 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 -0x1.18p+6",
        "1 0 1 0x1.d1336ce61e50ap+6 0x1.3f333c853a9d4p+5 0x0p+0 h 0x1.6cp+6 t 1008567",
        "2 -1 2 0x1.d1336ac9e19cep+6 0x1.3f333c90d0b86p+5 0x0p+0 h 0x1.6dp+6 t 1009000"
            " | 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 -0x1.24p+6",
        "1 0 1 0x1.d1336c72280a1p+6 0x1.3f333c8573d26p+5 0x0p+0 h 0x1.6cp+6 t 1009067",
        "1 0 1 0x1.d1336e1a6e775p+6 0x1.3f333c7a16ec4p+5 0x0p+0 h 0x1.6cp+6 t 1009500",
        "1 0 1 0x1.d1336fc2b4e48p+6 0x1.3f333c6eba063p+5 0x0p+0 h 0x1.6cp+6 t 1009900",
        "2 -1 2 0x1.d1336d3cf4e9ap+6 0x1.3f333c7b6b611p+5 0x0p+0 h 0x1.6dp+6 t 1010000"
            " | 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 -0x1.2cp+6",
        "1 0 1 0x1.d1336ee53b56ep+6 0x1.3f333c86c8444p+5 0x0p+0 h 0x1.64p+6 t 1010334",
        "1 0 1 0x1.d133708d81c43p+6 0x1.3f333c9225276p+5 0x0p+0 h 0x1.64p+6 t 1010800",
        "2 -1 2 0x1.d1336e096328p+6 0x1.3f333c9106bfap+5 0x0p+0 h 0x1.6dp+6 t 1011000"
            " | 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 -0x1.3p+6",
        "1 0 1 0x1.d1336fb1a9955p+6 0x1.3f333c9c63a2cp+5 0x0p+0 h 0x1.64p+6 t 1011317",
        "1 0 1 0x1.d1337159f0028p+6 0x1.3f333c9106bcbp+5 0x0p+0 h 0x1.6cp+6 t 1011934",
        "2 -1 2 0x1.d1336e91949e9p+6 0x1.3f333c99e580ep+5 0x0p+0 h 0x1.6dp+6 t 1012000"
            " | 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 -0x1.38p+6",
        "1 0 1 0x1.d1337039db0bep+6 0x1.3f333ca54264p+5 0x0p+0 h 0x1.64p+6 t 1012750",
        "1 0 1 0x1.d13371e221793p+6 0x1.3f333c99e57dfp+5 0x0p+0 h 0x1.6cp+6 t 1013167",
        "cp 0 {\"cp\":\"Gate3\",\"label\":\"0#3\"}",
        "cp 0 {\"cp\":\"Gate3_east\",\"label\":\"0#7\"}",
        "cp 0 {\"cp\":\"Gate3\",\"label\":\"0#4\"}",
        "1 0 1 0x1.d1337039db0bep+6 0x1.3f333ca542611p+5 0x0p+0 h 0x1.0fp+8 t 1053534",
        "1 0 1 0x1.d1336e91949e9p+6 0x1.3f333cb09f442p+5 0x0p+0 h 0x1.0fp+8 t 1053950",
        "cp 0 {\"cp\":\"Lift\",\"label\":\"0#4\"}",
        "1 0 1 0x1.d1336ce94e314p+6 0x1.3f333ca5425e1p+5 0x0p+0 h 0x1.0dp+8 t 1054384",
        "1 0 1 0x1.d1336b4107c3fp+6 0x1.3f333cb09f412p+5 0x0p+0 h 0x1.0fp+8 t 1054850",
        "1 0 1 0x1.d1336998c156ap+6 0x1.3f333ca5425bp+5 0x0p+0 h 0x1.0dp+8 t 1055317",
        "1 0 1 0x1.d13367f07ae93p+6 0x1.3f333cb09f3e3p+5 0x0p+0 h 0x1.0fp+8 t 1055884",
        "1 0 1 0x1.d1336648347bcp+6 0x1.3f333cbbfc213p+5 0x0p+0 h 0x1.0fp+8 t 1056534",
        "2 -1 2 0x1.d1336aa98d2cap+6 0x1.3f3339ada5756p+5 0x1p+0 h 0x1.0f4p+8 t 1057000"
            " | 0x1.d13388ebcc6c5p+6 0x1.3f3327243137bp+5 -0x1.58p+6",
        "cp 1 {\"cp\":\"Lift\",\"label\":\"0#4\"}",
        "1 0 1 0x1.d133690146c18p+6 0x1.3f3339b902587p+5 0x1p+0 h 0x1.0fp+8 t 1057084",
        "1 0 1 0x1.d133675900567p+6 0x1.3f3339c45f3b8p+5 0x1p+0 h 0x1.0fp+8 t 1057534",
        "2 -1 2 0x1.d1336c7a6cc82p+6 0x1.3f333672ac6c4p+5 0x1p+0 h 0x1.0f4p+8 t 1058000"
            " | 0x1.d13388ebcc6c5p+6 0x1.3f3327243137bp+5 -0x1.54p+6",
        "2 -1 2 0x1.d13370eef932cp+6 0x1.3f3333a4e2f2ap+5 0x1p+0 h 0x1.0f4p+8 t 1059000"
            " | 0x1.d13388ebcc6c5p+6 0x1.3f3327243137bp+5 -0x1.5p+6",
        "1 0 1 0x1.d1336f46b2cc6p+6 0x1.3f3333b03fd5bp+5 0x1p+0 h 0x1.0fp+8 t 1059817",
        "2 -1 2 0x1.d13374a8b0bc3p+6 0x1.3f3330a90cf6bp+5 0x1p+0 h 0x1.0f4p+8 t 1060000"
            " | 0x1.d13388ebcc6c5p+6 0x1.3f3327243137bp+5 -0x1.5p+6",
        "1 0 1 0x1.d13373006a583p+6 0x1.3f3330b469d9cp+5 0x1p+0 h 0x1.0fp+8 t 1060417",
        "2 -1 2 0x1.d13378f8cef6fp+6 0x1.3f332daf7ef2ap+5 0x1p+0 h 0x1.0f4p+8 t 1061000"
            " | 0x1.d13388ebcc6c5p+6 0x1.3f3327243137bp+5 -0x1.4cp+6",
        "1 0 1 0x1.d133775088952p+6 0x1.3f332dbadbd5dp+5 0x1p+0 h 0x1.0fp+8 t 1061034",
        "1 0 1 0x1.d13375a842336p+6 0x1.3f332dc638b8ep+5 0x1p+0 h 0x1.0fp+8 t 1061584",
        "2 -1 2 0x1.d1337b4cac231p+6 0x1.3f332b52c4a2p+5 0x1p+0 h 0x1.0f4p+8 t 1062000"
            " | 0x1.d13388ebcc6c5p+6 0x1.3f3327243137bp+5 -0x1.48p+6",
        "1 0 1 0x1.d13379a465c31p+6 0x1.3f332b5e21851p+5 0x1p+0 h 0x1.0fp+8 t 1062034",
        "1 0 1 0x1.d13377fc1f631p+6 0x1.3f332b697e683p+5 0x1p+0 h 0x1.0fp+8 t 1062467",
        "1 0 1 0x1.d1337653d9031p+6 0x1.3f332b74db4b5p+5 0x1p+0 h 0x1.0fp+8 t 1062884",
        "2 -1 2 0x1.d1337aed34ebfp+6 0x1.3f3329f24f0c3p+5 0x1p+0 h 0x1.0f4p+8 t 1063000"
            " | 0x1.d13388ebcc6c5p+6 0x1.3f3327243137bp+5 -0x1.44p+6",
    };
    // Steps start from the last fix, so one changed bit in a scan fix also shows in the lines
    // after it. Look at the first differing line for the cause, since later ones may merely carry
    // it on.
    sitepos_test::ExpectSameLines(expected, ReplayFixedWalk());
}
