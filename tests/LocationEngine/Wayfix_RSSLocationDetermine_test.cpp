#include "LocationEngine/Wayfix_RSSLocationDetermine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "LocationEngine/Wayfix_LocalizationHelper.h"
#include "LocationEngine/Wayfix_RSSLocationCore.h"
#include "Utility/TarvoUtility_Math.h"
#include "sitepos_android_log.h"

using namespace tarvo;

namespace {

// As a distance this value marks a point that cannot be compared with the scan.
const double kMax = TarvoMath<double>::s_max_real;
const double kLon = 116.3;
const double kLat = 39.9;
const double kMetresPerDegreeLat = 110540.0;  // near enough for placing points

void QuietLog(int, const char*, const char*) {}

typedef std::vector<std::pair<std::string, double>> Records;  // key, mean RSSI

// Id and key get the same string, so a beacon is found by either. Records stay in the given order,
// which matters because the matcher looks at their positions; the tests list the strongest first.
// The caller holds the point until it is put into a way.
RSSFingerPrintPoint* MakePoint(double lon, double lat, const Records& records)
{
    RSSFingerPrintPoint* p = new RSSFingerPrintPoint();
    p->m_longitude = lon;
    p->m_latitude = lat;
    for (const auto& r : records) {
        RSSFingerPrintAPRecord* record = new RSSFingerPrintAPRecord();
        record->m_id = r.first;
        record->m_key = r.first;
        record->m_avgRssi = r.second;
        p->m_records.push_back(record);
    }
    return p;
}

// Samples are listed strongest first, the order in which the tests speak of a scan's strongest
// beacons.
std::vector<BeaconScanInfo> Scan(const std::vector<std::pair<std::string, int>>& samples)
{
    std::vector<BeaconScanInfo> scans;
    for (const auto& s : samples) {
        BeaconScanInfo b;
        b.m_beaconId = s.first;
        b.m_rssi = s.second;
        scans.push_back(b);
    }
    return scans;
}

// One floor with one way of points placed metres north of an origin; every
// point hears A at -60 and B at -70, so a scan A -60, B -70 matches each of
// them equally.
class MatcherTest : public ::testing::Test {
protected:
    // The data set is handed over while its way is still empty. Points added later are seen all
    // the same, since the matcher reaches them through the same objects when it handles a scan.
    void SetUp() override
    {
        sitepos_log_set_sink(&QuietLog);
        m_data.m_floors.push_back(new FloorObject());
        m_data.m_floors[0]->m_ways.push_back(new RSSFingerPrintWay());
        m_matcher.setDataBase(&m_data);
        // The floor is an index into m_floors, so 0 selects the one floor made here.
        m_fusion.m_floor = 0;
    }
    void TearDown() override { sitepos_log_set_sink(nullptr); }

    RSSFingerPrintPoint* AddPoint(double north, const Records& records = {{"A", -60}, {"B", -70}})
    {
        RSSFingerPrintPoint* p = MakePoint(kLon, Lat(north), records);
        m_data.m_floors[0]->m_ways[0]->m_points.push_back(p);
        return p;
    }

    static double Lat(double north) { return kLat + north / kMetresPerDegreeLat; }

    RSSBtleInfo Process(const std::vector<BeaconScanInfo>& scans)
    {
        // The matcher takes the scan by non-const reference; the copy lets a test send the same
        // scan many times unchanged.
        std::vector<BeaconScanInfo> copy = scans;
        return m_matcher.checkInScanResultAndProcess(copy, &m_fusion);
    }

    BTRssData m_data;
    RSSLocationDetermine m_matcher;
    RSSLocationCore m_fusion;
};

} // namespace

TEST_F(MatcherTest, NewMatcherIsZeroAndCleanGivesTheWorkingValues)
{
    RSSLocationDetermine fresh;
    EXPECT_EQ(fresh.m_phase, 0);
    // The radius is 0 until clean or a warm-up sets it, so a test that jumps straight into
    // tracking has to provide one.
    EXPECT_EQ(fresh.m_searchRadius, 0.0f);
    EXPECT_EQ(fresh.getDataBase(), nullptr);
    fresh.m_phase = 4;
    fresh.m_misses = 3;
    fresh.m_missMode = true;
    fresh.m_floorChanged = true;
    fresh.clean();
    EXPECT_EQ(fresh.m_phase, 0);
    EXPECT_EQ(fresh.m_searchRadius, 10.0f);
    EXPECT_EQ(fresh.m_misses, 0);
    EXPECT_FALSE(fresh.m_missMode);
    EXPECT_FALSE(fresh.m_floorChanged);
}

