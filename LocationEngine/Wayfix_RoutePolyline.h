#ifndef WAYFIX_ROUTEPOLYLINE_H
#define WAYFIX_ROUTEPOLYLINE_H

#include <vector>

#include "Utility/TarvoUtility_Vector3.h"

namespace tarvo {

// One floor's part of a route in the matcher's local plane (metres east and
// north of the route's start), parametrised by a key: the distance along the
// line over its total length, 0 at the first point and 1 at the last.
// Segment i runs from point i to point i+1.
class RoutePolyline {
public:
    RoutePolyline(std::vector<Vector3<double>> points, int floorIndex);

    // At least one segment and a positive total length: only then are keys
    // defined. The matcher builds no polyline that fails this.
    bool IsUsable() const { return m_segmentCount > 0 && m_totalLength > 0.0; }

    // distance / total length, not clamped (0 for a line of no length).
    double GetKey(double distance) const;
    // The distance along the line between two keys, each clamped to [0, 1].
    double GetLength(double keyA, double keyB) const;
    // The segment holding the key: the largest i with key i <= key, at most
    // the last segment; -1 for a key below 0 (or a line without segments).
    int GetSegmentIndex(double key) const;
    // The point at a key; keys outside [0, 1] give the nearer end point.
    Vector3<double> GetPosition(double key) const;

    int GetSegmentCount() const { return m_segmentCount; }
    double GetTotalLength() const { return m_totalLength; }
    int GetFloorIndex() const { return m_floorIndex; }
    // The distance from the first point to the end of segment i (0 before
    // the first segment, the total length past the last).
    double GetSegmentSumLength(int i) const;
    // Bearing in degrees clockwise from north (+y) through east (+x), in
    // [0, 360]; a zero-length segment has bearing 90. An index outside the
    // line takes the nearest segment.
    double GetSegmentAngleFromIndex(int i) const;
    double GetSegmentAngleFromKey(double key) const;
    // Sum of the bearing changes from segment from to segment to; 0 when
    // from >= to.
    double GetDeltaHeading(int from, int to) const;

    const std::vector<Vector3<double>>& GetPoints() const { return m_points; }

private:
    std::vector<Vector3<double>> m_points;
    int m_floorIndex;
    int m_segmentCount;
    std::vector<double> m_segmentEndLengths;  // one per segment
    std::vector<double> m_keys;               // one per point; the last is exactly 1
    double m_totalLength;
};

} // namespace tarvo

#endif
