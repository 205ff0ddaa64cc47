/*
 * Replays a recorded session of sensor samples to registered listeners on a worker thread, spaced
 * by the recorded timestamps divided by a speed factor. StartSimulating parks a new worker and
 * runs the reader, whose load callbacks fill the session and finally sort it by time; Simulate
 * then releases the worker for a single pass in OnSimulate. The session pointer, the stop flag and
 * the end callback are guarded by one mutex, the listener lists by another, and neither is held
 * while a listener runs. Calls made from the worker itself only request a stop, because a thread
 * cannot join itself; other threads join the worker before the session is freed.
 */
#include "LocationEngine/Wayfix_LocalizationSimulator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "LocationEngine/Wayfix_LocalizationHelper.h"
#include "Utility/TarvoUtility_Assert.h"
#include "Utility/TarvoUtility_Object.h"
#include "Utility/TarvoUtility_Thread.h"
#include "Utility/TarvoUtility_Truncate.h"
#include "bridge/wayfix_framework.h"

namespace tarvo {

namespace {

// One hook for the whole process, shared by all simulators. It is atomic because a replay thread
// reads it in Delay while another thread may be setting it.
std::atomic<LocalizationSimulator::SleepHook> g_testSleep{nullptr};

// The simulator whose replay thread this is (set by the thread itself).
thread_local const LocalizationSimulator* t_replaying = nullptr;

// The gap between two sorted times; far-apart times stop at the largest
// int64 instead of wrapping.
int64_t Gap(int64_t later, int64_t earlier)
{
    // The inputs are ordered, so an overflow can only go upward: from -1 to the largest int64 the
    // true gap is one too large, and the maximum is returned.
    int64_t gap;
    if (__builtin_sub_overflow(later, earlier, &gap)) {
        return std::numeric_limits<int64_t>::max();
    }
    return gap;
}

// Orders by time, then by id. std::sort is not stable, so without the id samples sharing a
// timestamp could come out in an order unrelated to their ids.
bool EarlierSample(const OwnedScanInfo& a, const OwnedScanInfo& b)
{
    if (a->m_timestamp != b->m_timestamp) {
        return a->m_timestamp < b->m_timestamp;
    }
    return a->m_id < b->m_id;
}

// The batch a replayed sample travels in: one element, refilled for each
// sample (a listener may have resized it).
template <typename Record>
std::vector<Record>& Refill(std::vector<Record>& batch, const ScanInfo* sample)
{
    // The downcast is unchecked: Record must be the type that belongs to the sample's m_kind,
    // which the switch in OnSimulate ensures. Listeners receive this copy, so changes they make do
    // not reach the recorded sample.
    batch.resize(1);
    batch[0].Copy(static_cast<const Record*>(sample));
    return batch;
}

} // namespace

void LocalizationSimulator::SetTestSleep(SleepHook hook)
{
    g_testSleep.store(hook);
}

LocalizationSimulator::LocalizationSimulator()
    : m_replayThread(nullptr),
      m_reader(nullptr),
      m_session(nullptr),
      m_currentTime(0),
      m_speed(1.0f),
      m_started(false),
      m_stopRequested(false),
      m_threadEndCallback(nullptr),
      m_threadEndContext(nullptr)
{
    // Switches LocalizationHelper::getNow from the wall clock to the replayed time for the whole
    // process. Until a time is passed to updateCurrentTime, that clock reads 0.
    LocalizationHelper::setIsSimulate(true);
}

LocalizationSimulator::~LocalizationSimulator()
{
    // The worker has to be gone before Clear, since a pass walks the session through a plain
    // pointer without holding the lock.
    EndReplayThread();
    Clear();
}

int LocalizationSimulator::StartSimulating(SimulationConfigArgs const& args)
{
    if (IsReplayThread()) {
        // The pass under way still reads the record and runs on the thread.
        return 1;
    }
    // The previous thread ends before a new one is made.
    EndReplayThread();
    Clear();
    m_started = false;

    // The reader reports back through the On...Loaded methods of this object. They drop their data
    // when m_session is null, so the session must exist before loading starts.
    m_reader = new SimulationDataReader(this);
    m_session = new SimulationSession();
    m_replayThread = new GenericTaskThread(0);
    // The handlers go in while the worker is parked at its gate: no pass may
    // run them before Simulate, nor see the session while it fills.
    m_replayThread->SuspendThread();
    m_replayThread->WaitForSuspended();
    m_replayThread->m_event += EventHandler(this, &LocalizationSimulator::OnSimulate);
    m_replayThread->m_exitEvent += EventHandler(this, &LocalizationSimulator::OnReplayThreadEnd);

    // Each step runs only if the one before returned 0, and the first other code is what the
    // caller gets.
    int result = m_reader->OpenReader(args.m_path);
    if (result == 0) {
        result = m_reader->StartLoading();
    }
    if (result == 0) {
        result = m_reader->LoadRecord(static_cast<unsigned>(args.m_recordId));
    }
    if (result == 0) {
        result = m_reader->FinishLoading();
    }
    if (result == 0) {
        result = m_reader->CloseReader();
    }
    // A failed load drops the partial record but keeps the parked worker. A later Simulate still
    // returns 0; the worker then finds no session and parks again.
    if (result != 0) {
        Clear();
    }
    return result;
}

int LocalizationSimulator::Simulate(float speed)
{
    // Written as a negated condition so that NaN is refused along with infinity, zero and negative
    // values. OnSimulate divides by the speed.
    if (!(std::isfinite(speed) && speed > 0.0f)) {
        return 1;
    }
    // One replay per load: a later start finds nothing to do.
    if (IsReplayThread() || m_replayThread == nullptr || m_started) {
        return 0;
    }
    // The flag and the speed are stored before ResumeThread, so the worker finds the speed in
    // place when its pass begins.
    m_started = true;
    m_speed = speed;
    if (m_session != nullptr && !m_session->m_all.empty()) {
        // Here rather than on the replay thread: the worker is still parked,
        // so the reset cannot overlap the host's engine calls made so far.
        m_bleController.Reset();
        ResetFrameworkState();
    }
    m_replayThread->ResumeThread();
    return 0;
}

int LocalizationSimulator::FinishSimulating()
{
    // Reached when a listener or the end callback stops its own replay. The session stays alive
    // here because the pass may still be reading it; OnSimulate frees it after its loop.
    if (IsReplayThread()) {
        RequestStop();
        return 0;
    }
    EndReplayThread();
    Clear();
    return 0;
}

int LocalizationSimulator::GetRecordCount()
{
    // The lock keeps the session from being detached and deleted by Clear between the null test
    // and the read. Once a replay has ended the session is gone and the count is 0.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_session != nullptr ? m_session->m_recordCount : 0;
}

int LocalizationSimulator::Initialize()
{
    if (IsReplayThread()) {
        RequestStop();
        return 0;
    }
    EndReplayThread();
    Clear();
    m_started = false;
    return 0;
}

bool LocalizationSimulator::IsReplayThread() const
{
    // The marker is thread-local, so this holds only on the worker of this very simulator; the
    // worker of another simulator counts as an outside thread.
    return t_replaying == this;
}

template <typename Listener>
void LocalizationSimulator::Append(std::vector<Listener*>& listeners, Listener* listener)
{
    // Neither null nor duplicates are filtered: DeliverToEach skips a null entry and calls a
    // listener added twice two times per sample.
    std::lock_guard<std::mutex> lock(m_listenersMutex);
    listeners.push_back(listener);
}

void LocalizationSimulator::AddWifiScanEventsListener(IWifiEventsListener* listener)
{
    Append(m_wifiListeners, listener);
}

void LocalizationSimulator::AddAccelerometerEventsListener(IAccelerometerEventsListener* listener)
{
    Append(m_accelerometerListeners, listener);
}

void LocalizationSimulator::AddOrientationEventsListener(IOrientationEventsListener* listener)
{
    Append(m_orientationListeners, listener);
}

void LocalizationSimulator::AddBLEScanEventsListener(IBLEScanEventsListener* listener)
{
    Append(m_bleScanListeners, listener);
}

void LocalizationSimulator::AddBarometerEventsListener(IBarometerEventsListener* listener)
{
    Append(m_barometerListeners, listener);
}

void LocalizationSimulator::AddMagneticsEventsListener(IMagneticsEventsListener* listener)
{
    Append(m_magneticsListeners, listener);
}

void LocalizationSimulator::AddGPSEventsListener(IGPSEventsListener* listener)
{
    Append(m_gpsListeners, listener);
}

void LocalizationSimulator::AddLocalizationEventsListener(ILocalizationEventsListener* listener)
{
    Append(m_localizationListeners, listener);
}

void LocalizationSimulator::PopLocalizationEventsListener()
{
    // Removes whichever listener was added last, and does nothing on an empty list.
    std::lock_guard<std::mutex> lock(m_listenersMutex);
    if (!m_localizationListeners.empty()) {
        m_localizationListeners.pop_back();
    }
}

template <typename Listener, typename Payload>
void LocalizationSimulator::DeliverToEach(const std::vector<Listener*>& listeners, void (Listener::*handler)(Payload&),
                                          Payload& payload)
{
    // Walks by index and rereads the size under the lock each round, because a handler may add
    // listeners and reallocate the vector. One added to the same list during delivery still gets
    // the current sample. The handler runs unlocked, so it can register listeners without
    // deadlock, and a stop requested by one listener keeps the sample from those after it.
    for (size_t i = 0; !m_stopRequested.load(); ++i) {
        Listener* listener;
        {
            std::lock_guard<std::mutex> lock(m_listenersMutex);
            if (i >= listeners.size()) {
                return;
            }
            listener = listeners[i];
        }
        if (listener != nullptr) {
            (listener->*handler)(payload);
        }
    }
}

void LocalizationSimulator::SetThreadEndCallback(void (*callback)(void* context), void* context)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_threadEndCallback = callback;
    m_threadEndContext = context;
}

