// Writes what the Java test host reads into one folder: the positioning test
// building under res/ (read through the asset stand-in), a trigger region
// around the hall whose name holds a character beyond U+FFFF, the host's
// FlatBuffers (beacon batches heard in the hall, a motion batch, an empty
// result table), a route along the corridor and a recording.

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <string>

#include "support/BuildingFixture.h"
#include "support/BuildingJsonFixture.h"
#include "support/EngineRoadFixture.h"
#include "support/PositioningBuildingFixture.h"
#include "support/RecordingFixture.h"
#include "support/RouteFixture.h"

using namespace sitepos_test;

namespace {

bool WriteFlat(const std::string& path, const FlatBytes& bytes)
{
    return WriteFileBytes(path, Bytes(bytes.begin(), bytes.end()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const PositioningBuilding building = PositioningBuilding::Default();
    const std::string res = dir + "/res";
    std::error_code error;
    std::filesystem::create_directories(res, error);
    if (error) {
        return 1;
    }
    building.WriteFiles(res + "/");
    bool ok = WriteTextFile(res + "/" + building.buildingId + "/trigger.json",
                            TriggerJson(building, {{"G0", 0, "Ha\xF0\x9F\x98\x80ll", "main hall", 10, -5, 40, 5}}));

    // Seven scans in the hall, five seconds apart.
    for (int i = 0; i < 7; ++i) {
        const long long time = 1000000 + 5000LL * i;
        ok = ok && WriteFlat(dir + "/beacons" + std::to_string(i) + ".bin",
                             BeaconBatch(building.Scan(24.0, 2.0, 0, time)));
    }
    ok = ok && WriteFlat(dir + "/motion.bin", MotionBatch({{1, 0.1f, 0.2f, 9.8f}, {20, 0.1f, 0.3f, 9.7f}}));
    ok = ok && WriteFlat(dir + "/result.bin", ResultTable());

    RouteFixture route;
    route.floors = {{0, {{20.0, 0.0}, {60.0, 0.0}}}};
    ok = ok && WriteTextFile(dir + "/route.json", route.Json());

    ok = ok && WriteRecording(dir + "/recording.db", RecordingFile::Default());
    return ok ? 0 : 1;
}
