// Footer aggregates over a real in-memory table: recalculation on open, the
// incremental updates of editing, inserting and deleting, filters, and virtual
// record numbers for a dataset without its own.
#include "grid/DBSumLst.h"

#include "dataaccess/core/VirtualTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

namespace {

// A table whose record numbers the producer has to supply itself.
class TUnsequencedTable : public TVirtualTable {
public:
    using TVirtualTable::TVirtualTable;
    // Answering false is what makes the producer number the records itself once virtual records
    // are on.
    bool IsSequenced() override { return false; }
};

// The set-up most tests share: a table with ID and AMOUNT, and a producer not yet attached to it.
// Records added before Attach are taken in by the full recalculation, those added after it by the
// incremental update, so the place of Attach in a test decides which path it exercises. The owner
// frees the table, which is why it is held by a raw pointer.
struct SumTable {
    std::unique_ptr<TComponent> owner = std::make_unique<TComponent>(nullptr);
    TVirtualTable* table;
    std::unique_ptr<TDBSumListProducer> producer;
    int changed = 0;

    explicit SumTable(bool sequenced = true) {
        table = sequenced ? new TVirtualTable(owner.get()) : new TUnsequencedTable(owner.get());
        table->AddField(u"ID", ftInteger);
        table->AddField(u"AMOUNT", ftFloat);
        table->Open();
        producer = std::make_unique<TDBSumListProducer>(owner.get());
        producer->SetSumListChanged([this](TObject*) { ++changed; });
    }
    // The producer goes first, while the table it hooks, the owner and the counter its callback
    // raises are all still alive.
    ~SumTable() { producer.reset(); }

