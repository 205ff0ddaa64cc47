#ifndef WAYFIX_MAPDATA_H
#define WAYFIX_MAPDATA_H

#include <string>
#include <unordered_map>
#include <vector>

#include "LocationEngine/Wayfix_Extension.h"
#include "LocationEngine/Wayfix_MapModel.h"

namespace tarvo {

class BTRssData;
class CheckPointManager;
class GeofenceBuildingObject;

// Everything known about the current building. Reached as
// Singleton<MapData>::Ptr(); the positioning evaluations forward their
// Launch, Shutdown and Finalize to it.
//
// The target state keeps pointers into the regions and triggers: the engine
// and every evaluation attach their framework before Launch so that those
// pointers can be dropped before the regions are deleted, and the link is
// cut at Shutdown, at Finalize and when that framework goes away.
class MapData : public LocalizationExtensionImpl<SharedObjectImpl<ILocalizationExtension>> {
public:
    MapData();
    MapData(const MapData&) = delete;
    MapData& operator=(const MapData&) = delete;
    ~MapData() override;

    // Loads the building named by the option "bdid" from "resDir". 1 when
    // options is null or the building id is not a single path component
    // (nothing is loaded then); otherwise 0, whatever was found.
    int Launch(IConfigOptions* options) override;
    // Both drop the buildings, regions and triggers; check points, the
    // fingerprint data and the building id stay.
    int Shutdown() override;
    int Finalize() override;

    // The framework whose target state points into the regions; the last
    // one attached wins. Detach forgets it only when it is that framework.
    void AttachFramework(ILocalizationFramework* framework);
    void DetachFramework(const ILocalizationFramework* framework);
    ILocalizationFramework* GetAttachedFramework() const { return m_framework; }
    // The singleton, with framework attached when it is not null: what every
    // evaluation calls before it forwards a life-cycle step.
    static MapData* SharedFor(ILocalizationFramework* framework);

    int GetBuildingCount();
    // The caller may change the building: the beacon index is rebuilt at its next use.
    MapBuilding* GetBuilding(int index);
    // For readers: leaves the beacon index and the vectors FindBeacons returned valid.
    const MapBuilding* GetBuildingConst(int index) const;

    // Map beacons with that id in walk order (building, floor, set, item), or
    // null when there is none: one hash lookup in place of a walk of the map.
    const std::vector<MapBeacon*>* FindBeacons(const std::string& id);

    GeofenceBuildingObject* GetRegions() { return m_regions; }
    GeofenceBuildingObject* GetTriggers() { return m_triggers; }
    CheckPointManager* GetCheckPoints() { return m_checkPoints; }
    BTRssData* GetFingerprintData() { return m_fingerprintData; }
    const std::string& GetBuildingId() const { return m_buildingId; }

    // A building id is pasted into file paths: it must name one directory
    // entry of the resource directory and nothing else.
    static bool IsValidBuildingId(const std::string& id);

protected:
    // Moves freshly read buildings in after the loaded ones.
    void AppendBuildings(std::vector<MapBuilding>& buildings);
    void DropRegions();
    void ReplaceRegions(GeofenceBuildingObject*& slot, GeofenceBuildingObject* replacement);
    void FreeRetired();

    std::vector<MapBuilding> m_buildings;
    std::vector<std::string> m_names;  // kept for layout; nothing uses it
    GeofenceBuildingObject* m_regions = nullptr;   // owned; "config_region.json"
    GeofenceBuildingObject* m_triggers = nullptr;  // owned; "trigger.json"
    CheckPointManager* m_checkPoints = nullptr;    // owned; "check_points.json"
    BTRssData* m_fingerprintData = nullptr;        // owned; "ble_fp" mode only
    std::string m_buildingId;

    std::unordered_map<std::string, std::vector<MapBeacon*>> m_beaconIndex;  // into m_buildings
    bool m_beaconIndexValid = false;

    // Replaced check points and fingerprint data sets. Evaluations of the
    // running engine (also ones displaced by a second engine launch, which
    // still receive scans) may point into them, so they live until Finalize,
    // when the engine has stopped delivering events.
    std::vector<CheckPointManager*> m_retiredCheckPoints;
    std::vector<BTRssData*> m_retiredFingerprintData;
};

} // namespace tarvo

#endif
