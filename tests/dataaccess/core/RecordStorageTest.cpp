#include "RecordTestSupport.h"

#include "platform/rtl/LargeMemory.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace {

// --- Block manager ------------------------------------------------------------------------------

TEST(BlockManager, BlocksComeAndGoWithTheirItems) {
    TBlockManager man;
    man.SetRecordSize(17);
    EXPECT_EQ(man.ItemSize() % Integer(sizeof(Pointer)), 0);
    std::vector<PItemHeader> items(11);
    for (auto& item : items) man.AllocItem(item);
    EXPECT_EQ(man.BlockCount(), 2);  // the eleventh item needed a second block
    for (auto* item : items) {
        EXPECT_EQ(item->Flag, ItemInUse);
        EXPECT_EQ(reinterpret_cast<NativeUInt>(TBlockManager::GetRecordPtr(item)) % sizeof(Pointer), 0u);
        EXPECT_TRUE(man.IsItemInUse(item));
    }
    PItemHeader lone = items[10];  // alone in the second block
    man.FreeItem(lone);
    EXPECT_EQ(man.BlockCount(), 1);
    EXPECT_FALSE(man.IsItemInUse(lone));  // the block is gone; the address is not read
    for (int i = 0; i < 9; ++i) man.FreeItem(items[i]);
    EXPECT_TRUE(man.IsItemInUse(items[9]));
    EXPECT_FALSE(man.IsItemInUse(items[5]));
    EXPECT_FALSE(man.IsItemInUse(reinterpret_cast<Byte*>(items[9]) + 1));  // not an item boundary
    EXPECT_THROW(man.FreeItem(items[5]), EAssertionFailed);
    EXPECT_THROW(man.SetRecordSize(19), Exception);
    man.FreeItem(items[9]);
    EXPECT_EQ(man.BlockCount(), 0);
}

// Items are handed out in address order, a freed one before any never used (the last freed
// first), and an item never handed out is not in use, even where the block's memory came
// dirty from the heap; a block goes with its last item whatever of it was never used.
TEST(BlockManager, ItemsComeInAddressOrderAndFreedOnesFirst) {
    TBlockManager man;
    man.SetRecordSize(17);
    const auto stride = static_cast<std::size_t>(man.ItemSize());
    // A block of a few kilobytes from the heap, whose memory the sanitized build fills.
    man.DefaultItemCount = 80;
    PItemHeader lone = nullptr;
    man.AllocItem(lone);
    for (std::size_t k = 1; k < 80; ++k)
        EXPECT_FALSE(man.IsItemInUse(reinterpret_cast<Byte*>(lone) + k * stride)) << k;
    man.FreeItem(lone);
    ASSERT_EQ(man.BlockCount(), 0);

    man.DefaultItemCount = 1000;
    std::vector<PItemHeader> items(300);
    for (auto& item : items) man.AllocItem(item);
    ASSERT_EQ(man.BlockCount(), 1);
    const Byte* first = reinterpret_cast<Byte*>(items.front());
    for (std::size_t i = 0; i < items.size(); ++i)
        ASSERT_EQ(reinterpret_cast<Byte*>(items[i]), first + i * stride) << i;
    man.FreeItem(items[10]);
    man.FreeItem(items[200]);
    const struct {
        const char* What;
        const Byte* Expected;
    } next[] = {{"the last freed", reinterpret_cast<Byte*>(items[200])},
                {"the first freed", reinterpret_cast<Byte*>(items[10])},
                {"the first never used", first + 300 * stride},
                {"the second never used", first + 301 * stride}};
    std::vector<PItemHeader> taken;
    for (const auto& step : next) {
        PItemHeader item = nullptr;
        man.AllocItem(item);
        taken.push_back(item);
        EXPECT_EQ(reinterpret_cast<Byte*>(item), step.Expected) << step.What;
        EXPECT_TRUE(man.IsItemInUse(item)) << step.What;
    }
    for (std::size_t k = 302; k < 1000; k += 7) EXPECT_FALSE(man.IsItemInUse(first + k * stride)) << k;
    // The two freed items are in use again among the first 300.
    for (PItemHeader item : items) man.FreeItem(item);
    ASSERT_EQ(man.BlockCount(), 1);
    man.FreeItem(taken[2]);
    man.FreeItem(taken[3]);
    EXPECT_EQ(man.BlockCount(), 0);
}

