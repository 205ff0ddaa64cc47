/*
 * Decides the check point from the strongest beacon before a fix is computed, so that positioning
 * uses only the markers left by that decision. ClassifyMarkers starts the decision, and the
 * tracker calls back into updateCheckPoint to vote. The outcome is kept in three strings between
 * scans, because a scan can leave markers without bringing a new vote, and the result text is
 * rebuilt from them. OnReset clears the strings together with the tracker.
 */
#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointAlgrithmRssiResetPrioirty.h"

#include "LocationEngine/CheckPoint/Wayfix_CheckPointResultText.h"
#include "LocationEngine/CheckPoint/Wayfix_DistanceCheckPointEntity.h"
#include "LocationEngine/Wayfix_CheckPoint.h"
#include "LocationEngine/Wayfix_FloorDetermine.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "LocationEngine/Wayfix_TargetState.h"
#include "Utility/TarvoUtility_StringHelper.h"

namespace tarvo {

namespace {

const int kVoteWindow = 20;

// Four hexadecimal digits at start as a decimal number; a short identifier
// gives what is there.
std::string DecimalOfHex(const std::string& identifier, size_t start)
{
    // The bounds check keeps substr from throwing when start lies beyond the end; substr itself
    // shortens the piece when fewer than four digits remain.
    const std::string digits = start < identifier.size() ? identifier.substr(start, 4) : std::string();
    return StringHelper::FromInt32(StringHelper::ToInt32X(digits.c_str()));
}

} // namespace

BeaconCheckPointAlgrithmRssiResetPrioirty::BeaconCheckPointAlgrithmRssiResetPrioirty()
    : BeaconCheckPointAlgrithm("ble_cp", kVoteWindow)
{
}

BeaconCheckPointAlgrithmRssiResetPrioirty::~BeaconCheckPointAlgrithmRssiResetPrioirty()
{
    m_currentCheckPoint.clear();
    m_currentLocation.clear();
    m_stableLabel.clear();
}

int BeaconCheckPointAlgrithmRssiResetPrioirty::OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans)
{
    return RunScan(scans);
}

void BeaconCheckPointAlgrithmRssiResetPrioirty::OnStart()
{
    // Neither this nor the inherited OnStop clears anything, so vote and strings outlast a switch
    // to another strategy until a timeout brings OnReset.
    m_mapData = Singleton<MapData>::Ptr();
}

void BeaconCheckPointAlgrithmRssiResetPrioirty::OnUpdate()
{
    UpdateValidity();
}

void BeaconCheckPointAlgrithmRssiResetPrioirty::OnReset()
{
    m_tracker.Clear();
    m_currentCheckPoint.clear();
    m_currentLocation.clear();
    m_stableLabel.clear();
}

bool BeaconCheckPointAlgrithmRssiResetPrioirty::ClassifyMarkers(BeaconLocalizationComputationArgs* args)
{
    classifyBeaconAndFilterByTag(args);
    // False stops RunScan before positioning, which therefore never sees an empty marker list
    // here.
    return !args->m_markers->empty();
}

std::string BeaconCheckPointAlgrithmRssiResetPrioirty::LabelOf(const std::string& identifier)
{
    // For "0001000A0014" the digits at 4 are "000A" and those at 8 are "0014", giving "10#20".
    return DecimalOfHex(identifier, 4) + "#" + DecimalOfHex(identifier, 8);
}

void BeaconCheckPointAlgrithmRssiResetPrioirty::classifyBeaconAndFilterByTag(BeaconLocalizationComputationArgs* args)
{
    std::vector<BeaconMarker>& markers = *args->m_markers;
    // Works on the list in place and may leave it empty, hence the check that follows.
    m_tracker.DecideByStrongest(CheckPoints(), markers, [this](BeaconLocalizationComputationArgs* alone, const BeaconMarker& strongest) {
        return updateCheckPoint(alone, strongest.m_x, strongest.m_y, strongest.m_floor);
    });
    if (markers.empty()) {
        return;
    }
    if (m_targetState != nullptr) {
        // Written on each scan that keeps markers, since the front beacon's label can change
        // without a new vote. Check point "12", location "A", label "10#20" and stable label "S"
        // give {"cp":"12_A","algr":"ble_cp","label":"10#20","stable":"S"}.
        m_targetState->setCheckPointResult(CheckPointResultText::Build(
            m_currentCheckPoint, m_currentLocation, "ble_cp", LabelOf(markers.front().m_id), &m_stableLabel));
    }
    // Reached only with markers left, so scans that lose them all do not renew the decision's age.
    m_tracker.Touch();
}

std::string BeaconCheckPointAlgrithmRssiResetPrioirty::updateCheckPoint(BeaconLocalizationComputationArgs* args,
                                                                        double x, double y, int floor)
{
    std::string voted;
    const CheckPoint* nearest = nullptr;
    // On false nearest must not be used, and the three strings keep their earlier values.
    if (m_tracker.VoteNearestOnFloor(CheckPoints(), *args->m_markers, x, y, floor, voted, nearest)) {
        m_currentCheckPoint = voted;
        // The vote spans several scans, so its winner can differ from the check point nearest now.
        // The location is taken over only when both agree, while the stable label below follows
        // the nearest one regardless.
        if (nearest->WorkPosition == voted) {
            m_currentLocation = nearest->Location;
        }
        m_stableLabel = nearest->EMarkLabelCode;
    }
    return voted;
}

} // namespace tarvo
