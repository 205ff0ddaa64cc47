/*
 * Lets the Java host drive the engine, the stand-alone route matcher and the replay simulator. A
 * typical call turns its Java strings or arrays into C values through JavaChars or JavaBytes,
 * forwards them to a wayfix function and returns that function's code. Calls that answer with an
 * entity build the Java object with NewEntity and fill its fields by name. Initializing the engine
 * or the simulator also creates a listener held in a global pointer, and the matching finalize
 * deletes it once its engine or simulator is gone. Callback objects needed beyond one call are
 * kept as global references, and the first one given stays.
 */
#include "bridge/Wayfix_JniBridge.h"

#include <jni.h>

#include <ctime>

#include "LocationEngine/Wayfix_DebugTrace.h"
#include "LocationEngine/Wayfix_LocalizationSimulator.h"
#include "Utility/TarvoUtility_FileLoader.h"
#include "bridge/Wayfix_FrameworkExports.h"
#include "bridge/Wayfix_JniHandlers.h"
#include "bridge/Wayfix_SimulationExports.h"
#include "bridge/wayfix_framework.h"
#include "platform/sitepos_asset_manager.h"

// Builds the exported symbol from the Java package, class and method, with dots turned into
// underscores. Renaming or moving the Java class breaks the lookup unless this prefix follows. An
// underscore inside a Java name would have to be written as _1 here.
#define WAYFIX_JNI(name) Java_com_lumaro_navigation_location_services_main_offline_LocationEvaluator_##name

using tarvo::LocalizationSimulationEventHandler;
using tarvo::LocalizationUpdatedEventHandler;
using tarvo::NewJavaString;

// Global reference set by setClsRef or initializeJni, whichever hands over an object first.
jobject g_ObjCall = nullptr;
jobject g_simulationObjectCallback = nullptr;
// Owned here and deleted by hand. The engine is handed the raw pointer, so the object has to live
// for as long as the engine does.
LocalizationUpdatedEventHandler* _LocalizationUpdatedEventHandler = nullptr;
LocalizationSimulationEventHandler* _LocalizationSimulationEventHandler = nullptr;

namespace {

// The traces keep their no-break spaces (U+00A0).
const char kNoObjCallTrace[] = "get\u00A0\u00A0g_ObjCall\u00A0==\u00A0NULL)\u00A0";
const char kNoSimulationCallbackTrace[] = "get\u00A0\u00A0g_simulationObjectCallback\u00A0==\u00A0NULL)\u00A0";

// FindClass takes the binary name with slashes, not dots. Renaming either Java class means
// changing its string here.
const char kWorldPointClass[] = "com/lumaro/location/entity/JniWorldPoint";
const char kStepDataClass[] = "com/lumaro/navigation/location/services/main/offline/JniStepData";

// The characters of a Java string for the length of one call; a null string
// (or one the VM cannot copy) gives null, which every C function refuses.
class JavaChars {
public:
    // The text arrives as modified UTF-8, so a character beyond U+FFFF takes six bytes and an
    // embedded NUL arrives as C0 80. That keeps the C string from ending early.
    JavaChars(JNIEnv* env, jstring text) : m_env(env), m_text(text)
    {
        if (text != nullptr) {
            m_chars = env->GetStringUTFChars(text, nullptr);
        }
    }
    ~JavaChars()
    {
        // Runs after the caller's return value has been computed, so a call can use get() inside
        // its return statement. No pointer from get() may be kept past the scope.
        if (m_chars != nullptr) {
            m_env->ReleaseStringUTFChars(m_text, m_chars);
        }
    }
    // A copy would release the same characters a second time.
    JavaChars(const JavaChars&) = delete;
    JavaChars& operator=(const JavaChars&) = delete;

