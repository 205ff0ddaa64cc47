#include "LocationEngine/Wayfix_SimulationDataReader.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "Utility/TarvoUtility_FileLoader.h"
#include "Utility/TarvoUtility_LocationMath.h"
#include "Utility/TarvoUtility_PathHelper.h"
#include "Utility/TarvoUtility_StringHelper.h"

namespace tarvo {

namespace {

// Column positions of the tables, read by position after "SELECT *".
enum BeaconColumn { kBleId = 0, kBleName = 1, kBleRssi = 3, kBleAdvertisement = 5, kBleSource2 = 7, kBleTime = 8 };
// Positions start at 0 and follow the order in which the table's columns were created, so a
// recording with another column order would be misread without an SQL error.
enum WifiColumn { kWifiId = 0, kWifiRaw = 1, kWifiSource1 = 2, kWifiSource2 = 3, kWifiTime = 4 };
// gps_data and sensor_data share their layout; column 2 is the location or
// sensor type.
enum ValuesColumn { kValId = 0, kValText = 1, kValType = 2, kValSource1 = 3, kValSource2 = 4, kValTime = 5 };

enum SensorType { kSensorAccelerometer = 1, kSensorMagnetic = 2, kSensorOrientation = 3, kSensorPressure = 6 };

// Advertisement layout: the two bytes that mark a used row, the four id
// bytes of the key, and the bytes kept as the record's raw bytes.
const int kMarkOffset = 9;
// The four id bytes are 25 to 28; together with mark bytes 9 and 10 they form the six-byte key.
const int kIdOffset = 25;
const int kRawOffset = 45;
const int kRawSize = 15;
// 45 + 15 = 60. The raw bytes end furthest into the blob, so this one size check also covers the
// mark and id bytes.
const int kMinAdvertisementSize = kRawOffset + kRawSize;

// The text is joined without escaping, so table must be a plain name such as the literals passed
// below. For wifi_data and id 7 it gives SELECT * FROM 'wifi_data' WHERE rid=7 ORDER BY _id; and
// _id, not the timestamp, sets the replay order.
std::string SelectRowsOf(const char* table, int id)
{
    return std::string("SELECT * FROM '") + table + "' WHERE rid=" + StringHelper::FromInt32(id) + " ORDER BY _id;";
}

// SQL NULL reads as empty text.
std::string ColumnText(sqlite3_stmt* stmt, int column)
{
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// The first three numbers of the values text; missing ones are 0.
Vector3<float> ColumnValues(sqlite3_stmt* stmt, int column)
{
    // The result can hold fewer than three numbers, hence the size test before each index below;
    // numbers after the third are ignored.
    const std::vector<float> numbers = SimulationDataReader::ParseFloatValue2(ColumnText(stmt, column));
    Vector3<float> values(0.0f, 0.0f, 0.0f);
    if (numbers.size() > 0) {
        values.x = numbers[0];
    }
    if (numbers.size() > 1) {
        values.y = numbers[1];
    }
    if (numbers.size() > 2) {
        values.z = numbers[2];
    }
    return values;
}

void ReadHead(sqlite3_stmt* stmt, ScanInfo& info, int idColumn, int source1Column, int source2Column, int timeColumn)
{
    info.m_id = sqlite3_column_int(stmt, idColumn);
    info.m_sourceValue1 = sqlite3_column_int(stmt, source1Column);
    info.m_sourceValue2 = sqlite3_column_int(stmt, source2Column);
    info.m_timestamp = sqlite3_column_int64(stmt, timeColumn);
}

// Reads bytes 9 and 10 unchecked, so the caller must test the size first. The marks count only as
// pairs: AB 81 or FD A5 passes, AB A5 does not.
bool IsUsedAdvertisement(const unsigned char* bytes)
{
    const unsigned char a = bytes[kMarkOffset];
    const unsigned char b = bytes[kMarkOffset + 1];
    return (a == 0xAB && b == 0x81) || (a == 0xFD && b == 0xA5);
}

std::vector<float> ParseFloats(std::string text, const char* delimiters)
{
    std::vector<float> values;
    for (const std::string& piece : StringHelper::spliteStr(std::move(text), delimiters)) {
        // atof gives 0 for a piece that is not a number, so such a piece still takes a place and
        // the numbers after it keep their positions.
        values.push_back(static_cast<float>(std::atof(piece.c_str())));
    }
    return values;
}

// The path with its links resolved: a writer keeps the -wal file beside the
// database file itself, not beside a link to it.
std::string ResolvedPath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    std::string out(resolved);
    std::free(resolved);
    return out;
}

// Reads the journal mode from the database header (bytes 18 and 19 are 2 in
// WAL mode): false when the path is not a regular file, as a FIFO or device
// would block the open or never end.
bool ReadWalMode(const std::string& path, bool& wal)
{
    FILE* file = OpenRegularFile(path.c_str());
    if (file == nullptr) {
        return false;
    }
    unsigned char header[20];
    wal = std::fread(header, 1, sizeof header, file) == sizeof header && header[18] == 2 && header[19] == 2;
    std::fclose(file);
    return true;
}

// A file: URI for the path, every byte but the plain ones escaped, so that
// no character of the path can add a URI parameter of its own.
std::string FileUri(const std::string& path, const char* parameters)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = path.compare(0, 1, "/") == 0 ? "file://" : "file:";
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            (c != 0 && std::strchr("/-._~", c) != nullptr)) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0x0F];
        }
    }
    return uri + parameters;
}

} // namespace

