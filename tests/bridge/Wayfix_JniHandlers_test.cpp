/*
 * Checks the conversion of text to modified UTF-8 and the handler that passes replayed sensor
 * batches to a static Java method, with no real VM. JNI function tables are filled with small
 * functions that count or record each request in a FakeVm, which they reach through g_fake. A
 * delivery attaches its thread, looks up class and method, builds the text and makes the call, and
 * the tests then compare counters, local references and any pending exception. The last test runs
 * a real replay through the bridge, so it polls atomics and reads the plain fields only once the
 * replay thread has ended.
 */
#include <gtest/gtest.h>

#include <cstdarg>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bridge/Wayfix_JniHandlers.h"
#include "bridge/wayfix_framework.h"
#include "support/RecordingFixture.h"
#include "support/ScratchFolder.h"

using tarvo::ToModifiedUtf8;

// Each byte that cannot belong to a valid character becomes its own U+FFFD, written EF BF BD: the
// three bytes E0 80 AF give three of them, and the lone FF gives one.
TEST(JniHandlersTest, TextsBecomeModifiedUtf8)
{
    struct Case {
        const char* what;
        std::string in;
        std::string out;
    };
    // A literal is split before "b" because a hex escape takes in every hex digit after it. For
    // U+10FFFF, subtracting 0x10000 leaves FFFFF; its upper and lower ten bits are both 3FF, which
    // gives the surrogates DBFF and DFFF, encoded as ED AF BF and ED BF BF.
    const Case cases[] = {
        {"ASCII stays", "{\"type\":1}", "{\"type\":1}"},
        {"empty", "", ""},
        {"two- and three-byte characters stay", "\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC"},
        {"encoded surrogates stay", "\xED\xA0\xBD\xED\xB8\x80", "\xED\xA0\xBD\xED\xB8\x80"},
        {"NUL becomes C0 80", std::string("a\0b", 3), "a\xC0\x80" "b"},
        // U+1F600 as the surrogates D83D DE00.
        {"beyond U+FFFF becomes two surrogates", "x\xF0\x9F\x98\x80y", "x\xED\xA0\xBD\xED\xB8\x80y"},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", "\xED\xAF\xBF\xED\xBF\xBF"},
        {"lone continuation byte", "a\x80" "b", "a\xEF\xBF\xBD" "b"},
        {"truncated three-byte character at the end", "a\xE2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong two-byte NUL", "\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong three-byte form", "\xE0\x80\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong four-byte form", "\xF0\x8F\xBF\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"invalid lead byte", "\xFF", "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        // The length is passed along, so a NUL inside the text is converted and does not end it.
        EXPECT_EQ(ToModifiedUtf8(c.in.data(), c.in.size()), c.out) << c.what;
    }
    // A null pointer gives an empty text even when the length is not zero.
    EXPECT_EQ(ToModifiedUtf8(nullptr, 3), "");
}

namespace {

// A VM of function tables: records what the replay handler asks of it.
struct FakeVm {
    // Value-initialized, so an entry that SetUp does not fill stays null. A handler that starts
    // using another JNI function needs a fake for it in SetUp first.
    JNINativeInterface_ functions{};
    JNIInvokeInterface_ invoke{};
    JNIEnv env{};
    JavaVM vm{};

    bool attachFails = false;
    bool hasMethod = true;
    bool callbackThrows = false;
    // Stands for the thread's pending exception: a failed method lookup or a throwing callback
    // sets it, and Clear resets it.
    bool pending = false;
    int attaches = 0;
    int daemonAttaches = 0;
    int detaches = 0;
    int describes = 0;
    int clears = 0;
    // Goes up with each class or string handed out and down with each DeleteLocalRef. It must be 0
    // after a delivery, because a thread that stays attached does not get its local references
    // released for it.
    int liveLocals = 0;
    std::vector<std::string> delivered;
    // Called with each text after it was handed over, on the calling thread.
    void (*onCall)(size_t index) = nullptr;
    // Atomic because the test thread polls it while the replay thread delivers.
    std::atomic<size_t> calls{0};
};

// JNI table entries are plain function pointers with no room for a context, so the fakes find the
// current test's VM here.
FakeVm* g_fake = nullptr;

// Distinct non-null handles the fake hands out.
char g_class;
// Only the addresses serve, as handles; the fakes never read through them.
char g_method;
char g_callback;

// A failed attach returns before counting, so attaches holds successful ones only.
jint JNICALL Attach(JavaVM*, void** env, void*)
{
    if (g_fake->attachFails) {
        return JNI_ERR;
    }
    ++g_fake->attaches;
    *env = &g_fake->env;
    return JNI_OK;
}

// Goes through Attach, so a daemon attach raises both counters. Equal counts therefore mean that
// no thread was attached the ordinary way.
jint JNICALL AttachDaemon(JavaVM* vm, void** env, void* args)
{
    const jint result = Attach(vm, env, args);
    if (result == JNI_OK) {
        ++g_fake->daemonAttaches;
    }
    return result;
}

jint JNICALL Detach(JavaVM*)
{
    ++g_fake->detaches;
    return JNI_OK;
}

jint JNICALL GetVm(JNIEnv*, JavaVM** vm)
{
    *vm = &g_fake->vm;
    return JNI_OK;
}

jclass JNICALL ObjectClass(JNIEnv*, jobject)
{
    ++g_fake->liveLocals;
    return reinterpret_cast<jclass>(&g_class);
}

// Like a real VM, a failed lookup returns null and also leaves an exception pending, which the
// caller has to clear before most other JNI calls.
jmethodID JNICALL StaticMethod(JNIEnv*, jclass, const char* name, const char* signature)
{
    EXPECT_STREQ(name, "onSimulateDataUpdate");
    EXPECT_STREQ(signature, "(Ljava/lang/String;)V");
    if (!g_fake->hasMethod) {
        g_fake->pending = true;
        return nullptr;
    }
    return reinterpret_cast<jmethodID>(&g_method);
}

jstring JNICALL NewString(JNIEnv*, const char* text)
{
    ++g_fake->liveLocals;
    g_fake->delivered.push_back(text);
    return reinterpret_cast<jstring>(&g_fake->delivered.back());
}

// The hook sees the index before the count moves: during the third call index is 2 and calls is
// still 2. Once a poller reads 3, the third hook has returned.
void JNICALL CallStatic(JNIEnv*, jclass, jmethodID, va_list)
{
    EXPECT_FALSE(g_fake->pending) << "called with an exception pending";
    g_fake->pending = g_fake->callbackThrows;
    const size_t index = g_fake->calls.load();
    if (g_fake->onCall != nullptr) {
        g_fake->onCall(index);
    }
    g_fake->calls.store(index + 1);
}

// Hands out the same environment on whichever thread asks, so every thread looks attached through
// this call.
jint JNICALL GetEnvOfThread(JavaVM*, void** env, jint)
{
    *env = &g_fake->env;
    return JNI_OK;
}

// Returns the handle it was given and leaves liveLocals alone, since a global reference is not a
// local one.
jobject JNICALL NewGlobal(JNIEnv*, jobject object)
{
    return object;
}

void JNICALL DeleteLocal(JNIEnv*, jobject)
{
    --g_fake->liveLocals;
}

jboolean JNICALL Check(JNIEnv*)
{
    return g_fake->pending ? JNI_TRUE : JNI_FALSE;
}

void JNICALL Describe(JNIEnv*)
{
    ++g_fake->describes;
}

void JNICALL Clear(JNIEnv*)
{
    ++g_fake->clears;
    g_fake->pending = false;
}

class ReplayHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_fake = &fake;
        fake.functions.GetJavaVM = GetVm;
        fake.functions.GetObjectClass = ObjectClass;
        fake.functions.GetStaticMethodID = StaticMethod;
        fake.functions.NewStringUTF = NewString;
        fake.functions.CallStaticVoidMethodV = CallStatic;  // what the C++ wrapper calls
        fake.functions.DeleteLocalRef = DeleteLocal;
        fake.functions.ExceptionCheck = Check;
        fake.functions.ExceptionDescribe = Describe;
        fake.functions.ExceptionClear = Clear;
        fake.invoke.AttachCurrentThread = Attach;
        fake.invoke.AttachCurrentThreadAsDaemon = AttachDaemon;
        fake.invoke.DetachCurrentThread = Detach;
        fake.invoke.GetEnv = GetEnvOfThread;
        fake.functions.NewGlobalRef = NewGlobal;
        fake.env.functions = &fake.functions;
        fake.vm.functions = &fake.invoke;
        g_simulationObjectCallback = reinterpret_cast<jobject>(&g_callback);
        // Stores the VM in g_jvm through the GetJavaVM entry, so the tables must be filled and
        // linked before this call.
        handler.SetEnv(&fake.env);
    }
    void TearDown() override
    {
        // These globals point at members of this fixture or at test handles, and the fixture is
        // destroyed right after TearDown.
        g_simulationObjectCallback = nullptr;
        g_jvm = nullptr;
        g_fake = nullptr;
    }

    // Runs the handler on the calling thread with a batch of one sample, so a test can check the
    // fake as soon as it returns.
    void Deliver()
    {
        std::vector<tarvo::AccelerometerScanInfo> batch(1);
        batch[0].m_timestamp = 1000;
        batch[0].m_values = tarvo::Vector3<float>(0.5f, -1.0f, 9.8f);
        handler.OnAccelerometerUpdated(batch);
    }

    FakeVm fake;
    tarvo::LocalizationSimulationEventHandler handler;
};

} // namespace

