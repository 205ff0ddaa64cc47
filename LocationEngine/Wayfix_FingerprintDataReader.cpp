/*
 * Parses a little-endian binary survey into a BTRssData tree of floors with their beacons, ways,
 * points and readings, plus floor scores. ReadFile moves strictly forward through the beacon,
 * fingerprint and score sections. The flat beacon list built from the first section resolves the
 * indices stored in the other two, so the order cannot change. Parse loads a file and hands its
 * bytes to ParseFromMemory, which deletes a partly filled tree on failure. Load passes the outcome
 * on to BTRssData::GenerateBeaconData.
 */
#include "LocationEngine/Wayfix_FingerprintDataReader.h"

#include <cstdint>
#include <memory>

#include "LocationEngine/Wayfix_LittleEndian.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "Utility/TarvoUtility_FileLoader.h"
#include "Utility/TarvoUtility_StringHelper.h"
#include "Utility/TarvoUtility_Stream.h"

namespace tarvo {

const char BinaryBtrssDataFourCC[5] = "fpt1";

namespace {

// Sizes in bytes of the fixed records in the stream. ReadFile picks fields out at literal offsets,
// so a size and its offsets must change together.
const long long kMagicSize = 4;
const long long kBeaconHeaderSize = 48;
const long long kSectionFloorHeaderSize = 8;
const long long kBeaconRecordSize = 12;
const long long kFingerprintHeaderSize = 56;
const long long kWayHeaderSize = 8;
const long long kPointSize = 8;
const long long kReadingSize = 4;
const long long kScoreHeaderSize = 8;
const long long kScoreEntrySize = 4;
const long long kScorePairSize = 4;
const double kPositionScale = 10000;

using le::GetF32;
using le::GetF64;
using le::GetU16;
using le::GetU32;
using le::ReadExact;

// Reinterprets the 16 bits as two's complement, so 0xFFC4 becomes -60.
int16_t GetI16(const unsigned char* p)
{
    return static_cast<int16_t>(GetU16(p));
}

// Bounds against which the 16-bit coordinates of one section are scaled; the beacon and
// fingerprint sections each carry their own.
struct Range {
    double minLon = 0;
    double minLat = 0;
    double maxLon = 0;
    double maxLat = 0;
};

// Both section headers keep the bounds as four doubles in bytes 8 to 39, so h must point to at
// least 40 readable bytes.
Range GetRange(const unsigned char* h)
{
    Range r;
    r.minLon = GetF64(h + 8);
    r.minLat = GetF64(h + 16);
    r.maxLon = GetF64(h + 24);
    r.maxLat = GetF64(h + 32);
    return r;
}

} // namespace

// Maps q linearly from 0..scale onto min..max: q = 2500 with scale 10000 between 10 and 20 gives
// 12.5. Nothing is clamped, so a q above scale lands beyond max.
double decompressData(unsigned short q, double min, double max, double scale)
{
    return (q / scale) * (max - min) + min;
}

// Returns 0 on success and 1 at the first failed read or bad index. What was parsed until then
// stays in data for the caller to dispose of. data should arrive without floors, since the
// fingerprint section looks them up from position 0.
int BTRssDataBinaryParser::ReadFile(MemoryStream& stream, BTRssData* data)
{
    if (data == nullptr) {
        return 1;
    }
    // Sized for the largest record and reused by every read, so counts and bounds must be copied
    // out before the next ReadExact overwrites them.
    unsigned char buf[kFingerprintHeaderSize];
    if (!ReadExact(stream, buf, kMagicSize) || !ReadExact(stream, buf, kBeaconHeaderSize)) {
        return 1;
    }
    const Range beaconRange = GetRange(buf);
    const unsigned beaconFloorCount = GetU16(buf + 40);

    const LocationConfig* config = Singleton<LocationConfig>::Instance();
    std::vector<BeaconObject*> allBeacons;  // indexed by the readings and scores
    for (unsigned i = 0; i < beaconFloorCount; ++i) {
        if (!ReadExact(stream, buf, kSectionFloorHeaderSize)) {
            return 1;
        }
        const unsigned beaconCount = GetU16(buf + 6);
        FloorObject* floor = new FloorObject();
        // Attached to its parent before anything is read into it, so an early return leaves no
        // floor outside the tree. Beacons, ways, points and records follow the same pattern.
        data->m_floors.push_back(floor);
        for (unsigned j = 0; j < beaconCount; ++j) {
            if (!ReadExact(stream, buf, kBeaconRecordSize)) {
                return 1;
            }
            BeaconObject* beacon = new BeaconObject();
            floor->m_beacons.push_back(beacon);
            // Numbering runs on across floors: after a first floor with 3 beacons, the second
            // beacon of the next floor has index 4.
            allBeacons.push_back(beacon);
            beacon->m_longitude = decompressData(GetU16(buf), beaconRange.minLon, beaconRange.maxLon, kPositionScale);
            beacon->m_latitude = decompressData(GetU16(buf + 2), beaconRange.minLat, beaconRange.maxLat, kPositionScale);
            beacon->m_floor = static_cast<int32_t>(i);
            beacon->m_uuid = StringHelper::FromInt16X(GetU16(buf + 4));
            beacon->m_major = StringHelper::FromInt16X(GetU16(buf + 6));
            beacon->m_minor = StringHelper::FromInt16X(GetU16(buf + 8));
            beacon->m_txPower1m = GetI16(buf + 10);
            // The key joins the first four characters of the uuid text, the major and the minor.
            // The configuration can replace either of the first two with "0000", so it must be
            // settled before parsing; readings and scores reuse the result.
            beacon->m_key = (config->ZERO_BEACON_PREFIX ? std::string("0000") : beacon->m_uuid.substr(0, 4)) +
                            (config->ZERO_BEACON_MAJOR ? std::string("0000") : beacon->m_major) + beacon->m_minor;
            beacon->m_identifier = beacon->m_key;
        }
    }

    if (!ReadExact(stream, buf, kFingerprintHeaderSize)) {
        return 1;
    }
    const Range pointRange = GetRange(buf);
    const float minRssi = GetF32(buf + 40);
    const float maxRssi = GetF32(buf + 44);
    const unsigned pointFloorCount = GetU16(buf + 48);
    const float rssiRange = maxRssi - minRssi;
    // Readings are stored in hundredths of the RSSI range. With bounds -100 and 0 the step is 1,
    // and a stored 40 becomes 40 - 100 = -60.
    const float rssiStep = static_cast<float>(static_cast<double>(rssiRange) / 100.0);
    if (pointFloorCount > data->m_floors.size()) {
        return 1;  // survey floors must be floors of the beacon section
    }

    for (unsigned k = 0; k < pointFloorCount; ++k) {
        // Floors of the two sections are matched by position alone; beacon floors past
        // pointFloorCount get no ways.
        FloorObject* floor = data->m_floors[k];
        if (!ReadExact(stream, buf, kSectionFloorHeaderSize)) {
            return 1;
        }
        const unsigned wayCount = GetU16(buf + 6);
        for (unsigned w = 0; w < wayCount; ++w) {
            if (!ReadExact(stream, buf, kWayHeaderSize)) {
                return 1;
            }
            // Nothing is reserved from this 32-bit count. Points are allocated one by one after a
            // successful read, so an excessive count ends in a failed read.
            const uint32_t pointCount = GetU32(buf + 4);
            RSSFingerPrintWay* way = new RSSFingerPrintWay();
            floor->m_ways.push_back(way);
            for (uint32_t p = 0; p < pointCount; ++p) {
                if (!ReadExact(stream, buf, kPointSize)) {
                    return 1;
                }
                RSSFingerPrintPoint* point = new RSSFingerPrintPoint();
                way->m_points.push_back(point);
                point->m_longitude = decompressData(GetU16(buf), pointRange.minLon, pointRange.maxLon, kPositionScale);
                point->m_latitude = decompressData(GetU16(buf + 2), pointRange.minLat, pointRange.maxLat, kPositionScale);
                point->m_magnetic = GetU16(buf + 4);
                // Taken out before the loop because each reading overwrites buf.
                const unsigned readingCount = buf[6];
                for (unsigned r = 0; r < readingCount; ++r) {
                    if (!ReadExact(stream, buf, kReadingSize)) {
                        return 1;
                    }
                    const unsigned index = GetU16(buf);
                    if (index >= allBeacons.size()) {
                        return 1;
                    }
                    const BeaconObject* beacon = allBeacons[index];
                    RSSFingerPrintAPRecord* record = new RSSFingerPrintAPRecord();
                    point->m_records.push_back(record);
                    record->m_id = beacon->m_identifier;
                    record->m_key = beacon->m_key;
                    record->m_ssid = beacon->m_identifier;
                    record->m_avgRssi = rssiStep * static_cast<float>(GetU16(buf + 2)) + minRssi;
                }
            }
        }
    }

    if (!ReadExact(stream, buf, kScoreHeaderSize)) {
        return 1;
    }
    const unsigned entryCount = GetU16(buf + 4);
    for (unsigned e = 0; e < entryCount; ++e) {
        if (!ReadExact(stream, buf, kScoreEntrySize)) {
            return 1;
        }
        const unsigned index = GetU16(buf);
        const unsigned pairCount = GetU16(buf + 2);
        if (index >= allBeacons.size()) {
            return 1;
        }
        // Held by a unique_ptr because the entity joins the tree only at the end; a failed read or
        // a repeated key then frees it.
        std::unique_ptr<BTRssFloorScoreMapEntity> entity(new BTRssFloorScoreMapEntity());
        entity->m_key = allBeacons[index]->m_identifier;
        for (unsigned p = 0; p < pairCount; ++p) {
            if (!ReadExact(stream, buf, kScorePairSize)) {
                return 1;
            }
            entity->m_floorScores.emplace(GetI16(buf), GetI16(buf + 2));
        }
        // A key seen before keeps its first entity.
        if (data->m_floorScores.m_scoreMap.find(entity->m_key) == data->m_floorScores.m_scoreMap.end()) {
            // Copied first so that looking up the map slot does not depend on entity, which is
            // null after release().
            std::string key = entity->m_key;
            data->m_floorScores.m_scoreMap[key] = entity.release();
        }
    }
    return 0;
}

// The caller owns the returned tree. Null bytes or a size of zero or less are treated as an empty
// stream.
BTRssData* BTRssDataBinaryParser::ParseFromMemory(unsigned char* bytes, int size)
{
    MemoryStream stream(bytes, bytes != nullptr && size > 0 ? size : 0);
    BTRssData* data = new BTRssData();
    if (ReadFile(stream, data) != 0) {
        delete data;
        return nullptr;
    }
    return data;
}

BTRssData* BTRssDataBinaryParser::Parse(std::string path)
{
    unsigned char* bytes = nullptr;
    int size = 0;
    if (TVO_GetDataFromLocal(path.c_str(), bytes, size) != 0) {
        delete[] bytes;  // a failed read may still hand over a buffer
        return nullptr;
    }
    BTRssData* data = ParseFromMemory(bytes, size);
    // The tree holds values copied out of the stream and no pointers into bytes, so the buffer can
    // go as soon as parsing ends.
    delete[] bytes;
    return data;
}

bool BTRssDataBinaryParser::Load(std::string path, BTRssData** data, std::vector<MapBuilding>& buildings)
{
    if (data == nullptr) {
        return false;
    }
    *data = Parse(path);
    // *data is already assigned here, null if parsing failed, and the return value is whatever
    // GenerateBeaconData reports for it.
    return BTRssData::GenerateBeaconData(*data, buildings);
}

} // namespace tarvo
