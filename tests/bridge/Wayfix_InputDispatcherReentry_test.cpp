#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LocationEngine/Wayfix_LocalizationFramework.h"
#include "bridge/Wayfix_FrameworkExports.h"
#include "bridge/wayfix_framework.h"
#include "support/EngineRoadFixture.h"

using namespace tarvo;
using sitepos_test::BeaconBatch;
using sitepos_test::FlatBytes;

namespace {

// On the first batch it sees, dispatches another scan from inside the delivery.
class Redispatcher : public IBLEScanEventsListener {
public:
    void OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans) override
    {
        seen.push_back(scans.empty() ? std::string() : scans[0].m_beaconId);
        if (!nested) {
            nested = true;
            FlatBytes inner = BeaconBatch({{"B00000000009ffff", -60, 5}});
            wayfix_framework_dispatch_inputs(2, 1, inner.data(), static_cast<unsigned>(inner.size()), 2);
        }
    }
    bool nested = false;
    std::vector<std::string> seen;
};

class Recorder : public IBLEScanEventsListener {
public:
    void OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans) override { batches.push_back(scans); }
    std::vector<std::vector<BeaconScanInfo>> batches;
};

} // namespace

// A scan dispatched by a listener during a delivery is delivered on its own;
// the listeners after it still get the outer scan, whole.
TEST(InputDispatcherReentryTest, AScanDispatchedDuringADeliveryLeavesTheOuterBatchAlone)
{
    ASSERT_EQ(wayfix_framework_initialize(), 0);
    Redispatcher first;
    Recorder second;
    ExportedFramework()->AddBLEScanEventsListener(&first);
    ExportedFramework()->AddBLEScanEventsListener(&second);

    FlatBytes outer = BeaconBatch({{"A00000000001ffff", -70, 10}, {"A00000000002ffff", -71, 11}});
    EXPECT_EQ(wayfix_framework_dispatch_inputs(2, 1, outer.data(), static_cast<unsigned>(outer.size()), 2), 0);

    EXPECT_EQ(first.seen, (std::vector<std::string>{"A00000000001", "B00000000009"}));
    ASSERT_EQ(second.batches.size(), 2u);
    ASSERT_EQ(second.batches[0].size(), 1u);  // the inner scan arrives first
    EXPECT_EQ(second.batches[0][0].m_beaconId, "B00000000009");
    ASSERT_EQ(second.batches[1].size(), 2u);
    EXPECT_EQ(second.batches[1][0].m_beaconId, "A00000000001");
    EXPECT_EQ(second.batches[1][1].m_beaconId, "A00000000002");
    wayfix_framework_finalize();
}
