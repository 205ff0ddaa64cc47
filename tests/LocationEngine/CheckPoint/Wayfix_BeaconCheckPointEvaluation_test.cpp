#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointEvaluation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LocationEngine/CheckPoint/Wayfix_ResultClassifier.h"
#include "LocationEngine/Wayfix_FloorDetermine.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "support/CheckPointEvaluationFixture.h"

using namespace tarvo;

namespace {

class BeaconCheckPointEvaluationTest : public sitepos_test::CheckPointEvaluationFixture {
protected:
    BeaconCheckPointEvaluation* Eval() { return static_cast<BeaconCheckPointEvaluation*>(m_eval); }
    void LaunchEval(bool withCheckPoints = true) { Launch(new BeaconCheckPointEvaluation(), withCheckPoints); }

    // Scans at a place; the result text after each.
    std::vector<std::string> ResultsAt(double east, double north, int count)
    {
        std::vector<std::string> results;
        for (int i = 0; i < count; ++i) {
            Advance(1000);
            ScanOnce(east, north, 0);
            results.push_back(Result());
        }
        return results;
    }

    bool ValidAfterUpdate()
    {
        EXPECT_EQ(0, m_eval->OnUpdate());
        return State()->GetLastCheckPointValid();
    }
};

} // namespace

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
    EXPECT_TRUE(ValidAfterUpdate());

    // At Gate3 (no Location) the vote holds Gate1 for three scans: 9:3, 9:6,
    // 9:9 (a tie goes to the smaller text); the fourth trims the oldest Gate1
    // away and Gate3 wins 12:8. Suffix and label follow the nearest check point.
    const std::string heldAtGate3 = "{\"cp\":\"Gate1\",\"label\":\"0#3\"}";
    const std::string atGate3 = "{\"cp\":\"Gate3\",\"label\":\"0#3\"}";
    EXPECT_EQ((std::vector<std::string>{heldAtGate3, heldAtGate3, heldAtGate3, atGate3}), ResultsAt(16.0, 1.0, 4));
    // While Gate1 held, Gate1's beacon (16 m away) was the only one positioning.
    const BeaconMarker gate1Beacon = [] {
        std::vector<BeaconScanInfo> one(1);
        one[0].m_beaconId = "A00000000001";
        one[0].m_rssi = -60;
        std::vector<BeaconMarker> markers;
        LocalizationHelper::MatchBeacon(one, markers, Vector3<double>());
        return markers.at(0);
    }();
    const LocalizationEventArgs& held = Fixes().at(5);
    ASSERT_EQ(1u, held.m_auxPoints.size());
    EXPECT_DOUBLE_EQ(gate1Beacon.m_x, held.m_auxPoints[0].x);
    EXPECT_DOUBLE_EQ(-83.0, held.m_auxPoints[0].z);

    // Every voted value was tallied: Gate1 six times, Gate3 once.
    EXPECT_EQ("{{\"Gate1\":0.857143},{\"Gate3\":0.142857}}", Eval()->Tracker().m_classifier->output());
}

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
    EXPECT_TRUE(ValidAfterUpdate());  // not more than the timeout yet
    // Far east only weak beacons are heard and none of Gate1: nothing is kept.
    const size_t fixes = Fixes().size();
    Advance(1);
    ScanOnce(100.0, 0.0, 0);
    EXPECT_EQ(fixes, Fixes().size());
    EXPECT_FALSE(ValidAfterUpdate());
    EXPECT_EQ("{\"cp\":\"Gate1_north\",\"label\":\"0#1\"}", Result());  // the text stays

    // A weak scan that still hears Gate1's beacon keeps it and counts.
    Config()->BLE_KALMAN_RESET_RSSI = -50;
    ScanOnce(8.0, 1.0, 0);
    EXPECT_EQ(fixes + 1, Fixes().size());
    EXPECT_TRUE(ValidAfterUpdate());

    Config()->CHECKPOINT_TIMEOUT = 500;
    Advance(501);
    EXPECT_FALSE(ValidAfterUpdate());
}

TEST_F(BeaconCheckPointEvaluationTest, ResetCheckPointForgetsOnlyTheVote)
{
    LaunchEval();
    ResultsAt(0.0, 1.0, 3);
    Eval()->resetCheckPoint();
    EXPECT_EQ("{\"cp\":\"Gate1_north\",\"label\":\"0#1\"}", Result());
    EXPECT_EQ("", Eval()->Tracker().m_vote->getCurrentValue());
    // The next decision starts from an empty history: Gate3 at once.
    EXPECT_EQ((std::vector<std::string>{"{\"cp\":\"Gate3\",\"label\":\"0#3\"}"}), ResultsAt(16.0, 1.0, 1));
}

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
    EXPECT_EQ(0, Fixes()[1].m_floor);
    EXPECT_DOUBLE_EQ(1.0, Fixes()[1].m_position.z);
    EXPECT_EQ(1, Fixes()[1].m_source);
    EXPECT_EQ(1, Fixes()[1].m_eventType);
    EXPECT_DOUBLE_EQ(1234.0, Fixes()[1].m_time);
}
