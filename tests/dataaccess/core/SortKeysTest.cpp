// Sorting from extracted keys and sorted appends placed by bisection must give exactly the order
// the record-by-record comparison gives, on scrambled data full of ties, nulls, accents, case
// variants and trailing blanks.
#include "RecordTestSupport.h"

#include "dataaccess/core/VirtualTable.h"

#include "platform/rtl/Bcd.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Collation.h"

#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace {

// ID int32; WNAME wide inline; ANAME ANSI inline (fixed, so trimming applies); WREF and AREF
// heap text; SMALL int16; BIG int64; PRICE float; DAY date; FLAG boolean; TOTAL BCD (compared
// record by record, mixed with keyed columns).
std::unique_ptr<TMemData> MakeSet(bool trim) {
    auto data = std::make_unique<TMemData>();
    data->SetAutoInitFields(false);
    data->SetTrimFixedChar(trim);
    data->SetTrimVarChar(trim);
    AddField(*data, {u"ID", dcInt32, 4});
    AddField(*data, {u"WNAME", dcWideString, 26, 12});
    TFieldDesc* fixed = AddField(*data, {u"ANAME", dcAnsiString, 13, 12});
    fixed->SetFixed(true);
    AddField(*data, {u"WREF", dcWideStringRef, PtrSize, 12});
    AddField(*data, {u"AREF", dcAnsiStringRef, PtrSize, 12});
    AddField(*data, {u"SMALL", dcInt16, 2});
    AddField(*data, {u"BIG", dcInt64, 8});
    AddField(*data, {u"PRICE", dcFloat, 8});
    AddField(*data, {u"DAY", dcDate, 8});
    AddField(*data, {u"FLAG", dcBoolean, 2});
    AddField(*data, {u"TOTAL", dcBCD, 8});
    data->InitFields();
    data->Open();
    return data;
}

const char16_t* const Words[] = {u"ávila", u"Avila", u"avila", u"AVILA ", u"Cádiz", u"cadiz", u"León", u"leon  ",
                                 u"Lugo", u"lugo", u"ñandú", u"Nandu", u"zamora", u"Zamora", u"", u"o'Neill",
                                 u"co-op", u"coop", u"Ä", u"a",
                                 // Long common prefixes, which the sort orders eight bytes at a time.
                                 u"Proveedor 01", u"Proveedor 1", u"Proveedor 10", u"proveedor 01", u"Proveedor 0",
                                 u"Proveedor 01 ", u"Proveedor Ñ", u"Proveedores"};
constexpr int WordCount = static_cast<int>(std::size(Words));

// One scrambled record; roughly one value in eight is null, unless every value is wanted.
void FillRandom(TMemData& data, TRecBuf& rec, Integer id, std::mt19937& rng, bool withNulls = true) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto present = [&] { return pick(8) != 0 || !withNulls; };
    data.PutField(1, rec, &id);
    const String word = Words[pick(WordCount)];
    if (present()) data.PutField(2, rec, word.c_str());
    if (present()) data.PutField(3, rec, StringToAnsi(Words[pick(WordCount)]).c_str());
    if (present()) data.PutField(4, rec, String(Words[pick(WordCount)]).c_str());
    if (present()) data.PutField(5, rec, StringToAnsi(Words[pick(WordCount)]).c_str());
    const SmallInt small = static_cast<SmallInt>(pick(7) - 3);
    if (present()) data.PutField(6, rec, &small);
    const Int64 big = (Int64(pick(5)) - 2) << 40;
    if (present()) data.PutField(7, rec, &big);
    const Double price = (pick(9) - 4) * 0.25;
    if (present()) data.PutField(8, rec, &price);
    const Integer day = 735000 + pick(4);  // a day number
    if (present()) data.PutField(9, rec, &day);
    const Word flag = static_cast<Word>(pick(2));
    if (present()) data.PutField(10, rec, &flag);
    const Int64 total = (pick(5) - 2) * 15000;  // x 10,000
    if (present()) data.PutField(11, rec, &total);
}

