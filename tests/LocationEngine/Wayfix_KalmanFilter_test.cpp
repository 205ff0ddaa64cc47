/*
 * Exercises the Kalman filters for geographic and plain coordinates, the process-wide wrapper
 * around the geographic one, and a filter that steps a progress value towards 1. Most expectations
 * come from the gain of a first update after a reset, or from comparing two filters fed the same
 * input. Filters read their process error from the shared configuration when constructed, so a
 * test that changes it must put it back. The wrapper is a singleton, which its test destroys
 * before and after use to keep state from leaking into other tests.
 */
#include "LocationEngine/Wayfix_KalmanFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "LocationEngine/Wayfix_LocationConfig.h"
#include "Utility/TarvoUtility_Object.h"

using namespace tarvo;

namespace {

typedef MatrixMxN::Rows Rows;

const double kScale = 0.6366197723857773;
const double kRadius = 6378137.0;
const double kDegToRad = 0.0174532925199432957692;

// A point at a metric offset from (lon, lat) on the filter's sphere.
void Offset(double lon, double lat, double east, double north, double& outLon, double& outLat)
{
    // Metres become radians by dividing by a radius, then degrees. A circle of latitude shrinks
    // with cos(lat), so 10 m east at latitude 31.23 is about 0.000105 degrees, while 10 m north is
    // about 0.0000898. The latitude must stay away from the poles, where the cosine reaches zero.
    outLon = lon + east / (kRadius * std::cos(lat * kDegToRad)) / kDegToRad;
    outLat = lat + north / kRadius / kDegToRad;
}

// Gain of the first update after a reset, per axis: Pp / (Pp + sigma_r^2).
const double kFirstGain = (4.0 + 225.0) / (4.0 + 225.0 + 4.0);

} // namespace

TEST(KalmanFilterTest, InitialMatricesFollowTheParameters)
{
    KalmenFilterForPositionVelocityState filter;
    const double sq = static_cast<double>(0.5f) * std::sqrt(kScale);
    EXPECT_DOUBLE_EQ(filter.GetSystemProcessModelError(), sq);
    EXPECT_NEAR(sq, 0.399, 1e-3);
    EXPECT_EQ(filter.GetErrorCovariance().getArrayCopy(),
              (Rows{{4, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 225, 0}, {0, 0, 0, 225}}));
    // Noise only on the velocities.
    EXPECT_EQ(filter.GetProcessNoise().getArrayCopy(),
              (Rows{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, sq * sq, 0}, {0, 0, 0, sq * sq}}));
    // The state has no rows until a first update or a reset supplies a position; other tests use
    // this to recognise a cleared filter.
    EXPECT_EQ(filter.GetState().getRowDimension(), 0);
}

TEST(KalmanFilterTest, ProcessErrorIsReadFromTheConfigurationAtConstruction)
{
    LocationConfig* config = Singleton<LocationConfig>::Instance();
    const float savedSq = config->SQ;
    const double savedSnap = config->NAVI_SNAP_LINE_SQ;
    config->SQ = 2.0f;
    config->NAVI_SNAP_LINE_SQ = 3.0;
    KalmenFilterForPositionVelocityState position;
    KalmenFilterForSnapline snap;
    // Restored before the assertions because the last one builds a new filter and expects the
    // usual 1.0. The two filters above must still report 2.0 and 3.0, which shows that they do not
    // look at the configuration again.
    config->SQ = savedSq;
    config->NAVI_SNAP_LINE_SQ = savedSnap;

    EXPECT_DOUBLE_EQ(position.GetSystemProcessModelError(), 2.0 * std::sqrt(kScale));
    EXPECT_DOUBLE_EQ(snap.GetSystemProcessModelError(), 3.0 * std::sqrt(kScale));
    EXPECT_DOUBLE_EQ(KalmenFilterForSnapline().GetSystemProcessModelError(), 1.0 * std::sqrt(kScale));
}

