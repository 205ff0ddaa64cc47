/*
 * Feeds BeaconScanController raw advertisements and lists of sightings, then checks what it caches
 * and when it passes a scan on. The fixture starts the framework and registers a spy as a BLE
 * listener, so a flush in the controller arrives at the spy as one recorded scan. Times are plain
 * arguments, which lets the tests place calls exactly on either side of the 3000 interval. The
 * averaging table behind PutScanData and PopScanData is tested on a controller without the
 * framework.
 */
#include "LocationEngine/Wayfix_BeaconScanController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LocationEngine/Wayfix_LocalizationFramework.h"
#include "bridge/Wayfix_FrameworkExports.h"
#include "bridge/wayfix_framework.h"

using namespace tarvo;

namespace {

// Holds the fields of a scan entry that the tests compare. The equality operator lets a whole scan
// be checked against an expected vector in one step, including its order.
struct Sighting {
    std::string id;
    int rssi;
    int idMode;
    long long time;
    bool operator==(const Sighting& o) const
    {
        return id == o.id && rssi == o.rssi && idMode == o.idMode && time == o.time;
    }
};

// Lets gtest print a readable sighting when a comparison fails. It has to stay in the namespace of
// Sighting to be found.
std::ostream& operator<<(std::ostream& out, const Sighting& s)
{
    return out << s.id << " rssi " << s.rssi << " mode " << s.idMode << " at " << s.time;
}

// The engine's BLE listeners receive what a flush sends.
class ScanSpy : public IBLEScanEventsListener {
public:
    void OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans) override
    {
        std::vector<Sighting> scan;
        for (const BeaconScanInfo& s : scans) {
            scan.push_back({s.m_beaconId, s.m_rssi, s.m_idMode, static_cast<long long>(s.m_timestamp)});
        }
        // One element is added per callback, so the size of m_scans counts the flushes.
        m_scans.push_back(scan);
    }
    std::vector<std::vector<Sighting>> m_scans;
};

// A 15-byte advertisement whose bytes 7 to 12 are the identifier 0A0B0C0D0E<last>.
std::vector<char> Advertisement(unsigned char last)
{
    // The filler 0x11 occurs nowhere in the identifier, so a key read from the wrong offset would
    // show it.
    std::vector<char> bytes(15, 0x11);
    const unsigned char id[6] = {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, last};
    for (int i = 0; i < 6; ++i) {
        bytes[7 + i] = static_cast<char>(id[i]);
    }
    return bytes;
}

std::vector<char> Identifier(unsigned char last)
{
    return {char(0xC1), char(0xC2), char(0xC3), char(0xC4), char(0xC5), static_cast<char>(last)};
}

class BeaconScanControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp keeps the test body from running, so the controller is not
        // exercised without a framework.
        ASSERT_EQ(wayfix_framework_initialize(), 0);
        ExportedFramework()->AddBLEScanEventsListener(&m_spy);
    }
    // TearDown runs before the fixture's members are destroyed, so the framework is shut down
    // while the registered spy still exists.
    void TearDown() override { wayfix_framework_finalize(); }

    void Put(std::vector<char> bytes, int rssi, long long time)
    {
        m_controller._OnBLEScanUpdated(bytes.data(), static_cast<int>(bytes.size()), rssi, time);
    }

    BeaconScanController m_controller;
    ScanSpy m_spy;
};

} // namespace

TEST_F(BeaconScanControllerTest, FlushesOnceTheIntervalHasPassedWithThreeBeacons)
{
    Put(Advertisement(1), -70, 1000);
    Put(Identifier(2), -60, 2000);
    EXPECT_TRUE(m_spy.m_scans.empty());
    Put(Advertisement(1), -75, 2500);
    EXPECT_TRUE(m_spy.m_scans.empty()) << "two beacons are not a scan";
    // This call meets both conditions at once: it brings the third distinct beacon, and 4500 - 0
    // is above 3000. The repeated sighting at 2500 raised a count but not the number of beacons.
    Put(Advertisement(3), -80, 4500);

    // Key order; rssi averaged by integer division (-145 / 2); each entry
    // read with its own length: the 6-byte identifier in mode 2, the
    // advertisements in mode 1; all at the flushing advertisement's time.
    const std::vector<Sighting> expected = {
        {"0A0B0C0D0E01", -72, 1, 4500},
        {"0A0B0C0D0E03", -80, 1, 4500},
        {"C1C2C3C4C502", -60, 2, 4500},
    };
    ASSERT_EQ(m_spy.m_scans.size(), 1u);
    EXPECT_EQ(m_spy.m_scans[0], expected);
    EXPECT_TRUE(m_controller.Cache().Entries().empty());

    // The next flush needs a time above 4500 + 3000.
    Put(Identifier(4), -61, 5000);
    Put(Identifier(5), -62, 6000);
    Put(Identifier(6), -63, 7500);
    // At 7500 three beacons are waiting, but exactly 3000 has passed and the comparison is strict.
    // One unit later the flush happens and takes the three waiting beacons along with the new one.
    EXPECT_EQ(m_spy.m_scans.size(), 1u);
    Put(Identifier(7), -64, 7501);
    ASSERT_EQ(m_spy.m_scans.size(), 2u);
    EXPECT_EQ(m_spy.m_scans[1].size(), 4u);
    EXPECT_EQ(m_spy.m_scans[1][0], (Sighting{"C1C2C3C4C504", -61, 2, 7501}));
}

