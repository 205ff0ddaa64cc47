#ifndef SITEPOS_TEST_RECORDINGFIXTURE_H
#define SITEPOS_TEST_RECORDINGFIXTURE_H

// A recording database (SQLite) written by the tests: the tables record_info,
// ble_data, wifi_data, gps_data and sensor_data, with the sample tables'
// columns in the positions the replay reads them by. Rows are plain records
// a test can change before writing; std::nullopt writes SQL NULL.
//
// Default() holds record 1, the one the tests load, and rows of record 2 in
// every sample table, which loading record 1 must leave out:
// - record_info: rows 1 and 2;
// - ble_data, rows inserted out of _id order:
//   _id 1 (time 1000, rssi -80, NULL name, marker FD A5, key FDA50A0B0C0D),
//   _id 3 (time 1500, rssi -70, name "beacon-a", marker AB 81, key
//   AB8101020304) are kept; _id 2 (marker AB 82), _id 4 (a 59-byte
//   advertisement), _id 5 (NULL advertisement) are dropped;
// - wifi_data: _id 1 (time 1100, NULL raw data) and _id 2 (time 1200, raw
//   text with a quote, a backslash, a tab and a newline);
// - gps_data: _id 1 (time 1300, type 2, "<121.5><31.25><2>") and _id 2 (time
//   1400, type 1, the single number "<7>");
// - sensor_data: _id 1 accelerometer (time 1000, "<1.5><-2><9.81>"), _id 2
//   orientation (time 1000, "<90><1.5><-3>"), _id 3 magnetic and _id 4
//   pressure (read, not reported), _id 5 of type 4 (skipped), _id 6
//   accelerometer (time 1600) with NULL values.
// Every advertisement of Default() has its raw bytes 45..59 counting up
// from 0x40 + (_id - 1) * 0x10 (Advertisement's rawFirst).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/BuildingFixture.h"

namespace sitepos_test {

using SqlText = std::optional<std::string>;

struct BleRow {
    int id = 0;
    int rid = 1;
    SqlText name;
    SqlText address;  // column 2: read by nothing
    int rssi = 0;
    int unused4 = 0;
    std::optional<Bytes> advertisement;
    int unused6 = 0;
    int sourceValue2 = 0;
    int64_t timestamp = 0;
};

struct WifiRow {
    int id = 0;
    int rid = 1;
    SqlText rawData;
    int sourceValue1 = 0;
    int sourceValue2 = 0;
    int64_t timestamp = 0;
};

// A row of gps_data (type: location type) or sensor_data (type: sensor type).
struct ValuesRow {
    int id = 0;
    int rid = 1;
    SqlText values;
    int type = 0;
    int sourceValue1 = 0;
    int sourceValue2 = 0;
    int64_t timestamp = 0;
};

struct RecordingFile {
    int recordCount = 0;  // rows of record_info, _id 1 upwards
    std::vector<BleRow> ble;
    std::vector<WifiRow> wifi;
    std::vector<ValuesRow> gps;
    std::vector<ValuesRow> sensors;
    // A table switched off is left out of the file, so its query fails.
    bool hasRecordInfo = true;
    bool hasBle = true;
    bool hasWifi = true;
    bool hasGps = true;
    bool hasSensors = true;
    int pageSize = 0;  // 0: SQLite's default

    static RecordingFile Default();
};

// Writes file as a new database at path, replacing any file there; false on
// any SQLite error.
bool WriteRecording(const std::string& path, const RecordingFile& file);

// An advertisement of size bytes (zero-filled): mark at bytes 9 and 10, id at
// bytes 25 to 28, and bytes 45 on counting up from rawFirst.
Bytes Advertisement(std::array<uint8_t, 2> mark, std::array<uint8_t, 4> id, uint8_t rawFirst, size_t size = 62);

} // namespace sitepos_test

#endif
