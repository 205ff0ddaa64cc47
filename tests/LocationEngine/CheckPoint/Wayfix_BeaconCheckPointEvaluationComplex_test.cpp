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

using namespace tarvo;

namespace {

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
        g_log.clear();
        // The stairs region (x 50..60 of floor 0) uses the strongest-beacon strategy.
        for (sitepos_test::PlacedRegion& region : m_building.regions) {
            if (region.id == 104) {
                region.configId = 8;
            }
        }
        m_building.regionConfigs.push_back({8, "\"LOCATION_ALGORITHM\": \"ble_cp\""});
    }

    BeaconCheckPointEvaluationComplex* Eval() { return static_cast<BeaconCheckPointEvaluationComplex*>(m_eval); }
    void LaunchEval() { Launch(new BeaconCheckPointEvaluationComplex()); }
    std::string Current() { return Eval()->CurrentAlgrithm() == nullptr ? "" : Eval()->CurrentAlgrithm()->GetName(); }

    void ScanAfter(double ms, double east, double north)
    {
        Advance(ms);
        ScanOnce(east, north, 0);
    }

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
    EXPECT_EQ("", Current());
    EXPECT_EQ("ble_cp", Eval()->RequestedAlgrithm());

    sitepos_log_set_sink(&CaptureLog);
    ScanAfter(1000, 0.0, 1.0);
    EXPECT_EQ((std::vector<std::string>{"currentAlgrithmName:ble_cp"}), std::vector<std::string>(g_log.begin(), g_log.begin() + 1));
    EXPECT_EQ("ble_cp", Current());
    EXPECT_EQ(1u, Fixes().size());
    EXPECT_EQ("{\"cp\":\"Gate1_north\",\"algr\":\"ble_cp\",\"label\":\"0#1\",\"stable\":\"0#1\"}", Result());
    ScanAfter(1000, 0.0, 1.0);
    EXPECT_EQ(1, Switches());  // no second switch
}

TEST_F(BeaconCheckPointEvaluationComplexTest, NamesThatAreNotFiledRunNothingOrAreDropped)
{
    Config()->LOCATION_ALGORITHM = "ble_fp";
    LaunchEval();
    sitepos_log_set_sink(&CaptureLog);
    ScanAfter(1000, 0.0, 1.0);
    ScanAfter(1000, 0.0, 1.0);
    EXPECT_EQ("", Current());
    EXPECT_TRUE(Fixes().empty());
    EXPECT_EQ(2, Switches());  // with no strategy the name stays requested

    Config()->LOCATION_ALGORITHM = "ble_cp_tri";
    ScanAfter(1000, 0.0, 1.0);
    EXPECT_EQ("ble_cp_tri", Current());
    EXPECT_EQ(1u, Fixes().size());

    // Once a strategy runs an unknown name leaves it in place.
    Config()->LOCATION_ALGORITHM = "ble_fp";
    ScanAfter(1000, 0.0, 1.0);
    EXPECT_EQ("ble_cp_tri", Current());
    EXPECT_EQ("ble_cp_tri", Eval()->RequestedAlgrithm());
    EXPECT_EQ(2u, Fixes().size());
}