    const char* get() const { return m_chars; }

private:
    JNIEnv* m_env;
    jstring m_text;
    const char* m_chars = nullptr;
};

// The elements of a Java byte array for the length of one call, released
// with the given mode (JNI_ABORT: the array is left as it was; 0: the
// elements are copied back). A null array gives no bytes and length 0.
class JavaBytes {
public:
    // The mode has to match the direction of the data: input calls pass JNI_ABORT since they only
    // read, while the result call passes 0 so that what was written reaches the Java array.
    JavaBytes(JNIEnv* env, jbyteArray array, jint releaseMode) : m_env(env), m_array(array), m_mode(releaseMode)
    {
        if (array != nullptr) {
            m_bytes = env->GetByteArrayElements(array, nullptr);
            if (m_bytes != nullptr) {
                // The length is read only once the elements are there, so data() being null and
                // length() being 0 go together when the array is null or the VM fails.
                m_length = env->GetArrayLength(array);
            }
        }
    }
    ~JavaBytes()
    {
        if (m_bytes != nullptr) {
            m_env->ReleaseByteArrayElements(m_array, m_bytes, m_mode);
        }
    }
    // Copying is off for the same reason as in JavaChars: one pair of get and release per array.
    JavaBytes(const JavaBytes&) = delete;
    JavaBytes& operator=(const JavaBytes&) = delete;

    void* data() const { return m_bytes; }
    jsize length() const { return m_length; }

private:
    JNIEnv* m_env;
    jbyteArray m_array;
    jint m_mode;
    jbyte* m_bytes = nullptr;
    jsize m_length = 0;
};

// Promotes an argument to a global reference, because a local one dies when the native method
// returns. The first object wins: while global is set, later calls change nothing, even with a
// different object. A null object yields a null reference, so it is traced and a later call can
// still set it.
void KeepGlobal(JNIEnv* env, jobject& global, jobject object, const char* failureTrace)
{
    if (global != nullptr) {
        return;
    }
    global = env->NewGlobalRef(object);
    if (global == nullptr) {
        DebugTrace("%s", failureTrace);
    }
}

// A new object of one of the bridge's entity classes; null (with the VM's
// exception pending) when the class or its constructor is missing.
jobject NewEntity(JNIEnv* env, const char* className, jclass& cls)
{
    cls = env->FindClass(className);
    if (cls == nullptr) {
        return nullptr;
    }
    jmethodID constructor = env->GetMethodID(cls, "<init>", "()V");
    jobject object = constructor != nullptr ? env->NewObject(cls, constructor) : nullptr;
    if (object == nullptr) {
        env->DeleteLocalRef(cls);
        cls = nullptr;
    }
    return object;
}

// The signature "D" has to match the Java field's type exactly; a field declared float would not
// be found. A field that is not found is skipped, as writing through a null ID is undefined.
void SetDouble(JNIEnv* env, jclass cls, jobject object, const char* name, double value)
{
    jfieldID field = env->GetFieldID(cls, name, "D");
    if (field != nullptr) {
        env->SetDoubleField(object, field, value);
    }
}

// Same lookup as SetDouble, for fields declared int.
void SetInt(JNIEnv* env, jclass cls, jobject object, const char* name, int value)
{
    jfieldID field = env->GetFieldID(cls, name, "I");
    if (field != nullptr) {
        env->SetIntField(object, field, value);
    }
}

// Each replay thread leaves the VM before it ends: an attached thread that
// ends keeps the VM from shutting down.
void OnReplayThreadEnd(void* /*context*/)
{
    tarvo::DetachReplayThread();
}

} // namespace

// Whole seconds in the local time zone; fractions are lost in to_time_t. The epoch in UTC gives
// "Thu Jan  1 00:00:00 1970" plus a newline, 25 characters, of which 24 are returned. A time
// ctime_r cannot express gives the empty string.
std::string asString(const std::chrono::system_clock::time_point& when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    char text[64] = {};
    if (ctime_r(&seconds, text) == nullptr) {
        return std::string();
    }
    std::string out(text);
    if (!out.empty()) {
        out.pop_back();
    }
    return out;
}