// A fetch takes a whole new block of items at once: all in use, in address order, with new
// serials; those the fetch did not fill go back one by one onto the free list and are the
// next handed out, and the block goes with the last of its items.
TEST(BlockManager, AWholeBlockOfItemsIsHandedOutAtOnce) {
    TBlockManager man;
    man.SetRecordSize(17);
    const auto stride = static_cast<std::size_t>(man.ItemSize());
    PItemHeader before = nullptr;
    man.AllocItem(before);
    const std::vector<PItemHeader> items = man.AllocBlockItems(25);
    ASSERT_EQ(items.size(), 25u);
    EXPECT_EQ(man.BlockCount(), 2);
    ASSERT_NE(man.BlockOf(items.front()), man.BlockOf(before));
    EXPECT_EQ(man.BlockOf(items.front())->UsedItems, 25);
    Cardinal serial = before->Serial;
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reinterpret_cast<Byte*>(items[i]), reinterpret_cast<Byte*>(items.front()) + i * stride);
        EXPECT_TRUE(man.IsItemInUse(items[i]));
        EXPECT_EQ(items[i]->Serial, serial + 1);
        serial = items[i]->Serial;
        EXPECT_EQ(items[i]->Prev, nullptr);
        EXPECT_EQ(items[i]->Next, nullptr);
        EXPECT_EQ(items[i]->Order, 0);
    }
    // The fetch filled the first three.
    for (std::size_t i = 24; i >= 3; --i) man.FreeItem(items[i]);
    EXPECT_EQ(man.BlockOf(items.front())->UsedItems, 3);
    EXPECT_FALSE(man.IsItemInUse(items[3]));
    PItemHeader next = nullptr;
    man.AllocItem(next);
    EXPECT_EQ(next, items[3]);
    man.FreeItem(next);
    for (std::size_t i = 0; i < 3; ++i) man.FreeItem(items[i]);
    EXPECT_EQ(man.BlockCount(), 1);
    man.FreeItem(before);
    EXPECT_EQ(man.BlockCount(), 0);
}

// How many of the pages in [from, to) are resident in this process.
std::size_t ResidentPages(const Byte* from, const Byte* to) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(from) + page - 1) / page * page;
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(to) / page * page;
    if (end <= start) return 0;
    std::vector<unsigned char> resident((end - start) / page);
    if (mincore(reinterpret_cast<void*>(start), end - start, resident.data()) != 0) return resident.size();
    std::size_t count = 0;
    for (unsigned char r : resident) count += r & 1;
    return count;
}

// A block is allocated for the items the set will grow into, megabytes of them once it is large;
// the pages past the records it holds stay untouched, so they cost no memory until records come.
TEST(BlockManager, PagesPastTheRecordsOfANewBlockAreNotTouched) {
    TBlockManager man;
    man.SetRecordSize(255);
    man.DefaultItemCount = TBlockManager::MaxBlockItems;
    std::vector<PItemHeader> items(100);
    for (auto& item : items) man.AllocItem(item);
    ASSERT_EQ(man.BlockCount(), 1);
    const PBlockHeader block = man.BlockOf(items.front());
    ASSERT_NE(block, nullptr);
    const auto stride = static_cast<std::size_t>(man.ItemSize());
    const Byte* first = reinterpret_cast<Byte*>(items.front());
    const Byte* end = first + stride * block->ItemCount;
    // A huge page is made resident whole: the count starts at the one after the last record's.
    constexpr std::uintptr_t huge = LargeMemory::HugePageBytes;
    const std::uintptr_t used = reinterpret_cast<std::uintptr_t>(items.back()) + stride;
    const Byte* untouched = reinterpret_cast<const Byte*>((used + huge - 1) / huge * huge);
    ASSERT_GE(end - untouched, static_cast<std::ptrdiff_t>(4 * huge)) << "a block of many huge pages";
    EXPECT_EQ(ResidentPages(untouched, end), 0u);
    for (PItemHeader item : items) man.FreeItem(item);
    EXPECT_EQ(man.BlockCount(), 0);
}

