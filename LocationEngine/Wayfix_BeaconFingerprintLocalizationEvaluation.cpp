/*
 * Feeds BLE sightings, headings and steps to the fingerprint engine and turns what the engine
 * reports into fixes for the listeners. Launch gives the matcher and the engine the same data set;
 * while the matcher has none, scans are dropped, but headings and steps still reach the engine.
 * Results come back through onRSSLocalizationSucceed, because the constructor registers this
 * object as the engine's receiver.
 */
#include "LocationEngine/Wayfix_BeaconFingerprintLocalizationEvaluation.h"

#include <algorithm>
#include <utility>

#include "LocationEngine/Wayfix_DebugTrace.h"
#include "LocationEngine/Wayfix_FingerprintDataSet.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "Utility/TarvoUtility_Object.h"

namespace tarvo {

BeaconFingerprintLocalizationEvaluation::BeaconFingerprintLocalizationEvaluation()
    : m_matcher(new RSSLocationDetermine()), m_engine(nullptr)
{
    m_extensionName = "BeaconLocalizationEvaluation";
    m_engine = new RSSLocationEngine(m_matcher);
    m_engine->init();
    m_engine->SetResultReceiver(this);
}

BeaconFingerprintLocalizationEvaluation::~BeaconFingerprintLocalizationEvaluation()
{
    // The framework may go with this evaluation: the map must not keep it.
    Singleton<MapData>::Ptr()->DetachFramework(m_framework);
    // The engine was handed the matcher's pointer when it was built, so it is deleted first and
    // its destructor cannot meet a freed matcher.
    SafeDeleteSetNull(m_engine);
    SafeDeleteSetNull(m_matcher);
}

int BeaconFingerprintLocalizationEvaluation::Initialize()
{
    return 0;
}

MapData* BeaconFingerprintLocalizationEvaluation::SharedMapData()
{
    // The map data drops the state's pointers into regions it replaces or deletes.
    return MapData::SharedFor(m_framework);
}

int BeaconFingerprintLocalizationEvaluation::Launch(IConfigOptions* options)
{
    MapData* map = SharedMapData();
    const int result = map->Launch(options);
    // Asked for after map->Launch so that it reflects that launch. It is handed on whatever the
    // result code says; the code itself is only returned to the caller.
    BTRssData* data = map->GetFingerprintData();
    m_matcher->setDataBase(data);
    m_engine->loadJSONBuildingRSS(data);
    return result;
}

int BeaconFingerprintLocalizationEvaluation::Shutdown()
{
    return SharedMapData()->Shutdown();
}

int BeaconFingerprintLocalizationEvaluation::Finalize()
{
    return SharedMapData()->Finalize();
}

void BeaconFingerprintLocalizationEvaluation::OnBLEScanUpdated(std::vector<BeaconScanInfo>& scans)
{
    BTRssData* data = m_matcher->getDataBase();
    if (data == nullptr || scans.empty()) {
        return;
    }
    // Compacts the vector in place: kept is the next free slot and never passes i. With sightings
    // A, B, C of which only B is unknown, C moves from index 2 to 1 and the vector is cut to two.
    size_t kept = 0;
    for (size_t i = 0; i < scans.size(); ++i) {
        int floorIndex = -9999;
        if (!data->isBeaconValidate(scans[i].m_beaconId, floorIndex)) {
            continue;
        }
        DebugTracePosition("OnBLEScanUpdated , fid:%s", scans[i].m_beaconId.c_str());
        scans[i].m_fingerprintIndex = floorIndex;
        // While nothing has been dropped the slots are equal, and moving an element onto itself
        // could lose its contents.
        if (kept != i) {
            scans[kept] = std::move(scans[i]);
        }
        ++kept;
    }
    scans.resize(kept);
    if (scans.empty()) {
        return;
    }
    // Stable, so equally strong sightings keep their order: -60, -55, -60 becomes -55 followed by
    // the two -60s as they came.
    std::stable_sort(scans.begin(), scans.end(),
                     [](const BeaconScanInfo& a, const BeaconScanInfo& b) { return a.m_rssi > b.m_rssi; });
    m_engine->checkInScanResult(scans);
}

void BeaconFingerprintLocalizationEvaluation::OnOrientationUpdated(std::vector<OrientationScanInfo>& samples)
{
    if (samples.empty()) {
        return;
    }
    // Only the first sample of the batch counts; the others are ignored.
    m_engine->checkInDirection(static_cast<double>(samples.front().m_values.x));
}

void BeaconFingerprintLocalizationEvaluation::OnStepsDetected(float heading, double time)
{
    // The heading goes in first, so that the engine already has this step's direction when it is
    // told of the step.
    m_engine->checkInDirection(static_cast<double>(heading));
    m_engine->checkInOneTraceStep(time);
}

void BeaconFingerprintLocalizationEvaluation::onRSSLocalizationSucceed(RSSLocalizationResult& result)
{
    LocalizationEventArgs fix;
    fix.m_position = Vector3<double>(result.m_x, result.m_y, static_cast<double>(result.m_floor));
    fix.m_heading = static_cast<float>(result.m_heading);
    fix.m_source = SourceBLEOrHost;
    fix.m_eventType = EventTypeFixAfterReset;
    fix.m_time = result.m_time;
    SendLocalizationUpdatedEvent(fix);
}

void BeaconFingerprintLocalizationEvaluation::AddLocalizationEventsListener(ILocalizationEventsListener* listener)
{
    m_localizationListeners.push_back(listener);
}

void BeaconFingerprintLocalizationEvaluation::SendLocalizationUpdatedEvent(const LocalizationEventArgs& event)
{
    for (ILocalizationEventsListener* listener : m_localizationListeners) {
        if (listener != nullptr) {
            listener->OnLocalizationUpdated(event);
        }
    }
}

} // namespace tarvo