extern "C" {

// ---- life cycle

void WAYFIX_JNI(setClsRef)(JNIEnv* env, jobject self)
{
    KeepGlobal(env, g_ObjCall, self, kNoObjCallTrace);
    if (self != nullptr) {
        // Has to come after KeepGlobal, which needs the local reference to make the global one
        // from.
        env->DeleteLocalRef(self);
    }
}

// Creates the option set "main" from text, then the engine, then the listener. The set's own
// return code is ignored, so a set that already exists does not stop the engine from starting.
// Only the code of wayfix_framework_initialize decides whether a listener is made.
jint WAYFIX_JNI(initializeJni)(JNIEnv* env, jobject, jobject callback, jstring text)
{
    KeepGlobal(env, g_ObjCall, callback, kNoObjCallTrace);
    jint result = 0;
    {
        JavaChars chars(env, text);
        wayfix_config_options_initialize("main", chars.get());
        result = wayfix_framework_initialize();
    }
    // One listener per engine: a refused initialize leaves the engine that
    // exists with the listener it has.
    if (result != 0) {
        return result;
    }
    // Left by an engine finalized through the C interface.
    delete _LocalizationUpdatedEventHandler;
    _LocalizationUpdatedEventHandler = new LocalizationUpdatedEventHandler();
    // Also stores the VM in g_jvm, so it happens before the engine can see the listener.
    _LocalizationUpdatedEventHandler->SetEnv(env);
    wayfix_framework_push_localization_updated_listener(_LocalizationUpdatedEventHandler);
    return result;
}

// The listener goes with its engine: a refused finalize keeps both.
jint WAYFIX_JNI(finalizeJni)(JNIEnv*, jobject)
{
    const jint result = wayfix_framework_finalize();
    // Asks whether the engine still exists instead of reading the return code, since deleting the
    // listener of a living engine would leave it a dangling pointer.
    if (tarvo::ExportedFramework() == nullptr) {
        delete _LocalizationUpdatedEventHandler;
        _LocalizationUpdatedEventHandler = nullptr;
    }
    return result;
}

jint WAYFIX_JNI(startJni)(JNIEnv*, jobject)
{
    return wayfix_framework_start();
}

jint WAYFIX_JNI(stopJni)(JNIEnv*, jobject)
{
    return wayfix_framework_stop();
}

jint WAYFIX_JNI(relocationJni)(JNIEnv*, jobject)
{
    return wayfix_framework_relocation();
}

jint WAYFIX_JNI(shutdownJni)(JNIEnv*, jobject)
{
    return wayfix_framework_shutdown();
}

jint WAYFIX_JNI(launchJni)(JNIEnv* env, jobject, jstring name)
{
    JavaChars chars(env, name);
    DebugTrace("BF LAUNCHED");
    const jint result = wayfix_framework_launch(chars.get());
    DebugTrace("AF LAUNCHED");
    return result;
}

// ---- option sets: an existing set is no failure, a null name is

jint WAYFIX_JNI(createConfigOptionsJni)(JNIEnv* env, jobject, jstring name, jstring text)
{
    JavaChars nameChars(env, name);
    JavaChars textChars(env, text);
    const jint result = wayfix_config_options_initialize(nameChars.get(), textChars.get());
    // With a name, the answer is 0 whatever the C function said, so creating "main" twice gives 0
    // both times. Only when the name has no characters does its code reach Java.
    return nameChars.get() == nullptr ? result : 0;
}

jint WAYFIX_JNI(setConfigOptionsInteger32Jni)(JNIEnv* env, jobject, jstring set, jstring key, jint value)
{
    JavaChars setChars(env, set);
    JavaChars keyChars(env, key);
    return wayfix_set_config_options_as_integer(setChars.get(), keyChars.get(), value);
}

jint WAYFIX_JNI(setConfigOptionsFloat64Jni)(JNIEnv* env, jobject, jstring set, jstring key, jdouble value)
{
    JavaChars setChars(env, set);
    JavaChars keyChars(env, key);
    return wayfix_set_config_options_as_float64(setChars.get(), keyChars.get(), value);
}

jint WAYFIX_JNI(setConfigOptionsTextJni)(JNIEnv* env, jobject, jstring set, jstring key, jstring value)
{
    JavaChars setChars(env, set);
    JavaChars keyChars(env, key);
    JavaChars valueChars(env, value);
    return wayfix_set_config_options_as_text(setChars.get(), keyChars.get(), valueChars.get());
}

// ---- input

jint WAYFIX_JNI(putSensorDataJni)(JNIEnv* env, jobject, jint type, jint version, jbyteArray data)
{
    JavaBytes bytes(env, data, JNI_ABORT);
    // A negative Java int turns into a large unsigned value: type -1 becomes 4294967295, far
    // outside the input types 1 to 5. The last argument is the decoder's idMode, fixed at 0 here.
    return wayfix_framework_dispatch_inputs(static_cast<unsigned>(type), static_cast<unsigned>(version), bytes.data(),
                                            static_cast<unsigned>(bytes.length()), 0);
}

jint WAYFIX_JNI(putBeaconScanJni)(JNIEnv* env, jobject, jint version, jbyteArray data, jint macMode)
{
    JavaBytes bytes(env, data, JNI_ABORT);
    // Type 2 selects the beacon decoder, and macMode is passed on as its idMode. Beacons sent
    // through putSensorDataJni are decoded with idMode 0 instead.
    return wayfix_framework_dispatch_inputs(2, static_cast<unsigned>(version), bytes.data(),
                                            static_cast<unsigned>(bytes.length()), macMode);
}

jint WAYFIX_JNI(putPositionDataJni)(JNIEnv*, jobject, jdouble x, jdouble y, jdouble z, jdouble accuracy, jint unused,
                                    jlong time)
{
    // Accuracy is narrowed to float; the three coordinates keep double precision.
    return wayfix_framework_put_position_data(x, y, z, static_cast<float>(accuracy), unused, time);
}

jint WAYFIX_JNI(putPedDataJni)(JNIEnv*, jobject, jdouble heading, jint steps, jlong time)
{
    return wayfix_framework_put_ped_data(heading, steps, time);
}

jint WAYFIX_JNI(jniUpdateAcceleration)(JNIEnv*, jobject, jlong time, jfloat, jfloat, jfloat, jfloat b1, jfloat b2,
                                       jfloat b3)
{
    // Only the last three floats are forwarded; the first three are left unnamed and dropped.
    return wayfix_framework_update_accelerometer2(time, b1, b2, b3);
}

// ---- results

jint WAYFIX_JNI(updateLocalizationResultJni)(JNIEnv*, jobject)
{
    return wayfix_framework_update();
}

jint WAYFIX_JNI(getLocalizationResultFlatBufferJni)(JNIEnv* env, jobject, jint, jbyteArray buffer)
{
    // Mode 0 is essential: the engine writes into the elements, which may be a copy, and only this
    // release brings them back to the Java array. Java must supply a buffer that already holds a
    // valid Result table, as the writer overwrites it in place. The version is fixed at 1.
    JavaBytes bytes(env, buffer, 0);
    return wayfix_framework_get_localization_result_flat_buffer(1, bytes.data(), bytes.length());
}

jstring WAYFIX_JNI(getLocalizationResultStringJni)(JNIEnv* env, jobject, jint)
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    wayfix_framework_get_position(&x, &y, &z);
    return NewJavaString(env, "return from jni for get position");
}

