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

// The replay simulator's listener, a hand-over between two threads. On the
// replay thread it passes each sample on and waits until the main thread has
// fed it into the engine, so the replay never calls the engine itself, and
// the replayed clock, which the replay sets before each sample and the
// fingerprint mode reads, is that sample's time while the engine takes it.
class ReplayQueue : public tarvo::ILocalizationEventsListener,
                    public tarvo::IBLEScanEventsListener,
                    public tarvo::IAccelerometerEventsListener,
                    public tarvo::IOrientationEventsListener {
public:
    void OnLocalizationUpdated(const tarvo::LocalizationEventArgs&) override {}
    void OnBLEScanUpdated(std::vector<tarvo::BeaconScanInfo>& scans) override;
    void OnAccelerometerUpdated(std::vector<tarvo::AccelerometerScanInfo>& samples) override;
    void OnOrientationUpdated(std::vector<tarvo::OrientationScanInfo>& samples) override;

    // Waits up to waitMs for the next sample; false when none came. The
    // replay stays held until Done.
    bool Pop(Sample& sample, long long waitMs);
    void Done();
    // From now on samples are dropped and the replay is never held.
    void Close();

private:
    void Push(Sample sample);
    template <class Record>
    void PushMotion(Sample::Kind kind, const std::vector<Record>& samples);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Sample> m_samples;
    long long m_pushed = 0;
    long long m_done = 0;
    bool m_closed = false;
};

// The samples that the replay of a record delivers to the queue (BLE rows
// with a beacon advertisement, accelerometer and orientation rows), read
// directly from the database, which is opened read-only.
// A row whose time is out of range (see kMaxTimeMs) is refused, naming it.
struct RecordingSummary {
    long long samples = 0;
    long long firstTime = 0;
    long long longestGapMs = 0;
    long long gapStart = 0;  // time of the sample before the longest gap
};
bool SummarizeRecording(const std::string& path, int record, RecordingSummary& summary, std::string& error);

// Replays record options.record of options.recording into the launched
// host through the library's replay simulator, then finishes the host.
// Returns the exit code.
int ReplayRecording(const Options& options, EngineHost& host);

} // namespace sitepos_replay

#endif
