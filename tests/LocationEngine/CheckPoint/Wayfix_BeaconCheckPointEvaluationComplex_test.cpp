/*
 * Tests the extension that runs one of two check-point strategies, chosen by the
 * LOCATION_ALGORITHM setting, and passes fixes on to listeners. A scan goes first through the
 * switching and then to the current strategy; the resulting fix may enter a region whose
 * configuration changes the setting, which takes effect at the next scan. The tests follow this
 * loop through the configuration, the state, the collected fixes and the captured log. The last
 * test replays a fixed walk and compares it with recorded lines.
 */
#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointEvaluationComplex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointAlgrithm.h"
#include "LocationEngine/Wayfix_FloorDetermine.h"
#include "LocationEngine/Wayfix_Geofence.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "sitepos_android_log.h"
#include "support/CheckPointEvaluationFixture.h"
#include "support/ReplayLines.h"

using namespace tarvo;

namespace {

// The sink is a plain function pointer with no room for a context argument, so the captured lines
// have to live in a global that CaptureLog can reach.
std::vector<std::string> g_log;
void CaptureLog(int, const char*, const char* text)
{
    g_log.push_back(text);
}

class BeaconCheckPointEvaluationComplexTest : public sitepos_test::CheckPointEvaluationFixture {
protected:
    void SetUp() override
    {
        CheckPointEvaluationFixture::SetUp();
        // The global outlives each test; without this, Switches would also count lines captured by
        // earlier ones.
        g_log.clear();
        // The stairs region (x 50..60 of floor 0) uses the strongest-beacon strategy.
        for (sitepos_test::PlacedRegion& region : m_building.regions) {
            // The building is altered here, ahead of the launch in each test. Pointing region 104
            // at configuration 8 and adding that configuration after the loop belong together: the
            // region test needs both to see the strategy change on the stairs.
            if (region.id == 104) {
                region.configId = 8;
            }
        }
        // The configuration is written as a bare JSON member without braces and names a single
        // setting, the strategy.
        m_building.regionConfigs.push_back({8, "\"LOCATION_ALGORITHM\": \"ble_cp\""});
    }

    // The fixture holds the extension by a more general type. The cast holds because the tests in
    // this file launch through LaunchEval, which creates exactly this class.
    BeaconCheckPointEvaluationComplex* Eval() { return static_cast<BeaconCheckPointEvaluationComplex*>(m_eval); }
    void LaunchEval() { Launch(new BeaconCheckPointEvaluationComplex()); }
    // Gives an empty string while no strategy runs, so a test can compare it with "" instead of
    // handling a null pointer.
    std::string Current() { return Eval()->CurrentAlgrithm() == nullptr ? "" : Eval()->CurrentAlgrithm()->GetName(); }

    void ScanAfter(double ms, double east, double north)
    {
        // The clock moves first, so ms is the time since the previous scan and the new scan is
        // taken at the later time. The scan goes in through the fixture and not straight to a
        // strategy, so the switching is exercised too.
        Advance(ms);
        ScanOnce(east, north, 0);
    }

    // Counts the log lines that begin with the switch message. That line is also written when the
    // requested name matches no strategy, so this is the number of attempts, not of strategies
    // started. It stays at 0 until a test installs CaptureLog.
    int Switches()
    {
        int n = 0;
        for (const std::string& line : g_log) {
            n += line.rfind("currentAlgrithmName:", 0) == 0 ? 1 : 0;
        }
        return n;
    }
};

} // namespace

TEST_F(BeaconCheckPointEvaluationComplexTest, TheFirstScanStartsTheConfiguredStrategy)
{
    Config()->LOCATION_ALGORITHM = "ble_cp";
    LaunchEval();
    EXPECT_EQ("BeaconCheckPointEvaluationComplex", m_eval->GetExtensionName());
    ASSERT_NE(nullptr, Eval()->Algrithm("ble_cp"));
    ASSERT_NE(nullptr, Eval()->Algrithm("ble_cp_tri"));
    // Launching files both strategies and notes the requested name, but runs neither. The strategy
    // starts when the first scan arrives.
    EXPECT_EQ("", Current());
    EXPECT_EQ("ble_cp", Eval()->RequestedAlgrithm());

    // Installed after the launch, so that nothing logged while launching is captured and the
    // switch message must be the first line in g_log.
    sitepos_log_set_sink(&CaptureLog);
    ScanAfter(1000, 0.0, 1.0);
    EXPECT_EQ((std::vector<std::string>{"currentAlgrithmName:ble_cp"}), std::vector<std::string>(g_log.begin(), g_log.begin() + 1));
    EXPECT_EQ("ble_cp", Current());
    EXPECT_EQ(1u, Fixes().size());
    EXPECT_EQ("{\"cp\":\"Gate1_north\",\"algr\":\"ble_cp\",\"label\":\"0#1\",\"stable\":\"0#1\"}", Result());
    ScanAfter(1000, 0.0, 1.0);
    // The second scan finds the requested strategy already running, so it must neither log nor
    // start it again; a restart would also cost the strategy its history.
    EXPECT_EQ(1, Switches());  // no second switch
}