TEST(KalmanFilterTest, FirstUpdateWithoutResetReturnsTheMeasuredPoint)
{
    // The points cover both signs of longitude and latitude, plus the origin, where a zero
    // coordinate must still count as a real measurement.
    const double points[][2] = {{116.3975, 39.9087}, {-73.9857, 40.7484}, {0.0, 0.0}, {151.2153, -33.8568}};
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p[0] << ", " << p[1]);
        KalmenFilterForPositionVelocityState filter;
        const Coordinate2D r = filter.Update(p[0], p[1], 0.0);
        EXPECT_NEAR(r.x, p[0], 1e-9);
        EXPECT_NEAR(r.y, p[1], 1e-9);
        EXPECT_EQ(filter.GetState().getRowDimension(), 4);
    }
}

TEST(KalmanFilterTest, UpdateAfterResetLandsBetweenTheResetPointAndTheMeasurement)
{
    const double lon = 121.4737, lat = 31.2304;
    struct Case {
        double east, north;
    };
    // The gain is 229 / 233, about 0.983, so a point 10 m east of the reset position should pull
    // the estimate about 9.83 m east. The diagonal offset checks that both axes use the same gain
    // independently.
    const Case cases[] = {{10, 0}, {0, -10}, {6, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.east << " m east, " << c.north << " m north");
        double qLon, qLat;
        Offset(lon, lat, c.east, c.north, qLon, qLat);
        KalmenFilterForPositionVelocityState filter;
        filter.Reset(lon, lat);
        const Coordinate2D r = filter.Update(qLon, qLat, 0.0);
        EXPECT_NEAR(r.x - lon, (qLon - lon) * kFirstGain, 1e-9);
        EXPECT_NEAR(r.y - lat, (qLat - lat) * kFirstGain, 1e-9);
    }
}

TEST(KalmanFilterTest, TimeArgumentHasNoEffect)
{
    KalmenFilterForPositionVelocityState a, b;
    KalmenFilterForSnapline sa, sb;
    for (int i = 0; i < 5; ++i) {
        const double lon = 2.35 + i * 1e-5, lat = 48.85 - i * 2e-5;
        const Coordinate2D ra = a.Update(lon, lat, 0.0);
        const Coordinate2D rb = b.Update(lon, lat, 2.0);
        // Exact equality is intended: both filters must run the same arithmetic whatever time they
        // are given, so even a rounding difference would mean the argument was used.
        EXPECT_EQ(ra.x, rb.x);
        EXPECT_EQ(ra.y, rb.y);
        const Coordinate2D sra = sa.Update(i, 2.0 * i, 0.0);
        const Coordinate2D srb = sb.Update(i, 2.0 * i, 123.0);
        EXPECT_EQ(sra.x, srb.x);
        EXPECT_EQ(sra.y, srb.y);
    }
}

TEST(KalmanFilterTest, SnaplineFilterWorksInTheGivenCoordinates)
{
    KalmenFilterForSnapline filter;
    filter.Reset(0, 0);
    // With no conversion to metres, the expected result is simply the measurement times the gain:
    // about 2.948 and 3.931.
    const Coordinate2D r = filter.Update(3, 4, 0.0);
    EXPECT_NEAR(r.x, 3 * kFirstGain, 1e-12);
    EXPECT_NEAR(r.y, 4 * kFirstGain, 1e-12);

    KalmenFilterForSnapline fresh;
    const Coordinate2D first = fresh.Update(-5, 7, 0.0);
    EXPECT_NEAR(first.x, -5, 1e-12);
    EXPECT_NEAR(first.y, 7, 1e-12);

    KalmenFilterForSnapline constructed(1, 2);
    // The constructor with a point starts like a reset: position in the first two rows, zero
    // velocity in the last two.
    EXPECT_EQ(constructed.GetState().getArrayCopy(), (Rows{{1}, {2}, {0}, {0}}));
}

