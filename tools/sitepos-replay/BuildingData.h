#ifndef SITEPOS_REPLAY_BUILDINGDATA_H
#define SITEPOS_REPLAY_BUILDINGDATA_H

#include <set>
#include <string>

namespace sitepos_replay {

// What the program reads of a building's files itself, to say why a run
// gives no fixes: the exported interface does not list the loaded beacons.
struct BuildingData {
    // Beacon map <id>.psf: the beacons' 12-digit identifiers.
    std::set<std::string> mapIds;
    bool zeroMajor = false;  // a version-0 map forms identifiers with "0000" as their middle
    // btrssData.fpt: the beacons' major and minor (8 digits), surveyed points, floor scores.
    std::set<std::string> surveyIds;
    long long surveyPoints = 0;
    long long floorScores = 0;

    // True when a sighting's id (12 hexadecimal digits) names a beacon of
    // the data that the mode loads.
    bool Matches(const std::string& id, bool fingerprintMode) const;
};

// Reads the file that the mode loads; false with a reason when it is not
// one of its kind.
bool ReadBeaconMap(const std::string& path, BuildingData& data, std::string& error);
bool ReadFingerprints(const std::string& path, BuildingData& data, std::string& error);

} // namespace sitepos_replay

#endif
