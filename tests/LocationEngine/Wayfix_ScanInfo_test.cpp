/*
 * Fixes what scan records hold when new, what each way of copying carries over, and how records on
 * the heap are deleted. Copy is selective: it takes the head and the class's own fields, but the
 * target ends with the kind of its own class and some fields are left out. The language's own copy
 * takes every member. Raw bytes are shared by pointer and stay with whoever allocated them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LocationEngine/Wayfix_ScanInfo.h"

using namespace tarvo;

TEST(ScanInfoTest, DefaultRecordsCarryTheirKindAndZeroHead)
{
    // Storing each record as a ScanInfo slices it to the base part, so this table can check just
    // the head fields. The fields of the derived classes are checked one class at a time below.
    const std::vector<std::pair<ScanInfo, int>> cases = {
        {WifiScanInfo(), 0},        {BeaconScanInfo(), 1},     {SensorScanInfo(), 2},
        {AccelerometerScanInfo(), 3}, {OrientationScanInfo(), 4}, {MagneticScanInfo(), 5},
        {PressureScanInfo(), 6},    {GPSScanInfo(), 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.first.m_kind, c.second);
        EXPECT_EQ(c.first.m_id, 0);
        EXPECT_EQ(c.first.m_sourceValue1, 0);
        EXPECT_EQ(c.first.m_timestamp, 0);
        EXPECT_EQ(c.first.m_sourceValue2, 0);
    }

    BeaconScanInfo beacon;
    EXPECT_TRUE(beacon.m_name.empty());
    EXPECT_TRUE(beacon.m_key.empty());
    EXPECT_TRUE(beacon.m_beaconId.empty());
    EXPECT_EQ(beacon.m_rssi, 0);
    EXPECT_EQ(beacon.m_sampleCount, 0.0f);
    EXPECT_EQ(beacon.m_rawBytes, nullptr);
    EXPECT_EQ(beacon.m_idMode, 0);
    // A new record's index is -9999, not 0, so code that looks for an unset index must compare
    // with this value.
    EXPECT_EQ(beacon.m_fingerprintIndex, -9999);

    GPSScanInfo gps;
    EXPECT_EQ(gps.m_values, Vector3<float>::s_zero);
    EXPECT_EQ(gps.m_sensorValues, Vector3<float>::s_zero);
    EXPECT_EQ(gps.m_locationType, 0);
}

TEST(ScanInfoTest, BeaconCopySkipsSampleCountAndRestoresKind)
{
    // The array is on the stack, so a record that tried to free m_rawBytes would fail here.
    unsigned char bytes[15] = {1, 2, 3};
    BeaconScanInfo source;
    source.m_id = 11;
    source.m_sourceValue1 = 12;
    source.m_timestamp = 1700000000123LL;
    source.m_sourceValue2 = 13;
    // No class in the table above uses kind 9, so it would show at once if Copy carried it over.
    source.m_kind = 9;
    source.m_name = "tag";
    source.m_key = "0123456789AB";
    source.m_beaconId = "0123456789ab";
    source.m_rssi = -71;
    source.m_reserved = 4;
    source.m_sampleCount = 3.0f;
    source.m_rawBytes = bytes;
    source.m_idMode = 2;
    source.m_fingerprintIndex = 17;

    BeaconScanInfo copy;
    copy.Copy(&source);
    EXPECT_EQ(copy.m_kind, 1);
    EXPECT_EQ(copy.m_id, 11);
    EXPECT_EQ(copy.m_sourceValue1, 12);
    EXPECT_EQ(copy.m_timestamp, 1700000000123LL);
    EXPECT_EQ(copy.m_sourceValue2, 13);
    EXPECT_EQ(copy.m_name, "tag");
    EXPECT_EQ(copy.m_key, "0123456789AB");
    EXPECT_EQ(copy.m_beaconId, "0123456789ab");
    EXPECT_EQ(copy.m_rssi, -71);
    EXPECT_EQ(copy.m_reserved, 4);
    // The target was new, so this shows that the source's 3 was not taken. It does not show
    // whether Copy would keep or clear a count already in the target.
    EXPECT_EQ(copy.m_sampleCount, 0.0f);
    EXPECT_EQ(copy.m_rawBytes, bytes);
    EXPECT_EQ(copy.m_idMode, 2);
    EXPECT_EQ(copy.m_fingerprintIndex, 17);

    // The member-wise copy takes everything, the altered kind included.
    BeaconScanInfo full(source);
    EXPECT_EQ(full.m_kind, 9);
    EXPECT_EQ(full.m_sampleCount, 3.0f);
}

TEST(ScanInfoTest, CopiesShareRawBytesWithoutOwningThem)
{
    unsigned char* bytes = new unsigned char[15]();
    {
        // Assignment, move construction and Copy each produce another record with the same
        // pointer, and all of them are destroyed before the bytes are used again. If one freed
        // them, the write below would touch freed memory and the delete[] would free it twice.
        BeaconScanInfo source;
        source.m_rawBytes = bytes;
        BeaconScanInfo assigned;
        assigned = source;
        BeaconScanInfo moved(std::move(assigned));
        EXPECT_EQ(moved.m_rawBytes, bytes);
        auto* heap = new BeaconScanInfo();
        heap->Copy(&source);
        EXPECT_EQ(heap->m_rawBytes, bytes);
        delete heap;
    }
    bytes[14] = 7;  // still ours: no record freed it
    delete[] bytes;
}

TEST(ScanInfoTest, MotionCopiesTakeOwnValuesButNotTheBaseValues)
{
    PressureScanInfo pressureSource;
    // The reading is put in the base values on purpose: Copy must neither carry them over nor
    // derive m_pressure from them.
    pressureSource.m_sensorValues = Vector3<float>(1013.25f, 0, 0);
    pressureSource.m_timestamp = 5;
    PressureScanInfo pressure;
    pressure.Copy(&pressureSource);
    EXPECT_EQ(pressure.m_pressure, 0.0f);
    EXPECT_EQ(pressure.m_sensorValues, Vector3<float>::s_zero);
    EXPECT_EQ(pressure.m_timestamp, 5);
    pressureSource.m_pressure = 990.5f;
    // A second Copy into the same target replaces the earlier value.
    pressure.Copy(&pressureSource);
    EXPECT_EQ(pressure.m_pressure, 990.5f);

    AccelerometerScanInfo accelSource;
    accelSource.m_kind = 0;
    accelSource.m_values = Vector3<float>(0.1f, 9.8f, -0.2f);
    accelSource.m_sensorValues = Vector3<float>(1, 1, 1);
    AccelerometerScanInfo accel;
    accel.Copy(&accelSource);
    EXPECT_EQ(accel.m_kind, 3);
    EXPECT_EQ(accel.m_values, accelSource.m_values);
    EXPECT_EQ(accel.m_sensorValues, Vector3<float>::s_zero);

    GPSScanInfo gpsSource;
    gpsSource.m_id = 3;
    gpsSource.m_values = Vector3<float>(121.5f, 31.2f, 4.0f);
    gpsSource.m_sensorValues = Vector3<float>(1, 2, 3);
    gpsSource.m_locationType = 2;
    gpsSource.m_kind = 1;
    // Construction from a pointer follows the rules of Copy, not those of the member-wise copy:
    // the kind is 7 although the source says 1, and the base values stay zero.
    GPSScanInfo gps(&gpsSource);
    EXPECT_EQ(gps.m_kind, 7);
    EXPECT_EQ(gps.m_id, 3);
    EXPECT_EQ(gps.m_values, gpsSource.m_values);
    EXPECT_EQ(gps.m_locationType, 2);
    EXPECT_EQ(gps.m_sensorValues, Vector3<float>::s_zero);

    WifiScanInfo wifiSource;
    wifiSource.m_rawData = "aa:bb:cc:dd:ee:ff,-60";
    wifiSource.m_kind = 4;
    WifiScanInfo wifi;
    wifi.Copy(&wifiSource);
    EXPECT_EQ(wifi.m_kind, 0);
    EXPECT_EQ(wifi.m_rawData, wifiSource.m_rawData);
}

TEST(ScanInfoTest, HeapRecordsDeleteAsTheirOwnClassWhateverTheirKind)
{
    // Long strings live on the heap: deleting as the wrong class would leak
    // them (LeakSanitizer) or free the wrong size (AddressSanitizer).
    const std::string longText(64, 'x');
    auto* beacon = new BeaconScanInfo();
    beacon->m_name = longText;
    beacon->m_key = longText;
    beacon->m_beaconId = longText;
    beacon->m_kind = ScanKindPressure;  // a changed kind must not pick the class
    auto* wifi = new WifiScanInfo();
    wifi->m_rawData = longText;
    wifi->m_kind = ScanKindGPS;
    auto* gps = new GPSScanInfo();
    gps->m_kind = ScanKindWifi;
    // One vector holds records of different classes. The class is known where OwnScanInfo is
    // called, from the type of the pointer passed in, so pass the pointer as its own class and not
    // as ScanInfo*.
    std::vector<OwnedScanInfo> all;
    all.push_back(OwnScanInfo(beacon));
    all.push_back(OwnScanInfo(wifi));
    all.push_back(OwnScanInfo(new SensorScanInfo()));
    all.push_back(OwnScanInfo(new AccelerometerScanInfo()));
    all.push_back(OwnScanInfo(new OrientationScanInfo()));
    all.push_back(OwnScanInfo(new MagneticScanInfo()));
    all.push_back(OwnScanInfo(new PressureScanInfo()));
    all.push_back(OwnScanInfo(gps));
    // A bare nullptr gives no type to deduce, so the class is spelled out. The empty holder must
    // survive clear() as well.
    all.push_back(OwnScanInfo<BeaconScanInfo>(nullptr));
    EXPECT_EQ(all[0].get(), beacon);
    // Nothing is expected after this call: a wrong delete shows up through the sanitizers.
    all.clear();
}