TEST_F(MatcherTest, ComparingAScanWithOnePoint)
{
    struct Case {
        const char* name;
        Records records;
        std::vector<std::pair<std::string, int>> scan;
        double distance;
        int matched;
        float weightSum;
    };
    // Readings are compared relative to the scan's strongest beacon, A, which is not counted as a
    // match itself. A constant offset between two receivers therefore cancels out, and a perfect
    // match is reported as 0.0001 instead of 0. Two conditions come first: the point's strongest
    // beacon must be among the scan's three strongest, and the scan's strongest must be among the
    // point's first five records. Weights come from the scan's reading, so C at -115 has no weight
    // and B alone gives sqrt(25 * 88.75 / 88.75) = 5.
    const Case cases[] = {
        // w(-70) = 88.75, w(-80) = 68.75; B is off by 5 dB: sqrt(25 * 88.75 / 157.5).
        {"weighted", {{"A", -60}, {"B", -75}, {"C", -80}}, {{"A", -60}, {"B", -70}, {"C", -80}},
         3.753305421532011, 2, 157.5f},
        {"offset of 10 dB", {{"A", -50}, {"B", -60}, {"C", -70}}, {{"A", -60}, {"B", -70}, {"C", -80}}, 0.0001, 2,
         157.5f},
        // C: (-60 + 80) - (-70 + 60) = 30 dB off.
        {"anchor third strongest", {{"C", -60}, {"A", -70}}, {{"A", -60}, {"B", -70}, {"C", -80}}, 30.0, 1, 68.75f},
        {"anchor fourth strongest", {{"D", -60}, {"A", -70}}, {{"A", -60}, {"B", -70}, {"C", -80}, {"D", -85}}, kMax,
         0, 0.0f},
        {"strongest beyond the first five records",
         {{"B", -60}, {"C", -61}, {"D", -62}, {"E", -63}, {"F", -64}, {"A", -65}},
         {{"A", -60}, {"B", -70}, {"C", -80}},
         kMax, 0, 0.0f},
        {"only the strongest matches", {{"A", -60}, {"X", -70}}, {{"A", -60}, {"B", -70}}, kMax, 0, 0.0f},
        {"below the weighting scale", {{"A", -60}, {"B", -75}, {"C", -80}}, {{"A", -60}, {"B", -70}, {"C", -115}},
         5.0, 1, 88.75f},
        {"no records", {}, {{"A", -60}}, kMax, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RSSFingerPrintPoint* point = MakePoint(kLon, kLat, c.records);
        std::vector<BeaconScanInfo> scans = Scan(c.scan);
        const RSSFingerPrintInfo info = m_matcher.fingerPrintWeightingAverageCompare(scans, point);
        EXPECT_DOUBLE_EQ(info.m_distance, c.distance);
        EXPECT_EQ(info.m_matchCount, c.matched);
        EXPECT_EQ(info.m_weightSum, c.weightSum);
        // This point never joins a way, so the test has to free it.
        delete point;
    }
}

TEST_F(MatcherTest, CandidatesAreTheBestTenOfTheFusionsFloor)
{
    // Eleven points whose B reading drifts further from the scan's pattern.
    for (int i = 0; i < 11; ++i) {
        // The scan has B 11 dB below A, and point i has it 10 + i below. Point 1 fits exactly,
        // points 0 and 2 are off by 1 dB, and point 10 is the worst at 9 dB.
        AddPoint(2.0 * i, {{"A", -60}, {"B", -70.0 - i}});
    }
    AddPoint(30.0, {{"Z", -60}, {"A", -70}});  // anchored on a beacon the scan lacks
    // An empty way must be passed over without adding candidates.
    m_data.m_floors[0]->m_ways.push_back(new RSSFingerPrintWay());
    // The list is asked for directly here, so the fusion that Process would pass along has to be
    // set by hand.
    m_matcher.m_fusion = &m_fusion;

    std::vector<BeaconScanInfo> scans = Scan({{"A", -60}, {"B", -71}});
    std::vector<RSSFingerPrintInfo> list = m_matcher.getPossibleFingerPrintList(scans);
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list[0].m_pointIndex, 1);
    EXPECT_EQ(list[0].m_distance, 0.0001);
    for (size_t i = 1; i < list.size(); ++i) {
        EXPECT_LE(list[i - 1].m_distance, list[i].m_distance);
        EXPECT_EQ(list[i].m_wayIndex, 0);
        EXPECT_EQ(list[i].m_way, m_data.m_floors[0]->m_ways[0]);
        EXPECT_EQ(list[i].m_point, m_data.m_floors[0]->m_ways[0]->m_points[static_cast<size_t>(list[i].m_pointIndex)]);
        EXPECT_NEAR(list[i].m_wayBearing, 0.0, 1e-9);  // the way runs north
    }
    // Eleven points can be compared and ten places exist, so the one that is 9 dB off falls out.
    EXPECT_NE(list.back().m_pointIndex, 10);

    // Floors outside the data set have no candidates.
    for (int floor : {-1, 1}) {
        m_fusion.m_floor = floor;
        EXPECT_TRUE(m_matcher.getPossibleFingerPrintList(scans).empty());
    }
}

