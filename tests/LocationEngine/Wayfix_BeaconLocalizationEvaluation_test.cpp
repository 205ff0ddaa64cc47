/*
 * Drives the beacon positioning evaluation from outside and checks the fixes it publishes and the
 * state it leaves behind. The fixture writes a synthetic building to disk, launches the evaluation
 * on it and hangs a recorder on its listener list; the tests then feed in scans, steps, walking
 * events and host positions. Expected values are recomputed beside the call, from the library's
 * own helpers or from a second Kalman filter fed the same points, and one long replay is compared
 * with stored bits. The configuration, the map data, the Kalman filter and the clock are shared
 * globals, so a test has to set time and parameters before the call that reads them, and the
 * fixture resets them between tests.
 */
#include "LocationEngine/Wayfix_BeaconLocalizationEvaluation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_ConfigOptions.h"
#include "LocationEngine/Wayfix_FloorDetermine.h"
#include "LocationEngine/Wayfix_Geofence.h"
#include "LocationEngine/Wayfix_KalmanFilter.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "LocationEngine/Wayfix_SensorManager.h"
#include "LocationEngine/Wayfix_TargetState.h"
#include "Utility/TarvoUtility_LocationMath.h"
#include "Utility/TarvoUtility_Memory.h"
#include "Utility/TarvoUtility_OS.h"
#include "sitepos_android_log.h"
#include "support/EvaluationStandIns.h"
#include "support/BuildingFixture.h"
#include "support/PositioningBuildingFixture.h"
#include "support/TarvoMathPrinters.h"

using namespace tarvo;
using sitepos_test::PositioningBuilding;
using V3 = Vector3<double>;

namespace {

using FakeFramework = sitepos_test::StateFramework;

// Keeps a copy of each published fix and, separately, a running count. The copy includes the
// vector of auxiliary points, which takes heap memory, so storing can be switched off while
// counting goes on.
class FixRecorder : public ILocalizationEventsListener {
public:
    void OnLocalizationUpdated(const LocalizationEventArgs& e) override
    {
        // Counted before the m_keep test, so a test that has switched storing off can still show
        // that fixes went out.
        ++m_count;
        if (m_keep) {
            m_fixes.push_back(e);
        }
    }

    std::vector<LocalizationEventArgs> m_fixes;
    // Clearing m_fixes does not touch this count: it covers the whole life of the fixture, not the
    // fixes currently held.
    size_t m_count = 0;
    bool m_keep = true;  // off where the copies' own allocations would be counted
};

// The map loading logs a line per launch.
void QuietLog(int, const char*, const char*) {}

// Current time in milliseconds as the evaluation sees it through TestClock. It stands still until
// a test assigns it, which is how an interval can be hit to the exact millisecond.
double g_now = 0.0;
double TestClock()
{
    return g_now;
}

// Hands out the one process-wide configuration. A value written here lasts only until a region is
// entered, because entering copies that region's own record over it.
LocationConfig* Config()
{
    return Singleton<LocationConfig>::Instance();
}

// Expected result of smoothing: the point at the given fraction of the way from one position to
// another, straight in degrees. With from.x 10, to.x 20 and factor 0.3 it gives 13. z is passed in
// rather than interpolated, because it is a floor number.
V3 Toward(const V3& from, const V3& to, double factor, double z)
{
    return V3(from.x + (to.x - from.x) * factor, from.y + (to.y - from.y) * factor, z);
}

// Near longitude 116 neighbouring doubles are about 1.4e-14 apart, so this leaves room for some 70
// rounding steps. That absorbs a different order of operations in the expected value but no real
// displacement.
const double kExact = 1e-12;  // degrees, about 0.1 micrometre

// Each argument is evaluated once, the expected one first. Tests rely on this: the expected side
// may read the state's position while the actual side is the very call that changes it. Swapping
// the two lines would compare the state with itself. z takes no tolerance in degrees, since it
// holds a floor or an RSSI value.
#define EXPECT_POSITION(expected, actual)              \
    do {                                               \
        const V3 e_ = (expected);                      \
        const V3 a_ = (actual);                        \
        EXPECT_NEAR(e_.x, a_.x, kExact) << "x";        \
        EXPECT_NEAR(e_.y, a_.y, kExact) << "y";        \
        EXPECT_DOUBLE_EQ(e_.z, a_.z) << "z";           \
    } while (0)

// The evaluation wired by hand to a framework stand-in with its target state,
// a SensorManager for walking events and the synthetic building.
class BeaconEvaluationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved whole and by value, because both the tests and the entering of regions overwrite
        // the global configuration.
        m_savedConfig = *Config();
        // Drops a filter left by an earlier test, so that the next use of the singleton starts
        // without a position, velocity or covariance history.
        Singleton<KalmanFilter>::Destroy();
        // Far above zero on purpose: a state whose reset time is still 0 then counts as long
        // overdue, so the first strong beacon resets the filter at once.
        g_now = 1.0e6;
        TVO_SetTestClock(&TestClock);
        sitepos_log_set_sink(&QuietLog);
        m_building = PositioningBuilding::Default();
    }

    void TearDown() override
    {
        // Either pointer may be null here. A failed assertion in Launch leaves before the
        // SensorManager is created, and a test that relaunches releases both objects itself and
        // clears the pointers.
        if (m_eval != nullptr) {
            m_eval->Finalize();
            m_eval->Release();
        }
        if (m_sensors != nullptr) {
            m_sensors->Release();
        }
        *Config() = m_savedConfig;
        // Clock and log sink are process-wide hooks into functions of this test program, so they
        // are taken out again before other tests run.
        TVO_SetTestClock(nullptr);
        sitepos_log_set_sink(nullptr);
        Singleton<KalmanFilter>::Destroy();
    }

    // Parameters changed before the launch are also those of every region
    // (their records are copies of the global one made while loading).
    // Without regions the building has no "config_region.json" at all.
    void Launch(bool withRegions = true)
    {
        // The files have to be on disk before the evaluation launches, since the launch reads the
        // building from them.
        m_building.WriteFiles(m_dir.Path());
        if (!withRegions) {
            std::filesystem::remove(m_dir.Path() + "/" + m_building.buildingId + "/config_region.json");
        }
        m_options.SetOptionAsText("bdid", m_building.buildingId);
        // resDir is handed over with its trailing slash, unlike the path for the removal above,
        // which adds its own.
        m_options.SetOptionAsText("resDir", m_dir.Path() + "/");
        m_options.SetOptionAsText("zonalType", "ble_tri");
        m_options.SetOptionAsText("osName", m_building.osName);
        m_options.SetOptionAsText("deviceName", "test phone");

        m_eval = new BeaconLocalizationEvaluation();
        m_eval->SetFramework(&m_framework);
        // An ASSERT in a helper returns from the helper only. If one of these fails, the test body
        // carries on with whatever has been set up so far, so look at the first failure in the
        // log.
        ASSERT_EQ(0, m_eval->Initialize());
        ASSERT_EQ(0, m_eval->Launch(&m_options));
        ASSERT_EQ(1, Singleton<MapData>::Ptr()->GetBuildingCount());
        // Confirms that the wanted variant was loaded: without the region file the map data must
        // report no region object at all, not an empty one.
        ASSERT_EQ(withRegions, Singleton<MapData>::Ptr()->GetRegions() != nullptr);
        m_eval->AddLocalizationEventsListener(&m_recorder);

        // The SensorManager turns pedometer updates into walking events and passes them to the
        // evaluation. Tests of single steps skip it and call OnStepsDetected directly; the walks
        // go through it.
        m_sensors = new SensorManager();
        m_sensors->SetFramework(&m_framework);
        m_sensors->AddWalkingStateEventListener(m_eval);
    }

    ILocalizationTargetState* State() { return &m_framework.m_state; }
    // Returns the live vector. A reference to one of its elements is good only until the next fix
    // arrives, because push_back may move the storage.
    std::vector<LocalizationEventArgs>& Fixes() { return m_recorder.m_fixes; }

    // Builds the sightings a phone would have at a point given in metres east and north. They are
    // stamped with g_now, so the clock has to be advanced first.
    std::vector<BeaconScanInfo> ScanAt(double east, double north, int floor)
    {
        std::vector<BeaconScanInfo> scans = m_building.Scan(east, north, floor, static_cast<long long>(g_now));
        // Two beacons with equal RSSI would leave their order after sorting open, and the
        // expectations depend on which marker comes first. It is an EXPECT because ASSERT cannot
        // be used in a function that returns a value.
        EXPECT_FALSE(sitepos_test::HasEqualRssi(scans));
        return scans;
    }

    // What the matching makes of a scan, for the expectations.
    std::vector<BeaconMarker> MarkersOf(std::vector<BeaconScanInfo> scans)
    {
        // The scans come in by value, so sorting or trimming them here leaves the caller's vector
        // as it was. The matching is also given the state's current position, so markers have to
        // be taken before the scan is fed to the evaluation.
        std::vector<BeaconMarker> markers;
        LocalizationHelper::MatchBeacon(scans, markers, State()->GetPosition());
        return markers;
    }

    // A marker for a map beacon, as the matching would build it.
    static BeaconMarker Marker(const std::string& id, int rssi)
    {
        // Looks the beacon up in the loaded map, so it works only after Launch.
        const MapBeacon* beacon = LocalizationHelper::FindBeacon(id);
        EXPECT_NE(nullptr, beacon) << id;
        BeaconMarker m;
        m.m_id = id;
        // The map keeps coordinates as millionths of a degree, so 116300105 becomes 116.300105;
        // markers carry degrees.
        m.m_x = beacon->m_x / 1000000.0;
        m.m_y = beacon->m_y / 1000000.0;
        m.m_rssi = rssi;
        m.m_floor = beacon->m_floor;
        m.m_kind = beacon->m_kind;
        return m;
    }

    // RSSI-weighted mean of the markers on one floor, leaving out kind 2, the floor-reset beacons.
    // At least one marker must qualify: with none the weights sum to zero and the division gives
    // NaN.
    static V3 Centroid(const std::vector<BeaconMarker>& markers, int floor)
    {
        double sx = 0, sy = 0, sw = 0;
        for (const BeaconMarker& m : markers) {
            if (m.m_floor == floor && m.m_kind != 2) {
                const double w = LocalizationHelper::GetRssiWeight(m.m_rssi, m.m_kind);
                sx += w * m.m_x;
                sy += w * m.m_y;
                sw += w;
            }
        }
        return V3(sx / sw, sy / sw, floor);
    }

    // Turns metres east and north in the building into longitude and latitude, with the floor as
    // z.
    V3 At(double east, double north, int floor) const
    {
        return V3(m_building.Lon(east), m_building.Lat(north), floor);
    }

    // The usual way to give a test its starting point. Besides setting the state's position it
    // restarts the Kalman filter there and publishes one fix, which is why many tests expect a
    // first fix before their own.
    void HostPosition(double east, double north, int floor)
    {
        m_eval->OnPositionDataUpdated(m_building.Lon(east), m_building.Lat(north), floor, 5.0,
                                      static_cast<long long>(g_now));
    }

    // Needs a launch with regions, since it goes straight through the region object. Tests compare
    // the returned pointer with the one in the state, so it is identity that counts, not equal
    // contents.
    Geofence* RegionAt(double east, double north, int floor)
    {
        return Singleton<MapData>::Ptr()->GetRegions()->GetGeofencesByPoint(m_building.Lon(east),
                                                                             m_building.Lat(north), floor);
    }

    LocationConfig m_savedConfig;
    sitepos_test::TempDir m_dir;
    PositioningBuilding m_building;
    ConfigOptionsAsJSON m_options;
    // Held by value while m_eval and m_sensors keep its address, so both have to be released in
    // TearDown, before the fixture's members are destroyed.
    FakeFramework m_framework;
    FixRecorder m_recorder;
    // Created in Launch with new and given back through Release, not delete. A test that releases
    // it early has to null it, or TearDown would release it a second time.
    BeaconLocalizationEvaluation* m_eval = nullptr;
    SensorManager* m_sensors = nullptr;
};

} // namespace

