/*
 * Checks the check-point evaluation that computes a fix from all matched beacons and then picks
 * the check point by that fix. Each test launches the class in the shared fixture, moves the
 * fixture's clock by hand, feeds scans taken at a place given in metres east and north, and reads
 * back the fixes, the result text and the validity flag. The size of the vote history is read as
 * well, because it shows how much weight a decision carried. The last test replays a longer walk
 * over two floors and compares its output with stored lines.
 */
#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointEvaluationTri.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LocationEngine/Wayfix_FloorDetermine.h"
#include "support/CheckPointEvaluationFixture.h"
#include "support/ReplayLines.h"

using namespace tarvo;

namespace {

// Gtest builds a new fixture object for each TEST_F, so a test must do its own launch and cannot
// count on fixes or votes that another test left in the fixture.
class BeaconCheckPointEvaluationTriTest : public sitepos_test::CheckPointEvaluationFixture {
protected:
    // The static_cast makes no runtime check. It holds because LaunchEval() puts an object of
    // exactly this class into the fixture, so call that first. The cast is needed to reach
    // Tracker() and its vote.
    BeaconCheckPointEvaluationTri* Eval() { return static_cast<BeaconCheckPointEvaluationTri*>(m_eval); }
    // Passing false launches the same class with no check points loaded, which separates
    // positioning from the check-point decision.
    void LaunchEval(bool withCheckPoints = true) { Launch(new BeaconCheckPointEvaluationTri(), withCheckPoints); }

    // The clock moves before the scan, so the scan is evaluated at the new time and ms is the gap
    // since the previous event. With ms = 0 the scan comes at the current time.
    void ScanAfter(double ms, double east, double north)
    {
        Advance(ms);
        ScanOnce(east, north, 0);
    }

    // OnUpdate() runs before the flag is read because that call weighs the time passed since
    // Advance(); the flag on its own would still show the state of the last call. A non-zero
    // return is reported through EXPECT_EQ, but the flag is returned all the same.
    bool ValidAfterUpdate()
    {
        EXPECT_EQ(0, m_eval->OnUpdate());
        return State()->GetLastCheckPointValid();
    }
};

} // namespace

// Two equal scans at one place show that a first decision is reported at once and that a repeated
// one changes the history but not the text.
TEST_F(BeaconCheckPointEvaluationTriTest, DecidesFromTheFixAndPositionsWithEveryBeacon)
{
    LaunchEval();
    EXPECT_EQ("BeaconCheckPointEvaluationTri", m_eval->GetExtensionName());
    ScanAfter(1000, 0.0, 1.0);
    // ASSERT ends the test here if the fix did not come, since reading Fixes()[0] from an empty
    // list further down would be undefined behaviour.
    ASSERT_EQ(1u, Fixes().size());
    EXPECT_EQ("{\"cp\":\"Gate1_north\",\"label\":\"0#1\"}", Result());
    EXPECT_TRUE(State()->GetLastCheckPointValid());
    // More than one auxiliary point means that beacons other than the chosen check point's took
    // part in the fix. A filter on the decided check point would leave fewer.
    EXPECT_LT(1u, Fixes()[0].m_auxPoints.size());  // nothing filtered out
    // The first decision of a window of 7 (minimum 3) stands on its own.
    EXPECT_EQ(3, Eval()->Tracker().m_vote->GetHisFloorSize());

    // Staying: the vote keeps its value, the history grows by 3 per strong decision.
    ScanAfter(1000, 0.0, 1.0);
    EXPECT_EQ("{\"cp\":\"Gate1_north\",\"label\":\"0#1\"}", Result());
    // 3 + 3 = 6 still fits the window of 7, so both decisions are counted in full and nothing has
    // been trimmed.
    EXPECT_EQ(6, Eval()->Tracker().m_vote->GetHisFloorSize());
}

// The check point is matched by distance from the fix and not by floor. The scan at (29, 0) lies
// about 2.7 m from Lift at (28, -2.5), which is enough for Lift to win although it belongs to
// floor 1.
TEST_F(BeaconCheckPointEvaluationTriTest, CheckPointOfAnotherFloorCanWin)
{
    LaunchEval();
    // Beside the floor-1 check point "Lift" (28, -2.5) the first fix on floor
    // 0 is nearer to it than to any floor-0 check point.
    ScanAfter(1000, 29.0, 0.0);
    ASSERT_EQ(1u, Fixes().size());
    // The height stays 0: choosing a check point of another floor must not carry the fix over to
    // that floor.
    EXPECT_EQ(0.0, Fixes()[0].m_position.z);
    EXPECT_EQ("{\"cp\":\"Lift\",\"label\":\"0#4\"}", Result());
    // Lift's beacon was heard through the floor, weaker than the reset RSSI: weight 1.
    EXPECT_EQ(1, Eval()->Tracker().m_vote->GetHisFloorSize());
}