// From the corridor (the global "ble_cp_tri") into the stairs region
// configured with "ble_cp": the fix that enters switches the configuration,
// the next scan switches the strategy.
TEST_F(BeaconCheckPointEvaluationComplexTest, RegionsSwitchTheStrategy)
{
    LaunchEval();
    BeaconCheckPointAlgrithm* tri = Eval()->Algrithm("ble_cp_tri");
    BeaconCheckPointAlgrithm* cp = Eval()->Algrithm("ble_cp");

    ScanAfter(1000, 41.0, 1.0);
    EXPECT_EQ("ble_cp_tri", Current());
    ASSERT_EQ(1u, Fixes().size());
    EXPECT_EQ("{\"cp\":\"Desk7_east\",\"algr\":\"ble_cp_tri\",\"label\":\"0#7\"}", Result());
    EXPECT_EQ(101, State()->GetGeofence()->m_id);

    // A strong beacon after the reset interval makes the fix jump onto the stairs.
    ScanAfter(5000, 55.0, -1.0);
    ASSERT_EQ(2u, Fixes().size());
    EXPECT_EQ(104, State()->GetGeofence()->m_id);
    EXPECT_EQ("ble_cp", Config()->LOCATION_ALGORITHM);
    EXPECT_EQ("ble_cp_tri", Current());
    EXPECT_EQ("ble_cp", Eval()->RequestedAlgrithm());
    // Desk7 was voted twice, heard weakly (one entry each).
    EXPECT_EQ(2, tri->Tracker().m_vote->GetHisFloorSize());

    ScanAfter(1000, 55.0, -1.0);
    EXPECT_EQ("ble_cp", Current());
    EXPECT_EQ(0, tri->Tracker().m_vote->GetHisFloorSize());  // stopped: its vote reset
    EXPECT_EQ("{\"cp\":\"Desk7_east\",\"algr\":\"ble_cp\",\"label\":\"0#7\",\"stable\":\"0#7\"}", Result());
    EXPECT_EQ(3u, Fixes().size());

    // Back in the corridor the strongest-beacon strategy stops but keeps its vote.
    ScanAfter(5000, 48.0, 1.0);
    EXPECT_EQ(101, State()->GetGeofence()->m_id);
    ScanAfter(1000, 48.0, 1.0);
    EXPECT_EQ("ble_cp_tri", Current());
    EXPECT_EQ("Desk7", cp->Tracker().m_vote->getCurrentValue());
}

TEST_F(BeaconCheckPointEvaluationComplexTest, FixesOutsideEveryRegionAreDropped)
{
    LaunchEval();
    ScanAfter(1000, 40.0, 1.0);
    ASSERT_EQ(1u, Fixes().size());
    // East of x = 60 lies no region: the jump there is not passed on.
    ScanAfter(5000, 78.0, 1.0);
    EXPECT_EQ(1u, Fixes().size());

    // A zero coordinate skips the region test; so does HASGEOFENCE off.
    LocalizationEventArgs fix;
    State()->SetPosition(0.0, 39.9, 0.0);
    Eval()->OnLocalizationUpdated(fix);
    EXPECT_EQ(2u, Fixes().size());
    State()->SetPosition(m_building.Lon(78.0), m_building.Lat(1.0), 0.0);
    Config()->HASGEOFENCE = false;
    Eval()->OnLocalizationUpdated(fix);
    EXPECT_EQ(3u, Fixes().size());
}

TEST_F(BeaconCheckPointEvaluationComplexTest, UpdatesAndStepsReachTheCurrentStrategyAndTheListeners)
{
    LaunchEval();
    EXPECT_EQ(0, m_eval->OnUpdate());  // no strategy yet
    ScanAfter(1000, 0.0, 1.0);
    EXPECT_EQ(0, m_eval->OnUpdate());
    EXPECT_TRUE(State()->GetLastCheckPointValid());
    Advance(30001);
    EXPECT_EQ(0, m_eval->OnUpdate());
    EXPECT_FALSE(State()->GetLastCheckPointValid());
    EXPECT_TRUE(Eval()->CurrentAlgrithm()->IsTimedOut());

    m_eval->OnStartWalking();
    EXPECT_TRUE(State()->IsWalking());
    const size_t fixes = Fixes().size();
    State()->SetPosition(m_building.Lon(5.0), m_building.Lat(0.0), 0.0);
    m_eval->OnStepsDetected(90.0f, 5.0);
    ASSERT_EQ(fixes + 1, Fixes().size());
    EXPECT_EQ(1, Fixes().back().m_eventType);
    EXPECT_EQ(0, Fixes().back().m_floor);
    m_eval->OnStopWalking();
    EXPECT_FALSE(State()->IsWalking());
}

TEST_F(BeaconCheckPointEvaluationComplexTest, InitializingAgainReplacesTheStrategies)
{
    LaunchEval();
    ScanAfter(1000, 0.0, 1.0);
    ASSERT_EQ(0, m_eval->Initialize());
    EXPECT_EQ("", Current());
    ScanAfter(1000, 0.0, 1.0);
    EXPECT_EQ("ble_cp_tri", Current());
    EXPECT_EQ(2u, Fixes().size());
}
