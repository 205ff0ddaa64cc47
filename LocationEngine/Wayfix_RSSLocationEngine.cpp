/*
 * Turns beacon scans, headings and steps into reported positions. For a scan, the engine gets a
 * floor from its detector, hands it to the fusion core inside the facade, and feeds the core the
 * position its own matcher finds, if that is usable. Headings and steps go straight to the core.
 * Once an input has reached the core, cjb copies the trace position into the output fields, which
 * the scan and step paths then report. init has to run first, because the facade, detector,
 * matcher and configurations are null until then; loadJSONBuildingRSS supplies the survey data
 * afterwards.
 */
#include "LocationEngine/Wayfix_RSSLocationEngine.h"

#include <cmath>

#include "LocationEngine/Wayfix_DebugTrace.h"
#include "LocationEngine/Wayfix_LocalizationHelper.h"
#include "Utility/TarvoUtility_OS.h"
#include "Utility/TarvoUtility_Object.h"
#include "Utility/TarvoUtility_Truncate.h"

namespace tarvo {

RSSLocationAPI::RSSLocationAPI()
    : m_core(nullptr), m_floorDetermine(new RSSBuildingFloorDetermine()), m_matcher(new RSSLocationDetermine())
{
    // Built in the body because m_core is declared before m_matcher: in the initializer list it
    // would be constructed first and receive a matcher pointer that is not set yet.
    m_core = new RSSLocationCore(m_matcher);
}

RSSLocationAPI::~RSSLocationAPI()
{
    // The fusion points at the matcher: it goes first.
    SafeDeleteSetNull(m_core);
    SafeDeleteSetNull(m_matcher);
    SafeDeleteSetNull(m_floorDetermine);
}

void RSSLocationAPI::ri(std::vector<BeaconScanInfo>& scans, RSSLocationEngine* engine)
{
    (void)engine;
    // Without a listener the match is not run at all, so the matcher's state does not advance
    // either.
    if (m_listener == nullptr) {
        return;
    }
    RSSBtleInfo info = m_matcher->checkInScanResultAndProcess(scans, m_core);
    m_listener->onRSSUpdate(&info);
}

void RSSLocationAPI::bf(std::vector<BeaconScanInfo>& scans)
{
    if (!m_floorDetermine->isInThisBuilding(scans)) {
        return;
    }
    RSSFloorDetermineResult result;
    m_floorDetermine->getFloor(scans, result);
    if (m_reportFloor) {
        result.m_floor = 1;
    }
    if (m_listener != nullptr) {
        m_listener->onFloorDetermine(&result);
    }
}

RSSLocationEngine::RSSLocationEngine(RSSLocationDetermine* matcher) : m_gpsOffset(0.0, 0.0, 0.0)
{
    (void)matcher;
}

RSSLocationEngine::~RSSLocationEngine()
{
    SafeDeleteSetNull(m_api);
    SafeDeleteSetNull(m_floorDetermine);
    SafeDeleteSetNull(m_matcher);
    SafeDeleteSetNull(m_config);
    SafeDeleteSetNull(m_defaultConfig);
}

void RSSLocationEngine::init()
{
    // A second init replaces the objects of the first.
    SafeDeleteSetNull(m_api);
    // The facade has to exist before clean() and setDefaultParameters(), which both call through
    // it. The new matcher starts without a data set, so loadJSONBuildingRSS is needed again after
    // a repeated init.
    m_api = new RSSLocationAPI();
    clean();
    m_headingOffset = 0.0;
    SafeDeleteSetNull(m_floorDetermine);
    m_floorDetermine = new RSSBuildingFloorDetermine();
    m_floorDetermine->init();
    SafeDeleteSetNull(m_defaultConfig);
    m_defaultConfig = new RSSLocationConfig();
    SafeDeleteSetNull(m_matcher);
    m_matcher = new RSSLocationDetermine();
    SafeDeleteSetNull(m_config);
    m_config = new RSSLocationConfig();
    setDefaultParameters(nullptr);
    m_floorSwitching = true;
    m_ownX = 0.0;
    m_ownY = 0.0;
}

void RSSLocationEngine::setDefaultParameters(RSSLocationConfig* config)
{
    if (config != nullptr) {
        m_defaultConfig->m_param1 = config->m_param1;
        m_defaultConfig->m_param2 = config->m_param2;
        m_defaultConfig->m_param3 = config->m_param3;
    } else {
        m_defaultConfig->m_param1 = -100;
        m_defaultConfig->m_param2 = 2.0f;
        m_defaultConfig->m_param3 = 3.0f;
    }
    setParameters(config);
}

void RSSLocationEngine::setParameters(RSSLocationConfig* config)
{
    // Nothing reads a configuration passed in beyond the defaults it set.
    (void)config;
    setToDefaultParameters(m_config);
    m_headingOffset = static_cast<double>(m_config->m_headingOffset);
    m_api->sp(m_config);
}

void RSSLocationEngine::setToDefaultParameters(RSSLocationConfig* config)
{
    if (config == nullptr) {
        return;
    }
    *config = RSSLocationConfig();
    // The whole record was just reset, so only these three values survive from the defaults. A
    // heading offset or floor flag set through GetConfig() is lost at the next setParameters().
    config->m_param1 = m_defaultConfig->m_param1;
    config->m_param2 = m_defaultConfig->m_param2;
    config->m_param3 = m_defaultConfig->m_param3;
}

void RSSLocationEngine::loadJSONBuildingRSS(BTRssData* data)
{
    // The pointer is shared with the detector and the matcher and not owned, so the data must
    // outlive their use of it.
    m_data = data;
    m_floorDetermine->setDataBase(data);
    m_matcher->setDataBase(data);
    m_floorScoreCount = 0;
    m_api->lr();
}

int RSSLocationEngine::checkInScanResult(std::vector<BeaconScanInfo>& scans)
{
    handlePathBearing();
    if (scans.empty()) {
        return 0;
    }
    RSSFloorDetermineResult result;
    if (!m_floorDetermine->getFloor(scans, result)) {
        return 0;
    }
    const double t = static_cast<double>(scans.front().m_timestamp);
    m_floorScoreCount = static_cast<int32_t>(result.m_floorScores.size());

    if (result.m_floor != -1 && !(m_ownX == 0.0 && m_config->m_floorNeedsOwnFix)) {
        // With an own fix, a floor is applied at most once per hold time: after one at 10000 ms,
        // the next is taken from 15000 ms on. Without an own fix each detected floor is applied at
        // once.
        if (m_ownX == 0.0 || t - m_lastFloorTime >= s_floorHoldTime) {
            m_lastFloorTime = t;
            setFloor(result.m_floor);
            m_lastAppliedFloor = result.m_floor;
        }
    }
    if ((m_ownX == 0.0 || t - m_lastFloorTime >= s_floorHoldTime) && !m_lock) {
        // The matcher picks its candidates from the fusion's floor, so this must be set before
        // matching.
        m_api->GetCore()->m_floor = m_floor;
        checkInFingerPrints(scans);
    }
    return 0;
}

void RSSLocationEngine::setFloor(int floor)
{
    if (!m_floorSwitching) {
        return;
    }
    // Compared before m_floor is overwritten. The fusion restarts around the own fix on a real
    // change only; repeating the current floor leaves it alone.
    if (m_ownX != 0.0 && floor != m_floor) {
        floorChangeProcedure(m_ownX, m_ownY, 0.5);
    }
    m_floor = floor;
}

void RSSLocationEngine::checkInFingerPrints(std::vector<BeaconScanInfo>& scans)
{
    const int floor = m_floor;
    // Relies on the caller having rejected an empty scan list.
    const double t = static_cast<double>(scans.front().m_timestamp);
    RSSLocationCore* core = m_api->GetCore();
    RSSBtleInfo measurement = m_matcher->checkInScanResultAndProcess(scans, core);
    const double delay = LocalizationHelper::getNow() - t;
    m_api->la(measurement.m_alongWay, measurement.m_wayBearing);
    // Cleaned before the measurement is fed in, so that a restarted fusion can begin from this
    // very position.
    if (measurement.m_reset) {
        clean();
    }
    measurement.m_delay = TruncateToInt32(delay);
    // A coordinate of 0 counts as no position. The floors differ when setFloor refused the
    // detected floor or onDataUpdate changed m_floor since; the position is then dropped rather
    // than fused on another floor.
    if (measurement.m_accuracy > s_maxUsableAccuracy || measurement.m_x == 0.0 || measurement.m_y == 0.0 ||
        m_lastAppliedFloor != floor) {
        return;
    }
    RSSCheckInScanResultArgs args;
    args.m_floor = floor;
    args.m_btle = measurement;
    args.m_time = t;
    m_api->ls(args);
    cjb();
    if (m_receiver != nullptr) {
        DebugTracePosition("checkInFingerPrints lon=%lf , lat=%lf direction=%lf", core->m_outputX, core->m_outputY,
                           m_heading);
        Report(core->m_outputX, core->m_outputY, TVO_TimeGetTime());
    }
}

void RSSLocationEngine::checkInDirection(double heading)
{
    if (!std::isfinite(heading)) {
        return;
    }
    // The raw heading is kept for reports; the configured offset goes to the fusion alone.
    m_heading = heading;
    m_api->ld(heading + 0.0001 + m_headingOffset);
    cjb();
}

void RSSLocationEngine::checkInOneTraceStep(double time)
{
    m_api->lt();
    cjb();
    if (m_receiver != nullptr) {
        RSSLocationCore* core = m_api->GetCore();
        Report(core->m_outputX, core->m_outputY, time);
    }
}

void RSSLocationEngine::cjb()
{
    RSSLocationCore* core = m_api->GetCore();
    // While the trace has no position, marked by a 0 coordinate, the previous output stays in
    // place.
    if (core->m_traceLongitude != 0.0 && core->m_traceLatitude != 0.0) {
        core->m_outputX = core->m_traceLongitude;
        core->m_outputY = core->m_traceLatitude;
    }
}

void RSSLocationEngine::Report(double x, double y, double time)
{
    RSSLocalizationResult result;
    result.m_x = x;
    result.m_y = y;
    result.m_floor = m_floor;
    result.m_heading = m_heading;
    result.m_time = time;
    m_receiver->onRSSLocalizationSucceed(result);
}

void RSSLocationEngine::onDataUpdate(RSSLocationResultArgs* args)
{
    if (args == nullptr || args->m_x == 0.0 || args->m_y == 0.0) {
        return;
    }
    m_floor = args->m_floor;
    // From here on m_ownX is non-zero, which turns on the floor hold time and the fusion restart
    // in setFloor. A set m_lock stops fingerprint matching until a later update clears it.
    m_ownX = args->m_x;
    m_ownY = args->m_y;
    m_heading = args->m_heading;
    m_lock = args->m_lock;
    if (m_receiver != nullptr) {
        Report(m_ownX, m_ownY, TVO_TimeGetTime());
    }
}

BTRssLocationInfo RSSLocationEngine::getLocation() const
{
    BTRssLocationInfo info;
    info.m_x = m_ownX;
    info.m_y = m_ownY;
    info.m_heading = m_heading;
    info.m_floor = m_floor;
    return info;
}

void RSSLocationEngine::updateGPS(Vector3<double>& position, double time)
{
    RSSGpsResult gps;
    gps.m_x = position.x + m_gpsOffset.x;
    gps.m_y = position.y + m_gpsOffset.y;
    gps.m_time = time;
    m_api->gp(&gps);
}

// Smallest angle between two bearings, 0 to 180 degrees, for inputs from -540 to 540, since each
// is shifted by one turn at most. For 350 and 10, a becomes -10 and the result is 20; for -170 and
// 170 the raw 340 folds to 20.
double RSSLocationEngine::bearingDiff(double a, double b)
{
    if (a > 180.0) {
        a -= 360.0;
    } else if (a < -180.0) {
        a += 360.0;
    }
    if (b > 180.0) {
        b -= 360.0;
    } else if (b < -180.0) {
        b += 360.0;
    }
    double diff = std::fabs(a - b);
    if (diff > 180.0) {
        diff = 360.0 - diff;
    }
    return diff;
}

void RSSLocationEngine::handlePathBearing()
{
    if (LocalizationHelper::getNow() - static_cast<double>(m_pathBearingTime) > 1000.0) {
        m_api->lan(m_pathBearing);
    } else {
        m_api->lan(0.0);
    }
}

} // namespace tarvo