TEST_F(MatcherTest, PointsWithReadingsThatAreNotNumbersAreNoCandidates)
{
    // A distance that is not a number compares false with everything and could not be ranked.
    AddPoint(0.0, {{"A", -60}, {"B", std::numeric_limits<double>::quiet_NaN()}});
    AddPoint(2.0, {{"A", -60}, {"B", std::numeric_limits<double>::infinity()}});
    RSSFingerPrintPoint* zero = AddPoint(4.0);
    // The readings of this point fit the scan exactly; the zero longitude alone rules it out.
    zero->m_longitude = 0.0;
    m_matcher.m_fusion = &m_fusion;
    std::vector<BeaconScanInfo> scans = Scan({{"A", -60}, {"B", -70}});
    EXPECT_TRUE(m_matcher.getPossibleFingerPrintList(scans).empty());
}

TEST_F(MatcherTest, WayBearing)
{
    RSSFingerPrintWay way;
    EXPECT_EQ(m_matcher.getTraceAngle(&way), 0.0);
    way.m_points.push_back(MakePoint(0.0, 0.0, {}));
    EXPECT_EQ(m_matcher.getTraceAngle(&way), 0.0);
    // The middle point lies well off the line, which shows that it has no influence on the
    // bearing.
    way.m_points.push_back(MakePoint(1.0, 5.0, {}));
    way.m_points.push_back(MakePoint(1.0, 0.0, {}));  // first to last: due east
    EXPECT_DOUBLE_EQ(m_matcher.getTraceAngle(&way), 90.0);
}

TEST_F(MatcherTest, WarmUpGivesACoarseFixThenAFineFixAndStartsTracking)
{
    RSSFingerPrintPoint* point = AddPoint(0.0);
    // Sets the fusion's restart flag, which the cases below call started.
    m_fusion.clean();  // started
    const std::vector<BeaconScanInfo> scans = Scan({{"A", -60}, {"B", -70}});

    RSSBtleInfo coarse = Process(scans);
    EXPECT_EQ(coarse.m_accuracy, 0.5);
    // A warm-up fix asks for a reset, while the tracked results below do not.
    EXPECT_TRUE(coarse.m_reset);
    EXPECT_EQ(coarse.m_point, point);
    EXPECT_EQ(coarse.m_x, kLon);
    EXPECT_EQ(coarse.m_y, kLat);
    EXPECT_TRUE(m_matcher.m_coarseFix);
    EXPECT_EQ(m_matcher.m_phase, 1);

    RSSBtleInfo fine = Process(scans);
    EXPECT_EQ(fine.m_accuracy, 1.0);
    EXPECT_TRUE(fine.m_reset);
    // The fine fix goes from phase 1 straight to 4, skipping the remaining warm-up phases.
    EXPECT_EQ(m_matcher.m_phase, 4);
    EXPECT_EQ(m_matcher.m_searchRadius, 10.0f);
    EXPECT_EQ(m_matcher.m_lastWay, m_data.m_floors[0]->m_ways[0]);

    // Tracking around the fusion's position.
    m_fusion.m_outputX = kLon;
    m_fusion.m_outputY = kLat;
    struct Case {
        bool started;
        double accuracy;
    };
    for (const Case& c : {Case{true, 40.0}, Case{false, 3.0}}) {
        // The same match is given as 40 while the restart flag is set and as 3 once it is cleared,
        // so the reported accuracy depends on the fusion's state and not just on the scan.
        m_fusion.m_restart = c.started;
        RSSBtleInfo tracked = Process(scans);
        EXPECT_EQ(tracked.m_accuracy, c.accuracy);
        EXPECT_FALSE(tracked.m_reset);
        EXPECT_TRUE(tracked.m_alongWay);
        EXPECT_EQ(m_matcher.m_phase, 5);
    }
}

