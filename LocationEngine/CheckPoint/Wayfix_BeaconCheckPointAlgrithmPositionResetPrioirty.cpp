/*
 * Decides the check point from the computed fix instead of from a single beacon. The base's
 * RunScan drives it: markers are only tagged before positioning, and the vote is cast in
 * BeforeSending, once the fix exists. The vote history lives in m_tracker and is cleared on stop,
 * on expiry and at the first usable scan after a start. OnStart has to run before scans, because
 * it supplies the map data that CheckPoints() reads.
 */
#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointAlgrithmPositionResetPrioirty.h"

#include "LocationEngine/CheckPoint/Wayfix_DistanceCheckPointEntity.h"
#include "LocationEngine/Wayfix_DebugTrace.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "LocationEngine/Wayfix_TargetState.h"

namespace tarvo {

namespace {
const int kVoteWindow = 7;
} // namespace

BeaconCheckPointAlgrithmPositionResetPrioirty::BeaconCheckPointAlgrithmPositionResetPrioirty()
    : BeaconCheckPointAlgrithm("ble_cp_tri", kVoteWindow)
{
}

int BeaconCheckPointAlgrithmPositionResetPrioirty::OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans)
{
    return RunScan(scans);
}

void BeaconCheckPointAlgrithmPositionResetPrioirty::OnStart()
{
    // Raising m_timedOut below clears nothing yet; RunScan calls OnReset when the next non-empty
    // scan arrives.
    m_mapData = Singleton<MapData>::Ptr();
    // Every period of service starts with an empty vote.
    m_timedOut = true;
}

void BeaconCheckPointAlgrithmPositionResetPrioirty::OnUpdate()
{
    UpdateValidity();
}

void BeaconCheckPointAlgrithmPositionResetPrioirty::OnReset()
{
    // This class adds no fields of its own, so clearing the tracker is the whole reset.
    m_tracker.Clear();
}

void BeaconCheckPointAlgrithmPositionResetPrioirty::OnStop()
{
    OnReset();
}

bool BeaconCheckPointAlgrithmPositionResetPrioirty::ClassifyMarkers(BeaconLocalizationComputationArgs* args)
{
    classifyBeacon(args);
    // Tagging removes no marker, so the scan goes on to positioning in every case.
    return true;
}

void BeaconCheckPointAlgrithmPositionResetPrioirty::classifyBeacon(BeaconLocalizationComputationArgs* args)
{
    DistanceCheckPointEntity::TagMarkers(CheckPoints(), *args->m_markers);
}

void BeaconCheckPointAlgrithmPositionResetPrioirty::BeforeSending(BeaconLocalizationComputationArgs* args,
                                                                  LocalizationEventArgs* fix)
{
    // RunScan gets here only when Position succeeded; a scan without a fix casts no vote.
    updateCheckPoint(args, fix);
}

void BeaconCheckPointAlgrithmPositionResetPrioirty::updateCheckPoint(BeaconLocalizationComputationArgs* args,
                                                                     LocalizationEventArgs* fix)
{
    if (m_targetState != nullptr) {
        m_tracker.VoteFromFix(CheckPoints(), *args->m_markers, *fix, m_targetState, "ble_cp_tri");
    }
}

void BeaconCheckPointAlgrithmPositionResetPrioirty::AfterFilterReset(const BeaconMarker& strongest,
                                                                     const LocalizationEventArgs& fix)
{
    // The first two coordinates are the beacon's, while the third is the z of the fix.
    DebugTracePosition("check point filter reset:%lf,%lf,%lf rssi:%d", strongest.m_x, strongest.m_y,
                       fix.m_position.z, strongest.m_rssi);
}

} // namespace tarvo
