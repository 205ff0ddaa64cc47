#ifndef WAYFIX_RSSLOCATIONENGINE_H
#define WAYFIX_RSSLOCATIONENGINE_H

#include <cstdint>
#include <vector>

#include "LocationEngine/Wayfix_RSSBuildingFloorDetermine.h"
#include "LocationEngine/Wayfix_RSSLocationCore.h"
#include "LocationEngine/Wayfix_RSSLocationDetermine.h"
#include "LocationEngine/Wayfix_ScanInfo.h"
#include "Utility/TarvoUtility_Vector3.h"

namespace tarvo {

class BTRssData;
class GeofenceBuildingObject;
class RSSLocationEngine;

// One result of the fingerprint engine.
struct RSSLocalizationResult {
    double m_x = 0.0;  // longitude, degrees
    double m_y = 0.0;  // latitude, degrees
    int32_t m_floor = 0;
    double m_heading = 0.0;  // degrees
    double m_time = 0.0;     // ms
};

class RSSLocalizationInterface {
public:
    virtual ~RSSLocalizationInterface() = default;
    virtual void onRSSLocalizationSucceed(RSSLocalizationResult& result) = 0;
};

struct RSSLocationResultArgs {
    double m_x = 0.0;
    double m_y = 0.0;
    double m_heading = 0.0;
    int32_t m_floor = 0;
    bool m_lock = false;
};

class RSSLocationListener {
public:
    virtual void onDataUpdate(RSSLocationResultArgs* args) = 0;
    virtual void onFloorDetermine(RSSFloorDetermineResult* result) = 0;
    virtual void onRSSUpdate(RSSBtleInfo* info) = 0;

protected:
    ~RSSLocationListener() = default;
};

// The engine's parameter record. Only the floor-needs-fix flag and the
// heading offset are read.
struct RSSLocationConfig {
    int32_t m_param1 = -100;
    float m_param2 = 2.0f;
    float m_param3 = 3.0f;
    int32_t m_param4 = -70;
    float m_param5 = 35.0f;
    float m_param6 = 30.0f;
    float m_param7 = 25.0f;
    float m_param8 = 1.0f;
    bool m_param9 = false;
    bool m_param10 = false;
    bool m_floorNeedsOwnFix = false;  // no floor is applied while the engine has no fix of its own
    int32_t m_param12 = 0;
    int32_t m_headingOffset = 0;  // degrees
};

// Facade over the fusion. Its own matcher never gets a data set; the fusion
// only flags or cleans it on a floor change.
class RSSLocationAPI {
public:
    RSSLocationAPI();
    ~RSSLocationAPI();
    RSSLocationAPI(const RSSLocationAPI&) = delete;
    RSSLocationAPI& operator=(const RSSLocationAPI&) = delete;

    void setLocationListener(RSSLocationListener* listener) { m_listener = listener; }

    void lr() { m_core->cjb(); }
    void ld(double heading) { m_core->checkInDirection(heading); }
    void ls(RSSCheckInScanResultArgs& args) { m_core->checkInScanResult(args); }
    void lt() { m_core->checkInOneTraceStep(); }
    void lc() { m_core->clean(); }
    void lf(double x, double y, double variance) { m_core->floorChangeClean(x, y, variance); }
    void la(bool alongWay, double direction) { m_core->setAloneTrace(alongWay, direction); }
    void lan(double direction) { m_core->setNaviTraceDirection(direction); }
    void sp(RSSLocationConfig* config)
    {
        (void)config;
        m_core->setParameters();
    }
    void sgd(GeofenceBuildingObject* geofences) { m_core->setGeofenceData(geofences); }
    void gp(RSSGpsResult* gps) { m_core->updateGPS(gps); }
    void cs() { m_core->clearSaveSteps(); }
    void rc() { m_matcher->clean(); }
    void rs() {}
    void bs(BTRssData* data) { m_floorDetermine->setDataBase(data); }
    void ri(std::vector<BeaconScanInfo>& scans, RSSLocationEngine* engine);
    void bf(std::vector<BeaconScanInfo>& scans);

