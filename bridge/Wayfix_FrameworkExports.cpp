#include "bridge/Wayfix_FrameworkExports.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "LocationEngine/Wayfix_ConfigOptions.h"
#include "LocationEngine/Wayfix_LocalizationFramework.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_LocationUtility.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "LocationEngine/Wayfix_SensorManager.h"
#include "LocationEngine/Wayfix_TargetState.h"
#include "Utility/TarvoUtility_LocationMath.h"
#include "Utility/TarvoUtility_Truncate.h"
#include "bridge/Wayfix_InputDispatcher.h"
#include "bridge/Wayfix_LentBatch.h"
#include "bridge/wayfix_framework.h"

using tarvo::ConfigOptionsAsJSON;
using tarvo::LocalizationFramework;
using tarvo::LocationResult;
using tarvo::SensorManager;
using tarvo::Singleton;

namespace {

// Constructed in this order at library load: the registry, then the batch.
std::map<std::string, ConfigOptionsAsJSON> g_optionSets;
// Filled by AppendSighting and emptied by wayfix_framework_end_update_beacon_scan. It lives
// outside the engine, so neither initialize nor finalize touches it.
std::vector<tarvo::BeaconScanInfo> g_pendingBeacons;

// Set by initialize and nulled by finalize. Calls that reach the engine test it first, so a call
// before initialize or after finalize gets a fixed value instead of dereferencing null.
LocalizationFramework* g_framework = nullptr;
LocationResult* g_resultCopy = nullptr;  // handed to the host; kept for the process
SensorManager* g_pedometer = nullptr;    // stand-alone: not part of the engine
// Static because its address is returned to the host. A later query overwrites the text, so a host
// that wants to keep it must copy it.
char g_checkPointText[1025] = {};
// Sized from the result's own field, so the two stay equal if that field changes.
char g_geofenceName[sizeof(LocationResult::m_geofenceText)] = {};


// Never inserts: a name nobody registered gives null.
ConfigOptionsAsJSON* GetConfigOptions(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    auto found = g_optionSets.find(name);
    return found == g_optionSets.end() ? nullptr : &found->second;
}

// The floor is inclusive: with a floor of -90, a reading of -90 passes and -91 does not. It is
// read from the configuration on each call, so a changed floor applies to the next sighting.
bool RssiAccepted(int rssi)
{
    return rssi >= Singleton<tarvo::LocationConfig>::Instance()->MIN_BLE_SCAN_RSSI;
}

// A value that is NaN or infinite (a double beyond float's range arrives as
// infinity) would spread into every later fix: such input is refused.
bool AllFinite(std::initializer_list<double> values)
{
    for (const double value : values) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    return true;
}

// Floors and headings end up in float fields: beyond float's range they
// would turn into infinity there.
bool FitFloat(std::initializer_list<double> values)
{
    for (const double value : values) {
        if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
            return false;
        }
    }
    return true;
}

bool OnTheGlobe(double longitude, double latitude)
{
    return AllFinite({longitude, latitude}) && std::fabs(longitude) <= 180.0 && std::fabs(latitude) <= 90.0;
}

// Hands one motion sample, as a batch of one, to send and gives its result:
// the scalar input calls.
template <typename Record, typename Send>
int SendOneSample(long long time, float x, float y, float z, Send send)
{
    if (!AllFinite({x, y, z})) {
        return 1;
    }
    tarvo::LentBatch<Record> batch;
    std::vector<Record>& samples = batch.Get();
    samples.assign(1, Record());
    samples[0].m_timestamp = time;
    samples[0].m_values = tarvo::Vector3<float>(x, y, z);
    return send(samples);
}

// One sighting into the pending batch.
int AppendSighting(std::string id, std::string key, int rssi, double time, int idMode)
{
    tarvo::BeaconScanInfo scan;
    scan.m_beaconId = std::move(id);
    scan.m_key = std::move(key);
    scan.m_rssi = rssi;
    scan.m_timestamp = tarvo::TruncateToInt64(time);
    scan.m_idMode = idMode;
    g_pendingBeacons.push_back(std::move(scan));
    return 0;
}

// Null without an engine; otherwise whatever the engine gives, null included. Callers therefore
// need one test for both cases.
tarvo::ILocalizationTargetState* TargetState()
{
    return g_framework != nullptr ? g_framework->GetCurrentTargetState() : nullptr;
}

} // namespace

namespace tarvo {

LocalizationFramework* ExportedFramework()
{
    return g_framework;
}

} // namespace tarvo