TEST(KalmanFilterTest, ResetKeepsTheCovarianceAndInitializeRestoresIt)
{
    const Rows initial = KalmenFilterForSnapline().GetErrorCovariance().getArrayCopy();

    KalmenFilterForSnapline filter;
    for (int i = 0; i < 4; ++i) {
        filter.Update(i, i, 0.0);
    }
    const Rows learned = filter.GetErrorCovariance().getArrayCopy();
    EXPECT_NE(learned, initial);

    // A reset replaces the position and zeroes the velocities, but the filter keeps the confidence
    // it has gained, so its next gain differs from that of a new filter.
    filter.Reset(10, 10);
    EXPECT_EQ(filter.GetErrorCovariance().getArrayCopy(), learned);
    EXPECT_EQ(filter.GetState().getArrayCopy(), (Rows{{10}, {10}, {0}, {0}}));

    // Setters wait for the next Initialize.
    filter.SetObservationModelError(1.0);
    EXPECT_EQ(filter.GetErrorCovariance().getArrayCopy(), learned);
    // Initialize rebuilds the matrices from the current parameters and also empties the state.
    // Only the position variances follow the observation error, going from 4 to 1, while the
    // velocity variances stay 225.
    filter.Initialize();
    EXPECT_EQ(filter.GetErrorCovariance().getArrayCopy(),
              (Rows{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 225, 0}, {0, 0, 0, 225}}));
    EXPECT_EQ(filter.GetState().getRowDimension(), 0);

    // The same holds for the position filter, whose reset also moves its frame.
    KalmenFilterForPositionVelocityState position;
    position.Update(10.0, 50.0, 0.0);
    position.Update(10.0001, 50.0, 0.0);
    const Rows positionLearned = position.GetErrorCovariance().getArrayCopy();
    position.Reset(20.0, 40.0);
    EXPECT_EQ(position.GetErrorCovariance().getArrayCopy(), positionLearned);
    // The state is held relative to the reset point, so that point sits at the local origin
    // instead of showing up as 20 and 40.
    EXPECT_NEAR(position.GetState().get(0, 0), 0.0, 1e-6);
    EXPECT_NEAR(position.GetState().get(1, 0), 0.0, 1e-6);
    EXPECT_EQ(position.GetState().get(2, 0), 0.0);
    // Measuring the reset point itself leaves nothing to correct, so the result is that point
    // whatever gain the kept covariance gives. A frame left at the old position would show here.
    const Coordinate2D r = position.Update(20.0, 40.0, 0.0);
    EXPECT_NEAR(r.x, 20.0, 1e-9);
    EXPECT_NEAR(r.y, 40.0, 1e-9);
}

TEST(KalmanFilterTest, NotANumberPropagatesWithoutStopping)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    KalmenFilterForPositionVelocityState filter;
    filter.Update(10.0, 50.0, 0.0);
    const Coordinate2D r = filter.Update(nan, 50.0, 0.0);
    EXPECT_TRUE(std::isnan(r.x) || std::isnan(r.y));

    KalmenFilterForPositionVelocityState fresh;
    const Coordinate2D f = fresh.Update(nan, nan, 0.0);
    EXPECT_TRUE(std::isnan(f.x));
}

