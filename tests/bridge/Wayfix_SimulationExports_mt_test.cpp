#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LocationEngine/Wayfix_LocalizationFramework.h"
#include "LocationEngine/Wayfix_LocalizationHelper.h"
#include "LocationEngine/Wayfix_LocalizationSimulator.h"
#include "LocationEngine/Wayfix_ReplayJson.h"
#include "LocationEngine/Wayfix_TargetState.h"
#include "bridge/Wayfix_FrameworkExports.h"
#include "bridge/Wayfix_SimulationExports.h"
#include "bridge/wayfix_framework.h"
#include "support/BuildingFixture.h"
#include "support/RecordingFixture.h"

// Replays through the exported functions, each scenario in a process of its
// own. The host's listener writes every batch as the text a Java host gets.

using namespace sitepos_test;
using namespace tarvo;

namespace {

// What the replay thread did, in order: one line per delivered batch (its
// text and the engine clock at delivery) or per delay.
std::mutex g_mutex;
std::condition_variable g_changed;
std::vector<std::string> g_log;
int g_threadEnds = 0;

void Log(const std::string& line)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_log.push_back(line);
    }
    g_changed.notify_all();
}

// Bounded only so that a failure shows what came.
std::vector<std::string> WaitForLines(size_t count)
{
    std::unique_lock<std::mutex> lock(g_mutex);
    g_changed.wait_for(lock, std::chrono::seconds(30), [count] { return g_log.size() >= count; });
    return g_log;
}

std::vector<std::string> Lines()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_log;
}

void RecordSleep(long long ms)
{
    Log("sleep " + std::to_string(ms));
}

void CountThreadEnd(void* context)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        ++g_threadEnds;
        *static_cast<std::thread::id*>(context) = std::this_thread::get_id();
    }
    g_changed.notify_all();
}

// Bounded only so that a failure shows; true once count threads have ended.
bool WaitForThreadEnds(int count)
{
    std::unique_lock<std::mutex> lock(g_mutex);
    return g_changed.wait_for(lock, std::chrono::seconds(30), [count] { return g_threadEnds >= count; });
}

// A replay listener that takes every kind of sample.
class AnyKindListener : public ILocalizationEventsListener,
                        public IBLEScanEventsListener,
                        public IAccelerometerEventsListener,
                        public IOrientationEventsListener,
                        public IWifiEventsListener,
                        public IGPSEventsListener {
public:
    void OnLocalizationUpdated(const LocalizationEventArgs&) override {}
};

class Host : public AnyKindListener {
public:
    void OnBLEScanUpdated(std::vector<BeaconScanInfo>& batch) override { Take(batch); }
    void OnAccelerometerUpdated(std::vector<AccelerometerScanInfo>& batch) override { Take(batch); }
    void OnOrientationUpdated(std::vector<OrientationScanInfo>& batch) override { Take(batch); }
    void OnWifiUpdated(std::vector<WifiScanInfo>& batch) override { Take(batch); }
    void OnGPSUpdated(std::vector<GPSScanInfo>& batch) override { Take(batch); }

    // Written on the replay thread, read by the test after a join.
    Vector3<double> m_positionAtFirstBatch{-1.0, -1.0, -1.0};

private:
    template <typename Record>
    void Take(std::vector<Record>& batch)
    {
        if (Lines().empty() && ExportedFramework() != nullptr) {
            m_positionAtFirstBatch = ExportedFramework()->GetCurrentTargetState()->GetPosition();
        }
        const long long now = static_cast<long long>(LocalizationHelper::getNow());
        Log(ReplayJsonText(batch) + " @" + std::to_string(now));
        batch.clear();  // the next sample must not depend on what a listener left
    }
};

// Takes every kind of sample; at its nth sample it runs the host's call on
// the replay thread and logs what it returned.
class Controller : public AnyKindListener {
public:
    Controller(int nth, int (*call)()) : m_nth(nth), m_call(call) {}
    void OnBLEScanUpdated(std::vector<BeaconScanInfo>&) override { Step(); }
    void OnAccelerometerUpdated(std::vector<AccelerometerScanInfo>&) override { Step(); }
    void OnOrientationUpdated(std::vector<OrientationScanInfo>&) override { Step(); }
    void OnWifiUpdated(std::vector<WifiScanInfo>&) override { Step(); }
    void OnGPSUpdated(std::vector<GPSScanInfo>&) override { Step(); }

private:
    void Step()
    {
        if (++m_seen == m_nth) {
            Log("call " + std::to_string(m_call()));
        }
    }
    const int m_nth;
    int (*const m_call)();
    int m_seen = 0;
};

