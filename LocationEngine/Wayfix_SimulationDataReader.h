#ifndef WAYFIX_SIMULATIONDATAREADER_H
#define WAYFIX_SIMULATIONDATAREADER_H

#include <memory>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_ScanInfo.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tarvo {

// Receiver of what a recording holds. Records are passed by reference and
// reused for the next row: the receiver copies what it keeps. Pressure and
// magnetic samples are read but never reported.
class ILoadingRecordEventHandler {
public:
    virtual void OnStartLoading(std::string path, int recordCount) = 0;
    virtual void OnStartLoadingRecord(int recordId) = 0;
    virtual void OnBeaconLoaded(BeaconScanInfo const& info) = 0;
    virtual void OnWifiLoaded(WifiScanInfo const& info) = 0;
    virtual void OnGPSLoaded(GPSScanInfo const& info) = 0;
    virtual void OnAccelerometerLoaded(AccelerometerScanInfo const& info) = 0;
    virtual void OnPressureLoaded(PressureScanInfo const& info) = 0;
    virtual void OnOrientationLoaded(OrientationScanInfo const& info) = 0;
    virtual void OnMagneticLoaded(MagneticScanInfo const& info) = 0;
    virtual void OnFinishLoadingRecord() = 0;
    virtual void OnFinishLoading() = 0;

protected:
    ~ILoadingRecordEventHandler() = default;
};

// SQL texts of the recording database; ids are written in decimal.
std::string GetQueryTextForRecordsCount();
std::string GetQueryTextForRecordAt(int id);
std::string GetQueryTextForBeaconsAt(int id);
std::string GetQueryTextForWifiAt(int id);
std::string GetQueryTextForGPSAt(int id);
std::string GetQueryTextForSensorsAt(int id);

// Reads one record (session) of a recording database and reports each row as
// a sample record. Call OpenReader, StartLoading, LoadRecord, FinishLoading,
// CloseReader in that order, stopping at the first non-zero result: a query
// that cannot be prepared closes the database.
class SimulationDataReader {
public:
    // handler is not owned and may be null (nothing is reported then).
    explicit SimulationDataReader(ILoadingRecordEventHandler* handler);
    ~SimulationDataReader();
    SimulationDataReader(const SimulationDataReader&) = delete;
    SimulationDataReader& operator=(const SimulationDataReader&) = delete;

    // Opens the database read-only: 0, or the SQLite result code. Nothing is
    // created or changed beside it. SQLITE_CANTOPEN for a path that is not a
    // regular file (a missing one is not created); SQLITE_BUSY for a
    // recording in WAL mode with a -wal file beside it, whose rows not yet
    // checkpointed could not be read (checkpoint it first).
    int OpenReader(std::string path);
    // Reports the number of records: 0, or 1 when the count query fails.
    int StartLoading();
    // Reports the rows of one record, table by table: 0, or 1 when a table's
    // query fails.
    int LoadRecord(unsigned recordId);
    int FinishLoading();
    // 0 when nothing is open, else sqlite3_close's result.
    int CloseReader();

    // Prepares sql; on failure closes db and returns null.
    static sqlite3_stmt* CreateSQLCommand(sqlite3* db, std::string sql);
    // Numbers between '<' and '>' ("<0.1><0.2><9.8>"), empty pieces dropped.
    static std::vector<float> ParseFloatValue2(std::string text);
    // Numbers separated by ';'.
    static std::vector<float> ParseFloatValue(std::string text);

private:
    // Runs sql and calls readRow for every row: 0, or 1 when sql cannot be
    // prepared.
    template <typename ReadRow>
    int LoadTable(const std::string& sql, ReadRow readRow);
    sqlite3_stmt* Prepare(const std::string& sql);

    int LoadBeacons(int recordId);
    int LoadWifi(int recordId);
    int LoadGPS(int recordId);
    int LoadSensors(int recordId);

    // Calls the handler's operation when there is a handler.
    template <typename... Params, typename... Args>
    void Report(void (ILoadingRecordEventHandler::*operation)(Params...), Args const&... args)
    {
        if (m_handler != nullptr) {
            (m_handler->*operation)(args...);
        }
    }

    void SendStartLoadingEvent(int recordCount);
    void SendStartLoadingRecordEvent(int recordId);
    void SendBeaconLoadedEvent(BeaconScanInfo const& info);
    void SendWifiLoadedEvent(WifiScanInfo const& info);
    void SendGPSLoadedEvent(GPSScanInfo const& info);
    void SendAccelerometerLoadedEvent(AccelerometerScanInfo const& info);
    void SendOrientationLoadedEvent(OrientationScanInfo const& info);
    void SendFinishLoadingRecordEvent();
    void SendFinishLoadingEvent();

    std::string m_path;
    sqlite3* m_db = nullptr;
    ILoadingRecordEventHandler* m_handler = nullptr;
    // The 15 raw advertisement bytes of every reported sighting. Records and
    // their copies point into them, so they live as long as the reader and
    // are freed once, with it.
    std::vector<std::unique_ptr<unsigned char[]>> m_rawBytes;
};

} // namespace tarvo

#endif
