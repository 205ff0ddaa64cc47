#include "bridge/Wayfix_LentBatch.h"

#include <gtest/gtest.h>

#include <thread>

using tarvo::LentBatch;

namespace {

struct Sample {
    int value = 0;
};

size_t FillAndKeep(size_t count)
{
    LentBatch<Sample> batch;
    batch.Get().resize(count);
    return batch.Get().capacity();
}

size_t CapacityOfNextLend()
{
    LentBatch<Sample> batch;
    return batch.Get().capacity();
}

} // namespace

// A thread's batch comes back empty with its storage kept, unless it grew
// beyond what a thread keeps; a lend during a lend gets separate storage.
TEST(LentBatchTest, StorageIsKeptWithinItsBoundAndNotShared)
{
    std::thread([] {
        EXPECT_EQ(CapacityOfNextLend(), 0u);
        FillAndKeep(100);
        EXPECT_GE(CapacityOfNextLend(), 100u);
        {
            LentBatch<Sample> outer;
            EXPECT_TRUE(outer.Get().empty());
            outer.Get().resize(3);
            LentBatch<Sample> inner;
            EXPECT_NE(&inner.Get(), &outer.Get());
            EXPECT_TRUE(inner.Get().empty());
            inner.Get().resize(7);
            EXPECT_EQ(outer.Get().size(), 3u);
        }
        FillAndKeep(LentBatch<Sample>::s_keptRecords * 4);
        EXPECT_LE(CapacityOfNextLend(), LentBatch<Sample>::s_keptRecords);
    }).join();
}