jstring WAYFIX_JNI(getCheckPointResultJni)(JNIEnv* env, jobject)
{
    // A null result reaches Java as the empty string, not as null, because NewJavaString treats
    // null text as length 0.
    return NewJavaString(env, wayfix_framework_get_check_point_result());
}

jint WAYFIX_JNI(resetCheckPointJni)(JNIEnv*, jobject)
{
    wayfix_framework_reset_check_point();
    return 0;
}

jstring WAYFIX_JNI(getLastGeofenceNameJni)(JNIEnv* env, jobject)
{
    return NewJavaString(env, wayfix_framework_get_last_geofence_name());
}

jint WAYFIX_JNI(getLocationStateJni)(JNIEnv*, jobject)
{
    return wayfix_framework_location_state();
}

jobject WAYFIX_JNI(jniGetStepData)(JNIEnv* env, jobject)
{
    jclass cls = nullptr;
    jobject steps = NewEntity(env, kStepDataClass, cls);
    if (steps == nullptr) {
        return nullptr;
    }
    // The name and the int type must match the Java field. The class reference from NewEntity is
    // needed for this lookup and is released right after it.
    SetInt(env, cls, steps, "step_num_", wayfix_framework_get_step_data());
    env->DeleteLocalRef(cls);
    return steps;
}

