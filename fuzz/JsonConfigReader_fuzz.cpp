// JSON configuration reader on arbitrary bytes: the same document is read as
// a device file, a region or trigger file and a check-point file, in the
// order a launch uses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_CheckPoint.h"
#include "LocationEngine/Wayfix_Geofence.h"
#include "LocationEngine/Wayfix_JsonConfigReader.h"
#include "LocationEngine/Wayfix_LocationConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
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
