// Beacon identifier extraction on arbitrary advertisement texts: the first
// byte picks the id mode and the three identifier flags, the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "LocationEngine/Wayfix_LocationConfig.h"
#include "Utility/TarvoUtility_LocationMath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 4096) {
        return 0;
    }
    tarvo::LocationConfig* config = tarvo::Singleton<tarvo::LocationConfig>::Instance();
    const uint8_t control = data[0];
    config->DESCRAMBLE_BEACON_ID = (control & 0x10) != 0;
    config->ZERO_BEACON_PREFIX = (control & 0x20) != 0;
    config->ZERO_BEACON_MAJOR = (control & 0x40) != 0;
    const int mode = static_cast<int>(control & 0x0F) - 1;  // -1 .. 14

    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string id = tarvo::LocationMath::GetBeaconMac(text, mode);
    if (id.size() > 12 || (mode > 2 && !id.empty())) {
        __builtin_trap();
    }
    return 0;
}
