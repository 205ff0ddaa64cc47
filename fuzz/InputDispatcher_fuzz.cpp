// The host's FlatBuffers roads on arbitrary bytes: the first byte picks the
// input type (1 to 5 through the exported dispatch, anything else the result
// writer), the second the id mode of the beacon decoder; the rest is the
// buffer. An engine exists so that decoded batches are delivered.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bridge/wayfix_framework.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int engine = wayfix_framework_initialize();
    (void)engine;
    if (size < 2) {
        return 0;
    }
    // An exact-size copy, so that any read past the end is caught.
    std::vector<uint8_t> bytes(data + 2, data + size);
    void* buffer = bytes.empty() ? nullptr : bytes.data();
    const unsigned length = static_cast<unsigned>(bytes.size());
    const unsigned type = data[0] % 8;
    if (type >= 1 && type <= 5) {
        wayfix_framework_dispatch_inputs(type, 1, buffer, length, data[1] % 4);
    } else {
        wayfix_framework_get_localization_result_flat_buffer(0, buffer, static_cast<int>(length));
    }
    return 0;
}
