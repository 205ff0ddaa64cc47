#include "support/BuildingFixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "LocationEngine/Wayfix_EncryptUtils.h"

namespace sitepos_test {

ByteWriter& ByteWriter::U8(uint8_t v)
{
    m_bytes.push_back(v);
    return *this;
}

// Low byte first: 0x1A2B is appended as 2B 1A. The wider writers build on this, which keeps the
// byte order independent of the host.
ByteWriter& ByteWriter::U16(uint16_t v)
{
    return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8));
}

ByteWriter& ByteWriter::I16(int16_t v)
{
    return U16(static_cast<uint16_t>(v));
}

// Keeps the low 24 bits and drops the rest: 500 is written as F4 01 00.
ByteWriter& ByteWriter::U24(uint32_t v)
{
    return U16(static_cast<uint16_t>(v)).U8(static_cast<uint8_t>(v >> 16));
}

ByteWriter& ByteWriter::U32(uint32_t v)
{
    return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16));
}

ByteWriter& ByteWriter::U64(uint64_t v)
{
    return U32(static_cast<uint32_t>(v)).U32(static_cast<uint32_t>(v >> 32));
}

ByteWriter& ByteWriter::F32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return U32(bits);
}

ByteWriter& ByteWriter::F64(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return U64(bits);
}

ByteWriter& ByteWriter::Zeros(size_t count)
{
    m_bytes.insert(m_bytes.end(), count, 0);
    return *this;
}

ByteWriter& ByteWriter::Raw(const void* data, size_t count)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    m_bytes.insert(m_bytes.end(), p, p + count);
    return *this;
}

Bytes WriteBeaconMap(const BeaconMapFile& file, uint16_t version, bool boundsInDegrees)
{
    // Arc-seconds are degrees times 3600, so a west bound of 116.25 is stored as 418500.
    const double scale = boundsInDegrees ? 1.0 : 3600.0;
    ByteWriter w;
    // The header takes 4 + 2 + 8 + 3 + 1 bytes up to the floor count, 32 for the bounds and 16 for
    // the grid size, so the first floor starts at byte 66.
    w.Raw(file.magic, 4).U16(version).U64(file.buildingId).Zeros(3);
    w.U8(static_cast<uint8_t>(file.floors.size()));
    w.F64(file.west * scale).F64(file.north * scale).F64(file.east * scale).F64(file.south * scale);
    w.U64(file.gridColumns).U64(file.gridRows);
    for (const PsfFloor& floor : file.floors) {
        w.Zeros(2).U16(static_cast<uint16_t>(floor.beacons.size()));
        for (const PsfBeacon& b : floor.beacons) {
            w.Raw(b.id.data(), b.id.size());
            // A record is 6 id bytes, 1 kind, 3 zeros and two 3-byte grid numbers, 16 in all; the
            // 6 zeros added here sit between id and kind and make it 22.
            if (version > 0) {
                w.Zeros(6);
            }
            w.U8(b.kind).Zeros(3).U24(b.gridX).U24(b.gridY);
        }
    }
    return w.m_bytes;
}

Bytes EncryptEnvelope(const Bytes& plain)
{
    // encrypt gets a copy, so the caller's bytes stay as they are. It returns a new array through
    // out, which belongs to this function and is released once copied.
    Bytes copy(plain);
    unsigned char* out = nullptr;
    unsigned outLength = 0;
    tarvo::EncryptUtils::encrypt(copy.data(), static_cast<unsigned>(copy.size()), &out, outLength);
    Bytes result(out, out + outLength);
    delete[] out;
    return result;
}

// Writes three sections in a row: beacons by floor, survey ways by floor, then scores. Readings
// and scores name a beacon by its position over all floors, so inserting a beacon shifts the
// numbers after it. In Default() floor 0 holds beacons 0 and 1, and beacon 2 is the first of floor
// 1.
Bytes WriteFingerprint(const FingerprintFile& file)
{
    ByteWriter w;
    w.Raw(file.magic, 4);
    w.Zeros(8).F64(file.beaconMinLon).F64(file.beaconMinLat).F64(file.beaconMaxLon).F64(file.beaconMaxLat);
    w.U16(static_cast<uint16_t>(file.floors.size())).Zeros(6);
    for (const FptFloor& floor : file.floors) {
        w.Zeros(6).U16(static_cast<uint16_t>(floor.beacons.size()));
        for (const FptBeacon& b : floor.beacons) {
            w.U16(b.lon).U16(b.lat).U16(b.uuid).U16(b.major).U16(b.minor).I16(b.txPower);
        }
    }

    const size_t surveyFloors = file.surveyFloorCount < 0 ? file.floors.size()
                                                          : static_cast<size_t>(file.surveyFloorCount);
    w.Zeros(8).F64(file.pointMinLon).F64(file.pointMinLat).F64(file.pointMaxLon).F64(file.pointMaxLat);
    w.F32(file.minRssi).F32(file.maxRssi).U16(static_cast<uint16_t>(surveyFloors)).Zeros(6);
    const FptFloor noWays;
    for (size_t k = 0; k < surveyFloors; ++k) {
        // With two floors and a surveyFloorCount of 3, the third round takes noWays and writes a
        // way count of 0; a count of 1 leaves out the ways of the second floor.
        const FptFloor& floor = k < file.floors.size() ? file.floors[k] : noWays;
        w.Zeros(6).U16(static_cast<uint16_t>(floor.ways.size()));
        for (const FptWay& way : floor.ways) {
            w.Zeros(4).U32(static_cast<uint32_t>(way.points.size()));
            for (const FptPoint& p : way.points) {
                // The number of readings is a single byte, so a point can hold at most 255.
                w.U16(p.lon).U16(p.lat).U16(p.magnetic).U8(static_cast<uint8_t>(p.readings.size())).Zeros(1);
                for (const FptReading& r : p.readings) {
                    w.U16(r.beacon).U16(r.steps);
                }
            }
        }
    }

    w.Zeros(4).U16(static_cast<uint16_t>(file.scores.size())).Zeros(2);
    for (const FptScore& s : file.scores) {
        w.U16(s.beacon).U16(static_cast<uint16_t>(s.pairs.size()));
        for (const auto& pair : s.pairs) {
            w.I16(pair.first).I16(pair.second);
        }
    }
    return w.m_bytes;
}

