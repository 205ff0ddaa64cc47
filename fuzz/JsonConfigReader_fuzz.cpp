// JSON configuration reader on arbitrary bytes: the same document is read as
// a device file, a region or trigger file and a check-point file, in the
// order a launch uses. The test building's beacon map is loaded once, so
// that check points can find their beacons in it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_CheckPoint.h"
#include "LocationEngine/Wayfix_ConfigOptions.h"
#include "LocationEngine/Wayfix_Geofence.h"
#include "LocationEngine/Wayfix_JsonConfigReader.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "support/BuildingFixture.h"

namespace {

// Loads the test building into the map data and removes its files again.
bool LoadTestBuilding()
{
    sitepos_test::TempDir dir;
    const sitepos_test::BuildingFixture building = sitepos_test::BuildingFixture::Default();
    building.WriteFiles(dir.Path());
    tarvo::ConfigOptionsAsJSON options;
    options.SetOptionAsText("bdid", building.buildingId);
    options.SetOptionAsText("resDir", dir.Path() + "/");
    tarvo::MapData* map = tarvo::Singleton<tarvo::MapData>::Ptr();
    map->Launch(&options);
    return map->GetBuildingCount() == 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool loaded = LoadTestBuilding();
    (void)loaded;
    if (size > (1u << 20)) {
        return 0;
    }
    // Start every input from the defaults so that runs are reproducible.
    tarvo::ConfigDataObject defaults;
    tarvo::Singleton<tarvo::LocationConfig>::Instance()->CopyFrom(&defaults);

    // An exact-size copy, so that any read past the end is caught.
    const std::vector<char> bytes(data, data + size);
    const int length = static_cast<int>(bytes.size());

    tarvo::GeofenceJsonFilter filter("fuzz", "android", "device");
    filter.ParseDeviceConfigFromMemory(bytes.data(), length);
    delete filter.ParseFromMemory(bytes.data(), length);
    delete filter.ParseCheckPointsFromMemory(bytes.data(), length);
    delete filter.ParseBuildingConfigFromString(std::string(bytes.begin(), bytes.end()).c_str());
    filter.getDefaultConfig();
    return 0;
}