TEST_F(BeaconCheckPointEvaluationComplexTest, NamesThatAreNotFiledRunNothingOrAreDropped)
{
    Config()->LOCATION_ALGORITHM = "ble_fp";
    LaunchEval();
    sitepos_log_set_sink(&CaptureLog);
    // No strategy is filed under "ble_fp", so these scans have nobody to handle them and produce
    // no fix.
    ScanAfter(1000, 0.0, 1.0);
    ScanAfter(1000, 0.0, 1.0);
    EXPECT_EQ("", Current());
    EXPECT_TRUE(Fixes().empty());
    // Each scan tries the pending name again and logs once, which gives 2 for two scans. Dropping
    // the name after the first failure would give 1.
    EXPECT_EQ(2, Switches());  // with no strategy the name stays requested

    Config()->LOCATION_ALGORITHM = "ble_cp_tri";
    // The setting is looked at again with each scan, so a changed name works without a new launch,
    // even after failed attempts.
    ScanAfter(1000, 0.0, 1.0);
    EXPECT_EQ("ble_cp_tri", Current());
    EXPECT_EQ(1u, Fixes().size());

    // Once a strategy runs an unknown name leaves it in place.
    Config()->LOCATION_ALGORITHM = "ble_fp";
    ScanAfter(1000, 0.0, 1.0);
    EXPECT_EQ("ble_cp_tri", Current());
    // The unknown name was replaced by that of the running strategy, so it is not tried again on
    // every scan. The fix count rising from 1 to 2 shows that the running strategy still handled
    // this very scan.
    EXPECT_EQ("ble_cp_tri", Eval()->RequestedAlgrithm());
    EXPECT_EQ(2u, Fixes().size());
}

// From the corridor (the global "ble_cp_tri") into the stairs region
// configured with "ble_cp": the fix that enters switches the configuration,
// the next scan switches the strategy.
TEST_F(BeaconCheckPointEvaluationComplexTest, RegionsSwitchTheStrategy)
{
    LaunchEval();
    // Both strategies exist from the launch on, whichever is current, so the test can hold the two
    // pointers and look into the vote of the one that is not running.
    BeaconCheckPointAlgrithm* tri = Eval()->Algrithm("ble_cp_tri");
    BeaconCheckPointAlgrithm* cp = Eval()->Algrithm("ble_cp");

    // The place is 41 m east in the corridor, region 101, where the global setting "ble_cp_tri"
    // applies. It is the starting point for the two changes below.
    ScanAfter(1000, 41.0, 1.0);
    EXPECT_EQ("ble_cp_tri", Current());
    ASSERT_EQ(1u, Fixes().size());
    EXPECT_EQ("{\"cp\":\"Desk7_east\",\"algr\":\"ble_cp_tri\",\"label\":\"0#7\"}", Result());
    EXPECT_EQ(101, State()->GetGeofence()->m_id);

    // A strong beacon after the reset interval makes the fix jump onto the stairs.
    ScanAfter(5000, 55.0, -1.0);
    ASSERT_EQ(2u, Fixes().size());
    // At 55 m east the fix lies within the 50 to 60 of the stairs region. The old strategy made
    // that fix, and entering the region changed the setting afterwards, so the requested name is
    // already "ble_cp" while the current one is still "ble_cp_tri".
    EXPECT_EQ(104, State()->GetGeofence()->m_id);
    EXPECT_EQ("ble_cp", Config()->LOCATION_ALGORITHM);
    EXPECT_EQ("ble_cp_tri", Current());
    EXPECT_EQ("ble_cp", Eval()->RequestedAlgrithm());
    // Desk7 was voted twice, heard weakly (one entry each).
    EXPECT_EQ(2, tri->Tracker().m_vote->GetHisFloorSize());

    // This scan first changes the strategy and is then handed to the new one. That is why a single
    // scan is enough for the text to carry "ble_cp" and for a third fix to arrive; no scan is lost
    // in the change.
    ScanAfter(1000, 55.0, -1.0);
    EXPECT_EQ("ble_cp", Current());
    EXPECT_EQ(0, tri->Tracker().m_vote->GetHisFloorSize());  // stopped: its vote reset
    EXPECT_EQ("{\"cp\":\"Desk7_east\",\"algr\":\"ble_cp\",\"label\":\"0#7\",\"stable\":\"0#7\"}", Result());
    EXPECT_EQ(3u, Fixes().size());

    // Back in the corridor the strongest-beacon strategy stops but keeps its vote.
    ScanAfter(5000, 48.0, 1.0);
    // The way back has the same delay of one scan: the fix at 48 m returns to region 101, and the
    // scan after it brings back "ble_cp_tri".
    EXPECT_EQ(101, State()->GetGeofence()->m_id);
    ScanAfter(1000, 48.0, 1.0);
    EXPECT_EQ("ble_cp_tri", Current());
    // The two strategies differ on being stopped: the vote of "ble_cp_tri" had 0 entries above,
    // while this one still answers Desk7. A change that empties both on stopping fails here.
    EXPECT_EQ("Desk7", cp->Tracker().m_vote->getCurrentValue());
}

