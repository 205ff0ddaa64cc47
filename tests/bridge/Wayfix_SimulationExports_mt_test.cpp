#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sqlite3.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <set>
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
// Signalled for new log lines only; a thread's end is not announced, so tests read g_threadEnds
// after a call that joins the thread.
std::condition_variable g_changed;
std::vector<std::string> g_log;
int g_threadEnds = 0;

void Log(const std::string& line)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_log.push_back(line);
    }
    // Notified after the lock is released, so the woken waiter can take the mutex at once.
    g_changed.notify_all();
}

// Bounded only so that a failure shows what came.
std::vector<std::string> WaitForLines(size_t count)
{
    std::unique_lock<std::mutex> lock(g_mutex);
    // The predicate is checked under the lock, so a line logged before the wait began is not
    // missed. On a timeout the shorter log is returned, and the caller's comparison fails with its
    // contents.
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
    // Returns at once, so a replay with long gaps finishes quickly and its delays can be compared
    // as text.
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
        // An empty log marks the first batch. Lines() gives the mutex back before Log takes it
        // below; holding it across both would deadlock, as std::mutex is not recursive.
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
    // The mark and key bytes come back as the hex mac of the replayed sighting: {0xAB, 0x81} and
    // {1, 2, 3, 4} give AB8101020304.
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
    // Rows are listed out of time order on purpose of the sort: the sighting at 1500 comes before
    // the one at 1000, and record 2's rows at 1100 fall inside record 1's span.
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
    // The gap of 100000000 ms is about 27.8 hours at speed 1, but 0.1 ms at speed 1e9, which the
    // tests use to play both sightings at once.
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
            // The log and the count are globals that outlive a fixture, so each test starts by
            // clearing them.
            std::lock_guard<std::mutex> lock(g_mutex);
            g_log.clear();
            g_threadEnds = 0;
        }
        ASSERT_EQ(wayfix_framework_simulation_initialize(nullptr, 0), 0);
        ASSERT_EQ(wayfix_framework_simulation_push_simulate_updated_listener(&m_host), 0);
    }
    void TearDown() override
    {
        // Runs first because it ends the replay thread, which calls m_host and the sleep hook. The
        // result is ignored: a test that has already finalized gets 1 here.
        wayfix_framework_simulation_finalize();
        LocalizationSimulator::SetTestSleep(nullptr);
    }

    std::string Write(const RecordingFile& file)
    {
        // The name is the same on each call, so a test works with one recording at a time.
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
    // Delays are divided by the speed and cut to whole milliseconds: 200 / 0.3 is 666.67, giving
    // 666, and 100 / 0.3 gives 333.
    const Case cases[] = {{1.0f, 200, 100}, {2.0f, 100, 50}, {0.3f, 666, 333}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        {
            // The previous round's stop has joined its thread, so no late line can land in the
            // cleared log.
            std::lock_guard<std::mutex> lock(g_mutex);
            g_log.clear();
        }
        // Loaded anew for each speed, because a finished replay leaves no record to play.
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
        // Nine lines: six batches and three delays, for the gaps 1000 to 1200, 1200 to 1300 and
        // 1300 to 1500. Samples with equal times have no delay between them.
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
    // Gives the engine a position that differs from both the reset value of zero and Host's
    // initial -1, so the check at the end can tell a reset from a batch that never came.
    ASSERT_EQ(wayfix_framework_set_position(116.3, 39.9, 2.0), 0);
    ASSERT_EQ(wayfix_framework_simulation_load_data(path.c_str(), 1), 0);
    EXPECT_EQ(ExportedFramework()->GetCurrentTargetState()->GetPosition().x, 116.3) << "a load resets nothing";

    ASSERT_EQ(wayfix_framework_simulation_start(1.0f), 0);
    WaitForLines(9);
    // Joins the replay thread, which makes it valid to read m_positionAtFirstBatch without a lock.
    ASSERT_EQ(wayfix_framework_simulation_stop(), 0);
    EXPECT_EQ(m_host.m_positionAtFirstBatch, Vector3<double>(0.0, 0.0, 0.0));
    EXPECT_EQ(wayfix_framework_finalize(), 0);
}

TEST_F(SimulationExportsTest, StopInTheMiddleEndsTheReplay)
{
    // No test sleep is set here: the replay thread must really be waiting when the stop arrives.
    const std::string path = Write(LongGap());
    ASSERT_EQ(wayfix_framework_simulation_load_data(path.c_str(), 1), 0);
    ASSERT_EQ(wayfix_framework_simulation_start(1.0f), 0);
    EXPECT_EQ(WaitForLines(1), std::vector<std::string>{kBle1000});

    // The replay is waiting out a gap of a day: the stop cuts it short.
    EXPECT_EQ(wayfix_framework_simulation_stop(), 0);
    EXPECT_EQ(wayfix_framework_simulation_stop(), 0);
    // The stop has dropped the record, so this start succeeds but plays nothing, and the log stays
    // at one line.
    EXPECT_EQ(wayfix_framework_simulation_start(1.0f), 0);
    EXPECT_EQ(Lines().size(), 1u);

    // The simulator is as good as new.
    ASSERT_EQ(wayfix_framework_simulation_load_data(path.c_str(), 1), 0);
    ASSERT_EQ(wayfix_framework_simulation_start(1.0e9f), 0);
    // One line from the stopped replay plus both sightings of the new one.
    EXPECT_EQ(WaitForLines(3).size(), 3u);
}

TEST_F(SimulationExportsTest, FinalizeWhileReplayingEndsTheThreadFirst)
{
    std::thread::id endedOn;
    ExportedSimulator()->SetThreadEndCallback(CountThreadEnd, &endedOn);
    const std::string path = Write(LongGap());
    ASSERT_EQ(wayfix_framework_simulation_load_data(path.c_str(), 1), 0);
    ASSERT_EQ(wayfix_framework_simulation_start(1.0f), 0);
    // Makes sure the thread has delivered its first sighting and has the long gap ahead of it when
    // finalize is called.
    WaitForLines(1);

    EXPECT_EQ(wayfix_framework_simulation_finalize(), 0);
    EXPECT_EQ(Lines().size(), 1u);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        EXPECT_EQ(g_threadEnds, 1);
    }
    // The end callback ran on the replay thread, not on the one calling finalize. Reading endedOn
    // needs no lock, as that thread is gone.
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
    // This load ends the first thread. The count of 1 below also shows that the idle second start
    // added no thread end of its own.
    ASSERT_EQ(wayfix_framework_simulation_load_data(path.c_str(), 1), 0);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        EXPECT_EQ(g_threadEnds, 1);
        EXPECT_EQ(g_log.size(), 9u);
    }
    ASSERT_EQ(wayfix_framework_simulation_start(4.0f), 0);
    // Nine lines from each of the two replays that had a record.
    EXPECT_EQ(WaitForLines(18).size(), 18u);
    EXPECT_EQ(wayfix_framework_simulation_finalize(), 0);
    // Locked after finalize has returned: CountThreadEnd takes the same mutex on the replay
    // thread, so holding it during the join would deadlock.
    std::lock_guard<std::mutex> lock(g_mutex);
    EXPECT_EQ(g_threadEnds, 2);
}