void LocalizationSimulator::Clear()
{
    SimulationDataReader* reader;
    SimulationSession* session;
    {
        // The pointers are detached under the lock and deleted outside it, so GetRecordCount sees
        // either a live session or null. Calling this again with nothing loaded is harmless, as
        // deleting null does nothing.
        std::lock_guard<std::mutex> lock(m_mutex);
        reader = m_reader;
        session = m_session;
        m_reader = nullptr;
        m_session = nullptr;
    }
    delete reader;
    delete session;  // the list of all samples deletes each as its own kind
}

void LocalizationSimulator::RequestStop()
{
    {
        // The flag changes under the mutex that Delay waits with. Otherwise the notification could
        // fall between Delay's test of the flag and its sleep, and the worker would sleep out the
        // whole wait. Callers must make sure that m_replayThread is not null.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopRequested.store(true);
    }
    m_wake.notify_all();
    // On the worker itself this only ends its loop after the pass.
    m_replayThread->DestroyThread();
}

void LocalizationSimulator::EndReplayThread()
{
    if (m_replayThread == nullptr) {
        return;
    }
    // Wakes a parked worker and joins it: a pass under way ends first.
    RequestStop();
    SafeDeleteSetNull(m_replayThread);
    // Lowered only after the worker is gone; earlier, a pass under way could miss the stop. Left
    // raised, it would end the next replay before its first sample.
    m_stopRequested.store(false);
}

