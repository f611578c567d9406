/*
 * Tests how a TMemData record set keeps its list of changes while cached updates are on. The
 * fixture stores three records, switches caching on and lends the set two buffers. Each test then
 * edits through helpers that reach a record by walking to its ID, and compares the visible rows
 * with the list of changes. Tests that apply changes install OnApplyRecord, which finds the new
 * and old values in the two buffers and answers with an action that shows up as the entry's
 * result. The helpers that walk move the current record, so a check of the position has to come
 * before the next walk.
 */
#include "RecordTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An entry of the list of changes, as (ID, status, result).
struct Entry {
    Integer Id;
    TItemStatus Status;
    TUpdateRecAction Result;
    // Lets EXPECT_EQ compare whole lists, so the order of the entries is checked along with their
    // content.
    bool operator==(const Entry&) const = default;
};

// ID int32 and QTY int32; records 1..3 with QTY = 10 x ID, stored before cached updates start.
class CachedUpdatesTest : public ::testing::Test {
protected:
    // The records are appended before SetCachedUpdates so that they count as stored and the list
    // of changes starts empty. A test may call this again to start over with a fresh record set.
    void SetUp() override {
        data = MakeData({{u"ID", dcInt32, 4}, {u"QTY", dcInt32, 4}});
        for (Integer id = 1; id <= 3; ++id) Append(id, id * 10);
        data->SetCachedUpdates(true);
        newBuf.resize(static_cast<std::size_t>(data->RecordSize()));
        oldBuf.resize(static_cast<std::size_t>(data->RecordSize()));
        // The set is given raw pointers into the two vectors, so neither may reallocate while the
        // set still uses them.
        data->SetCacheRecBuf(newBuf.data(), oldBuf.data());
    }

    // PutField numbers the fields from 1, whereas Value counts from 0: QTY is field 2 here and
    // index 1 there.
    void Append(Integer id, Integer qty) {
        TRecBuf rec(*data);
        data->PutField(1, rec, &id);
        data->PutField(2, rec, &qty);
        rec.AppendTo(*data);
    }
    // Works only because both fields are 4-byte integers at the start of the record: index 0 reads
    // bytes 0 to 3 (ID), index 1 bytes 4 to 7 (QTY).
    static Integer Value(const void* rec, Integer index) {
        Integer v = 0;
        std::memcpy(&v, static_cast<const Byte*>(rec) + 4 * index, sizeof v);
        return v;
    }
    // Returns 0 when no record is current; no test uses 0 as an ID.
    Integer CurrentItemId() {
        PItemHeader item = data->CurrentItem();
        return item ? Value(TBlockManager::GetRecordPtr(item), 0) : 0;
    }
    // On success the record found stays current, which the edit, delete and revert calls rely on.
    // Eof is tested after each read, since only a read past the last record sets it; a deleted ID
    // is not met and gives false.
    bool GoTo(Integer id) {
        data->SetToBegin();
        std::vector<Byte> rec(static_cast<std::size_t>(data->RecordSize()));
        for (data->GetNextRecord(rec.data()); !data->Eof(); data->GetNextRecord(rec.data()))
            if (Value(rec.data(), 0) == id) return true;
        return false;
    }
    // The whole record is read first so that UpdateRecord writes the ID back unchanged. A failed
    // ASSERT_TRUE leaves only this helper, not the calling test.
    void SetQty(Integer id, Integer qty) {
        ASSERT_TRUE(GoTo(id));
        std::vector<Byte> rec(static_cast<std::size_t>(data->RecordSize()));
        data->GetRecord(rec.data());
        data->PutField(2, rec.data(), &qty);
        data->UpdateRecord(rec.data());
    }
    void Delete(Integer id) {
        ASSERT_TRUE(GoTo(id));
        data->DeleteRecord();
    }
    // "id:qty" of the visible records in order.
    std::vector<std::pair<Integer, Integer>> Rows() {
        // Leaves the position at the end, so a test must call GoTo again before it uses the
        // current record.
        std::vector<std::pair<Integer, Integer>> rows;
        data->SetToBegin();
        std::vector<Byte> rec(static_cast<std::size_t>(data->RecordSize()));
        for (data->GetNextRecord(rec.data()); !data->Eof(); data->GetNextRecord(rec.data()))
            rows.emplace_back(Value(rec.data(), 0), Value(rec.data(), 1));
        EXPECT_EQ(data->RecordCount(), Integer(rows.size()));
        return rows;
    }
    // Follows the chain from the oldest change on. A deleted record's item is still linked here,
    // so its ID can be read although Rows no longer shows it.
    std::vector<Entry> Entries() {
        std::vector<Entry> entries;
        for (TCacheItem* e = data->Cache(); e; e = e->Next)
            entries.push_back({Value(TBlockManager::GetRecordPtr(e->Item), 0), e->Item->Status, e->Item->UpdateResult});
        return entries;
    }

