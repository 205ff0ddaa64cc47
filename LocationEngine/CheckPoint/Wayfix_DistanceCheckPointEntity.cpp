/*
 * Builds and ranks the check-point candidates of a scan, and links markers to check points through
 * tags. NearestOnFloor searches by geometry, so a check point needs no sighted beacon of its own,
 * while SightedWithin looks check points up by marker id. Both return their list ranked, so
 * callers can take the front as the best. KeepTagged relies on an earlier TagMarkers call.
 */
#include "LocationEngine/CheckPoint/Wayfix_DistanceCheckPointEntity.h"

#include <algorithm>

#include "LocationEngine/Wayfix_CheckPoint.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "Utility/TarvoUtility_LocationMath.h"

namespace tarvo {

namespace {

void RankByDistance(std::vector<DistanceCheckPointEntity>& candidates)
{
    // The sort is stable, so candidates at equal distance keep the order of their markers.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const DistanceCheckPointEntity& a, const DistanceCheckPointEntity& b) {
                         return a.m_distance < b.m_distance;
                     });
}

} // namespace

// Two distances are in play: marker to check point selects, check point to (x, y) ranks. With
// check points at (0, 0) and (10, 0) and (x, y) at (9, 0), a marker at (4, 0) selects the first (4
// against 6) and one at (7, 0) the second (3 against 7). Their ranking distances are 9 and 1, so
// the second comes out in front.
std::vector<DistanceCheckPointEntity> DistanceCheckPointEntity::NearestOnFloor(CheckPointManager* checkPoints,
                                                                               const std::vector<BeaconMarker>& markers,
                                                                               double x, double y, int floor)
{
    std::vector<DistanceCheckPointEntity> candidates;
    if (checkPoints == nullptr) {
        return candidates;
    }
    for (const BeaconMarker& marker : markers) {
        CheckPoint* best = nullptr;
        double bestDistance = 0.0;
        for (const auto& entry : checkPoints->m_checkPoints) {
            CheckPoint* checkPoint = entry.second;
            if (checkPoint == nullptr || checkPoint->floor != floor) {
                continue;
            }
            const double d = LocationMath::distance(checkPoint->x, checkPoint->y, marker.m_x, marker.m_y);
            // best is tested first because bestDistance means nothing until a check point was
            // taken. The strict comparison keeps the earlier of two equals.
            if (best == nullptr || d < bestDistance) {
                best = checkPoint;
                bestDistance = d;
            }
        }
        if (best != nullptr) {
            // Markers close together can select the same check point, which then appears once for
            // each of them.
            candidates.push_back({best, marker, LocationMath::distance(best->x, best->y, x, y)});
        }
    }
    RankByDistance(candidates);
    return candidates;
}

std::vector<DistanceCheckPointEntity> DistanceCheckPointEntity::SightedWithin(CheckPointManager* checkPoints,
                                                                              const std::vector<BeaconMarker>& markers,
                                                                              double x, double y, double radius)
{
    std::vector<DistanceCheckPointEntity> candidates;
    if (checkPoints == nullptr) {
        return candidates;
    }
    for (const BeaconMarker& marker : markers) {
        CheckPoint* checkPoint = checkPoints->Find(marker.m_id);
        if (checkPoint == nullptr) {
            continue;
        }
        const double d = LocationMath::distance(checkPoint->x, checkPoint->y, x, y);
        // The limit is exclusive: with a radius of 30, a check point at exactly 30 is left out.
        if (d < radius) {
            candidates.push_back({checkPoint, marker, d});
        }
    }
    RankByDistance(candidates);
    return candidates;
}

void DistanceCheckPointEntity::TagMarkers(CheckPointManager* checkPoints, std::vector<BeaconMarker>& markers)
{
    if (checkPoints == nullptr) {
        return;
    }
    for (BeaconMarker& marker : markers) {
        const CheckPoint* checkPoint = checkPoints->Find(marker.m_id);
        // A marker without a check point keeps the tag it came with.
        if (checkPoint != nullptr) {
            marker.m_tag = checkPoint->WorkPosition;
        }
    }
}

void DistanceCheckPointEntity::KeepTagged(std::vector<BeaconMarker>& markers, const std::string& value)
{
    // remove_if preserves the order of the markers it keeps, so a list sorted by strength stays
    // sorted.
    markers.erase(std::remove_if(markers.begin(), markers.end(),
                                 [&value](const BeaconMarker& marker) { return marker.m_tag != value; }),
                  markers.end());
}

int DistanceCheckPointEntity::VoteWeight(const DistanceCheckPointEntity& candidate)
{
    // The threshold itself counts as strong: if it were -60, a sighting at -60 would weigh 3 and
    // one at -61 would weigh 1.
    return candidate.m_marker.m_rssi >= Singleton<LocationConfig>::Instance()->BLE_KALMAN_RESET_RSSI ? 3 : 1;
}

} // namespace tarvo