void LocalizationSimulator::OnReplayThreadEnd(EventArgument*)
{
    // Set here too, since the worker may end without ever having run OnSimulate. A callback that
    // calls FinishSimulating is then recognised as being on the worker and does not try to join
    // it.
    t_replaying = this;
    void (*callback)(void*);
    void* context;
    {
        // Callback and context are copied as a pair under the lock, then called without it, so the
        // callback may itself call SetThreadEndCallback or GetRecordCount.
        std::lock_guard<std::mutex> lock(m_mutex);
        callback = m_threadEndCallback;
        context = m_threadEndContext;
    }
    if (callback != nullptr) {
        callback(context);
    }
}

void LocalizationSimulator::Delay(int64_t ms)
{
    // A hook replaces the wait entirely and is not woken by a stop request; OnSimulate tests the
    // flag after Delay returns in either case.
    SleepHook hook = g_testSleep.load();
    if (hook != nullptr) {
        hook(ms);
        return;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopRequested.load(); });
}

void LocalizationSimulator::OnSimulate(EventArgument*)
{
    // Must precede the start event and all deliveries, so that handlers calling back into this
    // object are recognised as running on the worker.
    t_replaying = this;
    SimulationSession* session;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        session = m_session;
    }
    if (session == nullptr || session->m_all.empty()) {
        // Park until the next load rather than spin without work.
        m_replayThread->SuspendThread();
        return;
    }
    const float speed = m_speed;
    // Starting from the first sample's own time gives it a gap of 0, so it goes out without a wait
    // whatever its absolute timestamp.
    int64_t previous = session->m_all.front()->m_timestamp;
    std::vector<WifiScanInfo> wifi;
    std::vector<BeaconScanInfo> beacons;
    std::vector<AccelerometerScanInfo> accelerometer;
    std::vector<OrientationScanInfo> orientation;
    std::vector<GPSScanInfo> gps;
    m_startEvent(nullptr);

    for (const OwnedScanInfo& owned : session->m_all) {
        if (m_stopRequested.load()) {
            break;
        }
        const ScanInfo* sample = owned.get();
        const int64_t timestamp = sample->m_timestamp;
        m_currentTime = timestamp;
        // The engine clock moves to the sample's time before the wait, so during the delay getNow
        // already returns the time of the sample about to be delivered.
        LocalizationHelper::updateCurrentTime(timestamp);
        // Sorted, so the gap is never negative; a huge one (or a tiny speed)
        // waits the longest wait.
        const int64_t lag = std::min(
            TruncateToInt64(static_cast<double>(static_cast<float>(Gap(timestamp, previous)) / speed)),
            kLongestDelayMs);
        TVO_ASSERT_AT("LocationEngine/Wayfix_LocalizationSimulator", lag >= 0);
        // Before the cap, samples at 1000 and 1500 ms replayed at speed 2 wait 250 ms. A gap of 25
        // ms waits 12, as the fraction is cut and not carried over, and equal timestamps follow
        // each other at once.
        if (lag > 0) {
            Delay(lag);
            if (m_stopRequested.load()) {
                break;
            }
        }
        switch (sample->m_kind) {
        case ScanKindWifi:
            DeliverToEach(m_wifiListeners, &IWifiEventsListener::OnWifiUpdated, Refill(wifi, sample));
            break;
        case ScanKindBLE:
            DeliverToEach(m_bleScanListeners, &IBLEScanEventsListener::OnBLEScanUpdated, Refill(beacons, sample));
            break;
        case ScanKindAccelerometer:
            DeliverToEach(m_accelerometerListeners, &IAccelerometerEventsListener::OnAccelerometerUpdated,
                          Refill(accelerometer, sample));
            break;
        case ScanKindOrientation:
            DeliverToEach(m_orientationListeners, &IOrientationEventsListener::OnOrientationUpdated,
                          Refill(orientation, sample));
            break;
        case ScanKindGPS:
            DeliverToEach(m_gpsListeners, &IGPSEventsListener::OnGPSUpdated, Refill(gps, sample));
            break;
        default:
            // Magnetic and pressure samples are loaded but never delivered.
            break;
        }
        previous = timestamp;
    }

    // A replay runs once per load: free the record, park the thread.
    Clear();
    m_replayThread->SuspendThread();
}