void AppendRandom(TMemData& data, Integer count, unsigned seed, bool withNulls = true) {
    std::mt19937 rng(seed);
    for (Integer id = 1; id <= count; ++id) {
        TRecBuf rec(data);
        FillRandom(data, rec, id, rng, withNulls);
        rec.AppendTo(data);
    }
}

Integer IdOf(TMemData& data, PItemHeader item) {
    Integer id = 0;
    bool blank = false;
    data.GetField(1, TBlockManager::GetRecordPtr(item), &id, blank);
    return id;
}

std::vector<PItemHeader> ListOrder(TMemData& data) {
    std::vector<PItemHeader> items;
    for (PItemHeader it = data.FirstItem(); it; it = it->Next) items.push_back(it);
    return items;
}

// The order the record-by-record comparison gives when it stable-sorts the given sequence.
std::vector<PItemHeader> ReferenceOrder(TMemData& data, std::vector<PItemHeader> items) {
    std::stable_sort(items.begin(), items.end(), [&](PItemHeader a, PItemHeader b) {
        return data.CompareRecords(TBlockManager::GetRecordPtr(a), TBlockManager::GetRecordPtr(b)) < 0;
    });
    return items;
}

// Every visible record carries its position as record number, forwards.
void ExpectNumbered(TMemData& data) {
    Integer n = 0;
    data.SetToBegin();
    for (data.GetNextRecord(nullptr); !data.Eof(); data.GetNextRecord(nullptr)) ASSERT_EQ(data.RecordNo(), ++n);
    EXPECT_EQ(data.RecordCount(), n);
}

// Sorts the set by each index in turn, from the order the one before left: each order must be
// the one the record comparison gives, and the records numbered by it.
void ExpectEachSortGivesTheReferenceOrder(TMemData& data, std::initializer_list<const char16_t*> indexes) {
    for (const char16_t* index : indexes) {
        SCOPED_TRACE(testing::Message() << StringToUtf8(index));
        const std::vector<PItemHeader> before = ListOrder(data);
        data.SetIndexFieldNames(u"");
        data.SetIndexFieldNames(index);
        ASSERT_EQ(ListOrder(data), ReferenceOrder(data, before));
    }
    ExpectNumbered(data);
}

const char16_t* const Indexes[] = {
    u"WNAME",        u"WNAME CIS",          u"WNAME BIN; ID DESC", u"ANAME",      u"ANAME CIS DESC",
    u"ANAME BIN",    u"WREF CIS; AREF",     u"AREF BIN DESC",      u"SMALL; BIG DESC", u"PRICE DESC; DAY",
    u"FLAG; WNAME",  u"TOTAL; SMALL DESC",  u"DAY; TOTAL DESC; AREF CIS"};

class SortKeys : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { SetCollationLocale(u"es-ES"); }
    void TearDown() override { SetCollationLocale(u""); }
};

TEST_P(SortKeys, SortGivesTheOrderOfTheRecordComparison) {
    for (const char16_t* index : Indexes) {
        SCOPED_TRACE(testing::Message() << StringToUtf8(index));
        auto data = MakeSet(GetParam());
        AppendRandom(*data, 1500, 7);
        // Sorting twice from a sorted order leaves ties where they are as well.
        for (int round = 0; round < 2; ++round) {
            const std::vector<PItemHeader> before = ListOrder(*data);
            data->SetIndexFieldNames(u"");
            data->SetIndexFieldNames(index);
            const std::vector<PItemHeader> expected = ReferenceOrder(*data, before);
            const std::vector<PItemHeader> got = ListOrder(*data);
            if (got != expected) {
                std::size_t i = 0;
                while (got[i] == expected[i]) ++i;
                ADD_FAILURE() << "round " << round << " at " << i << " got id " << IdOf(*data, got[i]) << " expected id " << IdOf(*data, expected[i]);
                break;
            }
        }
        ExpectNumbered(*data);
    }
}

