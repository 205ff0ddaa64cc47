#ifndef WAYFIX_BEACONSCANCONTROLLER_H
#define WAYFIX_BEACONSCANCONTROLLER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_ScanInfo.h"

namespace tarvo {

// One beacon in the advertisement cache.
struct SMBleScanInfo {
    int64_t m_time = 0;          // ms, of the latest advertisement
    int32_t m_count = 0;         // advertisements summed
    unsigned char m_rawBytes[16] = {};  // the first advertisement's bytes
    int32_t m_rssiSum = 0;
    // The first advertisement's length (6 or 15): it decides how the engine
    // reads the raw bytes when the entry is flushed.
    int32_t m_length = 0;
};

// Raw advertisements keyed by their 12-digit upper-case beacon key.
class SMBleCache {
public:
    // 15-byte advertisements are keyed by bytes 7 to 12, 6-byte identifiers
    // by all their bytes; other lengths are ignored.
    void Add(char const* bytes, int length, int rssi, unsigned long time);
    void Clear();

    const std::map<std::string, SMBleScanInfo>& Entries() const { return m_entries; }

private:
    std::map<std::string, SMBleScanInfo> m_entries;
};

// Averages raw advertisements per beacon and hands them to the engine as one
// scan, through the exported beacon-scan calls, once the flush interval has
// passed and at least three beacons were heard. A second table averages
// sightings by beacon id.
class BeaconScanController {
public:
    BeaconScanController();
    ~BeaconScanController();
    BeaconScanController(const BeaconScanController&) = delete;
    BeaconScanController& operator=(const BeaconScanController&) = delete;

    // Forgets the last flush and empties the beacon table; the advertisement
    // cache is kept.
    void Reset();

    void _OnBLEScanUpdated(char* bytes, int length, int rssi, long long time);
    // Each sighting's key as a 6-byte identifier; time is not used.
    void OnBLEScanUpdated(long long time, std::vector<BeaconScanInfo>& scans);

    // Sums rssi per beacon id, counting the sightings in m_sampleCount.
    void PutScanData(std::vector<BeaconScanInfo>& scans);
    // Appends one averaged sighting per beacon id, in id order, and empties
    // the table.
    void PopScanData(std::vector<BeaconScanInfo>& out);

    const SMBleCache& Cache() const { return *m_cache; }
    size_t TableSize() const { return m_beaconTable.size(); }

private:
    int64_t m_lastFlushTime;
    std::map<std::string, BeaconScanInfo> m_beaconTable;
    SMBleCache* m_cache;
    int32_t m_flushInterval;
};

} // namespace tarvo

#endif