// The limit is exclusive: a result aged exactly 30000 ms is still valid, and at 30001 ms it is
// not. Losing validity and losing the text are two steps, the first done by OnUpdate() and the
// second by the next scan, so a reader of the text has to look at the flag too.
TEST_F(BeaconCheckPointEvaluationTriTest, StaleResultIsClearedByTheNextScanEvenAnEmptyOne)
{
    LaunchEval();
    ScanAfter(1000, 0.0, 1.0);
    ASSERT_NE("", Result());
    Advance(30000);
    EXPECT_TRUE(ValidAfterUpdate());
    std::vector<BeaconScanInfo> none;
    // An empty scan brings no fix and no decision, so whatever it does to the text comes from the
    // age check alone.
    m_eval->OnBLEScanUpdated(none);
    EXPECT_NE("", Result());  // exactly 30000 ms is not stale yet

    // One more millisecond makes the age 30001 ms and crosses the limit. Neither empty scan
    // renewed the time, otherwise the result would still count as fresh here.
    Advance(1);
    EXPECT_FALSE(ValidAfterUpdate());
    m_eval->OnBLEScanUpdated(none);
    EXPECT_EQ("", Result());

    // The fixed 30 s hold whatever CHECKPOINT_TIMEOUT says.
    Config()->CHECKPOINT_TIMEOUT = 100;
    // The new scan makes the result valid again. The 1000 ms that follow are ten times the
    // configured 100, so the flag would drop here if this class used CHECKPOINT_TIMEOUT.
    ScanAfter(0, 0.0, 1.0);
    Advance(1000);
    EXPECT_TRUE(ValidAfterUpdate());
}

// A fix and a decision are separate outcomes. The first part gives a fix without a decision, the
// second gives neither.
TEST_F(BeaconCheckPointEvaluationTriTest, ScansWithoutAFixOrCandidateDecideNothing)
{
    LaunchEval();
    // Far east no check-point beacon is sighted within 30 m of the fix.
    ScanAfter(1000, 78.0, 1.0);
    ASSERT_EQ(1u, Fixes().size());
    EXPECT_EQ("", Result());
    // The size 0 shows that a fix without a candidate adds no empty vote, which would otherwise
    // count against later decisions.
    EXPECT_EQ(0, Eval()->Tracker().m_vote->GetHisFloorSize());

    // Unknown beacons give no fix and so no decision.
    std::vector<BeaconScanInfo> unknown(1);
    // The id matches no beacon of the map. The strong -50 dBm rules out weakness as the cause, so
    // the missing fix comes from the failed match.
    unknown[0].m_beaconId = "FFFFFFFFFFFF";
    unknown[0].m_rssi = -50;
    m_eval->OnBLEScanUpdated(unknown);
    // The count is still 1 from the scan at 78 m east, so the unknown beacon added nothing.
    EXPECT_EQ(1u, Fixes().size());
}

// The place (0, 1) gives Gate1_north when check points are loaded, so the empty text here comes
// from their absence and not from a weak scan.
TEST_F(BeaconCheckPointEvaluationTriTest, WithoutCheckPointsFixesComeAndTheResultStaysEmpty)
{
    LaunchEval(false);
    ScanAfter(1000, 0.0, 1.0);
    ScanAfter(1000, 16.0, 1.0);
    EXPECT_EQ(2u, Fixes().size());
    EXPECT_EQ("", Result());
}

