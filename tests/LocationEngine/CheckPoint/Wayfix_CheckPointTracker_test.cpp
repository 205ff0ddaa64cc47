#include "LocationEngine/CheckPoint/Wayfix_CheckPointTracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointAlgrithmPositionResetPrioirty.h"
#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointAlgrithmRssiResetPrioirty.h"
#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointEvaluation.h"
#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointEvaluationComplex.h"
#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointEvaluationTri.h"
#include "LocationEngine/Wayfix_LocalizationHelper.h"
#include "support/CheckPointEvaluationFixture.h"

// The scan road that the three check-point modes share, each mode through
// its own extension as the engine wires it.

using namespace tarvo;

namespace {

struct Mode {
    const char* name;
    std::function<BeaconEvaluationBase*()> create;
    // Which sample dates a fix: the strongest after the scan is sorted, or
    // the first as the scan came.
    bool strongestDates;
};

void PrintTo(const Mode& mode, std::ostream* os)
{
    *os << mode.name;
}

const Mode kModes[] = {
    {"ble_cp", [] { return new BeaconCheckPointEvaluation(); }, true},
    {"ble_cp_tri", [] { return new BeaconCheckPointEvaluationTri(); }, true},
    {"ble_cp_fusion", [] { return new BeaconCheckPointEvaluationComplex(); }, false},
};

class CheckPointModesTest : public sitepos_test::CheckPointEvaluationFixture,
                            public ::testing::WithParamInterface<Mode> {
protected:
    void TearDown() override
    {
        LocalizationHelper::setIsSimulate(false);
        LocalizationHelper::updateCurrentTime(0);
        CheckPointEvaluationFixture::TearDown();
    }
};

} // namespace

TEST_P(CheckPointModesTest, ASightingBelowTheWeightScaleIsLeftOutOfTheCentroid)
{
    Launch(GetParam().create());
    Config()->MIN_BLE_SCAN_RSSI = -120;
    Config()->EKF = false;                     // a fix from the origin is the centroid itself
    Config()->KALMAN_RESET_FREQ = 2000000000;  // and never the strongest beacon
    Config()->HASGEOFENCE = false;
    std::vector<Vector3<double>> fixes;
    for (bool weakToo : {true, false}) {
        SCOPED_TRACE(weakToo);
        State()->SetPosition(0.0, 0.0, 0.0);
        Advance(1000);
        std::vector<BeaconScanInfo> scans = ScanAt(4.0, 0.0, 0);  // no beacon strong enough to decide
        if (weakToo) {
            BeaconScanInfo weak = scans.front();
            weak.m_beaconId = "A0000000000D";  // floor 0, 66 m east
            weak.m_rssi = -111;
            scans.push_back(weak);
        }
        m_eval->OnBLEScanUpdated(scans);
        ASSERT_FALSE(Fixes().empty());
        fixes.push_back(Fixes().back().m_position);
        EXPECT_TRUE(std::isfinite(fixes.back().x) && std::isfinite(fixes.back().y));
    }
    ASSERT_EQ(2u, Fixes().size());
    EXPECT_EQ(fixes[1], fixes[0]);
}

TEST_P(CheckPointModesTest, TheDecisionTimeFollowsTheEngineClockNotTheReplayedOne)
{
    Launch(GetParam().create());
    LocalizationHelper::setIsSimulate(true);
    LocalizationHelper::updateCurrentTime(5000000000000LL);
    const double timeout = 30000.0;
    Config()->CHECKPOINT_TIMEOUT = static_cast<int32_t>(timeout);
    Advance(1000);
    ScanOnce(0.0, 1.0, 0);  // at Gate1: a decision in every mode
    ASSERT_EQ(1u, Fixes().size());
    const struct {
        double after;  // ms of the engine clock since the decision
        bool valid;
    } steps[] = {{timeout - 1.0, true}, {2.0, false}};
    for (const auto& step : steps) {
        Advance(step.after);
        m_eval->OnUpdate();
        EXPECT_EQ(step.valid, State()->GetLastCheckPointValid()) << step.after;
    }
}

