#ifndef WAYFIX_STEPCOUNTER_H
#define WAYFIX_STEPCOUNTER_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "LocationEngine/Wayfix_StepWindows.h"

namespace tarvo {

// Signed time difference in ms; a clock that went backwards gives 0 rather
// than the huge gap an unsigned difference would.
inline int64_t ElapsedSince(int64_t now, int64_t since)
{
    if (now < since) {
        return 0;
    }
    // Unsigned subtraction cannot overflow; saturate what int64 cannot hold.
    const uint64_t d = static_cast<uint64_t>(now) - static_cast<uint64_t>(since);
    return d > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(d);
}

// One-dimensional filter smoothing the acceleration magnitude. R is the
// process noise and Q the measurement noise, as the names are used here.
class Kalman {
public:
    Kalman();

    double onFilteringKalman(double z);
    void setRv(double q) { m_Q = q; }

    double m_K;  // gain
    double m_R;  // process noise
    double m_Q;  // measurement noise
    double m_A;  // transition
    double m_C;  // observation
    double m_B;  // control gain
    double m_u;  // control input
    double m_P;  // covariance
    double m_x;  // state
    double m_z;  // last measurement
};

// Accelerometer pedometer: a step is an upward crossing of the mid-range of a
// sliding window of smoothed magnitudes (in g).
class StepCounter {
public:
    StepCounter();

    // Both windows become n entries (norms 1.0, marks 0).
    void createTable(int n);
    // One sample at time t (ms). Ignored until the windows hold two entries.
    void update(double x, double y, double z, long long t);

    double computeNorm(double x, double y, double z, bool filter);
    void onStep(std::deque<double>& window, long long t);
    void onSpeed();

    double varAcc(std::deque<double>& window);
    double minAcc(std::deque<double>& window);
    double maxAcc(std::deque<double>& window);

    void setThreshold(double a, double b) { m_threshold = (a + b) * 0.5; }
    void setDistance() { m_distance = m_countStep * m_stepLength; }
    void setCountStep(int count) { m_countStep = count; }
    void setSensibility(double sensitivity) { m_sensibility = sensitivity; }
    // Accepted and dropped.
    void setWeight(double) {}
    void setStepSize(double) {}
    void setMeanSpeed(double) {}

    int getCountStep() const { return m_countStep; }
    long long getLastStepTime() const { return m_lastStepTime; }
    void setLastStepTime(long long t) { m_lastStepTime = t; }
    const std::deque<double>& getNormTable() const { return m_normTable; }
    const std::deque<int>& getMarkTable() const { return m_markTable; }
    double getVariance() const { return m_variance; }
    double getMinimum() const { return m_minimum; }
    double getMaximum() const { return m_maximum; }
    double getThreshold() const { return m_threshold; }
    double getSensibility() const { return m_sensibility; }
    double getStepLength() const { return m_stepLength; }
    double getDistance() const { return m_distance; }
    double getSpeed() const { return m_speed; }
    double getMeanSpeed() const { return m_meanSpeed; }
    const Kalman& getFilter() const { return m_filter; }

    static constexpr double s_gravity = 9.80665;
    static constexpr double s_varianceLow = 100.0;
    static constexpr double s_varianceHigh = 250.0;
    static constexpr int32_t s_minStepInterval = 333;  // ms: two steps are at least this far apart

private:
    // Window statistic and sensitivity from the sums over all values but the newest.
    double SetStatistic(double sum, double squares, size_t n);
    // The step decision of onStep once the sums and the range of the older
    // values are known.
    void Decide(double sum, double squares, double minimum, double maximum, double newest, double previous,
                size_t n, long long t);
    // The running sums and extremes below, set up for the current norm window.
    void ResetRuns();
    // Sums and range of the older values of the norm window, then the new
    // value joins the runs.
    void AdvanceRuns(double value, double& sum, double& squares, double& minimum, double& maximum);
    // The waiting values into every slot, each slot from its window's start.
    void FlushRuns();

    std::deque<double> m_normTable;
    std::deque<int> m_markTable;
    int m_markCount = 0;  // marks set in m_markTable
    // One sum (and sum of squares) per window still filling: slot i holds,
    // added in arrival order from 0.0, the values since that window's first
    // one. Each value is added to every slot, independent additions, and the
    // oldest slot is then the window's sum, bit for bit the sum a pass from
    // the oldest value gives. Values wait in a short block and reach the
    // slots together, so that a slot is loaded and stored once per block;
    // the oldest slot takes the waiting values when it is read.
    std::vector<double> m_runSums;
    std::vector<double> m_runSquares;
    size_t m_runOldest = 0;
    static constexpr size_t s_runBlock = 8;
    double m_waitingValues[s_runBlock] = {};
    double m_waitingSquares[s_runBlock] = {};
    size_t m_waiting = 0;
    size_t m_block = 1;  // values per block: s_runBlock, or fewer for a short window
    int64_t m_runIndex = 0;  // index of the next value
    SlidingExtreme<false> m_runMinimum;
    SlidingExtreme<true> m_runMaximum;
    WindowShifter<double> m_normShifter;
    WindowShifter<int> m_markShifter;
    int32_t m_countStep;
    double m_variance;  // window statistic of the last sample
    long long m_lastStepTime;
    double m_minimum;
    double m_maximum;
    double m_threshold;
    double m_sensibility;
    double m_stepLength;  // cm
    double m_distance;    // cm
    double m_speed;       // m/s
    double m_meanSpeed;   // m/s
    int32_t m_minStepInterval;  // ms
    Kalman m_filter;
};

} // namespace tarvo

#endif
