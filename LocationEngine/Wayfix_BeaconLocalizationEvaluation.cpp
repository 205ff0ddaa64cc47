/*
 * Turns a BLE scan into a fix: sightings are matched to beacons, a floor is chosen from the
 * markers, and the position is smoothed, filtered and handed to BuildFix before the listeners hear
 * of it. A scan without a match ends early and sends nothing. A position from the host skips that
 * chain and overwrites the state directly. Both routes share the target state with the steps of
 * the base class, so each carries on from where the last one left it.
 */
#include "LocationEngine/Wayfix_BeaconLocalizationEvaluation.h"

#include "LocationEngine/Wayfix_BeaconFixSteps.h"
#include "LocationEngine/Wayfix_FloorDetermine.h"
#include "LocationEngine/Wayfix_KalmanFilter.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "LocationEngine/Wayfix_TargetState.h"
#include "Utility/TarvoUtility_OS.h"
#include "Utility/TarvoUtility_Truncate.h"

namespace tarvo {

BeaconLocalizationEvaluation::BeaconLocalizationEvaluation() : m_floorDetermine(new ProbabilityFloorDetermine())
{
    m_extensionName = "BeaconLocalizationEvaluation";
}

BeaconLocalizationEvaluation::~BeaconLocalizationEvaluation()
{
    SafeDeleteSetNull(m_floorDetermine);
}

int BeaconLocalizationEvaluation::StepFixFloor(const Vector3<double>& position)
{
    return TruncateToInt32(position.z);
}

void BeaconLocalizationEvaluation::OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans)
{
    ILocalizationTargetState* state = CurrentTargetState();
    if (scans.empty() || state == nullptr) {
        return;
    }
    Vector3<double> previous = state->GetPosition();
    double far = 0.0;
    double near = 0.0;
    BeaconFixSteps::SmoothingFactors(state, far, near);

    std::vector<BeaconMarker>& markers = m_markers;
    markers.clear();
    markers.reserve(scans.size());
    LocalizationHelper::MatchBeacon(scans, markers, previous);
    if (markers.empty()) {
        return;
    }
    const int floor = m_floorDetermine->UpdateFloorEvaluation(markers, previous);

    // Only points at the member buffer, which the next scan clears and refills, so it must not be
    // kept beyond this call.
    BeaconLocalizationComputationArgs args(markers);
    bool unused = false;
    Vector3<double> candidate = UpdatePositionEvaluation(state, args, floor, far, near, unused);

    bool reset = false;
    // Starts as the chosen floor; only a filter reset replaces it, with the floor of the strongest
    // marker.
    int resetFloor = floor;
    Vector3<double> filtered = UpdateFilterEvaulation(state, candidate, args, reset, resetFloor);

    // MatchBeacon left the scans sorted strongest first.
    LocalizationEventArgs fix;
    // The fix lends the kept buffer for as long as the listeners look at it.
    fix.m_auxPoints.swap(m_auxPoints);
    fix.m_auxPoints.clear();
    // The fix takes the time of the strongest sighting, which need not be the latest one in the
    // batch.
    if (BeaconFixSteps::BuildFix(state, markers, floor, filtered, reset, resetFloor, scans.front().m_timestamp, fix)) {
        SendLocalizationUpdatedEvent(fix);
    }
    // Takes the buffer back whether or not a fix was sent; otherwise its grown capacity would be
    // freed together with fix.
    fix.m_auxPoints.swap(m_auxPoints);
}

Vector3<double> BeaconLocalizationEvaluation::UpdatePositionEvaluation(ILocalizationTargetState* state,
                                                                       const BeaconLocalizationComputationArgs& args,
                                                                       int floor, double far, double near,
                                                                       bool& unused)
{
    (void)unused;
    return BeaconFixSteps::Candidate(state, *args.m_markers, floor, far, near, BeaconFixSteps::LinearWeights, true);
}

Vector3<double> BeaconLocalizationEvaluation::UpdateFilterEvaulation(ILocalizationTargetState* state,
                                                                     Vector3<double>& candidate,
                                                                     const BeaconLocalizationComputationArgs& args,
                                                                     bool& reset, int& resetFloor)
{
    // The reset clock is TVO_TimeGetTime and not the sighting's timestamp. Filter subtracts the
    // state's reset time from it, so both have to come from the same clock.
    return BeaconFixSteps::Filter(state, candidate, *args.m_markers, TVO_TimeGetTime(), reset, resetFloor);
}

void BeaconLocalizationEvaluation::OnPositionDataUpdated(double x, double y, double z, double accuracy,
                                                         long long time)
{
    ILocalizationTargetState* state = CurrentTargetState();
    // Only a point with both coordinates 0 is refused; one zero coordinate is accepted.
    if ((x == 0.0 && y == 0.0) || state == nullptr) {
        return;
    }
    LocalizationEventArgs fix;
    fix.m_position = Vector3<double>(x, y, z);
    fix.m_floor = TruncateToInt32(z);
    fix.m_heading = state->GetHeading();
    fix.m_accuracy = TruncateToInt32(accuracy);
    fix.m_source = SourceBLEOrHost;
    fix.m_eventType = EventTypeFixAfterReset;
    fix.m_time = static_cast<double>(time);

    // The state and the filter are brought up to date before the event goes out, so a listener
    // that reads them meets the new position.
    state->SetLastLocationTime(time);
    state->SetPosition(x, y, z);
    // Without the restart, the next filtered scan would be drawn back toward the track from before
    // the host's position.
    if (Singleton<LocationConfig>::Instance()->EKF) {
        Singleton<KalmanFilter>::Ptr()->Reset(x, y);
    }
    SendLocalizationUpdatedEvent(fix);
}

} // namespace tarvo
