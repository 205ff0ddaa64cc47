/*
 * Replays one record of a recording database through the library's simulator into the host. The
 * database is first read directly, to refuse out-of-range times and to learn how many samples will
 * come and how long the longest gap is; both numbers steer the replay loop. The simulator's
 * callbacks then push samples into a queue shared by two threads, while the calling thread pops
 * each one, passes it through the scan window to the host and acknowledges it, which frees the
 * callback for the next. The queue must be closed before the simulator is stopped.
 */
#include "RecordingReplay.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace sitepos_replay {

namespace {

const long long kScanPeriodMs = 1000;  // sample time gathered into one scan

// A column's value as SQLite gives it as text, for messages.
std::string Text(sqlite3_stmt* stmt, int column)
{
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string("NULL");
}

// Read from a steady clock, so a change of the system time does not disturb the progress lines;
// only the difference of two readings has a meaning.
long long WallMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// At most one progress line every two seconds, and none on a short replay.
class Progress {
public:
    explicit Progress(long long total) : m_total(total), m_last(WallMs()) {}
    // The two seconds run from construction or from the last line printed. With 1500 of 6000
    // samples done the line says 25%.
    void Tick(long long done)
    {
        const long long now = WallMs();
        if (now - m_last >= 2000) {
            m_last = now;
            std::fprintf(stderr, "sitepos-replay: %lld of %lld samples replayed (%lld%%)\n", done, m_total,
                         m_total > 0 ? done * 100 / m_total : 100);
        }
    }

private:
    long long m_total;
    long long m_last;
};

} // namespace

// ---- ScanWindow

void ScanWindow::Add(const Sample& sample)
{
    // The period is tested before the sample is used, so the sample that ends a scan is never part
    // of it. Sightings at 0, 400 and 999 ms form one scan; a sample at 1000 ms sends that scan
    // first, and a sighting then opens a new window at 1000.
    if (!m_sightings.empty() && sample.time - m_start >= kScanPeriodMs) {
        Flush();
    }
    if (sample.kind != Sample::Beacon) {
        // Motion is not gathered: it goes straight to the host, and sightings whose period is
        // still open stay waiting.
        m_host.Motion(sample);
        return;
    }
    if (m_sightings.empty()) {
        m_start = sample.time;
    }
    m_sightings.emplace_back(sample.id, sample.rssi);
}

// The scan carries the time of its first sighting, not that of the sample that closed it. One more
// call is needed after the last sample, or the sightings still gathered would be lost.
void ScanWindow::Flush()
{
    if (!m_sightings.empty()) {
        m_host.Scan(m_start, m_sightings);
        m_sightings.clear();
    }
}

// ---- ReplayQueue

void ReplayQueue::Push(Sample sample)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_closed) {
        return;
    }
    m_samples.push_back(std::move(sample));
    // The running count is this sample's ticket: the third push gets 3 and is held until m_done
    // reaches 3.
    const long long mine = ++m_pushed;
    m_changed.notify_all();
    // Waiting releases the mutex, so Pop and Done can take it meanwhile. The test of m_closed lets
    // Close free a push that is already held here.
    m_changed.wait(lock, [&] { return m_closed || m_done >= mine; });
}

void ReplayQueue::OnBLEScanUpdated(std::vector<tarvo::BeaconScanInfo>& scans)
{
    // Push blocks, so a batch of three sightings is handed over one by one, the second queued only
    // after the first was acknowledged.
    for (const tarvo::BeaconScanInfo& scan : scans) {
        Sample s;
        s.kind = Sample::Beacon;
        s.time = scan.m_timestamp;
        s.id = scan.m_beaconId;
        s.rssi = scan.m_rssi;
        Push(std::move(s));
    }
}

// Serves both motion records, which share the fields read here; the three values are passed on
// unchanged, and only the kind tells them apart.
template <class Record>
void ReplayQueue::PushMotion(Sample::Kind kind, const std::vector<Record>& samples)
{
    for (const Record& r : samples) {
        Sample s;
        s.kind = kind;
        s.time = r.m_timestamp;
        s.x = r.m_values.x;
        s.y = r.m_values.y;
        s.z = r.m_values.z;
        Push(std::move(s));
    }
}

void ReplayQueue::OnAccelerometerUpdated(std::vector<tarvo::AccelerometerScanInfo>& samples)
{
    PushMotion(Sample::Accelerometer, samples);
}

void ReplayQueue::OnOrientationUpdated(std::vector<tarvo::OrientationScanInfo>& samples)
{
    PushMotion(Sample::Orientation, samples);
}