TEST(KalmanFilterTest, ProcessWideFilterWrapsOnePositionFilter)
{
    Singleton<KalmanFilter>::Destroy();
    KalmanFilter* filter = Singleton<KalmanFilter>::Ptr();
    EXPECT_EQ(filter, Singleton<KalmanFilter>::Ptr());
    EXPECT_EQ(filter->GetExtensionName(), "KalmanFilter");
    EXPECT_EQ(filter->Initialize(), 0);
    // The cast selects the interface's Reset without arguments, as opposed to the Reset taking a
    // position used next.
    EXPECT_EQ(static_cast<ILocalizationExtension*>(filter)->Reset(), 0);

    filter->Reset(8.5, 47.3);
    const Coordinate2D a = filter->Update(8.5001, 47.3, 0.0);
    KalmenFilterForPositionVelocityState reference;
    reference.Reset(8.5, 47.3);
    const Coordinate2D b = reference.Update(8.5001, 47.3, 0.0);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);

    // A fix passes through the filter: the next update continues from it.
    LocalizationEventArgs fix;
    fix.m_position = Vector3<double>(8.5002, 47.3, 1.0);
    filter->OnLocalizationUpdated(fix);
    // The reference receives the fix's x and y directly. The differing time is harmless because
    // updates ignore it.
    reference.Update(8.5002, 47.3, 2.0);
    EXPECT_EQ(filter->GetFilter().GetState().getArrayCopy(), reference.GetState().getArrayCopy());

    filter->ResetState();
    EXPECT_EQ(filter->GetFilter().GetState().getRowDimension(), 0);

    Singleton<KalmanFilter>::Destroy();
    KalmanFilter* fresh = Singleton<KalmanFilter>::Ptr();
    EXPECT_EQ(fresh->GetFilter().GetState().getRowDimension(), 0);
    Singleton<KalmanFilter>::Destroy();
}

TEST(RunningMedianFilterTest, ProgressGrowsByTheFloatStepAndStopsAtOne)
{
    RunningMedianFilter filter;
    filter.Update();  // inactive: nothing moves
    EXPECT_EQ(filter.GetProgress(), 0.0);
    EXPECT_FALSE(filter.IsActive());

    Vector3<double> start(1, 2, 3), target(4, 5, 6);
    filter.SetTargetPosition(start, target);
    EXPECT_TRUE(filter.IsActive());
    EXPECT_EQ(filter.GetStartPosition().x, 1);
    EXPECT_EQ(filter.GetTargetPosition().z, 6);

    filter.Update();
    EXPECT_EQ(filter.GetProgress(), static_cast<double>(0.001f));
    // With the call above, this makes 999 steps. The float 0.001f is slightly above 0.001, so the
    // sum is about 0.99900005, still below 1; the thousandth step would overshoot and is held at
    // exactly 1.0.
    for (int i = 1; i < 999; ++i) {
        filter.Update();
    }
    EXPECT_LT(filter.GetProgress(), 1.0);
    filter.Update();
    EXPECT_EQ(filter.GetProgress(), 1.0);
    filter.Update();
    EXPECT_EQ(filter.GetProgress(), 1.0);

    // A new target restarts the progress, even after the previous run has finished.
    filter.SetTargetPosition(target, start);
    EXPECT_EQ(filter.GetProgress(), 0.0);
}

// A fixed track through the snap-line filter pins both the state and the
// covariance correction: a filter that skipped either ends elsewhere.
TEST(KalmanFilterTest, SnaplineFilterOverAFixedTrackEndsAtKnownValues)
{
    KalmenFilterForSnapline filter;
    const double track[][2] = {{0, 0}, {3, 4}, {5, 4}, {9, 1}, {10, -2}, {12, 0}, {15, 3}};
    Coordinate2D r;
    for (const auto& p : track) {
        r = filter.Update(p[0], p[1], 0.0);
    }
    // These comparisons are exact, so merely reordering floating-point operations in the filter
    // can break them. The estimate trails the last measurement (15, 3), most visibly in y, where
    // the track has just turned upward.
    EXPECT_EQ(r.x, 14.774842430432789);
    EXPECT_EQ(r.y, 1.2935549339209866);
    // Seven updates have brought the variances down from their initial 4 for position and 225 for
    // velocity.
    EXPECT_EQ(filter.GetErrorCovariance().get(0, 0), 2.3883937869866396);
    EXPECT_EQ(filter.GetErrorCovariance().get(2, 2), 1.5024775488807913);
}
