#include "Utility/TarvoUtility_CacheDataSqlite.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "Utility/TarvoUtility_OS.h"
#include "Utility/TarvoUtility_Truncate.h"

namespace tarvo {

namespace {

// Without IF NOT EXISTS this fails when the table is already there, so openDBKeys skips it for an
// existing file that opens.
const char kCreateTable[] =
    "CREATE TABLE tarvo25dtextkeycache (Id INTEGER PRIMARY KEY AUTOINCREMENT, keys TEXT, data BLOB, tm INTEGER "
    "NOT NULL DEFAULT CURRENT_TIMESTAMP);";
const char kInsert[] = "INSERT INTO tarvo25dtextkeycache (keys, data) VALUES(?, ?);";
const char kSelect[] = "SELECT data FROM tarvo25dtextkeycache WHERE keys = ?;";
const char kDelete[] = "delete FROM tarvo25dtextkeycache WHERE keys = ?;";
const char kCount[] = "select * from  tarvo25dtextkeycache";

// dir + name into a 256-byte buffer; a path that does not fit is left empty.
void BuildPath(char (&path)[256], const std::string& dir, const char* name)
{
    int n = std::snprintf(path, sizeof(path), "%s%s", dir.c_str(), name);
    // snprintf returns the full length without the terminator, so 255 characters fit and 256 do
    // not. A truncated path could name some other file, while openDBKeys refuses an empty one.
    if (n < 0 || static_cast<size_t>(n) >= sizeof(path)) {
        path[0] = '\0';
    }
}

// Takes the handle by reference and nulls it, so a second close does nothing.
void CloseDB(sqlite3*& db)
{
    if (db != nullptr) {
        sqlite3_close(db);
        db = nullptr;
    }
}

// Prepares sql with the key bound to parameter 1; null when it cannot.
sqlite3_stmt* PrepareWithKey(sqlite3* db, const char* sql, const char* key)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    // SQLITE_TRANSIENT makes SQLite copy the key, so the text need not outlive this call. Whoever
    // receives the statement must finalize it.
    if (sqlite3_bind_text(statement, 1, key, static_cast<int>(std::strlen(key)), SQLITE_TRANSIENT) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

} // namespace

bool CacheBase::Initialize(const std::string& dir, int sizeMB)
{
    m_directory = dir;
    m_sizeLimit = sizeMB;
    return true;
}

CacheDataSqlite::~CacheDataSqlite()
{
    UnInitialize();
}

bool CacheDataSqlite::Initialize(const std::string& dir, int sizeMB)
{
    // Closes the handles of an earlier call before they are overwritten.
    UnInitialize();
    m_directory = dir;
    m_sizeLimit = MegabytesToBytes(sizeMB);
    BuildPath(m_currentPath, dir, "tarvo3d.cache");
    BuildPath(m_backupPath, dir, "tarvo3dbackup.cache");
    m_currentDB = openDBKeys(m_currentPath);
    m_backupDB = openDBKeys(m_backupPath);
    // This is the size of the whole file, while Write later adds blob lengths only, so the running
    // size is an estimate.
    m_currentSize = fileSize(m_currentPath);
    return true;
}

bool CacheDataSqlite::Write(const char* key, char* data, int length)
{
    if (key == nullptr || length < 0 || (data == nullptr && length > 0)) {
        return false;
    }
    AutoLock<Mutex> lock(m_mutex);
    // Only under the lock: a rotating Write on another thread closes and
    // reopens the handle.
    if (m_currentDB == nullptr) {
        return false;
    }
    if (m_sizeLimit < m_currentSize) {
        CloseDB(m_backupDB);
        TVO_DeleteFile(m_backupPath);
        CloseDB(m_currentDB);
        TVO_RenameFile(m_currentPath, m_backupPath);
        m_currentDB = openDBKeys(m_currentPath);
        m_backupDB = openDBKeys(m_backupPath);
        m_currentSize = fileSize(m_currentPath);
    }
    bool done = m_currentDB != nullptr && insertDB(m_currentDB, key, data, length);
    if (done) {
        m_currentSize += length;
    }
    return done;
}

bool CacheDataSqlite::Read(const char* key, char** data, int& length)
{
    if (key == nullptr || data == nullptr) {
        return false;
    }
    AutoLock<Mutex> lock(m_mutex);
    if (m_currentDB == nullptr) {
        return false;
    }
    if (readDB(m_currentDB, key, data, length)) {
        return true;
    }
    if (m_backupDB == nullptr || !readDB(m_backupDB, key, data, length)) {
        return false;
    }
    // The copy does not count toward the current size.
    insertDB(m_currentDB, key, *data, length);
    return true;
}

bool CacheDataSqlite::Delete(const char* key)
{
    if (m_currentDB == nullptr || key == nullptr) {
        return false;
    }
    sqlite3_stmt* statement = PrepareWithKey(m_currentDB, kDelete, key);
    if (statement == nullptr) {
        return false;
    }
    int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    // Only a finished step deleted anything; an error is no deletion.
    return rc == SQLITE_DONE;
}

bool CacheDataSqlite::ClearAll()
{
    m_currentDB = recreateDB(m_currentDB, m_currentPath);
    // A recreated file already holds the table, so its size is measured, not set to zero.
    m_currentSize = fileSize(m_currentPath);
    m_backupDB = recreateDB(m_backupDB, m_backupPath);
    return true;
}

bool CacheDataSqlite::UnInitialize()
{
    CloseDB(m_currentDB);
    CloseDB(m_backupDB);
    return true;
}

int CacheDataSqlite::getCacheCount(sqlite3* db)
{
    if (db == nullptr) {
        return 0;
    }
    char** table = nullptr;
    int rows = 0;
    int columns = 0;
    // Fetches the entire table, blobs included; rows leaves out the header row that the result
    // also holds.
    if (sqlite3_get_table(db, kCount, &table, &rows, &columns, nullptr) != SQLITE_OK) {
        sqlite3_free_table(table);
        return 0;
    }
    sqlite3_free_table(table);
    return rows;
}

sqlite3* CacheDataSqlite::openDBKeys(const char* path)
{
    if (path == nullptr || path[0] == '\0') {
        return nullptr;
    }
    sqlite3* db = nullptr;
    // sqlite3_open creates a missing file, so existence is tested beforehand to know whether the
    // table must be made.
    FILE* existing = std::fopen(path, "rb");
    if (existing != nullptr) {
        std::fclose(existing);
        if (sqlite3_open(path, &db) == SQLITE_OK) {
            return db;
        }
        CloseDB(db);
    }
    if (sqlite3_open(path, &db) != SQLITE_OK) {
        CloseDB(db);
        return nullptr;
    }
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, kCreateTable, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    // Covers both failures: a prepare error is still in rc, and only a finished CREATE TABLE gives
    // SQLITE_DONE.
    if (rc != SQLITE_DONE) {
        CloseDB(db);
        return nullptr;
    }
    return db;
}

bool CacheDataSqlite::insertDB(sqlite3* db, const char* key, const char* data, int length)
{
    sqlite3_stmt* statement = PrepareWithKey(db, kInsert, key);
    if (statement == nullptr) {
        return false;
    }
    bool done = false;
    if (sqlite3_bind_blob(statement, 2, data, length, SQLITE_TRANSIENT) == SQLITE_OK) {
        done = sqlite3_step(statement) == SQLITE_DONE;
    }
    sqlite3_finalize(statement);
    return done;
}

bool CacheDataSqlite::readDB(sqlite3* db, const char* key, char** data, int& length)
{
    sqlite3_stmt* statement = PrepareWithKey(db, kSelect, key);
    if (statement == nullptr) {
        return false;
    }
    bool found = false;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        const void* blob = sqlite3_column_blob(statement, 0);
        int size = sqlite3_column_bytes(statement, 0);
        // An empty blob is still a hit: the caller gets a one-byte buffer to delete and a length
        // of 0.
        char* copy = new (std::nothrow) char[size > 0 ? size : 1];
        if (copy != nullptr) {
            if (size > 0 && blob != nullptr) {
                std::memcpy(copy, blob, static_cast<size_t>(size));
            }
            *data = copy;
            length = size;
            found = true;
        }
    }
    // The blob pointer belongs to the statement, so the copy had to be made before this.
    sqlite3_finalize(statement);
    return found;
}

int CacheDataSqlite::fileSize(const char* path)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return 0;
    }
    uint64_t size = 0;
    TVO_GetFileSize(file, &size);
    std::fclose(file);
    return TruncateToInt32(static_cast<double>(size));
}

sqlite3* CacheDataSqlite::recreateDB(sqlite3* db, const char* path)
{
    // This closes the caller's handle too, so the caller must replace it with the result.
    CloseDB(db);
    if (path[0] == '\0') {
        return nullptr;
    }
    TVO_DeleteFile(path);
    return openDBKeys(path);
}

} // namespace tarvo
