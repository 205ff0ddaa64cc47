#include "LocationEngine/CheckPoint/Wayfix_CheckPointTracker.h"

#include "LocationEngine/CheckPoint/Wayfix_DistanceCheckPointEntity.h"
#include "LocationEngine/CheckPoint/Wayfix_ResultClassifier.h"
#include "LocationEngine/Wayfix_BeaconFixSteps.h"
#include "LocationEngine/Wayfix_CheckPoint.h"
#include "LocationEngine/Wayfix_FloorDetermine.h"
#include "LocationEngine/Wayfix_TargetState.h"
#include "Utility/TarvoUtility_Object.h"
#include "Utility/TarvoUtility_OS.h"

namespace tarvo {

CheckPointTracker::CheckPointTracker(int window)
    : m_floorDetermine(new ProbabilityFloorDetermine()),
      m_vote(new StackFilter(window)),
      m_classifier(new ResultClassifier()),
      m_lastCheckPointTime(TVO_TimeGetTime())
{
}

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
    return BeaconFixSteps::BuildFix(state, markers, floor, filtered, reset, resetFloor, time, fix);
}

std::string CheckPointTracker::Vote(const DistanceCheckPointEntity& candidate)
{
    std::string voted =
        m_vote->run(candidate.m_checkPoint->WorkPosition, DistanceCheckPointEntity::VoteWeight(candidate));
    m_classifier->add(voted);
    return voted;
}

void CheckPointTracker::Clear()
{
    m_vote->clear();
    m_classifier->clear();
}

bool CheckPointTracker::Expired(double timeout) const
{
    return TVO_TimeGetTime() - m_lastCheckPointTime > timeout;
}

void CheckPointTracker::Touch()
{
    m_lastCheckPointTime = TVO_TimeGetTime();
}

} // namespace tarvo