    RSSLocationCore* GetCore() { return m_core; }
    RSSLocationDetermine* GetMatcher() { return m_matcher; }

private:
    RSSLocationListener* m_listener = nullptr;
    RSSLocationCore* m_core;                       // owned
    RSSBuildingFloorDetermine* m_floorDetermine;  // owned
    RSSLocationDetermine* m_matcher;              // owned
    bool m_reportFloor = true;
};

// Fingerprint positioning: per scan the floor, a fingerprint position fed
// into the step-and-trace fusion, and the fused position reported; headings
// and steps go to the fusion, and every step is reported too.
class RSSLocationEngine : public RSSLocationListener {
public:
    static constexpr double s_floorHoldTime = 5000.0;  // ms
    static constexpr double s_maxUsableAccuracy = 1000.0;

    // The matcher passed in is not kept: init builds the engine's own.
    explicit RSSLocationEngine(RSSLocationDetermine* matcher);
    virtual ~RSSLocationEngine();
    RSSLocationEngine(const RSSLocationEngine&) = delete;
    RSSLocationEngine& operator=(const RSSLocationEngine&) = delete;

    void init();
    void loadJSONBuildingRSS(BTRssData* data);
    // The scans sorted strongest first.
    int checkInScanResult(std::vector<BeaconScanInfo>& scans);
    // Headings that are not finite numbers are ignored.
    void checkInDirection(double heading);
    void checkInOneTraceStep(double time);
    void cjb();
    void setFloor(int floor);
    void floorChangeProcedure(double x, double y, double variance) { m_api->lf(x, y, variance); }
    void clean() { m_api->lc(); }

    void setDefaultParameters(RSSLocationConfig* config);
    void setParameters(RSSLocationConfig* config);
    void setToDefaultParameters(RSSLocationConfig* config);

    void onDataUpdate(RSSLocationResultArgs* args) override;
    void onFloorDetermine(RSSFloorDetermineResult* result) override { (void)result; }
    void onRSSUpdate(RSSBtleInfo* info) override { (void)info; }
    void checkFreedomRegionAndInThisMapProcedure() {}
    void setRoute() {}
    void headingLockProcessingInit() {}
    void checkInBearing() {}
    void checkInLockRegions() {}
    void checkInRealLocation() {}
    void filterScanInfos(std::vector<BeaconScanInfo>& scans, int count)
    {
        (void)scans;
        (void)count;
    }
    void processNextFloorInitialLocation(int floor) { (void)floor; }

    int getRealBeaconScanCount() const { return m_floorScoreCount; }
    BTRssLocationInfo getLocation() const;
    void setGpsOffset(Vector3<double>& offset) { m_gpsOffset = offset; }
    void updateGPS(Vector3<double>& position, double time);
    void setGeofenceData(GeofenceBuildingObject* geofences) { m_api->sgd(geofences); }
    void clearSaveSteps() { m_api->cs(); }
    static double bearingDiff(double a, double b);
    void handlePathBearing();

    void SetResultReceiver(RSSLocalizationInterface* receiver) { m_receiver = receiver; }
    int GetFloor() const { return m_floor; }
    double GetHeading() const { return m_heading; }
    RSSLocationAPI* GetAPI() { return m_api; }
    RSSLocationDetermine* GetMatcher() { return m_matcher; }
    RSSBuildingFloorDetermine* GetFloorDetermine() { return m_floorDetermine; }
    RSSLocationConfig* GetConfig() { return m_config; }

private:
    void checkInFingerPrints(std::vector<BeaconScanInfo>& scans);
    void Report(double x, double y, double time);

    double m_ownX = 0.0;  // 0: no fix of its own
    double m_ownY = 0.0;
    double m_heading = 0.0;
    bool m_lock = false;
    int32_t m_floor = -1;
    RSSLocationDetermine* m_matcher = nullptr;  // owned
    BTRssData* m_data = nullptr;               // not owned
    bool m_floorSwitching = true;
    double m_lastFloorTime = 0.0;  // ms
    int32_t m_lastAppliedFloor = -1;
    double m_headingOffset = 0.0;  // degrees
    int32_t m_floorScoreCount = 0;
    Vector3<double> m_gpsOffset;
    RSSBuildingFloorDetermine* m_floorDetermine = nullptr;  // owned
    RSSLocationAPI* m_api = nullptr;                       // owned
    RSSLocationConfig* m_config = nullptr;                 // owned, working values
    RSSLocationConfig* m_defaultConfig = nullptr;          // owned
    double m_pathBearing = 0.0;
    int32_t m_pathBearingTime = 0;
    RSSLocalizationInterface* m_receiver = nullptr;
};

} // namespace tarvo

#endif
