/*
 * Handles BLE scans for the extension that decides the check point from the fix. A scan first
 * withdraws an expired result, then matches and tags markers and computes a fix; only a successful
 * fix leads to a vote and an event. The tracker holds the age of the decision, which both the
 * scans and OnUpdate test.
 */
#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointEvaluationTri.h"

#include "LocationEngine/CheckPoint/Wayfix_DistanceCheckPointEntity.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "LocationEngine/Wayfix_TargetState.h"

namespace tarvo {

namespace {
const int kVoteWindow = 7;
// Shared by the validity flag and the withdrawal of the result text, so both use the same limit;
// CHECKPOINT_TIMEOUT plays no part here.
const double kDecisionLifetime = 30000.0;  // ms
} // namespace

BeaconCheckPointEvaluationTri::BeaconCheckPointEvaluationTri() : CheckPointEvaluationBase(kVoteWindow)
{
    m_extensionName = "BeaconCheckPointEvaluationTri";
}

int BeaconCheckPointEvaluationTri::OnUpdate()
{
    FlagValidity(kDecisionLifetime);
    return 0;
}

void BeaconCheckPointEvaluationTri::OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans)
{
    ILocalizationTargetState* state = CurrentTargetState();
    if (state == nullptr) {
        return;
    }
    // A stale decision is withdrawn by every scan, also an empty one.
    if (m_tracker.Expired(kDecisionLifetime)) {
        state->setCheckPointResult("");
    }
    if (scans.empty()) {
        return;
    }
    std::vector<BeaconMarker>& markers = m_tracker.ScanMarkers();
    int floor = 0;
    if (!m_tracker.Match(state, scans, markers, floor)) {
        return;
    }
    BeaconLocalizationComputationArgs args(markers);
    // Removes no markers, so no check for an emptied list is needed before positioning.
    classifyBeacon(&args);
    // MatchBeacon left the scans sorted strongest first.
    LocalizationEventArgs fix;
    bool reset = false;
    if (m_tracker.Position(state, markers, floor, true, scans.front().m_timestamp, fix, reset)) {
        // Voting comes first, so the decision is made before the listeners receive the fix.
        updateCheckPoint(&args, &fix);
        SendLocalizationUpdatedEvent(fix);
    }
    m_tracker.ReturnPoints(fix);
}

void BeaconCheckPointEvaluationTri::classifyBeacon(BeaconLocalizationComputationArgs* args)
{
    DistanceCheckPointEntity::TagMarkers(CheckPoints(), *args->m_markers);
}

void BeaconCheckPointEvaluationTri::updateCheckPoint(BeaconLocalizationComputationArgs* args,
                                                     LocalizationEventArgs* fix)
{
    ILocalizationTargetState* state = CurrentTargetState();
    if (state != nullptr) {
        m_tracker.VoteFromFix(CheckPoints(), *args->m_markers, *fix, state, nullptr);
    }
}

} // namespace tarvo
