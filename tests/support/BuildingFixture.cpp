#include "support/BuildingFixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "LocationEngine/Wayfix_EncryptUtils.h"

namespace sitepos_test {

Bytes EncryptEnvelope(const Bytes& plain)
{
    Bytes copy(plain);
    unsigned char* out = nullptr;
    unsigned outLength = 0;
    tarvo::EncryptUtils::encrypt(copy.data(), static_cast<unsigned>(copy.size()), &out, outLength);
    Bytes result(out, out + outLength);
    delete[] out;
    return result;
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
    p.beaconMinLon = p.pointMinLon = 116.25;
    p.beaconMaxLon = p.pointMaxLon = 116.375;
    p.beaconMinLat = p.pointMinLat = 39.875;
    p.beaconMaxLat = p.pointMaxLat = 40.0;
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

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "sitepos-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) != nullptr) {
        m_path = buf.data();
    }
}

TempDir::~TempDir()
{
    if (!m_path.empty()) {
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