TEST_F(BeaconCheckPointEvaluationComplexTest, FixesOutsideEveryRegionAreDropped)
{
    LaunchEval();
    // An accepted fix comes first, so that the unchanged count of 1 after the jump shows a dropped
    // fix and not an extension that passes nothing on.
    ScanAfter(1000, 40.0, 1.0);
    ASSERT_EQ(1u, Fixes().size());
    // East of x = 60 lies no region: the jump there is not passed on.
    ScanAfter(5000, 78.0, 1.0);
    EXPECT_EQ(1u, Fixes().size());

    // A zero coordinate skips the region test; so does HASGEOFENCE off.
    LocalizationEventArgs fix;
    // One zero is enough: the latitude is a real 39.9 here and just the longitude is 0.
    // OnLocalizationUpdated is called by hand, so the region test is reached without a scan and
    // without a strategy moving the position.
    State()->SetPosition(0.0, 39.9, 0.0);
    Eval()->OnLocalizationUpdated(fix);
    EXPECT_EQ(2u, Fixes().size());
    // This is the place dropped above, 78 m east. With HASGEOFENCE off it goes through, so the
    // count rises to 3 and the difference comes from that setting alone.
    State()->SetPosition(m_building.Lon(78.0), m_building.Lat(1.0), 0.0);
    Config()->HASGEOFENCE = false;
    Eval()->OnLocalizationUpdated(fix);
    EXPECT_EQ(3u, Fixes().size());
}

TEST_F(BeaconCheckPointEvaluationComplexTest, UpdatesAndStepsReachTheCurrentStrategyAndTheListeners)
{
    LaunchEval();
    // An update before the first scan must cope with having no current strategy, and it reports 0
    // like a normal one.
    EXPECT_EQ(0, m_eval->OnUpdate());  // no strategy yet
    ScanAfter(1000, 0.0, 1.0);
    EXPECT_EQ(0, m_eval->OnUpdate());
    EXPECT_TRUE(State()->GetLastCheckPointValid());
    // One millisecond past 30 s. The update is what notices the expiry: it reaches the current
    // strategy, which clears the valid flag and reports itself timed out, while the return value
    // stays 0.
    Advance(30001);
    EXPECT_EQ(0, m_eval->OnUpdate());
    EXPECT_FALSE(State()->GetLastCheckPointValid());
    EXPECT_TRUE(Eval()->CurrentAlgrithm()->IsTimedOut());

    m_eval->OnStartWalking();
    EXPECT_TRUE(State()->IsWalking());
    // Taken just before the step, so the check below counts what the step adds and does not depend
    // on how many fixes came earlier.
    const size_t fixes = Fixes().size();
    // The step starts from a position set by hand and not from wherever the last scan left it.
    State()->SetPosition(m_building.Lon(5.0), m_building.Lat(0.0), 0.0);
    m_eval->OnStepsDetected(90.0f, 5.0);
    ASSERT_EQ(fixes + 1, Fixes().size());
    // Event type 1 marks the fix of a step, and the step keeps the floor, 0, on which the walker
    // already was.
    EXPECT_EQ(1, Fixes().back().m_eventType);
    EXPECT_EQ(0, Fixes().back().m_floor);
    m_eval->OnStopWalking();
    EXPECT_FALSE(State()->IsWalking());
}

