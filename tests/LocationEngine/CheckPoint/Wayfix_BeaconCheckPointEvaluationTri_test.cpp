#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointEvaluationTri.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LocationEngine/Wayfix_FloorDetermine.h"
#include "support/CheckPointEvaluationFixture.h"

using namespace tarvo;

namespace {

class BeaconCheckPointEvaluationTriTest : public sitepos_test::CheckPointEvaluationFixture {
protected:
    BeaconCheckPointEvaluationTri* Eval() { return static_cast<BeaconCheckPointEvaluationTri*>(m_eval); }
    void LaunchEval(bool withCheckPoints = true) { Launch(new BeaconCheckPointEvaluationTri(), withCheckPoints); }

    void ScanAfter(double ms, double east, double north)
    {
        Advance(ms);
        ScanOnce(east, north, 0);
    }

    bool ValidAfterUpdate()
    {
        EXPECT_EQ(0, m_eval->OnUpdate());
        return State()->GetLastCheckPointValid();
    }
};

} // namespace

TEST_F(BeaconCheckPointEvaluationTriTest, DecidesFromTheFixAndPositionsWithEveryBeacon)
{
    LaunchEval();
    EXPECT_EQ("BeaconCheckPointEvaluationTri", m_eval->GetExtensionName());
    ScanAfter(1000, 0.0, 1.0);
    ASSERT_EQ(1u, Fixes().size());
    EXPECT_EQ("{\"cp\":\"Gate1_north\",\"label\":\"0#1\"}", Result());
    EXPECT_TRUE(State()->GetLastCheckPointValid());
    EXPECT_LT(1u, Fixes()[0].m_auxPoints.size());  // nothing filtered out
    // The first decision of a window of 7 (minimum 3) stands on its own.
    EXPECT_EQ(3, Eval()->Tracker().m_vote->GetHisFloorSize());

    // Staying: the vote keeps its value, the history grows by 3 per strong decision.
    ScanAfter(1000, 0.0, 1.0);
    EXPECT_EQ("{\"cp\":\"Gate1_north\",\"label\":\"0#1\"}", Result());
    EXPECT_EQ(6, Eval()->Tracker().m_vote->GetHisFloorSize());
}

TEST_F(BeaconCheckPointEvaluationTriTest, CheckPointOfAnotherFloorCanWin)
{
    LaunchEval();
    // Beside the floor-1 check point "Lift" (28, -2.5) the first fix on floor
    // 0 is nearer to it than to any floor-0 check point.
    ScanAfter(1000, 29.0, 0.0);
    ASSERT_EQ(1u, Fixes().size());
    EXPECT_EQ(0.0, Fixes()[0].m_position.z);
    EXPECT_EQ("{\"cp\":\"Lift\",\"label\":\"0#4\"}", Result());
    // Lift's beacon was heard through the floor, weaker than the reset RSSI: weight 1.
    EXPECT_EQ(1, Eval()->Tracker().m_vote->GetHisFloorSize());
}

TEST_F(BeaconCheckPointEvaluationTriTest, StaleResultIsClearedByTheNextScanEvenAnEmptyOne)
{
    LaunchEval();
    ScanAfter(1000, 0.0, 1.0);
    ASSERT_NE("", Result());
    Advance(30000);
    EXPECT_TRUE(ValidAfterUpdate());
    std::vector<BeaconScanInfo> none;
    m_eval->OnBLEScanUpdated(none);
    EXPECT_NE("", Result());  // exactly 30000 ms is not stale yet

    Advance(1);
    EXPECT_FALSE(ValidAfterUpdate());
    m_eval->OnBLEScanUpdated(none);
    EXPECT_EQ("", Result());

    // The fixed 30 s hold whatever CHECKPOINT_TIMEOUT says.
    Config()->CHECKPOINT_TIMEOUT = 100;
    ScanAfter(0, 0.0, 1.0);
    Advance(1000);
    EXPECT_TRUE(ValidAfterUpdate());
}

TEST_F(BeaconCheckPointEvaluationTriTest, ScansWithoutAFixOrCandidateDecideNothing)
{
    LaunchEval();
    // Far east no check-point beacon is sighted within 30 m of the fix.
    ScanAfter(1000, 78.0, 1.0);
    ASSERT_EQ(1u, Fixes().size());
    EXPECT_EQ("", Result());
    EXPECT_EQ(0, Eval()->Tracker().m_vote->GetHisFloorSize());

    // Unknown beacons give no fix and so no decision.
    std::vector<BeaconScanInfo> unknown(1);
    unknown[0].m_beaconId = "FFFFFFFFFFFF";
    unknown[0].m_rssi = -50;
    m_eval->OnBLEScanUpdated(unknown);
    EXPECT_EQ(1u, Fixes().size());
}

TEST_F(BeaconCheckPointEvaluationTriTest, WithoutCheckPointsFixesComeAndTheResultStaysEmpty)
{
    LaunchEval(false);
    ScanAfter(1000, 0.0, 1.0);
    ScanAfter(1000, 16.0, 1.0);
    EXPECT_EQ(2u, Fixes().size());
    EXPECT_EQ("", Result());
}
