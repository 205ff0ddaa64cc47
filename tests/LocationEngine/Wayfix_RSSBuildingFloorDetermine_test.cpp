/*
 * Feeds scans of made-up beacons to the floor detector and checks the floor and score it reports.
 * Within a scan, the floor scores of the known beacons are added up to find the best floor. That
 * floor's running score then grows with time while the others fall, and the floor with the leading
 * running score is reported. Running scores and the time of the last used scan carry over between
 * calls, so the order of scans on one detector matters.
 */
#include "LocationEngine/Wayfix_RSSBuildingFloorDetermine.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "LocationEngine/Wayfix_FingerprintDataSet.h"

using namespace tarvo;

namespace {

// A data set holding only floor scores: beacon key -> (floor, score) pairs.
class ScoreData {
public:
    // The entity is allocated here and its pointer handed to the score map. Adding a key twice
    // would overwrite the first pointer, so a key is added once per data set.
    void Add(const std::string& key, std::vector<std::pair<int, int>> scores)
    {
        BTRssFloorScoreMapEntity* entity = new BTRssFloorScoreMapEntity();
        entity->m_key = key;
        for (const auto& s : scores) {
            entity->m_floorScores[s.first] = s.second;
        }
        m_data.m_floorScores.m_scoreMap[key] = entity;
    }

    BTRssData m_data;
};

// All beacons get the same time in milliseconds and keep the given order, which decides which of
// them fall within the limit of nine.
std::vector<BeaconScanInfo> Scan(const std::vector<std::string>& ids, long long time)
{
    std::vector<BeaconScanInfo> scans;
    for (const std::string& id : ids) {
        BeaconScanInfo s;
        s.m_beaconId = id;
        s.m_timestamp = time;
        scans.push_back(s);
    }
    return scans;
}

// One single-beacon scan after another, each giving the floor and score.
struct FloorStep {
    const char* beacon;
    long long time;
    int floor;
    double score;
};

// Replays the steps on one detector, so each expected score builds on the steps before it.
void ExpectSteps(RSSBuildingFloorDetermine& floors, const std::vector<FloorStep>& steps)
{
    for (const FloorStep& s : steps) {
        SCOPED_TRACE(s.time);
        std::vector<BeaconScanInfo> scans = Scan({s.beacon}, s.time);
        RSSFloorDetermineResult result;
        ASSERT_TRUE(floors.getFloor(scans, result));
        EXPECT_EQ(result.m_floor, s.floor);
        EXPECT_DOUBLE_EQ(result.m_score, s.score);
    }
}

} // namespace