extern "C" {

// ---- option sets

int wayfix_config_options_initialize(const char* name, const char* text)
{
    (void)text;
    if (name == nullptr) {
        return 1;
    }
    // emplace leaves an existing entry alone: registering the same name twice gives 1 the second
    // time and keeps the options already set.
    return g_optionSets.emplace(name, ConfigOptionsAsJSON()).second ? 0 : 1;
}

int wayfix_set_config_options_as_integer(const char* name, const char* key, int value)
{
    ConfigOptionsAsJSON* options = GetConfigOptions(name);
    if (options == nullptr || key == nullptr) {
        return 1;
    }
    options->SetOptionAsInteger32(key, value);
    return 0;
}

int wayfix_set_config_options_as_text(const char* name, const char* key, const char* value)
{
    ConfigOptionsAsJSON* options = GetConfigOptions(name);
    if (options == nullptr || key == nullptr || value == nullptr) {
        return 1;
    }
    options->SetOptionAsText(key, value);
    return 0;
}

int wayfix_set_config_options_as_float64(const char* name, const char* key, double value)
{
    ConfigOptionsAsJSON* options = GetConfigOptions(name);
    if (options == nullptr || key == nullptr) {
        return 1;
    }
    options->SetOptionAsFloat64(key, value);
    return 0;
}

// ---- engine life cycle

int wayfix_framework_initialize(void)
{
    // A second initialize without a finalize in between is refused, so a running engine is never
    // replaced under its host.
    if (g_framework != nullptr) {
        return 1;
    }
    g_framework = new LocalizationFramework();
    g_framework->Initialize();
    // One copy for the whole process: a host may still hold the address
    // that an earlier query gave it.
    if (g_resultCopy == nullptr) {
        g_resultCopy = new LocationResult();
    }
    // A fresh pedometer per engine; the previous one has no other owner.
    SafeReleaseSetNull(g_pedometer);
    g_pedometer = new SensorManager();
    return 0;
}

int wayfix_framework_launch(const char* name)
{
    if (g_framework == nullptr) {
        return 1;
    }
    // The pointer leads into g_optionSets. std::map does not move its elements and no call here
    // erases them, so the address stays good while more sets are registered.
    ConfigOptionsAsJSON* options = GetConfigOptions(name);
    if (options == nullptr) {
        return 1;
    }
    return g_framework->Launch(options);
}

int wayfix_framework_start(void)
{
    return g_framework != nullptr ? g_framework->Start() : 1;
}

int wayfix_framework_stop(void)
{
    return g_framework != nullptr ? g_framework->Stop() : 1;
}

// Shutdown keeps the engine object, so g_framework stays set and initialize is still refused;
// wayfix_framework_finalize is what deletes it.
int wayfix_framework_shutdown(void)
{
    return g_framework != nullptr ? g_framework->Shutdown() : 1;
}

int wayfix_framework_relocation(void)
{
    return g_framework != nullptr ? g_framework->Relocation() : 1;
}

int wayfix_framework_update(void)
{
    return g_framework != nullptr ? g_framework->Update() : 1;
}

int wayfix_framework_finalize(void)
{
    if (g_framework == nullptr) {
        return 1;
    }
    const int result = g_framework->Finalize();
    // Refused from inside a localization listener: the engine stays.
    if (result != 0) {
        return result;
    }
    SafeDeleteSetNull(g_framework);
    return result;
}

int wayfix_framework_parse_device_config(void* unused1, void* unused2, void* unused3)
{
    (void)unused1;
    (void)unused2;
    (void)unused3;
    return 0;
}

// ---- sensor input

int wayfix_framework_dispatch_inputs(unsigned type, unsigned version, void* bytes, unsigned length, int idMode)
{
    // Must come before the table lookup: type 0 would wrap to a huge column, and row 0 holds null
    // pointers. Version 1 with type 2 goes to row 1, column 1, the beacon decoder.
    if (version != 1 || type < 1 || type > 5) {
        return 1;
    }
    return tarvo::inputs_dispatcher[version][type - 1](version, bytes, length, idMode);
}

int wayfix_framework_update_accelerometer(long long time, float x, float y, float z)
{
    return SendOneSample<tarvo::AccelerometerScanInfo>(time, x, y, z, tarvo::inner_update_accelerometer);
}

// Feeds the stand-alone pedometer, whereas wayfix_framework_update_accelerometer feeds the engine.
// wayfix_framework_get_step_data reflects only the samples given here, so a host that wants both
// must make both calls.
int wayfix_framework_update_accelerometer2(long long time, float x, float y, float z)
{
    if (g_pedometer == nullptr) {
        return 1;
    }
    return SendOneSample<tarvo::AccelerometerScanInfo>(time, x, y, z,
                                                       [](std::vector<tarvo::AccelerometerScanInfo>& samples) {
                                                           g_pedometer->OnAccelerometerUpdated(samples);
                                                           return 0;
                                                       });
}

int wayfix_framework_update_orientation(long long time, float x, float y, float z)
{
    return SendOneSample<tarvo::OrientationScanInfo>(time, x, y, z, tarvo::inner_update_orientation);
}

int wayfix_framework_update_pressure(float value, void* unused)
{
    (void)value;
    (void)unused;
    return 0;
}

int wayfix_framework_start_update_beacon_scan(void* unused)
{
    (void)unused;
    return 0;
}

int wayfix_framework_update_beacon_scan(void* unused, int rssi, const unsigned char* bytes, int length, double time,
                                        int idMode)
{
    (void)unused;
    if (g_framework == nullptr || !RssiAccepted(rssi) || (bytes == nullptr && length > 0) || !AllFinite({time})) {
        return 1;
    }
    std::string id = tarvo::LocationMath::GetBeaconMac(tarvo::LocationMath::bytesToHexString(bytes, length), idMode);
    std::string key = id;
    return AppendSighting(std::move(id), std::move(key), rssi, time, idMode);
}

int wayfix_framework_update_beacon_scan2(const char* beaconId, int rssi, const char* key, double time, int mode)
{
    if (g_framework == nullptr || !RssiAccepted(rssi) || beaconId == nullptr || key == nullptr ||
        !AllFinite({time})) {
        return 1;
    }
    return AppendSighting(beaconId, key, rssi, time, mode);
}

int wayfix_framework_end_update_beacon_scan(void)
{
    if (g_framework == nullptr) {
        return 1;
    }
    // Listeners may call back into the interface: deliver a batch of our own,
    // then hand its storage back so the next cycle does not allocate again.
    std::vector<tarvo::BeaconScanInfo> batch;
    batch.swap(g_pendingBeacons);
    // An empty cycle is sent too: with no accepted sighting since the last end call, the engine
    // gets an empty batch.
    g_framework->SendBLEScanUpdatedEvents(batch);
    // If a listener appended sightings during delivery, the pending batch is no longer empty.
    // Swapping then would throw those away, so the old storage is given up instead and the new
    // sightings wait for the next end call.
    if (g_pendingBeacons.empty()) {
        batch.clear();
        g_pendingBeacons.swap(batch);
    }
    return 0;
}

int wayfix_framework_put_position_data(double x, double y, double z, float accuracy, int unused, long long time)
{
    if (g_framework == nullptr || !OnTheGlobe(x, y) || !FitFloat({z, accuracy})) {
        return 1;
    }
    g_framework->putPositionData(x, y, z, static_cast<double>(accuracy), unused, time);
    return 0;
}

int wayfix_framework_put_ped_data(double heading, int steps, long long time)
{
    if (g_framework == nullptr || !FitFloat({heading})) {
        return 1;
    }
    g_framework->putPedData(heading, steps, time);
    return 0;
}

// ---- results and queries

int wayfix_framework_get_localization_result_flat_buffer(int unused, void* buffer, int length)
{
    (void)unused;
    return tarvo::WriteLocalizationResult(g_framework, buffer, length);
}

// Copies the current result into the process-wide struct and hands out its address, the same one
// each time, so a new query changes what earlier pointers show. Without an engine it gives 0 and
// leaves *out as it was; a host tells the two apart by setting *out to null beforehand.
int wayfix_framework_query_localization_result(wayfix_location_result** out)
{
    if (g_framework == nullptr) {
        return 0;
    }
    if (out == nullptr) {
        return 1;
    }
    *g_resultCopy = g_framework->GetLocationResult();
    *out = g_resultCopy;
    return 0;
}

int wayfix_framework_get_position(double* x, double* y, double* z)
{
    // All three pointers are checked before the first write, so a refused call leaves the host's
    // values as they were.
    if (g_framework == nullptr || x == nullptr || y == nullptr || z == nullptr) {
        return 1;
    }
    const LocationResult& fix = g_framework->GetLocationResult();
    *x = fix.m_x;
    *y = fix.m_y;
    *z = static_cast<double>(fix.m_z);
    return 0;
}

int wayfix_framework_set_position(double x, double y, double z)
{
    tarvo::ILocalizationTargetState* state = TargetState();
    if (state == nullptr || !OnTheGlobe(x, y) || !FitFloat({z})) {
        return 1;
    }
    state->SetPosition(x, y, z);
    return 0;
}

int wayfix_framework_location_state(void)
{
    tarvo::ILocalizationTargetState* state = TargetState();
    return state != nullptr ? state->GetLocationState() : tarvo::LocationStateNoEngine;
}

// -1 means that no engine was ever initialized, which keeps it apart from a count of 0. After a
// finalize the last pedometer still answers; the next initialize starts a fresh one.
int wayfix_framework_get_step_data(void)
{
    return g_pedometer != nullptr ? g_pedometer->getStepData() : -1;
}

const char* wayfix_framework_get_last_geofence_name(void)
{
    tarvo::ILocalizationTargetState* state = TargetState();
    // A missing target state is passed on as a null geofence, not skipped, so the writer settles
    // the text in that case as well.
    LocalizationFramework::WriteGeofenceText(state != nullptr ? state->GetTriggerGeofence() : nullptr, g_geofenceName,
                                             sizeof g_geofenceName);
    return g_geofenceName;
}

const char* wayfix_framework_get_check_point_result(void)
{
    if (g_framework == nullptr) {
        return "{}";
    }
    // A named string lets the conditional below choose between two lvalues of one type, so neither
    // choice copies the text. A bare literal there would build a temporary string on each call.
    static const std::string kEmptyObject = "{}";
    const std::string& text = g_framework->GetLocationResult().m_checkPointResult;
    LocalizationFramework::WriteBoundedText(text.empty() ? kEmptyObject : text, g_checkPointText,
                                            sizeof g_checkPointText);
    return g_checkPointText;
}

void wayfix_framework_reset_check_point(void)
{
    if (g_framework != nullptr) {
        g_framework->resetCheckPoint();
    }
}

char* wayfix_framework_get_beacon_uuids(void)
{
    const tarvo::MapData* map = Singleton<tarvo::MapData>::Ptr();
    const tarvo::MapBuilding* building = map->GetBuildingConst(0);
    std::string text;
    if (building != nullptr) {
        // A semicolon follows each prefix, the last one too: prefixes A and B give "A;B;".
        for (const std::string& prefix : building->m_prefixes) {
            text += prefix;
            text += ";";
        }
    }
    return tarvo::LocationUtility::stringToBytes(text);
}

int wayfix_framework_get_beacon_version(void)
{
    const tarvo::MapBuilding* building = Singleton<tarvo::MapData>::Ptr()->GetBuildingConst(0);
    return building != nullptr ? building->m_dataVersion : 0;
}

int wayfix_framework_push_localization_updated_listener(wayfix_localization_listener* listener)
{
    if (g_framework == nullptr) {
        return 1;
    }
    g_framework->AddLocalizationEventsListener(listener);
    return 0;
}

int wayfix_framework_pop_localization_updated_listener(void)
{
    if (g_framework == nullptr) {
        return 1;
    }
    g_framework->PopLocalizationEventsListener();
    return 0;
}

long long wayfix_framework_get_current_time(void)
{
    return 0;
}

// Fits only memory from new[]. The const char* texts of this interface are static buffers or
// literals and must not be passed here; null is harmless.
void wayfix_framework_free_buffer(char* buffer)
{
    delete[] buffer;
}

// ---- route matching in the engine

int wayfix_framework_start_route_match(const char* routeJson)
{
    if (g_framework == nullptr || routeJson == nullptr) {
        return 1;
    }
    g_framework->StartRouteMatch(routeJson);
    return 0;
}

int wayfix_framework_stop_route_match(void)
{
    if (g_framework == nullptr) {
        return 1;
    }
    g_framework->StopRouteMatch();
    return 0;
}

int wayfix_framework_match_location_point(double x, double y, double z, double heading, double code)
{
    if (g_framework == nullptr || !OnTheGlobe(x, y) || !FitFloat({z, heading}) || !AllFinite({code})) {
        return 1;
    }
    g_framework->MatchLocationPoint(x, y, z, heading, code);
    return 0;
}

} // extern "C"

// ---- exported with C++ linkage

int wayfix_framework_update_gps(double longitude, double latitude, double altitude, double accuracy, long long time)
{
    (void)longitude;
    (void)latitude;
    (void)altitude;
    (void)accuracy;
    (void)time;
    return 0;
}

// A second way into the route matching of wayfix_framework_match_location_point: the time is
// dropped and the other five values go on unchanged.
int wayfix_framework_update_imu_result(double x, double y, double z, double heading, double code, long long time)
{
    (void)time;
    return wayfix_framework_match_location_point(x, y, z, heading, code);
}

// Resets the engine in place: the object stays, and so do the pending sightings, the pedometer and
// the option sets, which live outside it.
void ResetFrameworkState()
{
    if (g_framework != nullptr) {
        g_framework->Reset();
    }
}
