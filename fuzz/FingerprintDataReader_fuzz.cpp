// Fingerprint file reader and the map built from it, on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "LocationEngine/Wayfix_FingerprintDataReader.h"
#include "LocationEngine/Wayfix_LocationConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tarvo::LocationConfig* config = tarvo::Singleton<tarvo::LocationConfig>::Instance();
    config->ZERO_BEACON_PREFIX = false;
    config->ZERO_BEACON_MAJOR = false;

    // An exact-size copy, so that any read past the end is caught.
    std::vector<unsigned char> bytes(data, data + size);
    tarvo::BTRssData* set = tarvo::BTRssDataBinaryParser::ParseFromMemory(bytes.data(), static_cast<int>(bytes.size()));
    std::vector<tarvo::MapBuilding> buildings;
    tarvo::BTRssData::GenerateBeaconData(set, buildings);
    delete set;
    return 0;
}
