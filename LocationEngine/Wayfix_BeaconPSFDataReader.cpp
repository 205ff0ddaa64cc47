/*
 * Parses a little-endian binary building description into a MapBuilding: a header, then for each
 * floor a short floor header and its beacon records. Load fetches the file, LoadFromMemory
 * decrypts it when asked, and ReadFile does the parsing. The header has to come first, because its
 * version, bounds and grid decide how records are sized and scaled, partly through flags in the
 * shared LocationConfig. The readers answer 0 for success and 1 for failure, and the caller
 * receives the parsed building only when the whole of it could be read.
 */
#include "LocationEngine/Wayfix_BeaconPSFDataReader.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "LocationEngine/Wayfix_EncryptUtils.h"
#include "LocationEngine/Wayfix_LittleEndian.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "Utility/TarvoUtility_FileLoader.h"
#include "Utility/TarvoUtility_Memory.h"
#include "Utility/TarvoUtility_Stream.h"

namespace tarvo {

namespace {

// Offsets used in the header: 0 magic, 4 version, 6 building id, 17 floor count, 18 west, 26
// north, 34 east, 42 south, 50 grid columns, 58 grid rows. The last field is 8 bytes long, which
// makes 66.
const long long kHeaderSize = 66;
const long long kFloorHeaderSize = 4;
// A version 0 record is 6 id bytes and a 10-byte tail; later versions put 6 more bytes between the
// two, so 12 + 10 = 22.
const long long kRecordSizeV0 = 16;
const long long kRecordSize = 22;

using le::GetF64;
using le::GetU16;
using le::GetU24;
using le::GetU64;
using le::ReadExact;

// Reads the 66-byte header; false when short or the magic is not "DxBp".
bool ReadHeaderBytes(MemoryStream& stream, unsigned char* h)
{
    return ReadExact(stream, h, kHeaderSize) && std::memcmp(h, "DxBp", 4) == 0;
}

// The grid counts are truncated to int where they are used; only whole
// counts from 1 to INT32_MAX give a finite, defined position.
bool GridUsable(double grid)
{
    return grid >= 1.0 && grid < 2147483648.0;
}

// Maps a grid index linearly onto min to max and gives the result in millionths. With grid 1000,
// raw 250, min 10 and max 12 the value is 10.5, stored as 10500000. A raw index above grid is not
// refused and lands beyond max.
bool ComputeDegree(int grid, int raw, double max, double min, int& out)
{
    out = 0;
    double v = ((raw * (max - min)) / grid + min) * 1000000;
    // Converting a value outside int32 (or NaN) would be undefined.
    if (!(v > -2147483649.0 && v < 2147483648.0)) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

} // namespace

// Writes two upper-case digits per byte, high half first: the bytes 0x0A 0xFF become "0AFF".
std::string bytes2Hex(char* data, unsigned length)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(static_cast<size_t>(length) * 2);
    for (unsigned i = 0; i < length; ++i) {
        // char is signed on some targets: take the byte as unsigned.
        unsigned char b = static_cast<unsigned char>(data[i]);
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

// Drops the success flag: a value outside int comes back as 0 and cannot be told from a true 0.
int getDegree(int grid, int raw, double max, double min)
{
    int out = 0;
    ComputeDegree(grid, raw, max, min, out);
    return out;
}

int ReadHeaderFile(MemoryStream& stream, MapBuilding& building)
{
    unsigned char h[kHeaderSize];
    if (!ReadHeaderBytes(stream, h)) {
        return 1;
    }
    building.m_buildingId = GetU64(h + 6);
    building.m_dataVersion = GetU16(h + 4);

    LocationConfig* config = Singleton<LocationConfig>::Instance();
    // The flags must be set before the bounds below and any record are read. Versions other than 0
    // and 2 leave them as they stand, so the reading then depends on the configuration in force.
    if (building.m_dataVersion == 0) {
        config->DESCRAMBLE_BEACON_ID = false;
        config->ZERO_BEACON_MAJOR = true;
        config->MAP_BOUNDS_IN_DEGREES = true;
    } else if (building.m_dataVersion == 2) {
        config->DESCRAMBLE_BEACON_ID = false;
        config->ZERO_BEACON_MAJOR = false;
        config->MAP_BOUNDS_IN_DEGREES = false;
    }

    // Stored in arc-seconds unless the flag says degrees.
    double scale = config->MAP_BOUNDS_IN_DEGREES ? 1.0 : 3600.0;
    // With bounds in arc-seconds, 417600 / 3600 gives 116 degrees. The file keeps the order west,
    // north, east, south, hence the offsets out of sequence here.
    building.m_west = GetF64(h + 18) / scale;
    building.m_east = GetF64(h + 34) / scale;
    building.m_south = GetF64(h + 42) / scale;
    building.m_north = GetF64(h + 26) / scale;
    building.m_gridColumns = static_cast<double>(GetU64(h + 50));
    building.m_gridRows = static_cast<double>(GetU64(h + 58));
    if (!GridUsable(building.m_gridColumns) || !GridUsable(building.m_gridRows)) {
        return 1;
    }
    // The count is a single byte, so there are at most 255 floors; 0 gives a building without
    // floors and is no error.
    building.m_floors.resize(h[17]);
    return 0;
}

int ReadBeaconRecordFile(MemoryStream& stream, MapBuilding& building, MapBeacon& beacon)
{
    unsigned char r[kRecordSize];
    const bool extended = building.m_dataVersion > 0;
    if (!ReadExact(stream, r, extended ? kRecordSize : kRecordSizeV0)) {
        return 1;
    }
    const unsigned char* tail = extended ? r + 12 : r + 6;  // kind, 3 unused, x, y

    char* id = reinterpret_cast<char*>(r);
    // The id is 12 hex digits from three byte pairs. The bytes 12 34 56 78 9A BC give
    // "123456789ABC", or "123400009ABC" when the middle pair is zeroed.
    std::string text = bytes2Hex(id, 2);
    text += Singleton<LocationConfig>::Instance()->ZERO_BEACON_MAJOR ? std::string("0000") : bytes2Hex(id + 2, 2);
    text += bytes2Hex(id + 4, 2);

    int x = 0;
    int y = 0;
    // Both coordinates are worked out before the beacon or the prefixes are touched, so a failing
    // record changes neither. The casts to int rely on the grid check made in the header.
    if (!ComputeDegree(static_cast<int>(building.m_gridColumns), static_cast<int>(GetU24(tail + 4)), building.m_east,
                       building.m_west, x) ||
        !ComputeDegree(static_cast<int>(building.m_gridRows), static_cast<int>(GetU24(tail + 7)), building.m_north,
                       building.m_south, y)) {
        return 1;
    }

    beacon.m_id = text;
    beacon.m_kind = tail[0];
    beacon.m_x = x;
    beacon.m_y = y;
    // The prefix is the first byte pair of the id, "1234" in the example above.
    building.m_prefixes.insert(text.substr(0, 4));
    return 0;
}

int ReadFloorFile(MemoryStream& stream, MapBuilding& building, MapFloor& floor, int floorIndex)
{
    unsigned char h[kFloorHeaderSize];
    if (!ReadExact(stream, h, kFloorHeaderSize)) {
        return 1;
    }
    const unsigned count = GetU16(h + 2);
    MapDataSetTempl<MapBeacon> beacons;
    for (unsigned i = 0; i < count; ++i) {
        MapBeacon beacon;
        if (ReadBeaconRecordFile(stream, building, beacon) != 0) {
            return 1;
        }
        beacon.m_floor = floorIndex;
        beacons.Add(beacon);
    }
    // Added only once all count records were read, so a failing floor gets no partial set; a floor
    // with a count of 0 still gets an empty one.
    floor.m_beaconSets.push_back(std::move(beacons));
    return 0;
}

int ReadContentFile(MemoryStream& stream, MapBuilding& building)
{
    for (size_t i = 0; i < building.m_floors.size(); ++i) {
        // Floors lie in the data in order and are numbered by position, so the first floor's
        // beacons get m_floor 0.
        if (ReadFloorFile(stream, building, building.m_floors[i], static_cast<int>(i)) != 0) {
            return 1;
        }
    }
    return 0;
}

int ReadFile(MemoryStream& stream, MapBuilding& building)
{
    if (ReadHeaderFile(stream, building) != 0) {
        return 1;
    }
    return ReadContentFile(stream, building) != 0 ? 1 : 0;
}

int ReadHeaderMem(MemoryStream& stream, MapBuilding& building)
{
    unsigned char h[kHeaderSize];
    if (!ReadHeaderBytes(stream, h)) {
        return 1;
    }
    building.m_buildingId = GetU64(h + 6);
    building.m_west = GetF64(h + 18);
    building.m_north = GetF64(h + 26);
    building.m_east = GetF64(h + 34);
    building.m_south = GetF64(h + 42);
    building.m_floors.resize(h[17]);
    return 0;
}

int ReadBeaconRecordMem(MemoryStream&, MapBuilding&, MapBeacon&)
{
    return 0;
}

int ReadFloorMem(MemoryStream& stream, MapBuilding& building, MapFloor& floor, int)
{
    unsigned char h[kFloorHeaderSize];
    if (!ReadExact(stream, h, kFloorHeaderSize)) {
        return 1;
    }
    const unsigned count = GetU16(h + 2);
    MapDataSetTempl<MapBeacon> beacons;
    for (unsigned i = 0; i < count; ++i) {
        MapBeacon beacon;
        ReadBeaconRecordMem(stream, building, beacon);
        beacons.Add(beacon);
    }
    floor.m_beaconSets.push_back(std::move(beacons));
    return 0;
}

int ReadContentMem(MemoryStream& stream, MapBuilding& building)
{
    for (size_t i = 0; i < building.m_floors.size(); ++i) {
        if (ReadFloorMem(stream, building, building.m_floors[i], static_cast<int>(i)) != 0) {
            return 1;
        }
    }
    return 0;
}

int ReadMem(MemoryStream& stream, MapBuilding& building)
{
    if (ReadHeaderMem(stream, building) != 0) {
        return 1;
    }
    return ReadContentMem(stream, building) != 0 ? 1 : 0;
}

int BeaconPSFDataReader::LoadFromMemory(unsigned char* bytes, int size, std::vector<MapBuilding>& buildings,
                                        bool crypt)
{
    // Whatever the caller's vector held is gone from here on: it has exactly one building, which
    // stays blank if the load fails.
    buildings.resize(1);
    buildings[0] = MapBuilding();

    unsigned char* plain = bytes;
    // Null data or a size of 0 or less counts as empty, which cannot supply a header and so ends
    // as a failure.
    long long plainSize = bytes != nullptr && size > 0 ? size : 0;
    unsigned char* decrypted = nullptr;
    if (crypt) {
        unsigned decryptedSize = 0;
        if (plainSize > 0) {
            EncryptUtils::decrypt(bytes, static_cast<unsigned>(plainSize), &decrypted, decryptedSize);
        }
        // With crypt on, the parser never falls back to the bytes as given: without a decrypted
        // buffer it sees empty data and fails.
        plain = decrypted;
        plainSize = decrypted != nullptr ? decryptedSize : 0;
    }

    MapBuilding building;
    MemoryStream stream(plain, plainSize);
    int result = ReadFile(stream, building);
    // The stream reads from this buffer, so it is freed only after ReadFile, and before the result
    // is checked so that both ways out release it.
    if (decrypted != nullptr) {
        TarvoDelete(decrypted);  // malloc'd by the decryption
    }
    if (result != 0) {
        return 1;
    }
    buildings[0] = std::move(building);
    return 0;
}

int BeaconPSFDataReader::Load(std::string path, std::vector<MapBuilding>& buildings, bool crypt)
{
    unsigned char* data = nullptr;
    int size = 0;
    int rc = TVO_GetDataFromLocal(path.c_str(), data, size);
    if (rc != 0) {
        // A failed read may still hand over a buffer.
        delete[] data;
        data = nullptr;
        size = 0;
        // An encrypted load that could not be read stops here. A plain one goes on with empty
        // data, and LoadFromMemory ends it the same way, with one blank building and 1.
        if (crypt) {
            buildings.resize(1);
            buildings[0] = MapBuilding();
            return 1;
        }
    }
    int result = LoadFromMemory(data, size, buildings, crypt);
    // LoadFromMemory does not take the buffer over, and the parsed values are copies, so it can go
    // whatever the result.
    delete[] data;
    return result;
}

} // namespace tarvo
