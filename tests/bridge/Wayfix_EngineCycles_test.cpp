#include <gtest/gtest.h>

#include <malloc.h>

#include <string>

#include "Utility/TarvoUtility_OS.h"
#include "bridge/wayfix_framework.h"
#include "support/BuildingFixture.h"
#include "support/EngineRoadFixture.h"
#include "support/PositioningBuildingFixture.h"

// Engines created and finalized over and over in one process leave nothing
// behind: LeakSanitizer checks the sanitizer build at exit, and the heap in
// use stays flat in the others.

using namespace sitepos_test;

namespace {

double g_now = 5000000.0;
double TestClock()
{
    return g_now;
}

void Cycle(const PositioningBuilding& building, const char* mode)
{
    ASSERT_EQ(wayfix_framework_initialize(), 0);
    ASSERT_EQ(wayfix_framework_launch(mode), 0);
    ASSERT_EQ(wayfix_framework_start(), 0);
    for (int i = 0; i < 3; ++i) {
        g_now += 5000.0;
        FlatBytes scan = BeaconBatch(building.Scan(24.0, 2.0, 0, static_cast<long long>(g_now)));
        ASSERT_EQ(wayfix_framework_dispatch_inputs(2, 1, scan.data(), static_cast<unsigned>(scan.size()), 2), 0);
        ASSERT_EQ(wayfix_framework_update(), 0);
    }
    char* uuids = wayfix_framework_get_beacon_uuids();
    wayfix_framework_free_buffer(uuids);
    ASSERT_EQ(wayfix_framework_stop(), 0);
    ASSERT_EQ(wayfix_framework_shutdown(), 0);
    ASSERT_EQ(wayfix_framework_finalize(), 0);
}

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

} // namespace

TEST(EngineCyclesTest, RepeatedEnginesLeaveTheHeapFlat)
{
    TVO_SetTestClock(TestClock);
    TempDir dir;
    const PositioningBuilding building = PositioningBuilding::Default();
    building.WriteFiles(dir.Path());
    ASSERT_EQ(wayfix_config_options_initialize("cycle", ""), 0);
    wayfix_set_config_options_as_text("cycle", "bdid", building.buildingId.c_str());
    wayfix_set_config_options_as_text("cycle", "resDir", (dir.Path() + "/").c_str());

    // The first cycles create what lives for the process (singletons, the
    // result copy, the pedometer) and let the allocator settle.
    for (int i = 0; i < 20; ++i) {
        Cycle(building, "cycle");
    }
    const size_t settled = HeapInUse();
    const int kCycles = 200;
    for (int i = 0; i < kCycles; ++i) {
        Cycle(building, "cycle");
    }
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // A leak of even one small object per cycle would show 200 times over.
    EXPECT_LT(HeapInUse(), settled + 2048) << "settled at " << settled;
#else
    (void)settled;
#endif
    TVO_SetTestClock(nullptr);
}
