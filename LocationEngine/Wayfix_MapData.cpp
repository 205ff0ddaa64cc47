#include "LocationEngine/Wayfix_MapData.h"

#include <iterator>

#include "LocationEngine/Wayfix_BeaconPSFDataReader.h"
#include "LocationEngine/Wayfix_CheckPoint.h"
#include "LocationEngine/Wayfix_ConfigOptions.h"
#include "LocationEngine/Wayfix_DebugTrace.h"
#include "LocationEngine/Wayfix_FingerprintDataReader.h"
#include "LocationEngine/Wayfix_FingerprintDataSet.h"
#include "LocationEngine/Wayfix_Geofence.h"
#include "LocationEngine/Wayfix_JsonConfigReader.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_SensorEvents.h"
#include "LocationEngine/Wayfix_TargetState.h"

namespace tarvo {

MapData::MapData()
{
    m_extensionName = "Map";
}

MapData::~MapData()
{
    // Whoever destroys the map data has no engine left that points into it.
    SafeDeleteSetNull(m_regions);
    SafeDeleteSetNull(m_triggers);
    SafeDeleteSetNull(m_checkPoints);
    SafeDeleteSetNull(m_fingerprintData);
    FreeRetired();
}

bool MapData::IsValidBuildingId(const std::string& id)
{
    if (id.empty() || id == "." || id == "..") {
        return false;
    }
    return id.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

int MapData::Launch(IConfigOptions* options)
{
    if (options == nullptr) {
        return 1;
    }
    const std::string buildingId = options->GetOptionAsText("bdid");
    const std::string resDir = options->GetOptionAsText("resDir");
    const bool crypt = options->GetOptionAsText("isCryptData") == "true";
    const bool fingerprintMode = options->GetOptionAsText("zonalType") == "ble_fp";
    // The id becomes part of every path below: anything but one plain
    // directory name could reach files outside the resource directory.
    if (!IsValidBuildingId(buildingId)) {
        return 1;
    }
    m_buildingId = buildingId;

    if (fingerprintMode) {
        const std::string path = resDir + "/" + buildingId + "/" + "btrssData.fpt";
        BTRssData* data = nullptr;
        std::vector<MapBuilding> buildings;
        const bool loaded = BTRssDataBinaryParser::Load(path, &data, buildings);
        if (m_fingerprintData != nullptr) {
            m_retiredFingerprintData.push_back(m_fingerprintData);
        }
        m_fingerprintData = data;
        if (loaded) {
            AppendBuildings(buildings);
        }
    } else {
        // No separator between the directory and the id here, unlike the other paths.
        const std::string path = resDir + buildingId + "/" + buildingId + (crypt ? ".psb" : ".psf");
        std::vector<MapBuilding> buildings;
        if (BeaconPSFDataReader::Load(path, buildings, crypt) == 0) {
            AppendBuildings(buildings);
        }
        DebugTrace("1best_rssi=%d", Singleton<LocationConfig>::Instance()->MIN_BLE_SCAN_RSSI);
    }

    const std::string osName = options->GetOptionAsText("osName");
    const std::string deviceName = options->GetOptionAsText("deviceName");
    GeofenceJsonFilter filter(buildingId.c_str(), osName.c_str(), deviceName.c_str());
    const std::string dir = resDir + "/" + buildingId + "/";

    filter.ParseDeviceConfig((dir + "device_config.json").c_str());

    CheckPointManager* checkPoints = filter.ParseCheckPointsFromFile((dir + "check_points.json").c_str());
    if (m_checkPoints != nullptr) {
        m_retiredCheckPoints.push_back(m_checkPoints);
    }
    m_checkPoints = checkPoints;

    ReplaceRegions(m_regions, filter.ParseFromFile((dir + "config_region.json").c_str()));
    ReplaceRegions(m_triggers, filter.ParseFromFile((dir + "trigger.json").c_str()));
    return 0;
}

int MapData::Shutdown()
{
    m_buildings.clear();
    m_beaconIndexValid = false;
    DropRegions();
    // Nothing of the framework's points into the map any more; the next
    // Launch attaches again.
    m_framework = nullptr;
    return 0;
}

int MapData::Finalize()
{
    MapData::Shutdown();
    // The engine finalizes its extensions after it has stopped delivering
    // events, and destroys them right after: nothing reads the replaced data
    // any more, and the framework pointer would soon dangle.
    FreeRetired();
    return 0;
}

MapData* MapData::SharedFor(ILocalizationFramework* framework)
{
    MapData* map = Singleton<MapData>::Ptr();
    if (framework != nullptr) {
        map->AttachFramework(framework);
    }
    return map;
}

void MapData::AttachFramework(ILocalizationFramework* framework)
{
    m_framework = framework;
}

void MapData::DetachFramework(const ILocalizationFramework* framework)
{
    if (framework != nullptr && m_framework == framework) {
        m_framework = nullptr;
    }
}

int MapData::GetBuildingCount()
{
    return static_cast<int>(m_buildings.size());
}

const MapBuilding* MapData::GetBuildingConst(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_buildings.size())) {
        return nullptr;
    }
    return &m_buildings[static_cast<size_t>(index)];
}

MapBuilding* MapData::GetBuilding(int index)
{
    if (index < 0 || index >= GetBuildingCount()) {
        return nullptr;
    }
    m_beaconIndexValid = false;
    return &m_buildings[static_cast<size_t>(index)];
}

const std::vector<MapBeacon*>* MapData::FindBeacons(const std::string& id)
{
    if (!m_beaconIndexValid) {
        m_beaconIndex.clear();
        for (MapBuilding& building : m_buildings) {
            for (MapFloor& floor : building.m_floors) {
                for (MapDataSetTempl<MapBeacon>& set : floor.m_beaconSets) {
                    for (MapBeacon& beacon : set.m_items) {
                        m_beaconIndex[beacon.m_id].push_back(&beacon);
                    }
                }
            }
        }
        m_beaconIndexValid = true;
    }
    const auto found = m_beaconIndex.find(id);
    return found == m_beaconIndex.end() ? nullptr : &found->second;
}

void MapData::AppendBuildings(std::vector<MapBuilding>& buildings)
{
    m_buildings.insert(m_buildings.end(), std::make_move_iterator(buildings.begin()),
                       std::make_move_iterator(buildings.end()));
    m_beaconIndexValid = false;  // the vector may have moved
}

void MapData::DropRegions()
{
    ReplaceRegions(m_regions, nullptr);
    ReplaceRegions(m_triggers, nullptr);
}

void MapData::ReplaceRegions(GeofenceBuildingObject*& slot, GeofenceBuildingObject* replacement)
{
    if (slot != nullptr) {
        // The target state points into these regions; it must not keep the pointers.
        ILocalizationTargetState* state = m_framework != nullptr ? m_framework->GetCurrentTargetState() : nullptr;
        if (state != nullptr) {
            state->ForgetGeofences(slot);
        }
        delete slot;
    }
    slot = replacement;
}

void MapData::FreeRetired()
{
    for (CheckPointManager*& checkPoints : m_retiredCheckPoints) {
        SafeDeleteSetNull(checkPoints);
    }
    m_retiredCheckPoints.clear();
    for (BTRssData*& data : m_retiredFingerprintData) {
        SafeDeleteSetNull(data);
    }
    m_retiredFingerprintData.clear();
}

} // namespace tarvo
