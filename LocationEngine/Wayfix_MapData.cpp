/*
 * Loads the data of one building from its resource folder and finds beacons by id through a hash
 * index. Launch reads the options, then the beacon or fingerprint file, then check points and
 * regions. The index holds raw pointers into the building list, so a change to that list marks it
 * stale and the next lookup rebuilds it. Replaced regions are deleted at once, after the target
 * state has dropped them; replaced check points and fingerprint data are set aside until Finalize
 * or destruction, since readers may still hold them.
 */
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
    // The explicit length 3 puts the NUL itself into the searched set; built from the bare
    // literal, the string would end before it. An id with a NUL inside would be cut short wherever
    // the path is passed on as a C string.
    return id.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// The building's folder, "<resDir>/<id>/", with one separator between the
// two whether or not resDir ends with one ("assets://" does); an empty
// resDir leaves the path relative.
static std::string BuildingFolder(const std::string& resDir, const std::string& buildingId)
{
    const bool separated = resDir.empty() || resDir.back() == '/';
    return resDir + (separated ? "" : "/") + buildingId + "/";
}

// Returns 1 for null options or an unusable id, before any member has changed. After that the
// result is 0 even if files could not be read. Buildings are appended to those already held, while
// check points, regions and triggers replace the earlier ones.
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
    const std::string dir = BuildingFolder(resDir, buildingId);

    if (fingerprintMode) {
        const std::string path = dir + "btrssData.fpt";
        BTRssData* data = nullptr;
        std::vector<MapBuilding> buildings;
        const bool loaded = BTRssDataBinaryParser::Load(path, &data, buildings);
        if (m_fingerprintData != nullptr) {
            m_retiredFingerprintData.push_back(m_fingerprintData);
        }
        // Assigned even after a failed load, so the earlier data is no longer in force either way;
        // only the buildings depend on success.
        m_fingerprintData = data;
        if (loaded) {
            AppendBuildings(buildings);
        }
    } else {
        // The crypt option picks both the file extension and the reader's mode, so the two must
        // stay in step: id "B1" reads "B1.psb" with it and "B1.psf" without.
        const std::string path = dir + buildingId + (crypt ? ".psb" : ".psf");
        std::vector<MapBuilding> buildings;
        if (BeaconPSFDataReader::Load(path, buildings, crypt) == 0) {
            AppendBuildings(buildings);
        } else {
            DebugTrace("no beacon map read from %s", path.c_str());
        }
        DebugTrace("1best_rssi=%d", Singleton<LocationConfig>::Instance()->MIN_BLE_SCAN_RSSI);
    }

    const std::string osName = options->GetOptionAsText("osName");
    const std::string deviceName = options->GetOptionAsText("deviceName");
    // The three strings are locals declared before the filter, so the text behind these pointers
    // outlives it.
    GeofenceJsonFilter filter(buildingId.c_str(), osName.c_str(), deviceName.c_str());

    filter.ParseDeviceConfig((dir + "device_config.json").c_str());

    CheckPointManager* checkPoints = filter.ParseCheckPointsFromFile((dir + "check_points.json").c_str());
    if (m_checkPoints != nullptr) {
        m_retiredCheckPoints.push_back(m_checkPoints);
    }
    m_checkPoints = checkPoints;

    // The new file is parsed before ReplaceRegions runs, so the old regions stay in place during
    // parsing. A null parse result leaves the slot empty.
    ReplaceRegions(m_regions, filter.ParseFromFile((dir + "config_region.json").c_str()));
    ReplaceRegions(m_triggers, filter.ParseFromFile((dir + "trigger.json").c_str()));
    // Built now rather than at the first scan, and only after the parsers'
    // scratch blocks are gone: the index then does not add to their peak, so
    // engine after engine the allocator hands out the same blocks.
    BuildBeaconIndex();
    return 0;
}