// Thousands of records with a value in every column: the whole set, and long runs of equal
// first keys, are ordered by the keys' bytes rather than by merging, in byte order, by
// collation keys, by numbers of both signs, ascending and descending.
TEST_P(SortKeys, LargeSetsWithEveryValueGiveTheOrderOfTheRecordComparison) {
    auto data = MakeSet(GetParam());
    AppendRandom(*data, 16000, 5, false);
    ExpectEachSortGivesTheReferenceOrder(*data, {u"SMALL; BIG DESC", u"ANAME BIN", u"WNAME CIS", u"PRICE DESC; DAY"});
}

// Keys that are short once what every record shares is left out: texts behind a long common
// prefix (some of them ending where others go on), numbers in a narrow range far from zero,
// doubles of both signs with -0 among them, and nulls. Each sort must still order every pair
// as the record comparison does, whichever column comes first and in either direction.
TEST_P(SortKeys, KeysBehindLongCommonPrefixesGiveTheOrderOfTheRecordComparison) {
    auto data = MakeSet(GetParam());
    std::mt19937 rng(17);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const String tails[] = {u"", u"a", u"ab", u"b", u"Ñ", u"ñu", u"z ", u"0", u"01"};
    for (Integer id = 1; id <= 6000; ++id) {
        TRecBuf rec(*data);
        data->PutField(1, rec, &id);
        const String name = String(u"Proveed ") + tails[pick(9)] + tails[pick(9)];  // fits the 12 characters
        if (pick(10) != 0) data->PutField(2, rec, name.c_str());
        if (pick(10) != 0) data->PutField(3, rec, StringToAnsi(name).c_str());
        if (pick(10) != 0) data->PutField(5, rec, StringToAnsi(name).c_str());
        const Int64 big = (Int64(1) << 40) + pick(300);
        if (pick(10) != 0) data->PutField(7, rec, &big);
        const Double prices[] = {-0.0, 0.0, -1.5, 2.25, -1e-300, 1e300};
        if (pick(10) != 0) data->PutField(8, rec, &prices[pick(6)]);
        rec.AppendTo(*data);
    }
    ExpectEachSortGivesTheReferenceOrder(*data, {u"AREF BIN; BIG", u"WNAME BIN DESC; PRICE", u"ANAME BIN; AREF BIN DESC; ID",
                                                 u"BIG DESC; AREF BIN", u"PRICE; BIG; ID DESC", u"AREF; ID",
                                                 u"WNAME CIS DESC"});
}

// One set sorted again and again while it shrinks (to a handful of records and to none), grows
// and changes its sort columns: what one sort leaves behind must not show in the next.
TEST_P(SortKeys, RepeatedSortsOfAChangingSetKeepTheReferenceOrder) {
    auto data = MakeSet(GetParam());
    AppendRandom(*data, 1500, 7);
    std::mt19937 rng(13);
    Integer nextId = 1501;
    const Integer sizes[] = {900, 12, 2500, 0, 17, 3000, 700, 16, 1};
    for (std::size_t step = 0; step < std::size(sizes); ++step) {
        const char16_t* index = Indexes[(step * 5) % std::size(Indexes)];
        SCOPED_TRACE(testing::Message() << "step " << step << " " << StringToUtf8(index));
        while (data->RecordCount() > sizes[step]) {
            data->SetRecordNo(1 + static_cast<Integer>(rng() % static_cast<unsigned>(data->RecordCount())));
            data->DeleteRecord();
        }
        while (data->RecordCount() < sizes[step]) {
            TRecBuf rec(*data);
            FillRandom(*data, rec, nextId++, rng);
            rec.AppendTo(*data);
        }
        const std::vector<PItemHeader> before = ListOrder(*data);
        data->SetIndexFieldNames(u"");
        data->SetIndexFieldNames(index);
        ASSERT_EQ(ListOrder(*data), ReferenceOrder(*data, before));
        ExpectNumbered(*data);
    }
}