// Two deliveries attach twice and detach never. Attaching a thread that is already attached does
// nothing in a real VM, so the repeated call costs little.
TEST_F(ReplayHandlerTest, BatchesReachJavaOnAThreadThatStaysAttached)
{
    ASSERT_EQ(g_jvm, &fake.vm);
    Deliver();
    Deliver();
    ASSERT_EQ(fake.delivered.size(), 2u);
    EXPECT_EQ(fake.delivered[0], R"({"type":3,"data":[{"type":3,"datetime":1000,"values":"0.500000,-1.000000,9.800000"}]})");
    EXPECT_EQ(fake.attaches, 2);
    // As a daemon: a parked replay thread must not keep the VM from exiting.
    EXPECT_EQ(fake.daemonAttaches, 2);
    EXPECT_EQ(handler.AttachCount(), 2);
    EXPECT_EQ(fake.detaches, 0);
    EXPECT_EQ(fake.liveLocals, 0);
    EXPECT_EQ(fake.describes, 0);
}

TEST_F(ReplayHandlerTest, AThrowingCallbackLeavesNoExceptionPending)
{
    fake.callbackThrows = true;
    Deliver();
    EXPECT_FALSE(fake.pending);
    EXPECT_EQ(fake.describes, 1);
    Deliver();  // CallStatic fails the test when called with one pending
    EXPECT_EQ(fake.delivered.size(), 2u);
    EXPECT_EQ(fake.liveLocals, 0);
}