int MapData::Shutdown()
{
    m_buildings.clear();
    // With no buildings left this only frees the index, whose pointers would otherwise refer to
    // destroyed beacons. The regions must go before the framework pointer is cleared, because
    // dropping them needs it to reach the target state.
    BuildBeaconIndex();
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

// The map is shared by the whole process, and the last non-null framework passed in becomes the
// attached one. Null returns the map and leaves the attachment alone.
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

// Only the framework currently attached can detach itself. If A attaches, then B, a late detach by
// A leaves B in place.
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

// The caller may change beacons through the result, so the index is marked stale here, at the call
// and not at the change. Code that edits after a further lookup must fetch the building again.
// GetBuildingConst leaves the index valid.
MapBuilding* MapData::GetBuilding(int index)
{
    if (index < 0 || index >= GetBuildingCount()) {
        return nullptr;
    }
    m_beaconIndexValid = false;
    return &m_buildings[static_cast<size_t>(index)];
}

// Packs exactly twelve upper-case hex digits into the low 48 bits, four bits per digit:
// "00000000001F" becomes 31. Lower case is refused, so one packed value stands for exactly one
// text. On failure packed keeps its old value.
bool MapData::PackBeaconId(const char* id, size_t length, uint64_t& packed)
{
    if (length != 12) {
        return false;
    }
    uint64_t value = 0;
    for (size_t i = 0; i < 12; ++i) {
        const char c = id[i];
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return false;
        }
        value = (value << 4) | digit;
    }
    packed = value;
    return true;
}

namespace {

// Packed ids use only 48 bits, so this bit never clashes with one. It keeps the id of twelve
// zeros, which packs to 0, distinct from an empty slot, whose key is 0.
const uint64_t kOccupied = 1ULL << 63;

// The mask must be a power of two minus one. The shift leaves 24 bits: packed id 1 gives 0x9E3779,
// which is slot 9 in a table of 16.
size_t SlotOf(uint64_t packedId, size_t mask)
{
    // Fibonacci hashing: the multiplication spreads the digits over the top bits.
    return static_cast<size_t>((packedId * 0x9E3779B97F4A7C15ULL) >> 40) & mask;
}

} // namespace

// Groups beacons with equal ids into runs: each used slot names a start and a length in one flat
// pointer array. Ids that cannot be packed go into a map keyed by their text.
void MapData::BuildBeaconIndex()
{
    m_indexSlots.clear();
    m_indexedBeacons.clear();
    m_otherBeacons.clear();

    size_t count = 0;
    for (MapBuilding& building : m_buildings) {
        for (MapFloor& floor : building.m_floors) {
            for (MapDataSetTempl<MapBeacon>& set : floor.m_beaconSets) {
                count += set.m_items.size();
            }
        }
    }
    // Set before the early return, so that lookups in an empty map do not walk the buildings
    // again.
    m_beaconIndexValid = true;
    if (count == 0) {
        // Swapping with a fresh vector releases the memory; clear() alone keeps the capacity.
        std::vector<IndexSlot>().swap(m_indexSlots);
        std::vector<MapBeacon*>().swap(m_indexedBeacons);
        return;
    }
    // At most three quarters full, so that probes stay short.
    size_t slots = 16;
    // 12 beacons fit 16 slots (48 is not below 48), 13 need 32. Duplicates and unpackable ids are
    // counted too, so the table may be larger than needed, and empty slots always remain to end a
    // probe.
    while (slots * 3 < count * 4) {
        slots *= 2;
    }
    std::vector<IndexSlot>(slots).swap(m_indexSlots);
    const size_t mask = slots - 1;

    // First pass: count the beacons of each id; second: lay the runs out in
    // walk order.
    for (int pass = 0; pass < 2; ++pass) {
        for (MapBuilding& building : m_buildings) {
            for (MapFloor& floor : building.m_floors) {
                for (MapDataSetTempl<MapBeacon>& set : floor.m_beaconSets) {
                    for (MapBeacon& beacon : set.m_items) {
                        uint64_t packed = 0;
                        if (!PackBeaconId(beacon.m_id.data(), beacon.m_id.size(), packed)) {
                            // Collected in the first pass only; otherwise each of these beacons
                            // would be listed twice.
                            if (pass == 0) {
                                m_otherBeacons[beacon.m_id].push_back(&beacon);
                            }
                            continue;
                        }
                        size_t at = SlotOf(packed, mask);
                        while (m_indexSlots[at].key != 0 && m_indexSlots[at].key != (packed | kOccupied)) {
                            at = (at + 1) & mask;
                        }
                        IndexSlot& slot = m_indexSlots[at];
                        if (pass == 0) {
                            slot.key = packed | kOccupied;
                            ++slot.count;
                        } else {
                            // The count, reset to 0 between the passes, serves as the write
                            // position within the run and ends as its length again.
                            m_indexedBeacons[slot.first + slot.count++] = &beacon;
                        }
                    }
                }
            }
        }
        if (pass == 0) {
            // Turns the counts into start offsets: counts 2, 0, 3 give starts 0, 2, 2 and a total
            // of 5, the size of the pointer array.
            uint32_t next = 0;
            for (IndexSlot& slot : m_indexSlots) {
                slot.first = next;
                next += slot.count;
                slot.count = 0;
            }
            std::vector<MapBeacon*>(next).swap(m_indexedBeacons);
        }
    }
}