TEST_F(SimulationExportsTest, RefusedLoadsAndSpeeds)
{
    const std::string text = m_dir.File("notes.txt");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // load reads it.
    std::ofstream(text) << "not a database, not at all; long enough to be read as a header";
    RecordingFile noSamples = Session();
    noSamples.hasBle = false;
    struct Case {
        std::string path;
        int result;
    };
    // The missing file gives 14, SQLite's code for a file it cannot open; a file that is no
    // database and a recording without its sightings table both give 1.
    const Case loads[] = {
        {m_dir.File("missing.db"), 14},  // read-only: nothing is created
        {text, 1},
        {Write(noSamples), 1},
    };
    for (const Case& c : loads) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(wayfix_framework_simulation_load_data(c.path.c_str(), 1), c.result);
        // After a refused load there is nothing to play, yet start and repeated stops still report
        // success.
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
        // Zero, negative, infinite and NaN speeds are refused before anything is played. The
        // loaded record survives the refusals, as the valid start below delivers both sightings.
        EXPECT_EQ(wayfix_framework_simulation_start(speed), 1) << speed;
    }
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(wayfix_framework_simulation_start(1.0e9f), 0);
    EXPECT_EQ(WaitForLines(2).size(), 2u);
}

// Uses no fixture, since SetUp would already have created the simulator and the calls before
// initialize could not be tested.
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
    // The refused second initialize must leave the existing simulator in place, not replace it.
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
    // RTLD_LOCAL keeps the library's symbols out of the lookup for other modules.
    void* library = dlopen(SITEPOS_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // dlsym returns untyped addresses, so these casts must match the exported signatures exactly;
    // the compiler cannot check them.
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
    // Six batches and no delay lines, because the sleep hook is not set in the library. The
    // fixture's own simulator has m_host too but no record, so it adds nothing.
    const std::vector<std::string> lines = WaitForLines(6);
    ASSERT_EQ(lines.size(), 6u);
    // The clock after " @" is the library's own, which this side cannot read.
    const std::string ble = kBle1000;
    EXPECT_EQ(lines[0].substr(0, ble.find(" @")), ble.substr(0, ble.find(" @")));
    // Every one of the five interfaces was found.
    const char* kinds[6] = {"1", "3", "0", "7", "4", "1"};
    for (size_t i = 0; i < lines.size(); ++i) {
        // The first ten characters are the text up to the comma after the type, such as {"type":3,
        // for the accelerometer. The size check above keeps i within kinds.
        EXPECT_EQ(lines[i].substr(0, 10), std::string(R"({"type":)") + kinds[i] + ",") << i;
    }
    // Ends the library's replay thread before dlclose may unmap the code it runs.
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

// Counts the samples it gets; pushed from inside a listener. It comes last,
// after the logging listeners, so the host waits for its count before it
// stops a replay.
class Latecomer : public AnyKindListener {
public:
    void OnBLEScanUpdated(std::vector<BeaconScanInfo>&) override { Count(); }
    void OnAccelerometerUpdated(std::vector<AccelerometerScanInfo>&) override { Count(); }
    void OnOrientationUpdated(std::vector<OrientationScanInfo>&) override { Count(); }
    void OnWifiUpdated(std::vector<WifiScanInfo>&) override { Count(); }
    void OnGPSUpdated(std::vector<GPSScanInfo>&) override { Count(); }
    // Bounded only so that a failure shows what came.
    int WaitFor(int count)
    {
        std::unique_lock<std::mutex> lock(g_mutex);
        g_changed.wait_for(lock, std::chrono::seconds(30), [this, count] { return m_samples >= count; });
        return m_samples;
    }

private:
    void Count()
    {
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            ++m_samples;
        }
        g_changed.notify_all();
    }
    int m_samples = 0;
};

