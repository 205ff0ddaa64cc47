/*
 * Counts heap allocations through a hook while a running engine takes motion samples, and expects
 * none. The test starts an engine on a building written to a temporary folder, builds its input
 * buffers and sends a few warm-up samples, all before the hook goes in. The measured loop then
 * mixes good samples with refused ones, sent by scalar calls and as batches. The hook comes out
 * before the count is checked and the engine is torn down.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Utility/TarvoUtility_Memory.h"
#include "Utility/TarvoUtility_OS.h"
#include "bridge/wayfix_framework.h"
#include "support/BuildingFixture.h"
#include "support/EngineRoadFixture.h"
#include "support/PositioningBuildingFixture.h"

using namespace sitepos_test;

namespace {

std::atomic<int> g_allocations{0};
void CountAllocation(uint64_t)
{
    // Atomic, so that an allocation on another thread is counted too, without a data race.
    g_allocations.fetch_add(1);
}

// Nothing here changes it: the test clock stands still, while the samples carry their own times.
double g_now = 9000000.0;
double TestClock()
{
    return g_now;
}

// Swings around 9.80665 by up to 3, one wave in about 15.7 samples: i = 0 gives 9.80665 and i = 4
// about 12.81.
float Swing(int i)
{
    return static_cast<float>(9.80665 + 3.0 * std::sin(i * 0.4));
}

} // namespace

// Accelerometer and orientation samples reach the step counter of a running
// engine without the heap, by the scalar calls and by FlatBuffer batches;
// refusing samples that are not finite takes none either.
TEST(MotionRoadAllocationsTest, SamplesOfARunningEngineDoNotAllocate)
{
    TVO_SetTestClock(TestClock);
    TempDir dir;
    const PositioningBuilding building = PositioningBuilding::Default();
    building.WriteFiles(dir.Path());
    ASSERT_EQ(wayfix_config_options_initialize("motion", ""), 0);
    wayfix_set_config_options_as_text("motion", "bdid", building.buildingId.c_str());
    wayfix_set_config_options_as_text("motion", "resDir", (dir.Path() + "/").c_str());
    ASSERT_EQ(wayfix_framework_initialize(), 0);
    ASSERT_EQ(wayfix_framework_launch("motion"), 0);
    ASSERT_EQ(wayfix_framework_start(), 0);

    std::vector<FlatBytes> accelerometerBatches;
    std::vector<FlatBytes> orientationBatches;
    std::vector<FlatBytes> mixedBatches;  // a good sample between two left out
    const float nan = std::nanf("");
    const float inf = INFINITY;
    // Built here because filling the vectors takes heap memory, which the measured loop must not
    // do.
    for (int i = 0; i < 100; ++i) {
        const long long t = 100000 + 17 * i;
        accelerometerBatches.push_back(MotionBatch({{t, 0.3f, 0.2f, Swing(i)}}));
        orientationBatches.push_back(MotionBatch({{t, 90.0f, 0.0f, 0.0f}}));
        mixedBatches.push_back(MotionBatch({{t, nan, 0.2f, 9.8f}, {t, 0.3f, 0.2f, Swing(i)}, {t, 0.3f, -inf, 9.8f}}));
    }
    // The first samples create what lives on: parameters, the thread's batches.
    ASSERT_EQ(wayfix_framework_update_accelerometer(1000, 0.3f, 0.2f, 9.8f), 0);
    ASSERT_EQ(wayfix_framework_update_orientation(1000, 90.0f, 0.0f, 0.0f), 0);
    FlatBytes& first = accelerometerBatches[0];
    ASSERT_EQ(wayfix_framework_dispatch_inputs(1, 1, first.data(), static_cast<unsigned>(first.size()), 2), 0);
    FlatBytes& heading = orientationBatches[0];
    ASSERT_EQ(wayfix_framework_dispatch_inputs(3, 1, heading.data(), static_cast<unsigned>(heading.size()), 2), 0);
    FlatBytes& mixed = mixedBatches[0];
    // The mixed buffer goes out as both types, so leaving samples out is warmed up for each. The
    // refused scalar calls get no warm-up: their first use falls under the hook.
    ASSERT_EQ(wayfix_framework_dispatch_inputs(1, 1, mixed.data(), static_cast<unsigned>(mixed.size()), 2), 0);
    ASSERT_EQ(wayfix_framework_dispatch_inputs(3, 1, mixed.data(), static_cast<unsigned>(mixed.size()), 2), 0);

    g_allocations = 0;
    TarvoSetAllocationHook(&CountAllocation);
    // Eight calls a turn, 800 in all; a single counted allocation fails the test. The batches are
    // taken by reference so that no copy is made here.
    for (int i = 0; i < 100; ++i) {
        const long long t = 2000 + 17 * i;
        wayfix_framework_update_accelerometer(t, 0.3f, 0.2f, Swing(i));
        wayfix_framework_update_orientation(t, 90.0f, 0.0f, 0.0f);
        FlatBytes& a = accelerometerBatches[static_cast<size_t>(i)];
        wayfix_framework_dispatch_inputs(1, 1, a.data(), static_cast<unsigned>(a.size()), 2);
        FlatBytes& o = orientationBatches[static_cast<size_t>(i)];
        wayfix_framework_dispatch_inputs(3, 1, o.data(), static_cast<unsigned>(o.size()), 2);
        wayfix_framework_update_accelerometer(t, nan, 0.2f, 9.8f);
        wayfix_framework_update_orientation(t, 90.0f, inf, 0.0f);
        FlatBytes& m = mixedBatches[static_cast<size_t>(i)];
        wayfix_framework_dispatch_inputs(1, 1, m.data(), static_cast<unsigned>(m.size()), 2);
        wayfix_framework_dispatch_inputs(3, 1, m.data(), static_cast<unsigned>(m.size()), 2);
    }
    TarvoSetAllocationHook(nullptr);
    EXPECT_EQ(0, g_allocations.load());

    ASSERT_EQ(wayfix_framework_stop(), 0);
    ASSERT_EQ(wayfix_framework_shutdown(), 0);
    ASSERT_EQ(wayfix_framework_finalize(), 0);
    TVO_SetTestClock(nullptr);
}