BleRow Ble(int id, int rid, int rssi, std::array<uint8_t, 2> mark, std::array<uint8_t, 4> key, int64_t time)
{
    return {id, rid, std::string("name"), std::string("addr"), rssi, 0, Advertisement(mark, key, 0x40), 0, 0, time};
}

ValuesRow Values(int id, int rid, const char* values, int type, int64_t time)
{
    return {id, rid, std::string(values), type, 0, 0, time};
}

// Record 1 spans 1000 to 1500 ms (and magnetic, pressure and type-4 rows up
// to 1800 ms); record 2 holds a row of each kind that
// must stay out.
RecordingFile Session()
{
    RecordingFile f;
    f.recordCount = 2;
    f.ble = {Ble(4, 1, -75, {0xFD, 0xA5}, {0x0A, 0x0B, 0x0C, 0x0D}, 1500),
             Ble(1, 1, -70, {0xAB, 0x81}, {1, 2, 3, 4}, 1000),
             Ble(9, 2, -60, {0xAB, 0x81}, {9, 9, 9, 9}, 1100)};
    f.wifi = {{1, 1, std::string("ssid \"lab\""), 0, 0, 1200}};
    f.gps = {Values(1, 1, "<121.5><31.25><2>", 2, 1300)};
    f.sensors = {Values(3, 1, "<90><1.5><-3>", 3, 1500),   Values(2, 1, "<1.5><-2><9.81>", 1, 1000),
                 Values(5, 1, "<30><40><50>", 2, 1600),    Values(6, 1, "<1013.25>", 6, 1700),
                 Values(7, 1, "<1><2><3>", 4, 1800),       Values(8, 2, "<4><5><6>", 1, 1100)};
    return f;
}

// Two sightings more than a day apart: a replay at speed 1 is still waiting
// for the second when the test acts.
RecordingFile LongGap()
{
    RecordingFile f;
    f.recordCount = 1;
    f.ble = {Ble(1, 1, -70, {0xAB, 0x81}, {1, 2, 3, 4}, 1000),
             Ble(2, 1, -71, {0xAB, 0x81}, {1, 2, 3, 4}, 1000 + 100000000)};
    return f;
}

const char* kBle1000 = R"({"type":1,"data":[{"type":1,"datetime":1000,"rssi":-70,"mac":"AB8101020304"}]} @1000)";

class SimulationExportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_log.clear();
            g_threadEnds = 0;
        }
        ASSERT_EQ(wayfix_framework_simulation_initialize(nullptr, 0), 0);
        ASSERT_EQ(wayfix_framework_simulation_push_simulate_updated_listener(&m_host), 0);
    }
    void TearDown() override
    {
        wayfix_framework_simulation_finalize();
        LocalizationSimulator::SetTestSleep(nullptr);
    }

    std::string Write(const RecordingFile& file)
    {
        const std::string path = m_dir.File("recording.db");
        EXPECT_TRUE(WriteRecording(path, file));
        return path;
    }

    TempDir m_dir;
    Host m_host;
};

} // namespace

TEST_F(SimulationExportsTest, ReplaysTheRecordInTimeOrderWithScaledDelays)
{
    LocalizationSimulator::SetTestSleep(RecordSleep);
    const std::string path = Write(Session());
    struct Case {
        float speed;
        int gap200, gap100;  // the recorded gaps of 200 and 100 ms, scaled
    };
    const Case cases[] = {{1.0f, 200, 100}, {2.0f, 100, 50}, {0.3f, 666, 333}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_log.clear();
        }
        ASSERT_EQ(wayfix_framework_simulation_load_data(path.c_str(), 1), 0);
        ASSERT_EQ(wayfix_framework_simulation_start(c.speed), 0);
        const std::string s200 = "sleep " + std::to_string(c.gap200);
        const std::string s100 = "sleep " + std::to_string(c.gap100);
        // Equal times go by id (the orientation's 3 before the sighting's 4);
        // the magnetic, pressure and type-4 rows never reach the replay.
        const std::vector<std::string> expected = {
            kBle1000,
            R"({"type":3,"data":[{"type":3,"datetime":1000,"values":"1.500000,-2.000000,9.810000"}]} @1000)",
            s200,
            R"({"type":0,"data":[{"type":0,"datetime":1200,"rawData":"ssid \"lab\""}]} @1200)",
            s100,
            R"({"type":7,"data":[{"type":7,"datetime":1300,"locationType":2,)"
            R"("values":"121.500000,31.250000,2.000000"}]} @1300)",
            s200,
            R"({"type":4,"data":[{"type":4,"datetime":1500,"values":"90.000000,1.500000,-3.000000"}]} @1500)",
            R"({"type":1,"data":[{"type":1,"datetime":1500,"rssi":-75,"mac":"FDA50A0B0C0D"}]} @1500)",
        };
        EXPECT_EQ(WaitForLines(expected.size()), expected);
        // Joins the thread: nothing came after the last delay.
        EXPECT_EQ(wayfix_framework_simulation_stop(), 0);
        EXPECT_EQ(Lines().size(), expected.size());
    }
}

