/*
 * Handles BLE scans for the extension that picks its check point from the strongest beacon. The
 * decision comes before positioning, so the fix is computed from the markers that survived it.
 * During the decision the tracker calls back into updateCheckPoint, which writes the result text
 * to the target state straight away. Scans that keep markers touch the tracker, and OnUpdate turns
 * the age it reports into the validity flag.
 */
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

BeaconCheckPointEvaluation::BeaconCheckPointEvaluation() : CheckPointEvaluationBase(kVoteWindow)
{
    m_extensionName = "BeaconCheckPointEvaluation";
}

int BeaconCheckPointEvaluation::OnUpdate()
{
    // The timeout is read on each update, so a changed configuration applies at once.
    FlagValidity(static_cast<double>(Singleton<LocationConfig>::Instance()->CHECKPOINT_TIMEOUT));
    return 0;
}

void BeaconCheckPointEvaluation::OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans)
{
    // Asked for on every scan rather than kept, unlike in the strategies, which hold the one from
    // initialize.
    ILocalizationTargetState* state = CurrentTargetState();
    if (scans.empty() || state == nullptr) {
        return;
    }
    std::vector<BeaconMarker>& markers = m_tracker.ScanMarkers();
    int floor = 0;
    if (!m_tracker.Match(state, scans, markers, floor)) {
        return;
    }
    // args refers to the tracker's own marker list, so what the filter removes through it is also
    // gone from markers below.
    BeaconLocalizationComputationArgs args(markers);
    classifyBeaconAndFilterByTag(&args);
    if (markers.empty()) {
        return;
    }
    // MatchBeacon left the scans sorted strongest first.
    LocalizationEventArgs fix;
    bool reset = false;
    // The strategies pass false for the fourth argument, because they leave the regions to the
    // switching extension.
    if (m_tracker.Position(state, markers, floor, true, scans.front().m_timestamp, fix, reset)) {
        SendLocalizationUpdatedEvent(fix);
    }
    m_tracker.ReturnPoints(fix);
}

void BeaconCheckPointEvaluation::classifyBeaconAndFilterByTag(BeaconLocalizationComputationArgs* args)
{
    std::vector<BeaconMarker>& markers = *args->m_markers;
    m_tracker.DecideByStrongest(CheckPoints(), markers, [this](BeaconLocalizationComputationArgs* alone, const BeaconMarker& strongest) {
        return updateCheckPoint(alone, strongest.m_x, strongest.m_y, strongest.m_floor);
    });
    if (!markers.empty()) {
        // Skipped when the filter left nothing, so the last decision goes on ageing towards the
        // timeout.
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
            // With algorithm and stable null, voted "12", location "A" and label "S" give
            // {"cp":"12_A","label":"S"}.
            state->setCheckPointResult(
                CheckPointResultText::Build(voted, nearest->Location, nullptr, nearest->EMarkLabelCode, nullptr));
        }
    }
    // Goes back through the lambda to DecideByStrongest, also when there was no candidate and no
    // text was written.
    return voted;
}

void BeaconCheckPointEvaluation::resetCheckPoint()
{
    if (m_tracker.m_vote != nullptr) {
        m_tracker.m_vote->clear();
    }
}

} // namespace tarvo