    std::unique_ptr<TMemData> data;
    // While a change is applied, newBuf holds its new values and oldBuf its old ones; the handler
    // reads them and may write to newBuf.
    std::vector<Byte> newBuf, oldBuf;
};

using RowList = std::vector<std::pair<Integer, Integer>>;
using EntryList = std::vector<Entry>;

TEST_F(CachedUpdatesTest, ChangesAreRecordedInOrderOfFirstChange) {
    Integer appended = 0, updated = 0, deleted = 0;
    data->OnAppend = [&] { ++appended; };
    data->OnUpdate = [&] { ++updated; };
    data->OnDelete = [&] { ++deleted; };
    SetQty(2, 21);
    Delete(3);
    Append(4, 40);
    SetQty(2, 22);  // second update: still one entry, rollback of the first values
    EXPECT_EQ(Entries(), (EntryList{{2, isUpdated, urNone}, {3, isDeleted, urNone}, {4, isAppended, urNone}}));
    EXPECT_EQ(Rows(), (RowList{{1, 10}, {2, 22}, {4, 40}}));
    EXPECT_EQ(appended + updated + deleted, 0);  // the events belong to uncached changes
    EXPECT_TRUE(data->UpdatesPending());
    EXPECT_TRUE(data->HasUpdatedOrDeletedRecords());

    // Rows left the position at the end, and the next calls all act on the current record.
    ASSERT_TRUE(GoTo(2));
    EXPECT_EQ(data->GetUpdateStatus(), isUpdated);
    std::vector<Byte> old(static_cast<std::size_t>(data->RecordSize()));
    data->GetOldRecord(old.data());
    // The old value is 20, from before the first update, and not the 21 in between.
    EXPECT_EQ(Value(old.data(), 1), 20);
    data->RevertRecord();
    EXPECT_EQ(Rows(), (RowList{{1, 10}, {2, 20}, {4, 40}}));
    // Reverting removes just the entry of record 2; the other two keep their order.
    EXPECT_EQ(Entries(), (EntryList{{3, isDeleted, urNone}, {4, isAppended, urNone}}));
}

TEST_F(CachedUpdatesTest, InsertUpdateDeleteLeavesNothing) {
    Append(4, 40);
    SetQty(4, 41);
    EXPECT_EQ(Entries(), (EntryList{{4, isAppended, urNone}}));  // still an insert
    Delete(4);
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(Rows(), (RowList{{1, 10}, {2, 20}, {3, 30}}));
    EXPECT_FALSE(data->UpdatesPending());
}

TEST_F(CachedUpdatesTest, CancelBringsBackTheOldState) {
    Integer canceled = 0;
    data->OnCacheCanceled = [&] { ++canceled; };
    SetQty(1, 11);
    SetQty(2, 21);
    Delete(2);  // an updated record deleted: its old values come back first
    Append(4, 40);
    EXPECT_EQ(Rows(), (RowList{{1, 11}, {3, 30}, {4, 40}}));
    // Record 1 goes from 11 back to 10, record 2 returns with 20 rather than 21, and record 4
    // disappears.
    data->CancelUpdates();
    EXPECT_EQ(canceled, 1);
    EXPECT_EQ(Rows(), (RowList{{1, 10}, {2, 20}, {3, 30}}));
    EXPECT_TRUE(Entries().empty());
    data->CancelUpdates();
    EXPECT_EQ(canceled, 1);  // nothing pending: no event
}

