/*
 * Builds a table of normalised distances for a line's points, then answers position, length and
 * bearing queries from it. A position query finds the segment whose start key lies at or before
 * the key and walks the remaining distance along that segment. For points (0,0), (3,0), (3,1) the
 * total is 4 and the keys are 0, 0.75 and 1, so key 0.8 lies 0.2 into segment 1, at (3, 0.2).
 */
#include "LocationEngine/Wayfix_RoutePolyline.h"

#include <utility>

#include "Utility/TarvoUtility_Math.h"

namespace tarvo {

namespace {

using MathD = TarvoMath<double>;

} // namespace

RoutePolyline::RoutePolyline(std::vector<Vector3<double>> points, int floorIndex)
    : m_points(std::move(points)), m_floorIndex(floorIndex), m_segmentCount(0), m_totalLength(0.0)
{
    // Counted from m_points, because the points argument has already been moved from.
    const int pointCount = static_cast<int>(m_points.size());
    m_segmentCount = pointCount > 1 ? pointCount - 1 : 0;
    m_segmentEndLengths.assign(static_cast<size_t>(m_segmentCount), 0.0);
    m_keys.assign(static_cast<size_t>(pointCount), 0.0);

    for (int i = 0; i < m_segmentCount; ++i) {
        m_totalLength += (m_points[i + 1] - m_points[i]).Length();
        m_segmentEndLengths[i] = m_totalLength;
    }
    // A line of no length skips the division and keeps every key but the last at 0.
    if (m_totalLength > 0.0) {
        double key = 0.0;
        for (int i = 0; i < m_segmentCount; ++i) {
            m_keys[i] = key;
            key += (m_points[i + 1] - m_points[i]).Length() / m_totalLength;
        }
    }
    // Exactly 1, not the accumulated sum.
    if (pointCount > 0) {
        m_keys[pointCount - 1] = 1.0;
    }
}

double RoutePolyline::GetKey(double distance) const
{
    return m_totalLength > 0.0 ? distance / m_totalLength : 0.0;
}

double RoutePolyline::GetLength(double keyA, double keyB) const
{
    return m_totalLength * MathD::fabs_(MathD::clamp(keyB, 0.0, 1.0) - MathD::clamp(keyA, 0.0, 1.0));
}

int RoutePolyline::GetSegmentIndex(double key) const
{
    // Written as a negated comparison so that a NaN key also gives -1.
    if (m_segmentCount == 0 || !(m_keys[0] <= key)) {
        return -1;
    }
    int i = 0;
    while (i + 1 < m_segmentCount && m_keys[i + 1] <= key) {
        ++i;
    }
    return i;
}

Vector3<double> RoutePolyline::GetPosition(double key) const
{
    if (m_points.empty()) {
        return Vector3<double>();
    }
    const int i = GetSegmentIndex(key);
    if (i < 0) {
        return m_points[0];
    }
    const Vector3<double> direction = Vector3Normalize(m_points[i + 1] - m_points[i]);
    // GetLength clamps the key to 1, which stops a larger key at the last point.
    return m_points[i] + direction * GetLength(m_keys[i], key);
}

double RoutePolyline::GetSegmentSumLength(int i) const
{
    if (i < 0) {
        return 0.0;
    }
    if (i >= m_segmentCount) {
        return m_totalLength;
    }
    return m_segmentEndLengths[i];
}

double RoutePolyline::GetSegmentAngleFromIndex(int i) const
{
    if (m_segmentCount == 0) {
        return 90.0;  // as a segment of no length
    }
    i = i < 0 ? 0 : (i >= m_segmentCount ? m_segmentCount - 1 : i);
    Vector3<double> a = m_points[i];
    Vector3<double> b = m_points[i + 1];
    // Height is dropped so that a slope does not change the bearing.
    a.z = 0.0;
    b.z = 0.0;
    const Vector3<double> d = Vector3Normalize(b - a);
    const double angle = MathD::acos_(d.Dot(Vector3<double>::s_unit_y)) * MathD::s_rad_to_deg;
    // The arc cosine covers only 0 to 180; due west gives 90, which becomes 270.
    return d.x < 0.0 ? 360.0 - angle : angle;
}

double RoutePolyline::GetSegmentAngleFromKey(double key) const
{
    return GetSegmentAngleFromIndex(GetSegmentIndex(key));
}

double RoutePolyline::GetDeltaHeading(int from, int to) const
{
    double sum = 0.0;
    for (int i = from; i < to; ++i) {
        sum += GetSegmentAngleFromIndex(i + 1) - GetSegmentAngleFromIndex(i);
    }
    return sum;
}

} // namespace tarvo