TEST_F(MatcherTest, TwoCandidatesTwelveMetresApartPassOnlyTheCoarseStep)
{
    AddPoint(0.0);
    AddPoint(12.0);
    const std::vector<BeaconScanInfo> scans = Scan({{"A", -60}, {"B", -70}});
    EXPECT_EQ(Process(scans).m_accuracy, 0.5);  // spread about 12 < 1000
    // Both points fit equally well, but 12 m is too wide a spread for the fine step. Phases 1, 2
    // and 3 each try once and return the default result with accuracy 3000 and position 0.
    for (int phase = 1; phase <= 3; ++phase) {
        SCOPED_TRACE(phase);
        EXPECT_EQ(m_matcher.m_phase, phase);
        const RSSBtleInfo r = Process(scans);
        EXPECT_EQ(r.m_accuracy, 3000.0);
        EXPECT_EQ(r.m_x, 0.0);
    }
    // No fine fix was confirmed: the warm-up starts again.
    EXPECT_EQ(m_matcher.m_phase, 0);
    // The coarse fix is forgotten too, so the next scan has to earn it again.
    EXPECT_FALSE(m_matcher.m_coarseFix);
}

TEST_F(MatcherTest, OnlyTheFirstFiveCandidatesTakePart)
{
    // Five exact matches at 0..8 m and a worse one far away: the choice is
    // the middle one of the five.
    for (int i = 0; i < 5; ++i) {
        AddPoint(2.0 * i);
    }
    // Off by 2 dB, it is still a candidate but ranks sixth, behind the five exact matches.
    RSSFingerPrintPoint* far = AddPoint(500.0, {{"A", -60}, {"B", -72}});
    (void)far;
    const RSSBtleInfo r = Process(Scan({{"A", -60}, {"B", -70}}));
    EXPECT_EQ(r.m_accuracy, 0.5);
    // Index 2 is the point at 4 m, the middle of 0, 2, 4, 6 and 8.
    EXPECT_EQ(r.m_point, m_data.m_floors[0]->m_ways[0]->m_points[2]);
}

TEST_F(MatcherTest, SixMissesInARowWhileTrackingResetTheMachine)
{
    AddPoint(0.0);
    // Provides the 10 m radius that warming up would have set; the phase below then skips the
    // warm-up.
    m_matcher.clean();
    m_matcher.m_phase = 4;
    m_fusion.m_restart = false;
    m_fusion.m_outputX = kLon;
    // Five misses widen the radius to 15 m, still well short of 100 m, so no scan in the loop can
    // turn into a hit.
    m_fusion.m_outputY = Lat(100.0);  // far beyond the search radius
    const std::vector<BeaconScanInfo> scans = Scan({{"A", -60}, {"B", -70}});
    for (int miss = 1; miss <= 5; ++miss) {
        SCOPED_TRACE(miss);
        const RSSBtleInfo r = Process(scans);
        EXPECT_EQ(r.m_accuracy, 3000.0);
        // A miss while tracking returns the fusion's own position, not zeros as in the warm-up,
        // with 3000 as its accuracy.
        EXPECT_EQ(r.m_x, m_fusion.m_outputX);
        EXPECT_EQ(r.m_y, m_fusion.m_outputY);
        EXPECT_FALSE(r.m_reset);
        EXPECT_EQ(m_matcher.m_misses, miss);
        EXPECT_EQ(m_matcher.m_searchRadius, 10.0f + miss);
    }
    const RSSBtleInfo sixth = Process(scans);
    // The sixth miss gives up tracking: the result asks for a reset, and the matcher returns to
    // phase 0 with the first radius and no misses.
    EXPECT_TRUE(sixth.m_reset);
    EXPECT_EQ(m_matcher.m_misses, 0);
    EXPECT_EQ(m_matcher.m_searchRadius, 10.0f);
    EXPECT_EQ(m_matcher.m_phase, 0);
    EXPECT_FALSE(m_matcher.m_missMode);

    // A hit after misses narrows the radius again.
    m_matcher.m_phase = 4;
    // One miss comes first, so the hit below starts from one miss and a widened radius.
    Process(scans);
    // Moves the fusion onto the point, which makes the same scan a hit.
    m_fusion.m_outputY = kLat;
    m_fusion.m_restart = true;
    EXPECT_EQ(Process(scans).m_accuracy, 40.0);
    EXPECT_EQ(m_matcher.m_searchRadius, 5.0f);
    EXPECT_EQ(m_matcher.m_misses, 0);
}

