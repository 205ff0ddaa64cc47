#ifndef TARVOUTILITY_GEODESY_H
#define TARVOUTILITY_GEODESY_H

#include "Utility/TarvoUtility_LonLatRect.h"
#include "Utility/TarvoUtility_Math.h"
#include "Utility/TarvoUtility_Matrix4x4.h"
#include "Utility/TarvoUtility_Vector3.h"

// Spherical earth model. Angles in radians and lengths in metres unless a
// name says degrees. Geocentric axes: x towards longitude 0 on the equator,
// y towards longitude pi/2, z towards the north pole.
namespace tarvo {

struct SphericalPoint {
    double longitude = 0.0;
    double latitude = 0.0;
    double radius = 0.0;
};

// Longitude and latitude in degrees.
struct GeographicPoint {
    double longitude = 0.0;
    double latitude = 0.0;
    double height = 0.0;
};

Vector3<double> SphericalToCartesian(double lon, double lat, double r);
Vector3<double> SphericalToCartesian(const Vector3<double>& sphr);
Vector3<double>& SphericalToCartesian(Vector3<double>& out, double lon, double lat, double r);
Vector3<double>& SphericalToCartesian(Vector3<double>& out, const SphericalPoint& p);

// Plain C asin: a zero vector gives a NaN latitude.
SphericalPoint& CartesianToSpherical(SphericalPoint& out, const Vector3<double>& v);
Vector3<double> CartesianToSpherical(const Vector3<double>& v);

GeographicPoint& SphericalToGeographic(GeographicPoint& out, const SphericalPoint& p, double offset);
SphericalPoint& GeographicToSpherical(SphericalPoint& out, const GeographicPoint& g, double offset);
GeographicPoint& CartesianToGeographic(GeographicPoint& out, const Vector3<double>& v, double offset);
Vector3<double>& GeographicToCartesian(Vector3<double>& out, const GeographicPoint& g, double offset);

// East-north-up frame at a point. reference replaces north as the helper axis
// where north is parallel to up, and receives the new north.
void CalcLocalOrientation(Vector3<double>& east, Vector3<double>& north, Vector3<double>& up,
                          const SphericalPoint& point, Vector3<double>& reference);
void CalcLocalOrientation(Vector3<float>& east, Vector3<float>& north, Vector3<float>& up,
                          const SphericalPoint& point, Vector3<float>& reference);
void CalcLocalOrientation(Vector3<double>& east, Vector3<double>& north, Vector3<double>& up,
                          const GeographicPoint& point, Vector3<double>& reference);
void CalcLocalOrientation(Vector3<float>& east, Vector3<float>& north, Vector3<float>& up,
                          const GeographicPoint& point, Vector3<float>& reference);
void CalcLocalOrientation(Vector3<double>& east, Vector3<double>& north, Vector3<double>& up,
                          const Vector3<double>& geocentric, Vector3<double>& reference);

// Central angle between two points.
double GeodeticCircleRadians(double lon1, double lat1, double lon2, double lat2);
double GeodeticParallelLength(double a, double lat, double b);

class GeocentricCoords {
public:
    static Vector3<double> FromSpherical_d(double lon, double lat, double r);
    static Vector3<double> FromSpherical_d(const Vector3<double>& sphr);
    static Vector3<double>& FromSpherical_d(Vector3<double>& out, double lon, double lat, double r);

    // Local east-north-up to geocentric. At a pole east and north are zero.
    static Matrix4x4<double> TransformFromCartesian_d(const Vector3<double>& p);
    // Same at a spherical point, with a fallback east axis at the poles.
    static Matrix4x4<double> TransformFromCartesian_d(double lon, double lat, double r);
};

class SphericalCoords {
public:
    static constexpr double s_semi_major_meter = 6378137.0;
    static constexpr double s_semi_minor_meter = 6356752.314245179;
    static constexpr double s_datum_plane = 6378137.0;

