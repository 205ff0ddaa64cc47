/*
 * Smooths two-axis positions with a constant-velocity Kalman filter and, separately, counts a
 * linear progress from 0 to 1. BuildMatrices sets up the model and PredictCorrect runs one step
 * for both the geographic and the snap-line filter; the geographic one converts to a local metric
 * frame before the step and back after it. State and covariance persist between calls, and an
 * empty state means that the next Update starts from its own measurement. The process-wide filter
 * runs localization events through the geographic filter and hands adjusted copies to its
 * listeners.
 */
#include "LocationEngine/Wayfix_KalmanFilter.h"

#include <cmath>

#include "LocationEngine/Wayfix_LocationConfig.h"
#include "Utility/TarvoUtility_Math.h"
#include "Utility/TarvoUtility_Matrix4x4.h"

namespace tarvo {

namespace {

// Kept as written: close to, but not exactly, 2/pi.
const double kProcessErrorScale = 0.6366197723857773;
const double kEarthRadius = 6378137.0;
// A standard deviation of 15 per velocity axis: a reset assumes zero velocity, and this wide
// variance lets the first measurements correct it quickly.
const double kInitialVelocityVariance = 225.0;

// The matrices of both filters, built straight into the filter's members.
void BuildMatrices(double sigmaR, double dt, double sigmaQ, MatrixMxN& Q, MatrixMxN& F, MatrixMxN& H, MatrixMxN& R,
                   MatrixMxN& I, MatrixMxN& P)
{
    // Rows follow the state order x, y, x velocity, y velocity; with dt 1, x 10 and velocity 2
    // predict x 12.
    double f[16] = {1, 0, dt, 0, 0, 1, 0, dt, 0, 0, 1, 0, 0, 0, 0, 1};
    F = MatrixMxN(4, 4, f);

    // Process noise enters through the velocities only.
    double g[8] = {0, 0, 0, 0, dt, 0, 0, dt};
    MatrixMxN G(4, 2, g);
    double q[4] = {sigmaQ * sigmaQ, 0, 0, sigmaQ * sigmaQ};
    // Works out as a diagonal of 0, 0, dt² sigmaQ², dt² sigmaQ², so position uncertainty grows
    // only through the velocities.
    Q = G.times(MatrixMxN(2, 2, q)).times(G.transpose());

    double h[8] = {1, 0, 0, 0, 0, 1, 0, 0};
    H = MatrixMxN(2, 4, h);

    const double r2 = sigmaR * sigmaR;
    double r[4] = {r2, 0, 0, r2};
    R = MatrixMxN(2, 2, r);

    double p[16] = {r2, 0, 0, 0, 0, r2, 0, 0, 0, 0, kInitialVelocityVariance, 0, 0, 0, 0, kInitialVelocityVariance};
    P = MatrixMxN(4, 4, p);

    I = MatrixMxN::identity(4, 4);
}

// One predict and correct step; X and P are updated in place. The products
// are those of Xp = F X, Pp = F P F^T + Q, S = H Pp H^T + R,
// K = Pp H^T S^-1, X = Xp + K (z - H Xp), P = (I - K H) Pp, each element
// summed in the same order, written into the workspace.
void PredictCorrect(const MatrixMxN& F, const MatrixMxN& Q, const MatrixMxN& H, const MatrixMxN& R,
                    const MatrixMxN& I, MatrixMxN& P, MatrixMxN& X, double zx, double zy, KalmanWorkspace& w)
{
    F.timesInto(X, w.predictedState);
    F.timesInto(P, w.stateProduct);
    w.stateProduct.timesTransposedInto(F, w.predictedCovariance);
    w.predictedCovariance.plusInPlace(Q);
    // These are references into the workspace, not copies, so predictedState and
    // predictedCovariance must stay untouched until X and P are written at the end.
    const MatrixMxN& Xp = w.predictedState;
    const MatrixMxN& Pp = w.predictedCovariance;

    H.timesInto(Pp, w.observedCovariance);
    w.observedCovariance.timesTransposedInto(H, w.innovationCovariance);
    w.innovationCovariance.plusInPlace(R);
    Pp.timesTransposedInto(H, w.covarianceGain);
    const int n = w.innovationCovariance.getRowDimension();
    if (w.identity.getRowDimension() != n || w.identity.getColumnDimension() != n) {
        w.identity = MatrixMxN::identity(n, n);
    }
    w.factors.factorize(w.innovationCovariance);
    w.factors.solveInto(w.identity, w.inverse);
    // With sigmaR 2, dt 1 and a fresh P, the predicted position variance is 4 + 225 = 229 and S is
    // 233, so the position gain is about 0.98 and the velocity gain 225 / 233, about 0.97. A
    // measurement 10 away from a resting state moves it by about 9.8 and gives it a velocity of
    // about 9.7.
    w.covarianceGain.timesInto(w.inverse, w.gain);

    w.measurement.resize(2, 1);
    w.measurement.set(0, 0, zx);
    w.measurement.set(1, 0, zy);
    H.timesInto(Xp, w.innovation);
    w.innovation.subtractFrom(w.measurement);
    w.gain.timesInto(w.innovation, w.correction);
    X = Xp;  // same shape: the rows keep their storage
    X.plusInPlace(w.correction);

    // stateProduct can be reused here because F P was already consumed by the predicted
    // covariance.
    w.gain.timesInto(H, w.stateProduct);
    w.stateProduct.subtractFrom(I);
    w.stateProduct.timesInto(Pp, P);
}

// Puts the filter at rest at a position. The covariance is not touched, so a Reset keeps the
// confidence gained so far; only Initialize restores the starting P.
void SetState(MatrixMxN& X, double x, double y)
{
    X.resize(4, 1);
    X.set(0, 0, x);
    X.set(1, 0, y);
    X.set(2, 0, 0.0);
    X.set(3, 0, 0.0);
}

// A default-constructed matrix has no rows, which is how Initialize marks that there is no
// position yet.
bool IsEmpty(const MatrixMxN& m)
{
    return m.getRowDimension() == 0;
}

} // namespace

// ---- position-velocity filter ----

KalmenFilterForPositionVelocityState::KalmenFilterForPositionVelocityState()
    : m_sigmaR(2.0),
      m_dt(1.0),
      m_sigmaQ(static_cast<double>(Singleton<LocationConfig>::Instance()->SQ) * std::sqrt(kProcessErrorScale))
{
    Initialize();
}

KalmenFilterForPositionVelocityState::KalmenFilterForPositionVelocityState(double lon, double lat)
    : KalmenFilterForPositionVelocityState()
{
    // Must follow the delegated constructor, whose Initialize clears the state.
    Reset(lon, lat);
}

void KalmenFilterForPositionVelocityState::Initialize()
{
    BuildMatrices(m_sigmaR, m_dt, m_sigmaQ, m_Q, m_F, m_H, m_R, m_I, m_P);
    m_X = MatrixMxN();
}

Vector3<double> KalmenFilterForPositionVelocityState::ToLocal(double lon, double lat) const
{
    typedef TarvoMath<double> MathD;
    const Vector3<double> geocentric =
        GeocentricCoords::FromSpherical_d(lon * MathD::s_deg_to_rad, lat * MathD::s_deg_to_rad, kEarthRadius);
    return Matrix4x4<double>::TransformCoord(geocentric, m_frame.GetWToLTransform_d());
}

void KalmenFilterForPositionVelocityState::Reset(double lon, double lat)
{
    typedef TarvoMath<double> MathD;
    // The frame has to move first, because ToLocal projects through it; coordinates from before
    // this call no longer fit the new frame.
    m_frame.CreateFromSphr(lon * MathD::s_deg_to_rad, lat * MathD::s_deg_to_rad, kEarthRadius, 0.0, 0.0, 0.0, 1.0);
    const Vector3<double> local = ToLocal(lon, lat);
    SetState(m_X, local.x, local.y);
}

Coordinate2D KalmenFilterForPositionVelocityState::Update(double lon, double lat, double dt)
{
    (void)dt;
    typedef TarvoMath<double> MathD;
    if (IsEmpty(m_X)) {
        Reset(lon, lat);
    }
    const Vector3<double> z = ToLocal(lon, lat);
    PredictCorrect(m_F, m_Q, m_H, m_R, m_I, m_P, m_X, z.x, z.y, m_work);

    // The filter tracks two axes only, so the height comes from the measurement. It is not zero
    // away from the reset point, since the sphere curves away from the tangent plane.
    const Vector3<double> local(m_X.get(0, 0), m_X.get(1, 0), z.z);
    const Vector3<double> world = Matrix4x4<double>::TransformCoord(local, m_frame.GetLToWTransform_d());
    const Vector3<double> sphr = SphericalCoords::FromGeocentric_d(world);
    return Coordinate2D(sphr.x * MathD::s_rad_to_deg, sphr.y * MathD::s_rad_to_deg);
}

// ---- snap-line filter ----

KalmenFilterForSnapline::KalmenFilterForSnapline()
    : m_sigmaR(2.0),
      m_dt(1.0),
      m_sigmaQ(Singleton<LocationConfig>::Instance()->NAVI_SNAP_LINE_SQ * std::sqrt(kProcessErrorScale))
{
    Initialize();
}

KalmenFilterForSnapline::KalmenFilterForSnapline(double a, double b) : KalmenFilterForSnapline()
{
    Reset(a, b);
}

void KalmenFilterForSnapline::Initialize()
{
    BuildMatrices(m_sigmaR, m_dt, m_sigmaQ, m_Q, m_F, m_H, m_R, m_I, m_P);
    m_X = MatrixMxN();
}

void KalmenFilterForSnapline::Reset(double a, double b)
{
    SetState(m_X, a, b);
}

Coordinate2D KalmenFilterForSnapline::Update(double a, double b, double dt)
{
    (void)dt;
    if (IsEmpty(m_X)) {
        Reset(a, b);
    }
    // Nothing is converted here, so m_sigmaR and m_sigmaQ count in the units of a and b.
    PredictCorrect(m_F, m_Q, m_H, m_R, m_I, m_P, m_X, a, b, m_work);
    return Coordinate2D(m_X.get(0, 0), m_X.get(1, 0));
}

// ---- process-wide filter ----

KalmanFilter::KalmanFilter()
{
    m_extensionName = "KalmanFilter";
}

KalmanFilter::~KalmanFilter() {}

void KalmanFilter::Reset(const double& lon, const double& lat)
{
    m_filter.Reset(lon, lat);
}

Coordinate2D KalmanFilter::Update(const double& lon, const double& lat, const double& dt)
{
    return m_filter.Update(lon, lat, dt);
}

void KalmanFilter::ResetState()
{
    // Unlike Reset with a position, this also restores the starting covariance.
    m_filter.Initialize();
}

void KalmanFilter::OnLocalizationUpdated(const LocalizationEventArgs& event)
{
    const Coordinate2D filtered = Update(event.m_position.x, event.m_position.y, 2.0);
    // Works on a copy so that the other event fields reach the listeners unchanged.
    LocalizationEventArgs copy(event);
    copy.m_position.x = filtered.x;
    copy.m_position.y = filtered.y;
    SendLocalizationUpdatedEvent(copy);
}

void KalmanFilter::SendLocalizationUpdatedEvent(const LocalizationEventArgs& event)
{
    for (ILocalizationEventsListener* listener : m_localizationListeners) {
        if (listener != nullptr) {
            listener->OnLocalizationUpdated(event);
        }
    }
}

// ---- progress filter ----

RunningMedianFilter::RunningMedianFilter() : m_progress(0.0), m_active(false), m_step(0.001f) {}

void RunningMedianFilter::SetTargetPosition(Vector3<double>& start, Vector3<double>& target)
{
    m_startPosition = start;
    m_targetPosition = target;
    // Setting a new target in the middle of a run starts again from 0.
    m_active = true;
    m_progress = 0.0;
}

void RunningMedianFilter::Update()
{
    if (!m_active) {
        return;
    }
    m_progress += static_cast<double>(m_step);
    // At a step of 0.001 the thousandth call reaches the end and is held at 1; the filter stays
    // active, and later calls leave it there.
    if (m_progress > 1.0) {
        m_progress = 1.0;
    }
}

} // namespace tarvo