// --- Record sets --------------------------------------------------------------------------------

class RecordSetTest : public ::testing::Test {
protected:
    std::unique_ptr<TMemData> data = MakeData({{u"ID", dcInt32, 4}, {u"NAME", dcAnsiStringRef, PtrSize, 20}});

    void Append(Integer id, const char* name = "x") {
        TRecBuf rec(*data);
        data->PutField(1, rec, &id);
        data->PutField(2, rec, name);
        rec.AppendTo(*data);
    }
    void Insert(Integer id) {
        TRecBuf rec(*data);
        data->PutField(1, rec, &id);
        rec.InsertTo(*data);
    }
    Integer CurrentId() {
        // A plain copy of the stored bytes: it holds no references of its own.
        std::vector<Byte> rec(static_cast<std::size_t>(data->RecordSize()));
        data->GetRecord(rec.data());
        Integer id = -1;
        bool blank;
        data->GetField(1, rec.data(), &id, blank);
        return id;
    }
    std::vector<Integer> Forward() {
        std::vector<Integer> ids;
        data->SetToBegin();
        for (;;) {
            data->GetNextRecord(nullptr);
            if (data->Eof()) break;
            ids.push_back(CurrentId());
            EXPECT_EQ(data->RecordNo(), Integer(ids.size()));
        }
        return ids;
    }
    std::vector<Integer> Backward() {
        std::vector<Integer> ids;
        data->SetToEnd();
        for (;;) {
            data->GetPriorRecord(nullptr);
            if (data->Bof()) break;
            ids.push_back(CurrentId());
        }
        return ids;
    }
};

TEST_F(RecordSetTest, EmptySetIsAtBothEnds) {
    EXPECT_TRUE(data->Bof());
    EXPECT_TRUE(data->Eof());
    data->GetNextRecord(nullptr);
    EXPECT_TRUE(data->Eof());
    EXPECT_EQ(data->RecordCount(), 0);
    EXPECT_EQ(data->RecordNo(), 0);
}

TEST_F(RecordSetTest, AppendInsertAndWalkBothWays) {
    for (Integer i = 1; i <= 5; ++i) Append(i * 10);
    EXPECT_EQ(Forward(), (std::vector<Integer>{10, 20, 30, 40, 50}));
    EXPECT_TRUE(data->Eof());
    EXPECT_EQ(data->CurrentItem(), nullptr);
    EXPECT_EQ(Backward(), (std::vector<Integer>{50, 40, 30, 20, 10}));
    data->SetRecordNo(3);
    Insert(25);  // before the current record
    EXPECT_EQ(CurrentId(), 25);
    EXPECT_EQ(data->RecordNo(), 3);
    EXPECT_EQ(Forward(), (std::vector<Integer>{10, 20, 25, 30, 40, 50}));
    data->SetToBegin();
    Insert(1);  // at BOF: before the first
    EXPECT_EQ(Forward(), (std::vector<Integer>{1, 10, 20, 25, 30, 40, 50}));
    EXPECT_EQ(data->RecordCount(), 7);
}

