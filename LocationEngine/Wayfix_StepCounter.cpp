#include "LocationEngine/Wayfix_StepCounter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "LocationEngine/Wayfix_LocationConfig.h"
#include "Utility/TarvoUtility_Math.h"

namespace tarvo {

// ---- Kalman ----

Kalman::Kalman()
    : m_K(1.0),
      m_R(1.0),
      m_Q(9.8065),  // as tuned; deliberately not the gravity constant
      m_A(1.0),
      m_C(1.0),
      m_B(0.0),
      m_u(0.0),
      m_P(TarvoMath<double>::s_nan),
      m_x(TarvoMath<double>::s_nan),
      m_z(TarvoMath<double>::s_nan)
{
}

double Kalman::onFilteringKalman(double z)
{
    m_z = z;
    m_x = m_A * m_x + m_B * m_u;
    m_P = m_A * m_P * m_A + m_R;
    m_K = m_P * m_C / (m_C * m_P * m_C + m_Q);
    m_x = m_x + m_K * (z - m_C * m_x);
    m_P = m_P - m_K * m_C * m_P;
    return m_x;
}

// ---- StepCounter ----

StepCounter::StepCounter()
    : m_countStep(0),
      m_variance(0.0),
      m_lastStepTime(0),
      m_minimum(std::numeric_limits<double>::infinity()),
      m_maximum(-std::numeric_limits<double>::infinity()),
      m_threshold(-std::numeric_limits<double>::infinity()),
      m_sensibility(1.0 / 30.0),
      m_stepLength(50.0),
      m_distance(0.0),
      m_speed(0.0),
      m_meanSpeed(0.0),
      m_minStepInterval(s_minStepInterval)
{
}

void StepCounter::createTable(int n)
{
    const size_t size = n < 0 ? 0 : static_cast<size_t>(n);
    m_normTable.resize(size);
    m_markTable.resize(size);
    for (double& v : m_normTable) {
        v = 1.0;
    }
    for (int& v : m_markTable) {
        v = 0;
    }
    m_markCount = 0;
    ResetRuns();
}

void StepCounter::ResetRuns()
{
    const size_t n = m_normTable.size();
    m_runOldest = 0;
    m_runIndex = 0;
    m_waiting = 0;
    m_block = 1;
    if (n < 2) {
        m_runSums.clear();
        m_runSquares.clear();
        m_runMinimum.Reset(0);
        m_runMaximum.Reset(0);
        return;
    }
    // The table holds ones, the newest slot excepted. Slot j is the window
    // that starts at entry j + 1: its n - 1 - j ones add up exactly.
    const size_t older = n - 1;
    // The oldest slot must have begun before the waiting values.
    m_block = std::min(s_runBlock, older);
    m_runSums.resize(older);
    m_runSquares.resize(older);
    for (size_t j = 0; j < older; ++j) {
        m_runSums[j] = static_cast<double>(older - j);
        m_runSquares[j] = static_cast<double>(older - j);
    }
    // Entry j has the index j - n, so the first sample's value is index 0.
    m_runMinimum.Reset(n);
    m_runMaximum.Reset(n);
    for (size_t j = 1; j < n; ++j) {
        const int64_t index = static_cast<int64_t>(j) - static_cast<int64_t>(n);
        m_runMinimum.Push(m_normTable[j], index);
        m_runMaximum.Push(m_normTable[j], index);
    }
}

void StepCounter::AdvanceRuns(double value, double& sum, double& squares, double& minimum, double& maximum)
{
    const size_t older = m_runSums.size();
    sum = m_runSums[m_runOldest];
    squares = m_runSquares[m_runOldest];
    for (size_t j = 0; j < m_waiting; ++j) {
        sum += m_waitingValues[j];
        squares += m_waitingSquares[j];
    }
    const int64_t first = m_runIndex - static_cast<int64_t>(older);
    m_runMinimum.Expire(first);
    m_runMaximum.Expire(first);
    minimum = m_runMinimum.Front(std::numeric_limits<double>::infinity());
    maximum = m_runMaximum.Front(-std::numeric_limits<double>::infinity());

    // The finished slot starts the window that begins with this value.
    m_runSums[m_runOldest] = 0.0;
    m_runSquares[m_runOldest] = 0.0;
    m_waitingValues[m_waiting] = value;
    m_waitingSquares[m_waiting] = value * value;
    ++m_waiting;
    if (++m_runOldest == older) {
        m_runOldest = 0;
    }
    if (m_waiting == m_block) {
        FlushRuns();
    }
    m_runMinimum.Push(value, m_runIndex);
    m_runMaximum.Push(value, m_runIndex);
    ++m_runIndex;
}

namespace {

// Slots [first, last) take all count waiting values, in order. Count is a
// constant for the usual block, so that the additions unroll.
template <typename Count>
void AddWaitingTo(double* sums, double* squares, size_t first, size_t last, const double* values,
                  const double* valueSquares, Count count)
{
    for (size_t i = first; i < last; ++i) {
        double s = sums[i];
        double q = squares[i];
        for (size_t j = 0; j < count; ++j) {
            s += values[j];
            q += valueSquares[j];
        }
        sums[i] = s;
        squares[i] = q;
    }
}

void AddWaiting(double* sums, double* squares, size_t first, size_t last, const double* values,
                const double* valueSquares, size_t count)
{
    if (count == 8) {
        AddWaitingTo(sums, squares, first, last, values, valueSquares, std::integral_constant<size_t, 8>());
    } else {
        AddWaitingTo(sums, squares, first, last, values, valueSquares, count);
    }
}

} // namespace

void StepCounter::FlushRuns()
{
    const size_t older = m_runSums.size();
    const size_t count = m_waiting;
    double* sums = m_runSums.data();
    double* squares = m_runSquares.data();
    // The slots begun before the block, from the oldest on: all values.
    const size_t whole = older - count;
    const size_t start = m_runOldest;
    const size_t end = start + whole;
    AddWaiting(sums, squares, start, std::min(end, older), m_waitingValues, m_waitingSquares, count);
    if (end > older) {
        AddWaiting(sums, squares, 0, end - older, m_waitingValues, m_waitingSquares, count);
    }
    // The slots begun in the block (the newest, one per value): the values
    // from their own first one.
    for (size_t j = 0; j < count; ++j) {
        const size_t slot = (m_runOldest + older - count + j) % older;
        double s = sums[slot];
        double q = squares[slot];
        for (size_t k = j; k < count; ++k) {
            s += m_waitingValues[k];
            q += m_waitingSquares[k];
        }
        sums[slot] = s;
        squares[slot] = q;
    }
    m_waiting = 0;
}

void StepCounter::update(double x, double y, double z, long long t)
{
    // The step decision reads the two newest entries of both windows.
    if (m_normTable.size() < 2 || m_markTable.size() < 2) {
        return;
    }
    // One non-finite sample would poison the filter state for good and no
    // step would ever be counted again.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        return;
    }
    const double norm = computeNorm(x, y, z, true);
    m_normShifter.ShiftIn(m_normTable, norm);
    // The same statistic onStep's pass gives, from the running sums.
    double sum = 0.0;
    double squares = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    AdvanceRuns(norm, sum, squares, minimum, maximum);
    const size_t n = m_normTable.size();
    Decide(sum, squares, minimum, maximum, norm, m_normTable[n - 2], n, t);
    onSpeed();
}