// The fixed walk: every fix and every change of the check-point result is
// compared with the lines recorded from a known-good build, so a change of
// arithmetic order, of the filter, the matching or the step counter shows.
TEST_F(BeaconCheckPointEvaluationTriTest, FixedWalkGivesTheRecordedFixesBitForBit)
{
    // The walk begins at t 1000000 on floor 0, heading about 91 degrees, with a beacon fix each
    // second and step fixes in between. No fix comes between t 1013167 and t 1049000. That gap of
    // 35833 ms exceeds the 30 s limit, so the list shows "cp 0" with the old Gate3 text and then
    // "cp 0" with an empty one. From t 1051000 the height is 1 and other beacon positions appear,
    // and the later steps head about 271 degrees, back west.
    LaunchEval();
    // A "cp" line holds the validity flag and the result text. A fix line has the floor member as
    // its second number, then longitude, latitude and height, the heading after h, the time in ms
    // after t, and a beacon position with its signal strength after each bar. Hexadecimal floats
    // lose no bits: -0x1.0cp+6 is -1.046875 times 64, or -67. Lines starting with 1 are steps and
    // list no beacons. In those starting with 3 the fix equals the first beacon listed; in those
    // starting with 2 the floor member is -1.
    const std::vector<std::string> expected = {
        "3 0 2 0x1.d1334b945308cp+6 0x1.3f333ebbfd71bp+5 0x0p+0 h 0x0p+0 t 1000000"
            " | 0x1.d1334b945308cp+6 0x1.3f333ebbfd71bp+5 -0x1.0cp+6"
            " | 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 -0x1.2cp+6"
            " | 0x1.d133333333333p+6 0x1.3f333ca31e7dap+5 -0x1.3cp+6"
            " | 0x1.d133708aac96dp+6 0x1.3f3327243137bp+5 0x1.4p+6"
            " | 0x1.d1337cdcca70dp+6 0x1.3f333ebbfd71bp+5 -0x1.48p+6"
            " | 0x1.d1331a8ef77f2p+6 0x1.3f33333333333p+5 -0x1.5p+6"
            " | 0x1.d133953dea466p+6 0x1.3f333ca31e7dap+5 -0x1.58p+6",
        "cp 1 {\"cp\":\"Gate1_north\",\"label\":\"0#1\"}",
        "1 0 1 0x1.d1334d3c9977ap+6 0x1.3f333eb0a08bbp+5 0x0p+0 h 0x1.6cp+6 t 1000167",
        "2 -1 2 0x1.d13355084e32fp+6 0x1.3f333d1712fb6p+5 0x0p+0 h 0x1.6dp+6 t 1001000"
            " | 0x1.d1334b945308cp+6 0x1.3f333ebbfd71bp+5 -0x1.18p+6"
            " | 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 -0x1.24p+6"
            " | 0x1.d133708aac96dp+6 0x1.3f3327243137bp+5 0x1.3cp+6"
            " | 0x1.d133333333333p+6 0x1.3f333ca31e7dap+5 -0x1.4p+6"
            " | 0x1.d1337cdcca70dp+6 0x1.3f333ebbfd71bp+5 -0x1.44p+6"
            " | 0x1.d133953dea466p+6 0x1.3f333ca31e7dap+5 -0x1.54p+6",
        "cp 1 {\"cp\":\"Gate3\",\"label\":\"0#3\"}",
        "2 -1 2 0x1.d1335af350a1cp+6 0x1.3f333bdaba5a8p+5 0x0p+0 h 0x1.6dp+6 t 1002000"
            " | 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 -0x1.18p+6"
            " | 0x1.d1334b945308cp+6 0x1.3f333ebbfd71bp+5 -0x1.2p+6"
            " | 0x1.d133708aac96dp+6 0x1.3f3327243137bp+5 0x1.34p+6"
            " | 0x1.d1337cdcca70dp+6 0x1.3f333ebbfd71bp+5 -0x1.4p+6"
            " | 0x1.d133333333333p+6 0x1.3f333ca31e7dap+5 -0x1.44p+6"
            " | 0x1.d133953dea466p+6 0x1.3f333ca31e7dap+5 -0x1.54p+6",
        "1 0 1 0x1.d1335c9b970e8p+6 0x1.3f333be6173d7p+5 0x0p+0 h 0x1.64p+6 t 1002284",
        "1 0 1 0x1.d1335e43dd7b5p+6 0x1.3f333bdaba576p+5 0x0p+0 h 0x1.6cp+6 t 1002850",
        "2 -1 2 0x1.d13360e61bcccp+6 0x1.3f333aae4a779p+5 0x0p+0 h 0x1.6dp+6 t 1003000"
            " | 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 -0x1.0cp+6"
            " | 0x1.d1334b945308cp+6 0x1.3f333ebbfd71bp+5 -0x1.28p+6"
            " | 0x1.d133708aac96dp+6 0x1.3f3327243137bp+5 0x1.3p+6"
            " | 0x1.d1337cdcca70dp+6 0x1.3f333ebbfd71bp+5 -0x1.3cp+6"
            " | 0x1.d133333333333p+6 0x1.3f333ca31e7dap+5 -0x1.48p+6"
            " | 0x1.d133953dea466p+6 0x1.3f333ca31e7dap+5 -0x1.5p+6"
            " | 0x1.d1331a8ef77f2p+6 0x1.3f33333333333p+5 -0x1.58p+6",
        "1 0 1 0x1.d133628e62388p+6 0x1.3f333aa2ed918p+5 0x0p+0 h 0x1.6cp+6 t 1003467",
        "2 -1 2 0x1.d133634d9f026p+6 0x1.3f3339e0a785cp+5 0x0p+0 h 0x1.6dp+6 t 1004000"
            " | 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 -0x1.f8p+5"
            " | 0x1.d133708aac96dp+6 0x1.3f3327243137bp+5 0x1.2cp+6"
            " | 0x1.d1334b945308cp+6 0x1.3f333ebbfd71bp+5 -0x1.3p+6"
            " | 0x1.d1337cdcca70dp+6 0x1.3f333ebbfd71bp+5 -0x1.38p+6"
            " | 0x1.d133333333333p+6 0x1.3f333ca31e7dap+5 -0x1.48p+6"
            " | 0x1.d133953dea466p+6 0x1.3f333ca31e7dap+5 -0x1.5p+6"
            " | 0x1.d1331a8ef77f2p+6 0x1.3f33333333333p+5 -0x1.58p+6",
        "1 0 1 0x1.d13364f5e56d9p+6 0x1.3f3339d54a9fbp+5 0x0p+0 h 0x1.6cp+6 t 1004050",
        "1 0 1 0x1.d133669e2bd8bp+6 0x1.3f3339c9edb98p+5 0x0p+0 h 0x1.6cp+6 t 1004567",
        "3 0 2 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 0x0p+0 h 0x1.6dp+6 t 1005000"
            " | 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 -0x1.d8p+5"
            " | 0x1.d133708aac96dp+6 0x1.3f3327243137bp+5 0x1.28p+6"
            " | 0x1.d1334b945308cp+6 0x1.3f333ebbfd71bp+5 -0x1.34p+6"
            " | 0x1.d133333333333p+6 0x1.3f333ca31e7dap+5 -0x1.4cp+6",
        "1 0 1 0x1.d13365e0d529fp+6 0x1.3f333c97c1979p+5 0x0p+0 h 0x1.6cp+6 t 1005017",
        "1 0 1 0x1.d13367891b973p+6 0x1.3f333c8c64b17p+5 0x0p+0 h 0x1.6cp+6 t 1005467",
        "1 0 1 0x1.d133693162046p+6 0x1.3f333c8107cb5p+5 0x0p+0 h 0x1.6cp+6 t 1005850",
        "2 -1 2 0x1.d1336a180ab1ap+6 0x1.3f333c0894672p+5 0x0p+0 h 0x1.6dp+6 t 1006000"
            " | 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 -0x1.f8p+5"
            " | 0x1.d133708aac96dp+6 0x1.3f3327243137bp+5 0x1.2p+6"
            " | 0x1.d1337cdcca70dp+6 0x1.3f333ebbfd71bp+5 -0x1.3p+6"
            " | 0x1.d1334b945308cp+6 0x1.3f333ebbfd71bp+5 -0x1.38p+6"
            " | 0x1.d133953dea466p+6 0x1.3f333ca31e7dap+5 -0x1.48p+6"
            " | 0x1.d133333333333p+6 0x1.3f333ca31e7dap+5 -0x1.5p+6"
            " | 0x1.d133ade225fa6p+6 0x1.3f333ebbfd71bp+5 -0x1.58p+6",
        "1 0 1 0x1.d1336bc0511e8p+6 0x1.3f333c13f14a3p+5 0x0p+0 h 0x1.64p+6 t 1006317",
        "1 0 1 0x1.d1336d68978b7p+6 0x1.3f333c1f4e2d4p+5 0x0p+0 h 0x1.64p+6 t 1006784",
        "2 -1 2 0x1.d1336e5d0090fp+6 0x1.3f333b8fa3e13p+5 0x0p+0 h 0x1.6dp+6 t 1007000"
            " | 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 -0x1.0cp+6"
            " | 0x1.d133708aac96dp+6 0x1.3f3327243137bp+5 0x1.1cp+6"
            " | 0x1.d1337cdcca70dp+6 0x1.3f333ebbfd71bp+5 -0x1.28p+6"
            " | 0x1.d1334b945308cp+6 0x1.3f333ebbfd71bp+5 -0x1.3cp+6"
            " | 0x1.d133953dea466p+6 0x1.3f333ca31e7dap+5 -0x1.48p+6"
            " | 0x1.d133333333333p+6 0x1.3f333ca31e7dap+5 -0x1.5p+6"
            " | 0x1.d133ade225fa6p+6 0x1.3f333ebbfd71bp+5 -0x1.58p+6",
        "2 -1 2 0x1.d1336d97cfaf5p+6 0x1.3f333bd3d02d3p+5 0x0p+0 h 0x1.6dp+6 t 1008000"
            " | 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 -0x1.18p+6"
            " | 0x1.d1337cdcca70dp+6 0x1.3f333ebbfd71bp+5 -0x1.2p+6"
            " | 0x1.d1334b945308cp+6 0x1.3f333ebbfd71bp+5 -0x1.4p+6"
            " | 0x1.d133953dea466p+6 0x1.3f333ca31e7dap+5 -0x1.44p+6"
            " | 0x1.d133333333333p+6 0x1.3f333ca31e7dap+5 -0x1.54p+6",
        "1 0 1 0x1.d1336f40161bfp+6 0x1.3f333bc87347p+5 0x0p+0 h 0x1.6cp+6 t 1008567",
        "2 -1 2 0x1.d1336dde4b465p+6 0x1.3f333c158725ep+5 0x0p+0 h 0x1.6dp+6 t 1009000"
            " | 0x1.d1337cdcca70dp+6 0x1.3f333ebbfd71bp+5 -0x1.18p+6"
            " | 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 -0x1.24p+6"
            " | 0x1.d133953dea466p+6 0x1.3f333ca31e7dap+5 -0x1.4p+6"
            " | 0x1.d1334b945308cp+6 0x1.3f333ebbfd71bp+5 -0x1.44p+6"
            " | 0x1.d133333333333p+6 0x1.3f333ca31e7dap+5 -0x1.54p+6",
        "1 0 1 0x1.d1336f8691b33p+6 0x1.3f333c0a2a3fcp+5 0x0p+0 h 0x1.6cp+6 t 1009067",
        "1 0 1 0x1.d133712ed81ffp+6 0x1.3f333bfecd59ap+5 0x0p+0 h 0x1.6cp+6 t 1009500",
        "1 0 1 0x1.d13372d71e8cbp+6 0x1.3f333bf370738p+5 0x0p+0 h 0x1.6cp+6 t 1009900",
        "3 0 2 0x1.d1337cdcca70dp+6 0x1.3f333ebbfd71bp+5 0x0p+0 h 0x1.6dp+6 t 1010000"
            " | 0x1.d1337cdcca70dp+6 0x1.3f333ebbfd71bp+5 -0x1.0cp+6"
            " | 0x1.d133708aac96dp+6 0x1.3f3327243137bp+5 0x1.1cp+6"
            " | 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 -0x1.2cp+6"
            " | 0x1.d133953dea466p+6 0x1.3f333ca31e7dap+5 -0x1.3cp+6"
            " | 0x1.d1334b945308cp+6 0x1.3f333ebbfd71bp+5 -0x1.48p+6"
            " | 0x1.d133ade225fa6p+6 0x1.3f333ebbfd71bp+5 -0x1.5p+6"
            " | 0x1.d133333333333p+6 0x1.3f333ca31e7dap+5 -0x1.58p+6",
        "1 0 1 0x1.d1337e8510dfep+6 0x1.3f333ec75a54ep+5 0x0p+0 h 0x1.64p+6 t 1010334",
        "1 0 1 0x1.d133802d574eep+6 0x1.3f333ed2b737fp+5 0x0p+0 h 0x1.64p+6 t 1010800",
        "2 -1 2 0x1.d1337d35b8f19p+6 0x1.3f333debb4d26p+5 0x0p+0 h 0x1.6dp+6 t 1011000"
            " | 0x1.d1337cdcca70dp+6 0x1.3f333ebbfd71bp+5 -0x1p+6"
            " | 0x1.d133708aac96dp+6 0x1.3f3327243137bp+5 0x1.24p+6"
            " | 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 -0x1.3p+6"
            " | 0x1.d133953dea466p+6 0x1.3f333ca31e7dap+5 -0x1.38p+6"
            " | 0x1.d1334b945308cp+6 0x1.3f333ebbfd71bp+5 -0x1.4cp+6"
            " | 0x1.d133ade225fa6p+6 0x1.3f333ebbfd71bp+5 -0x1.5p+6"
            " | 0x1.d133333333333p+6 0x1.3f333ca31e7dap+5 -0x1.58p+6",
        "1 0 1 0x1.d1337eddff5ffp+6 0x1.3f333df711b58p+5 0x0p+0 h 0x1.64p+6 t 1011317",
        "1 0 1 0x1.d133808645ce4p+6 0x1.3f333debb4cf6p+5 0x0p+0 h 0x1.6cp+6 t 1011934",
        "2 -1 2 0x1.d1337f6f0282ap+6 0x1.3f333cebe3c29p+5 0x0p+0 h 0x1.6dp+6 t 1012000"
            " | 0x1.d1337cdcca70dp+6 0x1.3f333ebbfd71bp+5 -0x1.f8p+5"
            " | 0x1.d133708aac96dp+6 0x1.3f3327243137bp+5 0x1.28p+6"
            " | 0x1.d133953dea466p+6 0x1.3f333ca31e7dap+5 -0x1.34p+6"
            " | 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 -0x1.38p+6"
            " | 0x1.d1334b945308cp+6 0x1.3f333ebbfd71bp+5 -0x1.4cp+6"
            " | 0x1.d133c68661ae7p+6 0x1.3f333ca31e7dap+5 -0x1.58p+6",
        "1 0 1 0x1.d133811748f03p+6 0x1.3f333cf740a5bp+5 0x0p+0 h 0x1.64p+6 t 1012750",
        "1 0 1 0x1.d13382bf8f5dbp+6 0x1.3f333cebe3bf7p+5 0x0p+0 h 0x1.6cp+6 t 1013167",
        "cp 0 {\"cp\":\"Gate3\",\"label\":\"0#3\"}",
        "cp 0 ",
        "3 0 2 0x1.d133dc054ef46p+6 0x1.3f33293d102bcp+5 0x0p+0 h 0x1.6dp+6 t 1049000"
            " | 0x1.d133dc054ef46p+6 0x1.3f33293d102bcp+5 -0x1.d8p+5"
            " | 0x1.d133c68661ae7p+6 0x1.3f333ca31e7dap+5 -0x1.34p+6"
            " | 0x1.d133ade225fa6p+6 0x1.3f333ebbfd71bp+5 -0x1.4cp+6"
            " | 0x1.d133953dea466p+6 0x1.3f333ca31e7dap+5 -0x1.58p+6",
        "cp 1 {\"cp\":\"Gate3_east\",\"label\":\"0#7\"}",
        "2 -1 2 0x1.d133db224065ep+6 0x1.3f3329a4d3198p+5 0x0p+0 h 0x1.6dp+6 t 1050000"
            " | 0x1.d133dc054ef46p+6 0x1.3f33293d102bcp+5 -0x1.d8p+5"
            " | 0x1.d133c68661ae7p+6 0x1.3f333ca31e7dap+5 -0x1.34p+6"
            " | 0x1.d133ade225fa6p+6 0x1.3f333ebbfd71bp+5 -0x1.4cp+6"
            " | 0x1.d133953dea466p+6 0x1.3f333ca31e7dap+5 -0x1.58p+6",
        "2 -1 2 0x1.d133da17524adp+6 0x1.3f3329ade368fp+5 0x1p+0 h 0x1.6dp+6 t 1051000"
            " | 0x1.d133e20ccff22p+6 0x1.3f333a0407cc8p+5 -0x1.a8p+5"
            " | 0x1.d133ba3443d47p+6 0x1.3f3327243137bp+5 -0x1.48p+6"
            " | 0x1.d133a19008206p+6 0x1.3f33293d102bcp+5 -0x1.58p+6",
        "2 -1 2 0x1.d133d8f1ade93p+6 0x1.3f3329b309a4cp+5 0x1p+0 h 0x1.6dp+6 t 1052000"
            " | 0x1.d133e20ccff22p+6 0x1.3f333a0407cc8p+5 -0x1.a8p+5"
            " | 0x1.d133ba3443d47p+6 0x1.3f3327243137bp+5 -0x1.48p+6"
            " | 0x1.d133a19008206p+6 0x1.3f33293d102bcp+5 -0x1.58p+6",
        "2 -1 2 0x1.d133d7b76647cp+6 0x1.3f3329b4dcfbap+5 0x1p+0 h 0x1.6dp+6 t 1053000"
            " | 0x1.d133e20ccff22p+6 0x1.3f333a0407cc8p+5 -0x1.a8p+5"
            " | 0x1.d133ba3443d47p+6 0x1.3f3327243137bp+5 -0x1.48p+6"
            " | 0x1.d133a19008206p+6 0x1.3f33293d102bcp+5 -0x1.58p+6",
        "1 0 1 0x1.d133d60f1fe92p+6 0x1.3f3329c039deap+5 0x1p+0 h 0x1.0fp+8 t 1053534",
        "1 0 1 0x1.d133d466d98a5p+6 0x1.3f3329cb96c1bp+5 0x1p+0 h 0x1.0fp+8 t 1053950",
        "3 1 2 0x1.d133e20ccff22p+6 0x1.3f333a0407cc8p+5 0x1p+0 h 0x1.0f4p+8 t 1054000"
            " | 0x1.d133e20ccff22p+6 0x1.3f333a0407cc8p+5 -0x1.14p+6"
            " | 0x1.d133a19008206p+6 0x1.3f33293d102bcp+5 -0x1.5p+6",
        "1 0 1 0x1.d133e0648986dp+6 0x1.3f3339f8aae66p+5 0x1p+0 h 0x1.0dp+8 t 1054384",
        "1 0 1 0x1.d133debc431b8p+6 0x1.3f333a0407c97p+5 0x1p+0 h 0x1.0fp+8 t 1054850",
        "2 -1 2 0x1.d133d8552501ep+6 0x1.3f3337796e35bp+5 0x1p+0 h 0x1.0f4p+8 t 1055000"
            " | 0x1.d133e20ccff22p+6 0x1.3f333a0407cc8p+5 -0x1.2p+6"
            " | 0x1.d133ba3443d47p+6 0x1.3f3327243137bp+5 -0x1.38p+6"
            " | 0x1.d133a19008206p+6 0x1.3f33293d102bcp+5 -0x1.5p+6",
        "1 0 1 0x1.d133d6acde989p+6 0x1.3f33376e114fap+5 0x1p+0 h 0x1.0dp+8 t 1055317",
        "1 0 1 0x1.d133d504982f5p+6 0x1.3f3337796e32cp+5 0x1p+0 h 0x1.0fp+8 t 1055884",
        "2 -1 2 0x1.d133cdf4f2bcfp+6 0x1.3f3334b8be152p+5 0x1p+0 h 0x1.0f4p+8 t 1056000"
            " | 0x1.d133e20ccff22p+6 0x1.3f333a0407cc8p+5 -0x1.2cp+6"
            " | 0x1.d133ba3443d47p+6 0x1.3f3327243137bp+5 -0x1.34p+6"
            " | 0x1.d133a19008206p+6 0x1.3f33293d102bcp+5 -0x1.4cp+6",
        "1 0 1 0x1.d133cc4cac55ap+6 0x1.3f3334c41af83p+5 0x1p+0 h 0x1.0fp+8 t 1056534",
        "2 -1 2 0x1.d133c4873093fp+6 0x1.3f3332155ad1bp+5 0x1p+0 h 0x1.0f4p+8 t 1057000"
            " | 0x1.d133ba3443d47p+6 0x1.3f3327243137bp+5 -0x1.2cp+6"
            " | 0x1.d133e20ccff22p+6 0x1.3f333a0407cc8p+5 -0x1.34p+6"
            " | 0x1.d13388ebcc6c5p+6 0x1.3f3327243137bp+5 -0x1.58p+6",
        "cp 1 {\"cp\":\"Desk7_east\",\"label\":\"0#7\"}",
        "1 0 1 0x1.d133c2deea2edp+6 0x1.3f333220b7b4dp+5 0x1p+0 h 0x1.0fp+8 t 1057084",
        "1 0 1 0x1.d133c136a3c99p+6 0x1.3f33322c1498p+5 0x1p+0 h 0x1.0fp+8 t 1057534",
        "2 -1 2 0x1.d133ba50ba622p+6 0x1.3f332fc7c901ep+5 0x1p+0 h 0x1.0f4p+8 t 1058000"
            " | 0x1.d133ba3443d47p+6 0x1.3f3327243137bp+5 -0x1.2p+6"
            " | 0x1.d133e20ccff22p+6 0x1.3f333a0407cc8p+5 -0x1.38p+6"
            " | 0x1.d133a19008206p+6 0x1.3f33293d102bcp+5 -0x1.44p+6"
            " | 0x1.d13388ebcc6c5p+6 0x1.3f3327243137bp+5 -0x1.54p+6",
        "2 -1 2 0x1.d133b42c713cep+6 0x1.3f332dc02f2c8p+5 0x1p+0 h 0x1.0f4p+8 t 1059000"
            " | 0x1.d133ba3443d47p+6 0x1.3f3327243137bp+5 -0x1.18p+6"
            " | 0x1.d133a19008206p+6 0x1.3f33293d102bcp+5 -0x1.3cp+6"
            " | 0x1.d133e20ccff22p+6 0x1.3f333a0407cc8p+5 -0x1.4p+6"
            " | 0x1.d13388ebcc6c5p+6 0x1.3f3327243137bp+5 -0x1.5p+6",
        "1 0 1 0x1.d133b2842adb1p+6 0x1.3f332dcb8c0fap+5 0x1p+0 h 0x1.0fp+8 t 1059817",
        "3 1 2 0x1.d133ba3443d47p+6 0x1.3f3327243137bp+5 0x1p+0 h 0x1.0f4p+8 t 1060000"
            " | 0x1.d133ba3443d47p+6 0x1.3f3327243137bp+5 -0x1.0cp+6"
            " | 0x1.d133a19008206p+6 0x1.3f33293d102bcp+5 -0x1.38p+6"
            " | 0x1.d133e20ccff22p+6 0x1.3f333a0407cc8p+5 -0x1.44p+6"
            " | 0x1.d13388ebcc6c5p+6 0x1.3f3327243137bp+5 -0x1.5p+6",
        "1 0 1 0x1.d133b88bfd77cp+6 0x1.3f33272f8e1acp+5 0x1p+0 h 0x1.0fp+8 t 1060417",
        "2 -1 2 0x1.d133b52ad98b4p+6 0x1.3f33274c494bcp+5 0x1p+0 h 0x1.0f4p+8 t 1061000"
            " | 0x1.d133ba3443d47p+6 0x1.3f3327243137bp+5 -0x1.0cp+6"
            " | 0x1.d133a19008206p+6 0x1.3f33293d102bcp+5 -0x1.3p+6"
            " | 0x1.d133e20ccff22p+6 0x1.3f333a0407cc8p+5 -0x1.48p+6"
            " | 0x1.d13388ebcc6c5p+6 0x1.3f3327243137bp+5 -0x1.4cp+6",
        "cp 1 {\"cp\":\"Desk7\",\"label\":\"0#4\"}",
        "1 0 1 0x1.d133b382932e6p+6 0x1.3f332757a62eep+5 0x1p+0 h 0x1.0fp+8 t 1061034",
        "1 0 1 0x1.d133b1da4cd18p+6 0x1.3f3327630311fp+5 0x1p+0 h 0x1.0fp+8 t 1061584",
        "2 -1 2 0x1.d133ac99b1d3fp+6 0x1.3f33278d84c34p+5 0x1p+0 h 0x1.0f4p+8 t 1062000"
            " | 0x1.d133ba3443d47p+6 0x1.3f3327243137bp+5 -0x1.18p+6"
            " | 0x1.d133a19008206p+6 0x1.3f33293d102bcp+5 -0x1.28p+6"
            " | 0x1.d13388ebcc6c5p+6 0x1.3f3327243137bp+5 -0x1.48p+6"
            " | 0x1.d133708aac96dp+6 0x1.3f33293d102bcp+5 -0x1.58p+6",
        "1 0 1 0x1.d133aaf16b76fp+6 0x1.3f332798e1a64p+5 0x1p+0 h 0x1.0fp+8 t 1062034",
        "1 0 1 0x1.d133a9492519ep+6 0x1.3f3327a43e896p+5 0x1p+0 h 0x1.0fp+8 t 1062467",
        "1 0 1 0x1.d133a7a0debccp+6 0x1.3f3327af9b6c8p+5 0x1p+0 h 0x1.0fp+8 t 1062884",
        "2 -1 2 0x1.d133a22fb7d6dp+6 0x1.3f3327dba0adep+5 0x1p+0 h 0x1.0f4p+8 t 1063000"
            " | 0x1.d133a19008206p+6 0x1.3f33293d102bcp+5 -0x1.2p+6"
            " | 0x1.d13388ebcc6c5p+6 0x1.3f3327243137bp+5 -0x1.44p+6"
            " | 0x1.d133e20ccff22p+6 0x1.3f333a0407cc8p+5 -0x1.5p+6"
            " | 0x1.d133708aac96dp+6 0x1.3f33293d102bcp+5 -0x1.54p+6",
    };
    sitepos_test::ExpectSameLines(expected, ReplayFixedWalk());
}