TEST_F(RecordSetTest, InsertingAtTheFrontShiftsNumbersThroughTheOffset) {
    for (Integer i = 1; i <= 1000; ++i) Append(i);
    PItemHeader last = data->LastItem();
    const Integer lastOrder = last->Order;
    data->SetRecordNo(1);
    Insert(0);
    EXPECT_EQ(last->Order, lastOrder);  // untouched
    EXPECT_EQ(data->RecordNoOffset(), 1);
    data->SetRecordNo(1001);
    EXPECT_EQ(CurrentId(), 1000);
    EXPECT_EQ(data->RecordNo(), 1001);
    data->SetRecordNo(1);
    EXPECT_EQ(CurrentId(), 0);
    EXPECT_EQ(data->RecordNo(), 1);
}

TEST_F(RecordSetTest, DeletingRenumbersAndMovesToANeighbour) {
    for (Integer i = 1; i <= 9; ++i) Append(i);
    struct Case {
        Integer recNo, expectedCurrent;
    };
    // Near the start (renumbered backwards), in the middle, at the end.
    const Case cases[] = {{2, 3}, {5, 7}, {7, 8}, {6, 7}};
    std::vector<Integer> expected{1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (const auto& c : cases) {
        data->SetRecordNo(c.recNo);
        expected.erase(expected.begin() + (c.recNo - 1));
        data->DeleteRecord();
        EXPECT_EQ(CurrentId(), c.expectedCurrent);
        EXPECT_EQ(Forward(), expected);
        EXPECT_EQ(data->RecordCount(), Integer(expected.size()));
    }
    while (data->RecordCount() > 0) {
        data->SetRecordNo(1);
        data->DeleteRecord();
    }
    EXPECT_TRUE(data->Bof());
    EXPECT_TRUE(data->Eof());
    EXPECT_EQ(data->BlockMan().BlockCount(), 0);
}

TEST_F(RecordSetTest, RecordNumbersIgnoreZeroAndUseTheCacheWhenBuilt) {
    for (Integer i = 1; i <= 50; ++i) Append(i);
    data->SetRecordNo(20);
    data->SetRecordNo(0);
    EXPECT_EQ(CurrentId(), 20);
    data->SetRecordNo(51);
    EXPECT_EQ(CurrentId(), 20);
    for (Integer n : {1, 50, 37, 2, 49, 25}) {
        data->SetRecordNo(n);
        EXPECT_EQ(CurrentId(), n);
    }
    data->PrepareRecNoCache();
    ASSERT_TRUE(data->RecNoCacheBuilt());
    data->SetRecordNo(44);
    EXPECT_EQ(CurrentId(), 44);
    data->SetRecordNo(500);  // beyond the cache: refused, not read past its end
    EXPECT_EQ(CurrentId(), 44);
    Append(51);
    EXPECT_FALSE(data->RecNoCacheBuilt());
}

TEST_F(RecordSetTest, SettingARecordNumberBeyondTheEndFetchesMoreRows) {
    class TFetching : public TMemData {
    public:
        Integer pending = 3, fetches = 0;
        bool FetchRows(bool) override {
            ++fetches;
            if (pending == 0) return false;
            --pending;
            void* buf = nullptr;
            AllocRecBuf(buf);
            InitRecord(buf);
            PItemHeader was = FCurrentItem;
            AppendRecord(buf);
            FCurrentItem = was;
            FreeRecBuf(buf);
            return true;
        }
    };
    TFetching fetching;
    fetching.SetAutoInitFields(false);
    AddField(fetching, {u"ID", dcInt32, 4});
    fetching.InitFields();
    fetching.Open();
    fetching.AppendBlankRecord();
    fetching.SetRecordNo(3);
    EXPECT_EQ(fetching.RecordNo(), 3);
    EXPECT_EQ(fetching.RecordCount(), 3);
    fetching.SetRecordNo(10);
    EXPECT_EQ(fetching.RecordNo(), 3);  // stays where it was once no rows come
    EXPECT_EQ(fetching.pending, 0);
}

TEST_F(RecordSetTest, OmittedRecordsAreSkippedAndNotNumbered) {
    for (Integer i = 1; i <= 10; ++i) Append(i);
    data->SetFilterFunc([this](void* rec) {
        Integer id;
        bool blank;
        data->GetField(1, rec, &id, blank);
        return id % 3 != 0;
    });
    data->FilterUpdated();
    EXPECT_EQ(data->RecordCount(), 7);
    EXPECT_EQ(Forward(), (std::vector<Integer>{1, 2, 4, 5, 7, 8, 10}));
    EXPECT_EQ(Backward(), (std::vector<Integer>{10, 8, 7, 5, 4, 2, 1}));
    data->SetRecordNo(5);
    EXPECT_EQ(CurrentId(), 7);
    Append(12);  // hidden: stored, not counted
    EXPECT_EQ(data->RecordCount(), 7);
    Append(13);
    EXPECT_EQ(data->RecordCount(), 8);
    EXPECT_EQ(data->RecordNo(), 8);
    // A record edited out of the filter leaves the numbering.
    data->SetRecordNo(2);
    std::vector<Byte> rec(static_cast<std::size_t>(data->RecordSize()));
    data->GetRecord(rec.data());
    data->EditRecord(rec.data());
    Integer nine = 9;
    data->PutField(1, rec.data(), &nine);
    data->PostRecord(rec.data());
    EXPECT_EQ(data->RecordCount(), 7);
    EXPECT_EQ(Forward(), (std::vector<Integer>{1, 4, 5, 7, 8, 10, 13}));
    data->SetFilterFunc(nullptr);
    data->FilterUpdated();
    EXPECT_EQ(data->RecordCount(), 12);
}

TEST_F(RecordSetTest, BookmarksSurviveInsertsAndDeletes) {
    for (Integer i = 1; i <= 30; ++i) Append(i);
    data->SetRecordNo(20);
    TRecBookmark mark{};
    data->GetBookmark(&mark);
    TRecBookmark early{};
    data->SetRecordNo(5);
    data->GetBookmark(&early);
    EXPECT_EQ(data->CompareBookmarks(&early, &mark), -1);
    data->SetRecordNo(1);
    Insert(0);
    data->SetRecordNo(10);
    data->DeleteRecord();
    data->SetRecordNo(25);
    data->DeleteRecord();
    data->SetToBookmark(&mark);
    EXPECT_EQ(CurrentId(), 20);
    EXPECT_EQ(data->RecordNo(), 20);
    EXPECT_TRUE(data->BookmarkValid(&mark));
    EXPECT_EQ(data->CompareBookmarks(&mark, &mark), 0);
    EXPECT_EQ(data->CompareBookmarks(&early, &mark), -1);
    EXPECT_EQ(data->CompareBookmarks(nullptr, &mark), 1);
    EXPECT_EQ(data->CompareBookmarks(nullptr, nullptr), 0);
    TRecBookmark none{};
    data->SetToEnd();
    data->GetBookmark(&none);
    EXPECT_EQ(none.Order, -1);
    EXPECT_FALSE(data->BookmarkValid(&none));
    EXPECT_FALSE(data->BookmarkValid(nullptr));
}

// A bookmark of a deleted record, whether its block was given back or its item reused for
// another record, is refused and falls back to its record number.
TEST_F(RecordSetTest, StaleBookmarksAreNeverFollowed) {
    for (Integer i = 1; i <= 25; ++i) Append(i);
    // Records 21-25 sit alone in the third block.
    data->SetRecordNo(23);
    TRecBookmark freedBlock{};
    data->GetBookmark(&freedBlock);
    const Integer blocks = data->BlockMan().BlockCount();
    for (int i = 0; i < 5; ++i) {
        data->SetRecordNo(21);
        data->DeleteRecord();
    }
    EXPECT_EQ(data->BlockMan().BlockCount(), blocks - 1);
    EXPECT_FALSE(data->BookmarkValid(&freedBlock) && freedBlock.Order == -1);
    data->SetRecordNo(1);
    data->SetToBookmark(&freedBlock);  // record 23 no longer exists: the number decides
    EXPECT_EQ(data->RecordNo(), 1);

    data->SetRecordNo(7);
    TRecBookmark reused{};
    data->GetBookmark(&reused);
    data->DeleteRecord();
    Append(99);  // takes the freed item
    EXPECT_EQ(data->LastItem(), reused.Item);
    data->SetToBookmark(&reused);
    EXPECT_EQ(data->RecordNo(), 7);
    EXPECT_EQ(CurrentId(), 8);
}

TEST_F(RecordSetTest, BookmarksOfAnEarlierOpeningFallBackToTheirNumber) {
    data->SetAutoInitFields(false);
    for (Integer i = 1; i <= 5; ++i) Append(i);
    data->SetRecordNo(4);
    TRecBookmark mark{};
    data->GetBookmark(&mark);
    data->Close();
    data->Open();
    for (Integer i = 11; i <= 15; ++i) Append(i);
    data->SetRecordNo(1);
    data->SetToBookmark(&mark);
    EXPECT_EQ(CurrentId(), 14);
}

TEST_F(RecordSetTest, EventsFireOutsideCachedUpdates) {
    int appended = 0, updated = 0, deleted = 0;
    data->OnAppend = [&] { ++appended; };
    data->OnUpdate = [&] { ++updated; };
    data->OnDelete = [&] { ++deleted; };
    Append(1);
    Append(2);
    std::vector<Byte> rec(static_cast<std::size_t>(data->RecordSize()));
    data->GetRecord(rec.data());
    data->EditRecord(rec.data());
    data->PostRecord(rec.data());
    data->DeleteRecord();
    EXPECT_EQ(appended, 2);
    EXPECT_EQ(updated, 1);
    EXPECT_EQ(deleted, 1);
    data->SetCachedUpdates(true);
    EXPECT_EQ(data->FilterItemTypes(), (TItemTypes{isUnmodified, isUpdated, isAppended}));
}

// Every kind of complex value is released when the data goes, by the heap's wholesale clear or
// record by record; the sanitizer reports anything left over.
TEST(RecordSetFreeData, ReleasesEveryValue) {
    struct Case {
        std::vector<TFieldShape> fields;
        Integer textLength;
    };
    const Case cases[] = {
        {{{u"S", dcAnsiStringRef, PtrSize, 4000}}, 10},
        {{{u"S", dcAnsiStringRef, PtrSize, 4000}}, 3000},  // buffers from the program heap
        {{{u"S", dcAnsiStringRef, PtrSize, 4000}, {u"M", dcMemo, PtrSize}, {u"V", dcVariant, PtrSize}}, 10},
        {{{u"W", dcWideStringRef, PtrSize, 4000}, {u"B", dcBlob, PtrSize}}, 3000},
    };
    for (const auto& c : cases) {
        TMemData data;
        data.SetAutoInitFields(false);
        for (const auto& f : c.fields) AddField(data, f);
        data.InitFields();
        data.Open();
        const std::string text(static_cast<std::size_t>(c.textLength), 'q');
        const std::u16string wtext(static_cast<std::size_t>(c.textLength), u'q');
        TRecBuf rec(data);
        for (int i = 0; i < 30; ++i) {
            rec.Fresh();
            if (c.fields[0].DataType == dcAnsiStringRef)
                data.PutField(1, rec, text.c_str());
            else
                data.PutField(1, rec, wtext.c_str());
            if (c.fields.size() > 1) data.WriteBlob(2, rec, 0, 3, "abc");
            if (c.fields.size() > 2) data.PutFieldAsVariant(3, rec, Variant(u"v"));
            rec.AppendTo(data);
        }
        EXPECT_EQ(data.RecordCount(), 30);
        data.FreeData();
        EXPECT_EQ(data.RecordCount(), 0);
        EXPECT_EQ(data.BlockMan().BlockCount(), 0);
        EXPECT_TRUE(data.Eof());
        rec.Fresh();
        rec.AppendTo(data);
        EXPECT_EQ(data.RecordCount(), 1);
        data.Close();
    }
}

}  // namespace
