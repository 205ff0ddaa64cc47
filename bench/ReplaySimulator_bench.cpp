/*
 * Times the replay of a recorded walk, from starting the simulation to stopping it after the last
 * sample has arrived. Setup writes a building and a matching recording once, launches the engine
 * and registers ForwardingHost as listener. Each iteration then loads the recording off the clock,
 * sets the expected count, starts the replay and blocks until the host has counted that many
 * callbacks. The replay thread and the waiting thread meet in the host's mutex and condition
 * variable.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_SensorEvents.h"
#include "bridge/wayfix_framework.h"
#include "support/BuildingFixture.h"
#include "support/PositioningBuildingFixture.h"
#include "support/RecordingFixture.h"

// Replay throughput: samples per second at a speed so large that every delay
// truncates to 0. Arg 1 has the host's listener forward each one-element
// batch into the engine in "ble_tri"; arg 0 only counts, for the ratio of
// what the replay itself costs.

using namespace sitepos_test;

namespace {

const int kMinSamples = 100000;

class ForwardingHost : public tarvo::ILocalizationEventsListener, public tarvo::IBLEScanEventsListener {
public:
    void OnLocalizationUpdated(const tarvo::LocalizationEventArgs&) override {}
    void OnBLEScanUpdated(std::vector<tarvo::BeaconScanInfo>& batch) override
    {
        if (m_forward) {
            // The scan calls form a bracket: start, one update per sighting, end.
            wayfix_framework_start_update_beacon_scan(nullptr);
            for (const tarvo::BeaconScanInfo& s : batch) {
                wayfix_framework_update_beacon_scan2(s.m_beaconId.c_str(), s.m_rssi, s.m_key.c_str(),
                                                     static_cast<double>(s.m_timestamp), 2);
            }
            wayfix_framework_end_update_beacon_scan();
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counts callbacks, not batch elements, so the expected number of samples relies on
        // batches of one. Counting after the forwarding means that Wait returns once the last
        // sample has gone through the engine calls.
        if (++m_received == m_expected) {
            m_done.notify_all();
        }
    }

    // Call before the replay starts: a reset after the first callbacks would lose them, and Wait
    // would not return.
    void Expect(size_t count)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_received = 0;
        m_expected = count;
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate covers a replay that finished before the wait began, as well as spurious
        // wake-ups.
        m_done.wait(lock, [this] { return m_received >= m_expected; });
    }

    bool m_forward = true;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    size_t m_received = 0;
    size_t m_expected = 0;
};

struct Setup {
    TempDir dir;
    std::string recording;
    size_t samples = 0;
    ForwardingHost host;

    Setup()
    {
        // Beacons renamed so that the recording's keys (marker AB 81 and four
        // id bytes) are theirs.
        PositioningBuilding building = PositioningBuilding::Default();
        for (size_t i = 0; i < building.beacons.size(); ++i) {
            char id[16];
            // The first beacon becomes AB8100000001.
            std::snprintf(id, sizeof id, "AB81%08X", static_cast<unsigned>(i + 1));
            building.beacons[i].id = id;
        }
        building.WriteFiles(dir.Path());
        wayfix_config_options_initialize("bench", "");
        wayfix_set_config_options_as_text("bench", "bdid", building.buildingId.c_str());
        wayfix_set_config_options_as_text("bench", "resDir", (dir.Path() + "/").c_str());
        wayfix_framework_initialize();
        wayfix_framework_launch("bench");
        wayfix_framework_start();

        // A walk up and down the corridor of floor 0, one scan a second.
        RecordingFile file;
        file.recordCount = 1;
        int rowId = 0;
        // The limit is tested between scans, so the last scan is kept whole and the total may
        // exceed kMinSamples. rowId grows with sightings alone, so the building must yield some
        // for the loop to end.
        for (long long time = 1000; rowId < kMinSamples; time += 1000) {
            const double east = static_cast<double>((time / 1000) % 96);
            // Folds a 96 s cycle into a walk from 0 to 48 m and back at 1 m per second: second 60
            // is at 36 m.
            const double along = east < 48.0 ? east : 96.0 - east;
            for (const tarvo::BeaconScanInfo& s : building.Scan(along, 0.0, 0, time)) {
                unsigned index = 0;
                // Skips the four marker digits and reads the number back, which is then split into
                // bytes with the highest first.
                std::sscanf(s.m_beaconId.c_str() + 4, "%8X", &index);
                const std::array<uint8_t, 4> idBytes = {
                    static_cast<uint8_t>(index >> 24), static_cast<uint8_t>(index >> 16),
                    static_cast<uint8_t>(index >> 8), static_cast<uint8_t>(index)};
                ++rowId;
                file.ble.push_back({rowId, 1, std::string("b"), std::string("a"), s.m_rssi, 0,
                                    Advertisement({0xAB, 0x81}, idBytes, 0x40), 0, 0, time});
            }
        }
        // Taken from the finished recording, because Wait needs the exact number of callbacks and
        // not the minimum.
        samples = file.ble.size();
        recording = dir.File("walk.db");
        WriteRecording(recording, file);

        wayfix_framework_simulation_initialize(nullptr, 0);
        wayfix_framework_simulation_push_simulate_updated_listener(&host);
    }
};

Setup& Shared()
{
    // Built at the first call and kept until exit, so both arguments and repeated calls by the
    // benchmark library use one engine, and the registered host pointer stays valid.
    static Setup setup;
    return setup;
}

void BM_ReplayBleWalk(benchmark::State& state)
{
    Setup& setup = Shared();
    setup.host.m_forward = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (wayfix_framework_simulation_load_data(setup.recording.c_str(), 1) != 0) {
            state.SkipWithError("the recording does not load");
            // SkipWithError does not leave a loop that is already running, so the break is needed.
            break;
        }
        // Set while the replay is still idle, so no callback can precede the reset.
        setup.host.Expect(setup.samples);
        state.ResumeTiming();
        wayfix_framework_simulation_start(1.0e30f);
        setup.host.Wait();
        wayfix_framework_simulation_stop();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(setup.samples));
    state.counters["samples"] = static_cast<double>(setup.samples);
}
// The replay runs on its own thread: wall time, not the waiting thread's CPU.
BENCHMARK(BM_ReplayBleWalk)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
