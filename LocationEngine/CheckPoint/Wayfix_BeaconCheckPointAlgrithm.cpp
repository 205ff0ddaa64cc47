/*
 * Takes a scan through a fixed order of steps and leaves the parts that differ between strategies
 * to virtual hooks. RunScan matches scans to markers, lets ClassifyMarkers tag or filter them,
 * computes a fix and passes it through BeforeSending to the listeners. UpdateValidity and RunScan
 * share m_timedOut: the first raises it when the last decision has expired, the second answers
 * with OnReset at the next usable scan. Without a target state from initialize, both do nothing.
 */
#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointAlgrithm.h"

#include "LocationEngine/Wayfix_BeaconEvaluationBase.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "LocationEngine/Wayfix_TargetState.h"

namespace tarvo {

BeaconCheckPointAlgrithm::BeaconCheckPointAlgrithm(const char* name, int window) : m_name(name), m_tracker(window)
{
}

BeaconCheckPointAlgrithm::~BeaconCheckPointAlgrithm() = default;

void BeaconCheckPointAlgrithm::initialize(ILocalizationFramework* framework)
{
    m_framework = framework;
    // Fetched once and kept; the strategy does not ask the framework again when its current target
    // state changes.
    m_targetState = framework == nullptr ? nullptr : framework->GetCurrentTargetState();
}

int BeaconCheckPointAlgrithm::OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans)
{
    (void)scans;
    return 0;
}

void BeaconCheckPointAlgrithm::OnStart() {}

void BeaconCheckPointAlgrithm::OnUpdate() {}

void BeaconCheckPointAlgrithm::OnReset() {}

void BeaconCheckPointAlgrithm::OnStop() {}

void BeaconCheckPointAlgrithm::AddLocalizationEventsListener(ILocalizationEventsListener* listener)
{
    m_localizationListeners.push_back(listener);
}

void BeaconCheckPointAlgrithm::SendLocalizationUpdatedEvent(const LocalizationEventArgs& event)
{
    BeaconEvaluationBase::Deliver(m_localizationListeners, event);
}

bool BeaconCheckPointAlgrithm::ClassifyMarkers(BeaconLocalizationComputationArgs* args)
{
    (void)args;
    return true;
}

void BeaconCheckPointAlgrithm::BeforeSending(BeaconLocalizationComputationArgs* args, LocalizationEventArgs* fix)
{
    (void)args;
    (void)fix;
}

void BeaconCheckPointAlgrithm::AfterFilterReset(const BeaconMarker& strongest, const LocalizationEventArgs& fix)
{
    (void)strongest;
    (void)fix;
}

CheckPointManager* BeaconCheckPointAlgrithm::CheckPoints()
{
    // m_mapData stays null until a subclass sets it in OnStart, so there are no check points
    // before that.
    return m_mapData == nullptr ? nullptr : m_mapData->GetCheckPoints();
}

void BeaconCheckPointAlgrithm::UpdateValidity()
{
    if (m_targetState == nullptr) {
        return;
    }
    const double timeout = static_cast<double>(Singleton<LocationConfig>::Instance()->CHECKPOINT_TIMEOUT);
    if (m_tracker.Expired(timeout)) {
        m_targetState->SetLastCheckPointValid(false);
        // A later check that finds the decision unexpired does not lower this flag; it stays up
        // until RunScan has done the reset.
        m_timedOut = true;
    } else {
        m_targetState->SetLastCheckPointValid(true);
    }
}

int BeaconCheckPointAlgrithm::RunScan(std::vector<BeaconScanInfo>& scans)
{
    if (scans.empty() || m_targetState == nullptr) {
        return 0;
    }
    // The reset must come before Match and the vote, or this scan would join the expired history.
    // An empty scan has already returned above and leaves the reset pending.
    if (m_timedOut) {
        OnReset();
        m_timedOut = false;
    }
    // Read before Match, so it is the time of the first scan as delivered, whatever Match does to
    // their order.
    const long long t = scans.front().m_timestamp;
    std::vector<BeaconMarker>& markers = m_tracker.ScanMarkers();
    int floor = 0;
    if (!m_tracker.Match(m_targetState, scans, markers, floor)) {
        return 0;
    }
    BeaconLocalizationComputationArgs args(markers);
    if (!ClassifyMarkers(&args)) {
        return 0;
    }
    // The strategies leave the regions to the switching extension.
    LocalizationEventArgs fix;
    bool reset = false;
    const bool positioned = m_tracker.Position(m_targetState, markers, floor, false, t, fix, reset);
    // Depends on the filter jump and the EKF setting alone, so the hook can run even when no fix
    // is sent.
    if (reset && Singleton<LocationConfig>::Instance()->EKF) {
        AfterFilterReset(markers.front(), fix);
    }
    if (positioned) {
        // The hook gets the fix by pointer before any listener sees it, so a decision made there
        // precedes the event.
        BeforeSending(&args, &fix);
        SendLocalizationUpdatedEvent(fix);
    }
    // Comes after the listeners have used the fix, and runs also when Position produced none.
    m_tracker.ReturnPoints(fix);
    return 0;
}

} // namespace tarvo