TEST_P(SortKeys, SortedAppendsLandWhereAStableSortPutsThem) {
    for (const char16_t* index : Indexes) {
        SCOPED_TRACE(testing::Message() << StringToUtf8(index));
        auto data = MakeSet(GetParam());
        data->SetIndexFieldNames(index);
        std::mt19937 rng(11);
        std::vector<PItemHeader> appended;
        for (Integer id = 1; id <= 1500; ++id) {
            TRecBuf rec(*data);
            FillRandom(*data, rec, id, rng);
            rec.AppendTo(*data);
            appended.push_back(data->CurrentItem());
            // A number read now and then forces the numbers left for later.
            if (id % 97 == 0 && !data->OmitRecord(data->CurrentItem())) {
                const std::vector<PItemHeader> list = ListOrder(*data);
                const auto at = std::find(list.begin(), list.end(), data->CurrentItem()) - list.begin();
                ASSERT_EQ(data->RecordNo(), Integer(at) + 1);
            }
        }
        ASSERT_EQ(ListOrder(*data), ReferenceOrder(*data, appended));
        EXPECT_EQ(data->RecordCount(), 1500);
        ExpectNumbered(*data);
    }
}

INSTANTIATE_TEST_SUITE_P(TrimmedOrNot, SortKeys, ::testing::Bool());

// A forward walk fetches ahead through the last sort's array of items: once the records it
// named are freed (the set closed and filled again, or unsorted and cut down), walks read only
// live records and keep the list's order.
TEST(SortedWalk, WalksAfterTheSortedRecordsAreGoneFollowTheList) {
    SetCollationLocale(u"es-ES");
    auto restore = Finally([] { SetCollationLocale(u""); });
    auto data = MakeSet(true);
    AppendRandom(*data, 600, 3);
    data->SetIndexFieldNames(u"ANAME BIN; ID");
    ExpectNumbered(*data);
    data->Close();
    data->Open();
    AppendRandom(*data, 300, 4);
    EXPECT_EQ(ListOrder(*data).size(), 300u);
    ExpectNumbered(*data);
    data->SetIndexFieldNames(u"WNAME; ID");
    data->SetIndexFieldNames(u"");
    while (data->RecordCount() > 40) {
        data->SetRecordNo(1);
        data->DeleteRecord();
    }
    AppendRandom(*data, 20, 5);
    ExpectNumbered(*data);
    EXPECT_EQ(ListOrder(*data).size(), 60u);
}

// Between sorts the set keeps at most the last sort's items, 24 bits a record while its blocks
// number 256 or fewer (and a pointer a block), through which a walk in that order fetches ahead:
// not the keys, collation keys and work arrays a sort needs only while it runs. The dataset can
// give that back too, and the order stays.
TEST(SortMemory, ASortKeepsAtMostItsArrayOfItemsUntilReleased) {
    SetCollationLocale(u"es-ES");
    auto restore = Finally([] { SetCollationLocale(u""); });
    constexpr Integer Count = 3000;
    const char16_t* const indexes[] = {u"ANAME BIN; ID", u"WNAME; ID", u"AREF CIS DESC", u"PRICE; ID",
                                       u"TOTAL; SMALL DESC"};
    for (const char16_t* index : indexes) {
        SCOPED_TRACE(testing::Message() << StringToUtf8(index));
        auto data = MakeSet(true);
        AppendRandom(*data, Count, 21);
        EXPECT_EQ(data->SortMemoryBytes(), 0u);
        data->SetIndexFieldNames(u"ID DESC");
        data->SetIndexFieldNames(index);
        ASSERT_LE(data->BlockMan().BlockCount(), 256);
        const std::size_t kept = Count * 3 + 1 + data->BlockMan().BlockCount() * sizeof(void*);
        EXPECT_GT(data->SortMemoryBytes(), 0u);
        EXPECT_LE(data->SortMemoryBytes(), kept);
        const std::vector<PItemHeader> sorted = ListOrder(*data);
        data->ReleaseSortMemory();
        EXPECT_EQ(data->SortMemoryBytes(), 0u);
        EXPECT_EQ(ListOrder(*data), sorted);
        ExpectNumbered(*data);
        // The next sort starts from nothing kept.
        data->SetIndexFieldNames(u"ID");
        EXPECT_EQ(ListOrder(*data), ReferenceOrder(*data, sorted));
        EXPECT_LE(data->SortMemoryBytes(), kept);
    }
}