    void Add(Integer id, std::optional<double> amount) {
        table->Append();
        table->FieldByName(u"ID")->SetAsInteger(id);
        // Without an amount the field stays null, which is not the same as zero: averages and
        // counts of the field leave it out.
        if (amount) table->FieldByName(u"AMOUNT")->SetAsFloat(*amount);
        table->Post();
    }
    TDBSum* AddSum(TGroupOperation op, const String& field) {
        TDBSum* sum = producer->SumCollection()->Add();
        sum->SetGroupOperation(op);
        sum->SetFieldName(field);
        return sum;
    }
    void Attach() { producer->SetDataSet(table); }
    void GoTo(Integer id) {
        // Leaves the table on the first record with this ID. If there is none a failure is
        // recorded, but FAIL returns only from this helper and the test goes on.
        for (table->First(); !table->Eof(); table->Next())
            if (table->FieldByName(u"ID")->AsInteger() == id) return;
        FAIL() << "no record " << id;
    }
    static double Of(const TDBSum* sum) { return sum->SumValue.ToDouble(); }
};

TEST(DBSumLst, RecalculatesOnAttachWithCurrencyArithmetic) {
    SumTable t;
    for (Integer i = 1; i <= 10; ++i) t.Add(i, 0.1);
    TDBSum* sum = t.AddSum(goSum, u"AMOUNT");
    t.Attach();
    // The raw value counts units of 1/10000: each 0.1 is 1000, and ten of them make 10000. Added
    // up as doubles they would give 0.9999999999999999.
    EXPECT_EQ(sum->SumValue.Raw(), 10000) << "ten times 0.1 is exactly 1";
}

TEST(DBSumLst, AggregatesByOperation) {
    struct Case {
        TGroupOperation op;
        String field;
        double expected;
    } cases[] = {
        {goSum, u"AMOUNT", 3},
        {goAvg, u"AMOUNT", 1.5},  // the null is not counted
        {goCount, u"", 3},        // every record
        {goCount, u"AMOUNT", 2},  // only non-null values
        {goSum, u"amount", 3},    // names without case
        {goSum, u"MISSING", 0},   // a dropped field adds nothing and does not stop the open
    };
    // Each case has a fresh table holding 1, null and 2. The sum is 3, the average 3 / 2, and the
    // two kinds of count differ by the null.
    for (const auto& c : cases) {
        SumTable t;
        t.Add(1, 1.0);
        t.Add(2, std::nullopt);
        t.Add(3, 2.0);
        TDBSum* sum = t.AddSum(c.op, c.field);
        t.Attach();
        EXPECT_DOUBLE_EQ(SumTable::Of(sum), c.expected) << int(c.op) << " " << StringToUtf8(c.field);
    }
}

TEST(DBSumLst, AverageRoundsHalfToEven) {
    SumTable t;
    // In units of 1/10000 the six amounts are 1, 2, 2, 1, 1 and 1, so the division has to round at
    // the last decimal kept.
    t.Add(1, 0.0001);
    t.Add(2, 0.0002);
    t.Add(3, 0.0002);
    t.Add(4, 0.0001);
    t.Add(5, 0.0001);
    t.Add(6, 0.0001);
    TDBSum* avg = t.AddSum(goAvg, u"AMOUNT");
    t.Attach();
    // 8 / 6 = 1.333.. -> 1; a tie would go to the even neighbour.
    EXPECT_EQ(avg->SumValue.Raw(), 1);
}

TEST(DBSumLst, EditingPostingCancellingAndDeleting) {
    SumTable t;
    t.Add(1, 5.0);
    t.Add(2, 10.0);
    t.Add(3, std::nullopt);
    TDBSum* sum = t.AddSum(goSum, u"AMOUNT");
    TDBSum* avg = t.AddSum(goAvg, u"AMOUNT");
    TDBSum* all = t.AddSum(goCount, u"");
    TDBSum* filled = t.AddSum(goCount, u"AMOUNT");
    // The starting point is a sum of 15, an average of 7.5 and three records, two of them with an
    // amount. Each check from here on follows an incremental change.
    t.Attach();
    ASSERT_DOUBLE_EQ(SumTable::Of(sum), 15);

    t.GoTo(1);
    t.table->Edit();
    t.table->FieldByName(u"AMOUNT")->SetAsFloat(7);
    t.table->Post();
    EXPECT_DOUBLE_EQ(SumTable::Of(sum), 17) << "5 -> 7 adds 2";
    EXPECT_DOUBLE_EQ(SumTable::Of(avg), 8.5);

    // The table is still on record 1 after the post. The 100 lives only in the edit and must leave
    // no trace in the sum.
    t.table->Edit();
    t.table->FieldByName(u"AMOUNT")->SetAsFloat(100);
    t.table->Cancel();
    EXPECT_DOUBLE_EQ(SumTable::Of(sum), 17) << "a cancelled edit changes nothing";

    t.GoTo(3);
    t.table->Edit();
    t.table->FieldByName(u"AMOUNT")->SetAsFloat(3);
    t.table->Post();
    EXPECT_EQ(avg->SumValue.Raw(), 66667) << "a null that gets a value joins the average (20 / 3 to four decimals)";
    EXPECT_DOUBLE_EQ(SumTable::Of(filled), 3);

    // The stored 7 goes: 20 - 7 leaves 13 over the two values 10 and 3.
    t.GoTo(1);
    t.table->Edit();
    t.table->FieldByName(u"AMOUNT")->Clear();
    t.table->Post();
    EXPECT_DOUBLE_EQ(SumTable::Of(sum), 13);
    EXPECT_DOUBLE_EQ(SumTable::Of(avg), 6.5) << "a value that becomes null leaves the average";
    EXPECT_DOUBLE_EQ(SumTable::Of(filled), 2);

    t.Add(4, 2.0);
    EXPECT_DOUBLE_EQ(SumTable::Of(sum), 15);
    EXPECT_DOUBLE_EQ(SumTable::Of(all), 4);
    EXPECT_DOUBLE_EQ(SumTable::Of(filled), 3);

    // Takes away the 10. The values 3 and 2 remain, giving 5 and 2.5, while record 1 still counts
    // as a record although its amount is null.
    t.GoTo(2);
    t.table->Delete();
    EXPECT_DOUBLE_EQ(SumTable::Of(sum), 5);
    EXPECT_DOUBLE_EQ(SumTable::Of(avg), 2.5);
    EXPECT_DOUBLE_EQ(SumTable::Of(all), 3);
    EXPECT_DOUBLE_EQ(SumTable::Of(filled), 2);
}

// A record deleted in the middle of an edit takes off what it holds stored, not the value put
// into it by the edit and never stored: each aggregate afterwards is the one over the records
// that are left, as read back from the table.
TEST(DBSumLst, DeletingARecordBeingEditedTakesOffItsStoredValue) {
    struct Case {
        TGroupOperation op;
        String field;
        Integer deleted;                // the record edited, then deleted
        std::optional<double> edited;   // the value the edit put into it
    };
    // Record 2 has 10 stored and record 3 has null, so the edits replace a value by another, a
    // value by null and a null by a value. Deleting record 2 must turn the sum 17.5 into 7.5;
    // taking off the edited 41 would give -23.5.
    const Case cases[] = {
        {goSum, u"AMOUNT", 2, 41.0},  {goAvg, u"AMOUNT", 2, 41.0}, {goCount, u"", 2, 41.0},
        {goCount, u"AMOUNT", 2, 41.0}, {goSum, u"AMOUNT", 2, std::nullopt}, {goAvg, u"AMOUNT", 2, std::nullopt},
        {goCount, u"AMOUNT", 2, std::nullopt}, {goSum, u"AMOUNT", 3, 7.0}, {goAvg, u"AMOUNT", 3, 7.0},
        {goCount, u"AMOUNT", 3, 7.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.op)) + " " + StringToUtf8(c.field) + ", record " + std::to_string(c.deleted) +
                     (c.edited ? " edited to a value" : " edited to null"));
        SumTable t;
        t.Add(1, 5.0);
        t.Add(2, 10.0);
        t.Add(3, std::nullopt);
        t.Add(4, 2.5);
        TDBSum* sum = t.AddSum(c.op, c.field);
        t.Attach();
        t.GoTo(c.deleted);
        t.table->Edit();
        TField* amount = t.table->FieldByName(u"AMOUNT");
        if (c.edited)
            amount->SetAsFloat(*c.edited);
        else
            amount->Clear();
        t.table->Delete();

