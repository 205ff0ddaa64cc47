#ifndef WAYFIX_LOCALIZATIONHELPER_H
#define WAYFIX_LOCALIZATIONHELPER_H

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_ScanInfo.h"
#include "Utility/TarvoUtility_Vector3.h"

namespace tarvo {

class MapBeacon;

// A sighted beacon matched to the map.
class BeaconMarker {
public:
    BeaconMarker() = default;

    std::string m_id;   // the sighting's id, upper-cased
    double m_x = 0.0;   // longitude of the map beacon, degrees
    double m_y = 0.0;   // latitude, degrees
    int32_t m_rssi = 0;   // dBm
    int32_t m_floor = 0;  // floor index of the map beacon
    int32_t m_kind = 0;   // 2 floor-reset beacon, 10 reduced weight
    std::string m_tag;    // check-point work position, written by the check-point evaluations
};

// Static helpers shared by the positioning algorithms.
class LocalizationHelper {
public:
    // Engine clock in ms: the replayed time once a replay simulator exists,
    // else the wall clock.
    static double getNow();
    static void updateCurrentTime(long long t);
    static void setIsSimulate(bool simulate);

    // Bearing in degrees from point 1 to point 2 (0 north, 90 east).
    static double angleByLngLat(double lon1, double lat1, double lon2, double lat2);
    // Ellipsoidal distance in metres (Vincenty's inverse formula, at most 20 iterations).
    static double getMapDistanceByLngLat(double lon1, double lat1, double lon2, double lat2);

    // Step weight of an RSSI: 10.0 at -110 dBm rising 1.25 per 0.625 dB.
    static double getWeightingValue(double rssi);
    // Linear weight in (0, 1] between MIN_BLE_SCAN_RSSI and -60 dBm; kind 10 weighs a third.
    static double GetRssiWeight(int rssi, int kind);

    // Despite the name, an exact comparison: map ids are upper case and
    // sightings are upper-cased before they are compared.
    static bool EqualsIgnoreCase(std::string const& a, std::string const& b);

    // First beacon of the loaded map with that id; null when none. The
    // pointer is valid until the map data changes.
    static MapBeacon* FindBeacon(std::string const& id);

    // Sorts scans strongest first and appends one marker per matching map
    // beacon, strongest first. Returns 0: every building of the map can be fetched.
    static int MatchBeacon(std::vector<BeaconScanInfo>& scans, std::vector<BeaconMarker>& markers,
                           Vector3<double> const& position);

    // Written by the replay worker thread, read by the engine's thread.
    static std::atomic<long long> mCurrentTime;
    static std::atomic<bool> mIsSimualte;
};

} // namespace tarvo

#endif