Latecomer g_latecomer;

int PushFromTheReplayThread()
{
    return wayfix_framework_simulation_push_simulate_updated_listener(&g_latecomer);
}

// A listener controls the replay from inside its callback, as hosts do.
TEST_F(SimulationExportsTest, ControlFromInsideAListener)
{
    struct Case {
        const char* name;
        int (*call)();
        int result;
        bool ends;    // the replay stops at the call and its thread ends
        int pushed;   // samples of the first replay a listener pushed at the call gets
    };
    const Case cases[] = {
        {"stop", wayfix_framework_simulation_stop, 0, true, 0},
        {"initialize", InitializeFromTheReplayThread, 0, true, 0},
        {"finalize", wayfix_framework_simulation_finalize, 1, false, 0},
        {"load", LoadFromTheReplayThread, 1, false, 0},
        {"start", StartFromTheReplayThread, 0, false, 0},
        {"push", PushFromTheReplayThread, 0, false, 4},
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
        g_latecomer.WaitFor(c.pushed);
        ASSERT_NE(ExportedSimulator(), nullptr);
        EXPECT_EQ(wayfix_framework_simulation_stop(), 0);
        const size_t before = Lines().size();

        // A new load and start replay the record whole.
        ASSERT_EQ(wayfix_framework_simulation_load_data(path.c_str(), 1), 0);
        ASSERT_EQ(wayfix_framework_simulation_start(1.0e9f), 0);
        EXPECT_EQ(WaitForLines(before + 12).size(), before + 12);
        g_latecomer.WaitFor(c.pushed > 0 ? c.pushed + 6 : 0);
        EXPECT_EQ(wayfix_framework_simulation_finalize(), 0);
        EXPECT_EQ(Lines().size(), before + 12);
    }
    // Pushed at the third sample, it got that one and the rest, then the
    // whole second replay.
    EXPECT_EQ(g_latecomer.WaitFor(0), 4 + 6);
}