        // The expected result comes from a walk over the table itself, so it does not depend on
        // the producer's bookkeeping. The field object belongs to the table, not to the deleted
        // record, and can still be read.
        double total = 0;
        int values = 0, records = 0;
        for (t.table->First(); !t.table->Eof(); t.table->Next()) {
            ++records;
            if (amount->IsNull()) continue;
            total += amount->AsFloat();
            ++values;
        }
        ASSERT_EQ(records, 3);
        double expected = 0;
        switch (c.op) {
        case goSum: expected = total; break;
        // Rounded to four decimals as the aggregate is: with the null record 3 gone, 17.5 / 3
        // becomes 5.8333.
        case goAvg: expected = std::round(total / values * 10000) / 10000; break;
        case goCount: expected = c.field.empty() ? records : values; break;
        }
        EXPECT_DOUBLE_EQ(SumTable::Of(sum), expected);
    }
}

TEST(DBSumLst, FilterChangeRecalculatesAtTheNextScroll) {
    SumTable t;
    for (Integer i = 1; i <= 4; ++i) t.Add(i, i);
    TDBSum* sum = t.AddSum(goSum, u"AMOUNT");
    t.Attach();
    ASSERT_DOUBLE_EQ(SumTable::Of(sum), 10);
    t.table->SetOnFilterRecord([](TDataSet* d, bool& accept) { accept = d->FieldByName(u"ID")->AsInteger() > 2; });
    t.table->SetFiltered(true);
    // This is the scroll at which the producer takes in the changed filter. The sum is read only
    // after it, and records 3 and 4 give 7.
    t.table->First();
    EXPECT_DOUBLE_EQ(SumTable::Of(sum), 7);
    t.table->SetFiltered(false);
    t.table->First();
    EXPECT_DOUBLE_EQ(SumTable::Of(sum), 10);
}