// ---- life cycle and wiring

TEST_F(BeaconEvaluationTest, LifeCycleForwardsToTheMapData)
{
    // A second evaluation that gets no framework and no options, to show which calls already
    // succeed before a real launch.
    BeaconLocalizationEvaluation eval;
    EXPECT_EQ("BeaconLocalizationEvaluation", eval.GetExtensionName());
    EXPECT_EQ(0, eval.Initialize());
    EXPECT_EQ(0, eval.Reset());
    EXPECT_EQ(0, eval.OnUpdate());
    EXPECT_NE(nullptr, eval.GetFloorDetermine());
    EXPECT_EQ(1, eval.Launch(nullptr));  // the map data refuses a missing option set

    Launch();
    // A step into the corridor records the region in the state ...
    HostPosition(5.0, 0.0, 0);
    // The step leads from 5.0 m to 5.54 m east, still in the corridor, so the region recorded for
    // its destination is the one at the starting point.
    m_eval->OnStepsDetected(90.0f, g_now);
    ASSERT_EQ(RegionAt(5.0, 0.0, 0), State()->GetGeofence());
    // ... and dropping the map data drops that pointer too.
    EXPECT_EQ(0, m_eval->Shutdown());
    EXPECT_EQ(0, Singleton<MapData>::Ptr()->GetBuildingCount());
    // The state keeps a bare pointer to a region owned by the map data. If it survived the
    // shutdown, the next use would read freed memory.
    EXPECT_EQ(nullptr, State()->GetGeofence());
}

// Covers three things with one host position: a null listener is ignored, later listeners are
// called in the order they were added, and the recorder registered by Launch still gets its fix.
TEST_F(BeaconEvaluationTest, EveryListenerGetsEveryFixInRegistrationOrder)
{
    Launch();
    struct Ordered : ILocalizationEventsListener {
        std::vector<int>* log;
        int id;
        void OnLocalizationUpdated(const LocalizationEventArgs&) override { log->push_back(id); }
    };
    std::vector<int> log;
    Ordered a, b;
    a.log = b.log = &log;
    a.id = 1;
    b.id = 2;
    m_eval->AddLocalizationEventsListener(nullptr);
    m_eval->AddLocalizationEventsListener(&a);
    m_eval->AddLocalizationEventsListener(&b);
    HostPosition(5.0, 0.0, 0);
    EXPECT_EQ((std::vector<int>{1, 2}), log);
    EXPECT_EQ(1u, Fixes().size());
}

TEST_F(BeaconEvaluationTest, WalkingEventsSetTheStateFlag)
{
    Launch();
    m_eval->OnStartWalking();
    EXPECT_TRUE(State()->IsWalking());
    m_eval->OnStopWalking();
    EXPECT_FALSE(State()->IsWalking());
}

// Feeds scans, steps, a position and a walking event to an evaluation that was never given a
// framework, and so has no target state. The calls must return quietly.
TEST_F(BeaconEvaluationTest, WithoutAFrameworkNothingHappens)
{
    Launch();
    BeaconLocalizationEvaluation loose;
    // The same recorder is attached, so a fix published by the loose evaluation would show up in
    // the list that is checked at the end.
    loose.AddLocalizationEventsListener(&m_recorder);
    std::vector<BeaconScanInfo> scans = ScanAt(8.0, 0.0, 0);
    loose.OnBLEScanUpdated(scans);
    loose.OnStepsDetected(90.0f, g_now);
    // A usable, non-zero position, so that a refusal cannot be put down to missing coordinates.
    loose.OnPositionDataUpdated(116.3, 39.9, 0, 5, 1);
    loose.OnStartWalking();
    EXPECT_TRUE(Fixes().empty());
}

// ---- host positions

TEST_F(BeaconEvaluationTest, HostPositionBecomesTheFixAndRestartsTheFilter)
{
    Launch();
    State()->SetHeading(33.5f);
    // Longitude and latitude of zero stand for no position, so nothing may be published even
    // though accuracy and time are given.
    m_eval->OnPositionDataUpdated(0.0, 0.0, 1.0, 5.0, 100);
    EXPECT_TRUE(Fixes().empty());

    // The heading of the fix comes from the state, the time from the caller rather than the clock,
    // and the accuracy is cut to a whole number: 7.9 becomes 7.
    m_eval->OnPositionDataUpdated(116.3001, 39.9002, 1.0, 7.9, 123456789);
    ASSERT_EQ(1u, Fixes().size());
    const LocalizationEventArgs& fix = Fixes()[0];
    EXPECT_POSITION(V3(116.3001, 39.9002, 1.0), fix.m_position);
    EXPECT_EQ(1, fix.m_floor);
    EXPECT_FLOAT_EQ(33.5f, fix.m_heading);
    EXPECT_EQ(7, fix.m_accuracy);
    EXPECT_EQ(2, fix.m_source);
    EXPECT_EQ(3, fix.m_eventType);
    EXPECT_DOUBLE_EQ(123456789.0, fix.m_time);
    EXPECT_TRUE(fix.m_auxPoints.empty());
    EXPECT_EQ(123456789, State()->GetLastLocationTime());
    EXPECT_POSITION(V3(116.3001, 39.9002, 1.0), State()->GetPosition());

    // The filter restarted at the host position.
    KalmenFilterForPositionVelocityState reference;
    // A filter restarted by hand at the same point and given the same measurement must answer
    // exactly like the singleton. Had the singleton kept any earlier history, the two outputs
    // would differ.
    reference.Reset(116.3001, 39.9002);
    const Coordinate2D expected = reference.Update(116.3002, 39.9002, 0.0);
    const Coordinate2D actual = Singleton<KalmanFilter>::Ptr()->Update(116.3002, 39.9002, 0.0);
    EXPECT_DOUBLE_EQ(expected.x, actual.x);
    EXPECT_DOUBLE_EQ(expected.y, actual.y);
}

// Converting NaN or 1e300 straight to int is undefined in C++, so the evaluation has to settle
// such values first: NaN gives 0 and a value too large gives the highest int.
TEST_F(BeaconEvaluationTest, HostValuesBeyondIntDoNotBreakTheFix)
{
    Launch();
    m_eval->OnPositionDataUpdated(116.3001, 39.9002, 2.0, std::nan(""), 1);
    m_eval->OnPositionDataUpdated(116.3001, 39.9002, 2.0, 1e300, 2);
    ASSERT_EQ(2u, Fixes().size());
    EXPECT_EQ(0, Fixes()[0].m_accuracy);
    EXPECT_EQ(2147483647, Fixes()[1].m_accuracy);
}

// ---- candidate position

TEST_F(BeaconEvaluationTest, CandidateSmoothingDependsOnDistanceAndRegion)
{
    struct Case {
        const char* what;
        double fromEast;             // previous position on floor 0
        const char* beacon;          // the one marker
        // Handed in as the caller would have worked them out: the configured factors while
        // walking, a seventh of them while standing still.
        double far, near;            // factors handed in
        bool hasGeofence;
        double expectedFactor;       // fraction of the way to the centroid
        // Far candidates are returned but not stored, so one jump seen in a scan does not move the
        // position later smoothing starts from.
        bool far_;                   // beyond BLE_MAX_DIS: the state keeps its position
    };
    // These have to equal the configured factors, because the rows outside a region expect them
    // divided by 6 whatever was handed in.
    const double sf = 0.3, sn = 0.4;  // configured factors
    // The corridor beacon stands near 8 m east, so from 5 m it is within the 8 m limit and from 30
    // m, about 22 m away, beyond it. In a region the handed factor is used as it is; outside, a
    // sixth of the configured one replaces it, so the first such row is handed sn / 7 and expects
    // sn / 6. With regions off the handed factor counts again.
    const Case cases[] = {
        {"corridor, near, walking", 5.0, "A00000000002", sf, sn, true, sn, false},
        {"corridor, near, still", 5.0, "A00000000002", sf / 7, sn / 7, true, sn / 7, false},
        {"corridor, far, walking", 30.0, "A00000000002", sf, sn, true, sf, true},
        {"corridor, far, still", 30.0, "A00000000002", sf / 7, sn / 7, true, sf / 7, true},
        {"no region, near", 74.0, "A0000000000D", sf / 7, sn / 7, true, sn / 6, false},
        {"no region, far", 90.0, "A0000000000D", sf, sn, true, sf / 6, true},
        {"regions off, near", 74.0, "A0000000000D", sf, sn, false, sn, false},
    };
    Launch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each row, because entering the corridor copies that region's record
        // over the global configuration.
        Config()->HASGEOFENCE = c.hasGeofence;
        // Without this a row could start in the region of the row before, and no parameters would
        // be copied on entering.
        State()->SetGeofence(nullptr);
        const V3 previous = At(c.fromEast, 0.0, 0);
        State()->SetPosition(previous.x, previous.y, previous.z);
        const V3 stored = State()->GetPosition();  // z kept as float
        // With one marker the weight cancels out and the centroid is the beacon itself, so the
        // RSSI does not matter here.
        std::vector<BeaconMarker> markers = {Marker(c.beacon, -75)};
        BeaconLocalizationComputationArgs args(markers);
        bool unused = false;
        const V3 result = m_eval->UpdatePositionEvaluation(State(), args, 0, c.far, c.near, unused);

        const V3 centroid = Centroid(markers, 0);
        // A near candidate takes the requested floor as z, a far one keeps the stored z.
        EXPECT_POSITION(Toward(stored, centroid, c.expectedFactor, c.far_ ? stored.z : 0.0), result);
        EXPECT_POSITION(c.far_ ? stored : result, State()->GetPosition());
    }
}

