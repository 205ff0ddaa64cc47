#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Utility/TarvoUtility_CacheDataSqlite.h"
#include "support/BuildingFixture.h"

using tarvo::CacheDataSqlite;

namespace {

// The blob stored under key, or "<none>".
std::string ReadText(CacheDataSqlite& cache, const char* key)
{
    char* data = nullptr;
    int length = -1;
    if (!cache.Read(key, &data, length)) {
        return "<none>";
    }
    std::string text(data, static_cast<size_t>(length));
    delete[] data;
    return text;
}

bool WriteText(CacheDataSqlite& cache, const char* key, std::string text)
{
    return cache.Write(key, &text[0], static_cast<int>(text.size()));
}

} // namespace

TEST(CacheDataSqliteTest, StoresBlobsUnderKeysAcrossSessions)
{
    sitepos_test::TempDir tmp;
    const std::string dir = tmp.Path() + "/";  // the store appends file names directly
    {
        CacheDataSqlite cache;
        EXPECT_TRUE(cache.Initialize(dir, 1));
        EXPECT_TRUE(std::filesystem::exists(dir + "tarvo3d.cache"));
        EXPECT_TRUE(std::filesystem::exists(dir + "tarvo3dbackup.cache"));
        EXPECT_EQ(CacheDataSqlite::getCacheCount(cache.GetCurrentDatabase()), 0);
        EXPECT_EQ(CacheDataSqlite::getCacheCount(cache.GetBackupDatabase()), 0);

        EXPECT_TRUE(WriteText(cache, "a", std::string("one\0two", 7)));
        EXPECT_TRUE(WriteText(cache, "dup", "first"));
        EXPECT_TRUE(WriteText(cache, "dup", "second"));
        EXPECT_TRUE(WriteText(cache, "empty", ""));
        // Keys are values, never SQL.
        EXPECT_TRUE(WriteText(cache, "x'; DROP TABLE tarvo25dtextkeycache; --", "safe"));
        EXPECT_EQ(CacheDataSqlite::getCacheCount(cache.GetCurrentDatabase()), 5);
    }
    CacheDataSqlite again;
    again.Initialize(dir, 1);
    EXPECT_EQ(ReadText(again, "a"), std::string("one\0two", 7));
    EXPECT_EQ(ReadText(again, "dup"), "first");
    EXPECT_EQ(ReadText(again, "empty"), "");
    EXPECT_EQ(ReadText(again, "x'; DROP TABLE tarvo25dtextkeycache; --"), "safe");
    EXPECT_EQ(ReadText(again, "x"), "<none>");

    char sentinel = 's';
    char* data = &sentinel;
    int length = 77;
    EXPECT_FALSE(again.Read("missing", &data, length));
    EXPECT_EQ(data, &sentinel);
    EXPECT_EQ(length, 77);
}

TEST(CacheDataSqliteTest, RefusedCallsAndDelete)
{
    sitepos_test::TempDir tmp;
    const std::string dir = tmp.Path() + "/";  // the store appends file names directly
    CacheDataSqlite cache;
    char byte = 'b';
    char* data = nullptr;
    int length = 0;
    EXPECT_FALSE(cache.Write("k", &byte, 1));  // not initialized
    EXPECT_FALSE(cache.Read("k", &data, length));
    EXPECT_FALSE(cache.Delete("k"));

    cache.Initialize(dir, 1);
    EXPECT_FALSE(cache.Write(nullptr, &byte, 1));
    EXPECT_FALSE(cache.Write("k", &byte, -1));
    EXPECT_FALSE(cache.Write("k", nullptr, 1));
    EXPECT_FALSE(cache.Read(nullptr, &data, length));
    EXPECT_FALSE(cache.Delete(nullptr));

    EXPECT_TRUE(WriteText(cache, "k", "v"));
    EXPECT_TRUE(WriteText(cache, "k", "w"));
    EXPECT_TRUE(cache.Delete("k"));
    EXPECT_EQ(ReadText(cache, "k"), "<none>");
    EXPECT_TRUE(cache.Delete("k"));  // nothing left to delete is still done

    EXPECT_TRUE(cache.UnInitialize());
    EXPECT_FALSE(WriteText(cache, "k", "v"));
}

