#ifndef WAYFIX_FRAMEWORK_H
#define WAYFIX_FRAMEWORK_H

/*
 * The exported interface of libsitepos for a native host.
 *
 * Results: 0 success; 1 when the object a call needs (the engine unless
 * noted) does not exist, when the call is refused, or when a pointer that the
 * call reads is null. Calls must not overlap: the engine takes no lock.
 * Text buffers returned for the caller are released with
 * wayfix_framework_free_buffer.
 *
 * Order of use: option sets, wayfix_framework_initialize,
 * wayfix_framework_launch(name) (once per engine), wayfix_framework_start,
 * then samples and periodic wayfix_framework_update with result reads, then
 * stop, shutdown and finalize. A new initialize after finalize gives a fresh
 * engine; the option sets live as long as the process.
 *
 * Localization listener (wayfix_framework_push_localization_updated_listener):
 * an object whose first word points to its table of operations, and slot 0 of
 * that table is OnLocalizationUpdated(const tarvo::LocalizationEventArgs&),
 * called with the object as `this`. The table holds nothing before or besides
 * it: no destructor slots. A C++ host gets this by deriving from
 * tarvo::ILocalizationEventsListener (Itanium C++ ABI), whose destructor is
 * protected and not virtual. A C host gets it with a struct whose first
 * member points to a struct of function pointers whose first member is
 * void (*)(struct self*, const void* event); the library does not check the
 * listener's C++ type. The library never deletes a listener and calls
 * it on the thread of the call that produced the fix; the host keeps it
 * alive until it is popped or the engine is finalized. From inside the
 * callback, wayfix_framework_shutdown and wayfix_framework_finalize are
 * refused with 1 (the update that calls the listener goes on with the
 * engine): call them once wayfix_framework_update has returned.
 *
 * Values that are not finite (NaN, infinity; a double beyond float's range
 * passed to a float parameter arrives as infinity) are refused: a scalar
 * sample, a sighting time, a host position (set_position, put_position_data,
 * match_location_point and update_imu_result; also a longitude outside
 * -180..180, a latitude outside -90..90, or a floor or heading beyond
 * float's range) and the heading of put_ped_data give 1 and change nothing.
 * Such samples of a FlatBuffers batch are left out of it.
 *
 * Input type codes of wayfix_framework_dispatch_inputs (version 1 only):
 * 1 accelerometer, 2 beacon, 3 orientation, 4 barometer, 5 magnetic field;
 * the bytes are a FlatBuffer of the schemas Sensors (1, 3, 4, 5) or Beacon (2).
 */

