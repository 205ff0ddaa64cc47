#ifndef SITEPOS_REPLAY_RECORDINGREPLAY_H
#define SITEPOS_REPLAY_RECORDINGREPLAY_H

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "EngineHost.h"
#include "ReplayOptions.h"

namespace sitepos_replay {

// Groups the replay's one-sighting batches into scans of one period, the way
// a phone scans, and hands everything on to the host.
class ScanWindow {
public:
    explicit ScanWindow(EngineHost& host) : m_host(host) {}
    void Add(const Sample& sample);
    void Flush();

private:
    EngineHost& m_host;
    long long m_start = 0;
    std::vector<std::pair<std::string, int>> m_sightings;
};

// The replay simulator's listener. It runs on the replay thread and only
// queues copies; the main thread drains the queue into the engine, so the
// replay never calls the engine itself.
class ReplayQueue : public tarvo::ILocalizationEventsListener,
                    public tarvo::IBLEScanEventsListener,
                    public tarvo::IAccelerometerEventsListener,
                    public tarvo::IOrientationEventsListener {
public:
    void OnLocalizationUpdated(const tarvo::LocalizationEventArgs&) override {}
    void OnBLEScanUpdated(std::vector<tarvo::BeaconScanInfo>& scans) override;
    void OnAccelerometerUpdated(std::vector<tarvo::AccelerometerScanInfo>& samples) override;
    void OnOrientationUpdated(std::vector<tarvo::OrientationScanInfo>& samples) override;

    // Waits up to waitMs for the next sample; false when none came.
    bool Pop(Sample& sample, long long waitMs);

private:
    void Push(Sample sample);
    template <class Record>
    void PushMotion(Sample::Kind kind, const std::vector<Record>& samples);

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Sample> m_samples;
};

// The samples that the replay of a record delivers to the queue (BLE rows
// with a beacon advertisement, accelerometer and orientation rows), read
// directly from the database, which is opened read-only.
struct RecordingSummary {
    long long samples = 0;
    long long longestGapMs = 0;
};
bool SummarizeRecording(const std::string& path, int record, RecordingSummary& summary, std::string& error);

// Replays record options.record of options.recording into the launched
// host through the library's replay simulator, then finishes the host.
// Returns the exit code.
int ReplayRecording(const Options& options, EngineHost& host);

} // namespace sitepos_replay

#endif
