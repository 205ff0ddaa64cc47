/*
 * Carries replayed sensor batches from the native replay thread to Java and converts native text
 * into Java strings. Each sensor callback turns its batch into JSON text and passes it to
 * OnSimulateDataUpdate, which attaches the thread, looks up the static Java method, calls it and
 * clears any exception. SetEnv must have stored the VM in g_jvm first, as attaching depends on it.
 * After a delivered batch the thread stays attached, and DetachReplayThread releases it when it
 * ends.
 */
#include "bridge/Wayfix_JniHandlers.h"

#include <cstring>

#include "LocationEngine/Wayfix_ReplayJson.h"

std::atomic<JavaVM*> g_jvm{nullptr};

namespace tarvo {

namespace {

// Continuation bytes have the bits 10xxxxxx, 0x80 to 0xBF: 0xA9 passes, while the lead byte 0xC3
// does not.
bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Length of the valid UTF-8 character at text[at], 0 when none starts there.
// Encoded surrogates pass: modified UTF-8 is made of them.
size_t CharacterLength(const unsigned char* text, size_t length, size_t at)
{
    const unsigned char lead = text[at];
    const size_t left = length - at;
    if (lead < 0x80) {
        return 1;
    }
    // C0 and C1 are left out because they could only start overlong forms. An incoming C0 80 is
    // therefore invalid and becomes two U+FFFD.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return left >= 2 && IsContinuation(text[at + 1]) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !IsContinuation(text[at + 1]) || !IsContinuation(text[at + 2])) {
            return 0;
        }
        return lead == 0xE0 && text[at + 1] < 0xA0 ? 0 : 3;  // overlong
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !IsContinuation(text[at + 1]) || !IsContinuation(text[at + 2]) ||
            !IsContinuation(text[at + 3])) {
            return 0;
        }
        if ((lead == 0xF0 && text[at + 1] < 0x90) || (lead == 0xF4 && text[at + 1] >= 0x90)) {
            return 0;  // overlong, or beyond U+10FFFF
        }
        return 4;
    }
    return 0;
}

// Takes a 16-bit unit of at least 0x800. For 0xFFFD it writes EF BF BD.
void AppendThreeBytes(std::string& out, unsigned unit)
{
    out += static_cast<char>(0xE0 | (unit >> 12));
    out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (unit & 0x3F));
}

bool NeedsConversion(const unsigned char* text, size_t length)
{
    for (size_t at = 0; at < length;) {
        const size_t n = CharacterLength(text, length, at);
        // The zero length is tested before at moves on, so the loop cannot stall. NUL counts as a
        // one-byte character and needs its own test.
        if (n == 0 || n == 4 || text[at] == 0) {
            return true;
        }
        at += n;
    }
    return false;
}

void StoreJavaVm(JNIEnv* env)
{
    JavaVM* vm = nullptr;
    // On failure g_jvm keeps the VM it had.
    if (env != nullptr && env->GetJavaVM(&vm) == JNI_OK) {
        g_jvm.store(vm);
    }
}

} // namespace

std::string ToModifiedUtf8(const char* text, size_t length)
{
    if (text == nullptr) {
        return std::string();
    }
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    if (!NeedsConversion(bytes, length)) {
        return std::string(text, length);
    }
    std::string out;
    // A four-byte character grows to six, exactly the half added here. NULs and invalid bytes grow
    // more, and then the string reallocates.
    out.reserve(length + length / 2);
    for (size_t at = 0; at < length;) {
        const size_t n = CharacterLength(bytes, length, at);
        if (n == 0) {
            AppendThreeBytes(out, 0xFFFD);
            // Moves one byte only, so a valid character right after a bad byte is kept. A cut-off
            // E2 82 gives two U+FFFD.
            at += 1;
        } else if (bytes[at] == 0) {
            out += static_cast<char>(0xC0);
            out += static_cast<char>(0x80);
            at += 1;
        } else if (n == 4) {
            // F0 9F 98 80 gives code 0x1F600 and offset 0xF600. The upper ten bits give D83D and
            // the lower ten DE00, written as ED A0 BD ED B8 80.
            const unsigned code = ((bytes[at] & 0x07u) << 18) | ((bytes[at + 1] & 0x3Fu) << 12) |
                                  ((bytes[at + 2] & 0x3Fu) << 6) | (bytes[at + 3] & 0x3Fu);
            const unsigned offset = code - 0x10000;
            AppendThreeBytes(out, 0xD800 | (offset >> 10));
            AppendThreeBytes(out, 0xDC00 | (offset & 0x3FF));
            at += 4;
        } else {
            out.append(text + at, n);
            at += n;
        }
    }
    return out;
}

jstring NewJavaString(JNIEnv* env, const char* text, size_t length)
{
    const std::string converted = ToModifiedUtf8(text, length);
    // NewStringUTF stops at the first zero byte. The conversion leaves none inside the text, so
    // nothing after an embedded NUL is lost.
    return env->NewStringUTF(converted.c_str());
}

jstring NewJavaString(JNIEnv* env, const char* text)
{
    return NewJavaString(env, text, text != nullptr ? std::strlen(text) : 0);
}

// ---- fix listener

