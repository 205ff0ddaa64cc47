/*
 * Checks how GeofenceJsonFilter turns building files into floors, regions and parameter records.
 * The fixture resets the global record, then feeds a device, a region and a trigger file to one
 * filter, which keeps models and region configurations between calls. A building configuration is
 * copied into the global record, and floors and regions get records resolved from their
 * configuration id or from that global record. Results therefore show in three places: the
 * returned floors, the filter's ConfigSet and the global record. The failure tests check that a
 * bad file leaves the last two as they were.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_Geofence.h"
#include "LocationEngine/Wayfix_JsonConfigReader.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "support/BuildingFixture.h"
#include "support/BuildingJsonFixture.h"

using sitepos_test::BuildingJsonFixture;
using sitepos_test::TempDir;
using sitepos_test::WriteTextFile;
using tarvo::ConfigDataObject;
using tarvo::ConfigSet;
using tarvo::Geofence;
using tarvo::GeofenceBuildingObject;
using tarvo::GeofenceConfigObject;
using tarvo::GeofenceFloorObject;
using tarvo::GeofenceJsonFilter;
using tarvo::LocationConfig;
using tarvo::Singleton;

namespace {

// The record into which a parsed building configuration is copied. It outlives a filter and a
// test, hence the saving and restoring in the fixture.
LocationConfig* Global()
{
    return Singleton<LocationConfig>::Instance();
}

// Every test starts from the defaults and leaves the global record as it found it.
class JsonConfigReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the defaults overwrite it. TearDown also runs after a failed ASSERT in the
        // test body, so a test that stops halfway does not pass its settings on.
        m_saved.CopyFrom(Global());
        ConfigDataObject defaults;
        Global()->CopyFrom(&defaults);
    }
    void TearDown() override { Global()->CopyFrom(&m_saved); }

    std::unique_ptr<GeofenceBuildingObject> Parse(GeofenceJsonFilter& filter, const std::string& text)
    {
        // Takes ownership of the raw pointer that ParseFromMemory returns; a null result becomes
        // an empty pointer, which the failure tests compare with nullptr.
        return std::unique_ptr<GeofenceBuildingObject>(
            filter.ParseFromMemory(text.data(), static_cast<int>(text.size())));
    }

    // Reads the fixture's files the way a launch does.
    void ReadFixture(GeofenceJsonFilter& filter)
    {
        const BuildingJsonFixture json = BuildingJsonFixture::Default();
        // Goes first, because the first definition of a model wins and configurations refer to
        // models by name. Its outcome is kept in the filter, not in a member here.
        filter.ParseDeviceConfigFromMemory(json.deviceConfig.data(), static_cast<int>(json.deviceConfig.size()));
        m_regions = Parse(filter, json.configRegion);
        m_triggers = Parse(filter, json.trigger);
    }

    ConfigDataObject m_saved;
    std::unique_ptr<GeofenceBuildingObject> m_regions;
    std::unique_ptr<GeofenceBuildingObject> m_triggers;
};

GeofenceFloorObject* Floor(GeofenceBuildingObject* building, size_t index)
{
    // Null stands for a missing building as well as for an index past the end; the caller asserts
    // the floor count before it uses the pointer.
    return building != nullptr && index < building->m_floors.size() ? building->m_floors[index] : nullptr;
}

} // namespace

TEST_F(JsonConfigReaderTest, FixtureGivesFloorsRegionsAndTheirRecords)
{
    GeofenceJsonFilter filter("1001", "android", "Pixel 7");
    ReadFixture(filter);
    ASSERT_NE(m_regions, nullptr);

    // Sorted by floor number although "Deck" comes first in member order.
    ASSERT_EQ(m_regions->m_floors.size(), 2u);
    GeofenceFloorObject* lobby = Floor(m_regions.get(), 0);
    GeofenceFloorObject* deck = Floor(m_regions.get(), 1);
    EXPECT_EQ(lobby->m_name, "Lobby");
    EXPECT_EQ(lobby->m_floorNumber, 0);
    EXPECT_EQ(deck->m_name, "Deck");
    EXPECT_EQ(deck->m_floorNumber, 1);

    // Properties: text or number ids, upper-case names, the ten-letter "descriptio".
    ASSERT_EQ(lobby->m_geofences.size(), 2u);
    const Geofence* gate = lobby->m_geofences[0];
    const Geofence* shop = lobby->m_geofences[1];
    EXPECT_EQ(gate->m_id, 11);
    EXPECT_EQ(gate->m_type, 50);
    EXPECT_EQ(gate->m_name, "Gate");
    EXPECT_EQ(gate->m_description, "main gate");
    EXPECT_EQ(shop->m_id, 12);
    EXPECT_EQ(shop->m_type, 5);
    EXPECT_EQ(shop->m_name, "Shop");
    EXPECT_EQ(shop->m_featureId, "f-12");

    // Both rings in one list, in arc-seconds.
    ASSERT_EQ(shop->m_polygon.m_vertices.size(), 7u);
    // Degrees times 3600: 116.31 becomes 418716. Index 0 comes from the first ring and index 6
    // from the second, and nothing in the list marks where one ring ends.
    EXPECT_DOUBLE_EQ(shop->m_polygon.m_vertices[0].x, 116.31 * 3600);
    EXPECT_DOUBLE_EQ(shop->m_polygon.m_vertices[0].y, 39.88 * 3600);
    EXPECT_DOUBLE_EQ(shop->m_polygon.m_vertices[6].x, 116.32 * 3600);
    EXPECT_DOUBLE_EQ(shop->m_polygon.m_vertices[6].y, 39.885 * 3600);
    EXPECT_EQ(m_regions->GetGeofencesByPoint(116.26, 39.88, 0), gate);

    // The building configuration resolved "Pixel 7" to ModelB and went into the global record.
    EXPECT_EQ(Global()->MIN_BLE_SCAN_RSSI, -80);
    EXPECT_FLOAT_EQ(Global()->STEPLENGTH, 0.6f);
    EXPECT_EQ(Global()->LOCATION_ALGORITHM, "ble_cp");
    EXPECT_EQ(Global()->CONFIG_MODEL_NAME, "ModelB");

    // Floor "Deck" and its region take region configuration 1 (ModelC, cloned
    // from the global record before the building configuration applied).
    for (const ConfigDataObject* record : {deck->m_config, deck->m_geofences.at(0)->m_config}) {
        EXPECT_EQ(record->BLE_MAX_DIS, 5);
        EXPECT_FALSE(record->HASGEOFENCE);  // 2 is not 1
        // -86 is the default. Seeing -80 here would mean that the clone was made after the
        // building configuration had gone into the global record.
        EXPECT_EQ(record->MIN_BLE_SCAN_RSSI, -86);
        EXPECT_EQ(record->CONFIG_MODEL_NAME, "ModelC");
    }
    // "Lobby" has no config id: its record and the shop's are the global record as it was.
    EXPECT_EQ(lobby->m_config->MIN_BLE_SCAN_RSSI, -80);
    // The building configuration is applied before the floors get their records, so a record taken
    // from the global one already carries the building's model name.
    EXPECT_EQ(shop->m_config->CONFIG_MODEL_NAME, "ModelB");
    // The gate's configuration 2 has an empty OS object: model "default", none defined, so the global record.
    EXPECT_EQ(gate->m_config->MIN_BLE_SCAN_RSSI, -80);

    // The first definition of a model and of a region configuration wins.
    ConfigSet* set = filter.GetConfigSet();
    ASSERT_EQ(set->m_deviceConfigs.size(), 3u);
    // The device file defines two models and the later files bring the third. A later definition
    // of ModelA does not replace the first, so -90 stays.
    EXPECT_EQ(set->m_deviceConfigs.at("ModelA")->MIN_BLE_SCAN_RSSI, -90);
    ASSERT_EQ(set->m_regionConfigs.size(), 2u);
    EXPECT_EQ(set->m_regionConfigs.at(1)->m_configName, "upper");
    ASSERT_NE(set->m_buildingConfig, nullptr);
    EXPECT_EQ(set->m_buildingConfig->m_configId, 0);
    EXPECT_EQ(set->m_buildingConfig->m_configName, "building");
    EXPECT_EQ(set->m_buildingConfig->m_configDesc, "whole building");
    EXPECT_EQ(set->m_buildingConfig->m_osName, "android");

    ASSERT_NE(m_triggers, nullptr);
    ASSERT_EQ(m_triggers->m_floors.size(), 2u);
    const Geofence* entrance = m_triggers->GetGeofencesByPoint(116.255, 39.88, 0);
    ASSERT_NE(entrance, nullptr);
    EXPECT_EQ(entrance->m_name, "Entrance");
    EXPECT_EQ(entrance->m_description, "Main entrance");
}

TEST_F(JsonConfigReaderTest, DeviceAndOsNamesChooseTheModel)
{
    struct Case {
        const char* os;
        const char* device;
        int minRssi;  // global record after the fixture
        int maxDistance;
    };
    // -86 and 8 are the defaults. The first row takes -80 from the device's model and ends with
    // distance 8, the second takes both values from the default model, and in the third both stay
    // at the defaults.
    const Case cases[] = {
        {"android", "Pixel 7", -80, 8},  // the device's own model
        {"android", "Other", -90, 12},   // the default model, as first defined
        {"ios", "Pixel 7", -86, 8},      // no member for the OS: no record, nothing copied
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.os) + "/" + c.device);
        ConfigDataObject defaults;
        // SetUp runs once for the whole test, not for each row. Without this reset the ios row
        // would still show -90 and 12 from the row before it.
        Global()->CopyFrom(&defaults);
        GeofenceJsonFilter filter("1001", c.os, c.device);
        ReadFixture(filter);
        EXPECT_EQ(Global()->MIN_BLE_SCAN_RSSI, c.minRssi);
        EXPECT_EQ(Global()->BLE_MAX_DIS, c.maxDistance);
    }
}

TEST_F(JsonConfigReaderTest, ConfigSetRules)
{
    // Without "deviceConfigSet" neither the building nor the region configurations are read.
    {
        GeofenceJsonFilter filter("b", "android", "D");
        auto b = Parse(filter, R"({"configSet": {
            "buildingConfigSet": {"config_id": 0, "android": {}},
            "geofenceConfigSet": [{"config_id": -1, "android": {}}]}})");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(filter.GetConfigSet()->m_buildingConfig, nullptr);
        EXPECT_TRUE(filter.GetConfigSet()->m_regionConfigs.empty());
        // Becomes non-null once a building configuration has been read, as the next block shows.
        EXPECT_EQ(filter.getDefaultConfig(), nullptr);
    }
    // A "deviceConfigSet" that is not an object still lets the others be read.
    {
        GeofenceJsonFilter filter("b", "android", "D");
        auto b = Parse(filter, R"({"configSet": {"deviceConfigSet": 5,
            "buildingConfigSet": {"config_id": 7, "android": {"D": "none"}},
            "geofenceConfigSet": [{"config_id": -1, "android": {}}, 3]}})");
        ASSERT_NE(b, nullptr);
        ConfigSet* set = filter.GetConfigSet();
        EXPECT_TRUE(set->m_deviceConfigs.empty());
        ASSERT_NE(set->m_buildingConfig, nullptr);
        EXPECT_EQ(set->m_buildingConfig->m_configId, 7);
        // The model named "none" is not defined, and still there is a record to return.
        EXPECT_NE(filter.getDefaultConfig(), nullptr);
        // The element that is no object is entered under id 0, without a record.
        ASSERT_EQ(set->m_regionConfigs.count(0), 1u);
        EXPECT_EQ(set->m_regionConfigs.at(0)->m_config, nullptr);
    }
    // A building configuration whose OS member is no object changes no record.
    {
        GeofenceJsonFilter filter("b", "android", "D");
        auto b = Parse(filter, R"({"configSet": {"deviceConfigSet": {"M": {"BLE_MAX_DIS": 1}},
            "buildingConfigSet": {"android": "M"}}})");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(filter.GetConfigSet()->m_buildingConfig->m_osName, "android");
        // Model M would have set 1. With a text in place of the object no model is chosen, and the
        // default 8 remains.
        EXPECT_EQ(Global()->BLE_MAX_DIS, 8);
    }
}

TEST_F(JsonConfigReaderTest, FloorsAndGeofencesSkipValuesOfTheWrongKind)
{
    GeofenceJsonFilter filter("b", "android", "D");
    // Floor A has three features: the number 5 is dropped, while the other two become regions
    // although their properties or geometry are of the wrong kind. A wrong kind of container costs
    // its own content, not the floor.
    auto b = Parse(filter, R"({
        "A": {"geofences": {"floorNumber": 2, "features": [
            5, {"properties": {"id": 1, "description": "eleven", "NaMe": "n", "ID": 2}, "geometry": []},
            {"properties": 3, "geometry": {"coordinates": {}}}]}},
        "B": {"geofences": {"features": {}}},
        "C": {"geofences": 4, "other": {"geofences": {}}},
        "D": {"geofences": {"floorNumber": 1}},
        "E": 7,
        "F": {"nothing": {}}})");
    ASSERT_NE(b, nullptr);
    // "C"'s geofences is no object, "E" is no object, "F" has no geofences.
    ASSERT_EQ(b->m_floors.size(), 3u);
    EXPECT_EQ(b->m_floors[0]->m_name, "B");  // no floorNumber: 0, before 1
    EXPECT_EQ(b->m_floors[1]->m_name, "D");
    EXPECT_EQ(b->m_floors[2]->m_name, "A");
    EXPECT_TRUE(b->m_floors[0]->m_geofences.empty());

    const GeofenceFloorObject* a = b->m_floors[2];
    ASSERT_EQ(a->m_geofences.size(), 2u);
    EXPECT_EQ(a->m_geofences[0]->m_id, 1);  // "ID" sorts before "id": the later "id" wins
    EXPECT_EQ(a->m_geofences[0]->m_name, "n");
    EXPECT_EQ(a->m_geofences[0]->m_description, "");  // eleven letters: not read
    // The first region has an array as geometry, the second an object as coordinates; both stay in
    // the list without vertices.
    EXPECT_TRUE(a->m_geofences[0]->m_polygon.m_vertices.empty());
    EXPECT_TRUE(a->m_geofences[1]->m_polygon.m_vertices.empty());
}

TEST_F(JsonConfigReaderTest, RingsThatAreNoArrayAddNoVerticesAndKeepTheOtherRegions)
{
    GeofenceJsonFilter filter("b", "android", "D");
    auto b = Parse(filter, R"({"F": {"geofences": {"floorNumber": 0, "features": [
        {"properties": {"id": 1}, "geometry": {"coordinates": [7, [[1, 2], [3, 4]], null, "x", [[5, 6]]]}},
        {"properties": {"id": 2}, "geometry": {"coordinates": [[[1, 1], [2, 2]]]}}]}}})");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->m_floors.size(), 1u);
    const std::vector<Geofence*>& regions = b->m_floors[0]->m_geofences;
    ASSERT_EQ(regions.size(), 2u);
    const auto& vertices = regions[0]->m_polygon.m_vertices;
    // The two arrays give (1, 2), (3, 4) and (5, 6); 7, null and "x" are passed over. This
    // leniency ends at the ring: a point inside a ring that is not a pair of numbers makes the
    // whole document fail, as the next test shows.
    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_DOUBLE_EQ(vertices[0].x, 1 * 3600.0);
    EXPECT_DOUBLE_EQ(vertices[1].y, 4 * 3600.0);
    EXPECT_DOUBLE_EQ(vertices[2].x, 5 * 3600.0);
    EXPECT_EQ(regions[1]->m_id, 2);
    EXPECT_EQ(regions[1]->m_polygon.m_vertices.size(), 2u);
}

TEST_F(JsonConfigReaderTest, UnreadableDocumentsChangeNothing)
{
    // A configuration that would take effect before the bad value is met.
    const std::string prefix = R"({"configSet": {"deviceConfigSet": {"M": {"MIN_BLE_SCAN_RSSI": -50}},
        "buildingConfigSet": {"android": {"default": "M"}}}, )";
    // Five thousand open brackets and no closing one: deep nesting together with a missing end has
    // to give an ordinary null result.
    const std::string deep(5000, '[');
    struct Case {
        std::string text;
        bool inConfigSet;  // the device file road meets the bad value too
    };
    // The first three rows are not complete JSON. The others are well-formed but hold a value that
    // cannot be converted, such as a text for a number, an array for a name, or 1e20, far beyond
    // the range of an int. Rows with the prefix put the bad value in a floor, next to a
    // configuration that is valid by itself.
    const Case cases[] = {
        {"", true},
        {"{", true},
        {deep, true},
        {prefix + R"("F": {"geofences": {"floorNumber": "x"}}})", false},
        {prefix + R"("F": {"geofences": {"config_id": {}}}})", false},
        {prefix + R"("F": {"geofences": {"floorNumber": 1e20}}})", false},
        {prefix + R"("F": {"geofences": {"features": [{"properties": {"name": {"a": 1}}}]}}})", false},
        {prefix + R"("F": {"geofences": {"features": [{"properties": {"id": [1]}}]}}})", false},
        {prefix + R"("F": {"geofences": {"features": [{"geometry": {"coordinates": [[[116.5]]]}}]}}})", false},
        {prefix + R"("F": {"geofences": {"features": [{"geometry": {"coordinates": [[["a", 1]]]}}]}}})", false},
        {prefix + R"("F": {"geofences": {"features": [{"geometry": {"coordinates": [[5]]}}]}}})", false},
        {R"({"configSet": {"deviceConfigSet": {"M": {"MIN_BLE_SCAN_RSSI": "strong"}}}})", true},
        {R"({"configSet": {"deviceConfigSet": {"M": {"GEOFENCE_COLLIDE": "yes"}}}})", true},
        {R"({"configSet": {"deviceConfigSet": {}, "buildingConfigSet": {"config_id": "0"}}})", true},
        {R"({"configSet": {"deviceConfigSet": {}, "buildingConfigSet": {"android": {"default": []}}}})", true},
        {R"({"configSet": {"deviceConfigSet": {"M": {}}, "geofenceConfigSet": [{"config_name": []}]}})",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 200));
        GeofenceJsonFilter filter("b", "android", "D");
        EXPECT_EQ(Parse(filter, c.text), nullptr);
        // Model M from the prefix would make this -50. The default -86 shows that the valid part
        // of a failing file has no effect either.
        EXPECT_EQ(Global()->MIN_BLE_SCAN_RSSI, -86);
        EXPECT_TRUE(filter.GetConfigSet()->m_deviceConfigs.empty());
        EXPECT_EQ(filter.GetConfigSet()->m_buildingConfig, nullptr);
        if (c.inConfigSet) {
            // A second call on the same filter, which must still be empty afterwards. Rows marked
            // false are left out because their bad value lies outside "configSet".
            filter.ParseDeviceConfigFromMemory(c.text.data(), static_cast<int>(c.text.size()));
            EXPECT_EQ(Global()->MIN_BLE_SCAN_RSSI, -86);
            EXPECT_TRUE(filter.GetConfigSet()->m_deviceConfigs.empty());
            EXPECT_EQ(filter.GetConfigSet()->m_buildingConfig, nullptr);
        }
    }
    // Roots that are no object give no regions; the device road ignores them.
    for (const char* text : {"[]", "5", "\"text\"", "null"}) {
        SCOPED_TRACE(text);
        GeofenceJsonFilter filter("b", "android", "D");
        EXPECT_EQ(Parse(filter, text), nullptr);
    }
}

TEST_F(JsonConfigReaderTest, AFailedFileKeepsWhatEarlierFilesGave)
{
    GeofenceJsonFilter filter("b", "android", "D");
    const std::string device = R"({"configSet": {"deviceConfigSet": {"M": {"BLE_MAX_DIS": 3}}}})";
    filter.ParseDeviceConfigFromMemory(device.data(), static_cast<int>(device.size()));
    ASSERT_EQ(filter.GetConfigSet()->m_deviceConfigs.count("M"), 1u);

    // Model N stands in the same file as the bad floorNumber. The count stays 1: N is discarded,
    // and M from the earlier file is kept.
    EXPECT_EQ(Parse(filter, R"({"configSet": {"deviceConfigSet": {"N": {}}}, "F": {"geofences": {"floorNumber": []}}})"),
              nullptr);
    EXPECT_EQ(filter.GetConfigSet()->m_deviceConfigs.size(), 1u);

    // The empty "deviceConfigSet" is needed: without that key the region configurations are not
    // read. Device D has no entry of its own, so "default" gives M, and floor F gets BLE_MAX_DIS 3
    // from the model read two files earlier.
    auto b = Parse(filter, R"({"configSet": {"deviceConfigSet": {}, "geofenceConfigSet": [{"config_id": 4,
        "android": {"default": "M"}}]}, "F": {"geofences": {"config_id": 4}}})");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_floors.at(0)->m_config->BLE_MAX_DIS, 3);
}

TEST_F(JsonConfigReaderTest, ParameterKeysAndConversions)
{
    GeofenceJsonFilter filter("b", "android", "Pixel");
    std::unique_ptr<ConfigDataObject> r(filter.ParseBuildingConfigFromString(R"({
        "Other": {"BLE_MAX_DIS": 99},
        "Pixel": {"HASGEOFENCE": 2, "USEPDR": 1, "NEARBY_DISTANCE": 12.7, "SMOOTH_NEAR": 0.4,
                  "SMOOTH_FAR": 0.2, "MIN_BLE_SCAN_RSSI": -91, "BLE_KALMAN_RESET_RSSI": -65,
                  "KALMAN_RESET_FREQ": 2500, "BLE_MAX_DIS": 6, "STEPLENGTH": 0.7,
                  "LOCATION_ALGORITHM": "ble_cp", "GEOFENCE_COLLIDE": 0, "NAVI_SNAP_LINE_SQ": 2.5,
                  "LOCATION_TIMEOUT_INTERVAL": 60000, "CHECKPOINT_TIMEOUT": 1000,
                  "min_ble_scan_rssi": -10, "EKF": 0, "SQ": 9}})"));
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->HASGEOFENCE);
    EXPECT_TRUE(r->USEPDR);
    // 12.7 loses its fraction: the value is cut to a whole number although the field is a
    // floating-point one.
    EXPECT_EQ(r->NEARBY_DISTANCE, 12.0);
    // The number goes through float before it is widened, so the field holds about 0.400000006; a
    // comparison with the double 0.4 would fail.
    EXPECT_EQ(r->SMOOTH_NEAR, static_cast<double>(0.4f));
    EXPECT_EQ(r->SMOOTH_FAR, static_cast<double>(0.2f));
    EXPECT_EQ(r->MIN_BLE_SCAN_RSSI, -91);
    EXPECT_EQ(r->BLE_KALMAN_RESET_RSSI, -65);
    EXPECT_EQ(r->KALMAN_RESET_FREQ, 2500);
    EXPECT_EQ(r->BLE_MAX_DIS, 6);
    EXPECT_EQ(r->STEPLENGTH, 0.7f);
    EXPECT_EQ(r->LOCATION_ALGORITHM, "ble_cp");
    EXPECT_FALSE(r->GEOFENCE_COLLIDE);
    EXPECT_EQ(r->NAVI_SNAP_LINE_SQ, static_cast<double>(2.5f));
    EXPECT_EQ(r->LOCATION_TIMEOUT_INTERVAL, 60000);
    EXPECT_EQ(r->CHECKPOINT_TIMEOUT, 1000);
    // Keys the files do not set, and names that differ in case, are ignored.
    EXPECT_TRUE(r->EKF);
    EXPECT_FLOAT_EQ(r->SQ, 0.5f);
    // This call fills in no model name, unlike the road through a building configuration, which
    // left "ModelB" in the global record.
    EXPECT_EQ(r->CONFIG_MODEL_NAME, "");

    std::unique_ptr<ConfigDataObject> misspelt(
        filter.ParseBuildingConfigFromString(R"({"Pixel": {"LOCATION_ALGRITHM": "ble_cp"}})"));
    ASSERT_NE(misspelt, nullptr);
    EXPECT_EQ(misspelt->LOCATION_ALGORITHM, "ble_cp");
    // Members are read in ascending byte order, not file order: the misspelt key sorts last and wins.
    std::unique_ptr<ConfigDataObject> both(filter.ParseBuildingConfigFromString(
        R"({"Pixel": {"LOCATION_ALGRITHM": "ble_cp", "LOCATION_ALGORITHM": "other"}})"));
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->LOCATION_ALGORITHM, "ble_cp");

    std::unique_ptr<ConfigDataObject> other(filter.ParseBuildingConfigFromString("[1]"));
    // A well-formed root that is no object gives a record with the default values, whereas the
    // malformed text below gives null.
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->BLE_MAX_DIS, 8);

    EXPECT_EQ(filter.ParseBuildingConfigFromString("{"), nullptr);
    // A value of the wrong type fails the whole record rather than leaving that one field at its
    // default.
    EXPECT_EQ(filter.ParseBuildingConfigFromString(R"({"Pixel": {"BLE_MAX_DIS": "x"}})"), nullptr);
    EXPECT_EQ(filter.ParseBuildingConfigFromString(nullptr), nullptr);
}

TEST_F(JsonConfigReaderTest, FilesAreReadWholeAndMissingOnesGiveNull)
{
    TempDir dir;
    const BuildingJsonFixture json = BuildingJsonFixture::Default();
    ASSERT_TRUE(WriteTextFile(dir.File("device_config.json"), json.deviceConfig));
    ASSERT_TRUE(WriteTextFile(dir.File("config_region.json"), json.configRegion));
    ASSERT_TRUE(WriteTextFile(dir.File("empty.json"), ""));

    GeofenceJsonFilter filter("b", "android", "Other");
    // Null is the normal return here, not a sign of failure: the models go into the filter's
    // ConfigSet, which the next line counts.
    EXPECT_EQ(filter.ParseDeviceConfig(dir.File("device_config.json").c_str()), nullptr);
    EXPECT_EQ(filter.GetConfigSet()->m_deviceConfigs.size(), 2u);
    std::unique_ptr<GeofenceBuildingObject> regions(filter.ParseFromFile(dir.File("config_region.json").c_str()));
    ASSERT_NE(regions, nullptr);
    EXPECT_EQ(regions->m_floors.size(), 2u);
    // "Other" has no model of its own in the fixture, so the building configuration resolves to
    // the default model with -90.
    EXPECT_EQ(Global()->MIN_BLE_SCAN_RSSI, -90);

    EXPECT_EQ(filter.ParseFromFile(dir.File("missing.json").c_str()), nullptr);
    EXPECT_EQ(filter.ParseFromFile(dir.File("empty.json").c_str()), nullptr);
    // The path names the directory itself, which exists but cannot be read as a file; it must end
    // in null like the missing and the empty file.
    EXPECT_EQ(filter.ParseFromFile(dir.Path().c_str()), nullptr);
    EXPECT_EQ(filter.ParseFromFile(nullptr), nullptr);
    EXPECT_EQ(filter.ParseDeviceConfig(nullptr), nullptr);
}