TEST_F(MatcherTest, AFloorChangeJumpsToTracking)
{
    AddPoint(0.0);
    m_matcher.SetFloorChanged();
    // The matcher was never cleaned or warmed up, so its radius would still be 0.
    m_matcher.m_searchRadius = 10.0f;
    m_fusion.m_outputX = kLon;
    m_fusion.m_outputY = kLat;
    m_fusion.m_restart = false;
    EXPECT_EQ(Process(Scan({{"A", -60}, {"B", -70}})).m_accuracy, 3.0);
    // The flag is used up by one scan; it took the matcher from phase 0 past the warm-up.
    EXPECT_FALSE(m_matcher.m_floorChanged);
    EXPECT_EQ(m_matcher.m_phase, 5);
}

TEST_F(MatcherTest, NoCandidateWhileWarmingUpGivesTheDefault)
{
    AddPoint(0.0);
    // Q is in no record, so nothing can be compared.
    const RSSBtleInfo r = Process(Scan({{"Q", -60}}));
    EXPECT_EQ(r.m_accuracy, 3000.0);
    EXPECT_EQ(r.m_x, 0.0);
    EXPECT_EQ(r.m_y, 0.0);
    EXPECT_FALSE(r.m_reset);
    EXPECT_FALSE(r.m_alongWay);
    // A scan without candidates still uses up its warm-up phase.
    EXPECT_EQ(m_matcher.m_phase, 1);
}

TEST_F(MatcherTest, ThresholdsOfTheTrustMachine)
{
    struct Case {
        const char* name;
        std::vector<double> points;  // metres north as the matcher measures them, each an exact match of the scan
        int phase;
        float radius;
        double at;  // the fusion's position, metres north
        bool started;
        double accuracy;
    };
    const Case cases[] = {
        {"coarse fix: spread below 1000 m", {0.0, 999.0}, 0, 10.0f, 0.0, true, 0.5},
        {"coarse fix: spread above 1000 m", {0.0, 1001.0}, 0, 10.0f, 0.0, true, 3000.0},
        {"tracking: spread just below twice the radius", {-9.95, 9.95}, 4, 10.0f, 0.0, false, 3.0},
        {"tracking: a candidate exactly at the radius is kept", {0.0}, 4, 0.0f, 0.0, true, 40.0},
    };
    // Along a meridian the matcher's distance grows in step with the latitude.
    const double metre = 1000.0 / LocalizationHelper::getMapDistanceByLngLat(kLon, Lat(0.0), kLon, Lat(1000.0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BTRssData data;
        data.m_floors.push_back(new FloorObject());
        data.m_floors[0]->m_ways.push_back(new RSSFingerPrintWay());
        for (double north : c.points) {
            data.m_floors[0]->m_ways[0]->m_points.push_back(
                MakePoint(kLon, Lat(north * metre), {{"A", -60}, {"B", -70}}));
        }
        RSSLocationDetermine matcher;
        matcher.setDataBase(&data);
        matcher.clean();
        matcher.m_phase = c.phase;
        matcher.m_searchRadius = c.radius;
        RSSLocationCore fusion;
        fusion.m_floor = 0;
        fusion.m_outputX = kLon;
        fusion.m_outputY = Lat(c.at);
        fusion.m_restart = c.started;
        std::vector<BeaconScanInfo> scans = Scan({{"A", -60}, {"B", -70}});
        EXPECT_EQ(matcher.checkInScanResultAndProcess(scans, &fusion).m_accuracy, c.accuracy);
    }
}
