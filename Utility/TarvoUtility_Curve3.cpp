/*
 * Derives the geometry of a parametric curve from its position, its first three derivatives and
 * its length function. One group of methods gives the local frame, curvature and torsion at a time
 * t; the other samples the interval from m_tmin to m_tmax by time, by arc length or by variation.
 * The interval must be set before sampling, and the caller owns the new[] arrays that come back.
 */
#include "Utility/TarvoUtility_Curve3.h"

#include "Utility/TarvoUtility_Assert.h"

namespace tarvo {

namespace {

// The tolerance subdivide_by_length hands to get_time, specialised for each supported type.
template <typename real>
real LengthTolerance();

template <>
float LengthTolerance<float>()
{
    return 1e-6f;
}

template <>
double LengthTolerance<double>()
{
    return 1e-6;
}

} // namespace

// The default interval is not meant to be used; zero keeps it defined.
template <typename real>
Curve3<real>::Curve3() : m_tmin(0), m_tmax(0)
{
}

template <typename real>
Curve3<real>::Curve3(real min_t, real max_t) : m_tmin(min_t), m_tmax(max_t)
{
}

template <typename real>
void Curve3<real>::set_time_interval(real min_t, real max_t)
{
    TVO_ASSERT(min_t < max_t);
    m_tmin = min_t;
    m_tmax = max_t;
}

template <typename real>
real Curve3<real>::get_total_length() const
{
    return get_length(m_tmin, m_tmax);
}

template <typename real>
real Curve3<real>::get_speed(real t) const
{
    return get_first_derivative(t).Length();
}

template <typename real>
typename Curve3<real>::Point Curve3<real>::get_tangent(real t) const
{
    return Point::Normalize(get_first_derivative(t));
}

template <typename real>
typename Curve3<real>::Point Curve3<real>::get_normal(real t) const
{
    Point v = get_first_derivative(t);
    Point a = get_second_derivative(t);
    real vv = v.Dot(v);
    real va = v.Dot(a);
    // This is the part of a perpendicular to v, scaled by vv to avoid a division. For v = (2,0,0)
    // and a = (3,4,0), vv is 4 and va is 6, which gives (0,16,0) and so the normal (0,1,0).
    // Parallel v and a leave a zero vector here.
    return Point::Normalize(a * vv - v * va);
}

template <typename real>
typename Curve3<real>::Point Curve3<real>::get_binormal(real t) const
{
    Point v = Point::Normalize(get_first_derivative(t));
    return v.Cross(get_normal(t));
}

template <typename real>
void Curve3<real>::get_frame(real t, Point& position, Point& tangent, Point& normal, Point& binormal) const
{
    position = get_position(t);
    tangent = get_tangent(t);
    normal = get_normal(t);
    // Tangent and normal are already at hand, so crossing them saves the derivative calls
    // get_binormal would repeat.
    binormal = tangent.Cross(normal);
}

template <typename real>
real Curve3<real>::get_curvature(real t) const
{
    Point v = get_first_derivative(t);
    real speed_sqr = v.SquaredLength();
    // A curve that is nearly at rest counts as uncurved, which keeps the division below away from
    // zero.
    if (speed_sqr < TarvoMath<real>::s_epsilon) {
        return 0;
    }
    Point a = get_second_derivative(t);
    // The power 1.5 of the squared speed is the speed cubed. With v = (2,0,0) and a = (3,4,0) the
    // cross product has length 8 and 4^1.5 is 8, so the curvature is 1.
    return v.Cross(a).Length() / TarvoMath<real>::pow_(speed_sqr, static_cast<real>(1.5));
}

template <typename real>
real Curve3<real>::get_torsion(real t) const
{
    Point c = get_first_derivative(t).Cross(get_second_derivative(t));
    real d = c.SquaredLength();
    // The cross product vanishes on straight stretches and at rest, where torsion has no defined
    // value; 0 is returned.
    if (d < TarvoMath<real>::s_epsilon) {
        return 0;
    }
    return c.Dot(get_third_derivative(t)) / d;
}

template <typename real>
void Curve3<real>::subdivide_by_time(int in_point_count, Point*& points) const
{
    TVO_ASSERT(in_point_count >= 2);
    points = new Point[in_point_count];
    // Dividing by one less than the count puts a sample on both ends: 5 points over 0 to 1 give a
    // step of 0.25. A count of 1 would divide by zero.
    real step = (m_tmax - m_tmin) / static_cast<real>(in_point_count - 1);
    for (int i = 0; i < in_point_count; ++i) {
        points[i] = get_position(m_tmin + step * static_cast<real>(i));
    }
}

template <typename real>
void Curve3<real>::subdivide_by_length(int in_point_count, Point*& points) const
{
    TVO_ASSERT(in_point_count >= 2);
    points = new Point[in_point_count];
    real step = get_total_length() / static_cast<real>(in_point_count - 1);
    for (int i = 0; i < in_point_count; ++i) {
        // get_time turns a length along the curve into its time. A total length of 12 with 4
        // points asks for lengths 0, 4, 8 and 12, whose times need not be evenly spaced.
        points[i] = get_position(get_time(step * static_cast<real>(i), 32, LengthTolerance<real>()));
    }
}

template <typename real>
void Curve3<real>::subdivide_by_variation(real minimum_variation, int max_level, int& out_points_count,
                                          Point*& points) const
{
    Point p0 = get_position(m_tmin);
    Point p1 = get_position(m_tmax);
    PointList* v_point_list = new PointList{p0, nullptr};
    // Counts the node for p0; the recursion adds one node and one count for each segment it does
    // not split.
    out_points_count = 1;
    subdivide_by_variation(m_tmin, p0, m_tmax, p1, minimum_variation, max_level, out_points_count, v_point_list);

    TVO_ASSERT(out_points_count >= 2);
    points = new Point[out_points_count];
    for (int i = 0; i < out_points_count; ++i) {
        TVO_ASSERT(v_point_list);
        points[i] = v_point_list->m_point;
        // The link is read before its node is deleted.
        PointList* next = v_point_list->m_next;
        delete v_point_list;
        v_point_list = next;
    }
    TVO_ASSERT(v_point_list == 0);
}

template <typename real>
void Curve3<real>::subdivide_by_variation(real t0, const Point& p0, real t1, const Point& p1,
                                          real minimum_variation, int level, int& count, PointList* list) const
{
    // Level bounds the recursion even if the variation stays high: a max_level of 3 allows at most
    // 8 segments, hence 9 points, and 0 gives just the two ends.
    if (level > 0 && get_variation(t0, t1, &p0, &p1) > minimum_variation) {
        real tm = static_cast<real>(0.5) * (t0 + t1);
        Point pm = get_position(tm);
        subdivide_by_variation(t0, p0, tm, pm, minimum_variation, level - 1, count, list);
        subdivide_by_variation(tm, pm, t1, p1, minimum_variation, level - 1, count, list);
        return;
    }
    list->m_next = new PointList{p1, list->m_next};
    ++count;
}

// The member definitions are in a source file, so other sources can link only against the types
// instantiated here.
template class Curve3<float>;
template class Curve3<double>;

} // namespace tarvo