TEST_P(CheckPointModesTest, SamplesOfDifferentTimesDateTheFixByTheirMode)
{
    Launch(GetParam().create());
    Advance(1000);
    std::vector<BeaconScanInfo> scans = ScanAt(16.0, 0.0, 0);
    ASSERT_GE(scans.size(), 3u);
    ASSERT_EQ("A00000000001", scans.front().m_beaconId);  // weaker than Gate3's, which stands beside the place
    const long long first = static_cast<long long>(s_now);
    for (size_t i = 0; i < scans.size(); ++i) {
        scans[i].m_timestamp = first + 10 * static_cast<long long>(i);
    }
    long long strongest = first;
    int best = -1000;
    for (const BeaconScanInfo& s : scans) {
        if (s.m_rssi > best) {
            best = s.m_rssi;
            strongest = s.m_timestamp;
        }
    }
    ASSERT_NE(first, strongest);
    m_eval->OnBLEScanUpdated(scans);
    ASSERT_EQ(1u, Fixes().size());
    EXPECT_EQ(static_cast<double>(GetParam().strongestDates ? strongest : first), Fixes()[0].m_time);
    EXPECT_EQ(static_cast<double>(GetParam().strongestDates ? strongest : first), State()->GetLastLocationTime());
}

INSTANTIATE_TEST_SUITE_P(EveryCheckPointMode, CheckPointModesTest, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<Mode>& info) { return std::string(info.param.name); });

namespace {

// A strategy on its own, its fixes straight to the recorder, in a building
// whose regions are loaded and looked up; two more beacons 4 m apart inside
// the lobby (a region that holds the position) and east of every region.
class StrategyRegionsTest : public sitepos_test::CheckPointEvaluationFixture {
protected:
    void SetUp() override
    {
        CheckPointEvaluationFixture::SetUp();
        m_building.beacons.push_back({"A00000000010", 0, 1, -12.0, 0.0});
        m_building.beacons.push_back({"A00000000011", 0, 1, 66.0, 0.0});
    }

    // The fix of a scan that hears one beacon alone, from the state's position.
    Vector3<double> FixOf(BeaconCheckPointAlgrithm& strategy, const char* beacon)
    {
        Advance(1000);
        std::vector<BeaconScanInfo> scans(1);
        scans[0].m_beaconId = beacon;
        scans[0].m_rssi = -75;
        scans[0].m_timestamp = static_cast<long long>(s_now);
        const size_t before = Fixes().size();
        strategy.OnBLEScanUpdated(scans);
        EXPECT_EQ(before + 1, Fixes().size());
        return Fixes().empty() ? Vector3<double>() : Fixes().back().m_position;
    }
};

} // namespace

TEST_F(StrategyRegionsTest, StrategiesSmoothTheSameInsideAHoldingRegionAndOutsideEveryRegion)
{
    // Without check points nothing is voted away.
    Launch(new BeaconCheckPointEvaluation(), false);
    Config()->EKF = false;  // the fix is the smoothed centroid itself
    State()->SetWalking(true);  // the smoothing factors undamped
    const double near = Config()->SMOOTH_NEAR;
    const struct {
        const char* where;
        const char* from;
        const char* to;
    } places[] = {
        {"lobby", "A0000000000B", "A00000000010"},
        {"east of every region", "A0000000000D", "A00000000011"},
    };
    const std::function<std::unique_ptr<BeaconCheckPointAlgrithm>()> strategies[] = {
        [] { return std::unique_ptr<BeaconCheckPointAlgrithm>(new BeaconCheckPointAlgrithmRssiResetPrioirty()); },
        [] { return std::unique_ptr<BeaconCheckPointAlgrithm>(new BeaconCheckPointAlgrithmPositionResetPrioirty()); },
    };
    for (const auto& create : strategies) {
        for (const auto& place : places) {
            std::unique_ptr<BeaconCheckPointAlgrithm> strategy = create();
            SCOPED_TRACE(strategy->GetName() + ", " + place.where);
            strategy->initialize(&m_framework);
            strategy->AddLocalizationEventsListener(&m_recorder);
            strategy->OnStart();

            // From the origin a fix is the centroid, here the beacon heard.
            State()->SetPosition(0.0, 0.0, 0.0);
            const Vector3<double> to = FixOf(*strategy, place.to);
            State()->SetPosition(0.0, 0.0, 0.0);
            const Vector3<double> from = FixOf(*strategy, place.from);

            // Neither held nor slowed, and no region's parameters taken.
            const Vector3<double> moved = FixOf(*strategy, place.to);
            EXPECT_NEAR(from.x + (to.x - from.x) * near, moved.x, 1e-12);
            EXPECT_NEAR(from.y + (to.y - from.y) * near, moved.y, 1e-12);
            EXPECT_EQ(near, Config()->SMOOTH_NEAR);
            EXPECT_EQ(nullptr, State()->GetGeofence());
        }
    }
}
