#ifndef SITEPOS_TEST_SAMPLEDATA_H
#define SITEPOS_TEST_SAMPLEDATA_H

// The shipped sample under examples/: a building and a recorded walk through
// it, written from the small description examples/sample.json by the
// make-sample-data tool and by the test that keeps the committed files in
// step with it. Everything is computed from the description and a seeded
// generator, so the same description always gives the same files.
//
// Written below the output directory:
// - building/<id>/: the beacon map <id>.psf (version 2), btrssData.fpt,
//   device_config.json (the building parameters for every device of the
//   description's OS), config_region.json, trigger.json and check_points.json;
// - recording.db: record 1 of a recording database, BLE advertisements,
//   accelerometer and orientation samples of the walk;
// - walk.jsonl: the scans and orientation samples of the walk as JSON lines,
//   one a line: {"time":T,"beacons":[{"id":"AB8100010001","rssi":-70},...]}
//   and {"time":T,"orientation":[h,p,r]} (no accelerometer samples, to keep
//   the file small).

// The description (metres east and north of "origin" [lon, lat]; floors are
// indexes into "floors", the floor names of the region files):
// - "beacons": uuid AB81 with "major" and "minor", "at" [east, north],
//   optional "kind" (default 1) and "checkPoint" (its work position);
// - "regions" and "triggers": "floor", "id", "type", "box" [west, south,
//   east, north]; triggers also "name" and "desc";
// - "parameters": the building's algorithm parameters, numbers by key;
// - "survey": fingerprint points "every" metres along each of its "ways";
// - "walk": the route's points ("at", "floor", a "pause" in seconds after
//   arriving, or the "seconds" a leg takes instead of distance / "speed"; the
//   floor changes halfway through a leg), the gait ("cadence" in steps per
//   second, vertical "swing" in m/s²), the sample periods in ms, the path-loss
//   RSSI's "rssiNoise" (± dB), "heardRssi" (weakest recorded) and "seed".

#include <string>
#include <vector>

namespace sitepos_test {

// Paths of the files written, relative to the output directory, in writing order.
std::vector<std::string> SampleFileNames(const std::string& buildingId);

// Reads the description and writes the sample into outDir (created when
// missing). On failure returns false with a message in error.
bool WriteSampleData(const std::string& descriptionPath, const std::string& outDir, std::string& error);

} // namespace sitepos_test

#endif