TEST_F(BeaconEvaluationTest, CandidateIgnoresFloorResetBeaconsAndOtherFloors)
{
    Launch();
    const V3 previous = At(5.0, 0.0, 0);
    State()->SetPosition(previous.x, previous.y, previous.z);
    bool unused = false;

    // One beacon on the right floor but of kind 2, one of an ordinary sort but on floor 1: nothing
    // is left for a centroid, so the previous position comes back.
    std::vector<BeaconMarker> none = {Marker("A0000000000C", -60), Marker("B10000000001", -62)};
    BeaconLocalizationComputationArgs noneArgs(none);
    EXPECT_POSITION(State()->GetPosition(), m_eval->UpdatePositionEvaluation(State(), noneArgs, 0, 0.3, 0.4, unused));

    std::vector<BeaconMarker> mixed = {Marker("A0000000000C", -60), Marker("A00000000002", -70),
                                       Marker("A0000000000A", -72), Marker("B10000000001", -74)};
    BeaconLocalizationComputationArgs mixedArgs(mixed);
    const V3 start = State()->GetPosition();
    // Kind 10 weighs a third; the kind-2 and floor-1 markers are left out.
    const double w2 = LocalizationHelper::GetRssiWeight(-70, 1);
    const double wA = LocalizationHelper::GetRssiWeight(-72, 10);
    // Pins the weights as plain numbers, so the expected centroid does not rest on the helper
    // alone. At -72 the weight would be 14/26 and kind 10 takes a third of that, 14/78. The first
    // beacon therefore gets 48 of 62 parts, about 0.77 of the centroid.
    ASSERT_DOUBLE_EQ(16.0 / 26.0, w2);
    ASSERT_DOUBLE_EQ(14.0 / 78.0, wA);
    const V3 centroid((w2 * mixed[1].m_x + wA * mixed[2].m_x) / (w2 + wA),
                      (w2 * mixed[1].m_y + wA * mixed[2].m_y) / (w2 + wA), 0);
    EXPECT_POSITION(Toward(start, centroid, 0.4, 0), m_eval->UpdatePositionEvaluation(State(), mixedArgs, 0, 0.3, 0.4, unused));
}

// With no previous position there is nothing to smooth from: the centroid is returned and stored
// unchanged, and the factors handed in have no effect.
TEST_F(BeaconEvaluationTest, FirstCandidateIsTheCentroidItself)
{
    Launch();
    std::vector<BeaconMarker> markers = {Marker("A00000000002", -66), Marker("A00000000003", -71)};
    BeaconLocalizationComputationArgs args(markers);
    bool unused = false;
    const V3 result = m_eval->UpdatePositionEvaluation(State(), args, 0, 0.3, 0.4, unused);
    EXPECT_POSITION(Centroid(markers, 0), result);
    EXPECT_POSITION(Centroid(markers, 0), State()->GetPosition());
    EXPECT_EQ(nullptr, State()->GetGeofence());  // no region lookup for a first fix
}

// A centroid of exactly zero reads as no centroid. Smoothing towards it would drag the position
// thousands of kilometres away.
TEST_F(BeaconEvaluationTest, CentroidAtTheOriginReturnsThePreviousPosition)
{
    Launch();
    State()->SetPosition(116.3, 39.9, 0.0);
    BeaconMarker origin = Marker("A00000000002", -66);
    origin.m_x = 0.0;
    origin.m_y = 0.0;
    std::vector<BeaconMarker> markers = {origin};
    BeaconLocalizationComputationArgs args(markers);
    bool unused = false;
    EXPECT_POSITION(V3(116.3, 39.9, 0.0), m_eval->UpdatePositionEvaluation(State(), args, 0, 0.3, 0.4, unused));
}

TEST_F(BeaconEvaluationTest, HoldRegionKeepsThePositionAndCopiesItsParametersEachTime)
{
    Launch();
    const V3 previous = At(-4.0, 0.0, 0);
    State()->SetPosition(previous.x, previous.y, previous.z);
    const V3 stored = State()->GetPosition();
    std::vector<BeaconMarker> markers = {Marker("A0000000000B", -70)};
    BeaconLocalizationComputationArgs args(markers);
    // The centroid falls in a region of type 50 at 8 m west. Such a region holds the position
    // still, although the beacon is only a few metres away and would otherwise pull it along.
    ASSERT_EQ(50, RegionAt(-8.0, 0.0, 0)->m_type);
    bool unused = false;
    // The region is not recorded in the state, so each scan counts as entering it and copies its
    // record again. The second pass shows this: SMOOTH_NEAR is spoiled before the call and has to
    // be back at 0.75.
    for (int scan = 0; scan < 2; ++scan) {
        Config()->SMOOTH_NEAR = 0.1;
        EXPECT_POSITION(stored, m_eval->UpdatePositionEvaluation(State(), args, 0, 0.3, 0.4, unused));
        EXPECT_POSITION(stored, State()->GetPosition());
        EXPECT_EQ(nullptr, State()->GetGeofence());
        EXPECT_DOUBLE_EQ(0.75, Config()->SMOOTH_NEAR) << "scan " << scan;
        EXPECT_EQ(6000, Config()->KALMAN_RESET_FREQ);
    }
}

TEST_F(BeaconEvaluationTest, EnteringARegionCopiesItsParametersBeforeTheDistanceTest)
{
    Launch();
    const V3 previous = At(30.0, 0.0, 0);
    State()->SetPosition(previous.x, previous.y, previous.z);
    const V3 stored = State()->GetPosition();
    std::vector<BeaconMarker> markers = {Marker("A00000000002", -75)};
    BeaconLocalizationComputationArgs args(markers);
    const V3 centroid = Centroid(markers, 0);
    bool unused = false;

    // The corridor's record brings BLE_MAX_DIS back to 8 m: 22 m is far.
    Config()->BLE_MAX_DIS = 100;
    EXPECT_POSITION(Toward(stored, centroid, 0.3, stored.z),
                    m_eval->UpdatePositionEvaluation(State(), args, 0, 0.3, 0.4, unused));
    // Had the 100 set above still applied during the distance test, 22 m would have been near and
    // the factor 0.4. The factor 0.3 shows that the copy comes first.
    EXPECT_EQ(8, Config()->BLE_MAX_DIS);
    EXPECT_EQ(RegionAt(8.0, 2.5, 0), State()->GetGeofence());

    // Same region again: nothing is copied, the changed value holds.
    Config()->BLE_MAX_DIS = 100;
    // The start is still the stored position, because the far candidate before was not kept. Now
    // 22 m lies within 100 m, so the near factor applies.
    EXPECT_POSITION(Toward(stored, centroid, 0.4, 0.0),
                    m_eval->UpdatePositionEvaluation(State(), args, 0, 0.3, 0.4, unused));
    EXPECT_EQ(100, Config()->BLE_MAX_DIS);
}

TEST_F(BeaconEvaluationTest, MinimumRssiAtOrAboveMinus60WeighsAllMarkersAlike)
{
    Launch();
    // At these settings no span is left below -60 dBm for the weights to spread over. Markers from
    // -50 to -90 must then count the same and give the plain mean of their positions, not a
    // division by zero.
    for (int minimum : {-60, -59, -40}) {
        SCOPED_TRACE(minimum);
        Config()->MIN_BLE_SCAN_RSSI = minimum;
        Config()->HASGEOFENCE = false;
        // Clearing the position makes each pass a first candidate, so the bare centroid comes back
        // without smoothing.
        State()->SetPosition(0.0, 0.0, 0.0);
        std::vector<BeaconMarker> markers = {Marker("A00000000001", -50), Marker("A00000000002", -55),
                                             Marker("A00000000003", -90)};
        BeaconLocalizationComputationArgs args(markers);
        bool unused = false;
        const V3 result = m_eval->UpdatePositionEvaluation(State(), args, 0, 0.3, 0.4, unused);
        ASSERT_TRUE(std::isfinite(result.x) && std::isfinite(result.y));
        EXPECT_NEAR((markers[0].m_x + markers[1].m_x + markers[2].m_x) / 3, result.x, kExact);
        EXPECT_NEAR((markers[0].m_y + markers[1].m_y + markers[2].m_y) / 3, result.y, kExact);
    }
}

// ---- filter

TEST_F(BeaconEvaluationTest, FilterResetNeedsTheIntervalAndAStrongBeacon)
{
    struct Case {
        const char* what;
        double sinceReset;  // ms between the last reset and now
        int strongest;      // RSSI of the first marker
        bool reset;
    };
    // A reset needs more than 4000 ms since the last one and a first marker of at least -69 dBm.
    // 4001 ms with -69 passes both tests; 4000 ms fails even at -60. In the last row the reset
    // lies an hour ahead of the clock, so the elapsed time is negative and must not count as due.
    const Case cases[] = {
        {"due and at the threshold", 4001, -69, true},
        {"due but one dBm weaker", 4001, -70, false},
        {"exactly the interval", 4000, -60, false},
        {"clock went back past the reset", -3.6e6, -60, false},
    };
    Launch();
    // Without the Kalman filter an unreset candidate must pass through unchanged, which leaves the
    // reset decision as the only thing that varies.
    Config()->EKF = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const V3 previous = At(5.0, 0.0, 0);
        State()->SetPosition(previous.x, previous.y, previous.z);
        State()->SetResetTime(g_now - c.sinceReset);
        // The first marker is on floor 1 while the candidate is on floor 0. On a reset its floor
        // comes back in resetFloor alone; the z of the result stays 0.
        std::vector<BeaconMarker> markers = {Marker("B10000000002", c.strongest), Marker("A00000000002", -75)};
        BeaconLocalizationComputationArgs args(markers);
        V3 candidate = At(6.0, 0.5, 0);
        bool reset = false;
        int resetFloor = 0;
        const V3 result = m_eval->UpdateFilterEvaulation(State(), candidate, args, reset, resetFloor);
        EXPECT_EQ(c.reset, reset);
        if (c.reset) {
            EXPECT_POSITION(V3(markers[0].m_x, markers[0].m_y, 0.0), result);
            EXPECT_EQ(1, resetFloor);
            EXPECT_DOUBLE_EQ(g_now, State()->GetResetTime());
        } else {
            EXPECT_POSITION(candidate, result);
            EXPECT_EQ(0, resetFloor);
            EXPECT_DOUBLE_EQ(g_now - c.sinceReset, State()->GetResetTime());
        }
        EXPECT_POSITION(previous, State()->GetPosition());  // untouched without the Kalman filter
    }
}

