/*
 * Specifies how ExtensionManager keeps named extensions, forwards lifecycle calls to them and
 * disposes of them. Probe extensions write their calls and their destruction into a shared log, so
 * a test can compare order, early stops and lifetimes in one step. Added extensions pass into the
 * manager's care, and Finalize destroys those that hold no extra reference. Replaced extensions
 * wait until Finalize too, whereas removed ones go back to the caller.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_ConfigOptions.h"
#include "LocationEngine/Wayfix_Extension.h"

using tarvo::ExtensionManager;
using tarvo::IConfigOptions;
using tarvo::ILocalizationExtension;
using tarvo::ILocalizationFramework;

namespace {

using ExtensionBase = tarvo::LocalizationExtensionImpl<tarvo::SharedObjectImpl<ILocalizationExtension>>;

// Logs every call as "<Operation> <name>" and answers with a preset result.
class Probe : public ExtensionBase {
public:
    // The log is held by reference and written even by the destructor, so it has to outlive the
    // probe.
    Probe(const std::string& name, std::vector<std::string>& log) : m_log(log) { m_extensionName = name; }
    ~Probe() override { m_log.push_back("~ " + m_extensionName); }

    int Launch(IConfigOptions* options) override
    {
        // Remembers the pointer so a test can confirm that the manager passed on the very same
        // option set.
        m_launchedWith = options;
        return Answer("Launch");
    }
    int Start() override { return Answer("Start"); }
    int Stop() override { return Answer("Stop"); }
    int Reset() override { return Answer("Reset"); }
    int Shutdown() override { return Answer("Shutdown"); }
    int Finalize() override { return Answer("Finalize"); }
    int OnUpdate() override { return Answer("OnUpdate"); }

    // Results by operation name; an operation without an entry succeeds with 0.
    std::map<std::string, int> m_results;
    IConfigOptions* m_launchedWith = nullptr;

private:
    // Logs before looking up the result, so a call that reports failure still appears in the log.
    int Answer(const std::string& operation)
    {
        m_log.push_back(operation + " " + m_extensionName);
        auto it = m_results.find(operation);
        return it == m_results.end() ? 0 : it->second;
    }

    std::vector<std::string>& m_log;
};

// Only a name: everything else comes from the defaults.
class Plain : public ExtensionBase {
public:
    Plain() { m_extensionName = "Map"; }
    // Exposes the pointer stored by the base class, which the test compares after SetFramework.
    ILocalizationFramework* Framework() const { return m_framework; }
};

class ExtensionManagerTest : public testing::Test {
protected:
    // Destroys remaining probes while m_log still exists, as members are torn down only after this
    // body. Tests that finalize themselves are unaffected, because a second Finalize finds
    // nothing.
    ~ExtensionManagerTest() override { m_manager.Finalize(); }

    // Hands the new probe to the manager and returns a borrowed pointer. It can dangle once
    // Finalize has run, unless the test took a reference of its own.
    Probe* Make(const std::string& name)
    {
        Probe* probe = new Probe(name, m_log);
        m_manager.Add(probe);
        return probe;
    }

    // Declared before the manager so that it is destroyed after it.
    std::vector<std::string> m_log;
    ExtensionManager m_manager;
};

struct Forwarded {
    const char* operation;
    std::function<int(ExtensionManager&)> call;
};

// The calls that share one rule: visit in name order and stop at the first failure. Finalize and
// OnUpdate follow other rules and have their own tests. The strings must equal the names Probe
// logs, since tests use them both as expected log text and as keys into m_results.
const Forwarded kForwarded[] = {
    {"Launch", [](ExtensionManager& m) { return m.Launch(nullptr); }},
    {"Start", [](ExtensionManager& m) { return m.Start(); }},
    {"Stop", [](ExtensionManager& m) { return m.Stop(); }},
    {"Reset", [](ExtensionManager& m) { return m.Reset(); }},
    {"Shutdown", [](ExtensionManager& m) { return m.Shutdown(); }},
};

} // namespace

TEST(ExtensionImplTest, DefaultsSucceedAndKeepNameAndFramework)
{
    Plain* plain = new Plain();
    // A new object starts with one reference, owned by whoever created it.
    EXPECT_EQ(plain->GetRefCount(), 1);
    EXPECT_EQ(plain->Initialize(), 0);
    EXPECT_EQ(plain->Launch(nullptr), 0);
    EXPECT_EQ(plain->Start(), 0);
    EXPECT_EQ(plain->Stop(), 0);
    EXPECT_EQ(plain->Reset(), 0);
    EXPECT_EQ(plain->Shutdown(), 0);
    EXPECT_EQ(plain->Finalize(), 0);
    EXPECT_EQ(plain->OnUpdate(), 0);
    EXPECT_EQ(plain->GetExtensionName(), "Map");
    EXPECT_EQ(plain->Framework(), nullptr);
    // A made-up address that serves only for comparing pointers; the test never dereferences it.
    auto* framework = reinterpret_cast<ILocalizationFramework*>(0x10);
    plain->SetFramework(framework);
    EXPECT_EQ(plain->Framework(), framework);

    EXPECT_EQ(plain->AddRef(), 2);
    EXPECT_EQ(plain->Release(), 1);
    ILocalizationExtension* asInterface = plain;
    // Drops the last reference and destroys the object, so plain must not be used after this.
    EXPECT_EQ(asInterface->Release(), 0);
}

TEST(ExtensionImplTest, ReleaseThroughTheInterfaceRunsTheDerivedDestructor)
{
    // Declared first because the destructor being tested still writes to it.
    std::vector<std::string> log;
    tarvo::IRefCounted* counted = new Probe("X", log);
    EXPECT_EQ(counted->Release(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"~ X"}));
}

TEST_F(ExtensionManagerTest, ForwardsInByteOrderOfNames)
{
    // Registered out of order on purpose. Names compare as unsigned bytes: 'Z' (0x5A) comes before
    // 'a' (0x61), and 0xC3 comes last, where a signed comparison would put it first.
    Make("SensorManager");
    Make("BeaconLocalizationEvaluation");
    Make("a-lower");
    Make("\xC3\xA9-high-byte");
    Make("Z");
    for (const Forwarded& f : kForwarded) {
        SCOPED_TRACE(f.operation);
        m_log.clear();
        EXPECT_EQ(f.call(m_manager), 0);
        const std::string op = f.operation;
        EXPECT_EQ(m_log, (std::vector<std::string>{op + " BeaconLocalizationEvaluation", op + " SensorManager",
                                                   op + " Z", op + " a-lower", op + " \xC3\xA9-high-byte"}));
    }
}

TEST_F(ExtensionManagerTest, LaunchPassesTheOptionSet)
{
    Probe* probe = Make("SensorManager");
    tarvo::ConfigOptionsAsJSON options;
    EXPECT_EQ(m_manager.Launch(&options), 0);
    EXPECT_EQ(probe->m_launchedWith, &options);
}

TEST_F(ExtensionManagerTest, FirstFailureStopsTheWalkAndIsReturned)
{
    Probe* first = Make("BeaconCheckPointEvaluation");
    Make("SensorManager");
    for (const Forwarded& f : kForwarded) {
        SCOPED_TRACE(f.operation);
        // Each operation has its own key, so failures set in earlier rounds do not affect this
        // one. The log then has a single entry, as SensorManager sorts later and is never reached.
        first->m_results[f.operation] = 2;
        m_log.clear();
        EXPECT_EQ(f.call(m_manager), 2);
        EXPECT_EQ(m_log, (std::vector<std::string>{std::string(f.operation) + " BeaconCheckPointEvaluation"}));
    }
}

TEST_F(ExtensionManagerTest, OnUpdateIgnoresResultsAndReachesEveryone)
{
    Make("A")->m_results["OnUpdate"] = 4;
    Make("B")->m_results["OnUpdate"] = 5;
    EXPECT_EQ(m_manager.OnUpdate(), 0);
    EXPECT_EQ(m_log, (std::vector<std::string>{"OnUpdate A", "OnUpdate B"}));
}

// Has its own suite name because GoogleTest does not allow TEST and TEST_F under the same one.
TEST(ExtensionManagerEmptyTest, EveryCallSucceeds)
{
    ExtensionManager manager;
    for (const Forwarded& f : kForwarded) {
        EXPECT_EQ(f.call(manager), 0) << f.operation;
    }
    EXPECT_EQ(manager.OnUpdate(), 0);
    EXPECT_EQ(manager.Finalize(), 0);
    EXPECT_EQ(manager.GetExtension("SensorManager"), nullptr);
    // Null arguments and clearing an empty manager have to pass without effect; the test succeeds
    // by getting through these calls.
    manager.Add(nullptr);
    manager.Remove(nullptr);
    manager.Clear();
}

TEST_F(ExtensionManagerTest, GetExtensionMatchesExactly)
{
    Probe* probe = Make("SensorManager");
    EXPECT_EQ(m_manager.GetExtension("SensorManager"), probe);
    // Lookup neither folds case nor trims spaces, and a null name finds nothing.
    EXPECT_EQ(m_manager.GetExtension("sensormanager"), nullptr);
    EXPECT_EQ(m_manager.GetExtension("SensorManager "), nullptr);
    EXPECT_EQ(m_manager.GetExtension(nullptr), nullptr);
}

TEST_F(ExtensionManagerTest, FinalizeDestroysOnlyWhatNobodyElseHolds)
{
    Probe* held = Make("A");
    held->AddRef();
    Make("B");
    EXPECT_EQ(m_manager.Finalize(), 0);
    EXPECT_EQ(m_log, (std::vector<std::string>{"Finalize A", "Finalize B", "~ B"}));
    EXPECT_EQ(m_manager.GetExtension("A"), nullptr);
    // Both references are left, the one from creation and the one from AddRef. The manager drops
    // the entry without lowering the count, so the test has to release twice.
    EXPECT_EQ(held->GetRefCount(), 2);
    held->Release();
    held->Release();
}

TEST_F(ExtensionManagerTest, FinalizeReachesEveryEntryAfterAFailure)
{
    Make("A")->m_results["Finalize"] = 3;
    Make("B")->m_results["Finalize"] = 6;
    Make("C");
    // Returns the first failure, 3, rather than the later 6, yet still finalizes and destroys the
    // rest. Each probe is destroyed right after its own Finalize, before the next one is called.
    EXPECT_EQ(m_manager.Finalize(), 3);
    EXPECT_EQ(m_log, (std::vector<std::string>{"Finalize A", "~ A", "Finalize B", "~ B", "Finalize C", "~ C"}));
    EXPECT_EQ(m_manager.GetExtension("B"), nullptr);
    m_log.clear();
    // The entries are gone after the first pass even though it failed, so a repeat has nothing to
    // call and reports success.
    EXPECT_EQ(m_manager.Finalize(), 0);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(ExtensionManagerTest, ReplacedExtensionIsKeptAliveUntilFinalizeThenDisposed)
{
    Probe* first = Make("BeaconLocalizationEvaluation");
    Probe* second = Make("BeaconLocalizationEvaluation");
    EXPECT_EQ(m_manager.GetExtension("BeaconLocalizationEvaluation"), second);
    // Still alive: the engine may hold it as a listener until it finalizes.
    EXPECT_EQ(first->GetExtensionName(), "BeaconLocalizationEvaluation");
    EXPECT_TRUE(m_log.empty());

    EXPECT_EQ(m_manager.Start(), 0);
    EXPECT_EQ(m_manager.Finalize(), 0);
    // Two objects are destroyed but only the current one is started and finalized; the replaced
    // one receives no further calls before its destructor.
    EXPECT_EQ(m_log, (std::vector<std::string>{"Start BeaconLocalizationEvaluation",
                                               "Finalize BeaconLocalizationEvaluation",
                                               "~ BeaconLocalizationEvaluation",
                                               "~ BeaconLocalizationEvaluation"}));
}

TEST_F(ExtensionManagerTest, ReaddingAndReplacingNeverDisposesTwice)
{
    Probe* a = Make("N");
    Make("N");
    // This displaces the second probe and makes a current again. If a also stayed among the
    // replaced ones, Finalize would destroy it twice.
    m_manager.Add(a);  // a is live again
    m_manager.Add(a);  // same pointer: nothing displaced
    EXPECT_EQ(m_manager.GetExtension("N"), a);
    EXPECT_EQ(m_manager.Finalize(), 0);
    // Two probes exist, so exactly two destructor entries may appear, and only a is finalized.
    EXPECT_EQ(m_log, (std::vector<std::string>{"Finalize N", "~ N", "~ N"}));
}

TEST_F(ExtensionManagerTest, ReplacedExtensionHeldElsewhereIsLeftAlone)
{
    Probe* first = Make("N");
    first->AddRef();
    Make("N");
    EXPECT_EQ(m_manager.Finalize(), 0);
    // Both entries come from the second probe. The first has an extra reference, so it is neither
    // destroyed nor reduced in count, and the two releases below return 1 and then 0.
    EXPECT_EQ(m_log, (std::vector<std::string>{"Finalize N", "~ N"}));
    EXPECT_EQ(first->Release(), 1);
    EXPECT_EQ(first->Release(), 0);
}

TEST_F(ExtensionManagerTest, RemoveHandsTheExtensionBack)
{
    Probe* probe = Make("A");
    Probe* other = new Probe("B", m_log);
    m_manager.Remove(other);  // not registered: nothing happens
    EXPECT_EQ(m_manager.GetExtension("A"), probe);
    m_manager.Remove(probe);
    EXPECT_EQ(m_manager.GetExtension("A"), nullptr);
    EXPECT_EQ(m_manager.Finalize(), 0);
    // Checked before the releases below, which would add destructor entries. An empty log shows
    // that Finalize neither called nor destroyed the removed probe, so releasing it is now up to
    // the test.
    EXPECT_TRUE(m_log.empty());
    probe->Release();
    other->Release();
}
