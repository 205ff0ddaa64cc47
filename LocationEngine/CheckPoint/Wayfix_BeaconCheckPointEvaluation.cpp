#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointEvaluation.h"

#include "LocationEngine/CheckPoint/Wayfix_CheckPointResultText.h"
#include "LocationEngine/CheckPoint/Wayfix_DistanceCheckPointEntity.h"
#include "LocationEngine/Wayfix_CheckPoint.h"
#include "LocationEngine/Wayfix_FloorDetermine.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "LocationEngine/Wayfix_TargetState.h"

namespace tarvo {

namespace {
const int kVoteWindow = 20;
} // namespace

BeaconCheckPointEvaluation::BeaconCheckPointEvaluation() : m_tracker(kVoteWindow)
{
    m_extensionName = "BeaconCheckPointEvaluation";
}

CheckPointManager* BeaconCheckPointEvaluation::CheckPoints()
{
    return Singleton<MapData>::Ptr()->GetCheckPoints();
}

int BeaconCheckPointEvaluation::OnUpdate()
{
    ILocalizationTargetState* state = CurrentTargetState();
    if (state != nullptr) {
        const double timeout = static_cast<double>(Singleton<LocationConfig>::Instance()->CHECKPOINT_TIMEOUT);
        state->SetLastCheckPointValid(!m_tracker.Expired(timeout));
    }
    return 0;
}

void BeaconCheckPointEvaluation::OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans)
{
    ILocalizationTargetState* state = CurrentTargetState();
    if (scans.empty() || state == nullptr) {
        return;
    }
    std::vector<BeaconMarker> markers;
    int floor = 0;
    if (!m_tracker.Match(state, scans, markers, floor)) {
        return;
    }
    BeaconLocalizationComputationArgs args(markers);
    classifyBeaconAndFilterByTag(&args);
    if (markers.empty()) {
        return;
    }
    // MatchBeacon left the scans sorted strongest first.
    LocalizationEventArgs fix;
    bool reset = false;
    if (m_tracker.Position(state, markers, floor, true, scans.front().m_timestamp, fix, reset)) {
        SendLocalizationUpdatedEvent(fix);
    }
}

void BeaconCheckPointEvaluation::classifyBeaconAndFilterByTag(BeaconLocalizationComputationArgs* args)
{
    std::vector<BeaconMarker>& markers = *args->m_markers;
    DistanceCheckPointEntity::TagMarkers(CheckPoints(), markers);
    if (markers.empty()) {
        return;
    }
    const BeaconMarker strongest = markers.front();
    std::string voted = m_tracker.m_vote->getCurrentValue();
    if (strongest.m_rssi >= Singleton<LocationConfig>::Instance()->BLE_KALMAN_RESET_RSSI) {
        std::vector<BeaconMarker> alone(1, strongest);
        BeaconLocalizationComputationArgs strongestArgs(alone);
        voted = updateCheckPoint(&strongestArgs, strongest.m_x, strongest.m_y, strongest.m_floor);
    }
    if (!voted.empty()) {
        DistanceCheckPointEntity::KeepTagged(markers, voted);
    }
    if (!markers.empty()) {
        m_tracker.Touch();
    }
}

std::string BeaconCheckPointEvaluation::updateCheckPoint(BeaconLocalizationComputationArgs* args, double x,
                                                         double y, int floor)
{
    std::string voted;
    const CheckPoint* nearest = nullptr;
    if (m_tracker.VoteNearestOnFloor(CheckPoints(), *args->m_markers, x, y, floor, voted, nearest)) {
        ILocalizationTargetState* state = CurrentTargetState();
        if (state != nullptr) {
            state->setCheckPointResult(
                CheckPointResultText::Build(voted, nearest->Location, nullptr, nearest->EMarkLabelCode, nullptr));
        }
    }
    return voted;
}

void BeaconCheckPointEvaluation::resetCheckPoint()
{
    if (m_tracker.m_vote != nullptr) {
        m_tracker.m_vote->clear();
    }
}

} // namespace tarvo
