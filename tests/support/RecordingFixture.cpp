/*
 * Builds the in-memory rows of the test recording, which a test can change before passing them to
 * the writer. The rows of record 2 carry times from 600 to 900, all before record 1 begins at
 * 1000, so one that slips through a load stands out by its time.
 */
#include "support/RecordingFixture.h"

namespace sitepos_test {

RecordingFile RecordingFile::Default()
{
    RecordingFile f;
    f.recordCount = 2;
    const std::array<uint8_t, 2> ab81 = {0xAB, 0x81};
    // Rows start their raw bytes 0x10 apart, more than the 15 counted up, so no two rows share a
    // value: row 3 starts at 0x60, row 4 at 0x70. Row ids above 12 would wrap past 0xFF.
    auto adv = [](std::array<uint8_t, 2> mark, std::array<uint8_t, 4> id, int rowId, size_t size = 62) {
        return Advertisement(mark, id, static_cast<uint8_t>(0x40 + (rowId - 1) * 0x10), size);
    };
    // Rows 2, 3 and 4 share the id bytes 1, 2, 3, 4, so the marker or the length has to tell them
    // apart.
    f.ble = {
        {3, 1, "beacon-a", "C0:FF:EE:00:00:03", -70, 4, adv(ab81, {1, 2, 3, 4}, 3), 6, 73, 1500},
        {1, 1, std::nullopt, "C0:FF:EE:00:00:01", -80, 4, adv({0xFD, 0xA5}, {0x0A, 0x0B, 0x0C, 0x0D}, 1), 6, 71, 1000},
        {2, 1, "other-marker", "C0:FF:EE:00:00:02", -60, 4, adv({0xAB, 0x82}, {1, 2, 3, 4}, 2), 6, 72, 1100},
        {4, 1, "short", "C0:FF:EE:00:00:04", -65, 4, adv(ab81, {1, 2, 3, 4}, 4, 59), 6, 74, 1200},
        {5, 1, "no-advertisement", "C0:FF:EE:00:00:05", -66, 4, std::nullopt, 6, 75, 1250},
        {6, 2, "other-record", "C0:FF:EE:00:00:06", -50, 4, adv(ab81, {5, 6, 7, 8}, 6), 6, 76, 900},
    };
    // These rows are also out of _id and time order.
    f.wifi = {
        {2, 1, std::string("ssid \"lab\\2\"\t-51\n"), 21, 22, 1200},
        {1, 1, std::nullopt, 11, 12, 1100},
        {3, 2, std::string("other record"), 31, 32, 800},
    };
    f.gps = {
        {1, 1, std::string("<121.5><31.25><2>"), 2, 41, 42, 1300},
        {2, 1, std::string("<7>"), 1, 43, 44, 1400},
        {3, 2, std::string("<1><2><3>"), 1, 45, 46, 700},
    };
    // Rows 1 and 2 share time 1000, which covers samples of different types at one instant.
    f.sensors = {
        {1, 1, std::string("<1.5><-2><9.81>"), 1, 51, 52, 1000},
        {2, 1, std::string("<90><1.5><-3>"), 3, 53, 54, 1000},
        {3, 1, std::string("<30><40><50>"), 2, 55, 56, 1010},
        {4, 1, std::string("<1013.25>"), 6, 57, 58, 1020},
        {5, 1, std::string("<1><2><3>"), 4, 59, 60, 1030},
        {6, 1, std::nullopt, 1, 61, 62, 1600},
        {7, 2, std::string("<4><5><6>"), 1, 63, 64, 600},
    };
    return f;
}

} // namespace sitepos_test