TEST_F(SimulationExportsTest, TheEngineIsResetWhenTheReplayStarts)
{
    LocalizationSimulator::SetTestSleep(RecordSleep);
    const std::string path = Write(Session());
    ASSERT_EQ(wayfix_framework_initialize(), 0);
    // The engine itself takes no replayed sample: null adds nothing.
    ASSERT_EQ(wayfix_framework_simulation_push_simulate_updated_listener(nullptr), 0);
    ASSERT_EQ(wayfix_framework_set_position(116.3, 39.9, 2.0), 0);
    ASSERT_EQ(wayfix_framework_simulation_load_data(path.c_str(), 1), 0);
    EXPECT_EQ(ExportedFramework()->GetCurrentTargetState()->GetPosition().x, 116.3) << "a load resets nothing";

    ASSERT_EQ(wayfix_framework_simulation_start(1.0f), 0);
    WaitForLines(9);
    ASSERT_EQ(wayfix_framework_simulation_stop(), 0);
    EXPECT_EQ(m_host.m_positionAtFirstBatch, Vector3<double>(0.0, 0.0, 0.0));
    EXPECT_EQ(wayfix_framework_finalize(), 0);
}

TEST_F(SimulationExportsTest, StopInTheMiddleEndsTheReplay)
{
    const std::string path = Write(LongGap());
    ASSERT_EQ(wayfix_framework_simulation_load_data(path.c_str(), 1), 0);
    ASSERT_EQ(wayfix_framework_simulation_start(1.0f), 0);
    EXPECT_EQ(WaitForLines(1), std::vector<std::string>{kBle1000});

    // The replay is waiting out a gap of a day: the stop cuts it short.
    EXPECT_EQ(wayfix_framework_simulation_stop(), 0);
    EXPECT_EQ(wayfix_framework_simulation_stop(), 0);
    EXPECT_EQ(wayfix_framework_simulation_start(1.0f), 0);
    EXPECT_EQ(Lines().size(), 1u);

    // The simulator is as good as new.
    ASSERT_EQ(wayfix_framework_simulation_load_data(path.c_str(), 1), 0);
    ASSERT_EQ(wayfix_framework_simulation_start(1.0e9f), 0);
    EXPECT_EQ(WaitForLines(3).size(), 3u);
}

TEST_F(SimulationExportsTest, FinalizeWhileReplayingEndsTheThreadFirst)
{
    std::thread::id endedOn;
    ExportedSimulator()->SetThreadEndCallback(CountThreadEnd, &endedOn);
    const std::string path = Write(LongGap());
    ASSERT_EQ(wayfix_framework_simulation_load_data(path.c_str(), 1), 0);
    ASSERT_EQ(wayfix_framework_simulation_start(1.0f), 0);
    WaitForLines(1);

    EXPECT_EQ(wayfix_framework_simulation_finalize(), 0);
    EXPECT_EQ(Lines().size(), 1u);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        EXPECT_EQ(g_threadEnds, 1);
    }
    EXPECT_NE(endedOn, std::this_thread::get_id());
    EXPECT_EQ(wayfix_framework_simulation_finalize(), 1);
}

TEST_F(SimulationExportsTest, EachLoadEndsThePreviousThreadAndReplaysOnce)
{
    LocalizationSimulator::SetTestSleep(RecordSleep);
    std::thread::id endedOn;
    ExportedSimulator()->SetThreadEndCallback(CountThreadEnd, &endedOn);
    const std::string path = Write(Session());
    ASSERT_EQ(wayfix_framework_simulation_load_data(path.c_str(), 1), 0);
    ASSERT_EQ(wayfix_framework_simulation_start(4.0f), 0);
    WaitForLines(9);
    // The replay has run: its record is gone and a second start finds
    // nothing to play.
    ASSERT_EQ(wayfix_framework_simulation_start(4.0f), 0);
    ASSERT_EQ(wayfix_framework_simulation_load_data(path.c_str(), 1), 0);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        EXPECT_EQ(g_threadEnds, 1);
        EXPECT_EQ(g_log.size(), 9u);
    }
    ASSERT_EQ(wayfix_framework_simulation_start(4.0f), 0);
    EXPECT_EQ(WaitForLines(18).size(), 18u);
    EXPECT_EQ(wayfix_framework_simulation_finalize(), 0);
    std::lock_guard<std::mutex> lock(g_mutex);
    EXPECT_EQ(g_threadEnds, 2);
}