// The three cases share one fake, so the counters add up: detaches goes to 1, then 2, and stays at
// 2 when the attach itself fails, as there is nothing to undo.
TEST_F(ReplayHandlerTest, WhatCannotBeCalledIsDroppedAndTheThreadDetached)
{
    // No callback method: the lookup's exception is cleared quietly.
    fake.hasMethod = false;
    Deliver();
    EXPECT_TRUE(fake.delivered.empty());
    EXPECT_FALSE(fake.pending);
    EXPECT_EQ(fake.describes, 0);
    EXPECT_EQ(fake.detaches, 1);
    EXPECT_EQ(handler.AttachCount(), 0);
    EXPECT_EQ(fake.liveLocals, 0);

    // No callback object.
    fake.hasMethod = true;
    g_simulationObjectCallback = nullptr;
    Deliver();
    EXPECT_TRUE(fake.delivered.empty());
    // The fake counts each ExceptionDescribe call, also one made with nothing pending, as happens
    // here.
    EXPECT_EQ(fake.describes, 1);
    EXPECT_EQ(fake.detaches, 2);

    // A thread that cannot be attached makes no JNI call.
    g_simulationObjectCallback = reinterpret_cast<jobject>(&g_callback);
    fake.attachFails = true;
    Deliver();
    EXPECT_TRUE(fake.delivered.empty());
    EXPECT_EQ(fake.detaches, 2);
    EXPECT_EQ(handler.AttachCount(), 0);
}

TEST_F(ReplayHandlerTest, TheVmIsStoredOnTheHostThreadWhileTheReplayThreadAttaches)
{
    // As when initializeJni runs on the host's thread during a replay.
    std::atomic<bool> replaying{true};
    std::thread replay([&] {
        for (int i = 0; i < 200; ++i) {
            Deliver();
        }
        replaying.store(false);
    });
    // A handler of another type, whose SetEnv stores the same g_jvm that the replay thread is
    // using.
    tarvo::LocalizationUpdatedEventHandler fixListener;
    while (replaying.load()) {
        fixListener.SetEnv(&fake.env);
    }
    // The delivered list is a plain vector, so it may be read only after the join.
    replay.join();
    EXPECT_EQ(fake.delivered.size(), 200u);
    EXPECT_EQ(g_jvm.load(), &fake.vm);
}

