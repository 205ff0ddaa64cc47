#include "building/BuildingFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace sitepos_files {

ByteWriter& ByteWriter::U8(uint8_t v)
{
    m_bytes.push_back(v);
    return *this;
}

ByteWriter& ByteWriter::U16(uint16_t v)
{
    return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8));
}

ByteWriter& ByteWriter::I16(int16_t v)
{
    return U16(static_cast<uint16_t>(v));
}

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
    const double scale = boundsInDegrees ? 1.0 : 3600.0;
    ByteWriter w;
    w.Raw(file.magic, 4).U16(version).U64(file.buildingId).Zeros(3);
    w.U8(static_cast<uint8_t>(file.floors.size()));
    w.F64(file.west * scale).F64(file.north * scale).F64(file.east * scale).F64(file.south * scale);
    w.U64(file.gridColumns).U64(file.gridRows);
    for (const PsfFloor& floor : file.floors) {
        w.Zeros(2).U16(static_cast<uint16_t>(floor.beacons.size()));
        for (const PsfBeacon& b : floor.beacons) {
            w.Raw(b.id.data(), b.id.size());
            if (version > 0) {
                w.Zeros(6);
            }
            w.U8(b.kind).Zeros(3).U24(b.gridX).U24(b.gridY);
        }
    }
    return w.m_bytes;
}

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
        const FptFloor& floor = k < file.floors.size() ? file.floors[k] : noWays;
        w.Zeros(6).U16(static_cast<uint16_t>(floor.ways.size()));
        for (const FptWay& way : floor.ways) {
            w.Zeros(4).U32(static_cast<uint32_t>(way.points.size()));
            for (const FptPoint& p : way.points) {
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

bool WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

int PathLossRssi(double metres, int floorsBetween)
{
    const double d = std::max(metres, 0.1);
    return static_cast<int>(std::lround(-59.0 - 20.0 * std::log10(d) - 15.0 * floorsBetween));
}

} // namespace sitepos_files
