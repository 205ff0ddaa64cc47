/*
 * Drives the "ble_cp_tri" strategy directly, without the switching that normally picks it, and
 * checks its vote, its expiry and its result text. The fixture launches the whole evaluation, and
 * the strategy is then fetched from it by name. Launching does not start the strategy: tests call
 * OnStart themselves, and one leaves it out on purpose.
 */
#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointAlgrithmPositionResetPrioirty.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointEvaluationComplex.h"
#include "LocationEngine/Wayfix_FloorDetermine.h"
#include "support/CheckPointEvaluationFixture.h"

using namespace tarvo;

namespace {

class PositionStrategyTest : public sitepos_test::CheckPointEvaluationFixture {
protected:
    void LaunchStrategy(bool withCheckPoints = true)
    {
        Launch(new BeaconCheckPointEvaluationComplex(), withCheckPoints);
        m_strategy = static_cast<BeaconCheckPointEvaluationComplex*>(m_eval)->Algrithm("ble_cp_tri");
        ASSERT_NE(nullptr, m_strategy);
    }

    void ScanAfter(double ms, double east, double north)
    {
        Advance(ms);
        std::vector<BeaconScanInfo> scans = ScanAt(east, north, 0);
        EXPECT_EQ(0, m_strategy->OnBLEScanUpdated(scans));
    }

    int History() { return m_strategy->Tracker().m_vote->GetHisFloorSize(); }

    BeaconCheckPointAlgrithm* m_strategy = nullptr;
};

} // namespace

// One scan at this spot adds three entries to the vote, so two scans give 6. After the second
// OnStart the next scan leaves 3, not 9, because the old entries went first. OnStop empties the
// vote at once.
TEST_F(PositionStrategyTest, EveryStartEmptiesTheVoteAtTheNextScan)
{
    LaunchStrategy();
    EXPECT_EQ("ble_cp_tri", m_strategy->GetName());
    m_strategy->OnStart();
    EXPECT_TRUE(m_strategy->IsTimedOut());
    ScanAfter(1000, 0.0, 1.0);
    EXPECT_EQ("{\"cp\":\"Gate1_north\",\"algr\":\"ble_cp_tri\",\"label\":\"0#1\"}", Result());
    EXPECT_TRUE(State()->GetLastCheckPointValid());
    ScanAfter(1000, 0.0, 1.0);
    EXPECT_EQ(6, History());

    m_strategy->OnStart();
    ScanAfter(1000, 0.0, 1.0);
    EXPECT_EQ(3, History());
    m_strategy->OnStop();
    EXPECT_EQ(0, History());
    EXPECT_EQ(3u, Fixes().size());
}

TEST_F(PositionStrategyTest, ExpiryFollowsTheCheckPointTimeout)
{
    LaunchStrategy();
    m_strategy->OnStart();
    ScanAfter(1000, 0.0, 1.0);
    Config()->CHECKPOINT_TIMEOUT = 500;
    // The limit is inclusive: 500 ms after the scan the check point is still valid, and one more
    // millisecond ends it.
    Advance(500);
    m_strategy->OnUpdate();
    EXPECT_TRUE(State()->GetLastCheckPointValid());
    Advance(1);
    m_strategy->OnUpdate();
    EXPECT_FALSE(State()->GetLastCheckPointValid());
    EXPECT_TRUE(m_strategy->IsTimedOut());
    // The text is not withdrawn here; the next scan starts a new vote.
    EXPECT_NE("", Result());
    ScanAfter(0, 0.0, 1.0);
    EXPECT_EQ(3, History());
}

TEST_F(PositionStrategyTest, WithoutCheckPointsNoTextIsWritten)
{
    LaunchStrategy(false);
    m_strategy->OnStart();
    ScanAfter(1000, 0.0, 1.0);
    EXPECT_EQ(1u, Fixes().size());
    EXPECT_EQ("", Result());
}

TEST_F(PositionStrategyTest, AStrategyThatWasNeverStartedSeesNoCheckPoints)
{
    LaunchStrategy();
    // Positioning works without OnStart, so a fix still arrives; just the check-point text stays
    // empty.
    ScanAfter(1000, 0.0, 1.0);
    EXPECT_EQ(1u, Fixes().size());
    EXPECT_EQ("", Result());
}
