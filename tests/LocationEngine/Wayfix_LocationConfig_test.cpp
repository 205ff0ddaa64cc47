/*
 * Checks the defaults of the configuration record, how it is copied and cloned, and how it is
 * filled from JSON options. SetNonDefaults and ExpectSameParameters work as a pair: the first
 * moves the parameters off their defaults and the second compares two records field by field,
 * which exposes a field missed in a copy or wrongly changed by a parse. The parsing tests build a
 * ConfigOptionsAsJSON from text and hand it to a fresh record, so no values carry over between
 * cases.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "LocationEngine/Wayfix_ConfigOptions.h"
#include "LocationEngine/Wayfix_LocationConfig.h"

using tarvo::ConfigDataObject;
using tarvo::ConfigOptionsAsJSON;
using tarvo::LocationConfig;
using tarvo::Singleton;

namespace {

// Every parameter moved off its default, so a field that CopyFrom forgets
// shows up as a mismatch.
void SetNonDefaults(ConfigDataObject& c)
{
    c.SMOOTH_NEAR = 0.11;
    c.SMOOTH_FAR = 0.22;
    c.MIN_BLE_SCAN_RSSI = -90;
    c.HASGEOFENCE = false;
    c.BLE_KALMAN_RESET_RSSI = -60;
    c.KALMAN_RESET_FREQ = 1234;
    // Larger than 32 bits can hold, so a copy through a narrower integer would show up as
    // 705032704.
    c.DETECT_ACTION_TIME = 5000000000LL;
    c.NEARBY_DISTANCE = 42.0;
    c.BLE_MAX_DIS = 3;
    c.EKF = false;
    c.SPARE_FLAG_A = false;
    c.USEPDR = false;
    c.SPARE_FLAG_B = true;
    c.SPARE_FLAG_C = true;
    c.SPARE_FLAG_D = true;
    c.SPARE_FLAG_E = true;
    c.SPARE_FLAG_F = true;
    c.DESCRAMBLE_BEACON_ID = true;
    c.ZERO_BEACON_PREFIX = true;
    c.ZERO_BEACON_MAJOR = true;
    c.MAP_BOUNDS_IN_DEGREES = true;
    c.SPARE_FLAG_G = true;
    c.DAMP_SMOOTHING_WHEN_STILL = false;
    c.STEPLENGTH = 0.7f;
    c.LOCATION_ALGORITHM = "ble_cp";
    c.SQ = 0.25f;
    c.STEP_SENSE = 2.5f;
    c.CONFIG_MODEL_NAME = "model-x";
    c.GEOFENCE_COLLIDE = false;
    c.NAVI_SNAP_LINE_SQ = 3.5;
    c.LOCATION_TIMEOUT_INTERVAL = 60000;
    c.CHECKPOINT_TIMEOUT = 9000;
}

// A parameter added to the record has to be added here and in SetNonDefaults, or a copy that
// misses it goes unnoticed. Name, kind and guid are left out because CopyFrom and Clone do not
// carry them over; the tests check those themselves.
void ExpectSameParameters(const ConfigDataObject& a, const ConfigDataObject& b)
{
    EXPECT_EQ(a.SMOOTH_NEAR, b.SMOOTH_NEAR);
    EXPECT_EQ(a.SMOOTH_FAR, b.SMOOTH_FAR);
    EXPECT_EQ(a.MIN_BLE_SCAN_RSSI, b.MIN_BLE_SCAN_RSSI);
    EXPECT_EQ(a.HASGEOFENCE, b.HASGEOFENCE);
    EXPECT_EQ(a.BLE_KALMAN_RESET_RSSI, b.BLE_KALMAN_RESET_RSSI);
    EXPECT_EQ(a.KALMAN_RESET_FREQ, b.KALMAN_RESET_FREQ);
    EXPECT_EQ(a.DETECT_ACTION_TIME, b.DETECT_ACTION_TIME);
    EXPECT_EQ(a.NEARBY_DISTANCE, b.NEARBY_DISTANCE);
    EXPECT_EQ(a.BLE_MAX_DIS, b.BLE_MAX_DIS);
    EXPECT_EQ(a.EKF, b.EKF);
    EXPECT_EQ(a.SPARE_FLAG_A, b.SPARE_FLAG_A);
    EXPECT_EQ(a.USEPDR, b.USEPDR);
    EXPECT_EQ(a.SPARE_FLAG_B, b.SPARE_FLAG_B);
    EXPECT_EQ(a.SPARE_FLAG_C, b.SPARE_FLAG_C);
    EXPECT_EQ(a.SPARE_FLAG_D, b.SPARE_FLAG_D);
    EXPECT_EQ(a.SPARE_FLAG_E, b.SPARE_FLAG_E);
    EXPECT_EQ(a.SPARE_FLAG_F, b.SPARE_FLAG_F);
    EXPECT_EQ(a.DESCRAMBLE_BEACON_ID, b.DESCRAMBLE_BEACON_ID);
    EXPECT_EQ(a.ZERO_BEACON_PREFIX, b.ZERO_BEACON_PREFIX);
    EXPECT_EQ(a.ZERO_BEACON_MAJOR, b.ZERO_BEACON_MAJOR);
    EXPECT_EQ(a.MAP_BOUNDS_IN_DEGREES, b.MAP_BOUNDS_IN_DEGREES);
    EXPECT_EQ(a.SPARE_FLAG_G, b.SPARE_FLAG_G);
    EXPECT_EQ(a.DAMP_SMOOTHING_WHEN_STILL, b.DAMP_SMOOTHING_WHEN_STILL);
    EXPECT_EQ(a.STEPLENGTH, b.STEPLENGTH);
    EXPECT_EQ(a.LOCATION_ALGORITHM, b.LOCATION_ALGORITHM);
    EXPECT_EQ(a.SQ, b.SQ);
    EXPECT_EQ(a.STEP_SENSE, b.STEP_SENSE);
    EXPECT_EQ(a.CONFIG_MODEL_NAME, b.CONFIG_MODEL_NAME);
    EXPECT_EQ(a.GEOFENCE_COLLIDE, b.GEOFENCE_COLLIDE);
    EXPECT_EQ(a.NAVI_SNAP_LINE_SQ, b.NAVI_SNAP_LINE_SQ);
    EXPECT_EQ(a.LOCATION_TIMEOUT_INTERVAL, b.LOCATION_TIMEOUT_INTERVAL);
    EXPECT_EQ(a.CHECKPOINT_TIMEOUT, b.CHECKPOINT_TIMEOUT);
}

} // namespace

// These values also act as the reference for the tests below that compare against a newly built
// ConfigDataObject.
TEST(LocationConfigTest, ConstructsWithTheDefaults)
{
    const ConfigDataObject c;
    EXPECT_EQ(c.SMOOTH_NEAR, 0.4);
    EXPECT_EQ(c.SMOOTH_FAR, 0.3);
    EXPECT_EQ(c.MIN_BLE_SCAN_RSSI, -86);
    EXPECT_TRUE(c.HASGEOFENCE);
    EXPECT_EQ(c.BLE_KALMAN_RESET_RSSI, -69);
    EXPECT_EQ(c.KALMAN_RESET_FREQ, 4000);
    EXPECT_EQ(c.DETECT_ACTION_TIME, 5000);
    EXPECT_EQ(c.NEARBY_DISTANCE, 100.0);
    EXPECT_EQ(c.BLE_MAX_DIS, 8);
    EXPECT_TRUE(c.EKF);
    EXPECT_TRUE(c.SPARE_FLAG_A);
    EXPECT_TRUE(c.USEPDR);
    // The five flags share one check, so a failure does not tell which of them is set.
    EXPECT_FALSE(c.SPARE_FLAG_B || c.SPARE_FLAG_C || c.SPARE_FLAG_D || c.SPARE_FLAG_E || c.SPARE_FLAG_F);
    EXPECT_FALSE(c.DESCRAMBLE_BEACON_ID);
    EXPECT_FALSE(c.ZERO_BEACON_PREFIX);
    EXPECT_FALSE(c.ZERO_BEACON_MAJOR);
    EXPECT_FALSE(c.MAP_BOUNDS_IN_DEGREES);
    EXPECT_FALSE(c.SPARE_FLAG_G);
    EXPECT_TRUE(c.DAMP_SMOOTHING_WHEN_STILL);
    // The f suffix matters: the field is a float, and 0.54 as a double would not compare equal to
    // it.
    EXPECT_EQ(c.STEPLENGTH, 0.54f);
    EXPECT_EQ(c.LOCATION_ALGORITHM, "ble_cp_tri");
    EXPECT_EQ(c.SQ, 0.5f);
    EXPECT_EQ(c.STEP_SENSE, 1.2f);
    EXPECT_EQ(c.CONFIG_MODEL_NAME, "");
    EXPECT_TRUE(c.GEOFENCE_COLLIDE);
    EXPECT_EQ(c.NAVI_SNAP_LINE_SQ, 1.0);
    EXPECT_EQ(c.LOCATION_TIMEOUT_INTERVAL, 999990000);
    EXPECT_EQ(c.CHECKPOINT_TIMEOUT, 30000);
    // A new record starts with one reference, held by its creator.
    EXPECT_EQ(c.GetRefCount(), 1);
}

// Source and target get different kinds, names and guid parts, so an object field copied by
// mistake cannot pass as unchanged.
TEST(LocationConfigTest, CopyFromTakesEveryParameterButNotTheObjectPart)
{
    ConfigDataObject source;
    SetNonDefaults(source);
    source.m_kind = 7;
    // Setting data1 here and data2 on the target catches a copied guid twice: data1 would become
    // 11 and data2 would lose its 22.
    source.m_guid.data1 = 11;
    source.m_name = "source";

    ConfigDataObject target;
    target.m_kind = 3;
    target.m_guid.data2 = 22;
    target.m_name = "target";
    target.CopyFrom(&source);

    ExpectSameParameters(target, source);
    EXPECT_EQ(target.m_kind, 3);
    EXPECT_EQ(target.m_guid.data1, 0u);
    EXPECT_EQ(target.m_guid.data2, 22u);
    EXPECT_EQ(target.m_name, "target");

    // Strings are copied by value.
    source.LOCATION_ALGORITHM = "changed";
    EXPECT_EQ(target.LOCATION_ALGORITHM, "ble_cp");

    // A null source is accepted and changes nothing.
    target.CopyFrom(nullptr);
    EXPECT_EQ(target.LOCATION_ALGORITHM, "ble_cp");
}

// The clone is a base ConfigDataObject even when made from a LocationConfig. It takes the
// parameters, while name, kind and reference count are those of a newly built object.
TEST(LocationConfigTest, CloneOfTheGlobalRecordIsAPlainRecordWithItsValues)
{
    // A local object, not the singleton, so the shared record keeps its defaults for other tests.
    LocationConfig global;
    SetNonDefaults(global);
    global.m_name = "global";
    global.m_kind = 5;

    // The caller owns the returned clone; unique_ptr deletes it at the end of the test.
    std::unique_ptr<ConfigDataObject> clone(global.Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(dynamic_cast<LocationConfig*>(clone.get()), nullptr);
    ExpectSameParameters(*clone, global);
    EXPECT_EQ(clone->m_name, "");
    EXPECT_EQ(clone->m_kind, 0);
    EXPECT_EQ(clone->GetRefCount(), 1);
}

// The default values hold here as long as tests that alter the shared record in the same process
// restore it, as MatchBeaconTest does in its TearDown.
TEST(LocationConfigTest, SingletonGivesOneRecordWithTheDefaults)
{
    LocationConfig* config = Singleton<LocationConfig>::Instance();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(Singleton<LocationConfig>::Ptr(), config);
    ExpectSameParameters(*config, ConfigDataObject());
}

// IsOutConfig is the switch for the whole parse: if it is absent or 0, the other keys are ignored
// even when present, and the record keeps its defaults.
TEST(LocationConfigTest, ParseFromConfigOptionsNeedsIsOutConfig)
{
    const char* const texts[] = {R"({"STEPLENGTH":0.9,"BLE_MAX_DIS":2})",
                                 R"({"IsOutConfig":0,"STEPLENGTH":0.9,"BLE_MAX_DIS":2})"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        ConfigOptionsAsJSON options;
        ASSERT_EQ(options.Initialize(text, 0), 0);
        ConfigDataObject c;
        c.ParseFromConfigOptions(&options);
        ExpectSameParameters(c, ConfigDataObject());
    }

    ConfigDataObject c;
    // Null options behave like options without the switch.
    c.ParseFromConfigOptions(nullptr);
    ExpectSameParameters(c, ConfigDataObject());
}

// The value 2 is given to both HASGEOFENCE and EKF to show that their conversions differ: the
// first tests for equality with 1 and becomes false, the second tests for non-zero and becomes
// true.
TEST(LocationConfigTest, ParseFromConfigOptionsReadsItsKeysWithTheirConversions)
{
    ConfigOptionsAsJSON options;
    ASSERT_EQ(options.Initialize(R"({"IsOutConfig":1,"NEARBY_DISTANCE":12,"STEPLENGTH":0.65,
        "SMOOTH_NEAR":0.45,"SMOOTH_FAR":0.35,"MIN_BLE_SCAN_RSSI":-80,"HASGEOFENCE":2,
        "DETECT_ACTION_TIME":3000,"BLE_MAX_DIS":5,"KALMAN_RESET_FREQ":2000,"EKF":2,
        "LOCATION_ALGORITHM":"ble_cp","BLE_KALMAN_RESET_RSSI":-65,"SQ":0.75,"STEP_SENSE":1.5,
        "LOCATION_TIMEOUT_INTERVAL":20000,"CHECKPOINT_TIMEOUT":10000,
        "USEPDR":0,"GEOFENCE_COLLIDE":0,"NAVI_SNAP_LINE_SQ":4.5})",
                                 0),
              0);
    ConfigDataObject c;
    c.ParseFromConfigOptions(&options);

    EXPECT_EQ(c.NEARBY_DISTANCE, 12.0);
    // The JSON number is narrowed to float, so the expected value is a float literal as well.
    EXPECT_EQ(c.STEPLENGTH, 0.65f);
    EXPECT_EQ(c.SMOOTH_NEAR, 0.45);
    EXPECT_EQ(c.SMOOTH_FAR, 0.35);
    EXPECT_EQ(c.MIN_BLE_SCAN_RSSI, -80);
    EXPECT_FALSE(c.HASGEOFENCE);  // only 1 means true
    EXPECT_EQ(c.DETECT_ACTION_TIME, 3000);
    EXPECT_EQ(c.BLE_MAX_DIS, 5);
    EXPECT_EQ(c.KALMAN_RESET_FREQ, 2000);
    EXPECT_TRUE(c.EKF);  // any non-zero value
    EXPECT_EQ(c.LOCATION_ALGORITHM, "ble_cp");
    EXPECT_EQ(c.BLE_KALMAN_RESET_RSSI, -65);
    EXPECT_EQ(c.SQ, 0.75f);
    EXPECT_EQ(c.STEP_SENSE, 1.5f);
    EXPECT_EQ(c.LOCATION_TIMEOUT_INTERVAL, 20000);
    EXPECT_EQ(c.CHECKPOINT_TIMEOUT, 10000);
    // Keys the option reader does not know stay as they were.
    EXPECT_TRUE(c.USEPDR);
    EXPECT_TRUE(c.GEOFENCE_COLLIDE);
    EXPECT_EQ(c.NAVI_SNAP_LINE_SQ, 1.0);
}

// Once the switch is on, a missing key does not keep the field's previous value but overwrites it
// with zero, false or an empty text. STEPLENGTH, for example, drops from 0.54 to 0, so options
// that turn the switch on have to carry each of these settings they want to be non-zero.
TEST(LocationConfigTest, ParseFromConfigOptionsReadsMissingKeysAsZero)
{
    ConfigOptionsAsJSON options;
    // Being non-zero is enough for the switch; -1 turns it on just as 1 does.
    ASSERT_EQ(options.Initialize(R"({"IsOutConfig":-1})", 0), 0);
    ConfigDataObject c;
    c.ParseFromConfigOptions(&options);

    EXPECT_EQ(c.NEARBY_DISTANCE, 0.0);
    EXPECT_EQ(c.STEPLENGTH, 0.0f);
    EXPECT_EQ(c.SMOOTH_NEAR, 0.0);
    EXPECT_EQ(c.MIN_BLE_SCAN_RSSI, 0);
    EXPECT_FALSE(c.HASGEOFENCE);
    EXPECT_FALSE(c.EKF);
    EXPECT_EQ(c.LOCATION_ALGORITHM, "");
    EXPECT_EQ(c.LOCATION_TIMEOUT_INTERVAL, 0);
    EXPECT_EQ(c.CHECKPOINT_TIMEOUT, 0);
}