std::string GetQueryTextForRecordsCount()
{
    return "SELECT COUNT(*) FROM 'record_info'";
}

// Names its columns instead of using *, so the result order does not depend on how the table was
// created.
std::string GetQueryTextForRecordAt(int id)
{
    return "SELECT _id, brand, os, os_version, model, sdk_version, wifi_mac, uuid, stat, datetime FROM 'record_info' "
           "WHERE _id =" +
           StringHelper::FromInt32(id) + ";";
}

std::string GetQueryTextForBeaconsAt(int id)
{
    return SelectRowsOf("ble_data", id);
}

std::string GetQueryTextForWifiAt(int id)
{
    return SelectRowsOf("wifi_data", id);
}

std::string GetQueryTextForGPSAt(int id)
{
    return SelectRowsOf("gps_data", id);
}

std::string GetQueryTextForSensorsAt(int id)
{
    return SelectRowsOf("sensor_data", id);
}

SimulationDataReader::SimulationDataReader(ILoadingRecordEventHandler* handler) : m_handler(handler) {}

SimulationDataReader::~SimulationDataReader()
{
    CloseReader();
}

int SimulationDataReader::OpenReader(std::string path)
{
    // Read-only: a replay never creates or changes a file.
    bool wal = false;
    if (!ReadWalMode(path, wal)) {
        return SQLITE_CANTOPEN;
    }
    sqlite3* db = nullptr;
    int rc;
    if (wal) {
        // Even a read-only reader of a WAL database makes the -wal and -shm
        // files beside it; opened as immutable it makes none, but then it
        // would not see rows still in a -wal file.
        if (PathHelper::PathFileExists((ResolvedPath(path) + "-wal").c_str())) {
            return SQLITE_BUSY;
        }
        rc = sqlite3_open_v2(FileUri(path, "?immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                             nullptr);
    } else {
        rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    }
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return rc;
    }
    CloseReader();
    m_db = db;
    m_path = std::move(path);
    return 0;
}

int SimulationDataReader::StartLoading()
{
    sqlite3_stmt* stmt = Prepare(GetQueryTextForRecordsCount());
    if (stmt == nullptr) {
        return 1;
    }
    // Stays 0 if the query yields no row; the start event is sent even then.
    int count = 0;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        count = sqlite3_column_int(stmt, 0);
    }
    SendStartLoadingEvent(count);
    sqlite3_finalize(stmt);
    return 0;
}

// Start and finish events are paired even when a table fails. An id without rows produces just
// that pair and returns 0.
int SimulationDataReader::LoadRecord(unsigned recordId)
{
    const int id = static_cast<int>(recordId);
    SendStartLoadingRecordEvent(id);
    // The || stops at the first failing table. The failed prepare has closed the database by then,
    // so the remaining tables could not be read.
    if (LoadBeacons(id) != 0 || LoadWifi(id) != 0 || LoadGPS(id) != 0) {
        SendFinishLoadingRecordEvent();
        return 1;
    }
    const int sensors = LoadSensors(id);
    SendFinishLoadingRecordEvent();
    return sensors != 0 ? 1 : 0;
}

