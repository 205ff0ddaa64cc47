#include "building/RecordingFile.h"

#include <sqlite3.h>

#include <cstdio>

namespace sitepos_files {

namespace {

// Column names are ours; the reader takes the columns by position.
const char* const kSchema[] = {
    "CREATE TABLE record_info (_id INTEGER PRIMARY KEY, brand TEXT, os TEXT, os_version TEXT, model TEXT, "
    "sdk_version INTEGER, wifi_mac TEXT, uuid TEXT, stat INTEGER, datetime INTEGER)",
    "CREATE TABLE ble_data (_id INTEGER PRIMARY KEY, name TEXT, address TEXT, rssi INTEGER, unused4 INTEGER, "
    "advertisement BLOB, unused6 INTEGER, source_value2 INTEGER, timestamp INTEGER, rid INTEGER)",
    "CREATE TABLE wifi_data (_id INTEGER PRIMARY KEY, raw_data TEXT, source_value1 INTEGER, "
    "source_value2 INTEGER, timestamp INTEGER, rid INTEGER)",
    "CREATE TABLE gps_data (_id INTEGER PRIMARY KEY, gps_values TEXT, type INTEGER, source_value1 INTEGER, "
    "source_value2 INTEGER, timestamp INTEGER, rid INTEGER)",
    "CREATE TABLE sensor_data (_id INTEGER PRIMARY KEY, sensor_values TEXT, type INTEGER, source_value1 INTEGER, "
    "source_value2 INTEGER, timestamp INTEGER, rid INTEGER)",
};

class Statement {
public:
    Statement(sqlite3* db, const char* sql) { m_ok = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Int(int64_t value)
    {
        m_ok = m_ok && sqlite3_bind_int64(m_stmt, ++m_column, value) == SQLITE_OK;
        return *this;
    }
    Statement& Text(const SqlText& value)
    {
        const int column = ++m_column;
        m_ok = m_ok && (value ? sqlite3_bind_text(m_stmt, column, value->data(), static_cast<int>(value->size()),
                                                  SQLITE_TRANSIENT)
                              : sqlite3_bind_null(m_stmt, column)) == SQLITE_OK;
        return *this;
    }
    Statement& Blob(const std::optional<Bytes>& value)
    {
        const int column = ++m_column;
        m_ok = m_ok && (value ? sqlite3_bind_blob(m_stmt, column, value->data(), static_cast<int>(value->size()),
                                                  SQLITE_TRANSIENT)
                              : sqlite3_bind_null(m_stmt, column)) == SQLITE_OK;
        return *this;
    }
    // Runs the insert and readies the statement for the next row.
    bool Run()
    {
        m_ok = m_ok && sqlite3_step(m_stmt) == SQLITE_DONE;
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_column = 0;
        return m_ok;
    }
    bool Ok() const { return m_ok; }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_column = 0;
    bool m_ok = false;
};

bool Exec(sqlite3* db, const std::string& sql)
{
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool InsertValues(sqlite3* db, const char* sql, const std::vector<ValuesRow>& rows)
{
    Statement insert(db, sql);
    for (const ValuesRow& r : rows) {
        insert.Int(r.id).Text(r.values).Int(r.type).Int(r.sourceValue1).Int(r.sourceValue2).Int(r.timestamp).Int(r.rid);
        if (!insert.Run()) {
            return false;
        }
    }
    return insert.Ok();
}

bool WriteTables(sqlite3* db, const RecordingFile& file)
{
    const bool wanted[] = {file.hasRecordInfo, file.hasBle, file.hasWifi, file.hasGps, file.hasSensors};
    for (size_t i = 0; i < sizeof wanted / sizeof wanted[0]; ++i) {
        if (wanted[i] && !Exec(db, kSchema[i])) {
            return false;
        }
    }
    if (file.hasRecordInfo) {
        Statement insert(db, "INSERT INTO record_info VALUES (?, 'brand', 'android', '14', 'model', 34, "
                             "'00:11:22:33:44:55', 'uuid', 0, 0)");
        for (int id = 1; id <= file.recordCount; ++id) {
            if (!insert.Int(id).Run()) {
                return false;
            }
        }
    }
    if (file.hasBle) {
        Statement insert(db, "INSERT INTO ble_data VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const BleRow& r : file.ble) {
            insert.Int(r.id).Text(r.name).Text(r.address).Int(r.rssi).Int(r.unused4).Blob(r.advertisement);
            if (!insert.Int(r.unused6).Int(r.sourceValue2).Int(r.timestamp).Int(r.rid).Run()) {
                return false;
            }
        }
    }
    if (file.hasWifi) {
        Statement insert(db, "INSERT INTO wifi_data VALUES (?, ?, ?, ?, ?, ?)");
        for (const WifiRow& r : file.wifi) {
            if (!insert.Int(r.id).Text(r.rawData).Int(r.sourceValue1).Int(r.sourceValue2).Int(r.timestamp).Int(r.rid).Run()) {
                return false;
            }
        }
    }
    if (file.hasGps && !InsertValues(db, "INSERT INTO gps_data VALUES (?, ?, ?, ?, ?, ?, ?)", file.gps)) {
        return false;
    }
    return !file.hasSensors || InsertValues(db, "INSERT INTO sensor_data VALUES (?, ?, ?, ?, ?, ?, ?)", file.sensors);
}

} // namespace

bool WriteRecording(const std::string& path, const RecordingFile& file)
{
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = file.pageSize <= 0 || Exec(db, "PRAGMA page_size=" + std::to_string(file.pageSize));
    ok = ok && Exec(db, "BEGIN");
    ok = ok && WriteTables(db, file);
    ok = ok && Exec(db, "COMMIT");
    return sqlite3_close(db) == SQLITE_OK && ok;
}

Bytes Advertisement(std::array<uint8_t, 2> mark, std::array<uint8_t, 4> id, uint8_t rawFirst, size_t size)
{
    Bytes bytes(size, 0);
    auto put = [&](size_t at, uint8_t value) {
        if (at < bytes.size()) {
            bytes[at] = value;
        }
    };
    put(9, mark[0]);
    put(10, mark[1]);
    for (size_t i = 0; i < id.size(); ++i) {
        put(25 + i, id[i]);
    }
    for (size_t at = 45; at < bytes.size(); ++at) {
        bytes[at] = static_cast<uint8_t>(rawFirst + (at - 45));
    }
    return bytes;
}

} // namespace sitepos_files
