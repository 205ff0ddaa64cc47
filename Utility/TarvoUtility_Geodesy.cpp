/*
 * Converts positions between degrees with a height, radians with a radius, and Cartesian
 * coordinates centred on a spherical globe, and builds poses and transforms on that globe.
 * SphericalPose holds one pose in several redundant forms: geocentric and local vectors, spherical
 * coordinates, rotation angles and a target. Its CreateFrom methods start from one of these forms
 * and derive the others, so fields must be filled before the helpers that read them run.
 * SphericalTransform adds two cached matrices, and its setters finish with ComputeTNB_d to bring
 * them up to date. Vectors are rows multiplied from the left, so a matrix product applies its
 * leftmost factor first.
 */
#include "Utility/TarvoUtility_Geodesy.h"

#include <cmath>

namespace tarvo {

namespace {

using MathD = TarvoMath<double>;
using Vec = Vector3<double>;
using Mat = Matrix4x4<double>;

Vector3<float> ToFloat(const Vec& v)
{
    Vector3<float> r;
    Vector3Assign(r, v);
    return r;
}

// Builds the unit axes from the two angles alone. For lon 0 and lat 0, up is (1, 0, 0), the Z axis
// crossed with up gives east (0, 1, 0), and up crossed with east gives north (0, 0, 1). The angles
// are narrowed to T before the trigonometry.
template <typename T>
void LocalOrientation(Vector3<T>& east, Vector3<T>& north, Vector3<T>& up, double lon, double lat,
                      Vector3<T>& reference)
{
    T cosLat = std::cos(static_cast<T>(lat));
    up = Vector3<T>(cosLat * std::cos(static_cast<T>(lon)), cosLat * std::sin(static_cast<T>(lon)),
                    std::sin(static_cast<T>(lat)));
    north = Vector3<T>(T(0), T(0), T(1));
    east = north.Cross(up);
    // Where up runs along the Z axis the cross product has no length and east is undefined. The
    // reference then stands in for north, so it must not be parallel to up.
    if (east.SquaredLength() == T(0)) {
        east = reference.Cross(up);
    }
    east.Normalize();
    north = up.Cross(east);
    // Hands this north back, so that a caller who passes the same variable again gives the next
    // call a north to fall back on that continues the last one.
    reference = north;
}

// Angle in [0, 2 pi) from `zero` to the direction projected onto the plane
// of `axis`, counted positive about `axis`; a full turn counts as 0.
double TurnAbout(const Vec& axis, const Vec& zero, const Vec& direction)
{
    // Removes the part of direction along the axis, so that only the turn about it is measured.
    Vec h = Vec::Normalize(Plane<double>(axis, 0.0).Projection(direction));
    double angle = MathD::acos_(zero.Dot(h));
    // The arc cosine covers only half a turn; the sign of the cross product along the axis tells
    // which half. With axis Z and zero Y, direction -X gives pi/2, while +X also starts as pi/2
    // but becomes 3 pi/2.
    if (axis.Dot(zero.Cross(h)) < 0.0) {
        angle = MathD::s_two_pi - angle;
        // A tiny negative turn would come out just below 2 pi; it is snapped to 0 so that rounding
        // does not make an unturned direction look like a full turn.
        if (MathD::fabs_(angle - MathD::s_two_pi) < MathD::s_zero_tolerance) {
            angle = 0.0;
        }
    }
    return angle;
}

} // namespace

// ---- free conversions ----

Vec SphericalToCartesian(double lon, double lat, double r)
{
    // X points to longitude 0 on the equator and Z to the north pole: lon pi/2, lat 0 gives (0, r,
    // 0).
    double cosLat = std::cos(lat);
    return Vec(r * cosLat * std::cos(lon), r * cosLat * std::sin(lon), r * std::sin(lat));
}

Vec SphericalToCartesian(const Vec& sphr)
{
    return SphericalToCartesian(sphr.x, sphr.y, sphr.z);
}

Vec& SphericalToCartesian(Vec& out, double lon, double lat, double r)
{
    out = SphericalToCartesian(lon, lat, r);
    return out;
}

Vec& SphericalToCartesian(Vec& out, const SphericalPoint& p)
{
    out = SphericalToCartesian(p.longitude, p.latitude, p.radius);
    return out;
}

// The inverse of SphericalToCartesian, with longitude in the range -pi to pi. The vector must not
// be zero, because its length is the divisor for the latitude.
SphericalPoint& CartesianToSpherical(SphericalPoint& out, const Vec& v)
{
    out.radius = v.Length();
    out.latitude = std::asin(v.z / out.radius);
    out.longitude = std::atan2(v.y, v.x);
    return out;
}

Vec CartesianToSpherical(const Vec& v)
{
    SphericalPoint p;
    CartesianToSpherical(p, v);
    return Vec(p.longitude, p.latitude, p.radius);
}

// Goes from radians to degrees and from radius to height; offset is the radius that counts as
// height 0. With offset 1000 a radius of 1250 becomes height 250. GeographicToSpherical must be
// given the same offset to undo it.
GeographicPoint& SphericalToGeographic(GeographicPoint& out, const SphericalPoint& p, double offset)
{
    out.longitude = p.longitude * MathD::s_rad_to_deg;
    out.latitude = p.latitude * MathD::s_rad_to_deg;
    out.height = p.radius - offset;
    return out;
}

SphericalPoint& GeographicToSpherical(SphericalPoint& out, const GeographicPoint& g, double offset)
{
    out.longitude = g.longitude * MathD::s_deg_to_rad;
    out.latitude = g.latitude * MathD::s_deg_to_rad;
    out.radius = g.height + offset;
    return out;
}

GeographicPoint& CartesianToGeographic(GeographicPoint& out, const Vec& v, double offset)
{
    SphericalPoint p;
    CartesianToSpherical(p, v);
    return SphericalToGeographic(out, p, offset);
}

Vec& GeographicToCartesian(Vec& out, const GeographicPoint& g, double offset)
{
    SphericalPoint p;
    GeographicToSpherical(p, g, offset);
    return SphericalToCartesian(out, p);
}

void CalcLocalOrientation(Vec& east, Vec& north, Vec& up, const SphericalPoint& point, Vec& reference)
{
    LocalOrientation(east, north, up, point.longitude, point.latitude, reference);
}

void CalcLocalOrientation(Vector3<float>& east, Vector3<float>& north, Vector3<float>& up,
                          const SphericalPoint& point, Vector3<float>& reference)
{
    LocalOrientation(east, north, up, point.longitude, point.latitude, reference);
}

void CalcLocalOrientation(Vec& east, Vec& north, Vec& up, const GeographicPoint& point, Vec& reference)
{
    SphericalPoint p;
    // The radius has no influence on the axes: LocalOrientation receives only the two angles, so
    // the point's height does not matter here.
    GeographicToSpherical(p, point, 6378137.0);
    LocalOrientation(east, north, up, p.longitude, p.latitude, reference);
}

void CalcLocalOrientation(Vector3<float>& east, Vector3<float>& north, Vector3<float>& up,
                          const GeographicPoint& point, Vector3<float>& reference)
{
    SphericalPoint p;
    GeographicToSpherical(p, point, 6378137.0);
    LocalOrientation(east, north, up, p.longitude, p.latitude, reference);
}

void CalcLocalOrientation(Vec& east, Vec& north, Vec& up, const Vec& geocentric, Vec& reference)
{
    SphericalPoint p;
    CartesianToSpherical(p, geocentric);
    LocalOrientation(east, north, up, p.longitude, p.latitude, reference);
}

// Spherical law of cosines. The result is an angle between 0 and pi, to be multiplied by a radius
// for a length: two points on the equator pi/2 apart in longitude give c = 0 and so pi/2.
double GeodeticCircleRadians(double lon1, double lat1, double lon2, double lat2)
{
    double c = std::cos(lat1) * std::cos(lat2) * std::cos(lon1 - lon2) + std::sin(lat1) * std::sin(lat2);
    return MathD::fabs_(MathD::acos_(c));
}

// A circle of latitude shrinks with the cosine of lat. The factors a and b are interchangeable: a
// radius of 10 and a longitude span of 2 radians at lat pi/3 give 10 * 2 * 0.5 = 10.
double GeodeticParallelLength(double a, double lat, double b)
{
    return a * b * std::cos(lat);
}

// ---- coordinate classes ----

Vec GeocentricCoords::FromSpherical_d(double lon, double lat, double r)
{
    return SphericalToCartesian(lon, lat, r);
}

Vec GeocentricCoords::FromSpherical_d(const Vec& sphr)
{
    return SphericalToCartesian(sphr.x, sphr.y, sphr.z);
}

Vec& GeocentricCoords::FromSpherical_d(Vec& out, double lon, double lat, double r)
{
    return SphericalToCartesian(out, lon, lat, r);
}

// The returned matrix takes local coordinates (east, north, up) to geocentric ones with p as
// origin, so local (0, 0, 5) lies 5 units beyond p on the line from the centre.
Mat GeocentricCoords::TransformFromCartesian_d(const Vec& p)
{
    Vec up = Vec::Normalize(p);
    Vec east = Vec::Normalize(Vec::s_unit_z.Cross(up));
    Vec north = Vec::Normalize(up.Cross(east));
    return Mat::FromTNBP(east, north, up, p);
}

Mat GeocentricCoords::TransformFromCartesian_d(double lon, double lat, double r)
{
    Vec p = FromSpherical_d(lon, lat, r);
    Vec up = Vec::Normalize(p);
    Vec east = Vec::s_unit_z.Cross(up);
    // The squared length equals the squared cosine of the latitude, so this catches points within
    // about 0.001 radians of a pole, where Z crossed with up is too short to give a steady east.
    // At the north pole Y crossed with up gives east = X, and north becomes Y.
    if (east.SquaredLength() < 1e-6) {
        east = Vec::s_unit_y.Cross(up);
    }
    east.Normalize();
    Vec north = up.Cross(east);
    return Mat::FromTNBP(east, north, up, p);
}

Vec SphericalCoords::FromGeocentric_d(const Vec& v)
{
    double r = MathD::sqrt_(v.x * v.x + v.y * v.y + v.z * v.z);
    return Vec(MathD::atan2_(v.y, v.x), MathD::asin_(v.z / r), r);
}

double SphericalCoords::GeodeticCircleRadians(double lon1, double lat1, double lon2, double lat2)
{
    return tarvo::GeodeticCircleRadians(lon1, lat1, lon2, lat2);
}

double SphericalCoords::GeodeticParallelLength(double a, double lat, double b)
{
    return tarvo::GeodeticParallelLength(a, lat, b);
}

// Only shifts the origin to the shared s_reference_position_geo; the axes stay geocentric. Results
// obtained before and after a change of that reference cannot be mixed.
Vec CartesianCoords::FromSpherical_d(const Vec& sphr)
{
    return GeocentricCoords::FromSpherical_d(sphr) - s_reference_position_geo;
}

// The subtraction is done in double and only the small difference is narrowed. Near 6,400,000
// neighbouring floats are 0.5 apart, so narrowing first would lose the detail.
Vector3<float> CartesianCoords::FromSpherical_f(const Vec& sphr)
{
    return ToFloat(FromSpherical_d(sphr));
}

Vec CartesianCoords::FromGeocentric_d(const Vec& v)
{
    return v - s_reference_position_geo;
}

Vector3<float> CartesianCoords::FromGeocentric_f(const Vec& v)
{
    return ToFloat(FromGeocentric_d(v));
}

// Unlike the functions above, this uses the local frame at p and not the shared reference
// position: it inverts the local-to-geocentric matrix, so p itself maps to the origin.
Mat CartesianCoords::TransformFromGeocentric_d(const Vec& p)
{
    Mat out;
    return Matrix4x4Inverse(out, GeocentricCoords::TransformFromCartesian_d(p));
}

Mat CartesianCoords::TransformFromGeocentric_d(double lon, double lat, double r)
{
    return TransformFromGeocentric_d(GeocentricCoords::FromSpherical_d(lon, lat, r));
}

Matrix4x4<float> CartesianCoords::TransformFromGeocentric_f(double lon, double lat, double r)
{
    Matrix4x4<float> out;
    return Matrix4x4Assign(out, TransformFromGeocentric_d(lon, lat, r));
}

// ---- SphericalPose ----

SphericalPose::SphericalPose(double lon, double lat, double r, double rotateZ, double rotateX, double rotateY)
{
    SphericalPose::CreateFromSphr(lon, lat, r, rotateZ, rotateX, rotateY, 1.0);
}

SphericalPose::SphericalPose(const Vec& position, const Vec& direction, const Vec& up)
{
    SphericalPose::CreateFromGeo(position, direction, up, 1.0);
}

// Updates the geocentric position and its spherical copies together, so that they cannot drift
// apart. Longitude comes back in the range -pi to pi.
void SphericalPose::SetPositionFromGeocentric(const Vec& position)
{
    m_position = position;
    m_position_sphr = SphericalCoords::FromGeocentric_d(position);
    m_longitude = m_position_sphr.x;
    m_latitude = m_position_sphr.y;
    m_radius = m_position_sphr.z;
}

// Builds the pose from position and angles. The rotation is applied in the local frame, where Y is
// forward and Z is up, and the result is then carried into geocentric axes. With three zero angles
// the pose looks north and its up points away from the centre.
void SphericalPose::CreateFromSphr(double lon, double lat, double r, double rotateZ, double rotateX,
                                   double rotateY, double distance)
{
    m_longitude = lon;
    m_latitude = lat;
    m_radius = r;
    m_rotate_z = rotateZ;
    m_rotate_x = rotateX;
    m_rotate_y = rotateY;
    m_distance = distance;
    m_position = GeocentricCoords::FromSpherical_d(lon, lat, r);
    // Keeps the values as given instead of recomputing them: a longitude of 4 stays 4, where the
    // arc tangent would return about -2.283.
    m_position_sphr = Vec(lon, lat, r);

    Mat frame = GeocentricCoords::TransformFromCartesian_d(m_position);
    Mat rotation = Mat::FromQuaternion(Quaternion<double>::FromEuler(rotateX, rotateY, rotateZ));
    m_local_direction = Vec::Normalize(Mat::RotateNormal(Vec::s_unit_y, rotation));
    m_direction = Vec::Normalize(Mat::RotateNormal(m_local_direction, frame));
    m_local_up = Vec::Normalize(Mat::RotateNormal(Vec::s_unit_z, rotation));
    m_up = Vec::Normalize(Mat::RotateNormal(m_local_up, frame));

    m_target = m_position + m_direction * distance;
    m_target_sphr = SphericalCoords::FromGeocentric_d(m_target);
}

void SphericalPose::CreateFromGeo(const Vec& position, const Vec& direction, const Vec& up, double distance)
{
    // Copies: the arguments may be this pose's own fields.
    const Vec p = position, d = direction, u = up;
    // Direction and up are stored without normalising, so direction must have unit length for the
    // target to lie exactly distance away.
    m_direction = d;
    m_up = u;
    m_distance = distance;
    SetPositionFromGeocentric(p);
    m_target = p + d * distance;
    m_target_sphr = SphericalCoords::FromGeocentric_d(m_target);

    Mat toLocal = CartesianCoords::TransformFromGeocentric_d(p);
    m_local_direction = Vec::Normalize(Mat::RotateNormal(d, toLocal));
    m_local_up = Vec::Normalize(Mat::RotateNormal(u, toLocal));
    // Must come last: it reads the local direction, the geocentric direction and up, and the
    // position set above.
    RotationsFromVectors();
}

void SphericalPose::CreateFromCart(const Vec& position, const Vec& localDirection, const Vec& localUp,
                                   double distance)
{
    const Vec p = position, ld = localDirection, lu = localUp;
    m_local_direction = ld;
    m_local_up = lu;
    m_distance = distance;
    SetPositionFromGeocentric(p);

    Mat frame = GeocentricCoords::TransformFromCartesian_d(p);
    m_direction = Vec::Normalize(Mat::RotateNormal(ld, frame));
    m_up = Vec::Normalize(Mat::RotateNormal(lu, frame));
    // Runs once both the local and the geocentric vectors are in place, since the heading comes
    // from the former and the roll from the latter.
    RotationsFromVectors();

    m_target = p + m_direction * distance;
    m_target_sphr = SphericalCoords::FromGeocentric_d(m_target);
}

// Here lon, lat and r describe the target, and the position follows from it. The angles use
// another convention than CreateFromSphr: forward starts as the target frame's Z axis and not Y,
// and the Euler arguments come in another order. The same three angles therefore give different
// directions in the two methods.
void SphericalPose::CreateFromTargetSphr(double lon, double lat, double r, double rotateZ, double rotateX,
                                         double rotateY, double distance)
{
    m_rotate_z = rotateZ;
    m_rotate_x = rotateX;
    m_rotate_y = rotateY;
    m_distance = distance;
    m_target = GeocentricCoords::FromSpherical_d(lon, lat, r);
    m_target_sphr = Vec(lon, lat, r);

    Mat frame = GeocentricCoords::TransformFromCartesian_d(m_target);
    Mat rotation = Mat::FromQuaternion(Quaternion<double>::FromEuler(rotateX, rotateZ, rotateY));
    m_local_direction = Vec::Normalize(Mat::RotateNormal(Vec::s_unit_z, rotation));
    m_direction = Vec::Normalize(Mat::RotateNormal(m_local_direction, frame));
    // Overwrites longitude, latitude and radius with those of the position, so after this call the
    // target's coordinates are found only in m_target_sphr. It needs the direction computed just
    // before.
    SetPositionFromGeocentric(m_target - m_direction * distance);

    // Builds the up vector of an unrolled pose, then turns it about the direction by the roll. For
    // direction Z, right is Y cross Z = X and up is Z cross X = Y, which is north.
    Vec right = Vec::Normalize(Vec::s_unit_y.Cross(m_local_direction));
    Vec localUp = Vec::Normalize(m_local_direction.Cross(right));
    m_local_up = localUp * Mat::RotateAxisLH(Vec::s_zero, m_local_direction, -rotateY);
    m_up = Vec::Normalize(Mat::RotateNormal(m_local_up, frame));
}

void SphericalPose::CreateFromTargetGeo(const Vec& target, const Vec& direction, const Vec& up, double distance)
{
    const Vec t = target, d = direction, u = up;
    m_target = t;
    m_direction = d;
    m_up = u;
    m_distance = distance;
    m_target_sphr = SphericalCoords::FromGeocentric_d(t);
    SetPositionFromGeocentric(t - d * distance);

    // The local vectors are relative to the frame at the target, not at the position, to match
    // CreateFromTargetSphr.
    Mat toLocal = CartesianCoords::TransformFromGeocentric_d(t);
    m_local_direction = Vec::Normalize(Mat::RotateNormal(d, toLocal));
    m_local_up = Vec::Normalize(Mat::RotateNormal(u, toLocal));
    RotationsFromTargetVectors();
}

void SphericalPose::CreateFromTargetCart(const Vec& target, const Vec& localDirection, const Vec& localUp,
                                         double distance)
{
    const Vec t = target, ld = localDirection, lu = localUp;
    m_target = t;
    m_local_direction = ld;
    m_local_up = lu;
    m_distance = distance;
    m_target_sphr = SphericalCoords::FromGeocentric_d(t);

    Mat frame = GeocentricCoords::TransformFromCartesian_d(t);
    m_direction = Vec::Normalize(Mat::RotateNormal(ld, frame));
    m_up = Vec::Normalize(Mat::RotateNormal(lu, frame));
    // Has to precede the angle calculation, because the roll is measured against the direction
    // from the centre to m_position.
    SetPositionFromGeocentric(t - m_direction * distance);
    RotationsFromTargetVectors();
}

void SphericalPose::RotationsFromVectors()
{
    // Elevation above the local horizon: a level direction gives 0, straight up gives pi/2, and
    // (0, 0.866, 0.5) gives 90 - 60 = 30 degrees. The heading below is counted from north, with
    // west at pi/2.
    m_rotate_x = MathD::s_half_pi - MathD::acos_(Vec::s_unit_z.Dot(m_local_direction));
    m_rotate_z = TurnAbout(Vec::s_unit_z, Vec::s_unit_y, m_local_direction);
    RollFromVectors();
}

void SphericalPose::RotationsFromTargetVectors()
{
    // The counterpart for the target convention, where direction Z is the zero pose: it gives 90 -
    // 90 = 0 degrees, while -Y gives 180 - 90 = 90 degrees.
    m_rotate_x = MathD::acos_(Vec::s_unit_y.Dot(m_local_direction)) - MathD::s_half_pi;
    m_rotate_z = TurnAbout(Vec::s_unit_y, Vec::s_unit_z, m_local_direction);
    RollFromVectors();
}

// Measures how far m_up is tilted from the up vector of an unrolled pose, which is the outward
// direction at the position flattened onto the plane across the view direction. The angle lies
// between 0 and pi. As m_rotate_x may change sign here, callers must set it first.
void SphericalPose::RollFromVectors()
{
    Vec g = Vec::Normalize(Plane<double>(m_direction, 0.0).Projection(Vec::Normalize(m_position)));
    double c = m_up.Dot(g);
    m_rotate_y = MathD::acos_(c);
    if (c < 0.0) {
        m_rotate_x = -m_rotate_x;
    }
}

// Compares angles as plain numbers, so 0 and 2 pi count as different. Distance and target take no
// part: poses that differ only in these compare as the same.
bool SphericalPose::operator!=(const SphericalPose& o) const
{
    return MathD::fabs_(m_rotate_z - o.m_rotate_z) > MathD::s_zero_tolerance ||
           MathD::fabs_(m_rotate_x - o.m_rotate_x) > MathD::s_zero_tolerance ||
           MathD::fabs_(m_rotate_y - o.m_rotate_y) > MathD::s_zero_tolerance || m_position != o.m_position;
}

// ---- SphericalTransform ----

SphericalTransform::SphericalTransform(double lon, double lat, double r, double rotateZ, double rotateX,
                                       double rotateY)
    : SphericalPose(lon, lat, r, rotateZ, rotateX, rotateY)
{
    // The base constructor has filled the pose vectors by now; the matrices are derived from them.
    ComputeTNB_d();
}

Matrix4x4<float> SphericalTransform::GetLToWTransform_f() const
{
    Matrix4x4<float> out;
    return Matrix4x4Assign(out, m_local_to_world);
}

Matrix4x4<float> SphericalTransform::GetWToLTransform_f() const
{
    Matrix4x4<float> out;
    return Matrix4x4Assign(out, m_world_to_local);
}

Vector3<float> SphericalTransform::GetPosition_f() const
{
    return ToFloat(m_position);
}

// Takes the angles from x, y and z of the vector and rebuilds the pose in place. Position and
// distance stay, so the target swings around the position.
void SphericalTransform::SetRotate(const Vec& r)
{
    m_rotate_x = r.x;
    m_rotate_y = r.y;
    m_rotate_z = r.z;
    SphericalPose::CreateFromSphr(m_longitude, m_latitude, m_radius, m_rotate_z, m_rotate_x, m_rotate_y,
                                  m_distance);
    ComputeTNB_d();
}

// The pose is unaffected, so only the matrices are renewed. No component may be 0, since
// ComputeTNB_d inverts the resulting matrix.
void SphericalTransform::SetScale(const Vec& s)
{
    m_scale = s;
    ComputeTNB_d();
}

void SphericalTransform::SetPivot(const Vec& p)
{
    m_pivot = p;
    ComputeTNB_d();
}

void SphericalTransform::CreateFromCart(const Vec& position, const Vec& localDirection, const Vec& localUp,
                                        double /*distance*/)
{
    // The target of a transform always lies one metre ahead.
    SphericalPose::CreateFromCart(position, localDirection, localUp, 1.0);
    ComputeTNB_d();
}

void SphericalTransform::CreateFromSphr(double lon, double lat, double r, double rotateZ, double rotateX,
                                        double rotateY, double distance)
{
    SphericalPose::CreateFromSphr(lon, lat, r, rotateZ, rotateX, rotateY, distance);
    ComputeTNB_d();
}

void SphericalTransform::CreateFromGeo(const Vec& position, const Vec& direction, const Vec& up, double distance)
{
    SphericalPose::CreateFromGeo(position, direction, up, distance);
    ComputeTNB_d();
}

// Rebuilds both matrices from the pose vectors, scale and pivot, so it must follow a change to one
// of them. Local X is right, Y is forward and Z is up.
Mat SphericalTransform::ComputeTNB_d()
{
    Vec up = Vec::Normalize(m_up);
    Vec direction = Vec::Normalize(m_direction);
    Vec right = Vec::Normalize(direction.Cross(up));
    // Read from the left: move the pivot to the origin, scale, rotate, then move to pivot plus
    // position. The pivot is thus the fixed point of scaling and rotation. With pivot (1, 0, 0),
    // scale 2 and no rotation, local (2, 0, 0) goes to (1, 0, 0), then (2, 0, 0), then (3, 0, 0)
    // plus the position.
    m_local_to_world = Mat::Translation(-m_pivot) * Mat::Scaling(m_scale) *
                       Mat::FromTNBP(right, direction, up, Vec::s_zero) * Mat::Translation(m_pivot + m_position);
    m_world_to_local = Mat::Inverse(m_local_to_world);
    return m_local_to_world;
}

// Longitude, latitude, radius and the three angles are the source here; direction, up and target
// are recomputed from them and lose other values they held.
void SphericalTransform::UpdateTNB()
{
    SphericalPose::CreateFromSphr(m_longitude, m_latitude, m_radius, m_rotate_z, m_rotate_x, m_rotate_y,
                                  m_distance);
    ComputeTNB_d();
}

void SphericalTransform::SetPositionGeo(const Vec& p)
{
    m_position = p;
    SphericalPose::CreateFromCart(m_position, m_direction, m_up, 1.0);
    ComputeTNB_d();
}

// Keeps the angles, which are relative to the local frame. A pose heading north still heads north
// at the new place, so its geocentric direction changes and its target moves along.
void SphericalTransform::SetPositionSphr(const Vec& sphr)
{
    m_longitude = sphr.x;
    m_latitude = sphr.y;
    m_radius = sphr.z;
    SphericalPose::CreateFromSphr(m_longitude, m_latitude, m_radius, m_rotate_z, m_rotate_x, m_rotate_y,
                                  m_distance);
    ComputeTNB_d();
}

void SphericalTransform::SetTargetSphr(const Vec& sphr)
{
    // These fields hold the target's coordinates only until the call below, which replaces them
    // with those of the position derived from it.
    m_longitude = sphr.x;
    m_latitude = sphr.y;
    m_radius = sphr.z;
    SphericalPose::CreateFromTargetSphr(m_longitude, m_latitude, m_radius, m_rotate_z, m_rotate_x, m_rotate_y,
                                        m_distance);
    ComputeTNB_d();
}

void SphericalTransform::SetDirectionGeo(const Vec& d)
{
    m_direction = d;
    // Resets the distance to 1, so the target ends up one unit ahead, whatever distance was set
    // before. The arguments are the pose's own fields, which CreateFromGeo copies before it
    // writes.
    SphericalPose::CreateFromGeo(m_position, m_direction, m_up, 1.0);
    ComputeTNB_d();
}

void SphericalTransform::SetUpGeo(const Vec& u)
{
    m_up = u;
    SphericalPose::CreateFromGeo(m_position, m_direction, m_up, 1.0);
    ComputeTNB_d();
}

// Moves the position and not the view: direction and distance stay. With direction (1, 0, 0) and
// distance 100, the target (7000, 0, 0) puts the position at (6900, 0, 0).
void SphericalTransform::SetTargetGeo(const Vec& t)
{
    m_target = t;
    SphericalPose::CreateFromTargetGeo(m_target, m_direction, m_up, m_distance);
    ComputeTNB_d();
}

void SphericalTransform::LocalBoxOfCorners(const Vec* corners, int count, Vec& minimum, Vec& maximum) const
{
    // Starts with an inverted box, so the first corner replaces both limits. With a count of 0 the
    // box stays inverted.
    minimum = Vec(MathD::s_max_real, MathD::s_max_real, MathD::s_max_real);
    maximum = Vec(-MathD::s_max_real, -MathD::s_max_real, -MathD::s_max_real);
    for (int i = 0; i < count; ++i) {
        Vec p = corners[i] * m_world_to_local;
        Vector3Minimize(minimum, minimum, p);
        Vector3Maximize(maximum, maximum, p);
    }
}

// Gives the box in this transform's local axes. It encloses the eight corner points, which must be
// geocentric to suit m_world_to_local. A null box yields the invalid box set up here.
AxisAlignedBox3<double> SphericalTransform::ToAABB(LonLatBox* box) const
{
    AxisAlignedBox3<double> local;
    local.MakeInvalid();
    if (box != nullptr) {
        LocalBoxOfCorners(box->m_corners, 8, local.m_min, local.m_max);
    }
    return local;
}

void SphericalTransform::SpatialRelationBetweenSphericalTransforms(const SphericalTransform& a,
                                                                   const SphericalTransform& b, Vec& t,
                                                                   Quaternion<double>& q, Vec& s)
{
    // Takes a's local origin to geocentric coordinates and then into b's local ones, so t is where
    // that origin lies as seen from b.
    t = Vec::s_zero * a.m_local_to_world * b.m_world_to_local;
    Mat ra = a.m_local_to_world;
    Mat rb = b.m_world_to_local;
    // Elements 12 to 14 hold the translation. They are cleared in copies, so that the product for
    // the quaternion carries no offset and both transforms stay untouched.
    for (int i = 12; i < 15; ++i) {
        ra.m[i] = 0.0;
        rb.m[i] = 0.0;
    }
    q = Quaternion<double>::FromMatrix(ra * rb);
    s = b.GetScale() / a.GetScale();
}

Mat SphericalTransform::MatrixBetweenSphericalTransforms(const SphericalTransform& a, const SphericalTransform& b)
{
    Vec t(0.0, 0.0, 0.0);
    Quaternion<double> q(0.0, 0.0, 0.0, 1.0);
    Vec s(1.0, 1.0, 1.0);
    SpatialRelationBetweenSphericalTransforms(a, b, t, q, s);
    // For a row vector this scales first, then rotates, then shifts; with the translation last, t
    // is neither scaled nor turned.
    return Mat::Scaling(s) * Mat::FromQuaternion(q) * Mat::Translation(t);
}

} // namespace tarvo
