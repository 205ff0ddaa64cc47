/*
 * Keeps a walking position by dead reckoning and corrects it with fingerprint measurements. Steps
 * are ignored until a measurement or a floor change has set a position; after that each step moves
 * the trace along the last heading and joins the history, and a measurement is blended into the
 * trace or into that history. The position getLocation reports is separate: a first measurement,
 * floorChangeClean and clean write it, steps and later blending do not.
 */
#include "LocationEngine/Wayfix_RSSLocationCore.h"

#include <cmath>

#include "LocationEngine/Wayfix_DebugTrace.h"
#include "LocationEngine/Wayfix_LocalizationHelper.h"
#include "LocationEngine/Wayfix_StepCounter.h"
#include "Utility/TarvoUtility_Math.h"
#include "Utility/TarvoUtility_Object.h"

namespace tarvo {

namespace {

typedef TarvoMath<double> M;

// Step length in metres for a step frequency in steps per second.
double StepLength(double frequency)
{
    // Linear in the frequency: 2 steps per second give about 0.52 m, and 0 gives about 0.22 m, the
    // starting value of m_lastStepLength.
    return 2.6 * 1.0 * (1.7 * (4.5 * frequency + 10.0) - 5.84071 + 0.0) * 0.76 / 100.0;
}

bool IsNoTrace(double variance)
{
    return variance == M::s_max_real;
}

} // namespace

RSSLocationCore::RSSLocationCore() : RSSLocationCore(nullptr) {}

RSSLocationCore::RSSLocationCore(RSSLocationDetermine* matcher)
    : m_variance(M::s_max_real), m_matcher(matcher), m_params(new RSSLocationCoreParam()),
      m_lastStepLength(StepLength(0.0))
{
}

RSSLocationCore::~RSSLocationCore()
{
    SafeDeleteSetNull(m_params);
}

// The step clock, step count, last step length, floor and parameters survive.
void RSSLocationCore::clean()
{
    m_outputX = 0.0;
    m_outputY = 0.0;
    m_traceLatitude = 0.0;
    m_traceLongitude = 0.0;
    m_measuredLongitude = 0.0;
    m_measuredLatitude = 0.0;
    m_heading = 0.0;
    m_variance = M::s_max_real;
    m_restart = true;
    m_alongWay = false;
    m_alongWayDirection = 0.0;
    m_totalLength = 0.0;
    m_naviDirection = 0.0;
    m_steps.clear();
}

void RSSLocationCore::checkInDirection(double heading)
{
    // A NaN would pass through the sines into the trace and the steps that follow.
    if (!std::isfinite(heading)) {
        return;
    }
    m_heading = heading;
}

void RSSLocationCore::checkInOneTraceStep()
{
    if (m_traceLatitude == 0.0) {
        return;
    }
    const double now = LocalizationHelper::getNow();
    const double interval = now - m_lastStepTime;
    // A clock that stands still or went back gives no frequency; a burst of
    // steps walks no faster than the pedometer can count them.
    double length = m_lastStepLength;
    if (interval > 0.0) {
        const double shortest = static_cast<double>(StepCounter::s_minStepInterval);
        const double candidate = StepLength(1000.0 / (interval < shortest ? shortest : interval));
        if (std::isfinite(candidate)) {
            length = candidate;
        }
    }
    m_lastStepLength = length;
    m_totalLength += length;
    m_lastStepTime = now;
    ++m_stepCount;

    // Position and variance are those before the step, because a later correction applies to the
    // start and walks the step again.
    m_steps.push_back(StepInfo(LocalizationHelper::getNow(), m_traceLongitude, m_traceLatitude, m_heading, length,
                               m_variance));
    if (m_steps.size() > s_maxSteps) {
        m_steps.pop_front();
    }
    const Vector3<double> next = checkInOneStepOnTimeStamp(m_steps.back());
    m_traceLongitude = next.x;
    m_traceLatitude = next.y;
    DebugTracePosition("lon:%lf , lat:%lf, stepLength:%lf, stepCount:%d, totalLength:%lf", m_traceLongitude,
                       m_traceLatitude, length, m_stepCount, m_totalLength);
    // Twenty steps add 10 to the variance, so the next measurement pulls harder.
    m_variance += s_stepVariance;
}

// Great-circle destination on a sphere. Heading 0 with 0.52 m is an angle of about 8.2e-8 rad and
// raises the latitude by about 4.7e-6 degrees.
Vector3<double> RSSLocationCore::checkInOneStepOnTimeStamp(const StepInfo& step) const
{
    const double rad = M::s_pi / 180.0;
    const double lat1 = step.m_latitude * rad;
    const double lon1 = step.m_longitude * rad;
    const double bearing = step.m_heading * rad;
    const double delta = step.m_length / s_earthRadius;
    const double lat2 = M::asin_(M::sin_(lat1) * M::cos_(delta) + M::cos_(lat1) * M::cos_(bearing) * M::sin_(delta));
    const double lon2 = lon1 + M::atan2_(M::sin_(bearing) * M::sin_(delta) * M::cos_(lat1),
                                         M::cos_(delta) - M::sin_(lat1) * M::sin_(lat2));
    return Vector3<double>(lon2 / rad, lat2 / rad, 0.0);
}

// A scan at 10000 ms with a delay of 300 ms is blended in as of 7200 ms. The measured fields keep
// the unblended position.
void RSSLocationCore::checkInScanResult(RSSCheckInScanResultArgs& args)
{
    m_floor = args.m_floor;
    m_measuredLongitude = args.m_btle.m_x;
    m_measuredLatitude = args.m_btle.m_y;
    double accuracy = args.m_btle.m_accuracy;
    if (m_params->m_forceAccuracy) {
        accuracy = 100.0;
    }
    // Dated the processing delay and a fixed age before its scan.
    checkInLocationOnTimeStamp(args.m_time - static_cast<double>(args.m_btle.m_delay) - s_measurementAge,
                               m_measuredLatitude, m_measuredLongitude, accuracy);
}

int RSSLocationCore::findClosetTimeStampStepInfo(double t) const
{
    int best = -1;
    double bestGap = 0.0;
    // Looks at each step, since a clock that went back leaves the times out of order.
    for (size_t i = 0; i < m_steps.size(); ++i) {
        const double gap = std::fabs(t - m_steps[i].m_time);
        if (best < 0 || gap < bestGap) {
            best = static_cast<int>(i);
            bestGap = gap;
        }
    }
    return best;
}

void RSSLocationCore::checkInLocationOnTimeStamp(double t, double latitude, double longitude, double accuracy)
{
    const double v = accuracy;
    const double d = m_variance;
    if (IsNoTrace(d)) {
        m_traceLongitude = longitude;
        m_traceLatitude = latitude;
        m_outputX = longitude;
        m_outputY = latitude;
        m_variance = v;
        return;
    }

    const int nearest = findClosetTimeStampStepInfo(t);
    // The empty history is tested first because back() needs a step. A measurement newer than the
    // last step has nothing to replay.
    if (nearest < 0 || m_steps.back().m_time < t) {
        // Each side is weighted by the other's variance: with d = 10 and v = 30 the trace keeps
        // three quarters and the variance falls to 7.5.
        m_traceLatitude = (v * m_traceLatitude + d * latitude) / (d + v);
        m_traceLongitude = (v * m_traceLongitude + d * longitude) / (d + v);
        m_variance = d * v / (d + v);
        return;
    }

    // Correct the history at that step and walk the later steps again.
    StepInfo& at = m_steps[static_cast<size_t>(nearest)];
    // The variance held at that step weighs the correction, not the present one, which includes
    // the steps walked since.
    const double g = at.m_variance;
    at.m_latitude = (v * at.m_latitude + g * latitude) / (g + v);
    at.m_longitude = (v * at.m_longitude + g * longitude) / (g + v);
    at.m_variance = g * v / (g + v);
    Vector3<double> end = checkInOneStepOnTimeStamp(at);
    // Headings and lengths stay as recorded; starts and variances are chained anew. A corrected
    // variance of 2 gives the next two steps 2.5 and 3.0.
    for (size_t i = static_cast<size_t>(nearest) + 1; i < m_steps.size(); ++i) {
        StepInfo& step = m_steps[i];
        step.m_longitude = end.x;
        step.m_latitude = end.y;
        step.m_variance = m_steps[i - 1].m_variance + s_stepVariance;
        end = checkInOneStepOnTimeStamp(step);
    }
    if (end.x != 0.0 || end.y != 0.0 || end.z != 0.0) {
        m_traceLongitude = end.x;
        m_traceLatitude = end.y;
        m_variance = m_steps.back().m_variance;
    }
}

// The history goes, so no later measurement can replay steps from before the change. A variance of
// 0 also resets the matcher completely; with any other value it only learns that the floor
// changed.
void RSSLocationCore::floorChangeClean(double x, double y, double variance)
{
    m_steps.clear();
    m_outputX = x;
    m_outputY = y;
    m_traceLongitude = x;
    m_traceLatitude = y;
    m_measuredLongitude = x;
    m_measuredLatitude = y;
    m_variance = variance;
    if (m_matcher != nullptr) {
        if (variance == 0.0) {
            m_matcher->clean();
        } else {
            m_matcher->SetFloorChanged();
        }
    }
}

BTRssLocationInfo RSSLocationCore::getLocation() const
{
    BTRssLocationInfo info;
    info.m_x = m_outputX;
    info.m_y = m_outputY;
    info.m_heading = m_heading;
    info.m_floor = m_floor;
    return info;
}

} // namespace tarvo