template <typename Record>
void LocalizationSimulator::Keep(Record const& info, std::vector<Record*>& kind)
{
    // The list of all samples owns the copy; the list for its kind only points to it, so those
    // pointers are valid no longer than the session.
    Record* copy = new Record();
    copy->Copy(&info);
    m_session->m_all.push_back(OwnScanInfo(copy));
    kind.push_back(copy);
}

void LocalizationSimulator::OnStartLoading(std::string path, int recordCount)
{
    (void)path;
    if (m_session != nullptr) {
        m_session->m_recordCount = recordCount;
    }
}

void LocalizationSimulator::OnStartLoadingRecord(int) {}

void LocalizationSimulator::OnBeaconLoaded(BeaconScanInfo const& info)
{
    if (m_session != nullptr) {
        Keep(info, m_session->m_beacons);
    }
}

void LocalizationSimulator::OnWifiLoaded(WifiScanInfo const& info)
{
    if (m_session != nullptr) {
        Keep(info, m_session->m_wifi);
    }
}

void LocalizationSimulator::OnGPSLoaded(GPSScanInfo const& info)
{
    if (m_session == nullptr) {
        return;
    }
    // Unlike the other kinds, m_gps stores a value of its own built from the copy, while the copy
    // itself goes to the list of all samples, which owns it.
    GPSScanInfo* copy = new GPSScanInfo(&info);
    m_session->m_gps.push_back(GPSScanInfo(copy));
    m_session->m_all.push_back(OwnScanInfo(copy));
}

void LocalizationSimulator::OnAccelerometerLoaded(AccelerometerScanInfo const& info)
{
    if (m_session != nullptr) {
        Keep(info, m_session->m_accelerometer);
    }
}

void LocalizationSimulator::OnPressureLoaded(PressureScanInfo const& info)
{
    if (m_session != nullptr) {
        Keep(info, m_session->m_pressure);
    }
}

void LocalizationSimulator::OnOrientationLoaded(OrientationScanInfo const& info)
{
    if (m_session != nullptr) {
        Keep(info, m_session->m_orientation);
    }
}

void LocalizationSimulator::OnMagneticLoaded(MagneticScanInfo const& info)
{
    if (m_session != nullptr) {
        Keep(info, m_session->m_magnetic);
    }
}

void LocalizationSimulator::OnFinishLoadingRecord() {}

void LocalizationSimulator::OnFinishLoading()
{
    if (m_session != nullptr) {
        // Samples arrive in the order the reader reports them. The replay relies on this sort: it
        // merges the kinds into one timeline and keeps the gaps in OnSimulate from being negative.
        std::sort(m_session->m_all.begin(), m_session->m_all.end(), EarlierSample);
    }
}

} // namespace tarvo