TEST_F(BeaconScanControllerTest, CachesOnlyAdvertisementsAndIdentifiers)
{
    // Lengths 10 and 16 match neither the 15-byte advertisement nor the 6-byte identifier, so
    // nothing is cached for them.
    Put(std::vector<char>(10, 0x22), -50, 100);
    Put(std::vector<char>(16, 0x22), -50, 100);
    EXPECT_TRUE(m_controller.Cache().Entries().empty());

    Put(Advertisement(9), -70, 100);
    Put(Advertisement(9), -71, 300);
    const auto& entries = m_controller.Cache().Entries();
    ASSERT_EQ(entries.size(), 1u);
    const SMBleScanInfo& entry = entries.at("0A0B0C0D0E09");
    // Repeated sightings share one entry: the count and the rssi sum grow (-70 - 71 = -141), while
    // the time moves to the latest sighting. The raw bytes keep the whole advertisement, with the
    // identifier's last byte at index 12.
    EXPECT_EQ(entry.m_count, 2);
    EXPECT_EQ(entry.m_rssiSum, -141);
    EXPECT_EQ(entry.m_time, 300);
    EXPECT_EQ(entry.m_length, 15);
    EXPECT_EQ(entry.m_rawBytes[0], 0x11);
    EXPECT_EQ(entry.m_rawBytes[12], 0x09);
}

TEST_F(BeaconScanControllerTest, ResetKeepsTheCacheForTheNextFlush)
{
    Put(Identifier(1), -60, 4000);
    Put(Identifier(2), -60, 5000);
    Put(Identifier(3), -60, 6000);
    ASSERT_EQ(m_spy.m_scans.size(), 1u);  // 4000 - 0 > 3000

    // Two beacons are too few, and both times lie within 3000 of the flush at 6000, so these
    // sightings stay cached.
    Put(Identifier(4), -60, 6500);
    Put(Identifier(5), -60, 7000);
    // Without the reset, the next flush would need a time above 6000 + 3000 = 9000.
    m_controller.Reset();
    // Flushed at once after the reset (7100 - 0), with what was cached before it.
    Put(Identifier(6), -60, 7100);
    ASSERT_EQ(m_spy.m_scans.size(), 2u);
    EXPECT_EQ(m_spy.m_scans[1].size(), 3u);
}

TEST_F(BeaconScanControllerTest, SightingsAreFedByTheirSixByteKeys)
{
    std::vector<BeaconScanInfo> scans(4);
    const char* keys[4] = {"A1A2A3A4A501", "A1A2A3A4A502", "A1A2A3", "A1A2A3A4A503"};
    for (int i = 0; i < 4; ++i) {
        scans[i].m_key = keys[i];
        // The rssi follows the index, so the dropped short key leaves a gap at -67 in the expected
        // scan. The times differ as well, yet the entries carry 4003, the time of the third usable
        // sighting, which triggers the flush.
        scans[i].m_rssi = -65 - i;
        scans[i].m_timestamp = 4000 + i;
    }
    m_controller.OnBLEScanUpdated(0, scans);
    // The short key is left out rather than read past its three bytes.
    ASSERT_EQ(m_spy.m_scans.size(), 1u);
    const std::vector<Sighting> expected = {
        {"A1A2A3A4A501", -65, 2, 4003},
        {"A1A2A3A4A502", -66, 2, 4003},
        {"A1A2A3A4A503", -68, 2, 4003},
    };
    EXPECT_EQ(m_spy.m_scans[0], expected);
}

TEST(BeaconScanTableTest, AveragesSightingsByBeaconId)
{
    BeaconScanController controller;
    std::vector<BeaconScanInfo> scans(3);
    scans[0].m_beaconId = "B2";
    scans[0].m_rssi = -75;
    scans[0].m_name = "first";
    scans[1].m_beaconId = "B1";
    scans[1].m_rssi = -70;
    scans[2].m_beaconId = "B1";
    scans[2].m_rssi = -71;
    scans[2].m_name = "later";
    controller.PutScanData(scans);
    std::vector<BeaconScanInfo> more(1);
    more[0].m_beaconId = "B2";
    more[0].m_rssi = -76;
    controller.PutScanData(more);

    std::vector<BeaconScanInfo> out;
    controller.PopScanData(out);
    // Two calls to PutScanData add up under the same id, and the result comes out in id order, not
    // in order of arrival.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].m_beaconId, "B1");
    EXPECT_EQ(out[0].m_rssi, -70);  // -141 / 2 truncated toward zero
    EXPECT_EQ(out[1].m_beaconId, "B2");
    EXPECT_EQ(out[1].m_rssi, -75);  // -151 / 2
    EXPECT_EQ(out[1].m_name, "first");  // the first record of an id is kept
    EXPECT_EQ(controller.TableSize(), 0u);

    controller.PutScanData(scans);
    // Reset empties this table, unlike the advertisement cache, which survives it.
    controller.Reset();
    EXPECT_EQ(controller.TableSize(), 0u);
}