TEST_F(SimulationExportsTest, RefusedLoadsAndSpeeds)
{
    const std::string text = m_dir.File("notes.txt");
    std::ofstream(text) << "not a database, not at all; long enough to be read as a header";
    RecordingFile noSamples = Session();
    noSamples.hasBle = false;
    struct Case {
        std::string path;
        int result;
    };
    const Case loads[] = {
        {m_dir.File("missing.db"), 14},  // read-only: nothing is created
        {text, 1},
        {Write(noSamples), 1},
    };
    for (const Case& c : loads) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(wayfix_framework_simulation_load_data(c.path.c_str(), 1), c.result);
        EXPECT_EQ(wayfix_framework_simulation_start(1.0f), 0);
        EXPECT_EQ(wayfix_framework_simulation_stop(), 0);
        EXPECT_EQ(wayfix_framework_simulation_stop(), 0);
    }
    std::ifstream missing(m_dir.File("missing.db"));
    EXPECT_FALSE(missing.good());
    EXPECT_EQ(wayfix_framework_simulation_load_data(nullptr, 1), 1);

    ASSERT_EQ(wayfix_framework_simulation_load_data(Write(LongGap()).c_str(), 1), 0);
    const float speeds[] = {0.0f, -1.0f, std::nanf(""), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    for (float speed : speeds) {
        EXPECT_EQ(wayfix_framework_simulation_start(speed), 1) << speed;
    }
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(wayfix_framework_simulation_start(1.0e9f), 0);
    EXPECT_EQ(WaitForLines(2).size(), 2u);
}

TEST(SimulationLifeTest, OneSimulatorBetweenInitializeAndFinalize)
{
    EXPECT_EQ(wayfix_framework_simulation_push_simulate_updated_listener(nullptr), 1);
    EXPECT_EQ(wayfix_framework_simulation_load_data("x.db", 1), 1);
    EXPECT_EQ(wayfix_framework_simulation_start(1.0f), 1);
    EXPECT_EQ(wayfix_framework_simulation_stop(), 1);
    EXPECT_EQ(wayfix_framework_simulation_finalize(), 1);
    EXPECT_EQ(wayfix_framework_simulation_send_message(), 0);

    EXPECT_EQ(wayfix_framework_simulation_initialize(nullptr, 0), 0);
    LocalizationSimulator* first = ExportedSimulator();
    EXPECT_EQ(wayfix_framework_simulation_initialize(nullptr, 0), 1);
    EXPECT_EQ(ExportedSimulator(), first);
    // Without an engine a null listener adds nothing.
    EXPECT_EQ(wayfix_framework_simulation_push_simulate_updated_listener(nullptr), 0);
    EXPECT_EQ(wayfix_framework_simulation_stop(), 0);
    EXPECT_EQ(wayfix_framework_simulation_finalize(), 0);
    EXPECT_EQ(wayfix_framework_simulation_finalize(), 1);
    EXPECT_EQ(wayfix_framework_simulation_initialize(nullptr, 0), 0);
    EXPECT_EQ(wayfix_framework_simulation_finalize(), 0);
}