    // (lon, lat, r); the latitude is clamped, so it is always finite.
    static Vector3<double> FromGeocentric_d(const Vector3<double>& v);

    static double GeodeticCircleRadians(double lon1, double lat1, double lon2, double lat2);
    static double GeodeticParallelLength(double a, double lat, double b);
};

class CartesianCoords {
public:
    // Constant-initialised copies of the zero vector: the cartesian frame is
    // the geocentric one.
    static constexpr Vector3<double> s_reference_position_geo = Vector3<double>::s_zero;
    static constexpr Vector3<double> s_reference_position_sphr = Vector3<double>::s_zero;

    static Vector3<double> FromSpherical_d(const Vector3<double>& sphr);
    static Vector3<float> FromSpherical_f(const Vector3<double>& sphr);
    static Vector3<double> FromGeocentric_d(const Vector3<double>& v);
    static Vector3<float> FromGeocentric_f(const Vector3<double>& v);

    // Geocentric to local east-north-up, inverted without a singularity test.
    static Matrix4x4<double> TransformFromGeocentric_d(const Vector3<double>& p);
    static Matrix4x4<double> TransformFromGeocentric_d(double lon, double lat, double r);
    static Matrix4x4<float> TransformFromGeocentric_f(double lon, double lat, double r);
};

// Position and orientation on the sphere: rotations about the local z, x and
// y axes of the east-north-up frame, plus a target at a distance ahead.
class SphericalPose {
public:
    SphericalPose() = default;
    SphericalPose(double lon, double lat, double r, double rotateZ, double rotateX, double rotateY);
    SphericalPose(const Vector3<double>& position, const Vector3<double>& direction, const Vector3<double>& up);
    virtual ~SphericalPose() {}

    virtual void CreateFromSphr(double lon, double lat, double r, double rotateZ, double rotateX, double rotateY,
                                double distance);
    virtual void CreateFromGeo(const Vector3<double>& position, const Vector3<double>& direction,
                               const Vector3<double>& up, double distance);
    virtual void CreateFromCart(const Vector3<double>& position, const Vector3<double>& localDirection,
                                const Vector3<double>& localUp, double distance);
    virtual void CreateFromTargetSphr(double lon, double lat, double r, double rotateZ, double rotateX,
                                      double rotateY, double distance);
    virtual void CreateFromTargetGeo(const Vector3<double>& target, const Vector3<double>& direction,
                                     const Vector3<double>& up, double distance);
    virtual void CreateFromTargetCart(const Vector3<double>& target, const Vector3<double>& localDirection,
                                      const Vector3<double>& localUp, double distance);

    bool operator!=(const SphericalPose& o) const;

    double m_longitude = 0.0;
    double m_latitude = 0.0;
    double m_radius = 0.0;
    double m_rotate_z = 0.0;
    double m_rotate_x = 0.0;
    double m_rotate_y = 0.0;
    double m_distance = 1.0;
    Vector3<double> m_position;
    Vector3<double> m_position_sphr;
    Vector3<double> m_target;
    Vector3<double> m_target_sphr;
    Vector3<double> m_direction;
    Vector3<double> m_up;
    Vector3<double> m_local_direction;
    Vector3<double> m_local_up;

private:
    void SetPositionFromGeocentric(const Vector3<double>& position);
    void RotationsFromVectors();
    void RotationsFromTargetVectors();
    void RollFromVectors();
};

class SpatialTransform {
public:
    virtual ~SpatialTransform() {}

