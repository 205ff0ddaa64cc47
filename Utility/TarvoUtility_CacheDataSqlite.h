#ifndef TARVOUTILITY_CACHEDATASQLITE_H
#define TARVOUTILITY_CACHEDATASQLITE_H

#include <string>

#include "Utility/TarvoUtility_Thread.h"

struct sqlite3;

namespace tarvo {

// Base of the key/blob stores: a size limit, the current size and a directory.
class CacheBase {
public:
    CacheBase() = default;
    virtual ~CacheBase() {}

    // Keeps dir and the megabyte number itself.
    virtual bool Initialize(const std::string& dir, int sizeMB);
    virtual bool Write(const char*, char*, int) { return false; }
    virtual bool Read(const char*, char**, int&) { return false; }
    virtual bool Delete(const char*) { return false; }
    virtual bool ClearAll() { return true; }
    virtual bool UnInitialize() { return false; }

protected:
    int m_sizeLimit = 0;
    int m_currentSize = 0;
    std::string m_directory;
};

// Blobs under text keys in two SQLite databases in the cache directory,
// "tarvo3d.cache" (current) and "tarvo3dbackup.cache" (backup). When the
// current one has outgrown the limit, the next write moves it to the backup
// name and starts a new one; reads fall back to the backup and copy what they
// find there into the current database. Keys are not unique: every write adds
// a row and reads take the first. Keys and blobs are always bound as
// statement parameters.
//
// Write and Read are serialised; Delete, ClearAll, Initialize and
// UnInitialize must not run concurrently with anything else.
class CacheDataSqlite : public CacheBase {
public:
    CacheDataSqlite() = default;
    ~CacheDataSqlite() override;

    // dir must end with its separator; a path longer than 255 bytes leaves
    // that database closed. True even when a database cannot be opened.
    bool Initialize(const std::string& dir, int sizeMB) override;
    // False without a current database, key or data, or for a negative length.
    bool Write(const char* key, char* data, int length) override;
    // On success *data is a new[] buffer of length bytes owned by the caller;
    // otherwise both are left untouched.
    bool Read(const char* key, char** data, int& length) override;
    // Only the current database; true when SQLite completed the statement.
    bool Delete(const char* key) override;
    // Empties both databases by deleting and recreating their files.
    bool ClearAll() override;
    bool UnInitialize() override;

    // The number of rows of the cache table, 0 on error.
    static int getCacheCount(sqlite3* db);

    sqlite3* GetCurrentDatabase() const { return m_currentDB; }
    sqlite3* GetBackupDatabase() const { return m_backupDB; }

private:
    CacheDataSqlite(const CacheDataSqlite&) = delete;
    CacheDataSqlite& operator=(const CacheDataSqlite&) = delete;

    static sqlite3* openDBKeys(const char* path);
    static bool insertDB(sqlite3* db, const char* key, const char* data, int length);
    static bool readDB(sqlite3* db, const char* key, char** data, int& length);
    static int fileSize(const char* path);
    // Closes the database, deletes its file and opens a new, empty one.
    static sqlite3* recreateDB(sqlite3* db, const char* path);

    char m_currentPath[256] = {0};
    char m_backupPath[256] = {0};
    sqlite3* m_currentDB = nullptr;
    sqlite3* m_backupDB = nullptr;
    Mutex m_mutex;
};

} // namespace tarvo

#endif
