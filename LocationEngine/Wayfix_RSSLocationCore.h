#ifndef WAYFIX_RSSLOCATIONCORE_H
#define WAYFIX_RSSLOCATIONCORE_H

#include <cstdint>
#include <deque>

#include "LocationEngine/Wayfix_RSSLocationDetermine.h"
#include "Utility/TarvoUtility_Vector3.h"

namespace tarvo {

class GeofenceBuildingObject;

// A fingerprint measurement for the fusion.
struct RSSCheckInScanResultArgs {
    int32_t m_floor = 0;
    RSSBtleInfo m_btle;
    double m_time = 0.0;  // ms: the time of the scan's first sample
};

struct RSSGpsResult {
    double m_x = 0.0;
    double m_y = 0.0;
    double m_time = 0.0;
};

struct BTRssLocationInfo {
    double m_x = 0.0;
    double m_y = 0.0;
    double m_heading = 0.0;
    int32_t m_floor = 0;
};

// One step of the history.
struct StepInfo {
    StepInfo() = default;
    StepInfo(double time, double longitude, double latitude, double heading, double length, double variance)
        : m_time(time), m_longitude(longitude), m_latitude(latitude), m_heading(heading), m_length(length),
          m_variance(variance)
    {
    }

    bool operator==(const StepInfo& o) const
    {
        return m_time == o.m_time && m_longitude == o.m_longitude && m_latitude == o.m_latitude &&
               m_heading == o.m_heading && m_length == o.m_length && m_variance == o.m_variance;
    }

    double m_time;       // ms, engine clock
    double m_longitude;  // where the step started, degrees
    double m_latitude;
    double m_heading;   // degrees clockwise from north
    double m_length;    // m
    double m_variance;  // of the start position
};

struct RSSLocationCoreParam {
    bool m_forceAccuracy = false;  // every measurement gets accuracy 100
    bool m_flag = false;
    double m_value1 = 5.0;
    double m_value2 = 0.0;
    double m_value3 = 20.0;
    int32_t m_value4 = 1;
};

// The fingerprint mode's position as a dead-reckoning trace: steps move it
// along the heading, fingerprint measurements are blended in by variance.
// A measurement describes a moment up to a few seconds back, so the last
// 40 steps are kept and walked again from the step nearest to it.
class RSSLocationCore {
public:
    static constexpr size_t s_maxSteps = 40;
    static constexpr double s_stepVariance = 0.5;
    static constexpr double s_measurementAge = 2500.0;  // ms before the scan
    static constexpr double s_earthRadius = 6378137.0;

    RSSLocationCore();
    explicit RSSLocationCore(RSSLocationDetermine* matcher);
    ~RSSLocationCore();
    RSSLocationCore(const RSSLocationCore&) = delete;
    RSSLocationCore& operator=(const RSSLocationCore&) = delete;

    void clean();
    void cjb() { tempSetup(); }
    void tempSetup() { m_restart = false; }

    // Headings that are not finite numbers are ignored.
    void checkInDirection(double heading);
    void checkInScanResult(RSSCheckInScanResultArgs& args);
    void checkInOneTraceStep();
    void floorChangeClean(double x, double y, double variance);

    void setAloneTrace(bool alongWay, double direction)
    {
        m_alongWay = alongWay;
        m_alongWayDirection = direction;
    }
    void setNaviTraceDirection(double direction) { m_naviDirection = direction; }
    void setGeofenceData(GeofenceBuildingObject* geofences) { m_geofences = geofences; }
    bool aloneTraceCheck() { return false; }
    void setParameters() {}
    void updateGPS(RSSGpsResult* gps) { (void)gps; }
    void clearSaveSteps() { m_steps.clear(); }
    BTRssLocationInfo getLocation() const;

    // Index of the step whose time is nearest to t (the first on ties), -1 for none.
    int findClosetTimeStampStepInfo(double t) const;
    // Where the step ends: (longitude, latitude, 0).
    Vector3<double> checkInOneStepOnTimeStamp(const StepInfo& step) const;
    void checkInLocationOnTimeStamp(double t, double latitude, double longitude, double accuracy);

    const std::deque<StepInfo>& GetSteps() const { return m_steps; }
    RSSLocationCoreParam* GetParameters() { return m_params; }

    double m_outputX = 0.0;  // longitude
    double m_outputY = 0.0;  // latitude
    double m_traceLatitude = 0.0;
    double m_traceLongitude = 0.0;
    double m_measuredLongitude = 0.0;
    double m_measuredLatitude = 0.0;
    double m_heading = 0.0;
    double m_variance;  // the largest double: no trace yet
    bool m_restart = true;
    bool m_alongWay = false;
    double m_alongWayDirection = 0.0;
    double m_totalLength = 0.0;  // m
    double m_naviDirection = 0.0;
    double m_lastStepTime = 0.0;  // ms
    int32_t m_floor = 0;          // the floor the matcher searches
    std::deque<StepInfo> m_steps;  // oldest first
    int32_t m_stepCount = 0;
    RSSLocationDetermine* m_matcher = nullptr;  // not owned
    RSSLocationCoreParam* m_params;             // owned
    GeofenceBuildingObject* m_geofences = nullptr;  // not read
    // Kept for a step whose time difference gives no frequency.
    double m_lastStepLength;
};

} // namespace tarvo

#endif
