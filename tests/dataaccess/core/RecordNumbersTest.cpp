// Record numbers, the record count and look-ups after the changes that move or hide records
// behind the numbering's back: a cached delete of an edited record, an apply whose handler
// changes values, a jump by number from a hidden record, and a locate over records whose
// filter verdicts an apply reset.
#include "RecordTestSupport.h"

#include "dataaccess/core/VirtualTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

// N and M, both int32; the visible records are read by walking.
class RecordNumbersTest : public ::testing::Test {
protected:
    std::unique_ptr<TMemData> data = MakeData({{u"N", dcInt32, 4}, {u"M", dcInt32, 4}});
    std::vector<Byte> newBuf = std::vector<Byte>(static_cast<std::size_t>(data->RecordSize()));
    std::vector<Byte> oldBuf = std::vector<Byte>(static_cast<std::size_t>(data->RecordSize()));

    static Integer Value(const void* rec, Integer index) {
        Integer v = 0;
        std::memcpy(&v, static_cast<const Byte*>(rec) + 4 * index, sizeof v);
        return v;
    }
    static void SetValue(void* rec, Integer index, Integer v) {
        std::memcpy(static_cast<Byte*>(rec) + 4 * index, &v, sizeof v);
    }
    void Append(Integer n, Integer m = 0) {
        TRecBuf rec(*data);
        data->PutField(1, rec, &n);
        data->PutField(2, rec, &m);
        rec.AppendTo(*data);
    }
    Integer CurrentN() {
        PItemHeader item = data->CurrentItem();
        return item ? Value(TBlockManager::GetRecordPtr(item), 0) : 0;
    }
    bool GoTo(Integer n) {
        data->SetToBegin();
        for (data->GetNextRecord(nullptr); !data->Eof(); data->GetNextRecord(nullptr))
            if (CurrentN() == n) return true;
        return false;
    }
    // Sets field index (0: N, 1: M) of the record with N = n.
    void Edit(Integer n, Integer index, Integer v) {
        ASSERT_TRUE(GoTo(n));
        std::vector<Byte> rec(static_cast<std::size_t>(data->RecordSize()));
        data->GetRecord(rec.data());
        SetValue(rec.data(), index, v);
        data->UpdateRecord(rec.data());
    }
    // The visible N values in order; each record's number must be its place, the count their number.
    std::vector<Integer> Shown() {
        std::vector<Integer> shown;
        data->SetToBegin();
        for (data->GetNextRecord(nullptr); !data->Eof(); data->GetNextRecord(nullptr)) {
            shown.push_back(CurrentN());
            EXPECT_EQ(data->RecordNo(), Integer(shown.size())) << "record N=" << CurrentN();
        }
        EXPECT_EQ(data->RecordCount(), Integer(shown.size()));
        return shown;
    }
    // Every number from 1 to the count reaches the record at that place.
    void ExpectJumpsReach(const std::vector<Integer>& shown) {
        for (std::size_t i = shown.size(); i >= 1; --i) {
            data->SetRecordNo(static_cast<Integer>(i));
            EXPECT_EQ(CurrentN(), shown[i - 1]) << "RecordNo := " << i;
        }
    }
    void StartCachedUpdates() {
        data->SetCachedUpdates(true);
        data->SetCacheRecBuf(newBuf.data(), oldBuf.data());
    }
};

using NValues = std::vector<Integer>;