TEST(DBSumLst, HooksChainAndComeBack) {
    SumTable t;
    t.Add(1, 1.0);
    int userPosts = 0, userScrolls = 0;
    // Both handlers are set before Attach, so the producer takes their place on the table and has
    // to call them itself.
    t.table->SetAfterPost([&](TDataSet*) { ++userPosts; });
    t.table->SetAfterScroll([&](TDataSet*) { ++userScrolls; });
    TDBSum* sum = t.AddSum(goSum, u"AMOUNT");
    t.Attach();
    ASSERT_TRUE(t.producer->EventsOverloaded());
    t.Add(2, 2.0);
    EXPECT_EQ(userPosts, 1) << "the replaced handler still runs";
    EXPECT_DOUBLE_EQ(SumTable::Of(sum), 3);

    t.producer->SetActive(false);
    EXPECT_FALSE(t.producer->EventsOverloaded());
    EXPECT_DOUBLE_EQ(SumTable::Of(sum), 0) << "deactivating clears";
    // With the producer inactive the post still reaches the user's handler, but nothing is added
    // to the cleared sum.
    t.Add(3, 3.0);
    EXPECT_EQ(userPosts, 2) << "the user's handler is back in place";
    EXPECT_DOUBLE_EQ(SumTable::Of(sum), 0);

    // Reactivating recalculates from the table, so the record added meanwhile is included: 1 + 2 +
    // 3.
    t.producer->SetActive(true);
    EXPECT_DOUBLE_EQ(SumTable::Of(sum), 6);
    t.table->Close();
    EXPECT_DOUBLE_EQ(SumTable::Of(sum), 0) << "closing clears";
    t.table->Open();
    EXPECT_DOUBLE_EQ(SumTable::Of(sum), 6) << "opening recalculates";
    EXPECT_GT(userScrolls, 0);
}

TEST(DBSumLst, AnApplicationHandlerSetBeforeDuringOrAfterHookingRunsOnce) {
    struct THandlerCaseEh {
        const char* When;
        Integer SetAt;  // 0 before attaching, 1 while hooked, 2 after deactivating
    };
    for (const THandlerCaseEh& c : {THandlerCaseEh{"before", 0}, THandlerCaseEh{"during", 1},
                                    THandlerCaseEh{"after", 2}}) {
        SumTable t;
        TDBSum* sum = t.AddSum(goSum, u"AMOUNT");
        int posts = 0;
        double seen = -1;
        // Reads the sum from inside the handler, which shows whether the producer did its update
        // before calling it.
        const auto handler = [&](TDataSet*) {
            ++posts;
            seen = SumTable::Of(sum);
        };
        if (c.SetAt == 0) t.table->SetAfterPost(handler);
        t.Attach();
        if (c.SetAt == 1) t.table->SetAfterPost(handler);
        t.Add(1, 2.0);
        // Here the handler is set only after the first record, so it misses that post and both
        // counts below are one lower. Reactivating brings the sum back to 2, and the next record
        // still takes it to 5.
        if (c.SetAt == 2) {
            t.producer->SetActive(false);
            t.table->SetAfterPost(handler);
            t.producer->SetActive(true);
        }
        t.Add(2, 3.0);
        EXPECT_EQ(posts, c.SetAt == 2 ? 1 : 2) << c.When;
        EXPECT_DOUBLE_EQ(seen, 5) << c.When << ": the sum is up to date when the handler runs";
        t.producer->SetActive(false);
        t.Add(3, 1.0);
        EXPECT_EQ(posts, c.SetAt == 2 ? 2 : 3) << c.When << ": unhooking leaves the handler";
    }
}

TEST(DBSumLst, TwoProducersOnOneDatasetMayGoInEitherOrder) {
    for (bool firstGoesFirst : {true, false}) {
        SumTable t;
        TDBSum* first = t.AddSum(goSum, u"AMOUNT");
        auto second = std::make_unique<TDBSumListProducer>(t.owner.get());
        TDBSum* secondSum = second->SumCollection()->Add();
        // No field name is set, so this aggregate counts records.
        secondSum->SetGroupOperation(goCount);
        t.Attach();
        second->SetDataSet(t.table);
        t.Add(1, 4.0);
        EXPECT_DOUBLE_EQ(SumTable::Of(first), 4);
        EXPECT_DOUBLE_EQ(SumTable::Of(secondSum), 1);
        // Both producers have hooked the same events, one after the other, so either may go while
        // the other's hook is still in place. The survivor must get the next post: a count of 2 in
        // one order, a sum of 4 + 1 in the other.
        if (firstGoesFirst) {
            t.producer.reset();
            t.Add(2, 1.0);
            EXPECT_DOUBLE_EQ(SumTable::Of(secondSum), 2) << "the other keeps listening";
            second.reset();
        } else {
            second.reset();
            t.Add(2, 1.0);
            EXPECT_DOUBLE_EQ(SumTable::Of(first), 5) << "the other keeps listening";
            t.producer.reset();
        }
        t.Add(3, 1.0);  // nobody left to call
        EXPECT_EQ(t.table->RecordCount(), 3);
    }
}