extern "C" {
// Declared by hand to be called as ordinary functions. C linkage carries no parameter types, so
// the linker would not notice if these declarations and the definitions drifted apart.
jint Java_com_lumaro_navigation_location_services_main_offline_LocationEvaluator_initializeSimulatorJni(JNIEnv*,
                                                                                                      jobject,
                                                                                                      jobject);
jint Java_com_lumaro_navigation_location_services_main_offline_LocationEvaluator_stopSimulatorJni(JNIEnv*, jobject);
jint Java_com_lumaro_navigation_location_services_main_offline_LocationEvaluator_finalizeSimulatorJni(JNIEnv*,
                                                                                                    jobject);
}

namespace {

// Written on the replay thread and polled by the test; -1 means that the hook has not made its
// call yet.
std::atomic<int> g_callResult{-1};

// The index counts from 0, so 2 is the third delivery. The stop is made inside that callback,
// which still completes, so the total ends at 3.
void StopAtThird(size_t index)
{
    if (index == 2) {
        g_callResult.store(
            Java_com_lumaro_navigation_location_services_main_offline_LocationEvaluator_stopSimulatorJni(nullptr,
                                                                                                        nullptr));
    }
}

// The call is made from the thread that finalizing would have to end, so it is refused with 1 and
// the remaining samples still arrive.
void FinalizeAtThird(size_t index)
{
    if (index == 2) {
        g_callResult.store(
            Java_com_lumaro_navigation_location_services_main_offline_LocationEvaluator_finalizeSimulatorJni(
                nullptr, nullptr));
    }
}

} // namespace

// The Java callback stops or finalizes the replay through the bridge, on
// the replay thread: the handler whose call is running stays alive.
TEST_F(ReplayHandlerTest, TheBridgeKeepsTheReplayListenerWhoseCallbackStopsOrFinalizes)
{
    sitepos_test::ScratchFolder folder("jni_replay");
    const std::string recording = folder.Path() + "/recording.db";
    ASSERT_TRUE(sitepos_test::WriteRecording(recording, sitepos_test::RecordingFile::Default()));
    const size_t samples = 9;  // what the record delivers

    struct Case {
        const char* what;
        void (*call)(size_t);
        int result;
        size_t delivered;  // by the time the replay is over
    };
    const Case cases[] = {
        {"stop: nothing after it", StopAtThird, 0, 3},
        {"finalize: refused, the replay goes on", FinalizeAtThird, 1, samples},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.delivered.clear();
        fake.calls.store(0);
        fake.onCall = c.call;
        g_callResult.store(-1);
        // The counter runs on through both cases, so each one compares against its own start.
        const int detachesBefore = fake.detaches;
        ASSERT_EQ(Java_com_lumaro_navigation_location_services_main_offline_LocationEvaluator_initializeSimulatorJni(
                      &fake.env, nullptr, g_simulationObjectCallback),
                  0);
        ASSERT_EQ(wayfix_framework_simulation_load_data(recording.c_str(), 1), 0);
        ASSERT_EQ(wayfix_framework_simulation_start(1000.0f), 0);
        // Waits at most 3000 times 10 ms, about 30 s. Both conditions are needed: the hook stores
        // its result before its own call is counted, and after a refused finalize the replay still
        // has samples to deliver.
        for (int i = 0; i < 3000 && (g_callResult.load() == -1 || fake.calls.load() < c.delivered); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(g_callResult.load(), c.result);
        // Ends the replay thread (it has already ended after the stop).
        EXPECT_EQ(Java_com_lumaro_navigation_location_services_main_offline_LocationEvaluator_finalizeSimulatorJni(
                      nullptr, nullptr),
                  0);
        // Checked only after finalizing has ended the replay thread, so a delivery too many would
        // be counted by now.
        EXPECT_EQ(fake.calls.load(), c.delivered);
        EXPECT_EQ(fake.delivered.size(), c.delivered);
        // The replay thread left the VM before it ended.
        EXPECT_EQ(fake.detaches, detachesBefore + 1);
    }
    fake.onCall = nullptr;
}