namespace {

// Two sightings at the given times.
RecordingFile TwoSightings(int64_t first, int64_t second)
{
    RecordingFile f;
    f.recordCount = 1;
    f.ble = {Ble(1, 1, -70, {0xAB, 0x81}, {1, 2, 3, 4}, first), Ble(2, 1, -71, {0xAB, 0x81}, {1, 2, 3, 4}, second)};
    return f;
}

std::vector<std::string> Sleeps()
{
    std::vector<std::string> sleeps;
    for (const std::string& line : Lines()) {
        if (line.rfind("sleep ", 0) == 0) {
            sleeps.push_back(line);
        }
    }
    return sleeps;
}

} // namespace

// The gap of far-apart times does not wrap, and no wait is longer than the
// longest wait: it would overflow the clock, and the wait return at once.
TEST_F(SimulationExportsTest, HugeGapsAndTinySpeedsWaitTheLongestWaitAtMost)
{
    LocalizationSimulator::SetTestSleep(RecordSleep);
    const std::string farApart = Write(TwoSightings(-5000000000000000000LL, 5000000000000000000LL));
    const std::string session = m_dir.File("session.db");
    ASSERT_TRUE(WriteRecording(session, Session()));
    const std::string longest = "sleep 2147483647";
    struct Case {
        const std::string* path;
        float speed;
        std::vector<std::string> sleeps;
    };
    const Case cases[] = {
        {&farApart, 1.0f, {longest}},
        {&farApart, 1.0e15f, {"sleep 9223"}},  // the largest int64 over the speed
        {&farApart, 1.0e30f, {}},
        {&session, 1.0e-30f, {longest, longest, longest}},
        {&session, std::numeric_limits<float>::denorm_min(), {longest, longest, longest}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.path + " " + std::to_string(c.speed));
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_log.clear();
        }
        ASSERT_EQ(wayfix_framework_simulation_load_data(c.path->c_str(), 1), 0);
        ASSERT_EQ(wayfix_framework_simulation_start(c.speed), 0);
        // Played to its end.
        const size_t samples = c.path == &farApart ? 2 : 6;
        EXPECT_EQ(WaitForLines(samples + c.sleeps.size()).size(), samples + c.sleeps.size());
        EXPECT_EQ(wayfix_framework_simulation_stop(), 0);
        EXPECT_EQ(Sleeps(), c.sleeps);
    }
}

TEST_F(SimulationExportsTest, AStopDuringTheLongestWaitEndsItAtOnce)
{
    // A gap of 1 ms at the smallest speed accepted.
    const std::string path = Write(TwoSightings(1000, 1001));
    ASSERT_EQ(wayfix_framework_simulation_load_data(path.c_str(), 1), 0);
    ASSERT_EQ(wayfix_framework_simulation_start(std::numeric_limits<float>::denorm_min()), 0);
    EXPECT_EQ(WaitForLines(1), std::vector<std::string>{kBle1000});
    EXPECT_EQ(wayfix_framework_simulation_stop(), 0);
    EXPECT_EQ(Lines().size(), 1u);
}

namespace {

// Each of these takes BLE samples only and checks that what it got is a run
// of consecutive samples.
class TailListener : public ILocalizationEventsListener, public IBLEScanEventsListener {
public:
    void OnLocalizationUpdated(const LocalizationEventArgs&) override {}
    void OnBLEScanUpdated(std::vector<BeaconScanInfo>& batch) override
    {
        const int64_t index = batch[0].m_timestamp;
        if (m_first < 0) {
            m_first = index;
        } else if (index != m_last + 1) {
            m_gap = true;
        }
        m_last = index;
        if (m_started != nullptr) {
            m_started->store(index + 1);
        }
    }

