// Writes the seed corpus of the fuzz targets from the test building:
// <dir>/BeaconPSFDataReader/, <dir>/FingerprintDataReader/,
// <dir>/JsonConfigReader/ and <dir>/RawRouteJsonParser/; and the test
// recording into <dir>/SimulationDataReader/.
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/BuildingFixture.h"
#include "support/BuildingJsonFixture.h"
#include "support/RecordingFixture.h"
#include "support/RouteFixture.h"

using sitepos_test::Bytes;

namespace {

// The beacon map target reads a road byte before the file image (0: plain).
Bytes WithRoad(unsigned char road, const Bytes& image)
{
    Bytes out;
    out.push_back(road);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus dir>\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    const std::string psf = root + "/BeaconPSFDataReader";
    const std::string fpt = root + "/FingerprintDataReader";
    std::filesystem::create_directories(psf);
    std::filesystem::create_directories(fpt);

    const sitepos_test::BuildingFixture building = sitepos_test::BuildingFixture::Default();
    bool ok = true;
    for (unsigned version = 0; version <= 2; ++version) {
        const Bytes map = sitepos_test::WriteBeaconMap(building.beaconMap, static_cast<uint16_t>(version), version == 0);
        ok &= sitepos_test::WriteFileBytes(psf + "/v" + std::to_string(version) + ".psf", WithRoad(0, map));
    }
    ok &= sitepos_test::WriteFileBytes(fpt + "/btrssData.fpt", sitepos_test::WriteFingerprint(building.fingerprint));

    const std::string json = root + "/JsonConfigReader";
    std::filesystem::create_directories(json);
    const sitepos_test::BuildingJsonFixture files = sitepos_test::BuildingJsonFixture::Default();
    ok &= sitepos_test::WriteTextFile(json + "/device_config.json", files.deviceConfig);
    ok &= sitepos_test::WriteTextFile(json + "/check_points.json", files.checkPoints);
    ok &= sitepos_test::WriteTextFile(json + "/config_region.json", files.configRegion);
    ok &= sitepos_test::WriteTextFile(json + "/trigger.json", files.trigger);

    const std::string route = root + "/RawRouteJsonParser";
    std::filesystem::create_directories(route);
    ok &= sitepos_test::WriteTextFile(route + "/route.json", sitepos_test::RouteFixture::Default().Json());

    // Small pages keep the seed, and so the inputs grown from it, short.
    const std::string recording = root + "/SimulationDataReader";
    std::filesystem::create_directories(recording);
    sitepos_test::RecordingFile sample = sitepos_test::RecordingFile::Default();
    sample.pageSize = 512;
    ok &= sitepos_test::WriteRecording(recording + "/default.db", sample);
    return ok ? 0 : 1;
}
