/*
 * Averages raw beacon advertisements and passes them to the engine as one scan. OnBLEScanUpdated
 * turns each sighting's key into bytes for _OnBLEScanUpdated, which sums them in the cache and
 * flushes it between the engine's start and end calls when the interval and the beacon minimum are
 * both met. PutScanData and PopScanData work separately on m_beaconTable, so sightings put there
 * do not reach the engine from here.
 */
#include "LocationEngine/Wayfix_BeaconScanController.h"

#include <cstring>

#include "Utility/TarvoUtility_LocationMath.h"
#include "Utility/TarvoUtility_Object.h"
#include "Utility/TarvoUtility_Truncate.h"
#include "bridge/wayfix_framework.h"

namespace tarvo {

namespace {

const int kAdvertisementLength = 15;
const int kIdentifierLength = 6;
const size_t kKeyDigits = 12;
// Counted in hexadecimal digits, so Add halves it: digit 14 is byte 7, and 12 digits are 6 bytes,
// which gives bytes 7 to 12.
const size_t kAdvertisementKeyAt = 14;
const size_t kMinBeaconsPerScan = 3;

// The engine's identifier modes for the two lengths the cache keeps.
int IdModeFor(int length)
{
    return length == kIdentifierLength ? 2 : 1;
}

} // namespace

// ---- SMBleCache

void SMBleCache::Add(char const* bytes, int length, int rssi, unsigned long time)
{
    if (bytes == nullptr || (length != kAdvertisementLength && length != kIdentifierLength)) {
        return;
    }
    // The key digits are the hexadecimal text of the identifier's bytes.
    const size_t keyAt = length == kAdvertisementLength ? kAdvertisementKeyAt / 2 : 0;
    const std::string key = LocationMath::bytesToHexString(reinterpret_cast<const unsigned char*>(bytes) + keyAt,
                                                           static_cast<int>(kKeyDigits / 2));
    const auto placed = m_entries.try_emplace(key);
    SMBleScanInfo& entry = placed.first->second;
    // An existing entry keeps the bytes and length of its first advertisement, so the two always
    // match when flushed.
    if (!placed.second) {
        entry.m_count += 1;
        entry.m_rssiSum += rssi;
        entry.m_time = static_cast<int64_t>(time);
        return;
    }
    entry.m_time = static_cast<int64_t>(time);
    entry.m_count = 1;
    entry.m_rssiSum = rssi;
    entry.m_length = length;
    std::memcpy(entry.m_rawBytes, bytes, static_cast<size_t>(length));
}

void SMBleCache::Clear()
{
    m_entries.clear();
}

// ---- BeaconScanController

BeaconScanController::BeaconScanController()
    : m_lastFlushTime(0), m_cache(new SMBleCache()), m_flushInterval(3000)
{
}

BeaconScanController::~BeaconScanController()
{
    SafeDeleteSetNull(m_cache);
}

void BeaconScanController::Reset()
{
    m_lastFlushTime = 0;
    m_beaconTable.clear();
}

void BeaconScanController::_OnBLEScanUpdated(char* bytes, int length, int rssi, long long time)
{
    m_cache->Add(bytes, length, rssi, static_cast<unsigned long>(time));
    // The cache was filled first, so the advertisement that triggers a flush is part of it. With
    // an interval of 3000 and a flush at 10000, time 13000 still waits and 13001 goes on.
    if (time - m_lastFlushTime <= m_flushInterval) {
        return;
    }
    // Too few beacons leave the flush time and the cache as they are, so the sums keep growing and
    // the next advertisement tries again.
    if (m_cache->Entries().size() < kMinBeaconsPerScan) {
        return;
    }
    wayfix_framework_start_update_beacon_scan(nullptr);
    for (const auto& item : m_cache->Entries()) {
        const SMBleScanInfo& entry = item.second;
        // Integer division drops the fraction: a sum of -181 over 2 gives -90. The count is at
        // least 1, because Add creates an entry with its first advertisement.
        wayfix_framework_update_beacon_scan(nullptr, entry.m_rssiSum / entry.m_count, entry.m_rawBytes,
                                            entry.m_length, static_cast<double>(time), IdModeFor(entry.m_length));
    }
    wayfix_framework_end_update_beacon_scan();
    m_lastFlushTime = time;
    m_cache->Clear();
}

void BeaconScanController::OnBLEScanUpdated(long long time, std::vector<BeaconScanInfo>& scans)
{
    (void)time;
    for (const BeaconScanInfo& scan : scans) {
        unsigned char* bytes = nullptr;
        const int count = LocationMath::hexStringToBytes(scan.m_key, &bytes);
        // Only a key of six bytes can be read as an identifier.
        if (count == kIdentifierLength) {
            _OnBLEScanUpdated(reinterpret_cast<char*>(bytes), kIdentifierLength, scan.m_rssi, scan.m_timestamp);
        }
        delete[] bytes;
    }
}

void BeaconScanController::PutScanData(std::vector<BeaconScanInfo>& scans)
{
    for (const BeaconScanInfo& scan : scans) {
        const auto placed = m_beaconTable.try_emplace(scan.m_beaconId);
        BeaconScanInfo& entry = placed.first->second;
        if (placed.second) {
            entry.Copy(&scan);
            entry.m_sampleCount = 1.0f;
        } else {
            entry.m_rssi += scan.m_rssi;
            entry.m_sampleCount += 1.0f;
        }
    }
}

void BeaconScanController::PopScanData(std::vector<BeaconScanInfo>& out)
{
    out.reserve(out.size() + m_beaconTable.size());
    for (auto& item : m_beaconTable) {
        BeaconScanInfo& entry = item.second;
        // The sum is divided as float, so -181 over 2 is still -90.5 before the conversion; the
        // count starts at 1 and cannot be zero here.
        entry.m_rssi = TruncateToInt32(static_cast<double>(static_cast<float>(entry.m_rssi) / entry.m_sampleCount));
        out.emplace_back();
        out.back().Copy(&entry);
    }
    m_beaconTable.clear();
}

} // namespace tarvo