TEST(RSSBuildingFloorDetermineTest, ScanScoresAddUpOverAtMostNineKnownBeacons)
{
    ScoreData data;
    data.Add("A", {{1, 11}});
    data.Add("B", {{2, 5}});
    data.Add("C", {{2, 7}, {0, 1}});
    // K0 to K8 give floor 3 one point each, 9 in total. Counting a tenth beacon would add 100 for
    // floor 4 and change the winner.
    for (int i = 0; i < 12; ++i) {
        data.Add("K" + std::to_string(i), {{i < 9 ? 3 : 4, i < 9 ? 1 : 100}});
    }

    struct Case {
        std::vector<std::string> ids;
        int floor;
    };
    const Case cases[] = {
        {{"A", "B", "C"}, 2},          // 5 + 7 beat 11
        {{"A", "X", "B"}, 1},          // unknown beacons do not count
        {{"K0", "K1", "K2", "K3", "K4", "K5", "K6", "K7", "K8", "K9", "K10", "K11"}, 3},
        {{"K0", "Y", "K1", "K2", "K3", "K4", "K5", "K6", "K7", "K8", "K9"}, 3},
        {{"K9", "K0"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ids.front() + " ... " + c.ids.back());
        RSSBuildingFloorDetermine fresh(&data.m_data);
        std::vector<BeaconScanInfo> scans = Scan(c.ids, 1000);
        RSSFloorDetermineResult result;
        ASSERT_TRUE(fresh.getFloor(scans, result));
        EXPECT_EQ(result.m_floor, c.floor);
        // A floor enters with a running score of 3, whatever its beacon scores add up to.
        EXPECT_EQ(result.m_score, 3.0);
        EXPECT_TRUE(result.m_floorScores.empty());
    }
}

TEST(RSSBuildingFloorDetermineTest, RunningScoresGrowCapAndDecay)
{
    ScoreData data;
    data.Add("F0", {{0, 10}});
    data.Add("F1", {{1, 10}});
    RSSBuildingFloorDetermine floors;
    floors.setDataBase(&data.m_data);

    // Ten seconds after 6.0 would give 21, hence the cap. Scans point to floor 1 from 113000 on,
    // but floor 0 is reported until its running score is overtaken at 116000.
    ExpectSteps(floors, {
        {"F0", 100000, 0, 3.0},   // the first scan's long gap reaches no score
        {"F0", 102000, 0, 6.0},   // +1.5 per second
        {"F0", 112000, 0, 10.0},  // capped
        {"F1", 113000, 0, 9.0},   // floor 1 enters at 3, floor 0 decays by 1 per second
        {"F1", 114000, 0, 8.0},   // 4.5 against 8
        {"F1", 115000, 0, 7.0},   // 6 against 7
        {"F1", 116000, 1, 7.5},   // 7.5 against 6
        {"F1", 126000, 1, 10.0},  // floor 0 floored at 0
    });
    // The leading floor comes first, so floor 0 is second although it entered earlier. It stays in
    // the list even at 0.
    ASSERT_EQ(floors.GetRunningScores().size(), 2u);
    EXPECT_EQ(floors.GetRunningScores()[1].m_floor, 0);
    EXPECT_EQ(floors.GetRunningScores()[1].m_score, 0.0);
}

TEST(RSSBuildingFloorDetermineTest, AScanDatedBeforeThePreviousOneMovesNoScore)
{
    ScoreData data;
    data.Add("F0", {{0, 10}});
    data.Add("F1", {{1, 10}});
    RSSBuildingFloorDetermine floors(&data.m_data);

    // A negative gap counts as no time, yet the earlier date becomes the new reference. From 60000
    // to 62000 is 2 s, so floor 0 gains 3 and floor 1 drops from 3 to 1.
    ExpectSteps(floors, {
        {"F0", 100000, 0, 3.0},
        {"F0", 102000, 0, 6.0},
        {"F1", 61000, 0, 6.0},  // 41 s back: floor 1 enters, floor 0 keeps its score
        {"F0", 60000, 0, 6.0},  // back again
        {"F0", 62000, 0, 9.0},  // the gap counts from the scan before
    });
    ASSERT_EQ(floors.GetRunningScores().size(), 2u);
    EXPECT_EQ(floors.GetRunningScores()[1].m_floor, 1);
    EXPECT_DOUBLE_EQ(floors.GetRunningScores()[1].m_score, 1.0);
}

TEST(RSSBuildingFloorDetermineTest, ScanWithoutKnownBeaconsChangesNothing)
{
    ScoreData data;
    data.Add("F0", {{0, 10}});
    RSSBuildingFloorDetermine floors(&data.m_data);
    std::vector<BeaconScanInfo> scans = Scan({"F0"}, 5000);
    RSSFloorDetermineResult result;
    ASSERT_TRUE(floors.getFloor(scans, result));

    RSSFloorDetermineResult untouched;
    untouched.m_floor = 77;
    // Keys are compared exactly, so f0 is not F0.
    std::vector<BeaconScanInfo> unknown = Scan({"f0", "X"}, 9000);
    std::vector<BeaconScanInfo> empty;
    EXPECT_FALSE(floors.getFloor(unknown, untouched));
    EXPECT_FALSE(floors.getFloor(empty, untouched));
    EXPECT_EQ(untouched.m_floor, 77);

    // The gap since the last scan used still counts from 5000 ms.
    scans = Scan({"F0"}, 7000);
    ASSERT_TRUE(floors.getFloor(scans, result));
    // Two seconds at 1.5 add 3 to the first 3. Had the unknown scan at 9000 become the reference,
    // the gap would be negative and the score would stay at 3.
    EXPECT_EQ(result.m_score, 6.0);
    EXPECT_TRUE(floors.isInThisBuilding(empty));
}

TEST(RSSBuildingFloorDetermineTest, ASecondDataSetOnlyAddsNewKeys)
{
    ScoreData first;
    first.Add("A", {{0, 4}});
    ScoreData second;
    second.Add("A", {{1, 9}});
    second.Add("B", {{2, 6}});
    RSSBuildingFloorDetermine floors(&first.m_data);
    // Merges into the existing table: A keeps its score for floor 0 and takes nothing from the
    // second set, while B is new.
    floors.setDataBase(&second.m_data);
    const auto& scores = floors.GetBeaconFloorScores();
    ASSERT_EQ(scores.size(), 2u);
    EXPECT_EQ(scores.at("A"), (std::map<int, double>{{0, 4.0}}));
    EXPECT_EQ(scores.at("B"), (std::map<int, double>{{2, 6.0}}));

    RSSBuildingFloorDetermine none(nullptr);
    none.setDataBase(nullptr);
    EXPECT_TRUE(none.GetBeaconFloorScores().empty());
}
