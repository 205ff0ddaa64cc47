// Recording reader and replay on arbitrary bytes: the input is written to a
// temporary file that the reader opens as a recording and loads record 1
// from, the way a replay does; the receiver reads every reported byte, so
// that a record pointing outside what was read is caught. The simulator then
// loads it twice and replays what it loaded, at speed 1 (with the test
// sleep, so that the real gaps are computed but not waited) and at a very
// large speed: one listener counts and checks the samples, a second forwards
// them into an engine launched once on the test building.
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "LocationEngine/Wayfix_ConfigOptions.h"
#include "LocationEngine/Wayfix_LocalizationSimulator.h"
#include "LocationEngine/Wayfix_SimulationDataReader.h"
#include "bridge/wayfix_framework.h"
#include "support/BuildingFixture.h"

namespace {

class Sink : public tarvo::ILoadingRecordEventHandler {
public:
    void OnStartLoading(std::string path, int recordCount) override { m_sum += path.size() + recordCount; }
    void OnStartLoadingRecord(int recordId) override { m_sum += recordId; }
    void OnBeaconLoaded(tarvo::BeaconScanInfo const& info) override
    {
        for (int i = 0; i < 15; ++i) {
            m_sum += info.m_rawBytes[i];
        }
        m_sum += info.m_name.size() + info.m_beaconId.size();
    }
    void OnWifiLoaded(tarvo::WifiScanInfo const& info) override { m_sum += info.m_rawData.size(); }
    void OnGPSLoaded(tarvo::GPSScanInfo const& info) override { m_sum += info.m_locationType; }
    void OnAccelerometerLoaded(tarvo::AccelerometerScanInfo const& info) override { m_sum += info.m_id; }
    void OnPressureLoaded(tarvo::PressureScanInfo const& info) override { m_sum += info.m_id; }
    void OnOrientationLoaded(tarvo::OrientationScanInfo const& info) override { m_sum += info.m_id; }
    void OnMagneticLoaded(tarvo::MagneticScanInfo const& info) override { m_sum += info.m_id; }
    void OnFinishLoadingRecord() override {}
    void OnFinishLoading() override {}

    unsigned long m_sum = 0;
};

// Counts the samples of the kinds a replay delivers as it loads them. Two
// reads of a damaged database need not agree, so the count comes from the
// load that is replayed.
class CountingSimulator : public tarvo::LocalizationSimulator {
public:
    void OnBeaconLoaded(tarvo::BeaconScanInfo const& info) override
    {
        ++m_loaded;
        LocalizationSimulator::OnBeaconLoaded(info);
    }
    void OnWifiLoaded(tarvo::WifiScanInfo const& info) override
    {
        ++m_loaded;
        LocalizationSimulator::OnWifiLoaded(info);
    }
    void OnGPSLoaded(tarvo::GPSScanInfo const& info) override
    {
        ++m_loaded;
        LocalizationSimulator::OnGPSLoaded(info);
    }
    void OnAccelerometerLoaded(tarvo::AccelerometerScanInfo const& info) override
    {
        ++m_loaded;
        LocalizationSimulator::OnAccelerometerLoaded(info);
    }
    void OnOrientationLoaded(tarvo::OrientationScanInfo const& info) override
    {
        ++m_loaded;
        LocalizationSimulator::OnOrientationLoaded(info);
    }