// Only signals the handler; the database stays open until CloseReader or the destructor.
int SimulationDataReader::FinishLoading()
{
    SendFinishLoadingEvent();
    return 0;
}

int SimulationDataReader::CloseReader()
{
    if (m_db == nullptr) {
        return 0;
    }
    const int rc = sqlite3_close(m_db);
    // With the pointer cleared, a second call, such as the destructor's after an explicit close,
    // returns 0 without reaching SQLite.
    m_db = nullptr;
    return rc;
}

sqlite3_stmt* SimulationDataReader::CreateSQLCommand(sqlite3* db, std::string sql)
{
    sqlite3_stmt* stmt = nullptr;
    // The length is passed in bytes, and the null last argument discards any text after the first
    // statement, so sql should hold a single one.
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        if (stmt != nullptr) {
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return nullptr;
    }
    return stmt;
}

std::vector<float> SimulationDataReader::ParseFloatValue2(std::string text)
{
    return ParseFloats(std::move(text), "><");
}

std::vector<float> SimulationDataReader::ParseFloatValue(std::string text)
{
    return ParseFloats(std::move(text), ";");
}

sqlite3_stmt* SimulationDataReader::Prepare(const std::string& sql)
{
    if (m_db == nullptr) {
        return nullptr;
    }
    sqlite3_stmt* stmt = CreateSQLCommand(m_db, sql);
    if (stmt == nullptr) {
        // CreateSQLCommand has closed the database: it must not be closed again.
        m_db = nullptr;
    }
    return stmt;
}

// The callers' lambdas are all in this file, so the template can be defined here rather than in
// the header. A table without matching rows returns 0, just like one with rows.
template <typename ReadRow>
int SimulationDataReader::LoadTable(const std::string& sql, ReadRow readRow)
{
    sqlite3_stmt* stmt = Prepare(sql);
    if (stmt == nullptr) {
        return 1;
    }
    // Any result other than a row (the end, or an error) ends the table.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        readRow(stmt);
    }
    // Has to happen before the next query: sqlite3_close refuses a connection that still has an
    // unfinalized statement, and a failed prepare closes the connection.
    sqlite3_finalize(stmt);
    return 0;
}

// One record is refilled for each accepted row; rejected rows return before touching it and report
// nothing. m_sourceValue1 is not read from this table.
int SimulationDataReader::LoadBeacons(int recordId)
{
    BeaconScanInfo info;
    return LoadTable(GetQueryTextForBeaconsAt(recordId), [&](sqlite3_stmt* stmt) {
        // Pointer, then length, then the bytes copied out before any other
        // column is read.
        const unsigned char* blob = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, kBleAdvertisement));
        const int size = sqlite3_column_bytes(stmt, kBleAdvertisement);
        // A NULL or short advertisement holds no key and no raw bytes.
        if (blob == nullptr || size < kMinAdvertisementSize || !IsUsedAdvertisement(blob)) {
            return;
        }
        // Mark first, then id: with mark AB 81 and id bytes 01 02 03 04 the key bytes are AB 81 01
        // 02 03 04.
        const unsigned char keyBytes[6] = {blob[kMarkOffset],  blob[kMarkOffset + 1], blob[kIdOffset],
                                           blob[kIdOffset + 1], blob[kIdOffset + 2],  blob[kIdOffset + 3]};
        std::unique_ptr<unsigned char[]> raw(new unsigned char[kRawSize]);
        std::memcpy(raw.get(), blob + kRawOffset, kRawSize);

        info.m_id = sqlite3_column_int(stmt, kBleId);
        info.m_name = ColumnText(stmt, kBleName);
        info.m_rssi = sqlite3_column_int(stmt, kBleRssi);
        info.m_sourceValue2 = sqlite3_column_int(stmt, kBleSource2);
        info.m_timestamp = sqlite3_column_int64(stmt, kBleTime);
        info.m_key = LocationMath::bytesToHexString(keyBytes, 6);
        info.m_beaconId = info.m_key;
        // The record gets a plain pointer while m_rawBytes takes ownership on the next line.
        // Moving the unique_ptr, or growing the vector later, does not move the 15 bytes, so the
        // pointer stays valid.
        info.m_rawBytes = raw.get();
        m_rawBytes.push_back(std::move(raw));
        SendBeaconLoadedEvent(info);
    });
}