// A kept item is named by its block's number and its slot in the block, in three bytes while
// the blocks number up to 256 and in four beyond (some 14 million records, too many to sort
// here): each width names every block and slot it must, the last item included.
struct TSortedItemsOpen : TMemData {
    using TMemData::TSortedItems;
};

TEST(SortMemory, KeptItemsAreNamedInThreeBytesUpTo256BlocksAndInFourBeyond) {
    using TSortedItems = TSortedItemsOpen::TSortedItems;
    EXPECT_EQ(TSortedItems::RefBytesFor(1), 3u);
    EXPECT_EQ(TSortedItems::RefBytesFor(256), 3u);
    EXPECT_EQ(TSortedItems::RefBytesFor(257), 4u);
    constexpr std::size_t Stride = 72, Slots = 0x10000;
    for (const std::size_t blocks : {std::size_t(1), std::size_t(256), std::size_t(257), std::size_t(40000)}) {
        SCOPED_TRACE(blocks);
        // Block starts far enough apart for a full block of slots each.
        std::vector<const Byte*> starts;
        for (std::size_t b = 0; b < blocks; ++b)
            starts.push_back(reinterpret_cast<const Byte*>(std::uintptr_t(0x10000000) + b * Slots * Stride * 2));
        const std::vector<std::pair<std::size_t, std::size_t>> named = {
            {0, 0}, {blocks - 1, Slots - 1}, {blocks / 2, 0x8000}, {blocks - 1, 0}, {0, Slots - 1}, {blocks / 3, 1}};
        const std::size_t refBytes = TSortedItems::RefBytesFor(blocks);
        // Exactly as long as the references and the byte after them, so that a read past it
        // shows in the sanitized build.
        std::vector<Byte> refs(named.size() * refBytes + 1, 0xEE);
        for (std::size_t i = 0; i < named.size(); ++i)
            TSortedItems::PutRef(refs.data(), refBytes, i, Cardinal(named[i].first << 16 | named[i].second));
        const TSortedItems items{refs.data(), starts.data(), Stride, named.size(), refBytes};
        for (std::size_t i = 0; i < named.size(); ++i)
            EXPECT_EQ(reinterpret_cast<const Byte*>(items[i]), starts[named[i].first] + named[i].second * Stride) << i;
    }
}

// Resident kilobytes of this process's mappings of the shared object that holds the code at
// the given address; -1 when it cannot be told.
long ResidentKilobytesOfObjectHolding(const void* code) {
    Dl_info info{};
    char object[PATH_MAX];
    if (!dladdr(code, &info) || !info.dli_fname || !realpath(info.dli_fname, object)) return -1;
    FILE* smaps = std::fopen("/proc/self/smaps", "r");
    if (!smaps) return -1;
    long total = 0;
    bool ours = false;
    char line[PATH_MAX + 128];
    while (std::fgets(line, sizeof line, smaps)) {
        unsigned long from = 0, to = 0;
        char path[PATH_MAX] = "";
        if (std::sscanf(line, "%lx-%lx %*s %*s %*s %*s %4095s", &from, &to, path) >= 2)
            ours = std::strcmp(path, object) == 0;
        long kilobytes = 0;
        if (ours && std::sscanf(line, "Rss: %ld kB", &kilobytes) == 1) total += kilobytes;
    }
    std::fclose(smaps);
    return total;
}

