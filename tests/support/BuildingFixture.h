#ifndef SITEPOS_TEST_BUILDINGFIXTURE_H
#define SITEPOS_TEST_BUILDINGFIXTURE_H

// A small test building written by the tests themselves: the beacon map
// (".psf" of any version and the encrypted ".psb") and the fingerprint file.
// Each file is described by a plain record of its contents that a test can
// change before writing, so malformed variants are one edit away. Further
// building files (JSON configuration, regions, ...) belong in BuildingFixture
// beside these, written by WriteFiles.

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sitepos_test {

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
// The library's encrypted envelope (what a ".psb" file holds).
Bytes EncryptEnvelope(const Bytes& plain);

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

// ---- the test building

struct BuildingFixture {
    std::string buildingId = "1001";
    BeaconMapFile beaconMap;
    FingerprintFile fingerprint;

    // Two floors with a few beacons each.
    static BuildingFixture Default();

    // Writes <resDir>/<id>/<id>.psf (the given version, bounds in degrees for
    // version 0 and in arc-seconds otherwise), <id>.psb (the same map,
    // encrypted) and btrssData.fpt. resDir must exist.
    void WriteFiles(const std::string& resDir, uint16_t psfVersion = 2) const;
    std::string BuildingDir(const std::string& resDir) const;
};

bool WriteFileBytes(const std::string& path, const Bytes& bytes);

// A fresh directory under the system temporary directory, removed with its
// contents by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// What a folder holds: one line per entry with its name, size and time of
// last change.
std::set<std::string> FolderListing(const std::string& dir);

} // namespace sitepos_test

#endif