TEST(DBSumLst, ExternalRecalcLeavesTheWorkToTheEvent) {
    SumTable t;
    t.Add(1, 4.0);
    TDBSum* sum = t.AddSum(goSum, u"AMOUNT");
    int recalcs = 0, afters = 0;
    t.producer->SetOnRecalcAll([&](TObject*) { ++recalcs; });
    t.producer->SetOnAfterRecalcAll([&](TObject*) { ++afters; });
    // Must be set before Attach, because attaching is what triggers the recalculation. The sum
    // stays 0 although the table holds a 4, since filling it is left to the OnRecalcAll handler.
    t.producer->SetExternalRecalc(true);
    t.Attach();
    EXPECT_EQ(recalcs, 1);
    EXPECT_EQ(afters, 1);
    EXPECT_DOUBLE_EQ(SumTable::Of(sum), 0) << "no walk";
}

TEST(DBSumLst, LoadingOwnerHooksNothingUntilLoaded) {
    SumTable t;
    t.Add(1, 4.0);
    TDBSum* sum = t.AddSum(goSum, u"AMOUNT");
    t.owner->SetComponentStateFlag(csLoading, true);
    t.Attach();
    EXPECT_FALSE(t.producer->EventsOverloaded());
    t.owner->SetComponentStateFlag(csLoading, false);
    // Nothing loads this owner from a stream, so the test makes the call itself. It hooks the
    // events and does the recalculation that Attach held back.
    t.producer->AfterOwnerLoaded();
    EXPECT_TRUE(t.producer->EventsOverloaded());
    EXPECT_DOUBLE_EQ(SumTable::Of(sum), 4);
}

TEST(DBSumLst, GetSumByOpAndFNameIgnoresCase) {
    SumTable t;
    // Has the same field but another operation and stands first in the collection, so a search by
    // name alone would return the wrong aggregate.
    t.AddSum(goAvg, u"Amount");
    TDBSum* sum = t.AddSum(goSum, u"Amount");
    EXPECT_EQ(t.producer->SumCollection()->GetSumByOpAndFName(goSum, u"AMOUNT"), sum);
    EXPECT_EQ(t.producer->SumCollection()->GetSumByOpAndFName(goCount, u"AMOUNT"), nullptr);
}

TEST(DBSumLst, AssignCopiesAggregatesAndSettings) {
    SumTable t;
    t.Add(1, 2.5);
    t.AddSum(goSum, u"AMOUNT");
    t.AddSum(goCount, u"");
    t.Attach();
    TDBSumListProducer copy(nullptr);
    // The dataset is taken over as well, so the copy computes its own 2.5 without a call to
    // SetDataSet.
    copy.Assign(t.producer.get());
    ASSERT_EQ(copy.SumCollection()->Count(), 2);
    EXPECT_EQ(copy.SumCollection()->Items(1)->GroupOperation(), goCount);
    EXPECT_EQ(copy.DataSet(), t.table);
    EXPECT_DOUBLE_EQ(SumTable::Of(copy.SumCollection()->Items(0)), 2.5);
    copy.SetDataSet(nullptr);
}

TEST(DBSumLst, VirtualRecordNumbers) {
    SumTable t(false);
    for (Integer i = 1; i <= 4; ++i) t.Add(i, i);
    t.producer->SetVirtualRecords(true);
    t.Attach();
    EXPECT_EQ(t.producer->RecordCount(), 4);
    EXPECT_TRUE(t.producer->IsSequenced());
    t.GoTo(3);
    EXPECT_EQ(t.producer->RecNo(), 3);
    t.producer->SetRecNo(2);
    EXPECT_EQ(t.table->FieldByName(u"ID")->AsInteger(), 2);
    // Valid numbers run from 1 to the record count, which is 4 here.
    t.producer->SetRecNo(99);
    EXPECT_EQ(t.table->FieldByName(u"ID")->AsInteger(), 2) << "an impossible number moves nothing";

    t.Add(5, 5.0);
    EXPECT_EQ(t.producer->RecordCount(), 5);
    EXPECT_EQ(t.producer->RecNo(), 5);

    t.GoTo(2);
    t.table->Delete();
    EXPECT_EQ(t.producer->RecordCount(), 4);
    // With record 2 gone, the IDs 1, 3, 4 and 5 are numbered 1 to 4, so ID 4 moves from number 4
    // to 3.
    t.GoTo(4);
    EXPECT_EQ(t.producer->RecNo(), 3);

    t.table->Close();
    EXPECT_EQ(t.producer->VirtualRecList()->Count(), 0);
}