void LocalizationUpdatedEventHandler::OnLocalizationUpdated(const LocalizationEventArgs& /*event*/)
{
}

void LocalizationUpdatedEventHandler::SetEnv(JNIEnv* env)
{
    m_env = env;
    StoreJavaVm(env);
}

// ---- replay listener

void LocalizationSimulationEventHandler::OnAccelerometerUpdated(std::vector<AccelerometerScanInfo>& samples)
{
    OnSimulateDataUpdate(ReplayJsonText(samples));
}

void LocalizationSimulationEventHandler::OnOrientationUpdated(std::vector<OrientationScanInfo>& samples)
{
    OnSimulateDataUpdate(ReplayJsonText(samples));
}

void LocalizationSimulationEventHandler::OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans)
{
    OnSimulateDataUpdate(ReplayJsonText(scans));
}

void LocalizationSimulationEventHandler::OnGPSUpdated(std::vector<GPSScanInfo>& samples)
{
    OnSimulateDataUpdate(ReplayJsonText(samples));
}

void LocalizationSimulationEventHandler::OnWifiUpdated(std::vector<WifiScanInfo>& scans)
{
    OnSimulateDataUpdate(ReplayJsonText(scans));
}

void LocalizationSimulationEventHandler::OnLocalizationUpdated(const LocalizationEventArgs& /*event*/)
{
}

void LocalizationSimulationEventHandler::onSimulateStart()
{
}

void LocalizationSimulationEventHandler::onSimulateFinished()
{
}

void LocalizationSimulationEventHandler::SetEnv(JNIEnv* env)
{
    // Valid only on the thread that passed it; AttachCurrentThread replaces it with the replay
    // thread's own before any delivery.
    m_env = env;
    StoreJavaVm(env);
}

bool LocalizationSimulationEventHandler::AttachCurrentThread()
{
    JavaVM* vm = g_jvm.load();
    if (vm == nullptr) {
        return false;
    }
    void* env = nullptr;
    // On a thread already attached this only returns its existing environment, so it can run for
    // every batch.
    if (vm->AttachCurrentThreadAsDaemon(&env, nullptr) != JNI_OK) {
        return false;
    }
    m_env = static_cast<JNIEnv*>(env);
    // Counts successful calls, not threads: three delivered batches on one thread leave it at 3.
    ++m_attachCount;
    return true;
}

// Needs m_env to belong to the current thread, so AttachCurrentThread comes first. On true the
// caller owns the local reference in cls; on false cls is null.
bool LocalizationSimulationEventHandler::PrepareJavaInvocation(jclass& cls, jmethodID& method)
{
    // Without the callback object there is no class to ask.
    cls = g_simulationObjectCallback != nullptr ? m_env->GetObjectClass(g_simulationObjectCallback) : nullptr;
    if (cls == nullptr) {
        m_env->ExceptionDescribe();
        return false;
    }
    method = m_env->GetStaticMethodID(cls, "onSimulateDataUpdate", "(Ljava/lang/String;)V");
    if (method == nullptr) {
        // The lookup leaves NoSuchMethodError pending; the batch is dropped quietly.
        m_env->ExceptionClear();
        m_env->DeleteLocalRef(cls);
        cls = nullptr;
        return false;
    }
    return true;
}

bool LocalizationSimulationEventHandler::DetachCurrentThread(bool attached)
{
    // Nothing was attached, so there is nothing to undo and this counts as success.
    if (!attached) {
        return true;
    }
    JavaVM* vm = g_jvm.load();
    if (vm == nullptr || vm->DetachCurrentThread() != JNI_OK) {
        return false;
    }
    --m_attachCount;
    return true;
}

void LocalizationSimulationEventHandler::OnSimulateDataUpdate(const std::string& text)
{
    const bool attached = AttachCurrentThread();
    if (!attached) {
        return;
    }
    jclass cls = nullptr;
    jmethodID method = nullptr;
    if (!PrepareJavaInvocation(cls, method)) {
        // Detaching also frees the thread's local references; the next batch attaches again.
        DetachCurrentThread(attached);
        return;
    }
    jstring string = NewJavaString(m_env, text.data(), text.size());
    if (string != nullptr) {
        m_env->CallStaticVoidMethod(cls, method, string);
        // An attached native thread has no Java frame whose return would free local references, so
        // without this delete, and that of cls below, each batch would add to the table until it
        // overflowed.
        m_env->DeleteLocalRef(string);
    }
    // A throwing callback (or a string the VM could not make) must not leave
    // the exception pending on this thread: its next JNI call would fail.
    if (m_env->ExceptionCheck()) {
        m_env->ExceptionDescribe();
        m_env->ExceptionClear();
    }
    m_env->DeleteLocalRef(cls);
    // The thread stays attached for the next batches.
}

void DetachReplayThread()
{
    JavaVM* vm = g_jvm.load();
    if (vm == nullptr) {
        return;
    }
    void* env = nullptr;
    // GetEnv serves as a probe: it fails on a thread that is not attached, for instance when no
    // batch was ever delivered, and the detach is then skipped.
    if (vm->GetEnv(&env, JNI_VERSION_1_6) == JNI_OK) {
        vm->DetachCurrentThread();
    }
}

} // namespace tarvo
