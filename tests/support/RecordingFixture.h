#ifndef SITEPOS_TEST_RECORDINGFIXTURE_H
#define SITEPOS_TEST_RECORDINGFIXTURE_H

// The recording database of the tests, written with the building tool's
// writer (building/RecordingFile.h).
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

#include "building/RecordingFile.h"
#include "support/BuildingFixture.h"

namespace sitepos_test {

using sitepos_files::Advertisement;
using sitepos_files::BleRow;
using sitepos_files::SqlText;
using sitepos_files::ValuesRow;
using sitepos_files::WifiRow;
using sitepos_files::WriteRecording;

struct RecordingFile : sitepos_files::RecordingFile {
    static RecordingFile Default();
};

} // namespace sitepos_test

#endif
