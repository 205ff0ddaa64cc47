/*
 * Loads small recording databases through SimulationDataReader and checks what it reports to its
 * handler. The fixture writes a recording into a temporary folder, and its Load helper drives the
 * reader through open, start, load record, finish and close. A Recorder stands in as the handler
 * and turns the callbacks into a log, so a test can compare both the five return codes and the
 * exact order of reports. Further tests pin the query texts and the float parsing, and check which
 * files the reader refuses to open and that reading leaves the recording's folder as it was.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "LocationEngine/Wayfix_SimulationDataReader.h"
#include "support/FifoGuard.h"
#include "support/RecordingFixture.h"

using sitepos_test::Bytes;
using sitepos_test::RecordingFile;
using sitepos_test::TempDir;
using namespace tarvo;

namespace {

// Logs every report as one line and keeps a copy of every record.
class Recorder : public ILoadingRecordEventHandler {
public:
    void OnStartLoading(std::string path, int recordCount) override
    {
        log.push_back("start " + std::to_string(recordCount));
        // The path goes into its own field and not into the log, because the temporary folder
        // would make the expected log lines differ between tests.
        this->path = path;
    }
    void OnStartLoadingRecord(int recordId) override { log.push_back("record " + std::to_string(recordId)); }
    void OnBeaconLoaded(BeaconScanInfo const& info) override { Keep("ble", info, beacons); }
    void OnWifiLoaded(WifiScanInfo const& info) override { Keep("wifi", info, wifi); }
    void OnGPSLoaded(GPSScanInfo const& info) override { Keep("gps", info, gps); }
    void OnAccelerometerLoaded(AccelerometerScanInfo const& info) override { Keep("acc", info, accelerometer); }
    // Pressure and magnetic records leave just a log line and no copy, so a stray report of either
    // still breaks a comparison of the whole log.
    void OnPressureLoaded(PressureScanInfo const& info) override { log.push_back("pressure " + std::to_string(info.m_id)); }
    void OnOrientationLoaded(OrientationScanInfo const& info) override { Keep("ori", info, orientation); }
    void OnMagneticLoaded(MagneticScanInfo const& info) override { log.push_back("mag " + std::to_string(info.m_id)); }
    void OnFinishLoadingRecord() override { log.push_back("end record"); }
    void OnFinishLoading() override { log.push_back("end"); }

    // One log for all kinds of record, so the order across tables can be checked; the vectors
    // below keep the order within one kind.
    std::vector<std::string> log;
    std::string path;
    std::vector<BeaconScanInfo> beacons;
    std::vector<WifiScanInfo> wifi;
    std::vector<GPSScanInfo> gps;
    std::vector<AccelerometerScanInfo> accelerometer;
    std::vector<OrientationScanInfo> orientation;

private:
    // Writes the log line and stores the copy together, so a kept record and its log entry cannot
    // drift apart.
    template <typename Record>
    void Keep(const char* what, const Record& info, std::vector<Record>& kept)
    {
        // The inner parentheses build a std::string first, since two character pointers cannot be
        // added. With "ble" and id 3 the line becomes "ble 3". The number is the row's own id, not
        // the id of the record it belongs to.
        log.push_back(what + (" " + std::to_string(info.m_id)));
        // The bytes behind a beacon's m_rawBytes belong to the reader, so read them from the kept
        // record while that reader still exists.
        kept.push_back(info);
    }
};

using Log = std::vector<std::string>;

// The reports of loading record 1 of RecordingFile::Default().
const Log kDefaultRecordLog = {"start 2", "record 1", "ble 1", "ble 3", "wifi 1", "wifi 2", "gps 1",
                               "gps 2", "acc 1", "ori 2", "acc 6", "end record", "end"};

// GoogleTest builds a new fixture for each test, so the folder and the recorder start out fresh.
class SimulationDataReaderTest : public ::testing::Test {
protected:
    // The file name is fixed, so tests that call this in a loop rely on the new recording taking
    // the place of the one before. The check inside is an EXPECT because ASSERT macros need a
    // function that returns void.
    std::string Write(const RecordingFile& file)
    {
        const std::string path = m_dir.File("recording.db");
        EXPECT_TRUE(sitepos_test::WriteRecording(path, file));
        return path;
    }

    // The loading sequence of a replay, stopping at the first failure; the
    // results of the five calls (-1 for the calls not made).
    std::vector<int> Load(SimulationDataReader& reader, const std::string& path, unsigned recordId)
    {
        std::vector<int> results;
        int rc = reader.OpenReader(path);
        results.push_back(rc);
        if (rc == 0) {
            // The assignment inside the call both records the code and leaves it in rc, where the
            // next step tests it.
            results.push_back(rc = reader.StartLoading());
        }
        if (rc == 0) {
            results.push_back(rc = reader.LoadRecord(recordId));
        }
        if (rc == 0) {
            results.push_back(rc = reader.FinishLoading());
        }
        if (rc == 0) {
            // Reached just when the four calls before returned 0. After an earlier failure the
            // reader is left unclosed here, and the test or the reader's destructor deals with it.
            results.push_back(reader.CloseReader());
        }
        // Pads the calls not made: if StartLoading returns 1, {0, 1} becomes {0, 1, -1, -1, -1}.
        // An element [4] of 0 therefore proves that all five calls were made and succeeded, which
        // several tests use as a short check.
        results.resize(5, -1);
        return results;
    }

    TempDir m_dir;
    // Readers hold a pointer to this handler. They are locals of the test bodies and so are
    // destroyed before the fixture's members.
    Recorder m_recorder;
};

// EXPECT_FLOAT_EQ allows for a few units in the last place, which suits values parsed from decimal
// text.
void ExpectValues(const Vector3<float>& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

// Copies a fixed 15 bytes, so m_rawBytes must point to at least that many and its owner must still
// be alive.
Bytes RawBytes(const BeaconScanInfo& info)
{
    return Bytes(info.m_rawBytes, info.m_rawBytes + 15);
}

// Builds the 15 consecutive values a beacon's raw bytes are compared with: Counting(0x40) is 0x40
// to 0x4E. The cast is there because first + i is an int.
Bytes Counting(unsigned char first)
{
    Bytes bytes;
    for (int i = 0; i < 15; ++i) {
        bytes.push_back(static_cast<unsigned char>(first + i));
    }
    return bytes;
}

} // namespace

// Compares whole texts, so a change in column order, sorting or punctuation shows up. Table names
// stand in single quotes, which SQLite accepts as identifiers in this position. Ids are printed as
// signed numbers, hence rid=-3.
TEST(SimulationDataReaderQueries, Texts)
{
    EXPECT_EQ(GetQueryTextForRecordsCount(), "SELECT COUNT(*) FROM 'record_info'");
    EXPECT_EQ(GetQueryTextForBeaconsAt(12), "SELECT * FROM 'ble_data' WHERE rid=12 ORDER BY _id;");
    EXPECT_EQ(GetQueryTextForWifiAt(0), "SELECT * FROM 'wifi_data' WHERE rid=0 ORDER BY _id;");
    EXPECT_EQ(GetQueryTextForGPSAt(-3), "SELECT * FROM 'gps_data' WHERE rid=-3 ORDER BY _id;");
    EXPECT_EQ(GetQueryTextForSensorsAt(7), "SELECT * FROM 'sensor_data' WHERE rid=7 ORDER BY _id;");
    EXPECT_EQ(GetQueryTextForRecordAt(5), "SELECT _id, brand, os, os_version, model, sdk_version, wifi_mac, uuid, "
                                          "stat, datetime FROM 'record_info' WHERE _id =5;");
}

TEST(SimulationDataReaderQueries, ParseFloatValues)
{
    struct Case {
        const char* text;
        bool angled;  // ParseFloatValue2 ("><") or ParseFloatValue (";")
        std::vector<float> expected;
    };
    // Empty pieces are dropped, so "<><7>>" gives one value, while a piece that is not a number
    // counts as 0 and keeps its place. In the last case the text has no semicolon, so it stays one
    // piece, and since that begins with "<" it reads as 0.
    const Case cases[] = {
        {"<0.1><0.2><9.8>", true, {0.1f, 0.2f, 9.8f}},
        {"<1.5><-2><9.81>", true, {1.5f, -2.0f, 9.81f}},
        {"<><7>>", true, {7.0f}},
        {"", true, {}},
        {"<abc><2>", true, {0.0f, 2.0f}},
        {"1;2.5;;-3", false, {1.0f, 2.5f, -3.0f}},
        {"<1><2>", false, {0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<float> got =
            c.angled ? SimulationDataReader::ParseFloatValue2(c.text) : SimulationDataReader::ParseFloatValue(c.text);
        // Must stop the test on a mismatch, because the loop indexes both vectors up to the size
        // of the first.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i], c.expected[i]);
        }
    }
}

TEST_F(SimulationDataReaderTest, ReportsTheRowsOfOneRecordTableByTable)
{
    const std::string path = Write(RecordingFile::Default());
    SimulationDataReader reader(&m_recorder);
    EXPECT_EQ(Load(reader, path, 1), (std::vector<int>{0, 0, 0, 0, 0}));
    // The tables come in the order beacons, wifi, gps, sensors. Accelerometer and orientation rows
    // share one table and are reported in id order, which is why "ori 2" stands between "acc 1"
    // and "acc 6".
    EXPECT_EQ(m_recorder.log, kDefaultRecordLog);
    EXPECT_EQ(m_recorder.path, path);

    ASSERT_EQ(m_recorder.beacons.size(), 2u);
    const BeaconScanInfo& fd = m_recorder.beacons[0];
    EXPECT_EQ(fd.m_kind, 1);
    EXPECT_EQ(fd.m_name, "");  // NULL
    EXPECT_EQ(fd.m_rssi, -80);
    EXPECT_EQ(fd.m_sourceValue1, 0);
    EXPECT_EQ(fd.m_sourceValue2, 71);
    EXPECT_EQ(fd.m_timestamp, 1000);
    EXPECT_EQ(fd.m_key, "FDA50A0B0C0D");
    EXPECT_EQ(fd.m_beaconId, "FDA50A0B0C0D");
    EXPECT_EQ(fd.m_idMode, 0);
    const BeaconScanInfo& ab = m_recorder.beacons[1];
    EXPECT_EQ(ab.m_id, 3);
    EXPECT_EQ(ab.m_name, "beacon-a");
    EXPECT_EQ(ab.m_rssi, -70);
    EXPECT_EQ(ab.m_timestamp, 1500);
    EXPECT_EQ(ab.m_beaconId, "AB8101020304");
    // Two beacons of one load must not share a buffer, or the later row would overwrite the bytes
    // of the earlier one.
    EXPECT_NE(fd.m_rawBytes, ab.m_rawBytes);

    ASSERT_EQ(m_recorder.wifi.size(), 2u);
    EXPECT_EQ(m_recorder.wifi[0].m_rawData, "");  // NULL
    // Quotes, backslash, tab and newline have to come through unchanged, with no escaping or
    // trimming.
    EXPECT_EQ(m_recorder.wifi[1].m_rawData, "ssid \"lab\\2\"\t-51\n");
    EXPECT_EQ(m_recorder.wifi[1].m_sourceValue1, 21);
    EXPECT_EQ(m_recorder.wifi[1].m_sourceValue2, 22);
    EXPECT_EQ(m_recorder.wifi[1].m_timestamp, 1200);

    ASSERT_EQ(m_recorder.gps.size(), 2u);
    const GPSScanInfo& g = m_recorder.gps[0];
    EXPECT_EQ(g.m_locationType, 2);
    EXPECT_EQ(g.m_sourceValue1, 41);
    EXPECT_EQ(g.m_sourceValue2, 42);
    EXPECT_EQ(g.m_timestamp, 1300);
    ExpectValues(g.m_values, 121.5f, 31.25f, 2.0f);
    ExpectValues(g.m_sensorValues, 0, 0, 0);
    // One number only: the rest are 0, not what the previous row left.
    ExpectValues(m_recorder.gps[1].m_values, 7.0f, 0, 0);

    ASSERT_EQ(m_recorder.accelerometer.size(), 2u);
    ExpectValues(m_recorder.accelerometer[0].m_values, 1.5f, -2.0f, 9.81f);
    EXPECT_EQ(m_recorder.accelerometer[0].m_sourceValue1, 51);
    EXPECT_EQ(m_recorder.accelerometer[0].m_timestamp, 1000);
    // A sensor row without values is still reported, with zeros; it is not skipped like a beacon
    // without an advertisement.
    ExpectValues(m_recorder.accelerometer[1].m_values, 0, 0, 0);  // NULL values
    ASSERT_EQ(m_recorder.orientation.size(), 1u);
    ExpectValues(m_recorder.orientation[0].m_values, 90.0f, 1.5f, -3.0f);
    EXPECT_EQ(m_recorder.orientation[0].m_kind, 4);
}

TEST_F(SimulationDataReaderTest, RawBytesOutliveTheDatabaseAndAreOwnedByTheReader)
{
    const std::string path = Write(RecordingFile::Default());
    {
        // The inner block sets the lifetime of both readers. After it the recorder still holds the
        // beacon records, but their byte pointers are no longer valid and must not be read.
        SimulationDataReader reader(&m_recorder);
        ASSERT_EQ(Load(reader, path, 1), (std::vector<int>{0, 0, 0, 0, 0}));
        ASSERT_EQ(m_recorder.beacons.size(), 2u);
        // Bytes 45..59 of each advertisement, still readable once the
        // database is closed (the replay reads them after loading).
        EXPECT_EQ(RawBytes(m_recorder.beacons[0]), Counting(0x40));
        EXPECT_EQ(RawBytes(m_recorder.beacons[1]), Counting(0x60));
        // Loading again gives new buffers and keeps the first ones.
        Recorder again;
        SimulationDataReader second(&again);
        ASSERT_EQ(Load(second, path, 1)[4], 0);
        EXPECT_EQ(RawBytes(m_recorder.beacons[0]), Counting(0x40));
    }
    // The readers have freed their buffers once each (the leak and
    // double-free checks of the sanitizer build watch this).
}

TEST_F(SimulationDataReaderTest, LoadsOnlyTheRowsOfTheAskedRecord)
{
    SimulationDataReader reader(&m_recorder);
    EXPECT_EQ(Load(reader, Write(RecordingFile::Default()), 2), (std::vector<int>{0, 0, 0, 0, 0}));
    // The 2 in "start 2" counts all rows of record_info, while the 2 in "record 2" is the id asked
    // for; they are equal here by chance.
    EXPECT_EQ(m_recorder.log, (Log{"start 2", "record 2", "ble 6", "wifi 3", "gps 3", "acc 7", "end record", "end"}));
    ASSERT_EQ(m_recorder.beacons.size(), 1u);
    EXPECT_EQ(m_recorder.beacons[0].m_beaconId, "AB8105060708");

    Recorder none;
    SimulationDataReader empty(&none);
    // No row belongs to record 9, and that is no error: the load succeeds and reports the brackets
    // with nothing between them.
    EXPECT_EQ(Load(empty, Write(RecordingFile::Default()), 9)[4], 0);
    EXPECT_EQ(none.log, (Log{"start 2", "record 9", "end record", "end"}));
}

TEST_F(SimulationDataReaderTest, SkipsAdvertisementsWithoutAKnownMarkerOrTooShort)
{
    struct Case {
        const char* what;
        std::optional<Bytes> advertisement;
        const char* beaconId;  // null: the row is skipped
    };
    // The beacon id is the two marker bytes and the four bytes after them in upper-case hex: AB 81
    // and 01 02 03 04 give "AB8101020304". The limit of 60 bytes follows from the raw bytes, which
    // end at index 59, so 60 bytes are just enough and 59 are one short.
    const Case cases[] = {
        {"AB 81", sitepos_test::Advertisement({0xAB, 0x81}, {0x01, 0x02, 0x03, 0x04}, 0), "AB8101020304"},
        {"FD A5", sitepos_test::Advertisement({0xFD, 0xA5}, {0xFF, 0xEE, 0x0D, 0xC0}, 0), "FDA5FFEE0DC0"},
        {"exactly 60 bytes", sitepos_test::Advertisement({0xAB, 0x81}, {9, 9, 9, 9}, 0, 60), "AB8109090909"},
        {"AB 82", sitepos_test::Advertisement({0xAB, 0x82}, {0x01, 0x02, 0x03, 0x04}, 0), nullptr},
        {"A5 FD", sitepos_test::Advertisement({0xA5, 0xFD}, {0x01, 0x02, 0x03, 0x04}, 0), nullptr},
        {"59 bytes", sitepos_test::Advertisement({0xAB, 0x81}, {0x01, 0x02, 0x03, 0x04}, 0, 59), nullptr},
        {"11 bytes", sitepos_test::Advertisement({0xAB, 0x81}, {}, 0, 11), nullptr},
        {"empty", Bytes(), nullptr},
        {"NULL", std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingFile file;
        file.recordCount = 1;
        sitepos_test::BleRow row;
        row.id = 1;
        // The optional separates two cases: nullopt stands for a NULL column, an empty Bytes for a
        // value of length 0.
        row.advertisement = c.advertisement;
        file.ble = {row};
        Recorder recorder;
        SimulationDataReader reader(&recorder);
        // A skipped row does not fail the load, so all five calls return 0 even where no beacon is
        // reported.
        ASSERT_EQ(Load(reader, Write(file), 1)[4], 0);
        if (c.beaconId == nullptr) {
            EXPECT_TRUE(recorder.beacons.empty());
        } else {
            ASSERT_EQ(recorder.beacons.size(), 1u);
            EXPECT_EQ(recorder.beacons[0].m_beaconId, c.beaconId);
        }
    }
}

TEST_F(SimulationDataReaderTest, SensorTypesPickTheRecord)
{
    // Types 2 and 6 are read and not reported; other types are skipped.
    struct Case {
        int type;
        const char* reported;
    };
    const Case cases[] = {{1, "acc 1"}, {3, "ori 1"}, {2, nullptr}, {6, nullptr}, {4, nullptr}, {0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        RecordingFile file;
        file.sensors = {{1, 1, std::string("<1><2><3>"), c.type, 0, 0, 10}};
        Recorder recorder;
        SimulationDataReader reader(&recorder);
        ASSERT_EQ(Load(reader, Write(file), 1)[4], 0);
        // This recording has no record_info rows, so the count is 0, yet the sensor row of record
        // 1 is still loaded.
        Log expected{"start 0", "record 1"};
        if (c.reported != nullptr) {
            expected.push_back(c.reported);
        }
        expected.insert(expected.end(), {"end record", "end"});
        EXPECT_EQ(recorder.log, expected);
    }
}

TEST_F(SimulationDataReaderTest, AMissingTableEndsTheLoad)
{
    struct Case {
        const char* what;
        // A pointer to member lets each case name the table flag it switches off.
        bool RecordingFile::*table;
        std::vector<int> results;
        Log log;
    };
    // A missing record_info fails in StartLoading, before anything is reported. A missing data
    // table fails in LoadRecord: rows of the tables before it have already been reported, and "end
    // record" still closes the bracket. The final "end" is absent because Load stops before
    // FinishLoading.
    const Case cases[] = {
        {"record_info", &RecordingFile::hasRecordInfo, {0, 1, -1, -1, -1}, {}},
        {"ble_data", &RecordingFile::hasBle, {0, 0, 1, -1, -1}, {"start 2", "record 1", "end record"}},
        {"gps_data",
         &RecordingFile::hasGps,
         {0, 0, 1, -1, -1},
         {"start 2", "record 1", "ble 1", "ble 3", "wifi 1", "wifi 2", "end record"}},
        {"sensor_data",
         &RecordingFile::hasSensors,
         {0, 0, 1, -1, -1},
         {"start 2", "record 1", "ble 1", "ble 3", "wifi 1", "wifi 2", "gps 1", "gps 2", "end record"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingFile file = RecordingFile::Default();
        // Member access binds tighter than .*, so this reads as file.*(c.table).
        file.*c.table = false;
        Recorder recorder;
        SimulationDataReader reader(&recorder);
        EXPECT_EQ(Load(reader, Write(file), 1), c.results);
        EXPECT_EQ(recorder.log, c.log);
        // The failed query has closed the database: closing again, loading
        // again and destroying the reader must not touch it.
        EXPECT_EQ(reader.StartLoading(), 1);
        EXPECT_EQ(reader.CloseReader(), 0);
    }
}

TEST_F(SimulationDataReaderTest, AnEmptyRecordInfoCountsZeroAndLoadingGoesOn)
{
    RecordingFile file = RecordingFile::Default();
    file.recordCount = 0;
    SimulationDataReader reader(&m_recorder);
    EXPECT_EQ(Load(reader, Write(file), 1), (std::vector<int>{0, 0, 0, 0, 0}));
    ASSERT_FALSE(m_recorder.log.empty());
    EXPECT_EQ(m_recorder.log.front(), "start 0");
    // The count is information for the handler and no gate: both beacons of record 1 arrive
    // although "start 0" was reported.
    EXPECT_EQ(m_recorder.beacons.size(), 2u);
}

TEST_F(SimulationDataReaderTest, APathThatIsNotARecordingFailsCleanly)
{
    const std::string missing = m_dir.File("missing.db");
    {
        SimulationDataReader reader(&m_recorder);
        // Opened read-only, so nothing is created in its place.
        EXPECT_EQ(reader.OpenReader(missing), SQLITE_CANTOPEN);
        EXPECT_EQ(reader.CloseReader(), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_TRUE(m_recorder.log.empty());

    const std::string text = m_dir.File("notes.txt");
    // SQLite looks at a file's content when the first query runs, not on opening. OpenReader
    // therefore returns 0 for this text and StartLoading is the call that fails. An empty file
    // counts as a database without tables and fails at the same point.
    ASSERT_TRUE(sitepos_test::WriteFileBytes(text, Bytes(600, 'x')));
    const std::string empty = m_dir.File("empty.db");
    ASSERT_TRUE(sitepos_test::WriteFileBytes(empty, Bytes()));
    for (const std::string& path : {text, empty}) {
        SCOPED_TRACE(path);
        Recorder recorder;
        SimulationDataReader reader(&recorder);
        EXPECT_EQ(Load(reader, path, 1), (std::vector<int>{0, 1, -1, -1, -1}));
        EXPECT_TRUE(recorder.log.empty());
        // A reader used past the failure reports nothing but the record
        // brackets and fails without touching the closed database.
        EXPECT_EQ(reader.LoadRecord(1), 1);
        EXPECT_EQ(recorder.log, (Log{"record 1", "end record"}));
        EXPECT_EQ(reader.CloseReader(), 0);
    }
    // Reading must not turn the empty file into a real database by writing a header to it.
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);
}

TEST_F(SimulationDataReaderTest, OnlyARegularFileIsOpened)
{
    // A FIFO would block the open until a writer came.
    const std::string fifo = m_dir.File("recording.fifo");
    ASSERT_TRUE(sitepos_test::MakeFifo(fifo));
    for (const std::string& path : {fifo, m_dir.Path(), m_dir.Path() + "/"}) {
        SCOPED_TRACE(path);
        SimulationDataReader reader(&m_recorder);
        // Starts at 0 so that the check below fails if the lambda did not store a result.
        int result = 0;
        EXPECT_TRUE(sitepos_test::ReturnsWithoutAWriter(fifo, [&] { result = reader.OpenReader(path); }));
        EXPECT_EQ(result, SQLITE_CANTOPEN);
        EXPECT_EQ(reader.CloseReader(), 0);
    }
    EXPECT_TRUE(m_recorder.log.empty());
}

// A WAL-mode recording is read whole and leaves nothing beside it, whatever
// URI syntax its name holds.
TEST_F(SimulationDataReaderTest, AWalModeRecordingIsReadWithoutFilesBesideIt)
{
    // The second name would go wrong if pasted unescaped into a file: URI: the question mark would
    // start parameters such as mode=rwc, the # would cut off the rest, and %41 would be decoded to
    // the letter A.
    const std::string names[] = {"recording.db", "a?mode=rwc&immutable=0#b%41 c:d.db"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // A folder of its own for each name, so that the listing holds the recording and nothing
        // else.
        TempDir dir;
        const std::string path = dir.File(name);
        ASSERT_TRUE(sitepos_test::WriteRecording(path, RecordingFile::Default()));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // WAL mode is stored in the database file and survives the close. Closing the last
        // connection also removes the -wal and -shm files, so one file is left to list.
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
        const std::set<std::string> before = sitepos_test::FolderListing(dir.Path());
        ASSERT_EQ(before.size(), 1u);

        Recorder recorder;
        {
            SimulationDataReader reader(&recorder);
            EXPECT_EQ(Load(reader, path, 1), (std::vector<int>{0, 0, 0, 0, 0}));
        }
        EXPECT_EQ(recorder.log, kDefaultRecordLog);
        EXPECT_EQ(recorder.path, path);
        // Taken after the reader is destroyed. An ordinary open of a WAL database may create -wal
        // and -shm files next to it, which this comparison would show.
        EXPECT_EQ(sitepos_test::FolderListing(dir.Path()), before);
    }
}

// Rows a writer holds in the -wal file are not read past in silence, also
// when the recording is reached through a link in another folder.
TEST_F(SimulationDataReaderTest, AWalModeRecordingWithRowsInItsWalFileIsRefused)
{
    const std::string path = Write(RecordingFile::Default());
    TempDir links;
    const std::string absolute = links.File("absolute.db");
    const std::string relative = m_dir.File("relative.db");
    ASSERT_EQ(::symlink(path.c_str(), absolute.c_str()), 0);
    // The target of a relative link is resolved from the folder of the link, not from the working
    // directory, so a bare file name is enough here.
    ASSERT_EQ(::symlink("recording.db", relative.c_str()), 0);
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
    // The writer stays open on purpose: the new row now sits in the -wal file, and closing the
    // connection would move it into the database. The -wal file is named after the real recording,
    // so looking beside the name of a link would miss it.
    ASSERT_EQ(sqlite3_exec(writer, "INSERT INTO record_info (_id) VALUES (3)", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::set<std::string> written = sitepos_test::FolderListing(m_dir.Path());
    for (const std::string& opened : {path, absolute, relative}) {
        SCOPED_TRACE(opened);
        SimulationDataReader reader(&m_recorder);
        EXPECT_EQ(reader.OpenReader(opened), SQLITE_BUSY);
        EXPECT_EQ(reader.CloseReader(), 0);
    }
    EXPECT_TRUE(m_recorder.log.empty());
    EXPECT_EQ(sitepos_test::FolderListing(m_dir.Path()), written);
    // Closing the last connection copies the -wal content into the database and deletes the -wal
    // file, which lifts the reason for the refusal.
    ASSERT_EQ(sqlite3_close(writer), SQLITE_OK);
    // Checkpointed, it is read with the new row.
    SimulationDataReader reader(&m_recorder);
    EXPECT_EQ(Load(reader, absolute, 1), (std::vector<int>{0, 0, 0, 0, 0}));
    ASSERT_FALSE(m_recorder.log.empty());
    // The two rows of the default recording and the one inserted above make 3.
    EXPECT_EQ(m_recorder.log.front(), "start 3");
}

TEST_F(SimulationDataReaderTest, WithoutAHandlerNothingIsReported)
{
    SimulationDataReader reader(nullptr);
    // A null handler silences the reports without changing the results: all five calls still run
    // and return 0.
    EXPECT_EQ(Load(reader, Write(RecordingFile::Default()), 1), (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST_F(SimulationDataReaderTest, TheRecordQueryRunsOnARecording)
{
    // No part of the replay runs it; it must still be valid SQL over the
    // record_info the recordings hold.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(Write(RecordingFile::Default()).c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = SimulationDataReader::CreateSQLCommand(db, GetQueryTextForRecordAt(2));
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 2);
    // The ten columns are those named in the query text, from _id to datetime.
    EXPECT_EQ(sqlite3_column_count(stmt), 10);
    // Has to come before the close, since sqlite3_close returns SQLITE_BUSY while a statement is
    // still open.
    sqlite3_finalize(stmt);
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
}
