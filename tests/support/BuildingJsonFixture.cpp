#include "support/BuildingJsonFixture.h"

namespace sitepos_test {

namespace {

// Each model gives only some settings: BLE_MAX_DIS stands only under ModelA, STEPLENGTH only under
// ModelB.
const char kDeviceConfig[] = R"({
  "configSet": {
    "deviceConfigSet": {
      "ModelA": { "MIN_BLE_SCAN_RSSI": -90, "BLE_MAX_DIS": 12 },
      "ModelB": { "MIN_BLE_SCAN_RSSI": -80, "STEPLENGTH": 0.6, "LOCATION_ALGRITHM": "ble_cp" }
    }
  }
})";

// The mixed spelling is test input, so keep it when editing: "id" beside "ID", the type as 50 and
// as "5", config_id as 1 and as "2". "Gate" names its own configuration, while "Hall" has none and
// its floor carries config_id 1. The second ring of "Shop" lies inside the first.
const char kConfigRegion[] = R"({
  // comments are accepted
  "configSet": {
    "deviceConfigSet": {
      "ModelA": { "MIN_BLE_SCAN_RSSI": -70 },
      "ModelC": { "BLE_MAX_DIS": 5, "HASGEOFENCE": 2 }
    },
    "buildingConfigSet": {
      "config_id": 0, "config_name": "building", "config_desc": "whole building",
      "android": { "default": "ModelA", "Pixel 7": "ModelB" }
    },
    "geofenceConfigSet": [
      { "config_id": 1, "config_name": "upper", "android": { "default": "ModelC" } },
      { "config_id": 2, "config_name": "gate", "android": {} },
      { "config_id": 1, "config_name": "ignored", "android": { "default": "ModelB" } }
    ]
  },
  "Lobby": { "geofences": {
    "floorNumber": 0,
    "features": [
      { "type": "Feature",
        "properties": { "id": "11", "type": 50, "name": "Gate", "descriptio": "main gate", "config_id": "2" },
        "geometry": { "type": "Polygon",
          "coordinates": [[[116.25, 39.875], [116.3, 39.875], [116.3, 39.9], [116.25, 39.9]]] } },
      { "type": "Feature",
        "properties": { "ID": 12, "Type": "5", "NAME": "Shop", "ft_id": "f-12" },
        "geometry": { "type": "Polygon",
          "coordinates": [[[116.31, 39.88], [116.33, 39.88], [116.33, 39.89], [116.31, 39.89]],
                          [[116.315, 39.882], [116.32, 39.882], [116.32, 39.885]]] } }
    ] } },
  "Deck": { "geofences": {
    "config_id": 1,
    "floorNumber": 1,
    "features": [
      { "properties": { "id": 21, "type": 3, "name": "Hall", "descriptio": "upper hall" },
        "geometry": { "coordinates": [[[116.3, 39.95], [116.35, 39.95], [116.35, 39.99], [116.3, 39.99]]] } }
    ] } }
})";

// "Lift" reaches past the building's north-east corner: 116.38 against 116.375 and 40.01 against
// 40.0. The rings do not repeat their first point at the end, as GeoJSON would.
const char kTrigger[] = R"({
  "Lobby": { "geofences": {
    "floorNumber": 0,
    "features": [
      { "properties": { "id": 1, "name": "Entrance", "descriptio": "Main entrance" },
        "geometry": { "coordinates": [[[116.25, 39.875], [116.26, 39.875], [116.26, 39.885], [116.25, 39.885]]] } }
    ] } },
  "Deck": { "geofences": {
    "floorNumber": 1,
    "features": [
      { "properties": { "id": 2, "name": "Lift", "descriptio": "Lift lobby" },
        "geometry": { "coordinates": [[[116.37, 39.99], [116.38, 39.99], [116.38, 40.01], [116.37, 40.01]]] } }
    ] } }
})";

// bleuuid and a two-number label together give a beacon id: AB81 with "1#2" is AB 81 00 01 00 02
// on the map's first floor. Check point 1 has coordinates far outside the building, although its
// beacon lies within it.
const char kCheckPoints[] = R"([
  { "ID": 1, "bleuuid": "AB81", "EMarkLabelCode": "1#2", "Floor": "1F", "WorkPosition": "Gate A",
    "Location": "north", "isCenterPoint": 1, "emarkLng": 1.5, "emarkLat": 2.5, "other": [1, 2] },
  { "ID": 2, "bleuuid": "AB81", "EMarkLabelCode": "1#3", "Floor": "2F", "WorkPosition": "Gate B",
    "emarkLng": 116.3, "emarkLat": 39.95 },
  { "ID": 3, "bleuuid": "AB81", "EMarkLabelCode": "9#9", "WorkPosition": "Desk",
    "emarkLng": 116.26, "emarkLat": 39.88 },
  { "ID": 4, "EMarkLabelCode": "10#20#30", "WorkPosition": "Kiosk", "isCenterPoint": 2 }
])";

} // namespace

BuildingJsonFixture BuildingJsonFixture::Default()
{
    BuildingJsonFixture f;
    f.deviceConfig = kDeviceConfig;
    f.checkPoints = kCheckPoints;
    f.configRegion = kConfigRegion;
    f.trigger = kTrigger;
    return f;
}

void BuildingJsonFixture::WriteFiles(const std::string& buildingDir) const
{
    // The table refers to the member strings without copying them, which holds because it lives
    // only during this call.
    const struct {
        const char* name;
        const std::string& text;
    } files[] = {
        {"device_config.json", deviceConfig},
        {"check_points.json", checkPoints},
        {"config_region.json", configRegion},
        {"trigger.json", trigger},
    };
    for (const auto& file : files) {
        // Skipping a file does not delete one already in the folder.
        if (!file.text.empty()) {
            WriteTextFile(buildingDir + "/" + file.name, file.text);
        }
    }
}

} // namespace sitepos_test
