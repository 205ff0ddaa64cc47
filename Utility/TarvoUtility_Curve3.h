#ifndef TARVOUTILITY_CURVE3_H
#define TARVOUTILITY_CURVE3_H

#include "Utility/TarvoUtility_Math.h"
#include "Utility/TarvoUtility_Vector3.h"

namespace tarvo {

// An abstract parametric curve over [tmin, tmax] with its frame, curvature
// and torsion, and three ways to sample it. Point arrays are new[] arrays the
// caller frees with delete[]. Instantiated for float and double.
template <typename real>
class Curve3 {
public:
    typedef Vector3<real> Point;

    // Sampling list; every segment end is inserted right after the first node.
    struct PointList {
        Point m_point;
        PointList* m_next;
    };

    Curve3();
    Curve3(real min_t, real max_t);
    virtual ~Curve3() {}

    virtual Point get_position(real t) const = 0;
    virtual Point get_first_derivative(real t) const = 0;
    virtual Point get_second_derivative(real t) const = 0;
    virtual Point get_third_derivative(real t) const = 0;
    virtual real get_length(real t0, real t1) const = 0;
    // The parameter at which the arc length from tmin equals length.
    virtual real get_time(real length, int iterations, real tolerance) const = 0;
    // How far the curve departs from the chord p0-p1 between t0 and t1.
    virtual real get_variation(real t0, real t1, const Point* p0, const Point* p1) const = 0;

    real get_min_time() const { return m_tmin; }
    real get_max_time() const { return m_tmax; }
    void set_time_interval(real min_t, real max_t);

    real get_total_length() const;
    real get_speed(real t) const;
    Point get_tangent(real t) const;
    Point get_normal(real t) const;
    Point get_binormal(real t) const;
    void get_frame(real t, Point& position, Point& tangent, Point& normal, Point& binormal) const;
    real get_curvature(real t) const;
    real get_torsion(real t) const;

    void subdivide_by_time(int in_point_count, Point*& points) const;
    void subdivide_by_length(int in_point_count, Point*& points) const;
    // Points from tmin, then the segment ends from tmax backwards.
    void subdivide_by_variation(real minimum_variation, int max_level, int& out_points_count, Point*& points) const;

protected:
    real m_tmin;
    real m_tmax;

private:
    void subdivide_by_variation(real t0, const Point& p0, real t1, const Point& p1, real minimum_variation,
                                int level, int& count, PointList* list) const;
};

extern template class Curve3<float>;
extern template class Curve3<double>;

} // namespace tarvo

#endif
