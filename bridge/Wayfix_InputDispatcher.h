#ifndef WAYFIX_INPUTDISPATCHER_H
#define WAYFIX_INPUTDISPATCHER_H

// FlatBuffers input decoders behind wayfix_framework_dispatch_inputs, the
// functions that hand a decoded batch to the engine, and the writer of the
// host's result table. Every buffer is verified over the length given before
// anything is read from it.

#include <vector>

#include "LocationEngine/Wayfix_ScanInfo.h"

namespace tarvo {

class LocalizationFramework;

using InputDecoder = int (*)(unsigned version, void* bytes, unsigned length, int idMode);

// Rows by version (0, 1), entries by input type 1 to 5; row 0 is empty.
extern const InputDecoder inputs_dispatcher[2][5];

int dispatch_accelerometers_flatbuffers(unsigned version, void* bytes, unsigned length, int idMode);
int dispatch_beacons_flatbuffers(unsigned version, void* bytes, unsigned length, int idMode);
int dispatch_orientations_flatbuffers(unsigned version, void* bytes, unsigned length, int idMode);
int dispatch_barometers_flatbuffers(unsigned version, void* bytes, unsigned length, int idMode);
int dispatch_magnetics_flatbuffers(unsigned version, void* bytes, unsigned length, int idMode);

// 1 without an engine; otherwise the batch goes to its listeners and 0.
int inner_update_beacons(std::vector<BeaconScanInfo>& scans);
int inner_update_accelerometer(std::vector<AccelerometerScanInfo>& samples);
int inner_update_orientation(std::vector<OrientationScanInfo>& samples);
int inner_update_pressure(std::vector<PressureScanInfo>& samples);
int inner_update_magnetics(std::vector<MagneticScanInfo>& samples);

// Overwrites the host's Result table with the engine's published fix; 1 when
// the buffer does not verify or there is no engine (the table is untouched).
int WriteLocalizationResult(LocalizationFramework* framework, void* buffer, int length);

} // namespace tarvo

#endif