TEST_F(BeaconEvaluationTest, FilterPassesWithoutAPreviousPositionCandidateOrMarkers)
{
    Launch();
    // Makes a reset overdue, and the -60 marker is strong enough for one, so it is the missing
    // input that holds the reset back in the calls below.
    State()->SetResetTime(0.0);
    std::vector<BeaconMarker> strong = {Marker("A00000000002", -60)};
    std::vector<BeaconMarker> none;
    BeaconLocalizationComputationArgs strongArgs(strong);
    BeaconLocalizationComputationArgs noneArgs(none);
    bool reset = false;
    int resetFloor = 0;

    V3 candidate = At(6.0, 0.5, 0);
    EXPECT_POSITION(candidate, m_eval->UpdateFilterEvaulation(State(), candidate, strongArgs, reset, resetFloor));

    const V3 previous = At(5.0, 0.0, 0);
    State()->SetPosition(previous.x, previous.y, previous.z);
    V3 origin(0.0, 0.0, 0.0);
    // The macro reads the state before the call, so this expects the previous position when the
    // candidate is zero. The next line expects the same when there are no markers.
    EXPECT_POSITION(State()->GetPosition(), m_eval->UpdateFilterEvaulation(State(), origin, strongArgs, reset, resetFloor));
    EXPECT_POSITION(State()->GetPosition(), m_eval->UpdateFilterEvaulation(State(), candidate, noneArgs, reset, resetFloor));
    EXPECT_FALSE(reset);
}

TEST_F(BeaconEvaluationTest, FilterFollowsTheKalmanFilterAndRestartsItOnReset)
{
    Launch();
    // Follows the singleton through the same resets and updates. It has to get each of them in the
    // same order, or the two drift apart.
    KalmenFilterForPositionVelocityState reference;
    const V3 previous = At(5.0, 0.0, 0);
    State()->SetPosition(previous.x, previous.y, previous.z);
    std::vector<BeaconMarker> markers = {Marker("A00000000002", -60)};
    BeaconLocalizationComputationArgs args(markers);
    bool reset = false;
    int resetFloor = 0;

    // Reset: the filter restarts at the strong beacon.
    V3 candidate = At(6.0, 0.5, 0);
    m_eval->UpdateFilterEvaulation(State(), candidate, args, reset, resetFloor);
    ASSERT_TRUE(reset);
    reference.Reset(markers[0].m_x, markers[0].m_y);

    // No reset within the interval: the candidate is filtered and stored.
    g_now += 1000;
    // Still true from the first call. It is cleared by hand so the check below tells whether the
    // second call set it.
    reset = false;
    candidate = At(7.0, 1.0, 0);
    // Candidates go into the filter with 0.0 as last argument; steps are fed with 2.0.
    const Coordinate2D expected = reference.Update(candidate.x, candidate.y, 0.0);
    const V3 result = m_eval->UpdateFilterEvaulation(State(), candidate, args, reset, resetFloor);
    EXPECT_FALSE(reset);
    EXPECT_DOUBLE_EQ(expected.x, result.x);
    EXPECT_DOUBLE_EQ(expected.y, result.y);
    EXPECT_POSITION(V3(expected.x, expected.y, 0.0), State()->GetPosition());
}

// ---- steps

TEST_F(BeaconEvaluationTest, StepsIntoBlockingRegionsAreDroppedWhileCollisionsAreOn)
{
    struct Case {
        double fromEast;  // on floor 1, just south of the room
        int roomType;
        bool blocked;
    };
    // All four rooms begin just north of 2.8 m, so a step of 0.54 m north ends inside at 3.34 m.
    // Types -1, 3 and 150 block the step, type 7 lets it in.
    const Case cases[] = {{12.0, -1, true}, {22.0, 3, true}, {32.0, 150, true}, {42.0, 7, false}};
    for (bool collide : {true, false}) {
        // Set before the launch so that each region's record takes it over. Set afterwards, it
        // would be overwritten on entering the room, before the collision test.
        Config()->GEOFENCE_COLLIDE = collide;
        Config()->EKF = false;
        Launch();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.roomType) + (collide ? " collide" : " no collide"));
            Fixes().clear();
            HostPosition(c.fromEast, 2.8, 1);
            // Read back after the host position, so the expected step starts from the stored
            // values.
            const V3 from = State()->GetPosition();
            m_eval->OnStepsDetected(0.0f, g_now + 1);
            const bool dropped = collide && c.blocked;
            // The room is entered (its record copied) even when the step is dropped.
            EXPECT_EQ(RegionAt(c.fromEast, 3.3, 1), State()->GetGeofence());
            EXPECT_EQ(c.roomType, State()->GetGeofence()->m_type);
            if (dropped) {
                EXPECT_EQ(1u, Fixes().size());
                EXPECT_POSITION(from, State()->GetPosition());
            } else {
                ASSERT_EQ(2u, Fixes().size());
                const V3 next = LocationMath::GetPositionByDistanceAngleEx(from.x, from.y, from.z, 0.54f, 0.0);
                EXPECT_POSITION(next, State()->GetPosition());
            }
        }
        // Done by hand because the next pass launches again. Both pointers are cleared so that
        // TearDown does not release the objects twice.
        m_eval->Finalize();
        m_eval->Release();
        m_eval = nullptr;
        m_sensors->Release();
        m_sensors = nullptr;
    }
}

TEST_F(BeaconEvaluationTest, StepOutOfEveryRegionIsDroppedUnlessRegionsAreOff)
{
    Launch();
    HostPosition(30.0, -2.8, 0);
    const V3 from = State()->GetPosition();
    // Leads from 2.8 m to about 3.34 m south, which lies in no region. With regions on, leaving
    // all of them is refused like walking into a wall.
    m_eval->OnStepsDetected(180.0f, g_now);
    EXPECT_POSITION(from, State()->GetPosition());
    EXPECT_EQ(nullptr, State()->GetGeofence());
    EXPECT_EQ(1u, Fixes().size());

    // With regions off the same step from the same place is taken, so the refusal above came from
    // the regions alone.
    Config()->HASGEOFENCE = false;
    m_eval->OnStepsDetected(180.0f, g_now);
    EXPECT_POSITION(LocationMath::GetPositionByDistanceAngleEx(from.x, from.y, from.z, 0.54f, 180.0),
                    State()->GetPosition());
    EXPECT_EQ(2u, Fixes().size());
}

// The room's record is copied first, so its own collision flag decides.
TEST_F(BeaconEvaluationTest, StepIntoARoomObeysTheCollisionFlagOfTheRoomsRecord)
{
    struct Case {
        const char* what;
        bool global;
        bool room;
    };
    const Case cases[] = {{"room turns collisions off", true, false}, {"room turns collisions on", false, true}};
    Config()->EKF = false;
    Launch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixes().clear();
        // The room recorded by the pass before would count as already entered, and its changed
        // flag would not be copied.
        State()->SetGeofence(nullptr);
        Geofence* room = RegionAt(12.0, 3.3, 1);
        ASSERT_EQ(-1, room->m_type);
        // Written into the room's own record after loading, while the global flag gets the
        // opposite value. Whichever wins shows in whether the step is taken.
        room->m_config->GEOFENCE_COLLIDE = c.room;
        Config()->GEOFENCE_COLLIDE = c.global;
        HostPosition(12.0, 2.8, 1);
        const V3 from = State()->GetPosition();
        m_eval->OnStepsDetected(0.0f, g_now + 1);
        // Entering the room has replaced the global flag with the room's, and this happens even
        // when the step itself is refused.
        EXPECT_EQ(c.room, Config()->GEOFENCE_COLLIDE);
        EXPECT_EQ(room, State()->GetGeofence());
        if (c.room) {
            EXPECT_EQ(1u, Fixes().size());
            EXPECT_POSITION(from, State()->GetPosition());
        } else {
            EXPECT_EQ(2u, Fixes().size());
            EXPECT_POSITION(LocationMath::GetPositionByDistanceAngleEx(from.x, from.y, from.z, 0.54f, 0.0),
                            State()->GetPosition());
        }
    }
}

// A building without a region file: steps go anywhere and every candidate
// is smoothed as outside every region.
TEST_F(BeaconEvaluationTest, WithoutRegionsStepsAreTakenAndCandidatesUseTheOutsideFactors)
{
    Config()->EKF = false;
    Launch(false);
    HostPosition(30.0, -2.8, 0);
    const V3 from = State()->GetPosition();
    m_eval->OnStepsDetected(180.0f, g_now);
    const V3 next = LocationMath::GetPositionByDistanceAngleEx(from.x, from.y, from.z, 0.54f, 180.0);
    EXPECT_POSITION(next, State()->GetPosition());
    ASSERT_EQ(2u, Fixes().size());
    EXPECT_EQ(1, Fixes().back().m_eventType);

    std::vector<BeaconMarker> markers = {Marker("A00000000005", -75)};
    BeaconLocalizationComputationArgs args(markers);
    bool unused = false;
    const V3 stored = State()->GetPosition();
    // The near factor 0.4 is handed in but 0.4 / 6 applies: a map without regions is treated as
    // being outside all of them. This differs from HASGEOFENCE being off, where the handed factor
    // is used.
    EXPECT_POSITION(Toward(stored, Centroid(markers, 0), 0.4 / 6, 0.0),
                    m_eval->UpdatePositionEvaluation(State(), args, 0, 0.3, 0.4, unused));
    EXPECT_EQ(nullptr, State()->GetGeofence());
}

TEST_F(BeaconEvaluationTest, StepsNeedPedestrianDeadReckoningAndAPosition)
{
    Launch();
    m_eval->OnStepsDetected(90.0f, g_now);  // no position yet
    // One coordinate of zero is enough for the position to count as missing, so this step has no
    // starting point.
    State()->SetPosition(116.3, 0.0, 0.0);
    m_eval->OnStepsDetected(90.0f, g_now);  // latitude 0: no position either
    EXPECT_TRUE(Fixes().empty());
    HostPosition(5.0, 0.0, 0);
    // With USEPDR off a step changes nothing, even from a valid position; the single fix is that
    // of the host position.
    Config()->USEPDR = false;
    const V3 from = State()->GetPosition();
    m_eval->OnStepsDetected(90.0f, g_now);
    EXPECT_POSITION(from, State()->GetPosition());
    EXPECT_EQ(1u, Fixes().size());
}

TEST_F(BeaconEvaluationTest, StepFeedsTheFilterButTakesTheUnfilteredPoint)
{
    Launch();
    KalmenFilterForPositionVelocityState reference;
    HostPosition(5.0, 0.0, 0);
    const V3 from = State()->GetPosition();
    reference.Reset(from.x, from.y);
    m_eval->OnStepsDetected(90.0f, 4242.0);
    const V3 next = LocationMath::GetPositionByDistanceAngleEx(from.x, from.y, from.z, 0.54f, 90.0);
    // The evaluation runs the step through the filter but publishes and stores the raw point. The
    // reference gets the same update so that both filters share one history.
    reference.Update(next.x, next.y, 2.0);
    EXPECT_POSITION(next, State()->GetPosition());
    ASSERT_EQ(2u, Fixes().size());
    const LocalizationEventArgs& step = Fixes()[1];
    EXPECT_POSITION(next, step.m_position);
    EXPECT_EQ(1, step.m_eventType);
    EXPECT_EQ(1, step.m_source);
    EXPECT_EQ(0, step.m_floor);
    EXPECT_FLOAT_EQ(90.0f, step.m_heading);
    // The time passed with the step, not the clock, which still reads 1.0e6.
    EXPECT_DOUBLE_EQ(4242.0, step.m_time);
    EXPECT_EQ(5, step.m_accuracy);
    // The filter saw the step.
    const Coordinate2D expected = reference.Update(next.x, next.y, 0.0);
    // One further identical update makes the filters comparable. Had the singleton missed the
    // step, its answer here would differ from the reference.
    const Coordinate2D actual = Singleton<KalmanFilter>::Ptr()->Update(next.x, next.y, 0.0);
    EXPECT_DOUBLE_EQ(expected.x, actual.x);
    EXPECT_DOUBLE_EQ(expected.y, actual.y);
}