TEST_F(BeaconCheckPointEvaluationComplexTest, InitializingAgainReplacesTheStrategies)
{
    LaunchEval();
    ScanAfter(1000, 0.0, 1.0);
    // A second Initialize returns to the state before the first scan: both the success code and
    // the empty current name are checked. The test asks for the strategy by name afterwards and
    // holds no pointer across the call.
    ASSERT_EQ(0, m_eval->Initialize());
    EXPECT_EQ("", Current());
    ScanAfter(1000, 0.0, 1.0);
    // No name is set in this test, so this is the default strategy, started again by the next scan
    // as after a launch. The fix count goes on from 1 to 2, so the listener is still attached.
    EXPECT_EQ("ble_cp_tri", Current());
    EXPECT_EQ(2u, Fixes().size());
}

// The fixed walk: every fix and every change of the check-point result is
// compared with the lines recorded from a known-good build, so a change of
// arithmetic order, of the filter, the matching or the step counter shows.
TEST_F(BeaconCheckPointEvaluationComplexTest, FixedWalkGivesTheRecordedFixesBitForBit)
{
    // The walk runs with the settings as launched and with the altered stairs region from SetUp,
    // so a change to either can alter the recorded lines as well.
    LaunchEval();
    // Adjacent literals join into one string, so a fix and its " | " parts form one entry and a
    // comma ends it; a stray or lost comma changes the number of lines. Coordinates are
    // hexadecimal floats, which write a double exactly: 0x1.3f33333333333p+5 is 39.9, and
    // -0x1.0cp+6 is -67. The lines starting with "cp" change from "ble_cp_tri" to "ble_cp" and
    // back, so the walk covers switches both ways. The "cp 0" line repeats the text before it, as
    // expiry leaves the text in place.
    const std::vector<std::string> expected = {
        "3 0 2 0x1.d1334b945308cp+6 0x1.3f333ebbfd71bp+5 0x0p+0 h 0x0p+0 t 1000000"
            " | 0x1.d1334b945308cp+6 0x1.3f333ebbfd71bp+5 -0x1.0cp+6"
            " | 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 -0x1.2cp+6"
            " | 0x1.d133333333333p+6 0x1.3f333ca31e7dap+5 -0x1.3cp+6"
            " | 0x1.d133708aac96dp+6 0x1.3f3327243137bp+5 0x1.4p+6"
            " | 0x1.d1337cdcca70dp+6 0x1.3f333ebbfd71bp+5 -0x1.48p+6"
            " | 0x1.d1331a8ef77f2p+6 0x1.3f33333333333p+5 -0x1.5p+6"
            " | 0x1.d133953dea466p+6 0x1.3f333ca31e7dap+5 -0x1.58p+6",
        "cp 1 {\"cp\":\"Gate1_north\",\"algr\":\"ble_cp_tri\",\"label\":\"0#1\"}",
        "1 0 1 0x1.d1334d3c9977ap+6 0x1.3f333eb0a08bbp+5 0x0p+0 h 0x1.6cp+6 t 1000167",
        "2 -1 2 0x1.d13355084e32fp+6 0x1.3f333d1712fb6p+5 0x0p+0 h 0x1.6dp+6 t 1001000"
            " | 0x1.d1334b945308cp+6 0x1.3f333ebbfd71bp+5 -0x1.18p+6"
            " | 0x1.d13364388ebccp+6 0x1.3f333ca31e7dap+5 -0x1.24p+6"
            " | 0x1.d133708aac96dp+6 0x1.3f3327243137bp+5 0x1.3cp+6"
            " | 0x1.d133333333333p+6 0x1.3f333ca31e7dap+5 -0x1.4p+6"
            " | 0x1.d1337cdcca70dp+6 0x1.3f333ebbfd71bp+5 -0x1.44p+6"
            " | 0x1.d133953dea466p+6 0x1.3f333ca31e7dap+5 -0x1.54p+6",
        "cp 1 {\"cp\":\"Gate3\",\"algr\":\"ble_cp_tri\",\"label\":\"0#3\"}",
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
        "cp 0 {\"cp\":\"Gate3\",\"algr\":\"ble_cp_tri\",\"label\":\"0#3\"}",
        "3 0 2 0x1.d133dc054ef46p+6 0x1.3f33293d102bcp+5 0x0p+0 h 0x1.6dp+6 t 1049000"
            " | 0x1.d133dc054ef46p+6 0x1.3f33293d102bcp+5 -0x1.d8p+5"
            " | 0x1.d133c68661ae7p+6 0x1.3f333ca31e7dap+5 -0x1.34p+6"
            " | 0x1.d133ade225fa6p+6 0x1.3f333ebbfd71bp+5 -0x1.4cp+6"
            " | 0x1.d133953dea466p+6 0x1.3f333ca31e7dap+5 -0x1.58p+6",
        "cp 1 {\"cp\":\"Desk7_east\",\"algr\":\"ble_cp_tri\",\"label\":\"0#7\"}",
        "2 -1 2 0x1.d133db963af92p+6 0x1.3f3329a14de94p+5 0x0p+0 h 0x1.6dp+6 t 1050000"
            " | 0x1.d133c68661ae7p+6 0x1.3f333ca31e7dap+5 -0x1.34p+6",
        "cp 1 {\"cp\":\"Desk7_east\",\"algr\":\"ble_cp\",\"label\":\"0#7\",\"stable\":\"0#7\"}",
        "1 0 1 0x1.d133d9edf49a7p+6 0x1.3f3329acaacc7p+5 0x0p+0 h 0x1.0fp+8 t 1053534",
        "1 0 1 0x1.d133d845ae3bdp+6 0x1.3f3329b807af7p+5 0x0p+0 h 0x1.0fp+8 t 1053950",
        "1 0 1 0x1.d133d69d67dd2p+6 0x1.3f3329acaac96p+5 0x0p+0 h 0x1.0dp+8 t 1054384",
        "1 0 1 0x1.d133d4f5217e8p+6 0x1.3f3329b807ac7p+5 0x0p+0 h 0x1.0fp+8 t 1054850",
        "1 0 1 0x1.d133d34cdb1fdp+6 0x1.3f3329acaac66p+5 0x0p+0 h 0x1.0dp+8 t 1055317",
        "1 0 1 0x1.d133d1a494c12p+6 0x1.3f3329b807a98p+5 0x0p+0 h 0x1.0fp+8 t 1055884",
        "1 0 1 0x1.d133cffc4e626p+6 0x1.3f3329c3648c9p+5 0x0p+0 h 0x1.0fp+8 t 1056534",
        "2 -1 2 0x1.d133c53c31755p+6 0x1.3f332966f4d08p+5 0x1p+0 h 0x1.0f4p+8 t 1057000"
            " | 0x1.d13388ebcc6c5p+6 0x1.3f3327243137bp+5 -0x1.58p+6",
        "cp 1 {\"cp\":\"Lift\",\"algr\":\"ble_cp\",\"label\":\"0#4\",\"stable\":\"0#4\"}",
        "1 0 1 0x1.d133c393eb16ep+6 0x1.3f33297251b39p+5 0x1p+0 h 0x1.0fp+8 t 1057084",
        "1 0 1 0x1.d133c1eba4b85p+6 0x1.3f33297dae969p+5 0x1p+0 h 0x1.0fp+8 t 1057534",
        "2 -1 2 0x1.d133bac7a541cp+6 0x1.3f33292b809ccp+5 0x1p+0 h 0x1.0f4p+8 t 1058000"
            " | 0x1.d133ba3443d47p+6 0x1.3f3327243137bp+5 -0x1.2p+6"
            " | 0x1.d133e20ccff22p+6 0x1.3f333a0407cc8p+5 -0x1.38p+6"
            " | 0x1.d133a19008206p+6 0x1.3f33293d102bcp+5 -0x1.44p+6"
            " | 0x1.d13388ebcc6c5p+6 0x1.3f3327243137bp+5 -0x1.54p+6",
        "cp 1 {\"cp\":\"Desk7_east\",\"algr\":\"ble_cp_tri\",\"label\":\"0#7\"}",
        "2 -1 2 0x1.d133b47cdb6d4p+6 0x1.3f3328dc82a16p+5 0x1p+0 h 0x1.0f4p+8 t 1059000"
            " | 0x1.d133ba3443d47p+6 0x1.3f3327243137bp+5 -0x1.18p+6"
            " | 0x1.d133a19008206p+6 0x1.3f33293d102bcp+5 -0x1.3cp+6"
            " | 0x1.d133e20ccff22p+6 0x1.3f333a0407cc8p+5 -0x1.4p+6"
            " | 0x1.d13388ebcc6c5p+6 0x1.3f3327243137bp+5 -0x1.5p+6",
        "1 0 1 0x1.d133b2d4950f2p+6 0x1.3f3328e7df848p+5 0x1p+0 h 0x1.0fp+8 t 1059817",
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
        "cp 1 {\"cp\":\"Desk7\",\"algr\":\"ble_cp_tri\",\"label\":\"0#4\"}",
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
    // The recorded lines go first and the replayed ones second. A walk carries its position on
    // from fix to fix, so one early difference can spread through many later lines; the first line
    // that differs is the one to look at.
    sitepos_test::ExpectSameLines(expected, ReplayFixedWalk());
}
