#ifndef SITEPOS_BUILDING_RECORDINGFILE_H
#define SITEPOS_BUILDING_RECORDINGFILE_H

// A recording database (SQLite) as the replay reads it: the tables
// record_info, ble_data, wifi_data, gps_data and sensor_data, with the sample
// tables' columns in the positions the replay reads them by. Rows are plain
// records; std::nullopt writes SQL NULL.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "building/BuildingFiles.h"

namespace sitepos_files {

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
};

// Writes file as a new database at path, replacing any file there; false on
// any SQLite error.
bool WriteRecording(const std::string& path, const RecordingFile& file);

// An advertisement of size bytes (zero-filled): mark at bytes 9 and 10, id at
// bytes 25 to 28, and bytes 45 on counting up from rawFirst.
Bytes Advertisement(std::array<uint8_t, 2> mark, std::array<uint8_t, 4> id, uint8_t rawFirst, size_t size = 62);

} // namespace sitepos_files

#endif
