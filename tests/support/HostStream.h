#ifndef SITEPOS_TEST_HOSTSTREAM_H
#define SITEPOS_TEST_HOSTSTREAM_H

// A host that feeds one engine a long stream of ordinary input through the
// exported interface: scan cycles (scalar, raw and FlatBuffers), accelerometer
// and orientation samples, pedometer samples and data, host positions on
// the building's floors and a route along its corridor, all within their
// valid ranges (signals down to -127 dBm, samples and steps at the same time,
// sample times now and then earlier than the last), with updates between
// them. Every fix that the engine publishes (the result table after each
// update, and each fix the localization listener receives) must have finite
// coordinates and heading and a z that is one of the building's floors.
//
// The choices come from a source of numbers: a seeded generator in the test,
// the fuzzer's bytes in the fuzz target. Runs on the shipped sample building.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace sitepos_test {

// Next number of the stream; the run ends when it returns false.
using NumberSource = std::function<bool(uint32_t&)>;

// Copies the building "7001" of sampleDir into dir with the building's
// MIN_BLE_SCAN_RSSI set to minRssi. False when it could not.
bool CopySampleBuilding(const std::string& sampleDir, const std::string& dir, int minRssi);

// Launches an engine in mode on the building "7001" of resDir, feeds it at
// most steps inputs and finalizes it. Returns the first fault found, empty
// when every fix was sound.
std::string RunHostStream(const std::string& resDir, const std::string& mode, const NumberSource& next,
                          size_t steps);

} // namespace sitepos_test

#endif
