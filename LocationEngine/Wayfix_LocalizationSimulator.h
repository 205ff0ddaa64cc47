#ifndef WAYFIX_LOCALIZATIONSIMULATOR_H
#define WAYFIX_LOCALIZATIONSIMULATOR_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_BeaconScanController.h"
#include "LocationEngine/Wayfix_ScanInfo.h"
#include "LocationEngine/Wayfix_SensorEvents.h"
#include "LocationEngine/Wayfix_SimulationDataReader.h"
#include "Utility/TarvoUtility_Callback.h"

namespace tarvo {

class GenericTaskThread;

// One loaded record. The list of all samples owns every heap sample; the
// kind vectors point into it (GPS samples are also kept by value).
struct SimulationSession {
    std::vector<WifiScanInfo*> m_wifi;
    std::vector<GPSScanInfo> m_gps;
    std::vector<AccelerometerScanInfo*> m_accelerometer;
    std::vector<OrientationScanInfo*> m_orientation;
    std::vector<MagneticScanInfo*> m_magnetic;
    std::vector<PressureScanInfo*> m_pressure;
    std::vector<BeaconScanInfo*> m_beacons;
    std::vector<OwnedScanInfo> m_all;  // sorted by time, then id, once loaded
    int32_t m_recordCount = 0;
};

struct SimulationConfigArgs {
    std::string m_path;
    int m_recordId = 0;
};

// Plays one record of a recording back on a worker thread: the samples in
// time order, one-element batches to the listeners registered here, the
// recorded gaps divided by the speed, the engine clock set to each sample's
// time. The host thread loads, starts, stops and destroys; none of these may
// be called from a listener.
class LocalizationSimulator : public SensorEventsSourceImpl<ILoadingRecordEventHandler> {
public:
    // Replaces the replay's waits in tests: called with each delay (> 0, ms)
    // on the replay thread; null restores real waiting.
    using SleepHook = void (*)(long long ms);
    static void SetTestSleep(SleepHook hook);

    // From now on, for the rest of the process, the engine clock is the
    // replayed time.
    LocalizationSimulator();
    ~LocalizationSimulator() override;
    LocalizationSimulator(const LocalizationSimulator&) = delete;
    LocalizationSimulator& operator=(const LocalizationSimulator&) = delete;

    // Loads a record and prepares a suspended replay thread: 0, or the
    // reader's first failure code. Ends a replay still running first.
    int StartSimulating(SimulationConfigArgs const& args);
    // Resets the engine and starts the loaded replay: 0; 1 for a speed that
    // is not finite and positive. Without a loaded record the thread makes
    // one pass without work.
    int Simulate(float speed);
    // Ends a replay under way (waiting for its pass to end) and frees the
    // loaded record: 0.
    int FinishSimulating();
    // The loaded record count, 0 without a session.
    int GetRecordCount();
    // Releases whatever is held: 0.
    int Initialize();

    // One replay, on the replay thread.
    void OnSimulate(EventArgument* argument);

    // Called on each replay thread just before it ends (a thread attached
    // to a VM detaches there); context is handed back unchanged.
    void SetThreadEndCallback(void (*callback)(void* context), void* context);

    void OnStartLoading(std::string path, int recordCount) override;
    void OnStartLoadingRecord(int recordId) override;
    void OnBeaconLoaded(BeaconScanInfo const& info) override;
    void OnWifiLoaded(WifiScanInfo const& info) override;
    void OnGPSLoaded(GPSScanInfo const& info) override;
    void OnAccelerometerLoaded(AccelerometerScanInfo const& info) override;
    void OnPressureLoaded(PressureScanInfo const& info) override;
    void OnOrientationLoaded(OrientationScanInfo const& info) override;
    void OnMagneticLoaded(MagneticScanInfo const& info) override;
    void OnFinishLoadingRecord() override;
    void OnFinishLoading() override;

    Event m_startEvent;   // fired with null at the start of every replay
    Event m_secondEvent;  // never fired

private:
    // Frees the reader and the session; the replay thread must not be in a
    // pass.
    void Clear();
    // Ends the replay thread: a pass under way stops before its next sample
    // and is waited for; the thread is joined and deleted.
    void EndReplayThread();
    void OnReplayThreadEnd(EventArgument* argument);
    // Waits ms, or less when the replay is asked to stop.
    void Delay(int64_t ms);
    template <typename Record>
    void Keep(Record const& info, std::vector<Record*>& kind);

    GenericTaskThread* m_replayThread;
    SimulationDataReader* m_reader;
    SimulationSession* m_session;
    int64_t m_currentTime;
    BeaconScanController m_bleController;
    float m_speed;
    bool m_started;  // host thread only: Simulate has run since the load

    // Between the host thread and the replay thread.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_stopRequested;
    void (*m_threadEndCallback)(void*);
    void* m_threadEndContext;
};

} // namespace tarvo

#endif