double StepCounter::computeNorm(double x, double y, double z, bool filter)
{
    double norm = std::sqrt(x * x + y * y + z * z);
    if (filter) {
        norm = m_filter.onFilteringKalman(norm);
    }
    return norm / s_gravity;
}

// The window passes run for every sample: iterators, since indexing a deque
// recomputes the block for each entry.
double StepCounter::varAcc(std::deque<double>& window)
{
    const size_t n = window.size();
    if (n == 0) {
        return m_variance;
    }
    double sum = 0.0;
    double squares = 0.0;
    for (auto it = window.begin(), newest = window.end() - 1; it != newest; ++it) {
        sum += *it;
        squares += *it * *it;
    }
    return SetStatistic(sum, squares, n);
}

double StepCounter::SetStatistic(double sum, double squares, size_t n)
{
    // Not a variance: the step band is set for this scale (about 117 for a
    // window of 120 values near 1 g).
    double v = (sum * sum - squares) / static_cast<double>(n);
    if (v - 0.5 > 0.0) {
        v = v - 0.5;
    }
    m_variance = v;
    m_filter.setRv(v);
    const double sense = static_cast<double>(Singleton<LocationConfig>::Instance()->STEP_SENSE);
    setSensibility(sense * std::sqrt(v) / (s_gravity * s_gravity));
    return v;
}