    long m_loaded = 0;
};

// The replay's own checks: one-element batches in time order.
class Counter : public tarvo::ILocalizationEventsListener,
                public tarvo::IBLEScanEventsListener,
                public tarvo::IAccelerometerEventsListener,
                public tarvo::IOrientationEventsListener,
                public tarvo::IWifiEventsListener,
                public tarvo::IGPSEventsListener {
public:
    void OnLocalizationUpdated(const tarvo::LocalizationEventArgs&) override {}
    void OnBLEScanUpdated(std::vector<tarvo::BeaconScanInfo>& batch) override { Take(batch); }
    void OnAccelerometerUpdated(std::vector<tarvo::AccelerometerScanInfo>& batch) override { Take(batch); }
    void OnOrientationUpdated(std::vector<tarvo::OrientationScanInfo>& batch) override { Take(batch); }
    void OnWifiUpdated(std::vector<tarvo::WifiScanInfo>& batch) override { Take(batch); }
    void OnGPSUpdated(std::vector<tarvo::GPSScanInfo>& batch) override { Take(batch); }

    // Host thread, between replays.
    void Reset()
    {
        m_count.store(0);
        m_first = true;
    }
    std::atomic<long> m_count{0};

private:
    template <typename Record>
    void Take(std::vector<Record>& batch)
    {
        if (batch.size() != 1 || (!m_first && batch[0].m_timestamp < m_previous)) {
            std::abort();
        }
        m_first = false;
        m_previous = batch[0].m_timestamp;
        m_count.fetch_add(1);
    }
    bool m_first = true;
    int64_t m_previous = 0;
};

// What a host does with replayed samples: hands them to its engine.
class Forwarder : public tarvo::ILocalizationEventsListener,
                  public tarvo::IBLEScanEventsListener,
                  public tarvo::IAccelerometerEventsListener,
                  public tarvo::IOrientationEventsListener,
                  public tarvo::IGPSEventsListener {
public:
    void OnLocalizationUpdated(const tarvo::LocalizationEventArgs&) override {}
    void OnBLEScanUpdated(std::vector<tarvo::BeaconScanInfo>& batch) override
    {
        wayfix_framework_start_update_beacon_scan(nullptr);
        for (const tarvo::BeaconScanInfo& b : batch) {
            wayfix_framework_update_beacon_scan2(b.m_beaconId.c_str(), b.m_rssi, b.m_key.c_str(),
                                                 static_cast<double>(b.m_timestamp), b.m_idMode);
        }
        wayfix_framework_end_update_beacon_scan();
        wayfix_framework_update();
    }
    void OnAccelerometerUpdated(std::vector<tarvo::AccelerometerScanInfo>& batch) override
    {
        for (const tarvo::AccelerometerScanInfo& a : batch) {
            wayfix_framework_update_accelerometer(a.m_timestamp, a.m_values.x, a.m_values.y, a.m_values.z);
        }
    }
    void OnOrientationUpdated(std::vector<tarvo::OrientationScanInfo>& batch) override
    {
        for (const tarvo::OrientationScanInfo& o : batch) {
            wayfix_framework_update_orientation(o.m_timestamp, o.m_values.x, o.m_values.y, o.m_values.z);
        }
    }
    void OnGPSUpdated(std::vector<tarvo::GPSScanInfo>& batch) override
    {
        for (const tarvo::GPSScanInfo& g : batch) {
            wayfix_framework_update_gps(g.m_values.x, g.m_values.y, g.m_values.z, 5.0, g.m_timestamp);
        }
    }
};

// Every wait the replay asks for must be positive and bounded.
void CheckedSleep(long long ms)
{
    if (ms <= 0 || ms > tarvo::LocalizationSimulator::kLongestDelayMs) {
        std::abort();
    }
}

Counter g_counter;
Forwarder g_forwarder;
CountingSimulator* g_simulator = nullptr;
std::string g_path;

void RemoveFile()
{
    std::remove(g_path.c_str());
}

const std::string& TempPath()
{
    if (g_path.empty()) {
        const char* dir = std::getenv("TMPDIR");
        g_path = std::string(dir != nullptr ? dir : "/tmp") + "/sitepos-recording-fuzz-" + std::to_string(getpid()) + ".db";
        std::atexit(RemoveFile);
    }
    return g_path;
}

// Launches the engine on the test building (whose files are removed again)
// and makes the simulator with both listeners.
bool Prepare()
{
    sitepos_test::TempDir dir;
    const sitepos_test::BuildingFixture building = sitepos_test::BuildingFixture::Default();
    building.WriteFiles(dir.Path());
    const char* kOptions = "fuzz";
    wayfix_config_options_initialize(kOptions, "");
    wayfix_set_config_options_as_text(kOptions, "zonalType", "ble_tri");
    wayfix_set_config_options_as_text(kOptions, "bdid", building.buildingId.c_str());
    wayfix_set_config_options_as_text(kOptions, "resDir", (dir.Path() + "/").c_str());
    wayfix_set_config_options_as_text(kOptions, "isCryptData", "false");
    const bool launched =
        wayfix_framework_initialize() == 0 && wayfix_framework_launch(kOptions) == 0 && wayfix_framework_start() == 0;
    tarvo::LocalizationSimulator::SetTestSleep(CheckedSleep);
    g_simulator = new CountingSimulator();
    g_simulator->AddBLEScanEventsListener(&g_counter);
    g_simulator->AddAccelerometerEventsListener(&g_counter);
    g_simulator->AddOrientationEventsListener(&g_counter);
    g_simulator->AddWifiScanEventsListener(&g_counter);
    g_simulator->AddGPSEventsListener(&g_counter);
    g_simulator->AddBLEScanEventsListener(&g_forwarder);
    g_simulator->AddAccelerometerEventsListener(&g_forwarder);
    g_simulator->AddOrientationEventsListener(&g_forwarder);
    g_simulator->AddGPSEventsListener(&g_forwarder);
    return launched;
}

// Loads the recording and, when that succeeds, replays it to its last
// sample and stops.
void Replay(const std::string& path, float speed)
{
    g_counter.Reset();
    g_simulator->m_loaded = 0;
    tarvo::SimulationConfigArgs args;
    args.m_path = path;
    args.m_recordId = 1;
    if (g_simulator->StartSimulating(args) != 0) {
        return;
    }
    const long samples = g_simulator->m_loaded;
    if (g_simulator->Simulate(speed) != 0) {
        std::abort();
    }
    // A replay that never delivers its last sample is a time-out.
    while (g_counter.m_count.load() < samples) {
        std::this_thread::yield();
    }
    g_simulator->FinishSimulating();
    if (g_counter.m_count.load() != samples) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool prepared = Prepare();
    if (!prepared) {
        std::abort();
    }
    const std::string& path = TempPath();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) {
        return 0;
    }
    Sink sink;
    tarvo::SimulationDataReader reader(&sink);
    if (reader.OpenReader(path) == 0 && reader.StartLoading() == 0 && reader.LoadRecord(1) == 0 &&
        reader.FinishLoading() == 0) {
        reader.CloseReader();
    }
    Replay(path, 1.0f);
    Replay(path, 1.0e30f);
    return 0;
}
