#include "LocationEngine/Wayfix_LocalizationHelper.h"

#include <algorithm>
#include <cmath>

#include "LocationEngine/Wayfix_LocationConfig.h"
#include "LocationEngine/Wayfix_MapData.h"
#include "LocationEngine/Wayfix_MapModel.h"
#include "Utility/TarvoUtility_LocationMath.h"
#include "Utility/TarvoUtility_Math.h"
#include "Utility/TarvoUtility_OS.h"

namespace tarvo {

std::atomic<long long> LocalizationHelper::mCurrentTime(0);
std::atomic<bool> LocalizationHelper::mIsSimualte(false);

double LocalizationHelper::getNow()
{
    if (mIsSimualte.load()) {
        return static_cast<double>(mCurrentTime.load());
    }
    return TVO_TimeGetTime();
}

void LocalizationHelper::updateCurrentTime(long long t)
{
    mCurrentTime.store(t);
}

void LocalizationHelper::setIsSimulate(bool simulate)
{
    mIsSimualte.store(simulate);
}

double LocalizationHelper::angleByLngLat(double lon1, double lat1, double lon2, double lat2)
{
    typedef TarvoMath<double> M;
    return M::atan2_((lon2 - lon1) * M::cos_(lat2 * M::s_pi / 180.0), lat2 - lat1) * 180.0 / M::s_pi;
}

double LocalizationHelper::getMapDistanceByLngLat(double lon1, double lat1, double lon2, double lat2)
{
    typedef TarvoMath<double> M;
    const double a = 6378137.0;
    const double b = 6356752.3142;
    const double f = (a - b) / a;
    const double rad = M::s_pi / 180.0;

    const double L = (lon2 - lon1) * rad;
    const double U1 = M::atan_((1.0 - f) * M::tan_(lat1 * rad));
    const double U2 = M::atan_((1.0 - f) * M::tan_(lat2 * rad));
    const double sinU1 = M::sin_(U1);
    const double cosU1 = M::cos_(U1);
    const double sinU2 = M::sin_(U2);
    const double cosU2 = M::cos_(U2);

    double lambda = L;
    double sinSigma = 0.0;
    double cosSigma = 1.0;
    double sigma = 0.0;
    double A = 1.0;
    double deltaSigma = 0.0;
    for (int iteration = 0; iteration < 20; ++iteration) {
        const double sinLambda = M::sin_(lambda);
        const double cosLambda = M::cos_(lambda);
        const double t1 = cosU2 * sinLambda;
        const double t2 = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
        sinSigma = M::sqrt_(t1 * t1 + t2 * t2);
        cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
        sigma = M::atan2_(sinSigma, cosSigma);
        const double sinAlpha = sinSigma == 0.0 ? 0.0 : cosU1 * cosU2 * sinLambda / sinSigma;
        const double cosSqAlpha = 1.0 - sinAlpha * sinAlpha;
        const double cos2SigmaM = cosSqAlpha == 0.0 ? 0.0 : cosSigma - 2.0 * sinU1 * sinU2 / cosSqAlpha;
        const double uSq = cosSqAlpha * (a * a - b * b) / (b * b);
        A = 1.0 + uSq / 16384.0 * (4096.0 + uSq * (-768.0 + uSq * (320.0 - 175.0 * uSq)));
        const double B = uSq / 1024.0 * (256.0 + uSq * (-128.0 + uSq * (74.0 - 47.0 * uSq)));
        const double c2 = cos2SigmaM * cos2SigmaM;
        deltaSigma = B * sinSigma *
                     (cos2SigmaM + B / 4.0 *
                                       (cosSigma * (-1.0 + 2.0 * c2) -
                                        B / 6.0 * cos2SigmaM * (-3.0 + 4.0 * sinSigma * sinSigma) * (-3.0 + 4.0 * c2)));
        const double C = f / 16.0 * cosSqAlpha * (4.0 + f * (4.0 - 3.0 * cosSqAlpha));
        const double previous = lambda;
        lambda = L + (1.0 - C) * f * sinAlpha *
                         (sigma + C * sinSigma * (cos2SigmaM + C * cosSigma * (-1.0 + 2.0 * c2)));
        // Relative test: with L = 0 it is 0/0 and never holds, which only costs iterations.
        if (M::fabs_((lambda - previous) / lambda) < 1e-12) {
            break;
        }
    }
    return b * A * (sigma - deltaSigma);
}

double LocalizationHelper::getWeightingValue(double rssi)
{
    if (rssi > -10.0) {
        return 210.0;
    }
    if (rssi >= -110.0 && rssi <= -10.0) {
        // Steps of 0.625 dB, closed at their upper end; the lowest also holds -110.
        double k = 0.0;
        if (rssi > -109.375) {
            k = std::ceil((rssi + 110.0) / 0.625) - 1.0;
        }
        return 10.0 + 1.25 * k;
    }
    // Below the scale, or not a number.
    return TarvoMath<double>::s_max_real;
}

double LocalizationHelper::GetRssiWeight(int rssi, int kind)
{
    // Wide arithmetic: the minimum comes from building files and may be anything.
    const long long m = Singleton<LocationConfig>::Instance()->MIN_BLE_SCAN_RSSI;
    const long long c = std::max(m, std::min(-60LL, static_cast<long long>(rssi)));
    long long range = -60 - m;
    // A minimum of -60 dBm or stronger leaves no range: every marker then weighs the same.
    if (range < 1) {
        range = 1;
    }
    if (kind == 10) {
        range *= 3;
    }
    return std::max(static_cast<double>(c - m), 0.5) / static_cast<double>(range);
}

bool LocalizationHelper::EqualsIgnoreCase(std::string const& a, std::string const& b)
{
    return a == b;
}

MapBeacon* LocalizationHelper::FindBeacon(std::string const& id)
{
    // The index lists the beacons in walk order: its first entry is the walk's first hit.
    const MapBeaconRun beacons = Singleton<MapData>::Ptr()->FindBeacons(id);
    return beacons.empty() ? nullptr : *beacons.begin();
}

namespace {

// Sorts records strongest first exactly as std::sort over the records would
// (the same comparisons on the same RSSIs, so also the same order among
// equal RSSIs), but moves small keys and then each record once.
template <typename Record>
void SortStrongestFirst(std::vector<Record>& records)
{
    const size_t n = records.size();
    if (n < 2) {
        return;
    }
    struct Key {
        int32_t rssi;
        uint32_t index;
    };
    Key local[128];
    std::vector<Key> large;
    Key* keys = local;
    if (n > sizeof local / sizeof local[0]) {
        large.resize(n);
        keys = large.data();
    }
    for (size_t i = 0; i < n; ++i) {
        keys[i].rssi = records[i].m_rssi;
        keys[i].index = static_cast<uint32_t>(i);
    }
    std::sort(keys, keys + n, [](const Key& a, const Key& b) { return a.rssi > b.rssi; });

    // Position p takes the record that stood at keys[p].index: follow each
    // cycle of the permutation, marking placed positions as fixed points.
    for (size_t p = 0; p < n; ++p) {
        if (keys[p].index == p) {
            continue;
        }
        Record held = std::move(records[p]);
        size_t q = p;
        for (;;) {
            const size_t from = keys[q].index;
            keys[q].index = static_cast<uint32_t>(q);
            if (from == p) {
                records[q] = std::move(held);
                break;
            }
            records[q] = std::move(records[from]);
            q = from;
        }
    }
}

} // namespace

int LocalizationHelper::MatchBeacon(std::vector<BeaconScanInfo>& scans, std::vector<BeaconMarker>& markers,
                                    Vector3<double> const& position)
{
    SortStrongestFirst(scans);

    MapData* map = Singleton<MapData>::Ptr();
    const LocationConfig* config = Singleton<LocationConfig>::Instance();
    const bool hasPosition = position.x != 0.0 || position.y != 0.0;
    std::string id;  // reused: one buffer for the whole scan
    for (const BeaconScanInfo& scan : scans) {
        if (scan.m_rssi < config->MIN_BLE_SCAN_RSSI) {
            continue;
        }
        // ASCII upper case, whatever the process locale.
        id.assign(scan.m_beaconId);
        for (char& c : id) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - ('a' - 'A'));
            }
        }

        // The index keeps the map's walk order, so markers come out as a walk would give them.
        const MapBeaconRun beacons = map->FindBeacons(id);
        // Only a weak sighting can be dropped for distance.
        const bool mayDrop = hasPosition && scan.m_rssi < config->BLE_KALMAN_RESET_RSSI;
        for (const MapBeacon* beacon : beacons) {
            const double x = beacon->m_x / 1000000.0;
            const double y = beacon->m_y / 1000000.0;
            // A weak sighting of a far beacon is taken for a stray reflection.
            if (mayDrop && LocationMath::distance(x, y, position.x, position.y) > config->NEARBY_DISTANCE) {
                continue;
            }
            markers.emplace_back();
            BeaconMarker& marker = markers.back();
            marker.m_id = id;
            marker.m_x = x;
            marker.m_y = y;
            marker.m_rssi = scan.m_rssi;
            marker.m_floor = beacon->m_floor;
            marker.m_kind = beacon->m_kind;
        }
    }

    SortStrongestFirst(markers);
    return 0;
}

} // namespace tarvo
