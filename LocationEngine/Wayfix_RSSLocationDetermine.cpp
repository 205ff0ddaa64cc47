/*
 * Locates a scan by comparing its signal strengths with fingerprints recorded along the ways of
 * one floor. checkInScanResultAndProcess is the entry: it stores the fusion core, whose m_floor
 * selects the floor, and has the ranked candidates built, each scored by
 * fingerPrintWeightingAverageCompare. Among the best it picks the one closest to the rest, and the
 * spread around it decides whether the position is accepted. m_phase carries the state between
 * scans: phases 0 to 3 search the whole floor, higher ones only the surroundings of the core's
 * output position. The result goes back to the caller; the core itself is only read.
 */
#include "LocationEngine/Wayfix_RSSLocationDetermine.h"

#include <algorithm>
#include <cmath>

#include "LocationEngine/Wayfix_DebugTrace.h"
#include "LocationEngine/Wayfix_LocalizationHelper.h"
#include "LocationEngine/Wayfix_RSSLocationCore.h"
#include "Utility/TarvoUtility_Math.h"

namespace tarvo {

namespace {

const int kAnchorSamples = 3;
const int kReferenceRecords = 5;
const double kNoSpread = 10000.0;
const double kNoPosition = 3000.0;

double MapDistance(double lon1, double lat1, double lon2, double lat2)
{
    return LocalizationHelper::getMapDistanceByLngLat(lon1, lat1, lon2, lat2);
}

bool Finite(double v)
{
    return std::isfinite(v);
}

} // namespace

void RSSLocationDetermine::clean()
{
    m_phase = 0;
    m_lastWay = nullptr;
    m_coarseFix = false;
    m_confirmed = false;
    m_searchRadius = 10.0f;
    m_missMode = false;
    m_floorChanged = false;
    m_misses = 0;
}

// Relies on order: records and scans must both be sorted strongest first, since the front entries
// are taken as the strongest. Points that fail a test are not reported as errors;
// getPossibleFingerPrintList drops them by their longitude or distance.
RSSFingerPrintInfo RSSLocationDetermine::fingerPrintWeightingAverageCompare(std::vector<BeaconScanInfo>& scans,
                                                                            RSSFingerPrintPoint* point)
{
    if (point == nullptr || point->m_records.empty() || scans.empty()) {
        return RSSFingerPrintInfo();
    }
    const std::vector<RSSFingerPrintAPRecord*>& records = point->m_records;

    // The point's strongest beacon must be among the scan's strongest three.
    const std::string& anchor = records.front()->m_id;
    bool anchored = false;
    const size_t anchorSamples = std::min<size_t>(kAnchorSamples, scans.size());
    for (size_t i = 0; i < anchorSamples && !anchored; ++i) {
        anchored = scans[i].m_beaconId == anchor;
    }
    if (!anchored) {
        return RSSFingerPrintInfo();
    }

    // Only differences to the strongest sample enter the distance.
    const RSSFingerPrintAPRecord* reference = nullptr;
    // The scan's strongest beacon must be among the first five records of the point. Otherwise the
    // loop below is skipped, the weight sum stays 0 and the distance stays at the largest double,
    // which rejects the point.
    const size_t referenceRecords = std::min<size_t>(kReferenceRecords, records.size());
    for (size_t r = 0; r < referenceRecords; ++r) {
        if (records[r]->m_id == scans[0].m_beaconId) {
            reference = records[r];
            break;
        }
    }

    double terms = 0.0;
    float weightSum = 0.0f;
    int matched = 0;
    if (reference != nullptr) {
        const double s0 = static_cast<double>(scans[0].m_rssi);
        const double f0 = reference->m_avgRssi;
        // Starts at 1 because sample 0 is the reference. A scan with a single beacon thus gets no
        // distance at any point.
        for (size_t i = 1; i < scans.size(); ++i) {
            const RSSFingerPrintAPRecord* record = nullptr;
            for (const RSSFingerPrintAPRecord* candidate : records) {
                if (candidate->m_id == scans[i].m_beaconId) {
                    record = candidate;
                    break;
                }
            }
            if (record == nullptr) {
                continue;
            }
            const double si = static_cast<double>(scans[i].m_rssi);
            const double w = LocalizationHelper::getWeightingValue(si);
            // Below the weighting scale the weight is the largest double:
            // summed it would make the distance not a number.
            if (w == TarvoMath<double>::s_max_real) {
                continue;
            }
            // Compares how far each signal falls below the reference, so an offset common to all
            // readings of a receiver cancels out. Samples of -60 and -70 against records of -58
            // and -65 give 10 - 7 = 3.
            const double diff = (s0 - si) - (f0 - record->m_avgRssi);
            terms += w * diff * diff;
            weightSum += static_cast<float>(w);
            ++matched;
        }
    }

    double distance = TarvoMath<double>::s_max_real;
    // Weighted root mean square of the differences; the test also keeps the division away from a
    // zero weight sum.
    if (weightSum != 0.0f) {
        distance = std::pow(terms / static_cast<double>(weightSum), 1.0 / 2.0);
        if (distance == 0.0) {
            distance = 0.0001;
        }
    }
    RSSFingerPrintInfo info(point->m_longitude, point->m_latitude, weightSum, matched, distance);
    info.m_point = point;
    return info;
}

// Uses the end points alone, so a bent way gets the bearing of the straight line between its ends.
// A way with fewer than two points reports 0.
double RSSLocationDetermine::getTraceAngle(RSSFingerPrintWay* way)
{
    if (way == nullptr || way->m_points.size() < 2) {
        return 0.0;
    }
    const RSSFingerPrintPoint* first = way->m_points.front();
    const RSSFingerPrintPoint* last = way->m_points.back();
    return LocalizationHelper::angleByLngLat(first->m_longitude, first->m_latitude, last->m_longitude,
                                             last->m_latitude);
}

// Reads the floor from m_fusion, so that has to be set first. A floor number outside the data set
// gives an empty list, which the caller handles like a scan without matches.
std::vector<RSSFingerPrintInfo> RSSLocationDetermine::getPossibleFingerPrintList(std::vector<BeaconScanInfo>& scans)
{
    std::vector<RSSFingerPrintInfo> candidates;
    if (m_data == nullptr || m_fusion == nullptr) {
        return candidates;
    }
    const int floorIndex = m_fusion->m_floor;
    if (floorIndex < 0 || static_cast<size_t>(floorIndex) >= m_data->m_floors.size()) {
        return candidates;
    }
    const FloorObject* floor = m_data->m_floors[static_cast<size_t>(floorIndex)];
    for (size_t w = 0; w < floor->m_ways.size(); ++w) {
        RSSFingerPrintWay* way = floor->m_ways[w];
        double bearing = 0.0;
        bool bearingKnown = false;
        for (size_t p = 0; p < way->m_points.size(); ++p) {
            RSSFingerPrintInfo info = fingerPrintWeightingAverageCompare(scans, way->m_points[p]);
            // Coordinates or distances that are not numbers (a damaged file)
            // would break the ordering below.
            if (info.m_longitude == 0.0 || info.m_distance == TarvoMath<double>::s_max_real ||
                !Finite(info.m_distance) || !Finite(info.m_longitude) || !Finite(info.m_latitude)) {
                continue;
            }
            // Computed once per way, and only when one of its points qualifies.
            if (!bearingKnown) {
                bearing = getTraceAngle(way);
                bearingKnown = true;
            }
            info.m_way = way;
            info.m_wayBearing = bearing;
            info.m_pointIndex = static_cast<int32_t>(p);
            info.m_wayIndex = static_cast<int32_t>(w);
            candidates.push_back(info);
        }
    }
    // Stable, so equal candidates keep way and point order and the same scan gives the same
    // choice. Sorting has to precede the cut below, which drops the tail.
    std::stable_sort(candidates.begin(), candidates.end());
    DebugTrace("fingerprintListCount:%d", static_cast<int>(candidates.size()));
    if (!candidates.empty()) {
        DebugTrace("first:%d,%d", candidates.front().m_wayIndex, candidates.front().m_pointIndex);
    }
    if (candidates.size() > static_cast<size_t>(s_maxCandidates)) {
        candidates.resize(s_maxCandidates);
    }
    return candidates;
}

RSSBtleInfo RSSLocationDetermine::checkInScanResultAndProcess(std::vector<BeaconScanInfo>& scans,
                                                              RSSLocationCore* fusion)
{
    DebugTrace("ScaneBeaconCount: %d", static_cast<int>(scans.size()));
    m_fusion = fusion;
    const std::vector<RSSFingerPrintInfo> all = getPossibleFingerPrintList(scans);

    // Phase 5 makes this scan use the radius filter at once, skipping the search phases.
    if (m_floorChanged) {
        m_phase = 5;
        m_floorChanged = false;
    }

    const double px = fusion != nullptr ? fusion->m_outputX : 0.0;
    const double py = fusion != nullptr ? fusion->m_outputY : 0.0;
    const bool started = fusion != nullptr && fusion->m_restart;

    std::vector<const RSSFingerPrintInfo*> kept;
    // The limit counts ranked candidates, not kept ones: when the radius rejects some of them,
    // lower-ranked ones do not move up.
    for (size_t i = 0; i < all.size() && i < static_cast<size_t>(s_maxSelected); ++i) {
        const RSSFingerPrintInfo& c = all[i];
        // Written as a negated comparison so that a distance that is not a number is rejected too.
        if (m_phase > 3 &&
            !(MapDistance(px, py, c.m_longitude, c.m_latitude) <= static_cast<double>(m_searchRadius))) {
            continue;
        }
        kept.push_back(&c);
    }

    RSSBtleInfo result;
    // Stays in place unless a branch below accepts a position, so 3000 marks a result without a
    // new fix.
    result.m_accuracy = kNoPosition;
    double chosenX = 0.0;
    double chosenY = 0.0;
    double spread = kNoSpread;
    bool have = false;
    const RSSFingerPrintInfo* chosen = nullptr;

    if (kept.size() == 1) {
        chosen = kept.front();
        spread = 0.0;
        have = true;
    } else if (kept.size() > 1) {
        // The candidate that agrees best with the others.
        size_t best = 0;
        // Picks the smallest sum of squared distances to the others. For candidates at 0, 3 and 4
        // m on a line the sums are 25, 10 and 17, so the middle one wins with a spread of sqrt(10
        // / 2), about 2.2 m. On equal sums the better-ranked candidate stays.
        double bestSum = 0.0;
        for (size_t k = 0; k < kept.size(); ++k) {
            double sum = 0.0;
            for (size_t j = 0; j < kept.size(); ++j) {
                const double d =
                    MapDistance(kept[k]->m_longitude, kept[k]->m_latitude, kept[j]->m_longitude, kept[j]->m_latitude);
                sum += d * d;
            }
            if (k == 0 || sum < bestSum) {
                best = k;
                bestSum = sum;
            }
        }
        spread = std::sqrt(bestSum / static_cast<double>(kept.size() - 1));
        if (kept[best]->m_matchCount != 0) {
            chosen = kept[best];
            have = true;
        }
    }
    RSSFingerPrintPoint* chosenPoint = nullptr;
    RSSFingerPrintWay* chosenWay = nullptr;
    double chosenBearing = 0.0;
    if (chosen != nullptr) {
        chosenX = chosen->m_longitude;
        chosenY = chosen->m_latitude;
        chosenPoint = chosen->m_point;
        chosenWay = chosen->m_way;
        chosenBearing = chosen->m_wayBearing;
    }

    // Both coordinates at 0 stand for no chosen candidate. The way's bearing is offered only when
    // the choice lies within 10 m of the core's output position.
    if ((chosenX != 0.0 || chosenY != 0.0) && MapDistance(chosenX, chosenY, px, py) < 10.0) {
        result.m_alongWay = true;
        result.m_wayBearing = chosenBearing;
    } else {
        result.m_alongWay = false;
    }

    // Phase 0 takes a coarse fix and moves on to phase 1 even without one. If the spread in phase
    // 1 is below 10 m, the fix is confirmed and tracking starts with the next scan. If not, phases
    // 2 and 3 may still report positions, but phase 3 then leads back to phase 0. With no
    // candidate the spread of 10000 fails each of these limits.
    if (m_phase <= 3) {
        if (m_phase == 0) {
            if (spread < 1000.0) {
                result.m_x = chosenX;
                result.m_y = chosenY;
                result.m_accuracy = 0.5;
                result.m_point = chosenPoint;
                result.m_reset = true;
                m_coarseFix = true;
                m_lastWay = chosenWay;
            }
        } else if (spread < 10.0) {
            result.m_x = chosenX;
            result.m_y = chosenY;
            result.m_accuracy = 1.0;
            result.m_point = chosenPoint;
            m_lastWay = chosenWay;
            if (m_phase == 1) {
                result.m_reset = true;
                m_confirmed = true;
                m_phase = 3;
            }
        }
        // Reached in the same call that confirmed the fix, where the final increment gives phase
        // 4, or as an unconfirmed phase 3, where -1 becomes 0.
        if (m_phase == 3) {
            if (m_confirmed) {
                m_searchRadius = 10.0f;
                m_confirmed = false;
            } else {
                m_phase = -1;
                m_coarseFix = false;
            }
        }
    } else {
        // Cancels the increment at the end, so tracking stays at phase 5 from scan to scan.
        if (m_phase == 5) {
            m_phase = 4;
        }
        if ((have && spread < 2.0 * static_cast<double>(m_searchRadius)) || (started && spread < 10.0)) {
            result.m_x = chosenX;
            result.m_y = chosenY;
            // Taken as a variance by the core, 40 pulls the trace far less than 3: at a trace
            // variance of 5 the measurement counts 5 / 45, about 11 percent, against 5 / 8, about
            // 63 percent.
            result.m_accuracy = started ? 40.0 : 3.0;
            result.m_point = chosenPoint;
            m_lastWay = chosenWay;
            // The first fix after misses undoes the widening of the search radius.
            if (m_missMode) {
                m_searchRadius = started ? 5.0f : 10.0f;
                m_misses = 0;
                m_missMode = false;
            }
        } else if (!have) {
            // Each scan without a candidate widens the search by 1 m, for example from 10 to 15 m
            // over five misses. The sixth gives up: it asks for a reset and goes back to phase 0.
            // A candidate rejected for its spread does not come here and leaves radius and count
            // alone.
            m_missMode = true;
            ++m_misses;
            m_searchRadius += 1.0f;
            if (m_misses > 5) {
                result.m_reset = true;
                m_misses = 0;
                m_searchRadius = started ? 5.0f : 10.0f;
                m_missMode = false;
                m_phase = -1;
                m_coarseFix = false;
            }
            // Repeats the core's own output position, with the accuracy that marks it as no fix.
            result.m_x = px;
            result.m_y = py;
            result.m_accuracy = kNoPosition;
        }
    }
    // Runs on each path through the phases, which is why the branches above set the phase one
    // lower than the one they want next.
    ++m_phase;
    return result;
}

} // namespace tarvo
