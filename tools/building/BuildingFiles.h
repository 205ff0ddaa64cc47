#ifndef SITEPOS_BUILDING_BUILDINGFILES_H
#define SITEPOS_BUILDING_BUILDINGFILES_H

// Writers of a building's binary files, the beacon map (".psf") and the
// fingerprint file ("btrssData.fpt"). Each file is described by a plain record
// of its contents, so the building tool and the tests (which also write
// malformed variants) share one writer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sitepos_files {

using Bytes = std::vector<unsigned char>;

// Little-endian writer for the binary building files.
class ByteWriter {
public:
    ByteWriter& U8(uint8_t v);
    ByteWriter& U16(uint16_t v);
    ByteWriter& I16(int16_t v);
    ByteWriter& U24(uint32_t v);
    ByteWriter& U32(uint32_t v);
    ByteWriter& U64(uint64_t v);
    ByteWriter& F32(float v);
    ByteWriter& F64(double v);
    ByteWriter& Zeros(size_t count);
    ByteWriter& Raw(const void* data, size_t count);

    Bytes m_bytes;
};

// ---- beacon map (".psf" / ".psb")

struct PsfBeacon {
    std::array<uint8_t, 6> id;
    uint8_t kind;
    uint32_t gridX;  // 24-bit grid column
    uint32_t gridY;  // 24-bit grid row
};

struct PsfFloor {
    std::vector<PsfBeacon> beacons;
};

struct BeaconMapFile {
    char magic[4] = {'D', 'x', 'B', 'p'};
    uint64_t buildingId = 0;
    // Degrees; written as degrees or arc-seconds as asked.
    double west = 0;
    double north = 0;
    double east = 0;
    double south = 0;
    uint64_t gridColumns = 1;
    uint64_t gridRows = 1;
    std::vector<PsfFloor> floors;
};

// Records are 16 bytes for version 0 and 22 bytes otherwise.
Bytes WriteBeaconMap(const BeaconMapFile& file, uint16_t version, bool boundsInDegrees);

// ---- fingerprint file ("btrssData.fpt")

struct FptBeacon {
    uint16_t lon;  // fraction of 10000 of the beacon section's range
    uint16_t lat;
    uint16_t uuid;
    uint16_t major;
    uint16_t minor;
    int16_t txPower;
};

struct FptReading {
    uint16_t beacon;  // index over all beacons of the file
    uint16_t steps;   // hundredths of the RSSI range above the minimum
};

struct FptPoint {
    uint16_t lon;
    uint16_t lat;
    uint16_t magnetic;
    std::vector<FptReading> readings;
};

struct FptWay {
    std::vector<FptPoint> points;
};

struct FptFloor {
    std::vector<FptBeacon> beacons;
    std::vector<FptWay> ways;
};

struct FptScore {
    uint16_t beacon;
    std::vector<std::pair<int16_t, int16_t>> pairs;  // floor number, score
};

struct FingerprintFile {
    char magic[4] = {'f', 'p', 't', '1'};
    double beaconMinLon = 0;
    double beaconMinLat = 0;
    double beaconMaxLon = 0;
    double beaconMaxLat = 0;
    double pointMinLon = 0;
    double pointMinLat = 0;
    double pointMaxLon = 0;
    double pointMaxLat = 0;
    float minRssi = -100;
    float maxRssi = -20;
    std::vector<FptFloor> floors;
    // Floors written in the survey section; -1 means all of them. Floors
    // beyond the list are written without ways.
    int surveyFloorCount = -1;
    std::vector<FptScore> scores;
};

Bytes WriteFingerprint(const FingerprintFile& file);

bool WriteFileBytes(const std::string& path, const Bytes& bytes);
// Writes text to path, replacing the file; false when it cannot be written.
bool WriteTextFile(const std::string& path, const std::string& text);

// Path-loss RSSI (dBm, rounded) of a beacon heard at a distance in metres:
// -59 - 20 log10(d), 15 dB less per floor between.
int PathLossRssi(double metres, int floorsBetween);

} // namespace sitepos_files

#endif