    virtual Matrix4x4<double> GetLToWTransform_d() const { return Matrix4x4<double>(); }
    virtual Matrix4x4<float> GetLToWTransform_f() const { return Matrix4x4<float>(); }
    virtual Matrix4x4<double> GetWToLTransform_d() const { return Matrix4x4<double>(); }
    virtual Matrix4x4<float> GetWToLTransform_f() const { return Matrix4x4<float>(); }
    virtual Vector3<double> GetPosition_d() const { return Vector3<double>(); }
    virtual Vector3<float> GetPosition_f() const { return Vector3<float>(); }
    virtual AxisAlignedBox3<double> ToAABB(LonLatBox* box) const = 0;
    virtual void SetPosition(const Vector3<double>&) {}
    virtual void SetRotate(const Vector3<double>&) {}
    virtual void SetScale(const Vector3<double>&) {}
    virtual Vector3<double> GetPosition() const { return Vector3<double>(); }
    virtual Vector3<double> GetRotate() const { return Vector3<double>(); }
    virtual Vector3<double> GetScale() const { return Vector3<double>(1.0, 1.0, 1.0); }
};

// Pose with its local-to-world and world-to-local matrices. With zero
// rotations, scale 1 and pivot 0, local x is east, y north and z up.
class SphericalTransform : public SpatialTransform, public SphericalPose {
public:
    SphericalTransform() = default;
    SphericalTransform(double lon, double lat, double r, double rotateZ, double rotateX, double rotateY);

    Matrix4x4<double> GetLToWTransform_d() const override { return m_local_to_world; }
    Matrix4x4<float> GetLToWTransform_f() const override;
    Matrix4x4<double> GetWToLTransform_d() const override { return m_world_to_local; }
    Matrix4x4<float> GetWToLTransform_f() const override;
    Vector3<double> GetPosition_d() const override { return m_position; }
    Vector3<float> GetPosition_f() const override;
    // Local box of all eight corners, each moved into the local frame first;
    // the invalid box for a null argument.
    AxisAlignedBox3<double> ToAABB(LonLatBox* box) const override;
    void SetPosition(const Vector3<double>& p) override { SetPositionGeo(p); }
    void SetRotate(const Vector3<double>& r) override;
    void SetScale(const Vector3<double>& s) override;
    Vector3<double> GetPosition() const override { return m_position; }
    Vector3<double> GetRotate() const override { return Vector3<double>(m_rotate_x, m_rotate_y, m_rotate_z); }
    Vector3<double> GetScale() const override { return m_scale; }

    void CreateFromCart(const Vector3<double>& position, const Vector3<double>& localDirection,
                        const Vector3<double>& localUp, double distance) override;
    void CreateFromSphr(double lon, double lat, double r, double rotateZ, double rotateX, double rotateY,
                        double distance) override;
    void CreateFromGeo(const Vector3<double>& position, const Vector3<double>& direction, const Vector3<double>& up,
                       double distance) override;
    virtual void SetPivot(const Vector3<double>& p);
    virtual Vector3<double> GetPivot() const { return m_pivot; }
    virtual Matrix4x4<double> ComputeTNB_d();
    virtual void UpdateTNB();

    void SetPositionGeo(const Vector3<double>& p);
    void SetPositionSphr(const Vector3<double>& sphr);
    void SetTargetSphr(const Vector3<double>& sphr);
    void SetDirectionGeo(const Vector3<double>& d);
    void SetUpGeo(const Vector3<double>& u);
    void SetTargetGeo(const Vector3<double>& t);

    // Local box of geocentric corner points: every corner goes through the
    // world-to-local matrix before the box is taken, so a rotated frame still
    // encloses them all.
    void LocalBoxOfCorners(const Vector3<double>* corners, int count, Vector3<double>& minimum,
                           Vector3<double>& maximum) const;

    static void SpatialRelationBetweenSphericalTransforms(const SphericalTransform& a, const SphericalTransform& b,
                                                          Vector3<double>& t, Quaternion<double>& q,
                                                          Vector3<double>& s);
    static Matrix4x4<double> MatrixBetweenSphericalTransforms(const SphericalTransform& a,
                                                              const SphericalTransform& b);

    Matrix4x4<double> m_local_to_world;
    Matrix4x4<double> m_world_to_local;
    Vector3<double> m_scale = Vector3<double>(1.0, 1.0, 1.0);
    Vector3<double> m_pivot;
};

} // namespace tarvo

#endif
