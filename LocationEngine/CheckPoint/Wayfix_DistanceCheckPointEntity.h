#ifndef WAYFIX_DISTANCECHECKPOINTENTITY_H
#define WAYFIX_DISTANCECHECKPOINTENTITY_H

#include <vector>

#include "LocationEngine/Wayfix_LocalizationHelper.h"

namespace tarvo {

class CheckPoint;
class CheckPointManager;

// One candidate check point of a scan, nearest first when ranked.
struct DistanceCheckPointEntity {
    CheckPoint* m_checkPoint = nullptr;  // owned by the map data's CheckPointManager
    BeaconMarker m_marker;               // the sighting that led to the candidate
    double m_distance = 0.0;             // m; what it is measured from depends on the mode

    // Per marker, the check point on floor nearest to that marker (the first
    // in key order among equals), ranked by its distance to (x, y).
    static std::vector<DistanceCheckPointEntity> NearestOnFloor(CheckPointManager* checkPoints,
                                                                const std::vector<BeaconMarker>& markers, double x,
                                                                double y, int floor);
    // The check points whose own beacon was sighted, closer than radius to
    // (x, y) on any floor, ranked by that distance.
    static std::vector<DistanceCheckPointEntity> SightedWithin(CheckPointManager* checkPoints,
                                                               const std::vector<BeaconMarker>& markers, double x,
                                                               double y, double radius);

    // Tags every marker of a check point's beacon with its work position.
    static void TagMarkers(CheckPointManager* checkPoints, std::vector<BeaconMarker>& markers);
    // Keeps only the markers tagged with value.
    static void KeepTagged(std::vector<BeaconMarker>& markers, const std::string& value);

    // Votes of a candidate: a sighting strong enough to reset the filter counts three times.
    static int VoteWeight(const DistanceCheckPointEntity& candidate);
};

} // namespace tarvo

#endif
