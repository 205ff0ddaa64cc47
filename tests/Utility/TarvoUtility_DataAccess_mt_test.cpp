/*
 * Uses one link manager, and then one reference-counted store, from several threads at once. Each
 * worker records what it saw in its own slot, and the main thread reads the slots only after
 * joining, so the results need no lock. The checks then compare the slots with the manager's table
 * and the remaining reference counts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/ScratchFolder.h"
#include "Utility/TarvoUtility_DataAccess.h"

using namespace tarvo;

namespace {

const int kThreads = 4;
const int kRounds = 50;

// Every thread asks one shared manager for stores of two hosts, over and over,
// and loads a local file through it in between.
TEST(LinkManagerThreadsTest, EachThreadKeepsItsOwnStorePerHost)
{
    sitepos_test::ScratchFolder folder("links");
    ASSERT_FALSE(folder.Path().empty());
    // These are 12 characters, the size that the loading check below expects.
    const std::string file = folder.Write("a.bin", "shared bytes");

    LinkManager manager;
    struct Seen {
        SmallFileSystem* first = nullptr;
        SmallFileSystem* second = nullptr;
        bool stable = true;
        int loaded = 0;
    };
    // Sized before the threads start, because growing the vector later would move slots that
    // workers are writing to.
    std::vector<Seen> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&manager, &seen, &file, t] {
            // Each thread has its own loader; only the manager is shared.
            DataLoaderEx loader(&manager, nullptr);
            for (int round = 0; round < kRounds; ++round) {
                // Names under .invalid never resolve, so no real host can be reached through them.
                std::unique_ptr<DataLink> a(manager.CreateLink("http://first.invalid/x"));
                std::unique_ptr<DataLink> b(manager.CreateLink("ads://second.invalid/y"));
                SmallFileSystem* storeA = manager.GetFileSystem(a.get());
                SmallFileSystem* storeB = manager.GetFileSystem(b.get());
                // The first round fixes the two pointers, and every later round has to return the
                // same ones.
                if (round == 0) {
                    seen[t].first = storeA;
                    seen[t].second = storeB;
                } else if (storeA != seen[t].first || storeB != seen[t].second) {
                    seen[t].stable = false;
                }
                // GetFileSystem gives the caller a reference. Without these two releases the count
                // checked after the join would exceed 1.
                storeA->Release();
                storeB->Release();

                LoadResult result;
                if (loader.Load(&result, file.c_str(), 0) == 0 && result.m_size == 12) {
                    ++seen[t].loaded;
                }
                DataLoader::DestroyLoadResult(&result);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    std::set<SmallFileSystem*> distinct;
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.stable);
        EXPECT_EQ(s.loaded, kRounds);
        ASSERT_NE(s.first, nullptr);
        ASSERT_NE(s.second, nullptr);
        distinct.insert(s.first);
        distinct.insert(s.second);
        // Only the table's reference is left.
        EXPECT_EQ(s.first->GetRefCount(), 1);
    }
    // Two hosts on each of four threads make eight stores, none shared between threads.
    EXPECT_EQ(distinct.size(), 2u * kThreads);
    // The local file loads leave no entry in the table.
    EXPECT_EQ(manager.m_links.size(), 2u * kThreads);
}

// References taken and dropped on several threads at once balance out.
TEST(ThreadSafeSharedObjectThreadsTest, ConcurrentReferencesBalance)
{
    // The creator's reference keeps the count at 1 or more while the threads run, since each
    // Release there follows its own AddRef.
    PlatformFileSystem* store = new PlatformFileSystem("");
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([store] {
            for (int i = 0; i < 1000; ++i) {
                store->AddRef();
                store->Release();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(store->GetRefCount(), 1);
    EXPECT_EQ(store->Release(), 0);
}

} // namespace
