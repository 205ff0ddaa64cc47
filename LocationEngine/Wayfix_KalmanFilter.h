#ifndef WAYFIX_KALMANFILTER_H
#define WAYFIX_KALMANFILTER_H

#include <vector>

#include "LocationEngine/Wayfix_Extension.h"
#include "LocationEngine/Wayfix_LocationResult.h"
#include "LocationEngine/Wayfix_MatrixMxN.h"
#include "LocationEngine/Wayfix_SensorEvents.h"
#include "Utility/TarvoUtility_Geodesy.h"
#include "Utility/TarvoUtility_Object.h"
#include "Utility/TarvoUtility_Vector3.h"

namespace tarvo {

struct Coordinate2D {
    Coordinate2D() : x(0.0), y(0.0) {}
    Coordinate2D(const double& x_, const double& y_) : x(x_), y(y_) {}

    double x;
    double y;
};

// Storage of the intermediate products of one filter step, kept from step to
// step so that a step takes nothing from the heap. It holds no state.
struct KalmanWorkspace {
    MatrixMxN predictedState;       // F X
    MatrixMxN stateProduct;         // F P, then (I - K H)
    MatrixMxN predictedCovariance;  // F P F^T + Q
    MatrixMxN observedCovariance;   // H Pp
    MatrixMxN innovationCovariance; // S = H Pp H^T + R
    MatrixMxN covarianceGain;       // Pp H^T
    MatrixMxN inverse;              // S^-1
    MatrixMxN identity;             // the identity that S^-1 is solved from
    MatrixMxN gain;                 // K
    MatrixMxN measurement;          // z
    MatrixMxN innovation;           // z - H Xp
    MatrixMxN correction;           // K (z - H Xp)
    LUDecomposition factors;        // of S
};

// Constant-velocity filter over geographic positions (degrees). Each reset
// moves the metric frame to the reset point: the state is (east, north,
// east velocity, north velocity) in metres of that tangent frame.
class KalmenFilterForPositionVelocityState {
public:
    KalmenFilterForPositionVelocityState();
    KalmenFilterForPositionVelocityState(double lon, double lat);

    void Initialize();
    void Reset(double lon, double lat);
    // The third argument is accepted and ignored.
    Coordinate2D Update(double lon, double lat, double dt);

    // Stored only; the matrices take them at the next Initialize().
    void SetObservationModelError(const double& sigmaR) { m_sigmaR = sigmaR; }
    void SetTimeFrequence(const double& dt) { m_dt = dt; }
    void SetSystemProcessModelError(const double& sigmaQ) { m_sigmaQ = sigmaQ; }

    const MatrixMxN& GetState() const { return m_X; }
    const MatrixMxN& GetErrorCovariance() const { return m_P; }
    const MatrixMxN& GetProcessNoise() const { return m_Q; }
    double GetSystemProcessModelError() const { return m_sigmaQ; }

private:
    Vector3<double> ToLocal(double lon, double lat) const;

    double m_sigmaR;
    double m_dt;
    double m_sigmaQ;
    MatrixMxN m_Q;
    MatrixMxN m_F;
    MatrixMxN m_H;
    MatrixMxN m_R;
    MatrixMxN m_I;
    MatrixMxN m_P;
    MatrixMxN m_X;
    SphericalTransform m_frame;
    KalmanWorkspace m_work;
};

// The same filter directly in the coordinates it is given (route snapping).
class KalmenFilterForSnapline {
public:
    KalmenFilterForSnapline();
    KalmenFilterForSnapline(double a, double b);

    void Initialize();
    void Reset(double a, double b);
    // The third argument is accepted and ignored.
    Coordinate2D Update(double a, double b, double dt);

    void SetObservationModelError(const double& sigmaR) { m_sigmaR = sigmaR; }
    void SetTimeFrequence(const double& dt) { m_dt = dt; }
    void SetSystemProcessModelError(const double& sigmaQ) { m_sigmaQ = sigmaQ; }

    const MatrixMxN& GetState() const { return m_X; }
    const MatrixMxN& GetErrorCovariance() const { return m_P; }
    double GetSystemProcessModelError() const { return m_sigmaQ; }

private:
    double m_sigmaR;
    double m_dt;
    double m_sigmaQ;
    MatrixMxN m_Q;
    MatrixMxN m_F;
    MatrixMxN m_H;
    MatrixMxN m_R;
    MatrixMxN m_I;
    MatrixMxN m_P;
    MatrixMxN m_X;
    SphericalTransform m_frame;  // kept for layout parity; never used
    KalmanWorkspace m_work;
};

// Process-wide position filter of the beacon evaluations:
// Singleton<KalmanFilter>::Ptr(), destroyed when the engine finalizes.
class KalmanFilter : public ILocalizationEventsListener,
                     public LocalizationExtensionImpl<SharedObjectImpl<ILocalizationExtension>> {
public:
    KalmanFilter();
    ~KalmanFilter() override;

    void OnLocalizationUpdated(const LocalizationEventArgs& event) override;

    void Reset(const double& lon, const double& lat);
    // dt has no effect.
    Coordinate2D Update(const double& lon, const double& lat, const double& dt);
    void ResetState();
    void SendLocalizationUpdatedEvent(const LocalizationEventArgs& event);

    // Life-cycle Reset of the extension interface stays the default one.
    using LocalizationExtensionImpl<SharedObjectImpl<ILocalizationExtension>>::Reset;

    const KalmenFilterForPositionVelocityState& GetFilter() const { return m_filter; }

protected:
    std::vector<ILocalizationEventsListener*> m_localizationListeners;  // not owned
    KalmenFilterForPositionVelocityState m_filter;
};

// Linear progress from a start toward a target position.
class RunningMedianFilter {
public:
    RunningMedianFilter();

    void SetTargetPosition(Vector3<double>& start, Vector3<double>& target);
    void Update();

    double GetProgress() const { return m_progress; }
    bool IsActive() const { return m_active; }
    const Vector3<double>& GetStartPosition() const { return m_startPosition; }
    const Vector3<double>& GetTargetPosition() const { return m_targetPosition; }

private:
    double m_progress;
    Vector3<double> m_startPosition;
    Vector3<double> m_currentPosition;  // nothing reads it
    Vector3<double> m_targetPosition;
    bool m_active;
    float m_step;
};

} // namespace tarvo

#endif
