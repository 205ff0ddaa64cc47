#ifndef WAYFIX_JNIHANDLERS_H
#define WAYFIX_JNIHANDLERS_H

// The listeners that connect the engine's event road to a Java host: the fix
// listener (the host pulls its results, so it does nothing) and the replay
// listener, which hands every replayed batch to the static Java method
// onSimulateDataUpdate(String) on the replay thread.

#include <jni.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_SensorEvents.h"

// The Java VM, stored by the handlers' SetEnv on the host's thread and read
// by the replay thread when it attaches.
extern std::atomic<JavaVM*> g_jvm;
// The object handed to initializeSimulatorJni; its class holds the callback.
extern jobject g_simulationObjectCallback;

namespace tarvo {

// text as modified UTF-8, the form NewStringUTF reads: NUL bytes become
// C0 80, characters beyond U+FFFF become two three-byte surrogates, and a
// byte that starts no valid UTF-8 character becomes U+FFFD. Text that needs
// none of this comes back unchanged.
std::string ToModifiedUtf8(const char* text, size_t length);

// A new Java string of text (null text gives the empty string); null when the
// VM cannot make it (an exception is then pending).
jstring NewJavaString(JNIEnv* env, const char* text, size_t length);
jstring NewJavaString(JNIEnv* env, const char* text);

class LocalizationUpdatedEventHandler final : public ILocalizationEventsListener {
public:
    void OnLocalizationUpdated(const LocalizationEventArgs& event) override;
    void SetEnv(JNIEnv* env);

private:
    JNIEnv* m_env = nullptr;
};

class LocalizationSimulationEventHandler final : public IAccelerometerEventsListener,
                                                 public IOrientationEventsListener,
                                                 public IBLEScanEventsListener,
                                                 public IGPSEventsListener,
                                                 public IWifiEventsListener,
                                                 public ILocalizationEventsListener {
public:
    void OnAccelerometerUpdated(std::vector<AccelerometerScanInfo>& samples) override;
    void OnOrientationUpdated(std::vector<OrientationScanInfo>& samples) override;
    void OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans) override;
    void OnGPSUpdated(std::vector<GPSScanInfo>& samples) override;
    void OnWifiUpdated(std::vector<WifiScanInfo>& scans) override;
    void OnLocalizationUpdated(const LocalizationEventArgs& event) override;
    virtual void onSimulateStart();
    virtual void onSimulateFinished();

    void SetEnv(JNIEnv* env);
    void OnSimulateDataUpdate(const std::string& text);
    // Attaches as a daemon thread: a parked replay thread must not keep the
    // VM from exiting.
    bool AttachCurrentThread();
    bool PrepareJavaInvocation(jclass& cls, jmethodID& method);
    bool DetachCurrentThread(bool attached);

    int32_t AttachCount() const { return m_attachCount; }

private:
    JNIEnv* m_env = nullptr;
    int32_t m_attachCount = 0;
};

// For the replay thread as it ends: detaches it from the VM when it is
// attached. A thread that ends attached keeps the VM from shutting down.
void DetachReplayThread();

} // namespace tarvo

#endif