#ifdef __cplusplus
#include "LocationEngine/Wayfix_LocationResult.h"
#include "LocationEngine/Wayfix_SensorEvents.h"
typedef tarvo::ILocalizationEventsListener wayfix_localization_listener;
typedef tarvo::LocationResult wayfix_location_result;
extern "C" {
#else
typedef struct wayfix_localization_listener wayfix_localization_listener;
typedef struct wayfix_location_result wayfix_location_result;
#endif

/* ---- option sets */
int wayfix_config_options_initialize(const char* name, const char* text);
int wayfix_set_config_options_as_integer(const char* name, const char* key, int value);
int wayfix_set_config_options_as_text(const char* name, const char* key, const char* value);
int wayfix_set_config_options_as_float64(const char* name, const char* key, double value);

/* ---- engine life cycle */
int wayfix_framework_initialize(void);
int wayfix_framework_launch(const char* name);
int wayfix_framework_start(void);
int wayfix_framework_stop(void);
int wayfix_framework_shutdown(void);
int wayfix_framework_relocation(void);
int wayfix_framework_update(void);
int wayfix_framework_finalize(void);
int wayfix_framework_parse_device_config(void* unused1, void* unused2, void* unused3);

/* ---- sensor input */
int wayfix_framework_dispatch_inputs(unsigned type, unsigned version, void* bytes, unsigned length, int idMode);
int wayfix_framework_update_accelerometer(long long time, float x, float y, float z);
int wayfix_framework_update_accelerometer2(long long time, float x, float y, float z);
int wayfix_framework_update_orientation(long long time, float x, float y, float z);
int wayfix_framework_update_pressure(float value, void* unused);
int wayfix_framework_start_update_beacon_scan(void* unused);
int wayfix_framework_update_beacon_scan(void* unused, int rssi, const unsigned char* bytes, int length, double time,
                                        int idMode);
int wayfix_framework_update_beacon_scan2(const char* beaconId, int rssi, const char* key, double time, int mode);
int wayfix_framework_end_update_beacon_scan(void);
int wayfix_framework_put_position_data(double x, double y, double z, float accuracy, int unused, long long time);
int wayfix_framework_put_ped_data(double heading, int steps, long long time);

/* ---- results and queries */
/* Overwrites the fields of the host's Result::LocalizationResult table in
 * place; fields, vector elements and characters that the table lacks are
 * not written (build it with 300 auxiliary doubles and a 256-character name). */
int wayfix_framework_get_localization_result_flat_buffer(int unused, void* buffer, int length);
/* *out points to the library's copy of the published fix, valid until the
 * next call. */
int wayfix_framework_query_localization_result(wayfix_location_result** out);
int wayfix_framework_get_position(double* x, double* y, double* z);
int wayfix_framework_set_position(double x, double y, double z);
/* 0 searching, 1 located, 2 lost; 3 without an engine. */
int wayfix_framework_location_state(void);
/* -1 without the pedometer. */
int wayfix_framework_get_step_data(void);
/* Both texts stay valid until the next call of the same function. */
const char* wayfix_framework_get_last_geofence_name(void);
const char* wayfix_framework_get_check_point_result(void);
void wayfix_framework_reset_check_point(void);
char* wayfix_framework_get_beacon_uuids(void);
int wayfix_framework_get_beacon_version(void);
int wayfix_framework_push_localization_updated_listener(wayfix_localization_listener* listener);
int wayfix_framework_pop_localization_updated_listener(void);
long long wayfix_framework_get_current_time(void);
void wayfix_framework_free_buffer(char* buffer);

/* ---- route matching in the engine */
int wayfix_framework_start_route_match(const char* routeJson);
int wayfix_framework_stop_route_match(void);
int wayfix_framework_match_location_point(double x, double y, double z, double heading, double code);

/* ---- utilities (no engine needed); returned buffers are the caller's */
char* wayfix_framework_encode_string(const char* text, int unused, const char* method);
char* wayfix_framework_decode_string(const char* text, int unused, const char* method);
int wayfix_framework_load_data_from_local(const char* address, char** data, int* length);
/* The folder that "assets://" addresses (also as resDir) read from; null
 * clears it. */
void sitepos_asset_set_root(const char* dir);
/* Receives every engine log line (priority, tag, text) instead of standard
 * error; null restores standard error. */
void sitepos_log_set_sink(void (*sink)(int prio, const char* tag, const char* text));

/* ---- stand-alone route matcher (no engine needed; 1 when it does not
 * exist, and initialize gives 1 while one exists) */
int wayfix_framework_routematcher_initialize(void* unused1, int unused2);
int wayfix_framework_routematcher_start_route_match(const char* routeJson, int n);
int wayfix_framework_routematcher_match_location_point(double x, double y, double z, double heading, double accuracy,
                                                       long long time);
/* The last matched point: longitude, latitude, floor, heading; the accuracy
 * read back stays 5. */
int wayfix_framework_routematcher_get_match_result(double* x, double* y, double* z, double* heading,
                                                   double* accuracy);
int wayfix_framework_routematcher_stop_route_match(void);
int wayfix_framework_routematcher_finalize(void);

/* ---- replay of a recording (no engine needed; 1 when the simulator does
 * not exist, and initialize gives 1 while one exists)
 *
 * The listener must be a C++ object of a class that derives from
 * tarvo::ILocalizationEventsListener and from the sample listener interfaces
 * it wants (tarvo::IAccelerometerEventsListener, IOrientationEventsListener,
 * IBLEScanEventsListener, IWifiEventsListener, IGPSEventsListener), built
 * with C++ type information: the library finds those interfaces with a
 * dynamic_cast. A C host cannot register one. Each replayed sample reaches
 * it as a one-element batch on the replay thread.
 * Null stands for the engine, which takes none of them. Listeners may be
 * pushed while a replay runs: one pushed from another thread gets every
 * sample whose delivery starts after the push returns. From the host's
 * thread, stop and finalize wait for the replay pass under way to end. From
 * a listener (the replay thread), stop only asks the replay to end: nothing
 * more is delivered once it returns, and the replay thread frees the record
 * and ends by itself; load and finalize are refused there with 1, and start
 * does nothing. A start speed that is not finite and positive is refused
 * with 1. A scaled gap longer than 2147483647 ms (about 24.8 days: times far
 * apart, or a tiny speed) waits that long at most; a stop cuts it short. */
int wayfix_framework_simulation_initialize(void* unused1, int unused2);
int wayfix_framework_simulation_push_simulate_updated_listener(wayfix_localization_listener* listener);
/* 0, or the SQLite code of a failed open or close, or 1 for a failed query.
 * The recording is only read: nothing is created or changed beside it. 14
 * (SQLITE_CANTOPEN) when the path is not a regular file; 5 (SQLITE_BUSY) for
 * a recording in WAL mode with a "-wal" file beside it, whose rows not yet
 * checkpointed could not be read (checkpoint it first). */
int wayfix_framework_simulation_load_data(const char* path, int recordId);
int wayfix_framework_simulation_start(float speed);
int wayfix_framework_simulation_stop(void);
int wayfix_framework_simulation_finalize(void);
int wayfix_framework_simulation_send_message(void);

#ifdef __cplusplus
} /* extern "C" */

/* Exported with C++ linkage (mangled names); a C host reaches them through
 * dlsym with the mangled name. */
int wayfix_framework_update_gps(double longitude, double latitude, double altitude, double accuracy, long long time);
int wayfix_framework_update_imu_result(double x, double y, double z, double heading, double code, long long time);
void ResetFrameworkState();
#endif

#endif
