#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Utility/TarvoUtility_CacheDataSqlite.h"
#include "support/ScratchFolder.h"

using tarvo::CacheDataSqlite;

namespace {

const int kThreads = 4;
const int kWritesPerThread = 8;
const size_t kBlobBytes = 100 * 1024;

std::string KeyOf(int thread, int round)
{
    return "t" + std::to_string(thread) + "-" + std::to_string(round);
}

// Every blob tells which key it belongs to, so a mixed-up read shows.
std::string BlobOf(const std::string& key)
{
    std::string blob(kBlobBytes, static_cast<char>('a' + key.size() % 26));
    blob.replace(0, key.size(), key);
    return blob;
}

// Writers and readers on several threads share one store while its 1 MB limit
// makes writes rotate the databases again and again underneath them.
TEST(CacheDataSqliteThreadsTest, WritesAndReadsAcrossRotations)
{
    sitepos_test::ScratchFolder folder("sqlite_cache");
    ASSERT_FALSE(folder.Path().empty());
    CacheDataSqlite cache;
    cache.Initialize(folder.Path() + "/", 1);
    ASSERT_NE(cache.GetCurrentDatabase(), nullptr);

    std::atomic<int> failedWrites{0};
    std::atomic<int> wrongReads{0};
    std::atomic<int> foundReads{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kWritesPerThread; ++round) {
                const std::string key = KeyOf(t, round);
                std::string blob = BlobOf(key);
                if (!cache.Write(key.c_str(), &blob[0], static_cast<int>(blob.size()))) {
                    ++failedWrites;
                }
                // Own key just written, and a neighbour's from the round before:
                // either may be gone after two rotations, but what comes back
                // must be the bytes stored under it.
                for (const std::string& wanted : {key, KeyOf((t + 1) % kThreads, round > 0 ? round - 1 : 0)}) {
                    char* data = nullptr;
                    int length = 0;
                    if (cache.Read(wanted.c_str(), &data, length)) {
                        ++foundReads;
                        if (std::string(data, static_cast<size_t>(length)) != BlobOf(wanted)) {
                            ++wrongReads;
                        }
                        delete[] data;
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failedWrites.load(), 0);
    EXPECT_EQ(wrongReads.load(), 0);
    EXPECT_GT(foundReads.load(), 0);
    // 3.2 MB went through a 1 MB store: it did rotate.
    EXPECT_GT(CacheDataSqlite::getCacheCount(cache.GetBackupDatabase()), 0);
}

} // namespace
