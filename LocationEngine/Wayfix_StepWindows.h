#ifndef WAYFIX_STEPWINDOWS_H
#define WAYFIX_STEPWINDOWS_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

namespace tarvo {

// Moves a fixed-length deque down by one entry and puts a value at the back,
// for a window that does this on every sample (a push and a pop would make
// the deque take a new block and free an old one every few dozen samples).
// The deque keeps its blocks while its length stays, so the runs of
// contiguous entries are found once and then moved with plain copies; a
// deque that was copied or reshaped since is measured again.
template <typename T>
class WindowShifter {
public:
    void ShiftIn(std::deque<T>& window, T value)
    {
        if (window.empty()) {
            return;
        }
        if (!Matches(window)) {
            Measure(window);
        }
        const size_t runs = m_runs.size();
        for (size_t r = 0; r < runs; ++r) {
            T* first = m_runs[r].first;
            const size_t count = m_runs[r].second;
            if (count > 1) {
                std::memmove(first, first + 1, (count - 1) * sizeof(T));
            }
            first[count - 1] = r + 1 < runs ? *m_runs[r + 1].first : value;
        }
    }

private:
    static uintptr_t Address(const T& v) { return reinterpret_cast<uintptr_t>(&v); }

    bool Matches(const std::deque<T>& window) const
    {
        if (m_runs.empty() || m_length != window.size()) {
            return false;
        }
        const auto& last = m_runs.back();
        return m_runs.front().first == &window.front() && last.first + (last.second - 1) == &window.back();
    }

    void Measure(std::deque<T>& window)
    {
        m_runs.clear();
        m_length = window.size();
        size_t start = 0;
        for (size_t i = 1; i <= window.size(); ++i) {
            if (i == window.size() || Address(window[i]) != Address(window[i - 1]) + sizeof(T)) {
                m_runs.emplace_back(&window[start], i - start);
                start = i;
            }
        }
    }

    std::vector<std::pair<T*, size_t>> m_runs;
    size_t m_length = 0;
};

// Smallest (Largest = false) or largest value of a sliding run: a queue of
// candidates ordered by value, the oldest of equal values in front, as a
// scan from the oldest value with a strict comparison keeps it. NaN never
// wins such a comparison and is left out.
template <bool Largest>
class SlidingExtreme {
public:
    // Room for capacity values at once.
    void Reset(size_t capacity)
    {
        size_t size = 1;
        while (size < capacity) {
            size <<= 1;
        }
        m_values.assign(capacity == 0 ? 0 : size, 0.0);
        m_indexes.assign(m_values.size(), 0);
        m_mask = m_values.empty() ? 0 : m_values.size() - 1;
        m_head = 0;
        m_tail = 0;
    }

    // Values whose index is below first leave the run.
    void Expire(int64_t first)
    {
        while (m_head != m_tail && m_indexes[m_head & m_mask] < first) {
            ++m_head;
        }
    }

    void Push(double value, int64_t index)
    {
        if (m_values.empty() || std::isnan(value)) {
            return;
        }
        // Candidates the new value beats can no longer be the extreme.
        while (m_head != m_tail && Beaten(m_values[(m_tail - 1) & m_mask], value)) {
            --m_tail;
        }
        if (m_tail - m_head == m_values.size()) {
            ++m_head;  // only a run longer than its capacity: the oldest goes
        }
        m_values[m_tail & m_mask] = value;
        m_indexes[m_tail & m_mask] = index;
        ++m_tail;
    }

    double Front(double none) const { return m_head == m_tail ? none : m_values[m_head & m_mask]; }

private:
    static bool Beaten(double candidate, double value) { return Largest ? candidate < value : candidate > value; }

    std::vector<double> m_values;
    std::vector<int64_t> m_indexes;
    size_t m_mask = 0;
    size_t m_head = 0;  // counts up; the slot is the count masked
    size_t m_tail = 0;
};

} // namespace tarvo

#endif
