#ifndef SITEPOS_TEST_BUILDINGFIXTURE_H
#define SITEPOS_TEST_BUILDINGFIXTURE_H

// A small test building written by the tests themselves: the beacon map
// (".psf" of any version and the encrypted ".psb") and the fingerprint file.
// The file records and their writers are the building tool's
// (building/BuildingFiles.h); a test changes a record before writing, so
// malformed variants are one edit away.

#include <cstdint>
#include <set>
#include <string>

#include "building/BuildingFiles.h"

namespace sitepos_test {

using sitepos_files::BeaconMapFile;
using sitepos_files::ByteWriter;
using sitepos_files::Bytes;
using sitepos_files::FingerprintFile;
using sitepos_files::FptBeacon;
using sitepos_files::FptFloor;
using sitepos_files::FptPoint;
using sitepos_files::FptReading;
using sitepos_files::FptScore;
using sitepos_files::FptWay;
using sitepos_files::PsfBeacon;
using sitepos_files::PsfFloor;
using sitepos_files::WriteBeaconMap;
using sitepos_files::WriteFileBytes;
using sitepos_files::WriteFingerprint;

// The library's encrypted envelope (what a ".psb" file holds).
Bytes EncryptEnvelope(const Bytes& plain);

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