// The delete first gives the record its old values back, which moves it to its old place: the
// numbers must close up there, not where it stood while edited.
TEST_F(RecordNumbersTest, CachedDeleteOfAnEditedSortedRecordClosesTheGapAtItsOldPlace) {
    data->SetIndexFieldNames(u"N");
    for (Integer n = 1; n <= 10; ++n) Append(n);
    StartCachedUpdates();
    Edit(2, 0, 20);
    ASSERT_EQ(Shown(), (NValues{1, 3, 4, 5, 6, 7, 8, 9, 10, 20}));
    ASSERT_TRUE(GoTo(20));
    data->DeleteRecord();
    const NValues expected{1, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(Shown(), expected);
    ExpectJumpsReach(expected);
    data->CancelUpdates();
    EXPECT_EQ(Shown(), (NValues{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// An apply handler may change a record's values (ones a server fills in); when that hides the
// record or shows a hidden one, the count and the numbers follow, whether the order changed or not.
TEST_F(RecordNumbersTest, ApplyThatChangesAFilterVerdictRecountsAndRenumbers) {
    struct Case {
        const char* name;
        bool sorted;
        Integer editedM;   // M of N=5 after the edit
        Integer appliedM;  // M the handler writes
        NValues shown;
    };
    const Case cases[] = {
        {"hidden by the handler, sorted", true, 1, 100, {1, 2, 3, 4, 6, 7, 8, 9, 10}},
        {"hidden by the handler, unsorted", false, 1, 100, {1, 2, 3, 4, 6, 7, 8, 9, 10}},
        {"shown by the handler, sorted", true, 100, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"shown by the handler, unsorted", false, 100, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data = MakeData({{u"N", dcInt32, 4}, {u"M", dcInt32, 4}});
        if (c.sorted) data->SetIndexFieldNames(u"N");
        data->SetFilterFunc([](void* rec) { return Value(rec, 1) < 100; });
        for (Integer n = 1; n <= 10; ++n) Append(n);
        StartCachedUpdates();
        Edit(5, 1, c.editedM);
        data->OnApplyRecord = [&](TUpdateRecKind, TUpdateRecAction& action, bool) {
            SetValue(data->NewCacheRecBuf(), 1, c.appliedM);
            action = urApplied;
        };
        data->ApplyUpdates(TUpdateRecKinds{ukUpdate, ukInsert, ukDelete});
        EXPECT_EQ(Shown(), c.shown);
        ExpectJumpsReach(c.shown);
    }
}

// The statuses shown decide what is visible: a delete that leaves the record shown keeps the
// numbers, and a commit that settles records changes their status, so it hides or removes
// what it changes and the numbers close up.
TEST_F(RecordNumbersTest, CommitAndDeleteFollowTheStatusesShown) {
    const TItemTypes every{isUnmodified, isUpdated, isAppended, isDeleted};
    struct Case {
        const char* name;
        TItemTypes shown;
        NValues afterChanges;
        NValues afterCommit;
    };
    const Case cases[] = {
        {"changed records only", TItemTypes{isUpdated, isDeleted}, {2, 4, 6}, {}},
        {"every record, deleted ones too", every, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data = MakeData({{u"N", dcInt32, 4}, {u"M", dcInt32, 4}});
        for (Integer n = 1; n <= 8; ++n) Append(n);
        StartCachedUpdates();
        data->SetFilterItemTypes(every);
        Edit(2, 1, 1);
        Edit(6, 1, 1);
        ASSERT_TRUE(GoTo(4));
        data->DeleteRecord();  // still shown: no number changes
        EXPECT_EQ(Shown(), (NValues{1, 2, 3, 4, 5, 6, 7, 8}));
        data->SetFilterItemTypes(c.shown);
        EXPECT_EQ(Shown(), c.afterChanges);
        data->OnApplyRecord = [](TUpdateRecKind, TUpdateRecAction& action, bool) { action = urApplied; };
        data->CommitUpdates();
        EXPECT_EQ(Shown(), c.afterCommit);
        ExpectJumpsReach(c.afterCommit);
    }
}

// A jump from no current record whose first record is hidden, after an insert near the start
// moved the numbering by an offset: the first record's number says nothing, as it has none.
TEST_F(RecordNumbersTest, JumpFromBeforeAHiddenFirstRecordAfterAnInsertNearTheStart) {
    data->SetFilterFunc([](void* rec) { return Value(rec, 0) != 1; });
    for (Integer n = 1; n <= 10; ++n) Append(n);
    ASSERT_TRUE(GoTo(3));
    TRecBuf rec(*data);
    const Integer n = 30;
    data->PutField(1, rec, &n);
    rec.InsertTo(*data);
    const NValues expected{2, 30, 3, 4, 5, 6, 7, 8, 9, 10};
    for (std::size_t no = 1; no <= expected.size(); ++no) {
        data->SetToBegin();
        data->SetRecordNo(static_cast<Integer>(no));
        EXPECT_EQ(CurrentN(), expected[no - 1]) << "RecordNo := " << no;
    }
    EXPECT_EQ(Shown(), expected);
}

// The in-memory table: an apply and a commit of edits to a column the order does not use leave
// every key findable by the binary search, and every number reaching its record.
// Deletes, writes that hide their record and inserts, at random in an unsorted filtered set,
// between appends, writes that hide nothing and jumps by number: each record reached by its bookmark
// has its place among the records shown, and the count follows, whichever of them came last.
// With cached updates a deleted record stays, hidden, unless it is an insert still pending,
// which goes for good.
enum class TRemovalMode { Direct, CachedLoaded, CachedPending };
class RemovalsAtRandom : public RecordNumbersTest, public ::testing::WithParamInterface<TRemovalMode> {};

TEST_P(RemovalsAtRandom, KeepTheNumbersOfTheRecordsLeft) {
    constexpr Integer Records = 1500;
    const TRemovalMode mode = GetParam();
    const bool cached = mode != TRemovalMode::Direct;
    if (mode == TRemovalMode::CachedPending) StartCachedUpdates();
    data->SetFilterFunc([](void* rec) { return Value(rec, 1) == 0; });
    data->FilterUpdated();
    struct TRecord {
        Integer N;
        bool Shown;
    };
    std::vector<TRecord> list;  // the model, in list order
    std::map<Integer, TRecBookmark> marks;
    Integer nextN = 1;
    auto append = [&](bool shown) {
        Append(nextN, shown ? 0 : 1);
        data->SetToEnd();
        data->GetPriorRecord(nullptr);
        if (shown) data->GetBookmark(&marks[nextN]);
        list.push_back({nextN++, shown});
    };
    for (Integer i = 0; i < Records; ++i) append(i % 7 != 3);
    // The records loaded are unmodified; those appended from here on are pending inserts, whose
    // delete removes them for good.
    if (mode == TRemovalMode::CachedLoaded) StartCachedUpdates();
    std::set<Integer> pending;
    if (mode == TRemovalMode::CachedPending)
        for (const TRecord& r : list) pending.insert(r.N);
    std::mt19937 rng(29);
    auto shownNs = [&] {
        std::vector<Integer> ns;
        for (const TRecord& r : list)
            if (r.Shown) ns.push_back(r.N);
        return ns;
    };
    auto expectNumbersAt = [&](const std::vector<Integer>& ns, std::size_t k, const char* step) {
        const std::size_t at = rng() % ns.size();
        data->SetToBookmark(&marks[ns[at]]);
        ASSERT_EQ(CurrentN(), ns[at]) << step << " " << k;
        ASSERT_EQ(data->RecordNo(), Integer(at) + 1) << step << " " << k << ", record N=" << ns[at];
    };
    std::vector<Byte> rec(static_cast<std::size_t>(data->RecordSize()));
    const char* const stepNames[] = {"delete", "hide", "write", "append", "jump", "insert"};
    for (std::size_t k = 0; k < 1200; ++k) {
        std::vector<Integer> ns = shownNs();
        ASSERT_FALSE(ns.empty());
        const unsigned draw = rng() % 24;
        const unsigned step = draw < 8 ? 0 : draw < 14 ? 1 : draw < 16 ? 2 : draw < 17 ? 3 : draw < 23 ? 5 : 4;
        const Integer n = ns[rng() % ns.size()];
        auto inList = std::find_if(list.begin(), list.end(), [n](const TRecord& r) { return r.N == n; });
        if (step <= 2 || step == 5) {
            data->SetToBookmark(&marks[n]);
            ASSERT_EQ(CurrentN(), n);
        }
        if (step == 0) {
            data->DeleteRecord();
            if (cached && !pending.count(n))
                inList->Shown = false;
            else
                list.erase(inList);
        } else if (step == 1 || step == 2) {
            data->GetRecord(rec.data());
            SetValue(rec.data(), step == 1 ? 1 : 0, step == 1 ? 1 : n);
            data->UpdateRecord(rec.data());
            if (step == 1) inList->Shown = false;
        } else if (step == 3) {
            if (cached) pending.insert(nextN);
            append(rng() % 2 == 0);
        } else if (step == 5) {
            // In before the record at hand, shown or not.
            const bool shown = rng() % 3 != 0;
            if (cached) pending.insert(nextN);
            TRecBuf fresh(*data);
            const Integer m = shown ? 0 : 1;
            data->PutField(1, fresh, &nextN);
            data->PutField(2, fresh, &m);
            data->InsertRecord(fresh.Buf());
            ASSERT_EQ(CurrentN(), nextN);
            if (shown) data->GetBookmark(&marks[nextN]);
            list.insert(inList, {nextN++, shown});
        } else {
            data->SetRecordNo(Integer(rng() % ns.size()) + 1);
        }
        ns = shownNs();
        ASSERT_EQ(data->RecordCount(), Integer(ns.size())) << stepNames[step] << " " << k;
        for (int probe = 0; probe < 3; ++probe) expectNumbersAt(ns, k, stepNames[step]);
    }
    EXPECT_EQ(Shown(), shownNs());
}

INSTANTIATE_TEST_SUITE_P(RecordNumbers, RemovalsAtRandom,
                         ::testing::Values(TRemovalMode::Direct, TRemovalMode::CachedLoaded,
                                           TRemovalMode::CachedPending),
                         [](const ::testing::TestParamInfo<TRemovalMode>& info) {
                             return info.param == TRemovalMode::Direct         ? "Direct"
                                    : info.param == TRemovalMode::CachedLoaded ? "CachedLoaded"
                                                                               : "CachedPending";
                         });

TEST(RecordNumbersTableTest, LocateAndJumpsAfterApplyAndCommit) {
    TVirtualTable table;
    table.AddField(u"N", ftInteger);
    table.AddField(u"M", ftInteger);
    table.Open();
    table.SetIndexFieldNames(u"N");
    for (Integer n = 200; n >= 1; --n) table.AppendRecord({Variant(n), Variant(0)});
    table.Close();
    table.SetCachedUpdates(true);
    table.Open();
    for (Integer n = 2; n <= 200; n += 2) {
        ASSERT_TRUE(table.Locate(u"N", Variant(n), TLocateOptions{}));
        table.Edit();
        table.FieldByName(u"M")->SetAsInteger(n);
        table.Post();
    }
    table.ApplyUpdates();
    table.CommitUpdates();
    Integer missed = 0;
    for (Integer n = 1; n <= 200; ++n)
        if (!table.Locate(u"N", Variant(n), TLocateOptions{}) || table.FieldByName(u"N")->AsInteger() != n) ++missed;
    EXPECT_EQ(missed, 0);
    for (Integer no : {100, 1, 200, 37}) {
        table.SetRecNo(no);
        EXPECT_EQ(table.FieldByName(u"N")->AsInteger(), no) << "RecNo := " << no;
    }
    EXPECT_EQ(table.RecordCount(), 200);
}

// Closing a table that keeps its rows and opening it again runs its record filter over those
// rows while it opens.
TEST(RecordNumbersTableTest, FilteredTableThatKeepsItsRowsOpensAgain) {
    TVirtualTable table;
    table.AddField(u"N", ftInteger);
    table.Open();
    for (Integer n = 1; n <= 10; ++n) table.AppendRecord({Variant(n)});
    table.SetOnFilterRecord([](TDataSet* ds, bool& accept) { accept = ds->FieldByName(u"N")->AsInteger() % 2 == 0; });
    table.SetFiltered(true);
    ASSERT_EQ(table.RecordCount(), 5);
    table.Close();
    table.Open();
    std::vector<Integer> shown;
    for (table.First(); !table.Eof(); table.Next()) shown.push_back(table.FieldByName(u"N")->AsInteger());
    EXPECT_EQ(shown, (NValues{2, 4, 6, 8, 10}));
    EXPECT_EQ(table.RecordCount(), 5);
    // Unfiltered while closed: the rows come back whole.
    table.Close();
    table.SetFiltered(false);
    table.Open();
    EXPECT_EQ(table.RecordCount(), 10);
}

// Switching cached updates off while the table is closed cancels its pending changes, which
// judges its rows again: the record filter of the last opening has no buffer to read them into.
TEST(RecordNumbersTableTest, CachedUpdatesOffWhileAFilteredTableIsClosed) {
    TVirtualTable table;
    table.AddField(u"N", ftInteger);
    table.Open();
    for (Integer n = 1; n <= 10; ++n) table.AppendRecord({Variant(n)});
    table.Close();
    table.SetCachedUpdates(true);
    table.Open();
    table.SetOnFilterRecord([](TDataSet* ds, bool& accept) { accept = ds->FieldByName(u"N")->AsInteger() % 2 == 0; });
    table.SetFiltered(true);
    ASSERT_TRUE(table.Locate(u"N", Variant(4), TLocateOptions{}));
    table.Delete();
    table.AppendRecord({Variant(12)});
    table.Close();
    table.SetCachedUpdates(false);
    table.Open();
    std::vector<Integer> shown;
    for (table.First(); !table.Eof(); table.Next()) shown.push_back(table.FieldByName(u"N")->AsInteger());
    EXPECT_EQ(shown, (NValues{2, 4, 6, 8, 10}));
    EXPECT_EQ(table.RecordCount(), 5);
}

}  // namespace
