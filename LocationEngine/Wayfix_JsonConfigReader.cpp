/*
 * Reads JSON configuration into parameter records, a building's floors and regions, and the global
 * LocationConfig. The file entry points load the text and hand it to the memory ones.
 * ReadConfigDocument parses into clones of the config set and the global record, which take effect
 * only if the whole document was readable. Within a document the config set comes first, because
 * floors and regions copy their parameters from it: a floor starts from the global record, a
 * region from its floor's. The config set lives on in the filter, so later documents build on
 * earlier ones.
 */
#include "LocationEngine/Wayfix_JsonConfigReader.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <memory>

#include <json/json.h>

#include "LocationEngine/Wayfix_CheckPoint.h"
#include "LocationEngine/Wayfix_Geofence.h"
#include "LocationEngine/Wayfix_JsonParse.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "Utility/TarvoUtility_StringHelper.h"

namespace tarvo {

namespace {

const char kConfigSet[] = "configSet";

} // namespace

// ---- configuration records

GeofenceConfigObject::~GeofenceConfigObject()
{
    SafeDeleteSetNull(m_config);
}

GeofenceConfigObject* GeofenceConfigObject::Clone() const
{
    GeofenceConfigObject* copy = new GeofenceConfigObject();
    if (copy == nullptr) {
        return nullptr;
    }
    copy->m_kind = m_kind;
    copy->m_guid = m_guid;
    copy->m_name = m_name;
    copy->m_configId = m_configId;
    copy->m_configName = m_configName;
    copy->m_configDesc = m_configDesc;
    copy->m_osName = m_osName;
    // A failed record clone drops the whole copy, so a caller never gets one that silently lacks
    // its parameters.
    if (m_config != nullptr) {
        copy->m_config = m_config->Clone();
        if (copy->m_config == nullptr) {
            delete copy;
            return nullptr;
        }
    }
    return copy;
}

ConfigSet::~ConfigSet()
{
    SafeDeleteSetNull(m_buildingConfig);
    for (auto& entry : m_deviceConfigs) {
        SafeDeleteSetNull(entry.second);
    }
    for (auto& entry : m_regionConfigs) {
        SafeDeleteSetNull(entry.second);
    }
    for (auto& entry : m_checkPoints) {
        SafeDeleteSetNull(entry.second);
    }
}

ConfigSet* ConfigSet::Clone() const
{
    // unique_ptr frees the half-built set on the early returns below.
    std::unique_ptr<ConfigSet> copy(new ConfigSet());
    if (!copy) {
        return nullptr;
    }
    if (m_buildingConfig != nullptr) {
        copy->m_buildingConfig = m_buildingConfig->Clone();
        if (copy->m_buildingConfig == nullptr) {
            return nullptr;
        }
    }
    for (const auto& entry : m_deviceConfigs) {
        // A null entry is copied as null under its key; null from a non-null entry means that the
        // clone failed.
        ConfigDataObject* record = entry.second != nullptr ? entry.second->Clone() : nullptr;
        if (entry.second != nullptr && record == nullptr) {
            return nullptr;
        }
        copy->m_deviceConfigs[entry.first] = record;
    }
    for (const auto& entry : m_regionConfigs) {
        GeofenceConfigObject* config = entry.second != nullptr ? entry.second->Clone() : nullptr;
        if (entry.second != nullptr && config == nullptr) {
            return nullptr;
        }
        copy->m_regionConfigs[entry.first] = config;
    }
    return copy.release();
}

// ---- the filter

GeofenceJsonFilter::GeofenceJsonFilter(const char* buildingId, const char* osName, const char* deviceName)
    : m_configSet(new ConfigSet()), m_osName(osName != nullptr ? osName : ""),
      m_deviceName(deviceName != nullptr ? deviceName : "")
{
    (void)buildingId;
}

GeofenceJsonFilter::~GeofenceJsonFilter()
{
    SafeDeleteSetNull(m_configSet);
}

// Returns null on success too: the result is the changed config set and global configuration, not
// an object.
GeofenceBuildingObject* GeofenceJsonFilter::ParseDeviceConfig(const char* path)
{
    std::string bytes;
    if (LoadJsonText(path, bytes)) {
        ParseDeviceConfigFromMemory(bytes.data(), static_cast<int>(bytes.size()));
    }
    return nullptr;
}

// The caller owns the returned building; null means that the text could not be loaded or the
// document was rejected.
GeofenceBuildingObject* GeofenceJsonFilter::ParseFromFile(const char* path)
{
    std::string bytes;
    if (!LoadJsonText(path, bytes)) {
        return nullptr;
    }
    return ParseFromMemory(bytes.data(), static_cast<int>(bytes.size()));
}

CheckPointManager* GeofenceJsonFilter::ParseCheckPointsFromFile(const char* path)
{
    std::string bytes;
    if (!LoadJsonText(path, bytes)) {
        return nullptr;
    }
    return ParseCheckPointsFromMemory(bytes.data(), static_cast<int>(bytes.size()));
}

GeofenceBuildingObject* GeofenceJsonFilter::ParseDeviceConfigFromMemory(const char* bytes, int size)
{
    // The null building selects the config-only path, and the success flag is dropped, so the
    // caller gets null either way.
    ReadConfigDocument(bytes, size, nullptr);
    return nullptr;
}

GeofenceBuildingObject* GeofenceJsonFilter::ParseFromMemory(const char* bytes, int size)
{
    GeofenceBuildingObject* building = new GeofenceBuildingObject();
    if (building == nullptr) {
        return nullptr;
    }
    // Deleting the building also frees the floors and regions that were added before the failure.
    if (!ReadConfigDocument(bytes, size, building)) {
        delete building;
        return nullptr;
    }
    return building;
}

// All or nothing: the parse methods write through m_configSet and m_global, which point to clones
// meanwhile. On success the working set replaces the old one and the global values go into the
// LocationConfig singleton; on failure both stay as they were.
bool GeofenceJsonFilter::ReadConfigDocument(const char* bytes, int size, GeofenceBuildingObject* building)
{
    Json::Value root;
    if (m_configSet == nullptr || !ParseJsonDocument(bytes, size, root)) {
        return false;
    }
    // Only a building needs an object at the root. Without one, a root of another type changes
    // nothing and counts as success.
    if (building != nullptr && !root.isObject()) {
        return false;
    }

    LocationConfig* global = Singleton<LocationConfig>::Instance();
    ConfigSet* committed = m_configSet;
    ConfigSet* working = committed->Clone();
    ConfigDataObject* workingGlobal = global->Clone();
    if (working == nullptr || workingGlobal == nullptr) {
        delete working;
        delete workingGlobal;
        return false;
    }

    m_configSet = working;
    m_global = workingGlobal;
    m_unreadable = false;
    // jsoncpp throws on values it cannot convert (text read as a number, a
    // container read as a scalar): the document then counts as unreadable.
    try {
        if (building != nullptr) {
            ParseBuildingObject(root, std::string(), building, 0);
        } else if (root.isObject()) {
            // On a non-const Json::Value, [] adds a null member for a missing key, so isNull
            // covers both absent and null.
            const Json::Value& set = root[kConfigSet];
            if (!set.isNull()) {
                ParseConfigSet(set, kConfigSet, m_configSet, 1);
            }
        }
    } catch (...) {
        m_unreadable = true;
    }

    const bool ok = !m_unreadable;
    if (ok) {
        // The old set dies here, and with it any record that getDefaultConfig returned earlier.
        // The singleton keeps its address and only takes new values.
        delete committed;
        global->CopyFrom(workingGlobal);
    } else {
        m_configSet = committed;
        delete working;
    }
    // The clone is deleted on both paths and m_global is null between reads, so a parse method
    // that uses m_global must run inside a read.
    delete workingGlobal;
    m_global = nullptr;
    m_unreadable = false;
    return ok;
}

void GeofenceJsonFilter::ParseBuildingObject(const Json::Value& value, const std::string& name,
                                             GeofenceBuildingObject* building, int depth)
{
    (void)name;
    if (!value.isObject()) {
        return;
    }
    // The configuration comes first: floors copy the records it sets up.
    for (Json::Value::const_iterator it = value.begin(); it != value.end(); ++it) {
        const std::string member = it.name();
        if (member == kConfigSet) {
            ParseConfigSet(*it, member, m_configSet, depth + 1);
        }
    }
    // A second pass is needed because members come in key order: in a single pass a floor called
    // B1 would be read before configSet and miss its records.
    for (Json::Value::const_iterator it = value.begin(); it != value.end(); ++it) {
        const std::string member = it.name();
        if (member != kConfigSet && it->isObject()) {
            ParseBuildingObjectData(*it, member, building, depth + 1);
        }
    }
    std::sort(building->m_floors.begin(), building->m_floors.end(),
              [](const GeofenceFloorObject* a, const GeofenceFloorObject* b) {
                  return a->m_floorNumber < b->m_floorNumber;
              });
}

void GeofenceJsonFilter::ParseConfigSet(const Json::Value& value, const std::string& name, ConfigSet* set, int depth)
{
    (void)name;
    if (!value.isObject()) {
        return;
    }
    // A missing or null deviceConfigSet skips the building and region sections too.
    const Json::Value& devices = value["deviceConfigSet"];
    if (devices.isNull()) {
        return;
    }
    ParseDeviceConfigSetObject(devices, "deviceConfigSet", set, depth + 1);

    // The order matters: building and region entries look up the models filled in above, and the
    // building entry updates m_global, which region entries fall back on.
    const Json::Value& buildingConfig = value["buildingConfigSet"];
    if (!buildingConfig.isNull()) {
        ParseBuildingConfigSet(buildingConfig, "buildingConfigSet", set, depth + 1);
    }
    const Json::Value& regionConfigs = value["geofenceConfigSet"];
    if (!regionConfigs.isNull() && regionConfigs.isArray()) {
        ParseGeofenceConfigSet(regionConfigs, "geofenceConfigSet", set, depth + 1);
    }
}

void GeofenceJsonFilter::ParseDeviceConfigSetObject(const Json::Value& value, const std::string& name, ConfigSet* set,
                                                    int depth)
{
    (void)name;
    if (!value.isObject()) {
        return;
    }
    for (Json::Value::const_iterator it = value.begin(); it != value.end(); ++it) {
        const std::string model = it.name();
        // Starts from the global values, so a key the model leaves out keeps its global setting.
        std::unique_ptr<ConfigDataObject> record(m_global->Clone());
        if (!record) {
            m_unreadable = true;
            return;
        }
        // Parsed even if the model is already known, so an unreadable value still rejects the
        // document. Keys within one object are unique, so a known model comes from an earlier
        // document, and its record stays.
        ParseConfigModel(*it, model, record.get(), depth + 1);
        // The first definition of a model wins.
        if (set->m_deviceConfigs.find(model) == set->m_deviceConfigs.end()) {
            set->m_deviceConfigs[model] = record.release();
        }
    }
}

void GeofenceJsonFilter::ParseBuildingConfigSet(const Json::Value& value, const std::string& name, ConfigSet* set,
                                                int depth)
{
    if (value.isObject()) {
        GeofenceConfigObject* config = new GeofenceConfigObject();
        if (config == nullptr) {
            m_unreadable = true;
            return;
        }
        // Unlike device models, the newest building entry replaces the old one. The set owns it
        // before parsing starts, so an exception leaks nothing.
        SafeDeleteSetNull(set->m_buildingConfig);
        set->m_buildingConfig = config;
        ParseGeofenceConfigObject(value, name, config, depth + 1);
    }
    // Runs even if value is no object, so a building record from an earlier document is applied
    // again. The values reach the floors through m_global, and the singleton on commit.
    if (set->m_buildingConfig != nullptr && set->m_buildingConfig->m_config != nullptr) {
        m_global->CopyFrom(set->m_buildingConfig->m_config);
    }
}

void GeofenceJsonFilter::ParseGeofenceConfigSet(const Json::Value& value, const std::string& name, ConfigSet* set,
                                                int depth)
{
    (void)name;
    if (!value.isArray()) {
        return;
    }
    for (Json::Value::const_iterator it = value.begin(); it != value.end(); ++it) {
        std::unique_ptr<GeofenceConfigObject> config(new GeofenceConfigObject());
        if (!config) {
            m_unreadable = true;
            return;
        }
        ParseGeofenceConfigObject(*it, std::string(), config.get(), depth + 1);
        // The first configuration with an id wins.
        if (set->m_regionConfigs.find(config->m_configId) == set->m_regionConfigs.end()) {
            // The id is read before release(): in a single statement the right side could be
            // evaluated first and leave config null.
            const int id = config->m_configId;
            set->m_regionConfigs[id] = config.release();
        }
    }
}

void GeofenceJsonFilter::ParseGeofenceConfigObject(const Json::Value& value, const std::string& name,
                                                   GeofenceConfigObject* config, int depth)
{
    (void)name;
    if (!value.isObject()) {
        return;
    }
    for (Json::Value::const_iterator it = value.begin(); it != value.end(); ++it) {
        const std::string member = it.name();
        if (member == "config_id") {
            config->m_configId = it->asInt();
        } else if (member == "config_name") {
            config->m_configName = it->asString();
        } else if (member == "config_desc") {
            config->m_configDesc = it->asString();
        } else if (member == m_osName) {
            // Of the per-system members only the one named by m_osName is read. Without it
            // m_config stays null, and floors and regions that refer to this id keep the
            // parameters they have.
            config->m_osName = member;
            ParseGeofenceConfigOS(*it, member, config, depth + 1);
        }
    }
}

void GeofenceJsonFilter::ParseGeofenceConfigOS(const Json::Value& value, const std::string& name,
                                               GeofenceConfigObject* config, int depth)
{
    (void)name;
    (void)depth;
    if (!value.isObject()) {
        return;
    }
    // The value maps device names to model names. With {"default": "base", "phoneA": "tuned"},
    // device phoneA gets tuned and any other gets base.
    std::string model = "default";
    if (value.isMember("default")) {
        model = value["default"].asString();
    }
    if (value.isMember(m_deviceName)) {
        model = value[m_deviceName].asString();
    }

    // An unknown model falls back to the global record, so an entry for this system yields
    // parameters in either case.
    std::map<std::string, ConfigDataObject*>::iterator found = m_configSet->m_deviceConfigs.find(model);
    ConfigDataObject* source =
        found != m_configSet->m_deviceConfigs.end() && found->second != nullptr ? found->second : m_global;
    // Cloned because the entry deletes its own record; sharing the device's would free it twice.
    ConfigDataObject* record = source->Clone();
    if (record == nullptr) {
        m_unreadable = true;
        return;
    }
    SafeDeleteSetNull(config->m_config);
    config->m_config = record;
}

// Keys not listed here are ignored, and fields without a key keep the value the caller put in the
// record. A value that cannot be converted throws, and the entry points then reject the document.
void GeofenceJsonFilter::ParseConfigModel(const Json::Value& value, const std::string& name, ConfigDataObject* record,
                                          int depth)
{
    (void)depth;
    if (!value.isObject()) {
        return;
    }
    for (Json::Value::const_iterator it = value.begin(); it != value.end(); ++it) {
        record->CONFIG_MODEL_NAME = name;
        const std::string key = it.name();
        const Json::Value& v = *it;
        if (key == "SMOOTH_NEAR") {
            // Goes through float before widening, so 0.1 is stored as about 0.1000000015.
            record->SMOOTH_NEAR = static_cast<double>(v.asFloat());
        } else if (key == "SMOOTH_FAR") {
            record->SMOOTH_FAR = static_cast<double>(v.asFloat());
        } else if (key == "MIN_BLE_SCAN_RSSI") {
            record->MIN_BLE_SCAN_RSSI = v.asInt();
        } else if (key == "HASGEOFENCE") {
            // Only 1 turns this on; 2 reads as false. GEOFENCE_COLLIDE below takes any non-zero
            // number as true.
            record->HASGEOFENCE = v.asInt() == 1;
        } else if (key == "BLE_KALMAN_RESET_RSSI") {
            record->BLE_KALMAN_RESET_RSSI = v.asInt();
        } else if (key == "KALMAN_RESET_FREQ") {
            record->KALMAN_RESET_FREQ = v.asInt();
        } else if (key == "NEARBY_DISTANCE") {
            // asInt drops the fraction: 2.7 is stored as 2.0.
            record->NEARBY_DISTANCE = static_cast<double>(v.asInt());
        } else if (key == "BLE_MAX_DIS") {
            record->BLE_MAX_DIS = v.asInt();
        } else if (key == "USEPDR") {
            record->USEPDR = v.asInt() == 1;
        } else if (key == "STEPLENGTH") {
            record->STEPLENGTH = v.asFloat();
        } else if (key == "LOCATION_ALGORITHM" || key == "LOCATION_ALGRITHM") {
            // Both spellings are accepted. Keys come in ascending order, so if both are present
            // LOCATION_ALGRITHM is read last and wins.
            record->LOCATION_ALGORITHM = v.asString();
        } else if (key == "GEOFENCE_COLLIDE") {
            record->GEOFENCE_COLLIDE = v.asBool();
        } else if (key == "NAVI_SNAP_LINE_SQ") {
            record->NAVI_SNAP_LINE_SQ = static_cast<double>(v.asFloat());
        } else if (key == "LOCATION_TIMEOUT_INTERVAL") {
            record->LOCATION_TIMEOUT_INTERVAL = v.asInt();
        } else if (key == "CHECKPOINT_TIMEOUT") {
            record->CHECKPOINT_TIMEOUT = v.asInt();
        }
    }
}

void GeofenceJsonFilter::ParseBuildingObjectData(const Json::Value& value, const std::string& name,
                                                 GeofenceBuildingObject* building, int depth)
{
    for (Json::Value::const_iterator it = value.begin(); it != value.end(); ++it) {
        if (it.name() == "geofences") {
            ParseFloorObject(*it, name, building, depth + 1);
        }
    }
}

void GeofenceJsonFilter::ParseFloorObject(const Json::Value& value, const std::string& name,
                                          GeofenceBuildingObject* building, int depth)
{
    if (!value.isObject()) {
        return;
    }
    GeofenceFloorObject* floor = new GeofenceFloorObject();
    if (floor == nullptr || floor->m_config == nullptr) {
        delete floor;
        m_unreadable = true;
        return;
    }
    floor->m_name = name;
    // Added before its members are read, so that after an exception the building still frees it.
    building->m_floors.push_back(floor);
    // This is the baseline; m_global already holds the building's values because configSet was
    // parsed first.
    floor->m_config->CopyFrom(m_global);

    // Member order puts "config_id" before "features": geofences copy the floor's final record.
    for (Json::Value::const_iterator it = value.begin(); it != value.end(); ++it) {
        const std::string member = it.name();
        if (member == "config_id") {
            // An unknown id is no error: the floor stays on the global values.
            std::map<int, GeofenceConfigObject*>::iterator found = m_configSet->m_regionConfigs.find(it->asInt());
            if (found != m_configSet->m_regionConfigs.end() && found->second != nullptr &&
                found->second->m_config != nullptr) {
                floor->m_config->CopyFrom(found->second->m_config);
            }
        } else if (member == "features") {
            if (it->isArray()) {
                ParseGeofences(*it, member, floor, depth + 1);
            }
        } else if (member == "floorNumber") {
            floor->m_floorNumber = it->asInt();
        }
    }
}

void GeofenceJsonFilter::ParseGeofences(const Json::Value& value, const std::string& name, GeofenceFloorObject* floor,
                                        int depth)
{
    (void)name;
    for (Json::Value::const_iterator it = value.begin(); it != value.end(); ++it) {
        if (it->isObject()) {
            ParseGeofence(*it, std::string(), floor, depth + 1);
        }
    }
}

void GeofenceJsonFilter::ParseGeofence(const Json::Value& value, const std::string& name, GeofenceFloorObject* floor,
                                       int depth)
{
    (void)name;
    if (!value.isObject()) {
        return;
    }
    Geofence* geofence = new Geofence();
    if (geofence == nullptr || geofence->m_config == nullptr) {
        delete geofence;
        m_unreadable = true;
        return;
    }
    // The floor's record is the baseline; a config_id among the properties may copy another record
    // over it.
    geofence->m_config->CopyFrom(floor->m_config);
    floor->m_geofences.push_back(geofence);

    for (Json::Value::const_iterator it = value.begin(); it != value.end(); ++it) {
        const std::string member = it.name();
        if (member == "geometry") {
            ParseGeofenceGeometry(*it, member, geofence, depth + 1);
        } else if (member == "properties") {
            ParseGeofenceAttribute(*it, member, geofence, depth + 1);
        }
    }
}

void GeofenceJsonFilter::ParseGeofenceAttribute(const Json::Value& value, const std::string& name, Geofence* geofence,
                                                int depth)
{
    (void)name;
    (void)depth;
    if (!value.isObject()) {
        return;
    }
    for (Json::Value::const_iterator it = value.begin(); it != value.end(); ++it) {
        std::string member = it.name();
        for (char& c : member) {
            // Keys match in any letter case. The cast to unsigned char keeps a byte above 127 from
            // turning into a huge wide value where char is signed.
            c = static_cast<char>(std::towlower(static_cast<wint_t>(static_cast<unsigned char>(c))));
        }
        if (member == "id") {
            // asString also accepts a number, so 12 and "12" give the same text to convert.
            geofence->m_id = StringHelper::ToInt32(it->asString().c_str());
        } else if (member == "type") {
            geofence->m_type = StringHelper::ToInt32(it->asString().c_str());
        } else if (member == "name") {
            geofence->m_name = it->asString();
        } else if (member == "descriptio") {
            geofence->m_description = it->asString();
        } else if (member == "ft_id") {
            geofence->m_featureId = it->asString();
        } else if (member == "config_id") {
            const int id = StringHelper::ToInt32(it->asString().c_str());
            std::map<int, GeofenceConfigObject*>::iterator found = m_configSet->m_regionConfigs.find(id);
            if (found != m_configSet->m_regionConfigs.end() && found->second != nullptr &&
                found->second->m_config != nullptr) {
                // Takes the place of the floor's values; with an unknown id the floor's copy
                // stays.
                geofence->m_config->CopyFrom(found->second->m_config);
            }
        }
    }
}

void GeofenceJsonFilter::ParseGeofenceGeometry(const Json::Value& value, const std::string& name, Geofence* geofence,
                                               int depth)
{
    (void)name;
    if (!value.isObject()) {
        return;
    }
    // Without an array here the polygon stays empty, and PointInPolygon then never puts a point
    // inside this region.
    const Json::Value& coordinates = value["coordinates"];
    if (coordinates.isArray()) {
        ParsePolygon(coordinates, "coordinates", geofence, depth + 1);
    }
}

void GeofenceJsonFilter::ParsePolygon(const Json::Value& value, const std::string& name, Geofence* geofence,
                                      int depth)
{
    (void)name;
    (void)depth;
    // All rings go into one vertex list, in arc-seconds. A ring that is no
    // container (a number, null) has no positions to visit and adds nothing.
    for (Json::Value::const_iterator ring = value.begin(); ring != value.end(); ++ring) {
        for (Json::Value::const_iterator position = ring->begin(); position != ring->end(); ++position) {
            if (!position->isArray() || position->size() < 2) {
                // One bad position rejects the whole document, not just this region; parsing runs
                // on until ReadConfigDocument checks the flag.
                m_unreadable = true;
                return;
            }
            // [12.5, 41.25] becomes (45000, 148500); a third number is ignored. The u suffix
            // matters, as a plain 0 could also mean a null key pointer.
            const double x = (*position)[0u].asDouble() * 3600.0;
            const double y = (*position)[1u].asDouble() * 3600.0;
            geofence->m_polygon.m_vertices.push_back(Vector2<double>(x, y));
        }
    }
}

// Works apart from the config set and the singleton: it starts from the constructor's defaults,
// and the caller owns the result. A readable document without this device yields pure defaults;
// null means no text, unreadable text or a value that cannot be converted.
ConfigDataObject* GeofenceJsonFilter::ParseBuildingConfigFromString(const char* text)
{
    Json::Value root;
    if (text == nullptr || !ParseJsonDocument(text, static_cast<int>(std::strlen(text)), root)) {
        return nullptr;
    }
    std::unique_ptr<ConfigDataObject> record(new ConfigDataObject());
    if (!record) {
        return nullptr;
    }
    try {
        if (root.isObject()) {
            for (Json::Value::const_iterator it = root.begin(); it != root.end(); ++it) {
                if (it.name() == m_deviceName) {
                    ParseConfigModel(*it, std::string(), record.get(), 1);
                }
            }
        }
    } catch (...) {
        return nullptr;
    }
    return record.release();
}

// The entry with id -1 serves as the default. The set still owns the record, so the pointer holds
// only until the next successful read; it is null when that entry had no part for this system.
ConfigDataObject* GeofenceJsonFilter::getDefaultConfig()
{
    if (m_configSet == nullptr) {
        return nullptr;
    }
    std::map<int, GeofenceConfigObject*>::iterator found = m_configSet->m_regionConfigs.find(-1);
    if (found == m_configSet->m_regionConfigs.end() || found->second == nullptr) {
        return nullptr;
    }
    return found->second->m_config;
}

} // namespace tarvo
