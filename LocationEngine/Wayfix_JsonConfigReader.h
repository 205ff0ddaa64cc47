#ifndef WAYFIX_JSONCONFIGREADER_H
#define WAYFIX_JSONCONFIGREADER_H

#include <cstdint>
#include <map>
#include <string>

#include "Utility/TarvoUtility_Object.h"

namespace Json {
class Value;
}

namespace tarvo {

class CheckPoint;
class CheckPointManager;
class ConfigDataObject;
class Geofence;
class GeofenceBuildingObject;
class GeofenceFloorObject;

// A named parameter set of a building or region configuration; owns its record.
class GeofenceConfigObject : public Object {
public:
    GeofenceConfigObject() = default;
    GeofenceConfigObject(const GeofenceConfigObject&) = delete;
    GeofenceConfigObject& operator=(const GeofenceConfigObject&) = delete;
    ~GeofenceConfigObject() override;

    // A copy with its own record.
    GeofenceConfigObject* Clone() const;

    int32_t m_configId = 0;           // "config_id"
    std::string m_configName;         // "config_name"
    std::string m_configDesc;         // "config_desc"
    std::string m_osName;             // name of the member that matched the OS name
    ConfigDataObject* m_config = nullptr;  // null until a model is resolved
};

// Configurations read so far; owns everything it points to.
class ConfigSet {
public:
    ConfigSet() = default;
    ConfigSet(const ConfigSet&) = delete;
    ConfigSet& operator=(const ConfigSet&) = delete;
    ~ConfigSet();

    // A deep copy (the unused check-point map stays empty).
    ConfigSet* Clone() const;

    GeofenceConfigObject* m_buildingConfig = nullptr;          // "buildingConfigSet"
    std::map<std::string, ConfigDataObject*> m_deviceConfigs;  // by device model name
    std::map<int, GeofenceConfigObject*> m_regionConfigs;      // "geofenceConfigSet" by config id
    std::map<std::string, CheckPoint*> m_checkPoints;          // nothing fills it
};

// Reads a building's JSON files: device models, regions, triggers and check
// points. Lives for one launch. A file that cannot be read whole (missing,
// not JSON, or holding a value that cannot be converted) has no effect at all:
// neither the configurations held here nor the global record change.
class GeofenceJsonFilter {
public:
    GeofenceJsonFilter(const char* buildingId, const char* osName, const char* deviceName);
    GeofenceJsonFilter(const GeofenceJsonFilter&) = delete;
    GeofenceJsonFilter& operator=(const GeofenceJsonFilter&) = delete;
    ~GeofenceJsonFilter();

    // Reads the device models (and any building or region configuration) into
    // this filter. Always null: the result lives here.
    GeofenceBuildingObject* ParseDeviceConfig(const char* path);
    // A new region tree (the caller owns it), or null.
    GeofenceBuildingObject* ParseFromFile(const char* path);
    // A new check-point map (the caller owns it), or null. Positions come from
    // the loaded map, so the map must be loaded first.
    CheckPointManager* ParseCheckPointsFromFile(const char* path);

    // The same over a document in memory (size bytes, no terminator needed).
    GeofenceBuildingObject* ParseDeviceConfigFromMemory(const char* bytes, int size);
    GeofenceBuildingObject* ParseFromMemory(const char* bytes, int size);
    CheckPointManager* ParseCheckPointsFromMemory(const char* bytes, int size);

    // A new record with the defaults, overlaid with the keys of every root
    // member named like the device; null when the text cannot be read.
    ConfigDataObject* ParseBuildingConfigFromString(const char* text);
    // The record of the region configuration with id -1, or null.
    ConfigDataObject* getDefaultConfig();

    ConfigSet* GetConfigSet() { return m_configSet; }

protected:
    // Every step takes the value, a name, the object to fill and a depth that none uses.
    void ParseBuildingObject(const Json::Value& value, const std::string& name, GeofenceBuildingObject* building,
                             int depth);
    void ParseConfigSet(const Json::Value& value, const std::string& name, ConfigSet* set, int depth);
    void ParseDeviceConfigSetObject(const Json::Value& value, const std::string& name, ConfigSet* set, int depth);
    void ParseBuildingConfigSet(const Json::Value& value, const std::string& name, ConfigSet* set, int depth);
    void ParseGeofenceConfigSet(const Json::Value& value, const std::string& name, ConfigSet* set, int depth);
    void ParseGeofenceConfigObject(const Json::Value& value, const std::string& name, GeofenceConfigObject* config,
                                   int depth);
    void ParseConfigModel(const Json::Value& value, const std::string& name, ConfigDataObject* record, int depth);
    void ParseGeofenceConfigOS(const Json::Value& value, const std::string& name, GeofenceConfigObject* config,
                               int depth);
    void ParseBuildingObjectData(const Json::Value& value, const std::string& name, GeofenceBuildingObject* building,
                                 int depth);
    void ParseFloorObject(const Json::Value& value, const std::string& name, GeofenceBuildingObject* building,
                          int depth);
    void ParseGeofences(const Json::Value& value, const std::string& name, GeofenceFloorObject* floor, int depth);
    void ParseGeofence(const Json::Value& value, const std::string& name, GeofenceFloorObject* floor, int depth);
    void ParseGeofenceAttribute(const Json::Value& value, const std::string& name, Geofence* geofence, int depth);
    void ParseGeofenceGeometry(const Json::Value& value, const std::string& name, Geofence* geofence, int depth);
    void ParsePolygon(const Json::Value& value, const std::string& name, Geofence* geofence, int depth);

    void ParseCheckPoints(const Json::Value& value, const std::string& name, CheckPointManager* manager, int depth);
    void ParseCheckPointObject(const Json::Value& value, const std::string& name, CheckPoint* checkPoint, int depth);

    // Reads a configuration document into copies of the configurations and
    // of the global record, and commits both only when the whole document
    // was read; building receives the regions (null for the device file).
    bool ReadConfigDocument(const char* bytes, int size, GeofenceBuildingObject* building);

    ConfigSet* m_configSet;
    std::string m_osName;
    std::string m_deviceName;

    // During one document: the working copy of the global record, and
    // whether a value was found that cannot be read.
    ConfigDataObject* m_global = nullptr;
    bool m_unreadable = false;
};

} // namespace tarvo

#endif