bool ReplayQueue::Pop(Sample& sample, long long waitMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Both threads wait on the same condition variable, so a wake-up alone proves nothing and the
    // queue is tested again. Closing does not cut this wait short: false means that the time ran
    // out with nothing queued.
    if (!m_changed.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return !m_samples.empty(); })) {
        return false;
    }
    sample = std::move(m_samples.front());
    m_samples.pop_front();
    return true;
}

// Call it once for each popped sample, after feeding it in. One call too many would let a later
// push return before its sample was used.
void ReplayQueue::Done()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_done;
    m_changed.notify_all();
}

void ReplayQueue::Close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
}

// ---- recording summary

bool SummarizeRecording(const std::string& path, int record, RecordingSummary& summary, std::string& error)
{
    if (!ReadableFile(path)) {
        error = "recording " + path + " does not exist or cannot be read";
        return false;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails, and it has to be released;
        // closing a null handle does nothing.
        sqlite3_close(db);
        error = "recording " + path + " cannot be opened";
        return false;
    }
    std::vector<long long> times;  // of every sample the replay sleeps before
    long long delivered = 0;       // the samples that reach the queue
    std::string badRow;
    // Columns by position, as the replay reads them: ble_data 5 the
    // advertisement, 8 the time; wifi_data 4 the time; gps_data and
    // sensor_data 2 the type, 5 the time.
    auto rows = [&](const std::string& table, bool (*kept)(sqlite3_stmt*), bool (*queued)(sqlite3_stmt*),
                    int timeColumn) {
        const std::string sql = "SELECT * FROM " + table + " WHERE rid=" + std::to_string(record);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return false;
        }
        // Once a bad row is found, the loops for the remaining tables do not run either, so the
        // message names the first one met.
        while (badRow.empty() && sqlite3_step(stmt) == SQLITE_ROW) {
            if (sqlite3_column_count(stmt) <= timeColumn || !kept(stmt)) {
                continue;
            }
            // A time stored as a real or a text is read as the replay reads it, a 64-bit integer.
            const double asReal = sqlite3_column_double(stmt, timeColumn);
            const long long time = sqlite3_column_int64(stmt, timeColumn);
            // Both readings are tested because each misses a case: -0.5 becomes 0 as an integer,
            // and 2^53 + 1 is rounded to 2^53 as a double.
            if (!(asReal >= 0 && asReal <= static_cast<double>(kMaxTimeMs)) || time < 0 || time > kMaxTimeMs) {
                badRow = table + " row " + std::to_string(sqlite3_column_int64(stmt, 0)) + " has the time " +
                         Text(stmt, timeColumn) + "; times are milliseconds from 0 to 2^53";
            }
            times.push_back(time);
            delivered += queued(stmt) ? 1 : 0;
        }
        sqlite3_finalize(stmt);
        return true;
    };
    const auto all = [](sqlite3_stmt*) { return true; };
    const auto none = [](sqlite3_stmt*) { return false; };
    const auto motion = [](sqlite3_stmt* stmt) {
        const int type = sqlite3_column_int(stmt, 2);
        return type == 1 || type == 3;
    };
    // Both tables must be readable. What is counted here has to agree with what the simulator
    // delivers, because the replay loop runs until that count is reached.
    const bool ok = rows("ble_data",
                         [](sqlite3_stmt* stmt) {
                             // The length is checked before bytes 9 and 10 are read; a null or
                             // shorter blob is skipped without an error.
                             const unsigned char* blob = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, 5));
                             return blob != nullptr && sqlite3_column_bytes(stmt, 5) >= 60 &&
                                    ((blob[9] == 0xAB && blob[10] == 0x81) || (blob[9] == 0xFD && blob[10] == 0xA5));
                         },
                         all, 8) &&
                    rows("sensor_data", motion, all, 5);
    // Wi-Fi and GPS rows are replayed too, though not fed to the engine here.
    if (ok) {
        // The results are ignored, so a recording without these tables is still accepted. Their
        // rows widen the list of times but not the count of delivered samples.
        rows("wifi_data", all, none, 4);
        rows("gps_data", all, none, 5);
    }
    sqlite3_close(db);
    if (!ok) {
        error = "recording " + path + " is not a recording database (no ble_data or sensor_data table)";
        return false;
    }
    if (!badRow.empty()) {
        error = "recording " + path + ": " + badRow;
        return false;
    }
    // The times come from up to four tables and are in order only after sorting. For 0, 1000 and
    // 5000 the longest gap is 4000 and starts at 1000; of equal gaps the earliest is kept.
    std::sort(times.begin(), times.end());
    summary.samples = delivered;
    summary.firstTime = times.empty() ? 0 : times.front();
    summary.longestGapMs = 0;
    for (size_t i = 1; i < times.size(); ++i) {
        if (times[i] - times[i - 1] > summary.longestGapMs) {
            summary.longestGapMs = times[i] - times[i - 1];
            summary.gapStart = times[i - 1];
        }
    }
    return true;
}

