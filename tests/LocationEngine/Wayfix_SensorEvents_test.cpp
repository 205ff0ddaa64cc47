/*
 * Checks how the sensor event source keeps its listeners and hands them events. Each event kind
 * has its own list; a send walks that list in order and passes every listener the same payload by
 * reference, so one listener's change is seen by the next and by the sender. Recorders write to a
 * shared log, which makes the order across listeners visible. The last tests cover reference
 * counting and a list that changes while it is being walked.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_SensorEvents.h"

using namespace tarvo;

namespace {

// The engine's base chain, made concrete.
class Source
    : public RuntimeExtensionImpl<SensorEventsSourceImpl<SharedObjectImpl<ILocalizationFramework>>> {
public:
    // GetExtensionName is expected to return this text.
    Source() { m_componentName = "LocalizationFramework"; }
    // Null is enough for both getters, as the tests here use the listener lists and the lifecycle
    // calls, not the state or the options.
    ILocalizationTargetState* GetCurrentTargetState() override { return nullptr; }
    IConfigOptions* GetConfigOptions() override { return nullptr; }
};

// Listens to everything and logs "<kind> <tag>".
class Recorder : public IBLEScanEventsListener,
                 public IAccelerometerEventsListener,
                 public IOrientationEventsListener,
                 public IBarometerEventsListener,
                 public IMagneticsEventsListener,
                 public IGPSEventsListener,
                 public IWifiEventsListener,
                 public ILocalizationEventsListener {
public:
    // The log is held by reference so that several recorders can write to one vector; it must
    // outlive them.
    Recorder(const std::string& tag, std::vector<std::string>& log) : m_tag(tag), m_log(log) {}

    void OnBLEScanUpdated(std::vector<BeaconScanInfo>& v) override { Note("ble", v.size()); }
    void OnAccelerometerUpdated(std::vector<AccelerometerScanInfo>& v) override { Note("accel", v.size()); }
    void OnOrientationUpdated(std::vector<OrientationScanInfo>& v) override { Note("orient", v.size()); }
    void OnBarometerUpdated(std::vector<PressureScanInfo>& v) override { Note("baro", v.size()); }
    void OnMagneticsUpdated(std::vector<MagneticScanInfo>& v) override { Note("mag", v.size()); }
    void OnGPSUpdated(std::vector<GPSScanInfo>& v) override { Note("gps", v.size()); }
    void OnWifiUpdated(std::vector<WifiScanInfo>& v) override { Note("wifi", v.size()); }
    // A fix has no batch size, so its floor is logged as the number instead.
    void OnLocalizationUpdated(const LocalizationEventArgs& e) override { Note("fix", e.m_floor); }

private:
    void Note(const char* kind, size_t n) { m_log.push_back(std::string(kind) + " " + m_tag + " " + std::to_string(n)); }

    std::string m_tag;
    std::vector<std::string>& m_log;
};

// Pairs the add and send calls of one event kind, so that a test can loop over all kinds with the
// same expectations.
struct Road {
    const char* kind;
    std::function<void(Source&, Recorder*)> add;
    std::function<void(Source&)> send;  // sends a payload of one record
};

// The last entry sends a single fix rather than a vector. Its floor is set to 1 so that its log
// line ends in 1, like those of the one-record batches.
const Road kRoads[] = {
    {"ble", [](Source& s, Recorder* r) { s.AddBLEScanEventsListener(r); },
     [](Source& s) { std::vector<BeaconScanInfo> v(1); s.SendBLEScanUpdatedEvents(v); }},
    {"accel", [](Source& s, Recorder* r) { s.AddAccelerometerEventsListener(r); },
     [](Source& s) { std::vector<AccelerometerScanInfo> v(1); s.SendAccelerometerUpdatedEvents(v); }},
    {"orient", [](Source& s, Recorder* r) { s.AddOrientationEventsListener(r); },
     [](Source& s) { std::vector<OrientationScanInfo> v(1); s.SendOrientationUpdatedEvents(v); }},
    {"baro", [](Source& s, Recorder* r) { s.AddBarometerEventsListener(r); },
     [](Source& s) { std::vector<PressureScanInfo> v(1); s.SendBarometerUpdatedEvents(v); }},
    {"mag", [](Source& s, Recorder* r) { s.AddMagneticsEventsListener(r); },
     [](Source& s) { std::vector<MagneticScanInfo> v(1); s.SendMagneticsUpdatedEvents(v); }},
    {"gps", [](Source& s, Recorder* r) { s.AddGPSEventsListener(r); },
     [](Source& s) { std::vector<GPSScanInfo> v(1); s.SendGPSUpdatedEvents(v); }},
    {"wifi", [](Source& s, Recorder* r) { s.AddWifiScanEventsListener(r); },
     [](Source& s) { std::vector<WifiScanInfo> v(1); s.SendWifiUpdatedEvents(v); }},
    {"fix", [](Source& s, Recorder* r) { s.AddLocalizationEventsListener(r); },
     [](Source& s) { LocalizationEventArgs e; e.m_floor = 1; s.SendLocalizationUpdatedEvents(e); }},
};

// The order of the members matters: the log is built before the recorders that refer to it, and
// the source is destroyed first, while its listeners still exist. Each test gets a new fixture and
// so starts with empty lists.
class SensorEventsTest : public testing::Test {
protected:
    std::vector<std::string> m_log;
    Recorder m_a{"a", m_log};
    Recorder m_b{"b", m_log};
    Source m_source;
};

} // namespace

TEST_F(SensorEventsTest, DeliversInRegistrationOrderKeepingDuplicatesAndSkippingNulls)
{
    // Every kind is registered before anything is sent. If two kinds shared a list, the first send
    // would already log extra lines.
    for (const Road& road : kRoads) {
        road.add(m_source, &m_a);
        road.add(m_source, nullptr);
        road.add(m_source, &m_b);
        road.add(m_source, &m_a);
    }
    for (const Road& road : kRoads) {
        SCOPED_TRACE(road.kind);
        m_log.clear();
        road.send(m_source);
        const std::string k = road.kind;
        // Each list is its own: only this kind's listeners are called.
        EXPECT_EQ(m_log, (std::vector<std::string>{k + " a 1", k + " b 1", k + " a 1"}));
    }
}

TEST_F(SensorEventsTest, EmptyListsDeliverNothing)
{
    for (const Road& road : kRoads) {
        road.send(m_source);
    }
    EXPECT_TRUE(m_log.empty());
}

TEST_F(SensorEventsTest, SourceInterfacesReachTheSameLists)
{
    ILocalizationFramework* framework = &m_source;
    // Listeners are added through the interface bases and events are sent through the
    // implementation, which works only if both use the same lists. GPS and wifi get no listener
    // here, so their sends leave no line in the log.
    static_cast<IBLEScanEventsSource*>(framework)->AddBLEScanEventsListener(&m_a);
    static_cast<IAccelerometerEventsSource*>(framework)->AddAccelerometerEventsListener(&m_a);
    static_cast<IOrientationEventsSource*>(framework)->AddOrientationEventsListener(&m_a);
    static_cast<IBarometerEventsSource*>(framework)->AddBarometerEventsListener(&m_a);
    static_cast<IMagneticsEventsSource*>(framework)->AddMagneticsEventsListener(&m_a);
    static_cast<ILocalizationEventsSource*>(framework)->AddLocalizationEventsListener(&m_a);
    for (const Road& road : kRoads) {
        road.send(m_source);
    }
    EXPECT_EQ(m_log, (std::vector<std::string>{"ble a 1", "accel a 1", "orient a 1", "baro a 1", "mag a 1",
                                               "fix a 1"}));
}

TEST_F(SensorEventsTest, PopRemovesTheLastLocalizationListener)
{
    m_source.PopLocalizationEventsListener();  // empty: nothing happens
    m_source.AddLocalizationEventsListener(&m_a);
    m_source.AddLocalizationEventsListener(&m_b);
    m_source.PopLocalizationEventsListener();
    LocalizationEventArgs fix;
    fix.m_floor = 3;
    m_source.SendLocalizationUpdatedEvents(fix);
    EXPECT_EQ(m_log, (std::vector<std::string>{"fix a 3"}));
    // The first of these pops removes the remaining listener, the second meets an empty list. The
    // log then keeps its single line from the earlier send.
    m_source.PopLocalizationEventsListener();
    m_source.PopLocalizationEventsListener();
    m_source.SendLocalizationUpdatedEvents(fix);
    EXPECT_EQ(m_log.size(), 1u);
}

TEST_F(SensorEventsTest, EmptyBatchIsStillDeliveredAndListenersShareThePayload)
{
    struct Trimmer : IBLEScanEventsListener {
        void OnBLEScanUpdated(std::vector<BeaconScanInfo>& v) override
        {
            // pop_back on an empty vector is undefined, and an empty batch does reach this
            // listener.
            if (!v.empty()) {
                v.pop_back();
            }
        }
    } trimmer;
    // The trimmer stands between the two recorders: a sees both records, b sees the one that is
    // left, and the sender's own vector is shorter afterwards.
    m_source.AddBLEScanEventsListener(&m_a);
    m_source.AddBLEScanEventsListener(&trimmer);
    m_source.AddBLEScanEventsListener(&m_b);
    std::vector<BeaconScanInfo> none;
    m_source.SendBLEScanUpdatedEvents(none);
    std::vector<BeaconScanInfo> two(2);
    m_source.SendBLEScanUpdatedEvents(two);
    EXPECT_EQ(m_log, (std::vector<std::string>{"ble a 0", "ble b 0", "ble a 2", "ble b 1"}));
    EXPECT_EQ(two.size(), 1u);
}

TEST(RuntimeExtensionImplTest, EngineDefaultsSucceedAndCountReferences)
{
    // A new object counts one reference, so AddRef gives 2 and the first Release 1. No delete
    // follows: the last Release ends the object's use, and the pointer must not be touched after
    // it.
    Source* source = new Source();
    EXPECT_EQ(source->GetExtensionName(), "LocalizationFramework");
    EXPECT_EQ(source->Initialize(), 0);
    EXPECT_EQ(source->Launch(nullptr), 0);
    EXPECT_EQ(source->Start(), 0);
    EXPECT_EQ(source->Stop(), 0);
    EXPECT_EQ(source->Reset(), 0);
    EXPECT_EQ(source->Shutdown(), 0);
    EXPECT_EQ(source->Finalize(), 0);
    EXPECT_EQ(source->OnUpdate(), 0);
    EXPECT_EQ(source->AddRef(), 2);
    EXPECT_EQ(source->GetRefCount(), 2);
    EXPECT_EQ(source->Release(), 1);
    // Releasing through the interface must reach the same counter as releasing through the class.
    IRuntimeExtension* asInterface = source;
    EXPECT_EQ(asInterface->Release(), 0);
}

namespace {

// A host listener that changes the localization list from inside a delivery.
class ListChanger : public ILocalizationEventsListener {
public:
    ListChanger(Source& source, std::vector<std::string>& log) : m_source(source), m_log(log) {}

    void OnLocalizationUpdated(const LocalizationEventArgs& e) override
    {
        m_log.push_back("changer " + std::to_string(e.m_floor));
        if (pushes > 0) {
            // Counted down before the list is changed, so each push round happens once, even if a
            // delivery were to start again from inside.
            --pushes;
            // Enough pushes to make the vector grow and move.
            for (int i = 0; i < 64; ++i) {
                m_source.AddLocalizationEventsListener(nullptr);
            }
            // Added behind the 64 nulls, so the running delivery must step over them to reach it.
            // An iterator into the old storage would be invalid by then.
            m_source.AddLocalizationEventsListener(pushed);
        }
        // Ends at zero, so a later delivery pops nothing more.
        for (; pops > 0; --pops) {
            m_source.PopLocalizationEventsListener();
        }
    }

    // The test sets these before it sends; with the defaults the listener just logs.
    int pushes = 0;
    int pops = 0;
    ILocalizationEventsListener* pushed = nullptr;

private:
    Source& m_source;
    std::vector<std::string>& m_log;
};

} // namespace

TEST(SensorEventsDeliveryTest, ListenersPushedOrPoppedDuringADeliveryAreHandledSafely)
{
    std::vector<std::string> log;
    Source source;
    // Not registered by the test itself: its line can appear only if the changer's push takes
    // effect.
    Recorder late("late", log);
    ListChanger changer(source, log);
    changer.pushes = 1;
    changer.pushed = &late;
    source.AddLocalizationEventsListener(&changer);
    LocalizationEventArgs fix;
    fix.m_floor = 3;
    source.SendLocalizationUpdatedEvents(fix);
    // The listener pushed during the delivery is reached in the same delivery.
    EXPECT_EQ(log, (std::vector<std::string>{"changer 3", "fix late 3"}));

    // Popping the listener behind the changer and the changer itself ends the delivery there.
    log.clear();
    Recorder second("second", log);
    Source other;
    ListChanger popper(other, log);
    // Pop takes from the end, so the first removes second and the next removes popper, whose
    // callback is still running. The delivery must therefore compare with the current size after
    // each call, not with one read at the start. The send after that finds an empty list, and the
    // log stays as it was.
    popper.pops = 2;
    other.AddLocalizationEventsListener(&popper);
    other.AddLocalizationEventsListener(&second);
    other.SendLocalizationUpdatedEvents(fix);
    EXPECT_EQ(log, (std::vector<std::string>{"changer 3"}));
    other.SendLocalizationUpdatedEvents(fix);
    EXPECT_EQ(log, (std::vector<std::string>{"changer 3"}));
}