// ---- matching through the map's beacon index

TEST_F(BeaconEvaluationTest, MatchingFollowsBuildingsChangedInPlace)
{
    Launch();
    MapData* map = Singleton<MapData>::Ptr();
    std::vector<BeaconScanInfo> scans(1);
    // Given in lower case while the map lists it in upper case: matching takes no notice of case.
    scans[0].m_beaconId = "a00000000002";
    scans[0].m_rssi = -70;
    ASSERT_EQ(1u, MarkersOf(scans).size());

    // The same id listed again on floor 2: both, in walk order.
    MapBeacon copy = *LocalizationHelper::FindBeacon("A00000000002");
    copy.m_floor = 2;
    // Goes straight into the loaded building, without any call to tell the matching. The beacon
    // index has to notice the change on the next lookup.
    map->GetBuilding(0)->m_floors[2].m_beaconSets[0].Add(copy);
    std::vector<BeaconMarker> twice = MarkersOf(scans);
    ASSERT_EQ(2u, twice.size());
    EXPECT_EQ(0, twice[0].m_floor);
    EXPECT_EQ(2, twice[1].m_floor);
    // With two entries of the same id, the single lookup gives the first in walk order, the one on
    // floor 0.
    EXPECT_EQ(0, LocalizationHelper::FindBeacon("A00000000002")->m_floor);

    // A renamed beacon answers to its new id only.
    map->GetBuilding(0)->m_floors[0].m_beaconSets[0].GetItemAt(1)->m_id = "A0000000000F";
    // The renamed entry was the one on floor 0, so the old id now leads to the copy on floor 2.
    EXPECT_EQ(2, LocalizationHelper::FindBeacon("A00000000002")->m_floor);
    ASSERT_NE(nullptr, LocalizationHelper::FindBeacon("A0000000000F"));

    // Dropped buildings leave nothing to match.
    m_eval->Shutdown();
    EXPECT_TRUE(MarkersOf(scans).empty());
    EXPECT_EQ(nullptr, LocalizationHelper::FindBeacon("A0000000000F"));
}

// ---- scenarios on the synthetic building

TEST_F(BeaconEvaluationTest, EmptyOrUnknownScansGiveNoFix)
{
    Launch();
    std::vector<BeaconScanInfo> empty;
    m_eval->OnBLEScanUpdated(empty);
    std::vector<BeaconScanInfo> unknown(1);
    unknown[0].m_beaconId = "FFFFFFFFFFFF";
    unknown[0].m_rssi = -60;
    m_eval->OnBLEScanUpdated(unknown);
    EXPECT_TRUE(Fixes().empty());
    // Scans without a match do not vote: an entry for them in the floor history would shift later
    // majorities.
    EXPECT_EQ(0, m_eval->GetFloorDetermine()->GetHisFloorSize());

    // Only a floor-reset beacon and no position yet: no centroid, nothing to publish.
    std::vector<BeaconScanInfo> resetOnly(1);
    resetOnly[0].m_beaconId = "A0000000000C";
    resetOnly[0].m_rssi = -60;
    // A time that would be easy to spot in the state. The last location time has to stay 0, since
    // no fix came of this scan.
    resetOnly[0].m_timestamp = 55;
    m_eval->OnBLEScanUpdated(resetOnly);
    EXPECT_TRUE(Fixes().empty());
    EXPECT_DOUBLE_EQ(0.0, State()->GetPosition().x);
    EXPECT_DOUBLE_EQ(0.0, State()->GetPosition().y);
    EXPECT_EQ(0, State()->GetLastLocationTime());
}

// The fix time is that of the strongest sighting, matched or not.
TEST_F(BeaconEvaluationTest, FixTimeIsTheStrongestSightingsTime)
{
    Launch();
    HostPosition(1.0, -1.0, 0);
    std::vector<BeaconScanInfo> scans = ScanAt(4.0, -1.0, 0);
    for (size_t i = 0; i < scans.size(); ++i) {
        // A distinct time per sighting, so the time in the fix tells which sighting it came from.
        scans[i].m_timestamp = 1000 + static_cast<long long>(i);
    }
    BeaconScanInfo unknown;
    unknown.m_beaconId = "FFFFFFFFFFFF";
    // Stronger than the others but absent from the map: it adds nothing to the position and yet
    // supplies the time of the fix.
    unknown.m_rssi = -40;
    unknown.m_timestamp = 777;
    scans.push_back(unknown);
    m_eval->OnBLEScanUpdated(scans);
    ASSERT_EQ(2u, Fixes().size());
    EXPECT_DOUBLE_EQ(777.0, Fixes().back().m_time);
    EXPECT_EQ(777, State()->GetLastLocationTime());
    // The caller's vector has been sorted in place, strongest first, with the unmatched sighting
    // still in it.
    EXPECT_EQ("FFFFFFFFFFFF", scans.front().m_beaconId);
}

// Inside a region the walking flag and DAMP_SMOOTHING_WHEN_STILL choose the factor.
TEST_F(BeaconEvaluationTest, StillDampingNeedsItsFlag)
{
    struct Case {
        bool walking;
        bool damp;
        double factor;
    };
    // Only standing still with the flag set divides the factor by 7. Walking, or the flag being
    // off, leaves it at 0.4.
    const Case cases[] = {{true, true, 0.4}, {false, true, 0.4 / 7}, {false, false, 0.4}, {true, false, 0.4}};
    Config()->EKF = false;
    Launch();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.walking ? "walking" : "still") + (c.damp ? ", damped" : ", undamped"));
        // Puts each case back at the same start and restarts the filter, so a case does not
        // inherit the movement of the one before.
        HostPosition(1.0, -1.0, 0);
        State()->SetWalking(c.walking);
        Config()->DAMP_SMOOTHING_WHEN_STILL = c.damp;
        g_now += 1000;
        std::vector<BeaconScanInfo> scans = ScanAt(4.0, -1.0, 0);
        const std::vector<BeaconMarker> markers = MarkersOf(scans);
        // Below the reset threshold, so the fix is a smoothed one. The distance check further down
        // likewise makes sure that the near factor is the one in use.
        ASSERT_LT(markers.front().m_rssi, -69);
        const V3 previous = State()->GetPosition();
        const V3 centroid = Centroid(markers, 0);
        ASSERT_LT(LocationMath::distance(previous.x, previous.y, centroid.x, centroid.y), 8.0);
        m_eval->OnBLEScanUpdated(scans);
        EXPECT_EQ(2, Fixes().back().m_eventType);
        EXPECT_POSITION(Toward(previous, centroid, c.factor, 0.0), Fixes().back().m_position);
    }
}

// Standing still with the default flags: each scan moves 0.4/7 of the way to
// the (constant) centroid and the Kalman filter smooths the result.
TEST_F(BeaconEvaluationTest, StandingStillConvergesWithDampedSmoothingThroughTheFilter)
{
    Launch();
    State()->SetHeading(12.5f);
    HostPosition(1.0, -1.0, 0);
    KalmenFilterForPositionVelocityState reference;
    reference.Reset(State()->GetPosition().x, State()->GetPosition().y);

    for (int scan = 0; scan < 6; ++scan) {
        SCOPED_TRACE(scan);
        g_now += 1000;
        std::vector<BeaconScanInfo> scans = ScanAt(4.0, -1.0, 0);
        const std::vector<BeaconMarker> markers = MarkersOf(scans);
        ASSERT_LT(markers.front().m_rssi, -69);  // never strong enough for a reset
        // Position and markers are read before the scan goes in, because the evaluation moves the
        // state.
        const V3 previous = State()->GetPosition();
        const V3 centroid = Centroid(markers, 0);
        ASSERT_LT(LocationMath::distance(previous.x, previous.y, centroid.x, centroid.y), 8.0);
        const V3 candidate = Toward(previous, centroid, 0.4 / 7, 0.0);
        // The reference gets exactly one update per scan, like the filter under test. Without the
        // filter, six scans would cover 1 - (6.6 / 7)^6, about 30 percent of the way.
        const Coordinate2D filtered = reference.Update(candidate.x, candidate.y, 0.0);

        m_eval->OnBLEScanUpdated(scans);
        // One fix per scan so far, plus that of the host position at the start: after scan 0 there
        // are two.
        ASSERT_EQ(static_cast<size_t>(scan) + 2, Fixes().size());
        const LocalizationEventArgs& fix = Fixes().back();
        EXPECT_EQ(2, fix.m_eventType);
        EXPECT_EQ(2, fix.m_source);
        // Scan fixes without a filter reset carry -1 as floor; the floor is then found in the
        // position's z.
        EXPECT_EQ(-1, fix.m_floor);
        EXPECT_EQ(5, fix.m_accuracy);
        EXPECT_FLOAT_EQ(12.5f, fix.m_heading);
        EXPECT_DOUBLE_EQ(g_now, fix.m_time);
        EXPECT_POSITION(V3(filtered.x, filtered.y, 0.0), fix.m_position);
        EXPECT_POSITION(fix.m_position, State()->GetPosition());
        EXPECT_EQ(static_cast<long long>(g_now), State()->GetLastLocationTime());
        // The scans came back sorted strongest first.
        EXPECT_EQ(markers.front().m_rssi, scans.front().m_rssi);

        // Auxiliary points: the floor's markers, strongest first, kind 10 negated.
        ASSERT_EQ(markers.size(), fix.m_auxPoints.size());
        for (size_t i = 0; i < markers.size(); ++i) {
            // z of an auxiliary point carries the signal strength, and the sign marks the kind: a
            // kind-10 beacon heard at -75 dBm appears as 75.
            const double rssi = markers[i].m_kind == 10 ? -markers[i].m_rssi : markers[i].m_rssi;
            EXPECT_POSITION(V3(markers[i].m_x, markers[i].m_y, rssi), fix.m_auxPoints[i]);
        }
    }
    EXPECT_EQ(RegionAt(4.0, -1.0, 0), State()->GetGeofence());
    // A reset has been overdue throughout, yet none happened, because the strongest beacon stayed
    // below -69 dBm.
    EXPECT_DOUBLE_EQ(0.0, State()->GetResetTime());
}