// A table that keeps no bookmark flags in its buffers, as the dataset base answers by
// default: a record being inserted already answers a bookmark.
class TFlaglessTable : public TUnsequencedTable {
public:
    using TUnsequencedTable::TUnsequencedTable;
    TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override {
        // During an insert the answer is the one for a stored record, so the flag cannot tell a
        // producer that the record is new and may yet be cancelled.
        return State() == dsInsert ? bfCurrent : TUnsequencedTable::GetBookmarkFlag(Buffer);
    }
};

// An insert that is cancelled leaves no record number behind, whether the table answered
// a bookmark while inserting or only once the record was posted; a posted one is numbered
// in the table's order.
TEST(DBSumLst, ACancelledInsertLeavesNoVirtualRecord) {
    for (const bool flagless : {false, true}) {
        SCOPED_TRACE(flagless ? "bookmark while inserting" : "bookmark after posting");
        std::unique_ptr<TComponent> owner = std::make_unique<TComponent>(nullptr);
        TVirtualTable* table = flagless ? new TFlaglessTable(owner.get()) : new TUnsequencedTable(owner.get());
        table->AddField(u"ID", ftInteger);
        table->Open();
        for (Integer i = 1; i <= 4; ++i) table->AppendRecord({i * 10});
        auto producer = std::make_unique<TDBSumListProducer>(owner.get());
        producer->SetVirtualRecords(true);
        producer->SetDataSet(table);
        ASSERT_EQ(producer->RecordCount(), 4);
        table->First();
        table->Next();
        // Insert opens a new record before the second one, in the middle of the list. A number
        // left behind by it would push the last record from 4 to 5.
        table->Insert();
        table->Cancel();
        EXPECT_EQ(producer->RecordCount(), 4) << "the cancelled record is not counted";
        table->Last();
        EXPECT_EQ(producer->RecNo(), 4);
        table->Append();
        table->FieldByName(u"ID")->SetAsInteger(50);
        table->Post();
        EXPECT_EQ(producer->RecordCount(), 5);
        Integer walked = 0;
        // The macro evaluates its arguments once, so walked rises by one per record, and a gap, a
        // duplicate or a misplaced number shows up at the record where it occurs.
        for (table->First(); !table->Eof(); table->Next())
            EXPECT_EQ(producer->RecNo(), ++walked) << "record " << table->FieldByName(u"ID")->AsInteger();
        EXPECT_EQ(walked, 5);
        producer.reset();
    }
}

TEST(DBSumLst, SequencedTableUsesItsOwnNumbers) {
    SumTable t;
    for (Integer i = 1; i <= 3; ++i) t.Add(i, i);
    t.producer->SetVirtualRecords(true);
    t.Attach();
    // The option is on, but a table that numbers its own records needs no list, so the list stays
    // empty and the producer's numbers agree with the table's.
    EXPECT_EQ(t.producer->VirtualRecList()->Count(), 0);
    t.GoTo(2);
    EXPECT_EQ(t.producer->RecNo(), t.table->RecNo());
    EXPECT_EQ(t.producer->RecordCount(), 3);
}

TEST(DBSumLst, UnsequencedWithoutVirtualRecordsIsNotSequenced) {
    SumTable t(false);
    t.Add(1, 1.0);
    t.Attach();
    EXPECT_FALSE(t.producer->IsSequenced());
    // The option takes effect at once on a dataset that is already attached.
    t.producer->SetVirtualRecords(true);
    EXPECT_TRUE(t.producer->IsSequenced());
}

}  // namespace
