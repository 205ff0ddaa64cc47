#ifndef SITEPOS_TEST_BUILDINGJSONFIXTURE_H
#define SITEPOS_TEST_BUILDINGJSONFIXTURE_H

// The JSON files of the test building (beside the beacon map and fingerprint
// file of BuildingFixture): device models, check points, regions and trigger
// regions. Each file is kept as text so that a test can swap in a variant.
//
// Default() describes, for the building of BuildingFixture::Default():
// - device_config.json: models ModelA and ModelB;
// - config_region.json: ModelA again (ignored: the first definition wins) and
//   ModelC; a building configuration for OS "android" (default ModelA,
//   device "Pixel 7" ModelB); region configurations 1 (ModelC), 2 (an empty
//   OS object) and a second 1 (ignored); floors "Deck" (floorNumber 1,
//   config 1, region "Hall") and "Lobby" (floorNumber 0, regions "Gate" with
//   config 2 and "Shop" with two rings);
// - trigger.json: "Entrance" on floor 0 and "Lift" on floor 1;
// - check_points.json: four check points, two on map beacons, one on a
//   beacon that is not in the map, one with a three-number label.

#include <string>

#include "building/BuildingFiles.h"

namespace sitepos_test {

struct BuildingJsonFixture {
    std::string deviceConfig;  // "device_config.json"
    std::string checkPoints;   // "check_points.json"
    std::string configRegion;  // "config_region.json"
    std::string trigger;       // "trigger.json"

    static BuildingJsonFixture Default();

    // Writes the four files into buildingDir (which must exist); a file whose
    // text is empty is not written, so that it is missing.
    void WriteFiles(const std::string& buildingDir) const;
};

using sitepos_files::WriteTextFile;

} // namespace sitepos_test

#endif
