// Whether a kept item address is still a live record: asked for every bookmark compared, so
// the blocks last asked about are remembered, and must be forgotten when they are given back.
#include "RecordTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(ItemInUse, RememberedBlocksAnswerAsTheBlockListAndAreForgottenWhenFreed) {
    TBlockManager man;
    man.SetRecordSize(17);
    std::vector<PItemHeader> items(35);  // blocks of 10: three full, one with five
    for (auto& item : items) man.AllocItem(item);
    ASSERT_EQ(man.BlockCount(), 4);

    // A walk's pattern: the moving record and one fixed bookmark, block after block.
    for (std::size_t i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(man.IsItemInUse(items[i]));
        EXPECT_TRUE(man.IsItemInUse(items[34]));
        // Inside a remembered block but not on an item boundary, or before its first item.
        EXPECT_FALSE(man.IsItemInUse(reinterpret_cast<Byte*>(items[i]) + 1));
        EXPECT_FALSE(man.IsItemInUse(reinterpret_cast<Byte*>(items[i / 10 * 10]) - 1));
    }
    // A third block pushes out the one asked about longest ago; all still answer right.
    for (std::size_t i : {5u, 15u, 25u, 5u, 34u, 15u}) EXPECT_TRUE(man.IsItemInUse(items[i]));

    // The remembered blocks go: their addresses are no longer read (the sanitizer would see it).
    EXPECT_TRUE(man.IsItemInUse(items[25]));
    EXPECT_TRUE(man.IsItemInUse(items[15]));
    for (std::size_t i = 10; i < 30; ++i) man.FreeItem(items[i]);
    ASSERT_EQ(man.BlockCount(), 2);
    for (std::size_t i = 10; i < 30; ++i) EXPECT_FALSE(man.IsItemInUse(items[i]));
    // A freed item in a block still alive answers false by its mark.
    EXPECT_TRUE(man.IsItemInUse(items[3]));
    man.FreeItem(items[3]);
    EXPECT_FALSE(man.IsItemInUse(items[3]));

    // New blocks, possibly at the old addresses, are found afresh.
    std::vector<PItemHeader> fresh(25);
    for (auto& item : fresh) man.AllocItem(item);
    for (auto* item : fresh) EXPECT_TRUE(man.IsItemInUse(item));
    for (auto* item : fresh) man.FreeItem(item);
    for (std::size_t i : {0u, 1u, 2u, 4u, 5u, 6u, 7u, 8u, 9u, 30u, 31u, 32u, 33u, 34u}) man.FreeItem(items[i]);
    EXPECT_EQ(man.BlockCount(), 0);
    EXPECT_FALSE(man.IsItemInUse(items[0]));
}

// A large set lives in blocks of tens of thousands of items (mappings of their own outside the
// sanitized build): every item of each is usable and answers as in use, the free place after
// the last one taken does not, and all of them go back when freed.
TEST(ItemInUse, LargeBlocksHoldTheirItemsAndGoBackWhenFreed) {
    TBlockManager man;
    man.SetRecordSize(40);
    std::vector<PItemHeader> items(600000);
    for (std::size_t i = 0; i < items.size(); ++i) {
        man.AllocItem(items[i]);
        std::memset(TBlockManager::GetRecordPtr(items[i]), static_cast<int>(i & 0xFF), 40);
    }
    ASSERT_LT(man.BlockCount(), 80);  // blocks of a few thousand items would need hundreds
    for (std::size_t i = 0; i < items.size(); i += 997) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(man.IsItemInUse(items[i]));
        EXPECT_EQ(TBlockManager::GetRecordPtr(items[i])[39], static_cast<Byte>(i & 0xFF));
    }
    // The last item taken, and the place of the next one, which is free.
    EXPECT_TRUE(man.IsItemInUse(items.back()));
    EXPECT_FALSE(man.IsItemInUse(reinterpret_cast<Byte*>(items.back()) + man.ItemSize()));
    for (PItemHeader item : items) man.FreeItem(item);
    EXPECT_EQ(man.BlockCount(), 0);
    EXPECT_FALSE(man.IsItemInUse(items.front()));
}

}  // namespace