// A byte-order sort compares bytes: sorting by columns named as they are, and walking the
// result, runs none of the locale's collation, whose code and tables would otherwise take
// megabytes that stay resident. Measured in a process of its own, where no earlier test has
// used the collation.
TEST(SortMemory, AByteOrderSortLeavesTheCollationCodeUntouched) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const void* collation = reinterpret_cast<const void*>(&ucol_getSortKey);
    ASSERT_GE(ResidentKilobytesOfObjectHolding(collation), 0);
    EXPECT_EXIT(
        {
            SetCollationLocale(u"es-ES");
            auto data = MakeSet(true);
            AppendRandom(*data, 3000, 24);
            const long before = ResidentKilobytesOfObjectHolding(collation);
            data->SetIndexFieldNames(u"ANAME BIN; ID");
            ExpectNumbered(*data);
            data->SetIndexFieldNames(u"AREF BIN DESC; PRICE; ID");
            ExpectNumbered(*data);
            const long after = ResidentKilobytesOfObjectHolding(collation);
            std::fprintf(stderr, "collation code resident: %ld kB, then %ld kB\n", before, after);
            std::exit(before >= 0 && after == before ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// What a sort keeps is a hint about places in the list; once the list has changed by more than
// an eighth of its records, or the sort is cleared, it goes.
TEST(SortMemory, TheKeptArrayGoesWhenTheSetChangesOrTheSortIsCleared) {
    constexpr Integer Count = 1600;
    auto data = MakeSet(true);
    AppendRandom(*data, Count, 22);
    auto deleteFirst = [&](Integer n) {
        for (Integer i = 0; i < n; ++i) {
            data->SetRecordNo(1);
            data->DeleteRecord();
        }
    };
    data->SetIndexFieldNames(u"ANAME BIN; ID");
    deleteFirst(Count / 16);
    EXPECT_GT(data->SortMemoryBytes(), 0u) << "a few changes leave it useful";
    deleteFirst(Count / 16 + 1);
    EXPECT_EQ(data->SortMemoryBytes(), 0u) << "deletes";
    ExpectNumbered(*data);

    data->SetIndexFieldNames(u"PRICE; ID");
    EXPECT_GT(data->SortMemoryBytes(), 0u);
    AppendRandom(*data, data->RecordCount() / 8 + 1, 23);
    EXPECT_EQ(data->SortMemoryBytes(), 0u) << "sorted appends";
    ExpectNumbered(*data);

    data->SetIndexFieldNames(u"WNAME; ID");
    EXPECT_GT(data->SortMemoryBytes(), 0u);
    data->SetIndexFieldNames(u"");
    EXPECT_EQ(data->SortMemoryBytes(), 0u) << "sort cleared";
    ExpectNumbered(*data);
}

// The stored BCD integer is compared with the key's, not with the bits of its double form.
TEST(SortByBcd, OrdersByValue) {
    auto data = MakeData({{u"ID", dcInt32, 4}, {u"TOTAL", dcBCD, 8}});
    const Int64 totals[] = {15000, -30000, 2500, 0, -2500, 300000000};
    Integer id = 0;
    for (Int64 total : totals) {
        TRecBuf rec(*data);
        ++id;
        data->PutField(1, rec, &id);
        data->PutField(2, rec, &total);
        rec.AppendTo(*data);
    }
    data->SetIndexFieldNames(u"TOTAL");
    std::vector<Integer> ids;
    for (PItemHeader it = data->FirstItem(); it; it = it->Next) ids.push_back(IdOf(*data, it));
    EXPECT_EQ(ids, (std::vector<Integer>{2, 5, 4, 3, 1, 6}));
}

class SortedAppends : public ::testing::Test {
protected:
    std::unique_ptr<TMemData> data = MakeData({{u"ID", dcInt32, 4}, {u"KEY", dcInt32, 4}});

    void Append(Integer id, Integer key) {
        TRecBuf rec(*data);
        data->PutField(1, rec, &id);
        data->PutField(2, rec, &key);
        rec.AppendTo(*data);
    }
    void Insert(Integer id, Integer key) {
        TRecBuf rec(*data);
        data->PutField(1, rec, &id);
        data->PutField(2, rec, &key);
        rec.InsertTo(*data);
    }
    std::vector<Integer> Keys(bool visibleOnly = false) {
        std::vector<Integer> keys;
        for (PItemHeader it = data->FirstItem(); it; it = it->Next) {
            if (visibleOnly && data->OmitRecord(it)) continue;
            Integer key = 0;
            bool blank = false;
            data->GetField(2, TBlockManager::GetRecordPtr(it), &key, blank);
            keys.push_back(key);
        }
        return keys;
    }
};

// Appends, inserts in the middle, deletions, edits and jumps by number, in any mix, keep the
// order sorted and the numbers right.
TEST_F(SortedAppends, MixedChangesKeepOrderAndNumbers) {
    data->SetIndexFieldNames(u"KEY");
    std::mt19937 rng(3);
    Integer id = 0;
    for (int step = 0; step < 3000; ++step) {
        const Integer key = static_cast<Integer>(rng() % 500);
        switch (rng() % 6) {
            case 0:
                if (data->RecordCount() > 0) {
                    data->SetRecordNo(1 + static_cast<Integer>(rng() % static_cast<unsigned>(data->RecordCount())));
                    Insert(++id, key);
                }
                break;
            case 1:
                if (data->RecordCount() > 0) {
                    data->SetRecordNo(1 + static_cast<Integer>(rng() % static_cast<unsigned>(data->RecordCount())));
                    data->DeleteRecord();
                }
                break;
            case 2:
                if (data->RecordCount() > 0) {
                    ASSERT_GE(data->RecordNo(), 0);
                }
                break;
            default: Append(++id, key);
        }
    }
    const std::vector<Integer> keys = Keys();
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(data->RecordCount(), Integer(keys.size()));
    Integer n = 0;
    data->SetToBegin();
    for (data->GetNextRecord(nullptr); !data->Eof(); data->GetNextRecord(nullptr)) ASSERT_EQ(data->RecordNo(), ++n);
    for (Integer no = n; no >= 1; no -= 7) {
        data->SetRecordNo(no);
        ASSERT_EQ(data->RecordNo(), no);
    }
}

// Hidden records take their sorted place too; only visible ones are numbered and counted.
TEST_F(SortedAppends, FilteredRecordsArePlacedButNotCounted) {
    data->SetFilterFunc([this](void* rec) {
        Integer key = 0;
        bool blank = false;
        data->GetField(2, rec, &key, blank);
        return key % 3 != 0;
    });
    data->SetIndexFieldNames(u"KEY DESC");
    std::mt19937 rng(5);
    Integer visible = 0;
    for (Integer id = 1; id <= 2000; ++id) {
        const Integer key = static_cast<Integer>(rng() % 300);
        if (key % 3 != 0) ++visible;
        Append(id, key);
    }
    const std::vector<Integer> keys = Keys();
    EXPECT_TRUE(std::is_sorted(keys.rbegin(), keys.rend()));
    EXPECT_EQ(keys.size(), 2000u);
    EXPECT_EQ(data->RecordCount(), visible);
    Integer n = 0;
    data->SetToBegin();
    for (data->GetNextRecord(nullptr); !data->Eof(); data->GetNextRecord(nullptr)) ASSERT_EQ(data->RecordNo(), ++n);
    EXPECT_EQ(n, visible);
}

// Hidden records inserted next to either end, where the numbers are repaired at once, leave
// the visible ones numbered as before.
TEST_F(SortedAppends, HiddenRecordsNearTheEndsChangeNoNumbers) {
    data->SetFilterFunc([this](void* rec) {
        Integer key = 0;
        bool blank = false;
        data->GetField(2, rec, &key, blank);
        return key >= 0;
    });
    data->SetIndexFieldNames(u"KEY");
    for (Integer i = 1; i <= 50; ++i) Append(i, i * 10);
    Append(100, 15);   // visible, near the start
    Append(101, -5);   // hidden, first of all
    Append(102, -1);   // hidden, still before every visible one
    Append(103, 495);  // visible, near the end
    EXPECT_EQ(data->RecordCount(), 52);
    Integer n = 0;
    data->SetToBegin();
    for (data->GetNextRecord(nullptr); !data->Eof(); data->GetNextRecord(nullptr)) ASSERT_EQ(data->RecordNo(), ++n);
    EXPECT_EQ(n, 52);
    data->SetRecordNo(52);
    EXPECT_EQ(data->RecordNo(), 52);
}

// Bookmarks taken while numbers wait for a renumbering still compare by list position.
TEST_F(SortedAppends, BookmarksCompareByPlace) {
    data->SetIndexFieldNames(u"KEY");
    for (Integer i = 0; i < 6000; ++i) Append(i, (i * 7919) % 6000);
    data->SetRecordNo(100);
    TRecBookmark low{}, high{};
    data->GetBookmark(&low);
    data->SetRecordNo(5000);
    data->GetBookmark(&high);
    Append(7000, 3000);  // lands between the two, far from either end
    EXPECT_EQ(data->CompareBookmarks(&low, &high), -1);
    EXPECT_EQ(data->CompareBookmarks(&high, &low), 1);
    data->SetToBookmark(&high);
    EXPECT_EQ(data->RecordNo(), 5001);
}

// Appends posted through a sorted table: after every post the table stands on the new row,
// and its number and those of its neighbours are the places a stable insert gives (among equal
// keys the new row goes last). Runs of equal keys longer than the places' chunks, scrambled
// unique keys, and a final walk that numbers every row.
TEST(SortedTableAppends, EachPostedRowHasItsPlaceAsNumber) {
    TVirtualTable t;
    t.AddField(u"ID", ftInteger);
    t.AddField(u"KEY", ftInteger);
    t.Open();
    t.SetIndexFieldNames(u"KEY");
    TField* id = t.FieldByName(u"ID");
    TField* key = t.FieldByName(u"KEY");
    std::vector<std::pair<Integer, Integer>> reference;  // (key, id) in sorted order
    std::mt19937 rng(11);
    auto post = [&](Integer newId, Integer newKey) {
        t.Append();
        id->SetAsInteger(newId);
        key->SetAsInteger(newKey);
        t.Post();
        const auto at = std::upper_bound(reference.begin(), reference.end(), newKey,
                                         [](Integer k, const std::pair<Integer, Integer>& e) { return k < e.first; });
        const auto place = static_cast<Integer>(at - reference.begin()) + 1;
        reference.insert(at, {newKey, newId});
        ASSERT_EQ(id->AsInteger(), newId);
        ASSERT_EQ(t.RecNo(), place) << "row " << newId;
        if (place > 1) {
            t.Prior();
            ASSERT_EQ(t.RecNo(), place - 1);
            ASSERT_EQ(id->AsInteger(), reference[static_cast<std::size_t>(place) - 2].second);
            t.Next();
            ASSERT_EQ(t.RecNo(), place);
        }
    };
    Integer next = 0;
    for (int i = 0; i < 4000; ++i) post(++next, static_cast<Integer>(rng() % 3) * 1000);
    for (int i = 0; i < 3000; ++i) post(++next, static_cast<Integer>((Int64(i) * 7919) % 3000));
    ASSERT_EQ(t.RecordCount(), Integer(reference.size()));
    t.First();
    for (std::size_t n = 0; n < reference.size(); ++n, t.Next()) {
        ASSERT_FALSE(t.Eof());
        ASSERT_EQ(t.RecNo(), Integer(n) + 1);
        ASSERT_EQ(id->AsInteger(), reference[n].second);
    }
}

}  // namespace
