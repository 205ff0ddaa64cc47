#ifndef WAYFIX_RSSLOCATIONDETERMINE_H
#define WAYFIX_RSSLOCATIONDETERMINE_H

#include <cstdint>
#include <vector>

#include "LocationEngine/Wayfix_FingerprintDataSet.h"
#include "LocationEngine/Wayfix_ScanInfo.h"

namespace tarvo {

class RSSLocationCore;

// One fingerprint position and how far to trust it.
struct RSSBtleInfo {
    double m_accuracy = 0.0;  // variance-like, smaller is more trusted; above 1000: no position
    double m_x = 0.0;         // longitude, degrees
    double m_y = 0.0;         // latitude, degrees
    bool m_alongWay = false;
    double m_wayBearing = 0.0;  // degrees
    RSSFingerPrintPoint* m_point = nullptr;
    bool m_reset = false;  // the fusion should restart
    int32_t m_delay = 0;   // ms, filled by the engine
};

// Matches a scan against the surveyed points of the current floor and runs
// the trust state machine: a coarse fix, fine fixes, then tracking within a
// search radius until six misses in a row start the warm-up again.
class RSSLocationDetermine {
public:
    static constexpr int s_maxCandidates = 10;
    static constexpr int s_maxSelected = 5;

    // Everything zero; clean() gives the working values.
    RSSLocationDetermine() = default;

    void setDataBase(BTRssData* data) { m_data = data; }
    BTRssData* getDataBase() const { return m_data; }
    void clean();

    // The scans sorted strongest first.
    RSSBtleInfo checkInScanResultAndProcess(std::vector<BeaconScanInfo>& scans, RSSLocationCore* fusion);
    // Candidates of the fusion's floor, best first, at most ten.
    std::vector<RSSFingerPrintInfo> getPossibleFingerPrintList(std::vector<BeaconScanInfo>& scans);
    RSSFingerPrintInfo fingerPrintWeightingAverageCompare(std::vector<BeaconScanInfo>& scans,
                                                          RSSFingerPrintPoint* point);
    double getTraceAngle(RSSFingerPrintWay* way);

    void SetFloorChanged() { m_floorChanged = true; }

    int32_t m_phase = 0;
    RSSFingerPrintWay* m_lastWay = nullptr;
    bool m_coarseFix = false;
    bool m_confirmed = false;
    float m_searchRadius = 0.0f;  // m
    bool m_missMode = false;
    bool m_floorChanged = false;
    int32_t m_misses = 0;
    RSSLocationCore* m_fusion = nullptr;  // not owned
    BTRssData* m_data = nullptr;          // not owned
};

} // namespace tarvo

#endif
