// A host's stream of ordinary input, chosen by the fuzzer's bytes, into an
// engine in one of the five modes (the first byte) on the sample building or
// a copy of it that takes sightings down to -120 dBm (also the first byte):
// every published fix must be finite and on one of its floors.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/HostStream.h"
#include "support/ScratchFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kModes[] = {"ble_tri", "ble_fp", "ble_cp", "ble_cp_tri", "ble_cp_fusion"};
    if (size < 1) {
        return 0;
    }
    static const sitepos_test::ScratchFolder weak("hoststream_fuzz");
    static const bool copied = sitepos_test::CopySampleBuilding(SITEPOS_SAMPLE_BUILDING, weak.Path(), -120);
    if (!copied) {
        std::fprintf(stderr, "no copy of the sample building in %s\n", weak.Path().c_str());
        std::abort();
    }
    const char* mode = kModes[data[0] % 5];
    const std::string resDir = data[0] / 5 % 2 == 0 ? std::string(SITEPOS_SAMPLE_BUILDING) : weak.Path();
    size_t at = 1;
    // Two bytes a choice, so that short inputs still make long streams.
    const sitepos_test::NumberSource next = [&](uint32_t& value) {
        if (at + 2 > size) {
            return false;
        }
        value = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8;
        at += 2;
        return true;
    };
    const std::string fault = sitepos_test::RunHostStream(resDir, mode, next, 100000);
    if (!fault.empty()) {
        std::fprintf(stderr, "%s: %s\n", mode, fault.c_str());
        std::abort();
    }
    return 0;
}