    // Set on the first listener: the number of samples whose delivery has
    // started.
    std::atomic<int64_t>* m_started = nullptr;
    int64_t m_first = -1;
    // Read by the host while the replay runs: a stop while the last sample
    // is on its way would cut it short for the listeners after the first.
    std::atomic<int64_t> m_last{-1};
    bool m_gap = false;
    int64_t m_startedAtPush = 0;
};

void SleepBriefly(long long)
{
    std::this_thread::sleep_for(std::chrono::microseconds(20));
}

} // namespace

// Listeners pushed from the host's thread while the replay delivers: each
// gets every sample whose delivery starts after its push returned.
TEST_F(SimulationExportsTest, ListenersPushedDuringAReplayGetAGapFreeTail)
{
    const int64_t kSamples = 4000;
    RecordingFile f;
    f.recordCount = 1;
    for (int64_t i = 0; i < kSamples; ++i) {
        f.ble.push_back(Ble(static_cast<int>(i + 1), 1, -70, {0xAB, 0x81}, {1, 2, 3, 4}, i));
    }
    const std::string path = Write(f);
    // Real gaps of 1 ms, each waited for a few microseconds.
    LocalizationSimulator::SetTestSleep(SleepBriefly);
    // A simulator without the host's log, which empties each batch.
    ASSERT_EQ(wayfix_framework_simulation_finalize(), 0);
    ASSERT_EQ(wayfix_framework_simulation_initialize(nullptr, 0), 0);
    std::atomic<int64_t> started{0};
    TailListener first;
    first.m_started = &started;
    ASSERT_EQ(wayfix_framework_simulation_push_simulate_updated_listener(&first), 0);
    ASSERT_EQ(wayfix_framework_simulation_load_data(path.c_str(), 1), 0);
    ASSERT_EQ(wayfix_framework_simulation_start(1.0f), 0);

    std::vector<std::unique_ptr<TailListener>> pushed;
    while (pushed.size() < 300 && started.load() < kSamples) {
        pushed.push_back(std::make_unique<TailListener>());
        ASSERT_EQ(wayfix_framework_simulation_push_simulate_updated_listener(pushed.back().get()), 0);
        pushed.back()->m_startedAtPush = started.load();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Every listener that met the replay has had the last sample.
    const auto delivered = [&first, &pushed, kSamples] {
        if (first.m_last.load() != kSamples - 1) {
            return false;
        }
        for (const auto& l : pushed) {
            if (l->m_startedAtPush < kSamples && l->m_last.load() != kSamples - 1) {
                return false;
            }
        }
        return true;
    };
    while (!delivered() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(wayfix_framework_simulation_stop(), 0);  // joins: the listeners' fields are final

    EXPECT_EQ(first.m_first, 0);
    EXPECT_EQ(first.m_last.load(), kSamples - 1);
    EXPECT_FALSE(first.m_gap);
    size_t midway = 0;
    for (size_t i = 0; i < pushed.size(); ++i) {
        const TailListener& l = *pushed[i];
        SCOPED_TRACE(i);
        if (l.m_startedAtPush == kSamples) {
            continue;  // pushed after the last delivery had started
        }
        ++midway;
        EXPECT_FALSE(l.m_gap);
        EXPECT_LE(l.m_first, l.m_startedAtPush);
        EXPECT_EQ(l.m_last.load(), kSamples - 1);
    }
    EXPECT_GT(midway, 0u) << "no push met the replay";
}

namespace {

class StartWatcher {
public:
    void OnStart(EventArgument* argument) { Log(argument == nullptr ? "start" : "start with an argument"); }
};

int64_t CountAfterTheEnd()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ExportedSimulator()->GetRecordCount() != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ExportedSimulator()->GetRecordCount();
}

} // namespace

TEST_F(SimulationExportsTest, StartEventRecordCountAndInitialize)
{
    const std::string path = Write(Session());
    LocalizationSimulator* simulator = ExportedSimulator();
    StartWatcher watcher;
    simulator->m_startEvent += EventHandler(&watcher, &StartWatcher::OnStart);
    std::thread::id endedOn;
    simulator->SetThreadEndCallback(CountThreadEnd, &endedOn);

    EXPECT_EQ(simulator->GetRecordCount(), 0);
    ASSERT_EQ(wayfix_framework_simulation_load_data(path.c_str(), 1), 0);
    EXPECT_EQ(simulator->GetRecordCount(), 2);  // the rows of record_info
    ASSERT_EQ(wayfix_framework_simulation_start(1.0e9f), 0);
    // The start event comes once, before the first sample; the record is
    // gone when the replay has ended by itself.
    const std::vector<std::string> lines = WaitForLines(7);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "start");
    EXPECT_EQ(lines[1], kBle1000);
    EXPECT_EQ(CountAfterTheEnd(), 0);

    // Initialize ends the replay thread (here one still waiting out a gap of
    // a day) and frees the record.
    const std::string longGap = m_dir.File("long-gap.db");
    ASSERT_TRUE(WriteRecording(longGap, LongGap()));
    ASSERT_EQ(wayfix_framework_simulation_load_data(longGap.c_str(), 1), 0);
    ASSERT_EQ(wayfix_framework_simulation_start(1.0f), 0);
    EXPECT_EQ(WaitForLines(9).size(), 9u);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_threadEnds = 0;
    }
    EXPECT_EQ(simulator->Initialize(), 0);
    EXPECT_EQ(simulator->GetRecordCount(), 0);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        EXPECT_EQ(g_threadEnds, 1);
    }
    EXPECT_EQ(wayfix_framework_simulation_start(1.0f), 0);
    EXPECT_EQ(simulator->Initialize(), 0);
    EXPECT_EQ(Lines().size(), 9u);

    // Loading works as before.
    ASSERT_EQ(wayfix_framework_simulation_load_data(path.c_str(), 1), 0);
    ASSERT_EQ(wayfix_framework_simulation_start(1.0e9f), 0);
    EXPECT_EQ(WaitForLines(16).size(), 16u);
    EXPECT_EQ(wayfix_framework_simulation_finalize(), 0);  // before endedOn goes
}

