// The record store's check of whether a bookmark's item is still alive, made on the
// application's thread while a fetch worker adds blocks of records to the same store.
#include "dataaccess/core/MemData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr Integer FetchedBlocks = 3000;
constexpr Word RowsPerBlock = 25;

TEST(BlockCacheThreads, BookmarksCheckedWhileAWorkerAddsBlocks) {
    TBlockManager blocks;
    blocks.SetRecordSize(32);
    // Two records held by bookmarks, in two blocks, and the address a bookmark keeps of a
    // record whose block went back: each check looks past the last blocks it found.
    PItemHeader first = nullptr, second = nullptr;
    blocks.DefaultItemCount = 1;
    blocks.AllocItem(first);
    blocks.AllocItem(second);
    std::vector<Byte> gone(256);

    std::atomic<bool> done = false;
    std::thread worker([&] {
        // As the fetch worker does for every block of rows it fetches.
        for (Integer i = 0; i < FetchedBlocks; ++i) {
            PBlockHeader block = nullptr;
            blocks.AllocBlock(block, RowsPerBlock);
        }
        done = true;
    });
    Integer checks = 0, wrong = 0;
    while (!done) {
        if (!blocks.IsItemInUse(first) || !blocks.IsItemInUse(second) || blocks.IsItemInUse(gone.data() + 64))
            ++wrong;
        ++checks;
    }
    worker.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(checks, 0);
    EXPECT_EQ(blocks.BlockCount(), FetchedBlocks + 2);
}

}  // namespace