// A host linked to libsitepos.so: the library finds the listener interfaces
// of an object whose class it has never seen.
TEST_F(SimulationExportsTest, TheSharedLibraryFindsTheListenerInterfacesOfAHostObject)
{
    void* library = dlopen(SITEPOS_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto initialize = reinterpret_cast<int (*)(void*, int)>(dlsym(library, "wayfix_framework_simulation_initialize"));
    auto push = reinterpret_cast<int (*)(ILocalizationEventsListener*)>(
        dlsym(library, "wayfix_framework_simulation_push_simulate_updated_listener"));
    auto load = reinterpret_cast<int (*)(const char*, int)>(dlsym(library, "wayfix_framework_simulation_load_data"));
    auto start = reinterpret_cast<int (*)(float)>(dlsym(library, "wayfix_framework_simulation_start"));
    auto finalize = reinterpret_cast<int (*)()>(dlsym(library, "wayfix_framework_simulation_finalize"));
    ASSERT_TRUE(initialize && push && load && start && finalize);

    const std::string path = Write(Session());
    ASSERT_EQ(initialize(nullptr, 0), 0);  // the library's own simulator, not this process's
    ASSERT_EQ(push(&m_host), 0);
    ASSERT_EQ(load(path.c_str(), 1), 0);
    ASSERT_EQ(start(1.0e9f), 0);
    const std::vector<std::string> lines = WaitForLines(6);
    ASSERT_EQ(lines.size(), 6u);
    // The clock after " @" is the library's own, which this side cannot read.
    const std::string ble = kBle1000;
    EXPECT_EQ(lines[0].substr(0, ble.find(" @")), ble.substr(0, ble.find(" @")));
    // Every one of the five interfaces was found.
    const char* kinds[6] = {"1", "3", "0", "7", "4", "1"};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].substr(0, 10), std::string(R"({"type":)") + kinds[i] + ",") << i;
    }
    EXPECT_EQ(finalize(), 0);
    dlclose(library);
}

int LoadFromTheReplayThread()
{
    return wayfix_framework_simulation_load_data("recording.db", 1);
}

int StartFromTheReplayThread()
{
    return wayfix_framework_simulation_start(1.0f);
}

int InitializeFromTheReplayThread()
{
    return ExportedSimulator()->Initialize();
}

// A listener controls the replay from inside its callback, as hosts do.
TEST_F(SimulationExportsTest, ControlFromInsideAListener)
{
    struct Case {
        const char* name;
        int (*call)();
        int result;
        bool ends;  // the replay stops at the call and its thread ends
    };
    const Case cases[] = {
        {"stop", wayfix_framework_simulation_stop, 0, true},
        {"initialize", InitializeFromTheReplayThread, 0, true},
        {"finalize", wayfix_framework_simulation_finalize, 1, false},
        {"load", LoadFromTheReplayThread, 1, false},
        {"start", StartFromTheReplayThread, 0, false},
    };
    const std::string path = Write(Session());
    ASSERT_EQ(wayfix_framework_simulation_finalize(), 0);  // a fresh one per case
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(wayfix_framework_simulation_initialize(nullptr, 0), 0);
        std::thread::id endedOn;
        ExportedSimulator()->SetThreadEndCallback(CountThreadEnd, &endedOn);
        // The host's log, the call at the third of six samples, then a
        // listener that must see nothing of that sample once a stop has
        // returned.
        Controller controller(3, c.call);
        Host after;
        ASSERT_EQ(wayfix_framework_simulation_push_simulate_updated_listener(&m_host), 0);
        ASSERT_EQ(wayfix_framework_simulation_push_simulate_updated_listener(&controller), 0);
        ASSERT_EQ(wayfix_framework_simulation_push_simulate_updated_listener(&after), 0);
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_log.clear();
            g_threadEnds = 0;
        }
        ASSERT_EQ(wayfix_framework_simulation_load_data(path.c_str(), 1), 0);
        ASSERT_EQ(wayfix_framework_simulation_start(1.0e9f), 0);
        const std::string call = "call " + std::to_string(c.result);
        if (c.ends) {
            // Two samples reach both logs, the third only the first.
            ASSERT_TRUE(WaitForThreadEnds(1));
            const std::vector<std::string> lines = Lines();
            ASSERT_EQ(lines.size(), 6u);
            EXPECT_EQ(lines.back(), call);
            EXPECT_EQ(ExportedSimulator()->GetRecordCount(), 0);
        } else {
            // The replay goes on to its end.
            const std::vector<std::string> lines = WaitForLines(13);
            ASSERT_EQ(lines.size(), 13u);
            EXPECT_EQ(lines[5], call);
        }
        ASSERT_NE(ExportedSimulator(), nullptr);
        EXPECT_EQ(wayfix_framework_simulation_stop(), 0);
        const size_t before = Lines().size();

        // A new load and start replay the record whole.
        ASSERT_EQ(wayfix_framework_simulation_load_data(path.c_str(), 1), 0);
        ASSERT_EQ(wayfix_framework_simulation_start(1.0e9f), 0);
        EXPECT_EQ(WaitForLines(before + 12).size(), before + 12);
        EXPECT_EQ(wayfix_framework_simulation_finalize(), 0);
        EXPECT_EQ(Lines().size(), before + 12);
    }
}