namespace {

bool Exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

// A replay only reads: a recording in WAL journal mode gets no -wal or -shm
// file beside it, and one whose -wal file holds rows is refused.
TEST_F(SimulationExportsTest, AWalModeRecordingIsOnlyRead)
{
    const std::string path = Write(Session());
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
    ASSERT_TRUE(Exec(writer, "PRAGMA journal_mode=WAL"));
    ASSERT_EQ(sqlite3_close(writer), SQLITE_OK);  // checkpoints and removes the -wal file

    const std::set<std::string> before = FolderListing(m_dir.Path());
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(wayfix_framework_simulation_load_data(path.c_str(), 1), 0);
    ASSERT_EQ(wayfix_framework_simulation_start(1.0e9f), 0);
    EXPECT_EQ(WaitForLines(6).size(), 6u);
    EXPECT_EQ(wayfix_framework_simulation_finalize(), 0);
    EXPECT_EQ(FolderListing(m_dir.Path()), before);

    // A writer still holds a row in the -wal file.
    ASSERT_EQ(wayfix_framework_simulation_initialize(nullptr, 0), 0);
    ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
    ASSERT_TRUE(Exec(writer, "INSERT INTO record_info (_id) VALUES (3)"));
    const std::set<std::string> written = FolderListing(m_dir.Path());
    EXPECT_EQ(wayfix_framework_simulation_load_data(path.c_str(), 1), SQLITE_BUSY);
    EXPECT_EQ(ExportedSimulator()->GetRecordCount(), 0);
    EXPECT_EQ(FolderListing(m_dir.Path()), written);
    EXPECT_EQ(sqlite3_close(writer), SQLITE_OK);
    // Checkpointed, it loads with the new row counted.
    ASSERT_EQ(wayfix_framework_simulation_load_data(path.c_str(), 1), 0);
    EXPECT_EQ(ExportedSimulator()->GetRecordCount(), 3);
}