// A database without the cache table makes every statement fail, and each
// call says so.
TEST(CacheDataSqliteTest, FailedStatementsAreReportedAsFailures)
{
    sitepos_test::TempDir tmp;
    const std::string dir = tmp.Path() + "/";  // the store appends file names directly
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "tarvo3d.cache").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE other (x INTEGER);", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    CacheDataSqlite cache;
    EXPECT_TRUE(cache.Initialize(dir, 1));
    ASSERT_NE(cache.GetCurrentDatabase(), nullptr);
    EXPECT_FALSE(cache.Delete("k"));
    EXPECT_FALSE(WriteText(cache, "k", "v"));
    EXPECT_EQ(ReadText(cache, "k"), "<none>");
    EXPECT_EQ(CacheDataSqlite::getCacheCount(cache.GetCurrentDatabase()), 0);
    EXPECT_EQ(CacheDataSqlite::getCacheCount(nullptr), 0);
}

TEST(CacheDataSqliteTest, PathsThatDoNotFitOpenNothing)
{
    const std::string dir = testing::TempDir() + std::string(250, 'd') + "/";
    CacheDataSqlite cache;
    EXPECT_TRUE(cache.Initialize(dir, 1));
    EXPECT_EQ(cache.GetCurrentDatabase(), nullptr);
    EXPECT_EQ(cache.GetBackupDatabase(), nullptr);
    EXPECT_FALSE(WriteText(cache, "k", "v"));
    EXPECT_TRUE(cache.ClearAll());
}

// With a 1 MB limit the counted size passes the limit after two 600 kB
// blobs; the third write first moves the current file to the backup name.
TEST(CacheDataSqliteTest, RotationKeepsOldEntriesReadableThroughTheBackup)
{
    sitepos_test::TempDir tmp;
    const std::string dir = tmp.Path() + "/";  // the store appends file names directly
    CacheDataSqlite cache;
    cache.Initialize(dir, 1);
    ASSERT_TRUE(WriteText(cache, "old", "small"));
    const std::string big(600 * 1024, 'x');
    ASSERT_TRUE(WriteText(cache, "a", big));
    ASSERT_TRUE(WriteText(cache, "b", big));
    EXPECT_EQ(CacheDataSqlite::getCacheCount(cache.GetBackupDatabase()), 0);
    ASSERT_TRUE(WriteText(cache, "c", "after"));
    EXPECT_EQ(CacheDataSqlite::getCacheCount(cache.GetCurrentDatabase()), 1);
    EXPECT_EQ(CacheDataSqlite::getCacheCount(cache.GetBackupDatabase()), 3);

    // A key found only in the backup is copied into the current database.
    EXPECT_EQ(ReadText(cache, "a"), big);
    EXPECT_EQ(CacheDataSqlite::getCacheCount(cache.GetCurrentDatabase()), 2);
    // Delete reaches only the current database.
    EXPECT_TRUE(cache.Delete("b"));
    EXPECT_EQ(ReadText(cache, "b"), big);

    // The copies did not count: the current file is far below the limit and
    // the next writes do not rotate again.
    ASSERT_TRUE(WriteText(cache, "d", "small"));
    EXPECT_EQ(CacheDataSqlite::getCacheCount(cache.GetBackupDatabase()), 3);

    EXPECT_TRUE(cache.ClearAll());
    EXPECT_EQ(CacheDataSqlite::getCacheCount(cache.GetCurrentDatabase()), 0);
    EXPECT_EQ(CacheDataSqlite::getCacheCount(cache.GetBackupDatabase()), 0);
    EXPECT_EQ(ReadText(cache, "a"), "<none>");
    EXPECT_TRUE(WriteText(cache, "e", "after clearing"));
    EXPECT_EQ(ReadText(cache, "e"), "after clearing");
}

TEST(CacheDataSqliteTest, BaseStoreDoesNothing)
{
    tarvo::CacheBase base;
    char* data = nullptr;
    int length = 0;
    EXPECT_TRUE(base.Initialize("dir/", 5));
    EXPECT_FALSE(base.Write("k", nullptr, 0));
    EXPECT_FALSE(base.Read("k", &data, length));
    EXPECT_FALSE(base.Delete("k"));
    EXPECT_TRUE(base.ClearAll());
    EXPECT_FALSE(base.UnInitialize());
}