// A strong beacon resets the filter at the first scan and again once more
// than KALMAN_RESET_FREQ has passed.
TEST_F(BeaconEvaluationTest, StrongBeaconResetsAtOnceAndAfterTheInterval)
{
    Launch();
    const double start = g_now;
    std::vector<BeaconScanInfo> scans = ScanAt(8.0, 1.5, 0);
    const std::vector<BeaconMarker> markers = MarkersOf(scans);
    ASSERT_EQ("A00000000002", markers.front().m_id);
    ASSERT_GE(markers.front().m_rssi, -69);
    const V3 beacon(markers.front().m_x, markers.front().m_y, 0.0);

    m_eval->OnBLEScanUpdated(scans);
    ASSERT_EQ(1u, Fixes().size());
    EXPECT_EQ(3, Fixes()[0].m_eventType);
    EXPECT_EQ(0, Fixes()[0].m_floor);
    EXPECT_POSITION(beacon, Fixes()[0].m_position);
    EXPECT_DOUBLE_EQ(start, State()->GetResetTime());

    struct Step {
        double after;  // ms since the first scan
        int type;
    };
    // 4000 ms is exactly the interval and not yet enough; 4001 ms resets and starts the interval
    // again. The scan at 5000 ms is then only 999 ms after the last reset and gives an ordinary
    // fix.
    const Step steps[] = {{1000, 2}, {4000, 2}, {4001, 3}, {5000, 2}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.after);
        g_now = start + s.after;
        std::vector<BeaconScanInfo> again = ScanAt(8.0, 1.5, 0);
        m_eval->OnBLEScanUpdated(again);
        EXPECT_EQ(s.type, Fixes().back().m_eventType);
        EXPECT_EQ(s.type == 3 ? 0 : -1, Fixes().back().m_floor);
        if (s.type == 3) {
            EXPECT_POSITION(beacon, Fixes().back().m_position);
        }
    }
}

// A walk east along the floor-0 corridor with the host's pedometer: step
// fixes between scans, undamped smoothing while walking, a step into the
// blocking room refused.
TEST_F(BeaconEvaluationTest, CorridorWalkMovesByStepsAndScans)
{
    Config()->EKF = false;
    Launch();
    HostPosition(1.0, -1.0, 0);
    long long t = static_cast<long long>(g_now);

    // Checks one scan against the smoothing rule. It first asserts that the beacon is too weak for
    // a reset and the centroid nearer than 8 m, so that the given factor is the one that applies.
    // A failed ASSERT leaves the lambda, not the test.
    auto scanWhileWalking = [&](double trueEast, double factor) {
        std::vector<BeaconScanInfo> scans = ScanAt(trueEast, -1.0, 0);
        const std::vector<BeaconMarker> markers = MarkersOf(scans);
        ASSERT_LT(markers.front().m_rssi, -69);
        const V3 previous = State()->GetPosition();
        const V3 centroid = Centroid(markers, 0);
        ASSERT_LT(LocationMath::distance(previous.x, previous.y, centroid.x, centroid.y), 8.0);
        const size_t before = Fixes().size();
        m_eval->OnBLEScanUpdated(scans);
        ASSERT_EQ(before + 1, Fixes().size());
        EXPECT_EQ(2, Fixes().back().m_eventType);
        EXPECT_POSITION(Toward(previous, centroid, factor, 0.0), Fixes().back().m_position);
    };

    for (int step = 1; step <= 20; ++step) {
        SCOPED_TRACE(step);
        t += 500;
        // The clock follows the pedometer time, since the scans taken below are stamped from
        // g_now.
        g_now = static_cast<double>(t);
        const V3 from = State()->GetPosition();
        const V3 next = LocationMath::GetPositionByDistanceAngleEx(from.x, from.y, from.z, 0.54f, 90.0);
        // The pedometer reports a running total, so a count one higher than before means one step,
        // here 0.54 m east.
        m_sensors->OnPedDataUpdate(90.0, step, t);
        EXPECT_TRUE(State()->IsWalking());
        const LocalizationEventArgs& fix = Fixes().back();
        EXPECT_EQ(1, fix.m_eventType);
        EXPECT_EQ(1, fix.m_source);
        EXPECT_EQ(0, fix.m_floor);
        EXPECT_FLOAT_EQ(90.0f, fix.m_heading);
        EXPECT_DOUBLE_EQ(static_cast<double>(t), fix.m_time);
        EXPECT_POSITION(next, fix.m_position);
        EXPECT_POSITION(next, State()->GetPosition());
        if (step % 4 == 0) {
            // Every fourth step a scan from the place actually reached: 3.16 m east at step 4 and
            // 11.8 m at step 20, which is where the scans after the loop are taken too.
            scanWhileWalking(1.0 + 0.54 * step, 0.4);
        }
    }

    // A pedometer time from before the last step (a clock set back) must not
    // read as a long pause: walking goes on, smoothing stays undamped.
    m_sensors->OnPedDataUpdate(90.0, 20, t - 3600000);
    // The count was still 20, so no step was added; this update tested only how the time is read.
    EXPECT_TRUE(State()->IsWalking());
    scanWhileWalking(11.8, 0.4);

    // No step for DETECT_ACTION_TIME on the set-back clock: standing,
    // smoothing damped.
    m_sensors->OnPedDataUpdate(90.0, 20, t - 3600000 + 4999);
    // One millisecond short of the 5000 ms pause, counted from the set-back time and not from the
    // last real step. The next update completes it and ends the walking.
    EXPECT_TRUE(State()->IsWalking());
    m_sensors->OnPedDataUpdate(90.0, 20, t - 3600000 + 5000);
    EXPECT_FALSE(State()->IsWalking());
    scanWhileWalking(11.8, 0.4 / 7);

    // Turning north: the steps go on up to the room, which blocks them.
    int taken = 0;
    bool blocked = false;
    // Bounded in case the room never blocks; the check after the loop then fails instead of the
    // test running on.
    for (int step = 21; step <= 40 && !blocked; ++step) {
        t += 500;
        const V3 from = State()->GetPosition();
        const V3 next = LocationMath::GetPositionByDistanceAngleEx(from.x, from.y, from.z, 0.54f, 0.0);
        // The region under the destination is looked up beforehand, so the test knows whether this
        // step should be taken or refused.
        Geofence* target = Singleton<MapData>::Ptr()->GetRegions()->GetGeofencesByPoint(next.x, next.y, 0);
        ASSERT_NE(nullptr, target);
        const size_t before = Fixes().size();
        m_sensors->OnPedDataUpdate(0.0, step, t);
        if (target->m_type == 5) {
            blocked = true;
            EXPECT_EQ(before, Fixes().size());
            EXPECT_POSITION(from, State()->GetPosition());
            // The refused step still counts as entering: the state names the room although the
            // position stayed outside it.
            EXPECT_EQ(target, State()->GetGeofence());
        } else {
            ++taken;
            EXPECT_EQ(before + 1, Fixes().size());
            EXPECT_POSITION(next, State()->GetPosition());
        }
    }
    EXPECT_TRUE(blocked);
    EXPECT_GT(taken, 0);
    const V3 stopped = State()->GetPosition();
    // The regions at the stopping place and in the state differ here: the person stands in region
    // 101, in front of the room.
    EXPECT_EQ(101, Singleton<MapData>::Ptr()->GetRegions()->GetGeofencesByPoint(stopped.x, stopped.y, 0)->m_id);
}

// Up the stairs: the floor-reset beacon of floor 1 switches the floor at
// once; it stays out of the centroid and resets the filter when due.
TEST_F(BeaconEvaluationTest, StaircaseFloorResetBeaconSwitchesTheFloorAtOnce)
{
    Config()->EKF = false;
    Launch();
    HostPosition(52.0, 0.0, 0);
    for (int step = 1; step <= 5; ++step) {
        // Only the pedometer time advances while the clock stands still. The steps carry the
        // position from 52.0 m to about 54.7 m east.
        m_sensors->OnPedDataUpdate(90.0, step, static_cast<long long>(g_now) + 500 * step);
    }
    ASSERT_EQ(6u, Fixes().size());

    // Foot of the stairs: the floor-0 reset beacon is on the current floor
    // and only resets the filter.
    std::vector<BeaconScanInfo> foot = ScanAt(55.0, 0.0, 0);
    ASSERT_EQ("A0000000000C", MarkersOf(foot).front().m_id);
    m_eval->OnBLEScanUpdated(foot);
    // The state has had no reset yet, so the interval has long passed and the strong beacon resets
    // the filter at once.
    EXPECT_EQ(3, Fixes().back().m_eventType);
    EXPECT_EQ(0, Fixes().back().m_floor);
    EXPECT_DOUBLE_EQ(0.0, Fixes().back().m_position.z);
    const double resetAt = g_now;

    // Top of the stairs, 1.5 s later: floor 1 at once, no filter reset yet.
    g_now = resetAt + 1500;
    std::vector<BeaconScanInfo> top = ScanAt(57.0, 0.5, 1);
    const std::vector<BeaconMarker> markers = MarkersOf(top);
    // A single scan led by this beacon is enough to change floors, where ordinary beacons would
    // have to win the vote over several.
    ASSERT_EQ("B1000000000C", markers.front().m_id);
    const V3 previous = State()->GetPosition();
    const V3 centroid = Centroid(markers, 1);  // without the kind-2 beacon
    // Beyond 8 m, so the far factor 0.3 applies below. The reset beacon at -59 dBm would be strong
    // enough for a filter reset, but only 1500 of the 4000 ms have passed.
    ASSERT_GT(LocationMath::distance(previous.x, previous.y, centroid.x, centroid.y), 8.0);
    m_eval->OnBLEScanUpdated(top);
    const LocalizationEventArgs& up = Fixes().back();
    EXPECT_EQ(2, up.m_eventType);
    EXPECT_EQ(-1, up.m_floor);
    EXPECT_POSITION(Toward(previous, centroid, 0.3, 1.0), up.m_position);
    // The reset beacon is missing from the centroid but still listed among the auxiliary points.
    ASSERT_EQ(3u, up.m_auxPoints.size());  // the floor-1 markers, reset beacon first
    EXPECT_DOUBLE_EQ(-59.0, up.m_auxPoints[0].z);
    EXPECT_EQ(RegionAt(40.0, 0.0, 1), State()->GetGeofence());

    // More than the interval after the last reset: the reset beacon resets the filter.
    g_now = resetAt + 4500;
    std::vector<BeaconScanInfo> landing = ScanAt(57.5, 0.0, 1);
    m_eval->OnBLEScanUpdated(landing);
    EXPECT_EQ(3, Fixes().back().m_eventType);
    EXPECT_EQ(1, Fixes().back().m_floor);
    // Taken from the scan before; the reset beacon leads both scans, so its coordinates still
    // hold. z is 1 because the floor had already changed.
    EXPECT_POSITION(V3(markers.front().m_x, markers.front().m_y, 1.0), Fixes().back().m_position);
}

