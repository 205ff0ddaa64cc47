/*
 * Drives the localization engine through launch, incoming fixes, timeouts and shutdown, on a clock
 * that moves only when a test moves it. Launch picks an evaluation extension from the "zonalType"
 * option and registers it and the sensor manager as listeners. OnLocalizationUpdated stores a fix,
 * and Update later publishes it to the host's listener and to the location result. The engine
 * state moves between searching, located and lost according to the state time and the timeout in
 * the shared LocationConfig. The last test covers the geofence text helpers, which need no engine.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_ConfigOptions.h"
#include "LocationEngine/Wayfix_Geofence.h"
#include "LocationEngine/Wayfix_LocalizationFramework.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "LocationEngine/Wayfix_SensorManager.h"
#include "LocationEngine/Wayfix_TargetState.h"
#include "Utility/TarvoUtility_OS.h"

using namespace tarvo;

namespace {

// Milliseconds. The engine sees no other time during these tests, so every timeout below can be
// worked out from the additions to this value.
double g_now = 0.0;
double TestClock()
{
    return g_now;
}

class FixRecorder : public ILocalizationEventsListener {
public:
    // Keeps a copy of each event, so tests can look at it after the engine has moved on.
    void OnLocalizationUpdated(const LocalizationEventArgs& e) override { fixes.push_back(e); }
    std::vector<LocalizationEventArgs> fixes;
};

// Options of a building that does not exist: the launch loads nothing and succeeds.
ConfigOptionsAsJSON MissingBuilding()
{
    ConfigOptionsAsJSON options;
    options.SetOptionAsText("bdid", "0000");
    options.SetOptionAsText("resDir", "/nonexistent/");
    return options;
}

LocalizationEventArgs Fix(double x, double y, int type, double time)
{
    LocalizationEventArgs fix;
    fix.m_position = Vector3<double>(x, y, 1.0);
    fix.m_floor = 1;
    fix.m_eventType = type;
    fix.m_time = time;
    return fix;
}

// An initialized engine on a test clock; nothing is launched unless a test does.
class LocalizationFrameworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Launches and tests change the process-wide configuration. It is copied before the engine
        // exists and put back in TearDown, so no test sees another one's timeout or beacon flags.
        m_saved.CopyFrom(Singleton<LocationConfig>::Instance());
        g_now = 100000.0;
        // The clock must be in place before the engine is initialized, because its state time
        // starts from it. Tests below rely on that start being 100000.
        TVO_SetTestClock(TestClock);
        m_engine = new LocalizationFramework();
        m_engine->Initialize();
        m_engine->AddLocalizationEventsListener(&m_host);
    }
    void TearDown() override
    {
        // The engine goes first, while the test clock is still set and the listener m_host is
        // still alive.
        delete m_engine;
        TVO_SetTestClock(nullptr);
        Singleton<LocationConfig>::Instance()->CopyFrom(&m_saved);
    }

    LocalizationFramework* m_engine = nullptr;
    FixRecorder m_host;
    ConfigDataObject m_saved;
};

} // namespace

TEST_F(LocalizationFrameworkTest, LaunchWiresOneModeOnce)
{
    ConfigOptionsAsJSON options = MissingBuilding();  // no zonalType: "ble_tri"
    EXPECT_EQ(m_engine->Launch(&options), 0);
    ExtensionManager* manager = m_engine->GetExtensionManager();
    ASSERT_NE(manager->GetExtension("BeaconLocalizationEvaluation"), nullptr);
    ASSERT_NE(manager->GetExtension("SensorManager"), nullptr);
    EXPECT_EQ(Singleton<MapData>::Ptr()->GetAttachedFramework(), m_engine);

    // A second launch would leave the first mode's evaluation listening.
    ConfigOptionsAsJSON other = MissingBuilding();
    other.SetOptionAsText("zonalType", "ble_cp");
    EXPECT_EQ(m_engine->Launch(&other), 1);
    EXPECT_NE(manager->GetExtension("BeaconLocalizationEvaluation"), nullptr);
    EXPECT_EQ(manager->GetExtension("BeaconCheckPointEvaluation"), nullptr);

    // Finalize can be repeated. It drops the extension manager and the target state and detaches
    // the engine from MapData, so the manager pointer taken above must not be used any more. A
    // finalized engine also refuses to launch.
    EXPECT_EQ(m_engine->Finalize(), 0);
    EXPECT_EQ(m_engine->Finalize(), 0);
    EXPECT_EQ(m_engine->GetExtensionManager(), nullptr);
    EXPECT_EQ(m_engine->GetCurrentTargetState(), nullptr);
    EXPECT_EQ(Singleton<MapData>::Ptr()->GetAttachedFramework(), nullptr);
    EXPECT_EQ(m_engine->Launch(&options), 1);
}

namespace {

// The engine with its listener lists in view.
class OpenFramework : public LocalizationFramework {
public:
    // References to the live lists rather than copies, valid only as long as the engine.
    const std::vector<IBLEScanEventsListener*>& Ble() const { return m_bleScanListeners; }
    const std::vector<IOrientationEventsListener*>& Orientation() const { return m_orientationListeners; }
    const std::vector<IAccelerometerEventsListener*>& Accelerometer() const { return m_accelerometerListeners; }
};

} // namespace

TEST_F(LocalizationFrameworkTest, EachModeWiresItsEvaluationAndTheSensorManager)
{
    struct Case {
        const char* mode;
        const char* evaluation;
        size_t orientationListeners;
        bool zeroPrefix;
    };
    // An empty mode behaves as "ble_tri". Only "ble_fp" zeroes the beacon prefix and adds its
    // evaluation as a second orientation listener. The flag starts out as the opposite of what is
    // expected, so the launch has to write it in both directions.
    const Case cases[] = {
        {"", "BeaconLocalizationEvaluation", 1, false},
        {"ble_tri", "BeaconLocalizationEvaluation", 1, false},
        {"ble_fp", "BeaconLocalizationEvaluation", 2, true},
        {"ble_cp", "BeaconCheckPointEvaluation", 1, false},
        {"ble_cp_tri", "BeaconCheckPointEvaluationTri", 1, false},
        {"ble_cp_fusion", "BeaconCheckPointEvaluationComplex", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // What an earlier launch in this process left.
        Singleton<LocationConfig>::Instance()->ZERO_BEACON_PREFIX = !c.zeroPrefix;
        OpenFramework engine;
        engine.Initialize();
        ConfigOptionsAsJSON options = MissingBuilding();
        options.SetOptionAsText("zonalType", c.mode);
        ASSERT_EQ(engine.Launch(&options), 0);
        ILocalizationExtension* evaluation = engine.GetExtensionManager()->GetExtension(c.evaluation);
        ILocalizationExtension* sensors = engine.GetExtensionManager()->GetExtension("SensorManager");
        ASSERT_NE(evaluation, nullptr);
        ASSERT_NE(sensors, nullptr);
        EXPECT_EQ(Singleton<LocationConfig>::Instance()->ZERO_BEACON_PREFIX, c.zeroPrefix);
        ASSERT_EQ(engine.Ble().size(), 1u);
        // The lists hold listener interfaces and the manager returns extensions. The dynamic_cast
        // crosses from one base to the other, so that the two pointers can be compared for being
        // the same object.
        EXPECT_EQ(dynamic_cast<ILocalizationExtension*>(engine.Ble()[0]), evaluation);
        ASSERT_EQ(engine.Accelerometer().size(), 1u);
        EXPECT_EQ(dynamic_cast<ILocalizationExtension*>(engine.Accelerometer()[0]), sensors);
        ASSERT_EQ(engine.Orientation().size(), c.orientationListeners);
        EXPECT_EQ(dynamic_cast<ILocalizationExtension*>(engine.Orientation()[0]), sensors);
        if (c.orientationListeners == 2) {
            EXPECT_EQ(dynamic_cast<ILocalizationExtension*>(engine.Orientation()[1]), evaluation);
        }
        engine.resetCheckPoint();  // harmless in every mode
        EXPECT_EQ(engine.Finalize(), 0);
    }
}

TEST_F(LocalizationFrameworkTest, AModeOutsideTheTableLaunchesNothing)
{
    ConfigOptionsAsJSON options;
    options.SetOptionAsText("zonalType", "ble_xyz");
    // An unknown mode still counts as a successful launch, so the return value does not tell
    // whether an extension was wired.
    EXPECT_EQ(m_engine->Launch(&options), 0);
    EXPECT_EQ(m_engine->GetExtensionManager()->GetExtension("SensorManager"), nullptr);
    EXPECT_EQ(m_engine->Start(), 0);
    EXPECT_EQ(m_engine->Stop(), 0);
    EXPECT_EQ(m_engine->putPositionData(1, 2, 3, 4, 0, 5), 0);
    m_engine->putPedData(10.0, 3, 777);
    // With a sensor manager the state time would have become the 777 passed in.
    EXPECT_EQ(m_engine->GetStateTime(), 100000.0);  // no sensor manager: nothing changes
}

TEST_F(LocalizationFrameworkTest, FixesAreTakenInAndPublishedByTheUpdateCycle)
{
    // x or y exactly 0: ignored.
    m_engine->OnLocalizationUpdated(Fix(0.0, 39.9, EventTypeFix, 5.0));
    m_engine->OnLocalizationUpdated(Fix(116.3, 0.0, EventTypeFix, 5.0));
    EXPECT_FALSE(m_engine->HasNewFix());
    EXPECT_EQ(m_engine->GetEngineState(), LocationStateSearching);

    // Type 0: stored and published, but the engine state stays.
    m_engine->OnLocalizationUpdated(Fix(116.3, 39.9, EventTypeNone, 5.0));
    // Storing a fix and locating the engine are separate steps: the fix is pending here although
    // the engine goes on searching.
    EXPECT_TRUE(m_engine->HasNewFix());
    EXPECT_EQ(m_engine->GetEngineState(), LocationStateSearching);
    EXPECT_EQ(m_engine->Update(), 0);
    ASSERT_EQ(m_host.fixes.size(), 1u);
    EXPECT_EQ(m_engine->GetLocationResult().m_x, 116.3);
    EXPECT_EQ(m_engine->GetLocationResult().m_accuracy, 0);
    EXPECT_EQ(m_engine->GetLocationResult().m_time, 0.0);
    EXPECT_EQ(m_engine->GetLocationResult().m_checkPointResult, "{}");
    EXPECT_EQ(m_engine->GetLocationResult().m_geofenceTextLength, 0);
    EXPECT_FALSE(m_engine->HasNewFix());

    // A located fix with auxiliary points.
    LocalizationEventArgs fix = Fix(116.31, 39.91, EventTypeFixWithAuxiliary, 4242.0);
    fix.m_auxPoints = {Vector3<double>(1, 2, -70)};
    m_engine->OnLocalizationUpdated(fix);
    EXPECT_EQ(m_engine->GetEngineState(), LocationStateLocated);
    // The state time is the fix's own time, not the clock's 100000. It comes back as m_lastBLETime
    // once Update has published the fix.
    EXPECT_EQ(m_engine->GetStateTime(), 4242.0);
    g_now += 1000.0;
    m_engine->Update();
    ASSERT_EQ(m_host.fixes.size(), 2u);
    EXPECT_EQ(m_host.fixes[1].m_locationState, LocationStateLocated);
    EXPECT_EQ(m_host.fixes[1].m_auxPoints.size(), 1u);
    EXPECT_EQ(m_engine->GetLocationResult().m_lastBLETime, 4242.0);
    EXPECT_EQ(m_engine->GetCurrentTargetState()->GetLocationState(), LocationStateLocated);

    // No new fix: nothing for 15 s, then the heartbeat.
    g_now += 1000.0;
    m_engine->Update();
    EXPECT_EQ(m_host.fixes.size(), 2u);
    // The last event went out at 101000. At 102000 only one second had passed and nothing was
    // sent; now it is 116000, exactly 15000 later, which is enough for the heartbeat.
    g_now += 14000.0;
    m_engine->Update();
    EXPECT_EQ(m_host.fixes.size(), 3u);
}

TEST_F(LocalizationFrameworkTest, WithoutAFixTheEngineTurnsLostAndResendsTheCurrentFix)
{
    Singleton<LocationConfig>::Instance()->LOCATION_TIMEOUT_INTERVAL = 10000;
    g_now += 9000.0;
    m_engine->Update();
    EXPECT_EQ(m_engine->GetEngineState(), LocationStateSearching);
    // Searching began at 100000. At 109000 the limit of 10000 was not reached; at 111000 it is
    // exceeded and the engine turns lost.
    g_now += 2000.0;
    m_engine->Update();
    EXPECT_EQ(m_engine->GetEngineState(), LocationStateLost);
    ASSERT_EQ(m_host.fixes.size(), 1u);
    EXPECT_EQ(m_host.fixes[0].m_locationState, LocationStateLost);
    EXPECT_EQ(m_engine->GetCurrentTargetState()->GetLocationState(), LocationStateLost);
    const double published = m_engine->GetLocationResult().m_x;

    // Every update re-sends and publishes nothing, even with a type-0 fix pending.
    m_engine->OnLocalizationUpdated(Fix(116.3, 39.9, EventTypeNone, 1.0));
    g_now += 20000.0;
    m_engine->Update();
    EXPECT_EQ(m_host.fixes.size(), 2u);
    // The host got another event, yet the result still holds the earlier position: the pending
    // 116.3 must not appear while the engine is lost.
    EXPECT_EQ(m_engine->GetLocationResult().m_x, published);

    // A located fix ends it.
    m_engine->OnLocalizationUpdated(Fix(116.3, 39.9, EventTypeFix, g_now));
    m_engine->Update();
    EXPECT_EQ(m_engine->GetLocationResult().m_locationState, LocationStateLocated);
    EXPECT_EQ(m_engine->GetLocationResult().m_x, 116.3);
}

TEST_F(LocalizationFrameworkTest, RelocationWithinTheLostLimitStartsSearchingAgain)
{
    g_now += 1000.0;
    m_engine->OnLocalizationUpdated(Fix(116.3, 39.9, EventTypeFix, g_now));
    ASSERT_EQ(m_engine->GetEngineState(), LocationStateLocated);
    // The fix was taken at 101000 and it is now 102000, so its age is within the limit. Relocation
    // then returns to searching and restarts the state time at the current clock.
    g_now += 1000.0;
    EXPECT_EQ(m_engine->Relocation(), 0);
    EXPECT_EQ(m_engine->GetEngineState(), LocationStateSearching);
    EXPECT_EQ(m_engine->GetStateTime(), g_now);

    Singleton<LocationConfig>::Instance()->LOCATION_TIMEOUT_INTERVAL = 500;
    m_engine->OnLocalizationUpdated(Fix(116.3, 39.9, EventTypeFix, g_now));
    // The second fix is from 102000 and the clock now shows 103000. An age of 1000 is over the new
    // limit of 500, so Relocation leaves the state alone.
    g_now += 1000.0;
    m_engine->Relocation();
    EXPECT_EQ(m_engine->GetEngineState(), LocationStateLocated);
}

TEST_F(LocalizationFrameworkTest, AHostPositionIsMatchedAndLocatesTheEngine)
{
    m_engine->MatchLocationPoint(116.3, 39.9, 2.7, 90.0, 3.0);
    EXPECT_EQ(m_engine->GetEngineState(), LocationStateLocated);
    EXPECT_EQ(m_engine->GetStateTime(), g_now);
    // The position is written to the published result and to the current fix at once, without
    // waiting for Update. The floor is the whole part of the height, 2.7 giving 2. Height and
    // heading are held as floats, hence the f suffixes: 2.7 as a double would not compare equal.
    for (const LocationResult* fix : {&m_engine->GetLocationResult(), &m_engine->GetCurrentFix()}) {
        EXPECT_EQ(fix->m_x, 116.3);
        EXPECT_EQ(fix->m_y, 39.9);
        EXPECT_EQ(fix->m_z, 2.7f);
        EXPECT_EQ(fix->m_floor, 2);
        EXPECT_EQ(fix->m_heading, 90.0f);
    }
    EXPECT_TRUE(m_engine->HasNewFix());
    ASSERT_EQ(m_engine->GetCurrentFix().m_routePoints.size(), 2u);
    EXPECT_EQ(m_engine->GetCurrentFix().m_routePoints[1], Vector3<double>(116.3, 39.9, 0.0));
}

TEST_F(LocalizationFrameworkTest, HostPositionsAndStepsReachTheModesExtensions)
{
    ConfigOptionsAsJSON options = MissingBuilding();
    ASSERT_EQ(m_engine->Launch(&options), 0);
    // Differs from the 10.0 passed to putPedData below, so the sensor manager's heading can only
    // match if it came from that call.
    m_engine->GetCurrentTargetState()->SetHeading(33.0f);
    EXPECT_EQ(m_engine->putPositionData(116.3, 39.9, 1.0, 4.0, 0, 5555), 0);
    EXPECT_EQ(m_engine->GetEngineState(), LocationStateLocated);
    // In the current fix m_accuracy carries the event type of the fix, not a distance.
    EXPECT_EQ(m_engine->GetCurrentFix().m_accuracy, EventTypeFixAfterReset);

    m_engine->putPedData(10.0, 3, 7777);
    EXPECT_EQ(m_engine->GetStateTime(), 7777.0);
    auto* sensors = dynamic_cast<SensorManager*>(m_engine->GetExtensionManager()->GetExtension("SensorManager"));
    ASSERT_NE(sensors, nullptr);
    EXPECT_EQ(sensors->GetHeading(), 10.0f);
}

TEST(GeofenceTextTest, TextIsEscapedJsonCutAtACharacterBoundary)
{
    struct Case {
        std::string name;
        std::string description;
        std::string text;
    };
    const Case cases[] = {
        {"A", "B", R"({"name":"A","desc":"B"})"},
        {"Caf\xC3\xA9", "", "{\"name\":\"Caf\xC3\xA9\",\"desc\":\"\"}"},
        {"say \"hi\"", "a\\b", R"({"name":"say \"hi\"","desc":"a\\b"})"},
        {"line\nend\x01", "\t", R"({"name":"line\nend\u0001","desc":"\t"})"},
    };
    for (const Case& c : cases) {
        Geofence geofence;
        geofence.m_name = c.name;
        geofence.m_description = c.description;
        EXPECT_EQ(LocalizationFramework::GeofenceText(geofence), c.text);
    }

    // A bound: the name shrinks first, then the description, each by whole
    // escapes and whole characters; the frame alone is 21 bytes.
    struct Bounded {
        std::string name;
        std::string description;
        size_t limit;
        std::string text;
    };
    // The limit counts bytes after escaping. With 30, the frame and "xy" take 23, which leaves 7
    // for the name: "abcdefg". With 26, only 3 are left for ab"cd, and the escaped quote needs two
    // after "ab", so it is dropped whole; with 27 it fits. If the name is already empty, the
    // description is cut the same way, and nothing after the cut is pulled forward, as the last
    // case shows.
    const Bounded bounded[] = {
        {"abcd", "efgh", 29, R"({"name":"abcd","desc":"efgh"})"},
        {"abcdefghij", "xy", 30, R"({"name":"abcdefg","desc":"xy"})"},
        {"ab\"cd", "xy", 26, R"({"name":"ab","desc":"xy"})"},
        {"ab\"cd", "xy", 27, R"({"name":"ab\"","desc":"xy"})"},
        {"a\xE2\x82\xAC", "", 24, "{\"name\":\"a\",\"desc\":\"\"}"},
        {"abc", "0123456789", 26, R"({"name":"","desc":"01234"})"},
        {"abc", "0123\\x", 26, R"({"name":"","desc":"0123"})"},
        {"abc", "01\xC3\xA9x", 24, R"({"name":"","desc":"01"})"},
    };
    for (const Bounded& c : bounded) {
        SCOPED_TRACE(c.text);
        Geofence geofence;
        geofence.m_name = c.name;
        geofence.m_description = c.description;
        EXPECT_EQ(LocalizationFramework::GeofenceText(geofence, c.limit), c.text);
    }

    char buffer[8];
    struct Cut {
        std::string text;
        int length;
    };
    // Eight bytes hold seven of text and the terminator. In the fourth case the last character
    // would need bytes 7 and 8, so the text stops at 6. In the last one a three-byte character
    // starts after byte 5 and would end at 8, so all of it is left out.
    const Cut cuts[] = {
        {"abc", 3},
        {"abcdefg", 7},
        {"abcdefgh", 7},                 // the terminator stays
        {"abcdef\xC3\xA9", 6},           // the two-byte character does not fit whole
        {"abcd\xE2\x82\xAC" "x", 7},     // a three-byte character ending at byte 7 fits
        {"abcde\xE2\x82\xAC", 5},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.text);
        // The filler shows that the rest of the buffer is really written: every byte from the
        // returned length on must be zero, not just the first one after the text.
        std::memset(buffer, 'z', sizeof buffer);
        EXPECT_EQ(LocalizationFramework::WriteBoundedText(c.text, buffer, sizeof buffer), c.length);
        EXPECT_EQ(std::string(buffer), c.text.substr(0, static_cast<size_t>(c.length)));
        for (size_t i = static_cast<size_t>(c.length); i < sizeof buffer; ++i) {
            EXPECT_EQ(buffer[i], '\0');
        }
    }
}