TEST_F(CachedUpdatesTest, ApplyHandsChangesOverAndCommitSettlesThem) {
    SetQty(1, 11);
    Delete(2);
    Append(4, 40);
    std::vector<std::tuple<TUpdateRecKind, Integer, Integer, bool>> seen;
    data->OnApplyRecord = [&](TUpdateRecKind kind, TUpdateRecAction& action, bool lastItem) {
        seen.emplace_back(kind, Value(newBuf.data(), 1), Value(oldBuf.data(), 1), lastItem);
        if (kind == ukInsert) {
            const Integer filled = 44;  // a value the server filled in
            // Offset 4 is QTY. What the handler writes to newBuf ends up in the stored record, so
            // Rows shows 44 for ID 4 afterwards.
            std::memcpy(newBuf.data() + 4, &filled, sizeof filled);
        }
        action = urApplied;
    };
    Integer applied = 0;
    data->OnCacheApplied = [&] { ++applied; };
    // Record 3 has no change, so standing on it shows that the apply returns to the position it
    // started from.
    ASSERT_TRUE(GoTo(3));
    data->ApplyUpdates(TUpdateRecKinds{ukUpdate, ukInsert, ukDelete});
    EXPECT_EQ(CurrentItemId(), 3);  // the position is kept
    EXPECT_EQ(applied, 1);
    // A delete and an insert have the same values in both buffers, 20/20 and 40/40; only the
    // update differs, 11/10. The last flag is true for the third change alone.
    EXPECT_EQ(seen, (std::vector<std::tuple<TUpdateRecKind, Integer, Integer, bool>>{
                        {ukUpdate, 11, 10, false}, {ukDelete, 20, 20, false}, {ukInsert, 40, 40, true}}));
    EXPECT_FALSE(data->UpdatesPending());
    EXPECT_EQ(Rows(), (RowList{{1, 11}, {3, 30}, {4, 44}}));

    // Makes the applied changes pending again, which is why the commit hands over all three once
    // more.
    data->RestoreUpdates();
    EXPECT_TRUE(data->UpdatesPending());
    seen.clear();
    data->CommitUpdates();  // applies again, then settles
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_TRUE(Entries().empty());
    EXPECT_FALSE(data->UpdatesPending());
    ASSERT_TRUE(GoTo(4));
    EXPECT_EQ(data->GetUpdateStatus(), isUnmodified);
    // After the commit nothing is left to cancel, so the rows keep their new values.
    data->CancelUpdates();
    EXPECT_EQ(Rows(), (RowList{{1, 11}, {3, 30}, {4, 44}}));
}