// ---- route matching in the engine

jint WAYFIX_JNI(startRouteMatchJni)(JNIEnv* env, jobject, jstring route)
{
    JavaChars chars(env, route);
    return wayfix_framework_start_route_match(chars.get());
}

jint WAYFIX_JNI(matchLocationPointJni)(JNIEnv*, jobject, jdouble longitude, jdouble latitude, jdouble floor,
                                       jdouble heading, jdouble accuracy)
{
    // Longitude comes before latitude, here and in the stand-alone matcher.
    return wayfix_framework_match_location_point(longitude, latitude, floor, heading, accuracy);
}

jint WAYFIX_JNI(stopRouteMatchJni)(JNIEnv*, jobject)
{
    return wayfix_framework_stop_route_match();
}

// ---- stand-alone route matcher

jint WAYFIX_JNI(initializeRouteMatcherJni)(JNIEnv*, jobject, jobject)
{
    return wayfix_framework_routematcher_initialize(nullptr, 0);
}

jint WAYFIX_JNI(startRouteMatchExJni)(JNIEnv* env, jobject, jstring route, jint n)
{
    JavaChars chars(env, route);
    return wayfix_framework_routematcher_start_route_match(chars.get(), n);
}

jobject WAYFIX_JNI(matchLocationPointExJni)(JNIEnv* env, jobject, jdouble longitude, jdouble latitude, jdouble floor,
                                            jdouble heading, jdouble accuracy, jlong time)
{
    // Matching and reading are two steps: this call feeds the point, and the getter below fetches
    // the outcome. The match's return code is not passed on, so Java gets an object either way and
    // null only when the entity cannot be built.
    wayfix_framework_routematcher_match_location_point(longitude, latitude, floor, heading, accuracy, time);
    jclass cls = nullptr;
    jobject point = NewEntity(env, kWorldPointClass, cls);
    if (point == nullptr) {
        return nullptr;
    }
    double x = 0.0;
    double y = 0.0;
    double layer = 0.0;
    double angle = 0.0;
    double matchedAccuracy = 0.0;
    wayfix_framework_routematcher_get_match_result(&x, &y, &layer, &angle, &matchedAccuracy);
    SetDouble(env, cls, point, "x", x);
    SetDouble(env, cls, point, "y", y);
    // The matcher reports the layer as a double while the Java field is an int. The cast cuts
    // toward zero, so 2.9 becomes 2 and -0.5 becomes 0.
    SetInt(env, cls, point, "layerId", static_cast<int>(layer));
    SetDouble(env, cls, point, "angle", angle);
    SetDouble(env, cls, point, "accuracy", matchedAccuracy);
    env->DeleteLocalRef(cls);
    return point;
}

jint WAYFIX_JNI(stopRouteMatchExJni)(JNIEnv*, jobject)
{
    return wayfix_framework_routematcher_stop_route_match();
}