// Taking the lift from floor 1 to floor 2 (no floor-reset beacon): the floor
// follows only when the scan majority has won the vote over the last scans.
TEST_F(BeaconEvaluationTest, FloorChangesByMajorityOverSeveralScans)
{
    Config()->EKF = false;
    Launch();
    HostPosition(20.0, 0.0, 1);
    const double start = g_now;

    struct Scan {
        int trueFloor;
        int z;          // voted floor
        int type;
        int fixFloor;   // floor field
    };
    // The vote covers the last six scans. At the sixth they stand 3 to 3 and floor 1 wins; at the
    // seventh the oldest entry drops out and floor 2 leads 4 to 2. The filter keeps its own time:
    // it was reset at 0 ms, 4000 ms is not yet more than the interval, and at 5000 ms it is reset
    // again.
    const Scan scans[] = {
        {1, 1, 3, 1}, {1, 1, 2, -1}, {1, 1, 2, -1},
        // history 1 1 1 2, 1 1 1 2 2, then 1 1 1 2 2 2 (a tie: the lower floor);
        // the third also resets the filter on the strong floor-2 beacon
        {2, 1, 2, -1}, {2, 1, 2, -1}, {2, 1, 3, 2},
        {2, 2, 2, -1},  // 1 1 2 2 2 2
        {2, 2, 2, -1},
    };
    for (size_t i = 0; i < sizeof scans / sizeof scans[0]; ++i) {
        SCOPED_TRACE(i);
        const Scan& s = scans[i];
        // One second per scan, which places the sixth scan 5000 ms after the first reset.
        g_now = start + 1000.0 * static_cast<double>(i);
        std::vector<BeaconScanInfo> scan = ScanAt(20.0, 0.0, s.trueFloor);
        const std::vector<BeaconMarker> markers = MarkersOf(scan);
        const V3 previous = State()->GetPosition();
        m_eval->OnBLEScanUpdated(scan);
        const LocalizationEventArgs& fix = Fixes().back();
        EXPECT_EQ(s.type, fix.m_eventType);
        EXPECT_EQ(s.fixFloor, fix.m_floor);
        // On the sixth scan the two floor values disagree on purpose: z shows the voted floor 1
        // while the floor field names floor 2, that of the beacon which reset the filter.
        EXPECT_DOUBLE_EQ(s.z, fix.m_position.z);
        if (s.type == 3) {
            EXPECT_POSITION(V3(markers.front().m_x, markers.front().m_y, s.z), fix.m_position);
        }
        if (s.z == 2 && s.type == 2) {
            // Floor 2 has no regions: SMOOTH_NEAR / 6 although the user stands still.
            const V3 centroid = Centroid(markers, 2);
            ASSERT_LT(LocationMath::distance(previous.x, previous.y, centroid.x, centroid.y), 8.0);
            EXPECT_POSITION(Toward(previous, centroid, 0.4 / 6, 2.0), fix.m_position);
            EXPECT_EQ(201, State()->GetGeofence()->m_id);  // the last region entered stays
        }
    }
}

// ---- a fixed replay, bit for bit