// ---- the replay

int ReplayRecording(const Options& options, EngineHost& host)
{
    RecordingSummary summary;
    std::string error;
    if (!SummarizeRecording(options.recording, options.record, summary, error)) {
        std::fprintf(stderr, "sitepos-replay: %s\n", error.c_str());
        return 1;
    }
    if (summary.samples == 0) {
        std::fprintf(stderr, "sitepos-replay: record %d of %s holds no beacon or motion samples\n", options.record,
                     options.recording.c_str());
        return 1;
    }
    // The simulator is given this object's address, so each path from here on finalizes the
    // simulator before the queue goes out of scope.
    ReplayQueue queue;
    wayfix_framework_simulation_initialize(nullptr, 0);
    wayfix_framework_simulation_push_simulate_updated_listener(&queue);
    const int loaded = wayfix_framework_simulation_load_data(options.recording.c_str(), options.record);
    if (loaded != 0) {
        wayfix_framework_simulation_finalize();
        std::fprintf(stderr, "sitepos-replay: the replay could not load record %d of %s (code %d)\n", options.record,
                     options.recording.c_str(), loaded);
        return 1;
    }
    const std::string unit = TimeUnitWarning(summary.firstTime);
    if (!unit.empty()) {
        std::fprintf(stderr, "sitepos-replay: warning: record %d of %s: %s\n", options.record,
                     options.recording.c_str(), unit.c_str());
    }
    // The replay sleeps each gap divided by the speed; the wait for one gap
    // is capped, and slack is given for a slow machine.
    const double gapWaitMs = static_cast<double>(summary.longestGapMs) / options.speed;
    // A gap of 25000 ms takes 25 ms at speed 1000, but 12500 ms at speed 2, which is over the
    // limit of 10000 and sets this.
    const bool capped = gapWaitMs > kMaxGapWaitMs;
    if (capped) {
        std::fprintf(stderr,
                     "sitepos-replay: record %d of %s has a gap of %lld ms after time %lld, which at speed %g would "
                     "wait %.0f s; the program waits at most %lld s for it and ends the replay there\n",
                     options.record, options.recording.c_str(), summary.longestGapMs, summary.gapStart,
                     options.speed, gapWaitMs / 1000.0, kMaxGapWaitMs / 1000);
    }
    // Used when no gap is capped: 30 s of slack plus the longest expected wait, so between 30 and
    // 40 s without a sample count as a stall.
    const long long stallMs = 30000 + static_cast<long long>(std::min(gapWaitMs, static_cast<double>(kMaxGapWaitMs)));
    // The replay resets the engine on its own thread before its first
    // sample, so no engine call is made here until that sample is queued.
    wayfix_framework_simulation_start(options.speed);
    ScanWindow window(host);
    Progress progress(summary.samples);
    long long done = 0;
    Sample sample;
    int status = 0;
    // The loop ends by count, since the queue has no end marker. A timeout at a capped gap is an
    // expected end and keeps status 0; any other timeout is a failure.
    while (done < summary.samples) {
        if (!queue.Pop(sample, capped ? kMaxGapWaitMs : stallMs)) {
            if (capped) {
                std::fprintf(stderr,
                             "sitepos-replay: no sample for %lld s: the replay ends at the long gap, after %lld of "
                             "%lld samples\n",
                             kMaxGapWaitMs / 1000, done, summary.samples);
                break;
            }
            std::fprintf(stderr, "sitepos-replay: the replay stopped after %lld of %lld samples\n", done,
                         summary.samples);
            status = 1;
            break;
        }
        ++done;
        window.Add(sample);
        // Sightings wait in the scan window; a scan reaches the engine with
        // the first sample after its period, at that sample's replayed time.
        queue.Done();
        progress.Tick(done);
    }
    // The last scan has no later sample to push it out, so it is sent here. Close comes before the
    // stop because a callback may still be held in Push.
    window.Flush();
    queue.Close();
    wayfix_framework_simulation_stop();
    wayfix_framework_simulation_finalize();
    // Finishing makes a last update, which can publish more fixes, so the count is printed after
    // it.
    host.Finish();
    if (status == 0) {
        host.WarnWithoutMatches();
    }
    std::fprintf(stderr, "sitepos-replay: %lld samples replayed, %lld fixes\n", done, host.Fixes());
    return status;
}

} // namespace sitepos_replay
