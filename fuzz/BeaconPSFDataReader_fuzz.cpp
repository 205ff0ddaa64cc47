// Beacon map reader on arbitrary bytes. The first byte picks the road: 1 reads
// the rest as an encrypted ".psb" image, anything else as a plain ".psf" one.
// Under coverage instrumentation the decryption (its S-box is computed per
// byte) costs tens of milliseconds per block, so the encrypted road takes only
// inputs up to a few blocks beyond a whole header: a map with one beacon
// (the ".psb" seed) decrypts into the parser, while most runs go to the
// parser directly, which both roads share.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "LocationEngine/Wayfix_BeaconPSFDataReader.h"
#include "LocationEngine/Wayfix_LocationConfig.h"

static const size_t kMaxEncryptedSize = 192;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    // Start every input from the same flags so that runs are reproducible.
    tarvo::LocationConfig* config = tarvo::Singleton<tarvo::LocationConfig>::Instance();
    config->DESCRAMBLE_BEACON_ID = false;
    config->ZERO_BEACON_MAJOR = false;
    config->MAP_BOUNDS_IN_DEGREES = false;

    // An exact-size copy, so that any read past the end is caught.
    std::vector<unsigned char> bytes(data + 1, data + size);
    std::vector<tarvo::MapBuilding> buildings;
    const bool crypt = data[0] == 1 && bytes.size() <= kMaxEncryptedSize;
    tarvo::BeaconPSFDataReader::LoadFromMemory(bytes.data(), static_cast<int>(bytes.size()), buildings, crypt);
    return 0;
}