double StepCounter::minAcc(std::deque<double>& window)
{
    double m = std::numeric_limits<double>::infinity();
    if (window.empty()) {
        return m;
    }
    for (auto it = window.begin(), newest = window.end() - 1; it != newest; ++it) {
        if (*it < m) {
            m = *it;
        }
    }
    return m;
}

double StepCounter::maxAcc(std::deque<double>& window)
{
    double m = -std::numeric_limits<double>::infinity();
    if (window.empty()) {
        return m;
    }
    for (auto it = window.begin(), newest = window.end() - 1; it != newest; ++it) {
        if (*it > m) {
            m = *it;
        }
    }
    return m;
}

namespace {

// Sums, squares, minimum and maximum of the count values from first, in order.
template <typename Iterator>
void WindowPass(Iterator first, size_t count, double& sum, double& squares, double& minimum, double& maximum)
{
#pragma GCC unroll 4
    for (size_t i = 0; i < count; ++i, ++first) {
        const double v = *first;
        sum += v;
        squares += v * v;
        if (v < minimum) {
            minimum = v;
        }
        if (v > maximum) {
            maximum = v;
        }
    }
}

// Windows up to this length are copied into one run of memory for the pass.
const size_t kCopiedWindow = 256;

} // namespace

void StepCounter::onStep(std::deque<double>& window, long long t)
{
    if (window.size() < 2 || m_markTable.empty()) {
        return;
    }
    // varAcc, minAcc and maxAcc in one pass: the same sums in the same order.
    // Stepping a deque iterator checks for the block's end at every entry;
    // the copy moves whole blocks and leaves the pass a plain loop.
    double sum = 0.0;
    double squares = 0.0;
    double minimum = std::numeric_limits<double>::infinity();
    double maximum = -std::numeric_limits<double>::infinity();
    const size_t older = window.size() - 1;
    if (older <= kCopiedWindow) {
        double copy[kCopiedWindow];
        std::copy(window.begin(), window.end() - 1, copy);
        WindowPass(copy, older, sum, squares, minimum, maximum);
    } else {
        WindowPass(window.begin(), older, sum, squares, minimum, maximum);
    }
    Decide(sum, squares, minimum, maximum, window[window.size() - 1], window[window.size() - 2], window.size(), t);
}

void StepCounter::Decide(double sum, double squares, double minimum, double maximum, double newest, double previous,
                         size_t n, long long t)
{
    SetStatistic(sum, squares, n);
    m_minimum = minimum;
    m_maximum = maximum;
    setThreshold(m_minimum, m_maximum);

    // A clock that went back re-anchors the interval at the new time, so
    // that counting resumes instead of waiting for the old time to return.
    if (t < m_lastStepTime) {
        m_lastStepTime = t;
    }

    const bool step = std::fabs(m_maximum - m_minimum) >= m_sensibility && newest >= m_threshold &&
                      previous < m_threshold && m_markTable.back() == 0 &&
                      ElapsedSince(t, m_lastStepTime) > m_minStepInterval && m_variance > s_varianceLow &&
                      m_variance < s_varianceHigh;
    if (step) {
        ++m_countStep;
        m_lastStepTime = t;
    }
    const int mark = step ? 1 : 0;
    m_markCount += mark - m_markTable.front();
    m_markShifter.ShiftIn(m_markTable, mark);
    setDistance();
}

void StepCounter::onSpeed()
{
    // The marks are 0 and 1: their count, kept as they come and go, is their sum.
    const int marks = m_markCount;
    // Steps over the two-second window, cm to m.
    m_speed = marks * m_stepLength / 100.0 / 2.0;
    if (m_markTable.empty() || m_markTable.back() == 0 || m_speed == 0.0) {
        return;
    }
    m_meanSpeed = (m_meanSpeed * (m_countStep - 1) + m_speed) / m_countStep;
}

} // namespace tarvo
