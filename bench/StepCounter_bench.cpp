/*
 * Times step counting at two depths with one synthetic walk: the bare counter, and the same
 * samples passed through the sensor manager in batches of one. Both loops cycle through a sample
 * list built outside the timed part and shift the timestamps on each wrap, so one iteration is one
 * sample and time keeps rising. The final read of the count keeps the work observable to the
 * optimizer.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "LocationEngine/Wayfix_ScanInfo.h"
#include "LocationEngine/Wayfix_SensorManager.h"
#include "LocationEngine/Wayfix_StepCounter.h"

using namespace tarvo;

namespace {

// Ten seconds of a 2 Hz walking swing at 60 samples a second.
std::vector<AccelerometerScanInfo> WalkingSamples()
{
    std::vector<AccelerometerScanInfo> samples(600);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) * 16.666;
        // Adding 0.5 rounds to the nearest millisecond: the last sample, i = 599, lies at 9982.934
        // and becomes 9983. With the 10000 added on a wrap, the next sample follows 17 ms later,
        // in step with the rest.
        samples[i].m_timestamp = static_cast<long long>(t + 0.5);
        const double z = 9.80665 + 3.0 * std::sin(2.0 * 3.141592653589793 * 2.0 * t / 1000.0);
        samples[i].m_values = Vector3<float>(0.3f, 0.2f, static_cast<float>(z));
    }
    return samples;
}

void BM_StepCounterUpdate(benchmark::State& state)
{
    const std::vector<AccelerometerScanInfo> samples = WalkingSamples();
    StepCounter counter;
    counter.createTable(SensorManager::s_windowLength);
    size_t i = 0;
    long long offset = 0;
    for (auto _ : state) {
        const AccelerometerScanInfo& s = samples[i];
        counter.update(s.m_values.x, s.m_values.y, s.m_values.z, s.m_timestamp + offset);
        if (++i == samples.size()) {
            i = 0;
            offset += 10000;  // keep time moving forward
        }
    }
    benchmark::DoNotOptimize(counter.getCountStep());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepCounterUpdate);

// The same samples as one-element batches through the manager, as the engine
// delivers them.
void BM_SensorManagerAccelerometerSample(benchmark::State& state)
{
    const std::vector<AccelerometerScanInfo> samples = WalkingSamples();
    SensorManager manager;
    std::vector<AccelerometerScanInfo> batch(1);
    size_t i = 0;
    long long offset = 0;
    for (auto _ : state) {
        batch[0] = samples[i];
        // The copy above starts from the stored sample again, so the offset is added once and does
        // not pile up.
        batch[0].m_timestamp += offset;
        manager.OnAccelerometerUpdated(batch);
        if (++i == samples.size()) {
            i = 0;
            offset += 10000;
        }
    }
    benchmark::DoNotOptimize(manager.getStepData());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SensorManagerAccelerometerSample);

} // namespace