const MapData::IndexSlot* MapData::FindSlot(uint64_t packedId) const
{
    if (m_indexSlots.empty()) {
        return nullptr;
    }
    const size_t mask = m_indexSlots.size() - 1;
    const uint64_t key = packedId | kOccupied;
    // Probes exactly as the build does. Slots are never removed singly, so the first empty one
    // proves that the id is absent.
    for (size_t at = SlotOf(packedId, mask);; at = (at + 1) & mask) {
        const IndexSlot& slot = m_indexSlots[at];
        if (slot.key == key) {
            return &slot;
        }
        if (slot.key == 0) {
            return nullptr;
        }
    }
}

// The run covers all beacons with this id, in building, floor and set order. It points into the
// index's own array, so a rebuild invalidates it; don't keep it across a change of the buildings.
MapBeaconRun MapData::FindBeacons(uint64_t packedId)
{
    if (!m_beaconIndexValid) {
        BuildBeaconIndex();
    }
    MapBeaconRun run;
    const IndexSlot* slot = FindSlot(packedId);
    if (slot != nullptr) {
        run.first = m_indexedBeacons.data() + slot->first;
        run.last = run.first + slot->count;
    }
    return run;
}

// Takes the same split as the build: a packable id is looked up in the table, any other by its
// exact text. A lower-case id therefore finds only beacons stored in that same spelling.
MapBeaconRun MapData::FindBeacons(const std::string& id)
{
    uint64_t packed = 0;
    if (PackBeaconId(id.data(), id.size(), packed)) {
        return FindBeacons(packed);
    }
    if (!m_beaconIndexValid) {
        BuildBeaconIndex();
    }
    MapBeaconRun run;
    const auto found = m_otherBeacons.find(id);
    if (found != m_otherBeacons.end()) {
        run.first = found->second.data();
        run.last = run.first + found->second.size();
    }
    return run;
}

void MapData::AppendBuildings(std::vector<MapBuilding>& buildings)
{
    for (MapBuilding& building : buildings) {
        for (MapFloor& floor : building.m_floors) {
            for (MapDataSetTempl<MapBeacon>& set : floor.m_beaconSets) {
                set.m_items.shrink_to_fit();  // read with growing capacity
            }
        }
    }
    // The elements are moved, not copied, so the caller's vector holds moved-from buildings
    // afterwards.
    m_buildings.insert(m_buildings.end(), std::make_move_iterator(buildings.begin()),
                       std::make_move_iterator(buildings.end()));
    m_beaconIndexValid = false;  // the vector may have moved
}

void MapData::DropRegions()
{
    ReplaceRegions(m_regions, nullptr);
    ReplaceRegions(m_triggers, nullptr);
}

// Takes ownership of the replacement, which must not be the object already in the slot, since that
// one is deleted first. Without an attached framework no target state is told.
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

// Nobody is told before these objects go, unlike with regions, so call it only when no reader can
// still hold one.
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