BuildingFixture BuildingFixture::Default()
{
    BuildingFixture f;

    // Bounds and grid chosen so that every grid position is exact in binary.
    BeaconMapFile& m = f.beaconMap;
    m.buildingId = 1001;
    m.west = 116.25;
    m.east = 116.375;
    m.south = 39.875;
    m.north = 40.0;
    m.gridColumns = 1000;
    m.gridRows = 1000;
    m.floors = {
        PsfFloor{{
            {{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}, 1, 0, 0},
            {{0xAB, 0x81, 0x00, 0x01, 0x00, 0x02}, 2, 500, 250},
        }},
        PsfFloor{{
            {{0xAB, 0x81, 0x00, 0x01, 0x00, 0x03}, 10, 1000, 1000},
            {{0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5}, 1, 8, 16},
        }},
    };

    FingerprintFile& p = f.fingerprint;
    // Both sections share one set of bounds, so equal numbers mean equal places: lon 2000 of 10000
    // over 0.125 degrees is 116.275.
    p.beaconMinLon = p.pointMinLon = 116.25;
    p.beaconMaxLon = p.pointMaxLon = 116.375;
    p.beaconMinLat = p.pointMinLat = 39.875;
    p.beaconMaxLat = p.pointMaxLat = 40.0;
    // Reading steps are hundredths of this range of 80: 25 steps stand for -100 + 0.25 * 80 = -80.
    p.minRssi = -100;
    p.maxRssi = -20;
    p.floors = {
        FptFloor{
            {{0, 0, 0x1A2B, 0x0003, 0x00FF, -59}, {10000, 10000, 0xAB81, 0x0001, 0x0002, -61}},
            {FptWay{{
                FptPoint{0, 0, 40, {{0, 25}, {1, 50}}},
                FptPoint{5000, 2500, 41, {{1, 100}, {2, 0}}},  // beacon 2 lies on the other floor
            }}},
        },
        FptFloor{
            {{2000, 8000, 0xAB81, 0x0001, 0x0003, -65}},
            {FptWay{{FptPoint{2000, 8000, 7, {{2, 60}}}}}, FptWay{{}}},
        },
    };
    // Each pair is floor, then score, in no fixed floor order: beacon 2 lists floor 1 first.
    p.scores = {
        {0, {{0, 40}, {1, 5}}},
        {2, {{1, 80}, {0, 10}}},
    };
    return f;
}

std::string BuildingFixture::BuildingDir(const std::string& resDir) const
{
    return resDir + "/" + buildingId;
}

void BuildingFixture::WriteFiles(const std::string& resDir, uint16_t psfVersion) const
{
    const std::string dir = BuildingDir(resDir);
    std::filesystem::create_directories(dir);
    const Bytes map = WriteBeaconMap(beaconMap, psfVersion, psfVersion == 0);
    WriteFileBytes(dir + "/" + buildingId + ".psf", map);
    WriteFileBytes(dir + "/" + buildingId + ".psb", EncryptEnvelope(map));
    WriteFileBytes(dir + "/btrssData.fpt", WriteFingerprint(fingerprint));
}

bool WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open shows here too, since writing to a failed stream does nothing and leaves it
    // failed.
    return static_cast<bool>(out);
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "sitepos-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    // mkdtemp needs a writable, terminated string, and the copied characters lack the terminator.
    // If it fails, m_path stays empty and the destructor removes nothing.
    buf.push_back('\0');
    if (mkdtemp(buf.data()) != nullptr) {
        m_path = buf.data();
    }
}

TempDir::~TempDir()
{
    if (!m_path.empty()) {
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
}

std::set<std::string> FolderListing(const std::string& dir)
{
    std::set<std::string> lines;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        lines.insert(entry.path().filename().string() + " " + std::to_string(entry.file_size()) + " " +
                     std::to_string(entry.last_write_time().time_since_epoch().count()));
    }
    return lines;
}

} // namespace sitepos_test