int SimulationDataReader::LoadWifi(int recordId)
{
    WifiScanInfo info;
    return LoadTable(GetQueryTextForWifiAt(recordId), [&](sqlite3_stmt* stmt) {
        ReadHead(stmt, info, kWifiId, kWifiSource1, kWifiSource2, kWifiTime);
        // Passed on as text, unlike the values column of the GPS and sensor tables, which is
        // parsed into numbers.
        info.m_rawData = ColumnText(stmt, kWifiRaw);
        SendWifiLoadedEvent(info);
    });
}

int SimulationDataReader::LoadGPS(int recordId)
{
    GPSScanInfo info;
    return LoadTable(GetQueryTextForGPSAt(recordId), [&](sqlite3_stmt* stmt) {
        ReadHead(stmt, info, kValId, kValSource1, kValSource2, kValTime);
        info.m_locationType = sqlite3_column_int(stmt, kValType);
        info.m_values = ColumnValues(stmt, kValText);
        SendGPSLoadedEvent(info);
    });
}

// One table mixes the sensor types, so column 2 selects which of the four reused records a row
// fills. Rows of an unlisted type are skipped.
int SimulationDataReader::LoadSensors(int recordId)
{
    AccelerometerScanInfo accelerometer;
    OrientationScanInfo orientation;
    MagneticScanInfo magnetic;
    PressureScanInfo pressure;
    return LoadTable(GetQueryTextForSensorsAt(recordId), [&](sqlite3_stmt* stmt) {
        switch (sqlite3_column_int(stmt, kValType)) {
        case kSensorAccelerometer:
            ReadHead(stmt, accelerometer, kValId, kValSource1, kValSource2, kValTime);
            accelerometer.m_values = ColumnValues(stmt, kValText);
            SendAccelerometerLoadedEvent(accelerometer);
            break;
        case kSensorOrientation:
            ReadHead(stmt, orientation, kValId, kValSource1, kValSource2, kValTime);
            orientation.m_values = ColumnValues(stmt, kValText);
            SendOrientationLoadedEvent(orientation);
            break;
        // Magnetic and pressure samples are read but not reported.
        case kSensorMagnetic:
            ReadHead(stmt, magnetic, kValId, kValSource1, kValSource2, kValTime);
            magnetic.m_values = ColumnValues(stmt, kValText);
            break;
        case kSensorPressure:
            ReadHead(stmt, pressure, kValId, kValSource1, kValSource2, kValTime);
            // Pressure is a single number, so just the first parsed value is kept.
            pressure.m_sensorValues.x = ColumnValues(stmt, kValText).x;
            break;
        default:
            break;
        }
    });
}

void SimulationDataReader::SendStartLoadingEvent(int recordCount)
{
    // m_path is the path of the last successful OpenReader.
    Report(&ILoadingRecordEventHandler::OnStartLoading, m_path, recordCount);
}

void SimulationDataReader::SendStartLoadingRecordEvent(int recordId)
{
    Report(&ILoadingRecordEventHandler::OnStartLoadingRecord, recordId);
}

void SimulationDataReader::SendBeaconLoadedEvent(BeaconScanInfo const& info)
{
    Report(&ILoadingRecordEventHandler::OnBeaconLoaded, info);
}

void SimulationDataReader::SendWifiLoadedEvent(WifiScanInfo const& info)
{
    Report(&ILoadingRecordEventHandler::OnWifiLoaded, info);
}

void SimulationDataReader::SendGPSLoadedEvent(GPSScanInfo const& info)
{
    Report(&ILoadingRecordEventHandler::OnGPSLoaded, info);
}

void SimulationDataReader::SendAccelerometerLoadedEvent(AccelerometerScanInfo const& info)
{
    Report(&ILoadingRecordEventHandler::OnAccelerometerLoaded, info);
}

void SimulationDataReader::SendOrientationLoadedEvent(OrientationScanInfo const& info)
{
    Report(&ILoadingRecordEventHandler::OnOrientationLoaded, info);
}

void SimulationDataReader::SendFinishLoadingRecordEvent()
{
    Report(&ILoadingRecordEventHandler::OnFinishLoadingRecord);
}

void SimulationDataReader::SendFinishLoadingEvent()
{
    Report(&ILoadingRecordEventHandler::OnFinishLoading);
}

} // namespace tarvo
