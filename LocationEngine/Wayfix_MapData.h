#ifndef WAYFIX_MAPDATA_H
#define WAYFIX_MAPDATA_H

#include <cstdint>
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
// Map beacons that share one id, in walk order (building, floor, set, item).
struct MapBeaconRun {
    MapBeacon* const* first = nullptr;
    MapBeacon* const* last = nullptr;

    MapBeacon* const* begin() const { return first; }
    MapBeacon* const* end() const { return last; }
    bool empty() const { return first == last; }
};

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

    // Map beacons with that id in walk order, empty when there is none: one
    // hash lookup in place of a walk of the map.
    MapBeaconRun FindBeacons(const std::string& id);
    // The same for an id of 12 upper-case hexadecimal digits given as its
    // 48-bit value (PackBeaconId).
    MapBeaconRun FindBeacons(uint64_t packedId);

    // True and the id's 48-bit value when id is 12 upper-case hexadecimal
    // digits; the map's ids normally are, and such ids are indexed by value.
    static bool PackBeaconId(const char* id, size_t length, uint64_t& packed);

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

    // The beacon index, built when buildings load and again at the first
    // lookup after a building was handed out for change. Ids of 12 hex
    // digits sit in an open-addressing table by value (a slot holds the
    // value with the top bit set, or 0 when free), each pointing at its run
    // of beacons; any other id is kept by text.
    struct IndexSlot {
        uint64_t key = 0;
        uint32_t first = 0;
        uint32_t count = 0;
    };
    void BuildBeaconIndex();
    const IndexSlot* FindSlot(uint64_t packedId) const;

    std::vector<IndexSlot> m_indexSlots;                                      // power-of-two size
    std::vector<MapBeacon*> m_indexedBeacons;                                 // runs, into m_buildings
    std::unordered_map<std::string, std::vector<MapBeacon*>> m_otherBeacons;  // ids that are not 12 hex digits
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
