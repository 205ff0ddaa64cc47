/*
 * Checks how check points are picked by beacon sightings: the nearest one on a floor for each
 * marker, those sighted inside a radius, and the tagging, filtering and vote weights of markers.
 * The fixture lays check points and markers on the equator at a given number of metres east, so
 * that expected distances can be read off the numbers. The map key of a check point is what a
 * marker's id is matched with.
 */
#include "LocationEngine/CheckPoint/Wayfix_DistanceCheckPointEntity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_CheckPoint.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "Utility/TarvoUtility_LocationMath.h"

using namespace tarvo;

namespace {

// On the equator one degree of longitude is this many metres.
const double kMetresPerDegree = 6378137.0 * 3.141592653589793 / 180 * 1.0025;

class CheckPointCandidatesTest : public ::testing::Test {
protected:
    void Add(const std::string& key, const std::string& work, double east, int floor)
    {
        CheckPoint* cp = new CheckPoint();
        cp->WorkPosition = work;
        cp->x = east / kMetresPerDegree;
        cp->y = 0.0;
        cp->floor = floor;
        m_manager.m_checkPoints[key] = cp;
    }

    static BeaconMarker Marker(const std::string& id, double east, int rssi)
    {
        BeaconMarker m;
        m.m_id = id;
        m.m_x = east / kMetresPerDegree;
        m.m_rssi = rssi;
        return m;
    }

    CheckPointManager m_manager;
};

} // namespace

TEST_F(CheckPointCandidatesTest, NearestOnTheFloorPerMarkerRankedByTheDistanceToThePoint)
{
    // M1 at 9 m is 1 m from both K2 and K3, and the earlier key wins the tie. M2 at 4 m is 1 m
    // from K4, but that one is on floor 1, so K1 at 4 m beats K2 at 6 m.
    Add("K1", "one", 0.0, 0);
    Add("K2", "two", 10.0, 0);
    Add("K3", "two-b", 10.0, 0);  // as near as K2, later in key order
    Add("K4", "upstairs", 5.0, 1);
    std::vector<BeaconMarker> markers = {Marker("M1", 9.0, -60), Marker("M2", 4.0, -70)};
    const std::vector<DistanceCheckPointEntity> found =
        DistanceCheckPointEntity::NearestOnFloor(&m_manager, markers, 6.0 / kMetresPerDegree, 0.0, 0);
    ASSERT_EQ(2u, found.size());
    // M1 finds K2 (4 m from the point), M2 finds K1 (6 m): nearest to the point first.
    EXPECT_EQ("two", found[0].m_checkPoint->WorkPosition);
    EXPECT_EQ("M1", found[0].m_marker.m_id);
    EXPECT_NEAR(4.0, found[0].m_distance, 1e-6);
    EXPECT_EQ("one", found[1].m_checkPoint->WorkPosition);

    EXPECT_TRUE(DistanceCheckPointEntity::NearestOnFloor(&m_manager, markers, 0.0, 0.0, 2).empty());
    EXPECT_TRUE(DistanceCheckPointEntity::NearestOnFloor(nullptr, markers, 0.0, 0.0, 0).empty());
}

TEST_F(CheckPointCandidatesTest, SightedCheckPointsCloserThanTheRadiusOnAnyFloor)
{
    // Just below and just at 30 m from the point at the origin.
    double atRadius = 30.0 / kMetresPerDegree;
    // Converting 30 m to degrees and back can round to just under 30, so the longitude is raised
    // by one representable value at a time until the distance is no longer below the radius.
    while (LocationMath::distance(atRadius, 0.0, 0.0, 0.0) < 30.0) {
        atRadius = std::nextafter(atRadius, 1.0);
    }
    Add("NEAR", "near", 29.9, 3);
    Add("EDGE", "edge", 0.0, 0);
    // Set directly, as Add takes metres and converting again could round the exact value away.
    m_manager.m_checkPoints["EDGE"]->x = atRadius;
    Add("UNSEEN", "unseen", 1.0, 0);
    // NEAR counts on floor 3 as no floor is asked for; UNSEEN is only 1 m away but has no marker.
    std::vector<BeaconMarker> markers = {Marker("EDGE", 0.0, -60), Marker("NEAR", 0.0, -80), Marker("OTHER", 0.0, -50)};
    const std::vector<DistanceCheckPointEntity> found =
        DistanceCheckPointEntity::SightedWithin(&m_manager, markers, 0.0, 0.0, 30.0);
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ("near", found[0].m_checkPoint->WorkPosition);
    EXPECT_NEAR(29.9, found[0].m_distance, 1e-6);
}

TEST_F(CheckPointCandidatesTest, TagsKeepingAndVoteWeights)
{
    Add("K1", "one", 0.0, 0);
    std::vector<BeaconMarker> markers = {Marker("K1", 0.0, -69), Marker("X", 0.0, -70)};
    markers[1].m_tag = "old";
    DistanceCheckPointEntity::TagMarkers(&m_manager, markers);
    EXPECT_EQ("one", markers[0].m_tag);
    EXPECT_EQ("old", markers[1].m_tag);  // other markers keep their tag

    const int reset = Singleton<LocationConfig>::Instance()->BLE_KALMAN_RESET_RSSI;
    ASSERT_EQ(-69, reset);
    // The limit belongs to the strong side: -69 weighs 3, -70 weighs 1.
    DistanceCheckPointEntity strong{nullptr, markers[0], 0.0};
    DistanceCheckPointEntity weak{nullptr, markers[1], 0.0};
    EXPECT_EQ(3, DistanceCheckPointEntity::VoteWeight(strong));
    EXPECT_EQ(1, DistanceCheckPointEntity::VoteWeight(weak));

    DistanceCheckPointEntity::KeepTagged(markers, "one");
    ASSERT_EQ(1u, markers.size());
    EXPECT_EQ("K1", markers[0].m_id);
    DistanceCheckPointEntity::KeepTagged(markers, "none");
    EXPECT_TRUE(markers.empty());
}
