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
// time. The host thread loads, starts, stops and destroys. On the replay
// thread (from a listener or the start event) a stop only asks the replay to
// end, a load is refused and a start does nothing; the simulator must not be
// destroyed there. Listeners may be added from any thread while a replay
// runs.
class LocalizationSimulator : public SensorEventsSourceImpl<ILoadingRecordEventHandler> {
public:
    // Replaces the replay's waits in tests: called with each delay (> 0, ms)
    // on the replay thread; null restores real waiting.
    using SleepHook = void (*)(long long ms);
    static void SetTestSleep(SleepHook hook);

    // The longest wait between two samples (ms, about 24.8 days): a longer
    // scaled gap, from far-apart times or a tiny speed, waits this long.
    static constexpr int64_t kLongestDelayMs = 2147483647;

    // From now on, for the rest of the process, the engine clock is the
    // replayed time.
    LocalizationSimulator();
    ~LocalizationSimulator() override;
    LocalizationSimulator(const LocalizationSimulator&) = delete;
    LocalizationSimulator& operator=(const LocalizationSimulator&) = delete;

    // Loads a record and prepares a suspended replay thread: 0, or the
    // reader's first failure code; 1 on the replay thread. Ends a replay
    // still running first.
    int StartSimulating(SimulationConfigArgs const& args);
    // Resets the engine and starts the loaded replay: 0; 1 for a speed that
    // is not finite and positive. Without a loaded record the thread makes
    // one pass without work.
    int Simulate(float speed);
    // Ends a replay under way (waiting for its pass to end) and frees the
    // loaded record: 0. On the replay thread it only asks the pass to end:
    // nothing more is delivered once it returns, and the pass frees the
    // record and ends its thread.
    int FinishSimulating();
    // The loaded record count, 0 without a session.
    int GetRecordCount();
    // Ends the replay thread and frees the reader and the record, as
    // FinishSimulating does: 0.
    int Initialize();

    // True on this simulator's replay thread.
    bool IsReplayThread() const;

    void AddWifiScanEventsListener(IWifiEventsListener* listener) override;
    void AddAccelerometerEventsListener(IAccelerometerEventsListener* listener) override;
    void AddOrientationEventsListener(IOrientationEventsListener* listener) override;
    void AddBLEScanEventsListener(IBLEScanEventsListener* listener) override;
    void AddBarometerEventsListener(IBarometerEventsListener* listener) override;
    void AddMagneticsEventsListener(IMagneticsEventsListener* listener) override;
    void AddGPSEventsListener(IGPSEventsListener* listener) override;
    void AddLocalizationEventsListener(ILocalizationEventsListener* listener) override;
    void PopLocalizationEventsListener() override;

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
    // Asks a pass under way to end before its next delivery.
    void RequestStop();
    // Waits ms, or less when the replay is asked to stop.
    void Delay(int64_t ms);
    template <typename Record>
    void Keep(Record const& info, std::vector<Record*>& kind);
    template <typename Listener>
    void Append(std::vector<Listener*>& listeners, Listener* listener);
    // Calls every listener of the list in order, the lock held only to read
    // the next entry: a listener added meanwhile is called too. Ends at a
    // stop request.
    template <typename Listener, typename Payload>
    void DeliverToEach(const std::vector<Listener*>& listeners, void (Listener::*handler)(Payload&), Payload& payload);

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
    // Guards the listener lists against registration during a delivery.
    std::mutex m_listenersMutex;
};

} // namespace tarvo

#endif