// Scans, steps, a pause, a host position and a climb to floor 1 through the
// default configuration (filter and regions on). Every fix is compared with
// the bits recorded from a known-good build: a change of arithmetic order,
// of the filter or of the matching shows up here first.
TEST_F(BeaconEvaluationTest, FixedReplayGivesTheRecordedFixesBitForBit)
{
    Launch();
    long long t = static_cast<long long>(g_now);
    // Running total, as a pedometer delivers it. It carries on through all parts of the replay, so
    // it must not start again in the later loops.
    int steps = 0;
    // With lowerCase set the ids are sent in lower case, which must not change the result. The
    // cast to unsigned char is needed because tolower is undefined for negative values.
    auto scan = [&](double east, double north, int floor, bool lowerCase) {
        std::vector<BeaconScanInfo> scans = ScanAt(east, north, floor);
        if (lowerCase) {
            for (BeaconScanInfo& s : scans) {
                for (char& c : s.m_beaconId) {
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
            }
        }
        m_eval->OnBLEScanUpdated(scans);
    };
    auto tick = [&](long long ms) {
        t += ms;
        g_now = static_cast<double>(t);
    };

    // Along the floor-0 corridor: two steps east between scans.
    for (int i = 0; i <= 24; ++i) {
        // Scans are a second apart with two steps between them. The first two steps yield no fix,
        // because there is no position until the first scan.
        tick(500);
        m_sensors->OnPedDataUpdate(90.0, ++steps, t);
        tick(500);
        m_sensors->OnPedDataUpdate(90.0, ++steps, t);
        scan(2.0 * i, -1.0, 0, i % 5 == 3);
    }
    // Standing still near the stairs until walking stops, then scans.
    tick(6000);
    // The same count again after 6000 ms: no new step, but a pause longer than the 5000 ms limit,
    // so walking ends and the scans that follow are damped.
    m_sensors->OnPedDataUpdate(90.0, steps, t);
    for (int i = 0; i < 4; ++i) {
        tick(1000);
        scan(52.0, -1.0, 0, false);
    }
    // The host moves the position; then up the stairs and west on floor 1.
    tick(1000);
    HostPosition(54.0, 0.0, 0);
    for (int i = 0; i < 12; ++i) {
        tick(1000);
        m_sensors->OnPedDataUpdate(270.0, ++steps, t);
        // The scans jump 4 m west at a time while a step covers 0.54 m, so the position trails
        // behind. From the third scan on they come from floor 1, but the vote needs four of them
        // in its window of six, so z turns to 1 only with the sixth.
        scan(56.0 - 4.0 * i, 0.0, i < 2 ? 0 : 1, false);
    }

    struct Row {
        int eventType;
        int floor;
        int source;
        double x, y, z;
        size_t aux;
    };
    // Hexadecimal literals fix each double to the last bit. There are 102 rows: 1 + 24 * 3 for the
    // corridor, 4 for the scans standing still, 1 for the host position and 12 * 2 for the way up
    // and west. A change to the replay above calls for the whole table to be recorded again.
    const Row expected[] = {
        {3, 0, 2, 0x1.d133333333333p+6, 0x1.3f333ca31e7dap+5, 0x0p+0, 5},
        {1, 0, 1, 0x1.d13334db8a2cp+6, 0x1.3f333ca31e7c2p+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d1333683e124ep+6, 0x1.3f333ca31e7abp+5, 0x0p+0, 0},
        {2, -1, 2, 0x1.d133389c17a28p+6, 0x1.3f333c34ef33cp+5, 0x0p+0, 6},
        {1, 0, 1, 0x1.d1333a446e9bp+6, 0x1.3f333c34ef325p+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d1333becc5938p+6, 0x1.3f333c34ef30dp+5, 0x0p+0, 0},
        {2, -1, 2, 0x1.d1333f5b0cc27p+6, 0x1.3f333c3b20636p+5, 0x0p+0, 5},
        {1, 0, 1, 0x1.d133410363bafp+6, 0x1.3f333c3b2061fp+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d13342abbab37p+6, 0x1.3f333c3b20607p+5, 0x0p+0, 0},
        {2, -1, 2, 0x1.d133461041a35p+6, 0x1.3f333c518a977p+5, 0x0p+0, 5},
        {1, 0, 1, 0x1.d13347b8989bfp+6, 0x1.3f333c518a95fp+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d1334960ef947p+6, 0x1.3f333c518a946p+5, 0x0p+0, 0},
        {2, -1, 2, 0x1.d1334b417279dp+6, 0x1.3f333c6b0dfadp+5, 0x0p+0, 4},
        {1, 0, 1, 0x1.d1334ce9c9727p+6, 0x1.3f333c6b0df95p+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d1334e92206b3p+6, 0x1.3f333c6b0df7ep+5, 0x0p+0, 0},
        {2, -1, 2, 0x1.d1335014b68a3p+6, 0x1.3f333c966d1a9p+5, 0x0p+0, 6},
        {1, 0, 1, 0x1.d13351bd0d83p+6, 0x1.3f333c966d193p+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d1335365647bep+6, 0x1.3f333c966d17bp+5, 0x0p+0, 0},
        {2, -1, 2, 0x1.d13354ecfef76p+6, 0x1.3f333c6c51819p+5, 0x0p+0, 5},
        {1, 0, 1, 0x1.d133569555f02p+6, 0x1.3f333c6c51801p+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d133583dace8cp+6, 0x1.3f333c6c517eap+5, 0x0p+0, 0},
        {2, -1, 2, 0x1.d1335a816872ap+6, 0x1.3f333c36865c8p+5, 0x0p+0, 7},
        {1, 0, 1, 0x1.d1335c29bf6b2p+6, 0x1.3f333c36865b1p+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d1335dd21663ap+6, 0x1.3f333c3686599p+5, 0x0p+0, 0},
        {3, 0, 2, 0x1.d13364388ebccp+6, 0x1.3f333ca31e7dap+5, 0x0p+0, 4},
        {1, 0, 1, 0x1.d13365e0e5b5ap+6, 0x1.3f333ca31e7c2p+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d13367893cae7p+6, 0x1.3f333ca31e7abp+5, 0x0p+0, 0},
        {2, -1, 2, 0x1.d13367e1b54f9p+6, 0x1.3f333c35e40b1p+5, 0x0p+0, 7},
        {1, 0, 1, 0x1.d133698a0c481p+6, 0x1.3f333c35e4099p+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d1336b3263409p+6, 0x1.3f333c35e4081p+5, 0x0p+0, 0},
        {2, -1, 2, 0x1.d1336b3fb3b95p+6, 0x1.3f333b90b482dp+5, 0x0p+0, 5},
        {1, 0, 1, 0x1.d1336ce80ab16p+6, 0x1.3f333b90b4815p+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d1336e9061a95p+6, 0x1.3f333b90b47fdp+5, 0x0p+0, 0},
        {2, -1, 2, 0x1.d133706cad4d6p+6, 0x1.3f333b36689c5p+5, 0x0p+0, 7},
        {1, 0, 1, 0x1.d133721504452p+6, 0x1.3f333b36689aep+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d13373bd5b3cdp+6, 0x1.3f333b3668996p+5, 0x0p+0, 0},
        {2, -1, 2, 0x1.d13373dfec9ddp+6, 0x1.3f333b00e0f03p+5, 0x0p+0, 4},
        {1, 0, 1, 0x1.d133758843957p+6, 0x1.3f333b00e0eebp+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d13377309a8d1p+6, 0x1.3f333b00e0ed4p+5, 0x0p+0, 0},
        {2, -1, 2, 0x1.d133797e5492dp+6, 0x1.3f333b14f4d9fp+5, 0x0p+0, 7},
        {1, 0, 1, 0x1.d1337b26ab8a7p+6, 0x1.3f333b14f4d87p+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d1337ccf02821p+6, 0x1.3f333b14f4d6fp+5, 0x0p+0, 0},
        {2, -1, 2, 0x1.d1337e5b09567p+6, 0x1.3f333b2b6635bp+5, 0x0p+0, 5},
        {1, 0, 1, 0x1.d1338003604e2p+6, 0x1.3f333b2b66343p+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d13381abb745ep+6, 0x1.3f333b2b6632cp+5, 0x0p+0, 0},
        {2, -1, 2, 0x1.d13384c44bd4ap+6, 0x1.3f333b64ef578p+5, 0x0p+0, 7},
        {1, 0, 1, 0x1.d133866ca2cc9p+6, 0x1.3f333b64ef56p+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d1338814f9c46p+6, 0x1.3f333b64ef549p+5, 0x0p+0, 0},
        {3, 0, 2, 0x1.d133953dea466p+6, 0x1.3f333ca31e7dap+5, 0x0p+0, 5},
        {1, 0, 1, 0x1.d13396e6413f3p+6, 0x1.3f333ca31e7c3p+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d133988e9838p+6, 0x1.3f333ca31e7abp+5, 0x0p+0, 0},
        {2, -1, 2, 0x1.d1339894dcc4ep+6, 0x1.3f333ccdb4c51p+5, 0x0p+0, 6},
        {1, 0, 1, 0x1.d1339a3d33bddp+6, 0x1.3f333ccdb4c3ap+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d1339be58ab6dp+6, 0x1.3f333ccdb4c23p+5, 0x0p+0, 0},
        {2, -1, 2, 0x1.d1339b64b3482p+6, 0x1.3f333ce4a35dfp+5, 0x0p+0, 5},
        {1, 0, 1, 0x1.d1339d0d0a413p+6, 0x1.3f333ce4a35c7p+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d1339eb5613a4p+6, 0x1.3f333ce4a35bp+5, 0x0p+0, 0},
        {2, -1, 2, 0x1.d133a00c08d37p+6, 0x1.3f333d00c50e2p+5, 0x0p+0, 6},
        {1, 0, 1, 0x1.d133a1b45fccap+6, 0x1.3f333d00c50cbp+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d133a35cb6c5dp+6, 0x1.3f333d00c50b4p+5, 0x0p+0, 0},
        {2, -1, 2, 0x1.d133a37dde32ep+6, 0x1.3f333d30d1806p+5, 0x0p+0, 4},
        {1, 0, 1, 0x1.d133a526352c3p+6, 0x1.3f333d30d17eep+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d133a6ce8c257p+6, 0x1.3f333d30d17d6p+5, 0x0p+0, 0},
        {2, -1, 2, 0x1.d133a86ee9837p+6, 0x1.3f333d50116eap+5, 0x0p+0, 6},
        {1, 0, 1, 0x1.d133aa17407ccp+6, 0x1.3f333d50116d1p+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d133abbf97762p+6, 0x1.3f333d50116b9p+5, 0x0p+0, 0},
        {2, -1, 2, 0x1.d133add4be4fep+6, 0x1.3f333d63d6bcbp+5, 0x0p+0, 5},
        {1, 0, 1, 0x1.d133af7d15495p+6, 0x1.3f333d63d6bb4p+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d133b1256c42bp+6, 0x1.3f333d63d6b9cp+5, 0x0p+0, 0},
        {2, -1, 2, 0x1.d133b32854e26p+6, 0x1.3f333d691314p+5, 0x0p+0, 5},
        {1, 0, 1, 0x1.d133b4d0abdbdp+6, 0x1.3f333d6913129p+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d133b67902d53p+6, 0x1.3f333d6913112p+5, 0x0p+0, 0},
        {3, 0, 2, 0x1.d133c68661ae7p+6, 0x1.3f333ca31e7dap+5, 0x0p+0, 5},
        {3, 0, 2, 0x1.d133dc054ef46p+6, 0x1.3f33293d102bcp+5, 0x0p+0, 5},
        {2, -1, 2, 0x1.d133db8cf10d3p+6, 0x1.3f33299f3d7bfp+5, 0x0p+0, 5},
        {2, -1, 2, 0x1.d133db0363e29p+6, 0x1.3f332a0f6f0c8p+5, 0x0p+0, 5},
        {2, -1, 2, 0x1.d133da6c3e1a3p+6, 0x1.3f332a8ab7929p+5, 0x0p+0, 5},
        {3, 0, 2, 0x1.d133d8f4f76dep+6, 0x1.3f33333333333p+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d133d74ca07c6p+6, 0x1.3f3333333331ap+5, 0x0p+0, 0},
        {3, 0, 2, 0x1.d133dc054ef46p+6, 0x1.3f33293d102bcp+5, 0x0p+0, 5},
        {1, 0, 1, 0x1.d133da5cf80a9p+6, 0x1.3f33293d102a4p+5, 0x0p+0, 0},
        {2, -1, 2, 0x1.d133d7a77fbfcp+6, 0x1.3f332becf5852p+5, 0x0p+0, 5},
        {1, 0, 1, 0x1.d133d5ff28d3ep+6, 0x1.3f332becf5839p+5, 0x0p+0, 0},
        {2, -1, 2, 0x1.d133d27cf2de3p+6, 0x1.3f332fae14224p+5, 0x0p+0, 1},
        {1, 0, 1, 0x1.d133d0d49bef7p+6, 0x1.3f332fae1420bp+5, 0x0p+0, 0},
        {2, -1, 2, 0x1.d133cfa8527fdp+6, 0x1.3f3330c951d45p+5, 0x0p+0, 0},
        {1, 0, 1, 0x1.d133cdfffb902p+6, 0x1.3f3330c951d2ep+5, 0x0p+0, 0},
        {2, -1, 2, 0x1.d133c891444f5p+6, 0x1.3f33337b1f54fp+5, 0x0p+0, 1},
        {1, 0, 1, 0x1.d133c6e8ed5d8p+6, 0x1.3f33337b1f537p+5, 0x0p+0, 0},
        {3, 1, 2, 0x1.d133a19008206p+6, 0x1.3f33293d102bcp+5, 0x1p+0, 4},
        {1, 1, 1, 0x1.d1339fe7b1369p+6, 0x1.3f33293d102a4p+5, 0x1p+0, 0},
        {2, -1, 2, 0x1.d1339bc960f13p+6, 0x1.3f3329042b737p+5, 0x1p+0, 3},
        {1, 1, 1, 0x1.d1339a210a079p+6, 0x1.3f3329042b71ep+5, 0x1p+0, 0},
        {2, -1, 2, 0x1.d133951d94582p+6, 0x1.3f3328c98b16cp+5, 0x1p+0, 3},
        {1, 1, 1, 0x1.d13393753d6eap+6, 0x1.3f3328c98b154p+5, 0x1p+0, 0},
        {2, -1, 2, 0x1.d1338ba83c45cp+6, 0x1.3f3328b42e41fp+5, 0x1p+0, 3},
        {1, 1, 1, 0x1.d13389ffe55c5p+6, 0x1.3f3328b42e406p+5, 0x1p+0, 0},
        {2, -1, 2, 0x1.d133823a0ee26p+6, 0x1.3f3328a5fdb4cp+5, 0x1p+0, 3},
        {1, 1, 1, 0x1.d1338091b7f8fp+6, 0x1.3f3328a5fdb34p+5, 0x1p+0, 0},
        {2, -1, 2, 0x1.d133777b31732p+6, 0x1.3f33287d8810bp+5, 0x1p+0, 3},
        {1, 1, 1, 0x1.d13375d2da89dp+6, 0x1.3f33287d880f3p+5, 0x1p+0, 0},
        {3, 1, 2, 0x1.d13357e670e2cp+6, 0x1.3f3327243137bp+5, 0x1p+0, 3},
    };
    std::vector<Row> actual;
    for (const LocalizationEventArgs& f : Fixes()) {
        actual.push_back({f.m_eventType, f.m_floor, f.m_source, f.m_position.x, f.m_position.y, f.m_position.z,
                          f.m_auxPoints.size()});
    }
    // Has to stop the test when the counts differ, since the loop below reads the expected table
    // by the same index.
    ASSERT_EQ(sizeof expected / sizeof expected[0], actual.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].eventType, actual[i].eventType);
        EXPECT_EQ(expected[i].floor, actual[i].floor);
        EXPECT_EQ(expected[i].source, actual[i].source);
        // Plain equality, without the tolerance used elsewhere. A build that fuses multiplications
        // with additions can already change the last bit.
        EXPECT_EQ(expected[i].x, actual[i].x);
        EXPECT_EQ(expected[i].y, actual[i].y);
        EXPECT_EQ(expected[i].z, actual[i].z);
        EXPECT_EQ(expected[i].aux, actual[i].aux);
    }
    // The covariance decides how later measurements are weighted, so it is checked as well:
    // positions could still agree while the filter had begun to part from the recorded run.
    const MatrixMxN& p = Singleton<KalmanFilter>::Ptr()->GetFilter().GetErrorCovariance();
    EXPECT_EQ(0x1.e24b1878de6a1p+0, p.get(0, 0));
    EXPECT_EQ(0x1.0889e89c8823cp-1, p.get(2, 2));
    EXPECT_EQ(0x1.292083a4ed6fp-1, p.get(0, 2));
}

namespace {

// Global because the hook is a plain function pointer and cannot carry a reference to a counter;
// atomic because allocations may come from more than one thread.
std::atomic<int> g_allocations{0};
void CountAllocation(uint64_t)
{
    g_allocations.fetch_add(1);
}

} // namespace

// Once the first scans have sized the working storage, a scan through the
// evaluation (matching, floor vote, centroid, smoothing and filter) and a
// step take nothing from the heap.
TEST_F(BeaconEvaluationTest, SteadyScansAndStepsDoNotAllocate)
{
    Launch();
    m_eval->OnStartWalking();
    // All scans are built beforehand, because making them takes heap memory and would be counted.
    std::vector<std::vector<BeaconScanInfo>> scans;
    for (int i = 0; i < 40; ++i) {
        scans.push_back(ScanAt(4.0 + 0.5 * (i % 20), -1.0, 0));
    }
    // Warm-up with exactly the scans measured later, so the working storage has already met the
    // largest of them.
    for (int i = 0; i < 40; ++i) {
        g_now += 1000.0;
        m_eval->OnBLEScanUpdated(scans[i]);
    }
    const size_t fixes = m_recorder.m_count;
    // Copying a fix with its auxiliary points would allocate in the recorder, not in the
    // evaluation. The count goes on.
    m_recorder.m_keep = false;

    g_allocations = 0;
    TarvoSetAllocationHook(&CountAllocation);
    for (int i = 0; i < 40; ++i) {
        g_now += 1000.0;
        m_eval->OnBLEScanUpdated(scans[i]);
        m_eval->OnStepsDetected(90.0f, g_now);
    }
    // Taken out before the checks, since the test framework allocates memory of its own.
    TarvoSetAllocationHook(nullptr);
    EXPECT_EQ(0, g_allocations.load());
    // 40 scans and 40 steps must each have published a fix. Otherwise zero allocations could
    // simply mean that the input was refused.
    EXPECT_EQ(fixes + 80, m_recorder.m_count);
}