jint WAYFIX_JNI(finalizeRouteMatcherJni)(JNIEnv*, jobject)
{
    return wayfix_framework_routematcher_finalize();
}

// ---- replay

jint WAYFIX_JNI(initializeSimulatorJni)(JNIEnv* env, jobject, jobject callback)
{
    KeepGlobal(env, g_simulationObjectCallback, callback, kNoSimulationCallbackTrace);
    const jint result = wayfix_framework_simulation_initialize(nullptr, 0);
    // Done before the result is looked at, so a simulator that already existed gets the thread-end
    // callback too.
    if (tarvo::LocalizationSimulator* simulator = tarvo::ExportedSimulator()) {
        simulator->SetThreadEndCallback(OnReplayThreadEnd, nullptr);
    }
    // One replay listener per simulator: a second one would get every batch
    // to Java twice.
    if (result != 0) {
        return result;
    }
    // Left by a simulator that is gone.
    delete _LocalizationSimulationEventHandler;
    _LocalizationSimulationEventHandler = new LocalizationSimulationEventHandler();
    // SetEnv must precede the registration: without a stored VM the replay thread cannot attach,
    // and its batches would be dropped.
    _LocalizationSimulationEventHandler->SetEnv(env);
    wayfix_framework_simulation_push_simulate_updated_listener(
        static_cast<tarvo::ILocalizationEventsListener*>(_LocalizationSimulationEventHandler));
    return result;
}

jint WAYFIX_JNI(loadSimulateDataJni)(JNIEnv* env, jobject, jstring path, jint recordId)
{
    JavaChars chars(env, path);
    return wayfix_framework_simulation_load_data(chars.get(), recordId);
}

jint WAYFIX_JNI(startSimulatorJni)(JNIEnv*, jobject, jdouble speed)
{
    // The speed is narrowed from double to float on its way to the simulator.
    return wayfix_framework_simulation_start(static_cast<float>(speed));
}

jint WAYFIX_JNI(stopSimulatorJni)(JNIEnv*, jobject)
{
    return wayfix_framework_simulation_stop();
}

// The listener goes once its simulator is gone (which ends the replay
// thread first), and never from inside its own callback on the replay
// thread, where the simulator refuses to finalize.
jint WAYFIX_JNI(finalizeSimulatorJni)(JNIEnv*, jobject)
{
    const jint result = wayfix_framework_simulation_finalize();
    // As in finalizeJni, the simulator's absence decides, not the return code.
    if (tarvo::ExportedSimulator() == nullptr) {
        delete _LocalizationSimulationEventHandler;
        _LocalizationSimulationEventHandler = nullptr;
    }
    return result;
}

// ---- assets

void WAYFIX_JNI(setAssetManagerJni)(JNIEnv* env, jobject, jobject assetManager)
{
    // The native manager is valid only while the Java AssetManager lives, so the host has to keep
    // a reference to that object.
    TVO_SetAssetManager(AAssetManager_fromJava(env, assetManager));
}

// ---- methods that do nothing

jint WAYFIX_JNI(setDeviceConfigJni)(JNIEnv* env, jobject, jstring first, jstring second)
{
    JavaChars firstChars(env, first);
    JavaChars secondChars(env, second);
    return 0;
}

jint WAYFIX_JNI(setConfigFilePathJni)(JNIEnv*, jobject, jobject)
{
    return 0;
}

jint WAYFIX_JNI(jniUpdateOrientation)(JNIEnv*, jobject, jlong, jfloat)
{
    return 0;
}

jint WAYFIX_JNI(jniPDRStart)(JNIEnv*, jobject)
{
    return 0;
}

jint WAYFIX_JNI(jniPDRStop)(JNIEnv*, jobject)
{
    return 0;
}

void WAYFIX_JNI(putLocalizationRequestJni)(JNIEnv*, jobject, jobject)
{
}

} // extern "C"