// The server holds an insert once it is applied, until the commit: a delete of it then has to
// reach the server, as an edit of it does. Only an insert the server never saw goes for good.
TEST_F(CachedUpdatesTest, ADeletedInsertIsHandedOverOnceTheServerHoldsIt) {
    using Handed = std::vector<std::pair<TUpdateRecKind, Integer>>;  // kind and QTY
    // In the last case the delete carries 40, not 41: the edit was never applied, so the old
    // values are those the server holds.
    const struct {
        const char* Name;
        bool Applied;  // the insert applied before the delete
        bool Edited;   // then QTY set to 41
        EntryList Pending;
        Handed Commit;  // what the commit hands over
    } cases[] = {
        {"never applied", false, false, {}, {}},
        {"never applied, edited", false, true, {}, {}},
        {"applied", true, false, {{4, isDeleted, urNone}}, {{ukDelete, 40}}},
        {"applied, then edited", true, true, {{4, isDeleted, urNone}}, {{ukDelete, 40}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        Handed handed;
        data->OnApplyRecord = [&](TUpdateRecKind kind, TUpdateRecAction& action, bool) {
            handed.emplace_back(kind, Value(newBuf.data(), 1));
            action = urApplied;
        };
        Append(4, 40);
        if (c.Applied) data->ApplyUpdates(TUpdateRecKinds{ukUpdate, ukInsert, ukDelete});
        if (c.Edited) SetQty(4, 41);
        // Drops the insert recorded by the earlier apply, so that only what the commit hands over
        // is compared.
        handed.clear();
        Delete(4);
        EXPECT_EQ(Entries(), c.Pending);
        EXPECT_EQ(data->UpdatesPending(), !c.Pending.empty());
        EXPECT_EQ(Rows(), (RowList{{1, 10}, {2, 20}, {3, 30}}));
        data->CommitUpdates();
        EXPECT_EQ(handed, c.Commit);
        EXPECT_TRUE(Entries().empty());
        EXPECT_EQ(Rows(), (RowList{{1, 10}, {2, 20}, {3, 30}}));
    }
}

// Reverting the delete of an applied insert shows the record the server holds again.
TEST_F(CachedUpdatesTest, RevertingTheDeleteOfAnAppliedInsertBringsItBack) {
    data->OnApplyRecord = [&](TUpdateRecKind, TUpdateRecAction& action, bool) { action = urApplied; };
    Append(4, 40);
    data->ApplyUpdates(TUpdateRecKinds{ukUpdate, ukInsert, ukDelete});
    Delete(4);
    // Takes back the delete only; the insert was applied already and is not undone.
    data->CancelUpdates();
    EXPECT_EQ(Rows(), (RowList{{1, 10}, {2, 20}, {3, 30}, {4, 40}}));
    EXPECT_TRUE(Entries().empty());
}

TEST_F(CachedUpdatesTest, FailuresStayPending) {
    SetQty(1, 11);
    Delete(2);
    Append(4, 40);
    // Without a handler every change fails.
    data->CommitUpdates();
    EXPECT_EQ(Entries(), (EntryList{{1, isUpdated, urFail}, {2, isDeleted, urFail}, {4, isAppended, urFail}}));

    // Kinds not asked for are not handed over and fail.
    Integer calls = 0;
    data->OnApplyRecord = [&](TUpdateRecKind, TUpdateRecAction& action, bool) {
        ++calls;
        action = urApplied;
    };
    data->ApplyUpdates(TUpdateRecKinds{ukInsert});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Entries(), (EntryList{{1, isUpdated, urFail}, {2, isDeleted, urFail}, {4, isAppended, urApplied}}));
    data->CommitUpdates();  // the rest is applied now
    // One call from the apply plus two from the commit: the insert already applied is not handed
    // over again.
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(Entries().empty());
}

TEST_F(CachedUpdatesTest, SuspendedRunsAndRetries) {
    SetQty(1, 11);
    SetQty(2, 21);
    SetQty(3, 31);
    struct Case {
        std::vector<TUpdateRecAction> Answers;
        std::vector<Integer> Handed;  // QTY values in the order handed over
        TUpdateRecAction Final;
    };
    // Suspended changes wait for a later answer. In the first case urApplied for 31 also settles
    // 11 and 21. In the second, urRetry at 31 goes back to the first suspended change, so all
    // three are handed over again. In the third nothing is suspended, so urRetry repeats 21 alone,
    // and the failure of 11 stands.
    const Case cases[] = {
        {{urSuspended, urSuspended, urApplied}, {11, 21, 31}, urApplied},
        {{urSuspended, urSuspended, urRetry, urSuspended, urSuspended, urApplied}, {11, 21, 31, 11, 21, 31}, urApplied},
        {{urFail, urRetry, urSkip, urApplied}, {11, 21, 21, 31}, urFail},
    };
    for (const auto& c : cases) {
        // Resets the results of the previous case, so that each case starts with all three changes
        // pending.
        data->RestoreUpdates();
        std::size_t next = 0;
        std::vector<Integer> handed;
        data->OnApplyRecord = [&](TUpdateRecKind, TUpdateRecAction& action, bool) {
            handed.push_back(Value(newBuf.data(), 1));
            // The at call throws if the walk asks for more answers than the case provides.
            action = c.Answers.at(next++);
        };
        data->ApplyUpdates(TUpdateRecKinds{ukUpdate, ukInsert, ukDelete});
        EXPECT_EQ(handed, c.Handed);
        EXPECT_EQ(Entries().front().Result, c.Final);
    }
}

TEST_F(CachedUpdatesTest, HandlerErrorLeavesTheFailingRecordCurrent) {
    SetQty(1, 11);
    SetQty(2, 21);
    SetQty(3, 31);
    data->OnApplyRecord = [&](TUpdateRecKind, TUpdateRecAction& action, bool) {
        if (Value(newBuf.data(), 1) == 21) {
            action = urAbort;
            throw Exception(u"server refused");
        }
        action = urApplied;
    };
    EXPECT_THROW(data->ApplyUpdates(TUpdateRecKinds{ukUpdate}), Exception);
    EXPECT_EQ(CurrentItemId(), 2);
    // The action set before the throw is kept as the result, and record 3 was not reached.
    EXPECT_EQ(Entries(), (EntryList{{1, isUpdated, urApplied}, {2, isUpdated, urAbort}, {3, isUpdated, urNone}}));
}

// Closing the record set from the handler frees every record the walk holds: the walk stops
// with an error instead of going on over freed items.
TEST_F(CachedUpdatesTest, HandlerThatClosesTheRecordSetStopsTheApply) {
    SetQty(1, 11);
    SetQty(2, 21);
    Integer calls = 0;
    data->OnApplyRecord = [&](TUpdateRecKind, TUpdateRecAction& action, bool) {
        ++calls;
        action = urApplied;
        data->Close();
    };
    try {
        data->ApplyUpdates(TUpdateRecKinds{ukUpdate});
        // Reached only if the apply returned without an error.
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Record set was closed while cached updates were applied");
    }
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(data->Active());
    EXPECT_EQ(data->Cache(), nullptr);

    // Reopened in the handler: the same.
    data->Open();
    for (Integer id = 1; id <= 2; ++id) Append(id, id);
    SetQty(1, 5);
    data->OnApplyRecord = [&](TUpdateRecKind, TUpdateRecAction& action, bool) {
        action = urApplied;
        // The set is open again when the handler returns, so being active does not prove that the
        // walk's items still exist.
        data->Reopen();
    };
    EXPECT_THROW(data->ApplyUpdates(TUpdateRecKinds{ukUpdate, ukInsert, ukDelete}), Exception);
}

// A handler may revert the change it is given; the walk then goes on with the next one.
TEST_F(CachedUpdatesTest, HandlerThatRevertsItsRecord) {
    SetQty(1, 11);
    Append(4, 40);
    SetQty(3, 31);
    std::vector<Integer> handed;
    data->OnApplyRecord = [&](TUpdateRecKind kind, TUpdateRecAction& action, bool) {
        handed.push_back(Value(newBuf.data(), 0));
        if (kind == ukInsert)
            data->RevertRecord();  // the current record is the one handed over
        else
            action = urApplied;
    };
    data->ApplyUpdates(TUpdateRecKinds{ukUpdate, ukInsert, ukDelete});
    // The order is that of the changes, not of the records: 4 was appended before 3 was edited.
    EXPECT_EQ(handed, (std::vector<Integer>{1, 4, 3}));
    EXPECT_EQ(Entries(), (EntryList{{1, isUpdated, urApplied}, {3, isUpdated, urApplied}}));
    EXPECT_EQ(Rows(), (RowList{{1, 11}, {2, 20}, {3, 31}}));
}

TEST_F(CachedUpdatesTest, LocalUpdateRecordsNothing) {
    data->SetLocalUpdate(true);
    SetQty(1, 11);
    Append(4, 40);
    Delete(2);
    EXPECT_TRUE(Entries().empty());
    EXPECT_FALSE(data->UpdatesPending());
    EXPECT_EQ(Rows(), (RowList{{1, 11}, {3, 30}, {4, 40}}));
    data->SetLocalUpdate(false);
    // Local changes left no entries, so the cancel has nothing to revert and the rows stay as
    // edited.
    data->CancelUpdates();
    EXPECT_EQ(Rows(), (RowList{{1, 11}, {3, 30}, {4, 40}}));
}

TEST_F(CachedUpdatesTest, SortedRecordsReturnToTheirPlaceOnRevert) {
    data->SetIndexFieldNames(u"QTY");
    // Sorted by QTY, record 1 moves with each edit: 25 puts it between 20 and 30, 35 puts it last,
    // and the cancel returns it to the front with 10.
    SetQty(1, 25);
    EXPECT_EQ(Rows(), (RowList{{2, 20}, {1, 25}, {3, 30}}));
    SetQty(1, 35);
    EXPECT_EQ(Rows(), (RowList{{2, 20}, {3, 30}, {1, 35}}));
    data->CancelUpdates();
    EXPECT_EQ(Rows(), (RowList{{1, 10}, {2, 20}, {3, 30}}));
}

TEST_F(CachedUpdatesTest, SwitchingOffCancels) {
    SetQty(1, 11);
    // The pending edit is not kept: QTY of record 1 falls back from 11 to 10.
    data->SetCachedUpdates(false);
    EXPECT_EQ(Rows(), (RowList{{1, 10}, {2, 20}, {3, 30}}));
}

}  // namespace
