/*
 * Switches between two owned check-point strategies and relays their fixes. Each scan takes the
 * wanted name from LOCATION_ALGORITHM, performs the switch if needed and hands the scan to the
 * current strategy, which reports its fix back through OnLocalizationUpdated. There, entering
 * another region copies that region's settings into the shared configuration and so chooses the
 * strategy for the next scan. Initialize needs the framework in place, because each strategy takes
 * it, and its target state, at that point.
 */
#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointEvaluationComplex.h"

#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointAlgrithmPositionResetPrioirty.h"
#include "LocationEngine/CheckPoint/Wayfix_BeaconCheckPointAlgrithmRssiResetPrioirty.h"
#include "LocationEngine/Wayfix_DebugTrace.h"
#include "LocationEngine/Wayfix_Geofence.h"
#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "LocationEngine/Wayfix_TargetState.h"
#include "Utility/TarvoUtility_Truncate.h"

namespace tarvo {

BeaconCheckPointEvaluationComplex::BeaconCheckPointEvaluationComplex()
{
    m_extensionName = "BeaconCheckPointEvaluationComplex";
}

BeaconCheckPointEvaluationComplex::~BeaconCheckPointEvaluationComplex()
{
    FreeAlgrithms();
    m_localizationListeners.clear();
}

void BeaconCheckPointEvaluationComplex::FreeAlgrithms()
{
    // m_current points to one of the objects deleted below, so it is dropped first and cannot
    // dangle.
    m_current = nullptr;
    for (auto& entry : m_algrithms) {
        SafeDeleteSetNull(entry.second);
    }
    m_algrithms.clear();
}

int BeaconCheckPointEvaluationComplex::Initialize()
{
    // A second Initialize replaces the strategies instead of leaking them.
    FreeAlgrithms();
    BeaconCheckPointAlgrithm* created[] = {new BeaconCheckPointAlgrithmRssiResetPrioirty(),
                                           new BeaconCheckPointAlgrithmPositionResetPrioirty()};
    for (BeaconCheckPointAlgrithm* algrithm : created) {
        algrithm->initialize(m_framework);
        algrithm->AddLocalizationEventsListener(this);
        // Filed under the strategy's own name, "ble_cp" or "ble_cp_tri", which is what
        // LOCATION_ALGORITHM is compared with.
        m_algrithms[algrithm->GetName()] = algrithm;
    }
    // Only records the request. No strategy is current until the first scan, and OnUpdate does
    // nothing until then.
    StartBeaconAlgrithm(Singleton<LocationConfig>::Instance()->LOCATION_ALGORITHM.c_str());
    return 0;
}

int BeaconCheckPointEvaluationComplex::OnUpdate()
{
    if (m_current != nullptr) {
        m_current->OnUpdate();
    }
    return 0;
}

BeaconCheckPointAlgrithm* BeaconCheckPointEvaluationComplex::Algrithm(const std::string& name)
{
    std::map<std::string, BeaconCheckPointAlgrithm*>::iterator found = m_algrithms.find(name);
    // Uses find because operator[] would file a null entry under an unknown name.
    return found == m_algrithms.end() ? nullptr : found->second;
}

void BeaconCheckPointEvaluationComplex::StartBeaconAlgrithm(const char* name)
{
    // Keeps a copy, so the caller's string may change afterwards; null counts as an empty name.
    m_requested = name == nullptr ? "" : name;
}

void BeaconCheckPointEvaluationComplex::StartBeaconAlgrithmImpl()
{
    const std::string current = m_current == nullptr ? std::string() : m_current->GetName();
    if (m_requested == current) {
        return;
    }
    DebugTrace("currentAlgrithmName:%s", m_requested.c_str());
    BeaconCheckPointAlgrithm* found = Algrithm(m_requested);
    // The old strategy stops before the new one starts. An unknown name finds nothing and leaves
    // the running one in place: with "ble_cp" running, a request for "abc" is set back to "ble_cp"
    // below. With none running, the request stays as it is.
    if (found != nullptr && found != m_current) {
        if (m_current != nullptr) {
            m_current->OnStop();
        }
        m_current = found;
        m_current->OnStart();
    }
    // A name that is not filed is dropped once a strategy runs.
    if (m_current != nullptr) {
        m_requested = m_current->GetName();
    }
}

void BeaconCheckPointEvaluationComplex::OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans)
{
    // Read again on every scan, so a changed configuration takes effect here and replaces any
    // earlier request.
    StartBeaconAlgrithm(Singleton<LocationConfig>::Instance()->LOCATION_ALGORITHM.c_str());
    StartBeaconAlgrithmImpl();
    if (m_current != nullptr) {
        m_current->OnBLEScanUpdated(scans);
    }
}

void BeaconCheckPointEvaluationComplex::OnLocalizationUpdated(const LocalizationEventArgs& fix)
{
    ILocalizationTargetState* state = CurrentTargetState();
    if (state == nullptr) {
        return;
    }
    // The strategy has just stored the fix in the state.
    const Vector3<double> position = state->GetPosition();
    LocationConfig* config = Singleton<LocationConfig>::Instance();
    GeofenceBuildingObject* regions = Singleton<MapData>::Ptr()->GetRegions();
    // An x or y of exactly zero counts as no position. In that case, or with geofencing off or no
    // regions loaded, the fix skips the region check and is passed on.
    if (position.x != 0.0 && position.y != 0.0 && config->HASGEOFENCE && regions != nullptr) {
        Geofence* region = regions->GetGeofencesByPoint(position.x, position.y, TruncateToInt32(position.z));
        if (region == nullptr) {
            // Outside every region the listeners hear nothing, and the last region and its
            // configuration stay in force.
            return;
        }
        // Only a change of region copies settings. The copy must precede reading
        // LOCATION_ALGORITHM, or the old region's name would be requested. The strategy is still
        // inside its RunScan here, so the switch is only requested; doing it now would stop that
        // strategy in the middle of its scan.
        if (region != state->GetGeofence()) {
            config->CopyFrom(region->m_config);
            state->SetGeofence(region);
            StartBeaconAlgrithm(config->LOCATION_ALGORITHM.c_str());
        }
    }
    SendLocalizationUpdatedEvent(fix);
}

} // namespace tarvo
