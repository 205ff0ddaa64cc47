/*
 * Turns a beacon scan into a floor, a position fix and a voted check-point decision. Match yields
 * the markers and floor that Position needs for the fix, and the vote methods then pick candidates
 * through DistanceCheckPointEntity. VoteNearestOnFloor and VoteFromFix both enter their front
 * candidate through Vote, so the vote and the tally advance together. DecideByStrongest goes the
 * other way and uses a voted value to thin out the markers.
 */
#include "LocationEngine/CheckPoint/Wayfix_CheckPointTracker.h"

#include "LocationEngine/CheckPoint/Wayfix_CheckPointResultText.h"
#include "LocationEngine/CheckPoint/Wayfix_DistanceCheckPointEntity.h"
#include "LocationEngine/CheckPoint/Wayfix_ResultClassifier.h"
#include "LocationEngine/Wayfix_BeaconFixSteps.h"
#include "LocationEngine/Wayfix_CheckPoint.h"
#include "LocationEngine/Wayfix_DebugTrace.h"
#include "LocationEngine/Wayfix_FloorDetermine.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_TargetState.h"
#include "Utility/TarvoUtility_Object.h"
#include "Utility/TarvoUtility_OS.h"

namespace tarvo {

namespace {
const double kCandidateRadius = 30.0;  // m
} // namespace

// The decision time starts at construction, so Expired reports true only after a full timeout
// without a decision, not on the first scan.
CheckPointTracker::CheckPointTracker(int window)
    : m_floorDetermine(new ProbabilityFloorDetermine()),
      m_vote(new StackFilter(window)),
      m_classifier(new ResultClassifier()),
      m_lastCheckPointTime(TVO_TimeGetTime())
{
}

// The header only forward-declares the three owned types, so they have to be deleted here, where
// their definitions are visible.
CheckPointTracker::~CheckPointTracker()
{
    SafeDeleteSetNull(m_floorDetermine);
    SafeDeleteSetNull(m_vote);
    SafeDeleteSetNull(m_classifier);
}

bool CheckPointTracker::Match(ILocalizationTargetState* state, std::vector<BeaconScanInfo>& scans,
                              std::vector<BeaconMarker>& markers, int& floor)
{
    Vector3<double> previous = state->GetPosition();
    markers.reserve(scans.size());
    LocalizationHelper::MatchBeacon(scans, markers, previous);
    // floor is written only after a match; on false the caller's value stands.
    if (markers.empty()) {
        return false;
    }
    floor = m_floorDetermine->UpdateFloorEvaluation(markers, previous);
    return true;
}

bool CheckPointTracker::Position(ILocalizationTargetState* state, const std::vector<BeaconMarker>& markers,
                                 int floor, bool regions, long long time, LocalizationEventArgs& fix, bool& reset)
{
    double far = 0.0;
    double near = 0.0;
    BeaconFixSteps::SmoothingFactors(state, far, near);
    const Vector3<double> candidate =
        BeaconFixSteps::Candidate(state, markers, floor, far, near, BeaconFixSteps::SteppedWeights, regions);
    reset = false;
    int resetFloor = floor;
    const Vector3<double> filtered =
        BeaconFixSteps::Filter(state, candidate, markers, static_cast<double>(time), reset, resetFloor);
    // Lends the point storage to the fix by swapping and then empties it, so its capacity is
    // reused without copying. Until ReturnPoints swaps back, m_auxPoints holds whatever the fix
    // brought along.
    fix.m_auxPoints.swap(m_auxPoints);
    fix.m_auxPoints.clear();
    return BeaconFixSteps::BuildFix(state, markers, floor, filtered, reset, resetFloor, time, fix);
}

std::string CheckPointTracker::Vote(const DistanceCheckPointEntity& candidate)
{
    std::string voted =
        m_vote->run(candidate.m_checkPoint->WorkPosition, DistanceCheckPointEntity::VoteWeight(candidate));
    // The tally counts the outcome of the vote, not the candidate's own work position. add takes a
    // non-const reference, hence the named string.
    m_classifier->add(voted);
    return voted;
}

bool CheckPointTracker::VoteNearestOnFloor(CheckPointManager* checkPoints, const std::vector<BeaconMarker>& markers,
                                           double x, double y, int floor, std::string& voted,
                                           const CheckPoint*& nearest)
{
    const std::vector<DistanceCheckPointEntity> candidates =
        DistanceCheckPointEntity::NearestOnFloor(checkPoints, markers, x, y, floor);
    DebugTrace("LocationCheckPoint:%d", static_cast<int>(candidates.size()));
    // With no candidate nothing enters the vote or the tally, so an empty scan does not shift the
    // standing value.
    if (candidates.empty()) {
        voted = m_vote->getCurrentValue();
        nearest = nullptr;
        return false;
    }
    voted = Vote(candidates.front());
    // nearest is this scan's front candidate, while voted is the vote's outcome, so the two may
    // name different check points.
    nearest = candidates.front().m_checkPoint;
    return true;
}

void CheckPointTracker::DecideByStrongest(
    CheckPointManager* checkPoints, std::vector<BeaconMarker>& markers,
    const std::function<std::string(BeaconLocalizationComputationArgs*, const BeaconMarker&)>& decide)
{
    // Tagging comes first because KeepTagged compares the tags, and the copy handed to decide
    // carries its tag too.
    DistanceCheckPointEntity::TagMarkers(checkPoints, markers);
    if (markers.empty()) {
        return;
    }
    std::string voted = m_vote->getCurrentValue();
    if (markers.front().m_rssi >= Singleton<LocationConfig>::Instance()->BLE_KALMAN_RESET_RSSI) {
        // assign copies the marker into a member vector, so the one-element list outlives the
        // decide call and its storage is reused by the next scan.
        m_strongest.assign(1, markers.front());
        BeaconLocalizationComputationArgs alone(m_strongest);
        voted = decide(&alone, m_strongest.front());
    }
    // An empty value means there is no decision yet and all markers stay. A standing value that no
    // marker of this scan carries leaves the list empty.
    if (!voted.empty()) {
        DistanceCheckPointEntity::KeepTagged(markers, voted);
    }
}

void CheckPointTracker::VoteFromFix(CheckPointManager* checkPoints, const std::vector<BeaconMarker>& markers,
                                    const LocalizationEventArgs& fix, ILocalizationTargetState* state,
                                    const char* algorithm)
{
    const std::vector<DistanceCheckPointEntity> candidates = DistanceCheckPointEntity::SightedWithin(
        checkPoints, markers, fix.m_position.x, fix.m_position.y, kCandidateRadius);
    if (candidates.empty()) {
        return;
    }
    // Renews the time that Expired measures from. Vote does not do this itself, so callers of the
    // other vote methods have to call Touch on their own.
    Touch();
    const CheckPoint& nearest = *candidates.front().m_checkPoint;
    const std::string voted = Vote(candidates.front());
    DebugTracePosition("LocationCheckPoint:%s", nearest.WorkPosition.c_str());
    // The text joins the voted value with the location and label code of the check point nearest
    // to this fix.
    state->setCheckPointResult(
        CheckPointResultText::Build(voted, nearest.Location, algorithm, nearest.EMarkLabelCode, nullptr));
    state->SetLastCheckPointValid(true);
}

// The floor history and the time of the last decision are kept.
void CheckPointTracker::Clear()
{
    m_vote->clear();
    m_classifier->clear();
}

bool CheckPointTracker::Expired(double timeout) const
{
    // The comparison is strict: with a timeout of 5000, exactly 5000 ms is not yet expired and
    // 5001 ms is.
    return TVO_TimeGetTime() - m_lastCheckPointTime > timeout;
}

void CheckPointTracker::Touch()
{
    m_lastCheckPointTime = TVO_TimeGetTime();
}

} // namespace tarvo
